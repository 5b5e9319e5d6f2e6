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

const Image& frameOf(const Flic& flic, int direction, int frame) {
    return *flic.frames[direction * flic.framesPerDirection + frame].image;
}

// Every monster entry in both archives: the walk and attack flics in eight directions, the death flic in one,
// each frame of a flic the same size with the feet on its bottom row; the monster stands about a cell tall
// with the texture scale; the attack strikes faster than it winds up.
TEST(MonsterContent, EveryEntryIsAFlicOfItsDirectionsAndFrames) {
    for (const auto& [file, size] : kVariants) {
        Opened a(file);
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
                for (int i = 0; i < flic->frameCount; ++i) {
                    const FlicFrame& frame = flic->frames[i];
                    EXPECT_GT(frame.delay, 0);
                    EXPECT_EQ(frame.offsetX, 0);
                    EXPECT_EQ(frame.offsetY, 0);
                    EXPECT_NE(frame.image->flags & kImageTransparent, 0);
                    EXPECT_EQ(frame.image->width, first.width) << "frame " << i;
                    EXPECT_EQ(frame.image->height, first.height) << "frame " << i;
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
                }
            }
        }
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
// direction 0 shows the front (the turret's red eye, the caster's green eyes and hands), 4 the back, and 2
// the monster's left side, turned away from the light that falls on its right.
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
                EXPECT_GT(countPixels(frameOf(*flic, 0, 1), red), size / 8);
                EXPECT_EQ(countPixels(frameOf(*flic, 4, 1), red), 0);
            }
            if (monster == "caster") {
                EXPECT_GT(countPixels(frameOf(*flic, 0, 0), green), size / 8);
                EXPECT_LT(countPixels(frameOf(*flic, 4, 0), green),
                          countPixels(frameOf(*flic, 0, 0), green) / 3);
            }
            if (monster != "turret") {
                // The light comes from the monster's right: its right side (direction 6) is the lit one.
                EXPECT_GT(meanBrightness(frameOf(*flic, 6, 0)), meanBrightness(frameOf(*flic, 2, 0)) + 10);
            }
        }
        a.archive.ReleaseAll();
    }
}

// Every picture reads against any wall: see-through corners and a dark ring round the silhouette.
TEST(MonsterContent, FramesHaveSeeThroughCornersAndADarkOutline) {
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
                    EXPECT_EQ(p.pixels[0], 0) << "frame " << i;
                    EXPECT_EQ(p.pixels[w - 1], 0) << "frame " << i;
                    EXPECT_EQ(p.pixels[(h - 1) * w], 0) << "frame " << i;
                    EXPECT_EQ(p.pixels[h * w - 1], 0) << "frame " << i;
                    int rim = 0;
                    int dark = 0;
                    for (int y = 0; y < h; ++y) {
                        for (int x = 0; x < w; ++x) {
                            if (p.pixels[y * w + x] == 0) {
                                continue;
                            }
                            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1 ||
                                              p.pixels[y * w + x - 1] == 0 || p.pixels[y * w + x + 1] == 0 ||
                                              p.pixels[(y - 1) * w + x] == 0 ||
                                              p.pixels[(y + 1) * w + x] == 0;
                            if (edge) {
                                const Rgb c = rgbOf(p.pixels[y * w + x]);
                                ++rim;
                                dark += std::max({c.r, c.g, c.b}) < 80 ? 1 : 0;
                            }
                        }
                    }
                    ASSERT_GT(rim, 0) << "frame " << i << " is empty";
                    EXPECT_GE(dark * 10, rim * 9) << "frame " << i << ": " << dark << " of " << rim;
                }
            }
        }
        a.archive.ReleaseAll();
    }
}

// A death begins standing and ends in remains on the floor: the last frame's top is far lower than the
// first's, and both rest on the bottom row. The strike frame of an attack is its own picture, and the
// ranged monsters' glows with a flash far larger than the recovery's.
TEST(MonsterContent, DeathsEndOnTheFloorAndAttacksFlashAtTheStrike) {
    const auto glowing = [](Rgb c) { return std::max({c.r, c.g, c.b}) > 200; };
    for (const auto& [file, size] : kVariants) {
        Opened a(file);
        for (const std::string& monster : kMonsters) {
            SCOPED_TRACE(monster + " in " + file);
            const Flic* death = LoadFlic(a.archive, PixelFormat::Rgb565, upper(monster) + "_DYING");
            ASSERT_NE(death, nullptr);
            const auto [firstTop, firstBottom] = drawnRows(*death->frames[0].image);
            const auto [lastTop, lastBottom] = drawnRows(*death->frames[death->frameCount - 1].image);
            const int floor = death->frames[0].image->height - 1;
            EXPECT_GE(firstBottom, floor - size / 16);
            EXPECT_GE(lastBottom, floor - size / 16);
            EXPECT_GT(lastTop - firstTop, (firstBottom - firstTop) / 4);

            const Flic* attack = LoadFlic(a.archive, PixelFormat::Rgb565, upper(monster) + "_ATTACKING");
            ASSERT_NE(attack, nullptr);
            const int fire = monsterFireFrame(monster);
            for (int d = 0; d < 8; ++d) {
                EXPECT_FALSE(samePixels(frameOf(*attack, d, fire), frameOf(*attack, d, fire - 1)));
                EXPECT_FALSE(samePixels(frameOf(*attack, d, fire), frameOf(*attack, d, fire + 1)));
            }
            if (monster == "caster" || monster == "turret") {
                EXPECT_GT(countPixels(frameOf(*attack, 0, fire), glowing),
                          countPixels(frameOf(*attack, 0, fire + 1), glowing) + size / 2);
            }
        }
        a.archive.ReleaseAll();
    }
}

TEST(MonsterContent, AnUnknownMonsterIsAContentError) {
    EXPECT_THROW(monsterFireFrame("dragon"), ContentError);
}

}  // namespace
}  // namespace ch::content
