#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "content.h"
#include "formats/archive.h"
#include "formats/flic.h"
#include "formats/loaders.h"
#include "models.h"
#include "picture.h"
#include "pixels/image.h"

namespace ch::content {
namespace {

// ---- The shape renderer.

int brightest(uint32_t p) {
    return std::max(
        {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)});
}

model::View frontView(int size, double pixelsPerUnit) {
    model::View view;
    view.width = size;
    view.height = size;
    view.pixelsPerUnit = pixelsPerUnit;
    view.anchorX = size / 2.0;
    view.anchorY = size / 2.0;
    return view;
}

// Opaque pixels with a see-through pixel (or the picture's edge) beside them: the rim of the silhouette.
std::vector<std::pair<int, int>> rim(const Picture& p) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            if (isTransparent(p.at(x, y))) {
                continue;
            }
            for (const auto& [dx, dy] :
                 {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= p.width() || ny >= p.height() || isTransparent(p.at(nx, ny))) {
                    out.emplace_back(x, y);
                    break;
                }
            }
        }
    }
    return out;
}

TEST(ShapeRenderer, TheSameModelGivesTheSamePixelsAndEveryYawItsOwnPicture) {
    model::Model m;
    m.add(model::box({4, 2, 1}, {0xFFB0A080u, model::Finish::Wood}, 0.3));
    m.add(model::at(model::capsule(0.8, 3, {0xFF9098A0u, model::Finish::Metal}), {3, 2, 0}, 0, 0, 30));
    const Picture a = model::renderFitted(m, 30, 20, 48);
    const Picture b = model::renderFitted(m, 30, 20, 48);
    EXPECT_EQ(a.pixels(), b.pixels());
    const Picture turned = model::renderFitted(m, 120, 20, 48);
    EXPECT_NE(a.pixels(), turned.pixels());
}

// A straight view shows a shape the same wherever it stands along the line of sight, also nearer than the
// point looked at.
TEST(ShapeRenderer, AStraightViewSeesShapesInFrontOfAndBehindItsTarget) {
    model::View view = frontView(32, 1.0);
    const auto sphereAt = [&](double z) {
        model::Model m;
        m.add(model::at(model::sphere(8, {0xFF8090A0u, model::Finish::Metal}), {0, 0, z}));
        return model::render(m, view);
    };
    const Picture middle = sphereAt(0);
    EXPECT_FALSE(isTransparent(middle.at(16, 16)));
    EXPECT_EQ(sphereAt(40).pixels(), middle.pixels());
    EXPECT_EQ(sphereAt(-40).pixels(), middle.pixels());
}

// A bright sphere: see-through corners, a dark ring round it that the outline pass draws, a size that
// matches its radius, and the key light on its upper left.
TEST(ShapeRenderer, ASilhouetteIsRingedDarkOverASeeThroughBackgroundAndLitFromTheUpperLeft) {
    model::Model m;
    m.add(model::sphere(10, {0xFFE0D0C0u, model::Finish::Matte}));
    model::View view = frontView(40, 1.5);  // a disc of diameter 30 in a picture of 40
    view.outlineWidth = 1;
    const Picture p = model::render(m, view);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{39, 0}, std::pair{0, 39}, std::pair{39, 39}}) {
        EXPECT_TRUE(isTransparent(p.at(x, y))) << x << "," << y;
    }
    const std::vector<std::pair<int, int>> ring = rim(p);
    ASSERT_FALSE(ring.empty());
    for (const auto& [x, y] : ring) {
        EXPECT_LE(brightest(p.at(x, y)), 64) << "rim pixel " << x << "," << y;
    }
    // The disc with its ring is about 30 + 2 pixels across.
    int left = 40;
    int right = -1;
    for (int x = 0; x < 40; ++x) {
        if (!isTransparent(p.at(x, 20))) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    EXPECT_NEAR(right - left + 1, 32, 2);
    // Upper left brighter than lower right.
    const auto mean = [&](int x0, int y0) {
        int sum = 0;
        for (int y = y0; y < y0 + 6; ++y) {
            for (int x = x0; x < x0 + 6; ++x) {
                sum += brightest(p.at(x, y));
            }
        }
        return sum / 36;
    };
    EXPECT_GT(mean(11, 11), mean(23, 23) + 40);

    // Without the outline pass the rim is the sphere's own lit colour on its lit side.
    view.outlineWidth = 0;
    const Picture bare = model::render(m, view);
    int brightRim = 0;
    for (const auto& [x, y] : rim(bare)) {
        brightRim += brightest(bare.at(x, y)) > 100 ? 1 : 0;
    }
    EXPECT_GT(brightRim, 10);
}

