#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "content.h"
#include "formats/archive.h"
#include "formats/flic.h"
#include "formats/loaders.h"
#include "picture.h"
#include "pixels/image.h"

namespace ch::content {
namespace {

struct Opened {
    ErrorLog log;
    BlockAllocator blocks{log};
    ResourceArchive archive;
    Opened(const std::string& file) : archive(blocks, log, std::string(CH_BUILT_DATA_DIR) + "/" + file) {}
};

const std::vector<std::pair<std::string, int>> kVariants = {{"ch.dat", 128}, {"ch-1.dat", 64}};
const std::vector<std::string> kMonsters = {"brute", "caster", "skirmisher", "guard", "turret"};

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

struct Rgb {
    int r, g, b;
};
Rgb rgbOf(uint16_t pixel) {
    const uint32_t c = unpackPixel(pixel);
    return {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
            static_cast<int>(c & 0xFF)};
}

// The first and last rows holding a drawn pixel; -1 for an empty picture.
std::pair<int, int> drawnRows(const Image& image) {
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.pixels[y * image.width + x] != 0) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return {top, bottom};
}

template <typename Test>
int countPixels(const Image& image, Test test) {
    int n = 0;
    for (int i = 0; i < image.width * image.height; ++i) {
        n += image.pixels[i] != 0 && test(rgbOf(image.pixels[i])) ? 1 : 0;
    }
    return n;
}

double meanBrightness(const Image& image) {
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < image.width * image.height; ++i) {
        if (image.pixels[i] != 0) {
            const Rgb c = rgbOf(image.pixels[i]);
            sum += std::max({c.r, c.g, c.b});
            ++n;
        }
    }
    return n > 0 ? sum / n : 0.0;
}

bool samePixels(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height &&
           std::equal(a.pixels, a.pixels + a.width * a.height, b.pixels);
}

// The direction a viewer in front of the monster gets: it stands at 180 degrees from the monster's back.
constexpr int kFront = 4;

const Image& frameOf(const Flic& flic, int direction, int frame) {
    return *flic.frames[direction * flic.framesPerDirection + frame].image;
}

// Every monster entry in both archives: the walk and attack flics in eight directions, the death flic in one.
// A walk or attack keeps one height throughout (the game takes it as the monster's height) and the frames of
// one direction one width; the monster stands about a cell tall with the texture scale. A walk step takes
// 100 to 140 ms, a death frame about 120 ms, and an attack, which strikes faster than it winds up, 0.5 to
// 0.8 s, the brute's the slowest and the skirmisher's the quickest.
TEST(MonsterContent, EveryEntryIsAFlicOfItsDirectionsAndFrames) {
    for (const auto& [file, size] : kVariants) {
        Opened a(file);
        std::vector<int> attackMilliseconds;
        for (const std::string& monster : kMonsters) {
            const int fire = monsterFireFrame(monster);
            const bool turret = monster == "turret";
            // Suffix, degrees per direction, fewest and most frames per direction.
            const std::vector<std::tuple<std::string, int, int, int>> entries = {
                {"_WALK", 45, turret ? 2 : 4, turret ? 2 : 4}, {"_ATTACKING", 45, 3, 4}, {"_DYING", 0, 4, 6}};
            for (const auto& [suffix, degrees, fewest, most] : entries) {
                const std::string name = upper(monster) + suffix;
                SCOPED_TRACE(name + " in " + file);
                const Flic* flic = LoadFlic(a.archive, PixelFormat::Rgb565, name);
                ASSERT_NE(flic, nullptr);
                EXPECT_EQ(flic->degreesPerDirection, degrees);
                EXPECT_GE(flic->framesPerDirection, fewest);
                EXPECT_LE(flic->framesPerDirection, most);
                EXPECT_EQ(flic->frameCount, flic->framesPerDirection * (degrees == 0 ? 1 : 360 / degrees));
                const Image& first = *flic->frames[0].image;
                int cycle = 0;
                for (int i = 0; i < flic->frameCount; ++i) {
                    const FlicFrame& frame = flic->frames[i];
                    EXPECT_EQ(frame.offsetX, 0);
                    EXPECT_EQ(frame.offsetY, 0);
                    EXPECT_NE(frame.image->flags & kImageTransparent, 0);
                    EXPECT_EQ(frame.image->width % 2, 0) << "frame " << i << " has no middle to stand on";
                    if (degrees != 0) {
                        const Image& directionFirst = *flic->frames[i - i % flic->framesPerDirection].image;
                        EXPECT_EQ(frame.image->width, directionFirst.width) << "frame " << i;
                        EXPECT_EQ(frame.image->height, first.height) << "frame " << i;
                    }
                    if (suffix == "_ATTACKING") {
                        cycle += i < flic->framesPerDirection ? frame.delay : 0;
                    } else {
                        EXPECT_GE(frame.delay, 100) << "frame " << i;
                        EXPECT_LE(frame.delay, 140) << "frame " << i;
                    }
                }
                if (suffix == "_WALK") {
                    const auto [top, bottom] = drawnRows(first);
                    const double tall = (bottom - top + 1) / static_cast<double>(size);
                    EXPECT_GE(tall, turret ? 0.6 : 0.75);
                    // The brute may be taller, and the guard's halberd rises over its helmet.
                    EXPECT_LE(tall, monster == "brute" || monster == "guard" ? 1.3 : 1.1);
                    EXPECT_LE(first.width, 2 * size);
                }
                if (suffix == "_ATTACKING") {
                    ASSERT_GE(fire, 1);
                    ASSERT_LT(fire, flic->framesPerDirection);
                    EXPECT_LT(flic->frames[fire].delay, flic->frames[0].delay);
                    EXPECT_GE(cycle, 500);
                    EXPECT_LE(cycle, 800);
                    attackMilliseconds.push_back(cycle);
                }
            }
        }
        // kMonsters begins with the brute; the skirmisher is third.
        ASSERT_EQ(attackMilliseconds.size(), kMonsters.size());
        EXPECT_EQ(std::max_element(attackMilliseconds.begin(), attackMilliseconds.end()) -
                      attackMilliseconds.begin(),
                  0);
        EXPECT_EQ(std::min_element(attackMilliseconds.begin(), attackMilliseconds.end()) -
                      attackMilliseconds.begin(),
                  2);
        for (const std::string name : {"CASTER_BOLT", "TURRET_SHOT"}) {
            SCOPED_TRACE(name + std::string(" in ") + file);
            const Flic* flic = LoadFlic(a.archive, PixelFormat::Rgb565, name);
            ASSERT_NE(flic, nullptr);
            EXPECT_EQ(flic->degreesPerDirection, 0);
            EXPECT_GE(flic->frameCount, 1);
            const Image& image = *flic->frames[0].image;
            EXPECT_LE(image.width, size / 2);
            EXPECT_GT(drawnRows(image).first, -1) << "nothing drawn";
        }
        a.archive.ReleaseAll();
    }
}

