/*
 * Checks the content the build wrote. It rebuilds the 64 x 64 archive in this process and compares
 * it byte for byte with the shipped ch-1.dat. It loads every fixed-name sprite and flic from both
 * archives, checks the colour, size and outline of the key and prop sprites, and checks that
 * generators and the manifest reader report mistakes with their manifest line. Each archive test
 * opens its archive with its own ErrorLog and BlockAllocator and calls ReleaseAll on it before the
 * next archive. kBuiltArchives pairs each file with a quality, and quality 0 maps to 128-pixel
 * textures and anything else to 64.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "content.h"
#include "formats/archive.h"
#include "formats/flic.h"
#include "formats/loaders.h"
#include "pixels/image.h"
#include "support/temp_dir.h"
#include "textures_pictures.h"

namespace ch::content {
namespace {

// readManifest throws ContentError on a malformed line, as the last test shows, so a broken
// shipped manifest fails the test that calls this.
std::vector<ManifestLine> gameManifest() {
    return readManifest(std::string(CH_CONTENT_DIR) + "/manifest.txt");
}

// The archives the build wrote with chdata: ch.dat holds 128 x 128 textures, ch-1.dat 64 x 64.
const std::vector<std::pair<std::string, int>> kBuiltArchives = {{"ch.dat", 0}, {"ch-1.dat", 1}};

// The whole file is read as raw bytes, and a file that cannot be opened gives an empty vector.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Building the smaller archive again in this process gives the bytes the build's own run of chdata wrote, so
// the data is made from its sources alone (no clock, no address, no uninitialised byte leaks into it).
TEST(ContentBuild, TheSameSourcesGiveTheSameBytes) {
    // Quality 1 with 64-pixel textures matches the ch-1.dat entry of kBuiltArchives, which is the
    // file compared below.
    BuildOptions options;
    options.quality = 1;
    options.textureSize = 64;
    options.contentFolder = CH_CONTENT_DIR;
    const ArchiveContent content = buildArchive(gameManifest(), options);
    std::vector<ArchiveItem> items;
    // Entries are copied in the order the content holds them, since a different order would write
    // different bytes.
    for (const auto& entry : content.entries()) {
        items.push_back({entry.name, entry.bytes});
    }
    test::TempDir dir;
    const ErrorLog log;
    WriteArchive(log, dir.file("ch-1.dat"), items);
    const std::vector<uint8_t> again = fileBytes(dir.file("ch-1.dat"));
    const std::vector<uint8_t> built = fileBytes(std::string(CH_BUILT_DATA_DIR) + "/ch-1.dat");
    ASSERT_FALSE(built.empty());
    // Comparing sizes first shows the two lengths on failure, and EXPECT_TRUE on the vectors keeps
    // gtest from printing every byte of both.
    EXPECT_EQ(again.size(), built.size());
    EXPECT_TRUE(again == built);
}

// Every resource the program asks for by a fixed name is in both archives and loads through the game's
// own loaders.
TEST(ContentBuild, EveryNameTheProgramAsksForLoadsInBothVariants) {
    // The Cyrillic names are stored in Windows-1251 so they match the archive's names, and
    // SCOPED_TRACE converts them back to UTF-8 for readable output.
    const std::vector<std::string> sprites = {"FONT1",
                                              "FONT2",
                                              utf8ToWindows1251("ЗАСТАВКА_СПР"),
                                              "MENU_SP",
                                              "CURSOR_SP",
                                              "HELP.SPR",
                                              "WAITMSG.SPR",
                                              utf8ToWindows1251("КПОТОЛОК3"),
                                              utf8ToWindows1251("КПОЛ3")};
    const std::vector<std::string> flics = {"KSTE2"};
    // Only the file name is used here, since each archive must serve the same names.
    for (const auto& [file, quality] : kBuiltArchives) {
        const ErrorLog log;
        BlockAllocator blocks(log);
        ResourceArchive archive(blocks, log, std::string(CH_BUILT_DATA_DIR) + "/" + file);

        const uint8_t* palette = LoadPalette(archive, "GAMEP1");
        ASSERT_NE(palette, nullptr);
        for (const std::string& name : sprites) {
            SCOPED_TRACE(windows1251ToUtf8(name) + " in " + file);
            const Image* image = LoadSprite(archive, PixelFormat::Rgb565, name);
            ASSERT_NE(image, nullptr);
            EXPECT_GT(image->width, 0);
            EXPECT_GT(image->height, 0);
        }
        for (const std::string& name : flics) {
            SCOPED_TRACE(name + " in " + file);
            const Flic* flic = LoadFlic(archive, PixelFormat::Rgb565, name);
            ASSERT_NE(flic, nullptr);
            // At least two frames means the flic is an animation and not a still picture.
            EXPECT_GE(flic->frameCount, 2);
        }
        // Releases what the loaders took before the archive and its allocator go out of scope at
        // the end of the iteration.
        archive.ReleaseAll();
    }
}

// Hue in degrees and saturation and value in 0..1 of a 0xRRGGBB colour.
struct Hsv {
    double hue = 0.0;
    double saturation = 0.0;
    double value = 0.0;
};
// For example, 0xFFCC00 gives r 1, g 0.8 and b 0, so high is 1, range is 1 and saturation is 1;
// red is highest, giving fmod(0.8 + 6, 6) = 0.8 and a hue of 48. A grey has range 0, keeping hue 0
// and saturation 0, and black also has high 0.
Hsv hsvOf(uint32_t rgb) {
    const double r = ((rgb >> 16) & 0xFF) / 255.0;
    const double g = ((rgb >> 8) & 0xFF) / 255.0;
    const double b = (rgb & 0xFF) / 255.0;
    const double high = std::max({r, g, b});
    const double range = high - std::min({r, g, b});
    Hsv hsv;
    hsv.value = high;
    hsv.saturation = high > 0.0 ? range / high : 0.0;
    if (range > 0.0) {
        // Adding 6 before fmod keeps a red-peaked hue non-negative when blue exceeds green;
        // 0xFF0080 gives 5.498, which is about 330 degrees.
        const double h = high == r   ? std::fmod((g - b) / range + 6.0, 6.0)
                         : high == g ? (b - r) / range + 2.0
                                     : (r - g) / range + 4.0;
        hsv.hue = h * 60.0;
    }
    return hsv;
}
// The distance is taken round the colour circle, so 350 and 10 give d = 340 and a result of
// min(340, 20) = 20.
double hueDistance(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// Keys are pick-ups in both archives, drawn over a see-through background, about two fifths of a cell tall
// and coloured like the doors they open, so a key and its door are seen to belong together.
TEST(ContentBuild, KeysWearTheirDoorsColourInBothArchives) {
    const std::vector<std::string> colours = {"yellow", "blue", "green"};
    for (const auto& [file, quality] : kBuiltArchives) {
        // Must agree with the quality-to-size rule of kBuiltArchives.
        const int size = quality == 0 ? 128 : 64;
        const ErrorLog log;
        BlockAllocator blocks(log);
        ResourceArchive archive(blocks, log, std::string(CH_BUILT_DATA_DIR) + "/" + file);
        for (const std::string& colour : colours) {
            std::string name = "KEY_" + colour;
            std::transform(name.begin(), name.end(), name.begin(), [](char c) { return std::toupper(c); });
            SCOPED_TRACE(name + " in " + file);
            const Image* image = LoadSprite(archive, PixelFormat::Rgb565, name);
            ASSERT_NE(image, nullptr);
            EXPECT_NE(image->flags & kImageTransparent, 0);
            // Height must lie between 3/10 and 1/2 of the cell: 38 to 64 pixels at 128, and 19 to
            // 32 at 64.
            EXPECT_GE(image->height, size * 3 / 10);
            EXPECT_LE(image->height, size / 2);
            EXPECT_LT(image->width, image->height);
            const int w = image->width;
            const int h = image->height;
            const auto at = [&](int x, int y) { return image->pixels[y * w + x]; };
            // A pixel value of 0 counts as see-through, so each corner and the middle of the right
            // edge must be empty.
            for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1},
                                       std::pair{w - 1, h - 1}, std::pair{w - 1, h / 2}}) {
                EXPECT_EQ(at(x, y), 0) << "corner or edge " << x << "," << y;
            }
            // One pixel can count toward two colours if its hue lies within 25 degrees of both key
            // hues.
            std::map<std::string, int> family;  // colourful pixels by the key colour nearest their hue
            int opaque = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (at(x, y) == 0) {
                        continue;
                    }
                    ++opaque;
                    const Hsv hsv = hsvOf(unpackPixel(at(x, y)) & 0xFFFFFF);
                    // Dull or dark pixels belong to no colour family and are counted only as
                    // opaque.
                    if (hsv.saturation < 0.35 || hsv.value < 0.25) {
                        continue;  // outline, stone and highlights
                    }
                    for (const std::string& other : colours) {
                        if (hueDistance(hsv.hue, hsvOf(keyColourRgb(other)).hue) < 25.0) {
                            ++family[other];
                        }
                    }
                }
            }
            const int pixels = w * h;
            // With integer division, a 20 x 40 key (800 pixels) needs more than 160 and fewer than
            // 560 opaque pixels.
            EXPECT_GT(opaque, pixels / 5);
            EXPECT_LT(opaque, pixels * 7 / 10);
            // With 500 opaque pixels, more than 250 must match the key's own hue and fewer than 10
            // may match each other key colour.
            EXPECT_GT(family[colour], opaque / 2) << "of " << opaque;
            for (const std::string& other : colours) {
                if (other != colour) {
                    EXPECT_LT(family[other], opaque / 50) << other;
                }
            }
        }
        archive.ReleaseAll();
    }
    // Calls the key generator directly with default options and empty content; a colour outside
    // its table must throw ContentError whose message carries the manifest line.
    GeneratorRegistry registry;
    registerDecorationGenerators(registry);
    ManifestLine line;
    line.name = "KEY_RED";
    line.kind = "sprite";
    line.generator = "key";
    line.params = {{"colour", "red"}};
    line.lineNumber = 12;
    try {
        registry.find("key", 12)(line, BuildOptions{}, ArchiveContent{});
        ADD_FAILURE() << "a red key was made";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("manifest line 12: unknown key colour 'red'"), std::string::npos)
            << e.what();
    }
}

// The landmark props stand on the floor in both archives: see-through round their outline, standing on
// their lowest row, and as large in the world at either texture size (a pixel is 1024 / size units).
TEST(ContentBuild, PropsStandOnTheFloorAtTheirSizeInBothArchives) {
    // lowest and highest bound the sprite's height in world units.
    struct Prop {
        const char* name;
        int lowest;  // world units tall, at least
        int highest;
    };
    const std::vector<Prop> props = {{"BARREL", 350, 560}, {"CRATE", 350, 560},  {"STATUE", 900, 1300},
                                     {"TORCH", 800, 1100}, {"COLUMN", 350, 650}, {"BONES", 60, 260}};
    std::map<std::string, std::pair<int, int>> large;  // the 128 variant's width and height
    for (const auto& [file, quality] : kBuiltArchives) {
        const int size = quality == 0 ? 128 : 64;
        const ErrorLog log;
        BlockAllocator blocks(log);
        ResourceArchive archive(blocks, log, std::string(CH_BUILT_DATA_DIR) + "/" + file);
        for (const Prop& prop : props) {
            SCOPED_TRACE(std::string(prop.name) + " in " + file);
            const Image* image = LoadSprite(archive, PixelFormat::Rgb565, prop.name);
            ASSERT_NE(image, nullptr);
            EXPECT_NE(image->flags & kImageTransparent, 0);
            const int w = image->width;
            const int h = image->height;
            // A pixel spans 1024 / size units, so a 50-pixel-tall barrel at 128 is 50 * 1024 / 128
            // = 400 units, inside 350..560.
            const int tall = h * 1024 / size;
            EXPECT_GE(tall, prop.lowest);
            EXPECT_LE(tall, prop.highest);
            // Counts non-zero pixels in the half-open rectangle from x0, y0 up to but not
            // including x1, y1.
            const auto opaqueIn = [&](int x0, int y0, int x1, int y1) {
                int count = 0;
                for (int y = y0; y < y1; ++y) {
                    for (int x = x0; x < x1; ++x) {
                        count += image->pixels[y * w + x] != 0;
                    }
                }
                return count;
            };
            // Cut to the outline: something on every edge, the bottom row on the floor.
            EXPECT_GT(opaqueIn(0, h - 1, w, h), 0);
            EXPECT_GT(opaqueIn(0, 0, w, 1), 0);
            EXPECT_GT(opaqueIn(0, 0, 1, h), 0);
            EXPECT_GT(opaqueIn(w - 1, 0, w, h), 0);
            const int opaque = opaqueIn(0, 0, w, h);
            // The prop must fill more than a quarter of its box but not all of it, so the outline
            // is cut out.
            EXPECT_GT(opaque, w * h / 4);
            EXPECT_LT(opaque, w * h * 95 / 100);
            // The 128 entry comes first in kBuiltArchives, so large is filled before the 64 pass
            // reads it; in the other order the map would give 0 by 0 sizes.
            if (size == 128) {
                large[prop.name] = {w, h};
            } else {
                // The 64 variant must be half the 128 variant's size, within 2.5 pixels for
                // rounding.
                EXPECT_NEAR(w, large[prop.name].first / 2.0, 2.5);
                EXPECT_NEAR(h, large[prop.name].second / 2.0, 2.5);
            }
        }
        archive.ReleaseAll();
    }
    // Same check for the prop generator: an unknown shape must throw ContentError naming its
    // manifest line.
    GeneratorRegistry registry;
    registerDecorationGenerators(registry);
    ManifestLine line;
    line.name = "ANVIL";
    line.kind = "sprite";
    line.generator = "prop";
    line.params = {{"shape", "anvil"}};
    line.lineNumber = 31;
    try {
        registry.find("prop", 31)(line, BuildOptions{}, ArchiveContent{});
        ADD_FAILURE() << "an unknown prop was made";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("manifest line 31: unknown prop 'anvil'"), std::string::npos)
            << e.what();
    }
}

TEST(ContentManifest, MistakesNameTheirLine) {
    test::TempDir dir;
    test::writeFile(dir.file("manifest.txt"), "# a comment\nGAMEP1 palette\n");
    try {
        readManifest(dir.file("manifest.txt"));
        FAIL() << "a line without a generator was accepted";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find(":2:"), std::string::npos) << e.what();
    }
    // This line is accepted by readManifest, but buildArchive must still throw ContentError when
    // it builds the line.
    test::writeFile(dir.file("manifest.txt"), "A palette nothing\n");
    BuildOptions options;
    EXPECT_THROW(buildArchive(readManifest(dir.file("manifest.txt")), options), ContentError);
}

}  // namespace
}  // namespace ch::content