// A hole cut through a slab shows the background; a cut that misses leaves the slab whole.
TEST(ShapeRenderer, CutShapesTakeAwayFromTheShapesBeforeThem) {
    const model::Material grey{0xFF808080u, model::Finish::Matte};
    const auto slab = [&](bool withCut, double x) {
        model::Model m;
        m.add(model::box({10, 10, 2}, grey));
        if (withCut) {
            m.add(model::cut(model::at(model::cylinder(3, 4, grey), {x, 0, 0}, 90, 0, 0)));
        }
        model::View view = frontView(40, 1.5);
        view.outlineWidth = 0;
        return model::render(m, view);
    };
    const Picture holed = slab(true, 0);
    EXPECT_TRUE(isTransparent(holed.at(20, 20)));
    EXPECT_FALSE(isTransparent(holed.at(20, 26)));  // the slab round the hole
    EXPECT_EQ(slab(true, 30).pixels(), slab(false, 0).pixels());
}

// ---- The weapon entries in the built archives.

// A built archive, opened with the game's reader.
struct Opened {
    ErrorLog log;
    BlockAllocator blocks{log};
    ResourceArchive archive;
    int size;
    Opened(const std::string& file, int textureSize)
        : archive(blocks, log, std::string(CH_BUILT_DATA_DIR) + "/" + file), size(textureSize) {}
};

const std::vector<std::pair<std::string, int>> kVariants = {{"ch.dat", 128}, {"ch-1.dat", 64}};

uint32_t rgbOf(uint16_t pixel) {
    return unpackPixel(pixel);
}

struct Box {
    int x0 = 1 << 20;
    int y0 = 1 << 20;
    int x1 = -1;
    int y1 = -1;
};
Box opaqueBox(const Image& image) {
    Box b;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.pixels[y * image.width + x] != 0) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
        }
    }
    return b;
}

TEST(WeaponContent, EveryEntryIsInBothArchivesAsASeeThroughPictureOfItsKind) {
    const std::vector<std::string> sprites = {"ITEM_POLEAXE",    "ITEM_GUN",   "ITEM_AXE",
                                              "ITEM_MACHINEGUN", "ITEM_STAFF", "AMMO_GUN",
                                              "AMMO_MACHINEGUN", "AMMO_STAFF", "AIM"};
    // Name, fewest and most frames.
    const std::vector<std::tuple<std::string, int, int>> flics = {
        {"WPN_POLEAXE", 4, 6}, {"WPN_GUN", 4, 6},     {"WPN_AXE", 4, 6},   {"WPN_MACHINEGUN", 4, 6},
        {"WPN_STAFF", 4, 6},   {"SHOT_BULLET", 1, 4}, {"SHOT_BOLT", 2, 4}, {"SHOT_SWING", 1, 2},
        {"PUFF", 4, 6},        {"BURST", 5, 7},       {"BLOOD", 4, 5}};
    for (const auto& [file, size] : kVariants) {
        Opened a(file, size);
        for (const std::string& name : sprites) {
            SCOPED_TRACE(name + " in " + file);
            const Image* image = LoadSprite(a.archive, PixelFormat::Rgb565, name);
            ASSERT_NE(image, nullptr);
            EXPECT_NE(image->flags & kImageTransparent, 0);
            EXPECT_GT(opaqueBox(*image).x1, -1) << "nothing drawn";
        }
        for (const auto& [name, fewest, most] : flics) {
            SCOPED_TRACE(name + " in " + file);
            const Flic* flic = LoadFlic(a.archive, PixelFormat::Rgb565, name);
            ASSERT_NE(flic, nullptr);
            EXPECT_EQ(flic->degreesPerDirection, 0);
            EXPECT_GE(flic->frameCount, fewest);
            EXPECT_LE(flic->frameCount, most);
            EXPECT_EQ(flic->framesPerDirection, flic->frameCount);
            for (int i = 0; i < flic->frameCount; ++i) {
                EXPECT_GT(flic->frames[i].delay, 0);
            }
        }
        a.archive.ReleaseAll();
    }
}

// Each weapon in the hands: frame 0 at rest with no offset, standing on the bottom of the view (the arm comes
// in from below), then firing frames; the shot leaves at a firing frame; the machine gun's frames are quick
// and the staff's slow; a gun's fire frame burns with a muzzle flame that the rest frame lacks.
TEST(WeaponContent, HandFlicsRestThenFireFromTheBottomOfTheView) {
    const std::vector<std::string> weapons = {"poleaxe", "gun", "axe", "machinegun", "staff"};
    for (const auto& [file, size] : kVariants) {
        Opened a(file, size);
        std::map<std::string, int> firingTime;
        for (const std::string& weapon : weapons) {
            std::string name = "WPN_" + weapon;
            std::transform(name.begin(), name.end(), name.begin(), [](char c) { return std::toupper(c); });
            SCOPED_TRACE(name + " in " + file);
            const Flic* flic = LoadFlic(a.archive, PixelFormat::Rgb565, name);
            ASSERT_NE(flic, nullptr);
            EXPECT_EQ(flic->frames[0].offsetX, 0);
            EXPECT_EQ(flic->frames[0].offsetY, 0);
            const int fire = weaponFireFrame(weapon);
            EXPECT_GE(fire, 1);
            EXPECT_LT(fire, flic->frameCount);
            int total = 0;
            for (int i = 0; i < flic->frameCount; ++i) {
                const Image& image = *flic->frames[i].image;
                EXPECT_GE(image.width, 200);
                EXPECT_LE(image.width, 320);
                EXPECT_LE(image.height, 240);
                EXPECT_EQ(opaqueBox(image).y1, image.height - 1)
                    << "frame " << i << " floats above the bottom";
                total += i > 0 ? flic->frames[i].delay : 0;
            }
            firingTime[weapon] = total;
            if (weapon == "gun" || weapon == "machinegun") {
                const auto flame = [](const Image& image) {
                    int count = 0;
                    for (int i = 0; i < image.width * image.height; ++i) {
                        const uint32_t c = rgbOf(image.pixels[i]);
                        const int r = (c >> 16) & 0xFF;
                        const int g = (c >> 8) & 0xFF;
                        const int b = c & 0xFF;
                        count += image.pixels[i] != 0 && r > 230 && g > 150 && b < g - 40 ? 1 : 0;
                    }
                    return count;
                };
                EXPECT_GT(flame(*flic->frames[fire].image), flame(*flic->frames[0].image) + 100);
            }
        }
        EXPECT_LT(firingTime["machinegun"], firingTime["gun"]);
        EXPECT_GT(firingTime["staff"], firingTime["gun"]);
        a.archive.ReleaseAll();
    }
}