// A monster seen from eight sides is eight pictures, and they go round the way the game picks them:
// direction 4, which a viewer in front of the monster gets, shows the front (the turret's red eye, the
// caster's green eyes and hands), 0 the back. The
// light stays with the viewer, so every side is about as bright as the brightest: no back in the dark.
TEST(MonsterContent, WalkDirectionsAreDifferentViewsGoingRoundFromTheFront) {
    const auto red = [](Rgb c) { return c.r > 200 && c.g < 140 && c.b < 90; };
    const auto green = [](Rgb c) { return c.g > 200 && c.r < 200 && c.b < 180; };
    for (const auto& [file, size] : kVariants) {
        Opened a(file);
        for (const std::string& monster : kMonsters) {
            SCOPED_TRACE(monster + " in " + file);
            const Flic* flic = LoadFlic(a.archive, PixelFormat::Rgb565, upper(monster) + "_WALK");
            ASSERT_NE(flic, nullptr);
            for (int i = 0; i < 8; ++i) {
                for (int j = i + 1; j < 8; ++j) {
                    EXPECT_FALSE(samePixels(frameOf(*flic, i, 0), frameOf(*flic, j, 0)))
                        << "directions " << i << " and " << j;
                }
            }
            if (monster == "turret") {
                EXPECT_GT(countPixels(frameOf(*flic, kFront, 1), red), size / 8);
                EXPECT_EQ(countPixels(frameOf(*flic, 0, 1), red), 0);
            }
            if (monster == "caster") {
                EXPECT_GT(countPixels(frameOf(*flic, kFront, 0), green), size / 8);
                EXPECT_LT(countPixels(frameOf(*flic, 0, 0), green),
                          countPixels(frameOf(*flic, kFront, 0), green) / 3);
            }
            double brightest = 0.0;
            for (int d = 0; d < 8; ++d) {
                brightest = std::max(brightest, meanBrightness(frameOf(*flic, d, 0)));
            }
            for (int d = 0; d < 8; ++d) {
                const double mean = meanBrightness(frameOf(*flic, d, 0));
                EXPECT_GE(mean, 50.0) << "direction " << d;
                EXPECT_GE(mean, 0.75 * brightest) << "direction " << d;
            }
        }
        a.archive.ReleaseAll();
    }
}

// Every picture reads against any wall: see-through round the figure and a dark ring round the silhouette.
// The pictures are cut close, so their edges touch that ring, but no edge cuts into the figure itself (a
// raised fist or a halberd running off the picture would leave lit pixels on the edge).
TEST(MonsterContent, FramesHaveADarkOutlineThatNoEdgeCuts) {
    for (const auto& [file, size] : kVariants) {
        Opened a(file);
        for (const std::string& monster : kMonsters) {
            for (const std::string suffix : {"_WALK", "_ATTACKING", "_DYING"}) {
                const std::string name = upper(monster) + suffix;
                SCOPED_TRACE(name + " in " + file);
                const Flic* flic = LoadFlic(a.archive, PixelFormat::Rgb565, name);
                ASSERT_NE(flic, nullptr);
                for (int i = 0; i < flic->frameCount; ++i) {
                    const Image& p = *flic->frames[i].image;
                    const int w = p.width;
                    const int h = p.height;
                    int rim = 0;
                    int dark = 0;
                    int litBorder = 0;
                    int seeThrough = 0;
                    for (int y = 0; y < h; ++y) {
                        for (int x = 0; x < w; ++x) {
                            if (p.pixels[y * w + x] == 0) {
                                ++seeThrough;
                                continue;
                            }
                            const bool onBorder = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1 ||
                                              p.pixels[y * w + x - 1] == 0 || p.pixels[y * w + x + 1] == 0 ||
                                              p.pixels[(y - 1) * w + x] == 0 ||
                                              p.pixels[(y + 1) * w + x] == 0;
                            const Rgb c = rgbOf(p.pixels[y * w + x]);
                            const bool isDark = std::max({c.r, c.g, c.b}) < 80;
                            if (edge) {
                                ++rim;
                                dark += isDark ? 1 : 0;
                            }
                            if (onBorder) {
                                litBorder += isDark ? 0 : 1;
                            }
                        }
                    }
                    ASSERT_GT(rim, 0) << "frame " << i << " is empty";
                    EXPECT_GE(dark * 10, rim * 9) << "frame " << i << ": " << dark << " of " << rim;
                    EXPECT_EQ(litBorder, 0) << "frame " << i;
                    EXPECT_GE(seeThrough * 5, w * h) << "frame " << i;
                }
            }
        }
        a.archive.ReleaseAll();
    }
}

// A death begins standing and ends in remains on the floor: the last frame is far lower than the first,
// and both rest on their bottom rows. The strike frame of an attack is its own picture, and the
// ranged monsters' glows with a flash far larger than the recovery's.
TEST(MonsterContent, DeathsEndOnTheFloorAndAttacksFlashAtTheStrike) {
    const auto glowing = [](Rgb c) { return std::max({c.r, c.g, c.b}) > 200; };
    for (const auto& [file, size] : kVariants) {
        Opened a(file);
        for (const std::string& monster : kMonsters) {
            SCOPED_TRACE(monster + " in " + file);
            const Flic* death = LoadFlic(a.archive, PixelFormat::Rgb565, upper(monster) + "_DYING");
            ASSERT_NE(death, nullptr);
            const Image& first = *death->frames[0].image;
            const Image& last = *death->frames[death->frameCount - 1].image;
            const auto [firstTop, firstBottom] = drawnRows(first);
            const auto [lastTop, lastBottom] = drawnRows(last);
            EXPECT_GE(firstBottom, first.height - 1 - size / 16);
            EXPECT_GE(lastBottom, last.height - 1 - size / 16);
            // A body lies far lower than it stood; the turret's dome lies beside its broken foot.
            EXPECT_LT(lastBottom - lastTop, (firstBottom - firstTop) * (monster == "turret" ? 0.9 : 0.7));

            const Flic* attack = LoadFlic(a.archive, PixelFormat::Rgb565, upper(monster) + "_ATTACKING");
            ASSERT_NE(attack, nullptr);
            const int fire = monsterFireFrame(monster);
            for (int d = 0; d < 8; ++d) {
                EXPECT_FALSE(samePixels(frameOf(*attack, d, fire), frameOf(*attack, d, fire - 1)));
                EXPECT_FALSE(samePixels(frameOf(*attack, d, fire), frameOf(*attack, d, fire + 1)));
            }
            if (monster == "caster" || monster == "turret") {
                EXPECT_GT(countPixels(frameOf(*attack, kFront, fire), glowing),
                          countPixels(frameOf(*attack, kFront, fire + 1), glowing) + size / 2);
            }
        }
        a.archive.ReleaseAll();
    }
}