// What a shot leaves keeps its middle where the shot ended: every frame the same size and offset, the drawn
// part centred in it, growing from the first frame.
TEST(WeaponContent, ExplosionsGrowRoundACommonCentre) {
    for (const auto& [file, size] : kVariants) {
        Opened a(file, size);
        for (const std::string name : {"PUFF", "BURST"}) {
            SCOPED_TRACE(name + " in " + file);
            const Flic* flic = LoadFlic(a.archive, PixelFormat::Rgb565, name);
            ASSERT_NE(flic, nullptr);
            const Image& first = *flic->frames[0].image;
            int widest = 0;
            for (int i = 0; i < flic->frameCount; ++i) {
                const FlicFrame& frame = flic->frames[i];
                EXPECT_EQ(frame.image->width, first.width);
                EXPECT_EQ(frame.image->height, first.height);
                EXPECT_EQ(frame.offsetX, flic->frames[0].offsetX);
                EXPECT_EQ(frame.offsetY, flic->frames[0].offsetY);
                const Box b = opaqueBox(*frame.image);
                ASSERT_GE(b.x1, 0) << "frame " << i << " is empty";
                const double tolerance = first.width / 8.0;
                EXPECT_NEAR((b.x0 + b.x1) / 2.0, (first.width - 1) / 2.0, tolerance) << "frame " << i;
                EXPECT_NEAR((b.y0 + b.y1) / 2.0, (first.height - 1) / 2.0, tolerance) << "frame " << i;
                widest = std::max(widest, b.x1 - b.x0);
            }
            const Box start = opaqueBox(first);
            EXPECT_GT(widest, (start.x1 - start.x0) * 3 / 2);
        }
        a.archive.ReleaseAll();
    }
}

// Pick-ups keep their size in the world at either texture size; the aiming mark is a small odd square with
// a dot in the middle and see-through corners.
TEST(WeaponContent, PickUpsScaleWithTheTexturesAndTheAimingMarkIsCentred) {
    Opened large("ch.dat", 128);
    Opened small("ch-1.dat", 64);
    for (const std::string name : {"ITEM_POLEAXE", "ITEM_GUN", "ITEM_AXE", "ITEM_MACHINEGUN", "ITEM_STAFF",
                                   "AMMO_GUN", "AMMO_MACHINEGUN", "AMMO_STAFF"}) {
        SCOPED_TRACE(name);
        const Image* big = LoadSprite(large.archive, PixelFormat::Rgb565, name);
        const Image* little = LoadSprite(small.archive, PixelFormat::Rgb565, name);
        ASSERT_NE(big, nullptr);
        ASSERT_NE(little, nullptr);
        EXPECT_NEAR(big->width, little->width * 2, little->width * 0.2 + 2);
        EXPECT_NEAR(big->height, little->height * 2, little->height * 0.2 + 2);
        EXPECT_LE(little->width, 64);
        EXPECT_LE(little->height, 32);
    }
    for (auto* a : {&large, &small}) {
        const Image* aim = LoadSprite(a->archive, PixelFormat::Rgb565, "AIM");
        ASSERT_NE(aim, nullptr);
        EXPECT_EQ(aim->width, aim->height);
        EXPECT_EQ(aim->width % 2, 1);
        EXPECT_GE(aim->width, a->size / 8);
        EXPECT_LE(aim->width, a->size * 3 / 16);
        const int n = aim->width;
        EXPECT_NE(aim->pixels[(n / 2) * n + n / 2], 0);
        for (const int i : {0, n - 1, (n - 1) * n, n * n - 1}) {
            EXPECT_EQ(aim->pixels[i], 0);
        }
    }
    large.archive.ReleaseAll();
    small.archive.ReleaseAll();
}

}  // namespace
}  // namespace ch::content