// What a monster leaves behind is its death's last frame as a picture of its own: the same size and pixels,
// so it stands where the death ended. The eyes and hands that glowed in life are dark in it.
TEST(MonsterContent, RemainsAreTheLastFrameOfTheDeathWithTheLightsOut) {
    const auto green = [](Rgb c) { return c.g > 200 && c.r < 200 && c.b < 180; };
    const auto yellow = [](Rgb c) { return c.r > 200 && c.g > 170 && c.b < 120; };
    for (const auto& [file, size] : kVariants) {
        Opened a(file);
        for (const std::string& monster : kMonsters) {
            SCOPED_TRACE(monster + " in " + file);
            const Flic* walk = LoadFlic(a.archive, PixelFormat::Rgb565, upper(monster) + "_WALK");
            ASSERT_NE(walk, nullptr);
            const Flic* death = LoadFlic(a.archive, PixelFormat::Rgb565, upper(monster) + "_DYING");
            ASSERT_NE(death, nullptr);
            const Image* remains = LoadSprite(a.archive, PixelFormat::Rgb565, upper(monster) + "_REMAINS");
            ASSERT_NE(remains, nullptr);
            const Image& last = *death->frames[death->frameCount - 1].image;
            EXPECT_EQ(remains->width, last.width);
            EXPECT_EQ(remains->height, last.height);
            EXPECT_TRUE(samePixels(*remains, last));
            EXPECT_NE(remains->flags & kImageTransparent, 0);
            // The caster's eyes and hands glow green, the skirmisher's eyes yellow.
            if (monster == "caster") {
                EXPECT_GT(countPixels(frameOf(*walk, kFront, 0), green), 0);
                EXPECT_EQ(countPixels(*remains, green), 0);
            }
            if (monster == "skirmisher") {
                EXPECT_GT(countPixels(frameOf(*walk, kFront, 0), yellow), 0);
                EXPECT_EQ(countPixels(*remains, yellow), 0);
            }
        }
        a.archive.ReleaseAll();
    }
}

// Cutting the frames to what is drawn keeps the feet in the middle: the turret's round foot never moves, so
// in every frame of its idle and its attack a row through the foot is drawn as far from the left edge as
// from the right.
TEST(MonsterContent, FramesAreCutAboutTheFeet) {
    for (const auto& [file, size] : kVariants) {
        Opened a(file);
        for (const std::string suffix : {"_WALK", "_ATTACKING"}) {
            SCOPED_TRACE("TURRET" + suffix + " in " + file);
            const Flic* flic = LoadFlic(a.archive, PixelFormat::Rgb565, "TURRET" + suffix);
            ASSERT_NE(flic, nullptr);
            for (int i = 0; i < flic->frameCount; ++i) {
                const Image& p = *flic->frames[i].image;
                const int row = p.height - 1 - size / 16;
                int left = p.width;
                int right = -1;
                for (int x = 0; x < p.width; ++x) {
                    if (p.pixels[row * p.width + x] != 0) {
                        left = std::min(left, x);
                        right = x;
                    }
                }
                ASSERT_GE(right, 0) << "frame " << i << " does not stand near its bottom row";
                EXPECT_GT(right - left, size / 4) << "frame " << i;
                EXPECT_NEAR(left, p.width - 1 - right, 1) << "frame " << i;
            }
        }
        a.archive.ReleaseAll();
    }
}

// A mistake in a monster's manifest line stops the build: an unknown monster or animation, or remains
// declared as a flic or a walk as a sprite.
TEST(MonsterContent, MistakesInItsManifestLineAreContentErrors) {
    EXPECT_THROW(monsterFireFrame("dragon"), ContentError);
    GeneratorRegistry registry;
    registerMonsterGenerators(registry);
    const ArchiveContent none;
    BuildOptions options;
    // Kind, monster, animation.
    const std::vector<std::tuple<std::string, std::string, std::string>> mistakes = {
        {"flic", "dragon", "walk"},
        {"flic", "brute", "dance"},
        {"flic", "brute", "remains"},
        {"sprite", "brute", "walk"},
    };
    for (const auto& [kind, monster, anim] : mistakes) {
        ManifestLine line;
        line.name = "X";
        line.kind = kind;
        line.generator = "monster";
        line.params = {{"monster", monster}, {"animation", anim}};
        line.lineNumber = 7;
        SCOPED_TRACE(kind + " " + monster + " " + anim);
        EXPECT_THROW(registry.find("monster", 7)(line, options, none), ContentError);
    }
}

}  // namespace
}  // namespace ch::content
