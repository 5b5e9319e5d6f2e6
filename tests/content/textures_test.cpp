/*
 * Builds textures from the themes' manifest and checks them through the game's own loaders. Each
 * picture is made by makeTexturePictures, encoded by encodeTexturePictures or buildArchive, and
 * read back as a flic or sprite. The tests check sizes, flags, holes, storage order, seamless
 * tiling, secret doors that continue their wall, where landmark features sit, determinism and
 * error messages. texLine makes a line numbered 7, which the error tests look for, and lineNamed
 * finds real lines. brightness, columnDifference, tiles and differenceFromWall turn pictures into
 * numbers the tests can compare against thresholds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "base/memory.h"
#include "base/messages.h"
#include "content.h"
#include "formats/flic.h"
#include "formats/images.h"
#include "picture.h"
#include "pixels/image.h"
#include "textures_pictures.h"

namespace ch::content {
namespace {

// The manifest of the themes, in the source tree's content folder (named by the build: a compiler cache may
// make this file's own path relative to a folder the tests do not run in).
std::string texturesManifest() {
    return std::string(CH_CONTENT_DIR) + "/textures.txt";
}

ManifestLine texLine(const std::string& kind, std::map<std::string, std::string> params) {
    ManifestLine line;
    line.name = "TEST";
    line.kind = kind;
    line.generator = "tex";
    line.params = std::move(params);
    line.lineNumber = 7;
    return line;
}

// Linear search that returns the first line with the name; a missing name throws runtime_error,
// not ContentError, so it ends the test instead of passing as an expected mistake. The reference
// stays valid only while the caller's vector lives.
const ManifestLine& lineNamed(const std::vector<ManifestLine>& lines, const std::string& name) {
    const auto it =
        std::find_if(lines.begin(), lines.end(), [&](const ManifestLine& l) { return l.name == name; });
    if (it == lines.end()) {
        throw std::runtime_error("no line " + name);
    }
    return *it;
}

// Mean of the three channels of 5-6-5 packed pixels: red is bits 11 to 15, green 5 to 10, blue 0
// to 4. Red and blue are doubled so each channel spans about 0 to 63, e.g. 0xFFFF gives 31*2 + 63
// + 31*2 = 187.
double brightness(const Image& image) {
    double sum = 0.0;
    const int count = image.width * image.height;
    for (int i = 0; i < count; ++i) {
        const uint16_t p = image.pixels[i];
        sum += ((p >> 11) & 31) * 2 + ((p >> 5) & 63) + (p & 31) * 2;
    }
    return sum / count;
}

// How unlike two columns (or, transposed, two rows) of a picture are: mean channel difference.
double columnDifference(const Picture& p, int a, int b, bool rows) {
    // The number of texels along one column (its height) or, with rows, along one row (its width);
    // a and b then index columns or rows.
    const int length = rows ? p.width() : p.height();
    double sum = 0.0;
    for (int i = 0; i < length; ++i) {
        const uint32_t x = rows ? p.at(i, a) : p.at(a, i);
        const uint32_t y = rows ? p.at(i, b) : p.at(b, i);
        // Shifts 0, 8 and 16 take the low three bytes of each texel; the top byte is ignored.
        // Dividing by length gives a mean that can range from 0 to 3 * 255 = 765.
        for (int shift = 0; shift < 24; shift += 8) {
            sum += std::abs(static_cast<int>((x >> shift) & 0xFF) - static_cast<int>((y >> shift) & 0xFF));
        }
    }
    return sum / length;
}

// A picture tiles when the step from its last column to its first (and last row to first) is no larger than
// the largest step between neighbours inside it.
bool tiles(const Picture& p) {
    // Columns are checked first, then rows. For example, if neighbouring columns differ by at most
    // 10 but the last column differs from the first by 12, the picture does not tile.
    for (const bool rows : {false, true}) {
        const int n = rows ? p.height() : p.width();
        double inside = 0.0;
        for (int i = 0; i + 1 < n; ++i) {
            inside = std::max(inside, columnDifference(p, i, i + 1, rows));
        }
        // The wrap step is compared with the largest inside step, not the mean, so a noisy picture
        // passes only if its wrap looks like any ordinary step inside it.
        if (columnDifference(p, n - 1, 0, rows) > inside) {
            return false;
        }
    }
    return true;
}

TEST(TextureManifest, EveryEntryLoadsThroughTheGameLoadersAtBothSizes) {
    const std::vector<ManifestLine> lines = readManifest(texturesManifest());
    std::set<std::string> names;
    for (const ManifestLine& line : lines) {
        names.insert(line.name);
    }
    // The names levels rely on.
    for (const std::string theme : {"STONE", "METAL", "WOOD", "ROCK"}) {
        for (const std::string entry : {"_WALL1", "_WALL2", "_WALL3", "_WALL4", "_FLOOR", "_FLOOR2", "_CEIL",
                                        "_STEP", "_PAL", "_LIGHT"}) {
            EXPECT_EQ(names.count(theme + entry), 1u) << theme + entry;
        }
    }
    // Fixed entries that are not part of the four themes: doors, liquids, secrets and other
    // surfaces that must each appear exactly once.
    for (const std::string name : {"\xCA\xCF\xCE\xD2\xCE\xCB\xCE\xCA\x33",
                                   "\xCA\xCF\xCE\xCB\x33",
                                   "KSTE2",
                                   "DOOR1",
                                   "DOOR_YELLOW",
                                   "DOOR_BLUE",
                                   "DOOR_GREEN",
                                   "PANEL1",
                                   "GRATING",
                                   "LAVA",
                                   "ACID",
                                   "STONE_SECRET",
                                   "METAL_SECRET",
                                   "WOOD_SECRET",
                                   "ROCK_SECRET",
                                   "ROCK_LAVA_STEP",
                                   "ROCK_DOOR",
                                   "ROCK_DOOR_YELLOW",
                                   "ROCK_DOOR_BLUE",
                                   "ROCK_DOOR_GREEN",
                                   "SPRING"}) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }

    // The whole archive is built once at each texture size, and every entry is loaded back with
    // one allocator per size.
    for (const int size : {64, 128}) {
        BuildOptions options;
        options.textureSize = size;
        const ArchiveContent archive = buildArchive(lines, options);
        const ErrorLog log;
        BlockAllocator blocks(log);
        for (const ArchiveContent::Entry& entry : archive.entries()) {
            SCOPED_TRACE(entry.name + " at " + std::to_string(size));
            const ManifestLine& line = lineNamed(lines, entry.name);
            const std::span<const uint8_t> bytes(entry.bytes);
            // Palettes are only checked for their byte count, and lights only for being non-empty;
            // they are not images.
            if (line.kind == "palette") {
                EXPECT_EQ(bytes.size(), 768u);
                continue;
            }
            if (line.kind == "light") {
                EXPECT_FALSE(bytes.empty());
                continue;
            }
            const std::string surface = line.text("surface");
            if (line.kind == "flic") {
                Flic* flic = flicFromBytes(blocks, log, bytes, DataSource::resource(entry.name));
                EXPECT_EQ(flic->degreesPerDirection, 0);
                // A flic is made of two frames of one direction, each a square of the requested
                // size.
                EXPECT_EQ(flic->framesPerDirection, 2);
                ASSERT_EQ(flic->frameCount, 2);
                for (int f = 0; f < 2; ++f) {
                    EXPECT_EQ(flic->frames[f].image->width, size);
                    EXPECT_EQ(flic->frames[f].image->height, size);
                }
                // The second orientation is about an eighth darker.
                const double ratio = brightness(*flic->frames[1].image) / brightness(*flic->frames[0].image);
                // The bounds bracket 7/8 = 0.875, an eighth darker, with some tolerance on either
                // side.
                EXPECT_GT(ratio, 0.83);
                EXPECT_LT(ratio, 0.9);
                // The stored frames carry flags 0 (the loader marks every frame see-through on its own).
                const size_t firstFrame = Flic::kFileHeaderSize + 2 * FlicFrame::kFileSize;
                EXPECT_EQ(getU16(bytes.data() + firstFrame + 4), 0);
                // Each loaded picture is freed here so that liveBlocks can be checked as zero
                // after the loop.
                blocks.freeGame(flic);
                continue;
            }
            ASSERT_EQ(line.kind, "sprite");
            Image* image = spriteFromBytes(blocks, log, bytes, DataSource::resource(entry.name));
            // These surfaces are an eighth taller than they are wide, e.g. 64 + 8 = 72 rows at 64
            // and 144 rows at 128.
            const bool tall =
                surface == "door" || surface == "panel" || surface == "grating" || surface == "secret";
            EXPECT_EQ(image->width, size);
            EXPECT_EQ(image->height, tall ? size + size / 8 : size);
            // Only gratings keep the transparent flag; every other sprite must have flags 0.
            EXPECT_EQ(image->flags, surface == "grating" ? kImageTransparent : 0);
            const uint16_t* begin = image->pixels;
            const uint16_t* end = begin + image->width * image->height;
            // A pixel value of 0 counts as a hole here.
            const auto zeros = std::count(begin, end, uint16_t{0});
            if (surface == "grating") {
                // Holes and bars both.
                EXPECT_GT(zeros, image->width * image->height / 4);
                EXPECT_LT(zeros, image->width * image->height * 3 / 4);
            } else {
                // Doors and the panel are also drawn see-through while they slide: no hole may show.
                EXPECT_EQ(zeros, 0);
            }
            FreeImage(blocks, image);
        }
        // Zero live blocks shows that every flic and image loaded at this size was released.
        EXPECT_EQ(blocks.liveBlocks(), 0);
    }
}

// Both storage orders are checked texel by texel against the source picture after packing. A wall
// flic stores texture column u as contiguous pixels starting at u * size, while a sprite stores
// row y at y * width.
TEST(TextureStorage, WallsAreStoredAColumnPerRowAndTheRestRowByRow) {
    const ErrorLog log;
    BlockAllocator blocks(log);
    constexpr int kSize = 128;

    // A stone wall, variant 2, made as a flic at 128, whose two frames are compared separately.
    const TexturePictures wall = makeTexturePictures(
        texLine("flic", {{"theme", "stone"}, {"surface", "wall"}, {"variant", "2"}}), kSize);
    ASSERT_EQ(wall.frames.size(), 2u);
    const std::vector<uint8_t> wallBytes = encodeTexturePictures(wall);
    Flic* flic = flicFromBytes(blocks, log, wallBytes, DataSource::resource("TEST"));
    for (int f = 0; f < 2; ++f) {
        const Picture& source = wall.frames[static_cast<size_t>(f)];
        const Image& image = *flic->frames[f].image;
        int mismatches = 0;
        // The wall drawer reads texture column U, height V at pixels[U * S + V mod S].
        for (int u = 0; u < kSize; ++u) {
            for (int v = 0; v < kSize; ++v) {
                mismatches += image.pixels[u * kSize + (v + kSize) % kSize] != packPixel(source.at(u, v));
            }
        }
        EXPECT_EQ(mismatches, 0) << "frame " << f;
    }
    blocks.freeGame(flic);
    const size_t firstFrame = Flic::kFileHeaderSize + 2 * FlicFrame::kFileSize;
    // The first frame's bytes are decoded again into a picture. Packing drops low bits, so the
    // source is compared after a pack and unpack round trip, not as it was.
    const Picture back = decodeSprite(std::span(wallBytes).subspan(firstFrame), true);
    EXPECT_EQ(back.pixels().size(), wall.frames[0].pixels().size());
    int differing = 0;
    for (size_t i = 0; i < back.pixels().size(); ++i) {
        differing += back.pixels()[i] != unpackPixel(packPixel(wall.frames[0].pixels()[i]));
    }
    EXPECT_EQ(differing, 0);

    // A door sprite is stored row by row: texel (x, y) is pixel y * width + x.
    const TexturePictures door =
        makeTexturePictures(texLine("sprite", {{"surface", "door"}, {"key", "blue"}}), kSize);
    Image* image = spriteFromBytes(blocks, log, encodeTexturePictures(door), DataSource::resource("TEST"));
    const Picture& source = door.frames[0];
    int mismatches = 0;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            mismatches += image->pixels[y * source.width() + x] != packPixel(source.at(x, y));
        }
    }
    EXPECT_EQ(mismatches, 0);
    FreeImage(blocks, image);
}

// Only frame 0 of each picture is checked, at both sizes.
TEST(TextureTiling, SurfacesTileWithoutASeamAtBothSizes) {
    const std::vector<ManifestLine> lines = readManifest(texturesManifest());
    // One surface per theme whose look is mostly noise, the liquids the game scrolls with wrap-around, and
    // the landmarks, which stand in rows of walls and floors like any other.
    for (const std::string name :
         {"STONE_FLOOR",  "METAL_WALL1",  "WOOD_FLOOR",  "LAVA",        "ACID",       "\xCA\xCF\xCE\xCB\x33",
          "STONE_WALL3",  "STONE_WALL4",  "METAL_WALL3", "METAL_WALL4", "WOOD_WALL3", "WOOD_WALL4",
          "STONE_FLOOR2", "METAL_FLOOR2", "WOOD_FLOOR2", "ROCK_WALL1",  "ROCK_WALL2", "ROCK_WALL3",
          "ROCK_WALL4",   "ROCK_FLOOR",   "ROCK_FLOOR2", "ROCK_CEIL",   "SPRING"}) {
        for (const int size : {64, 128}) {
            const Picture p = makeTexturePictures(lineNamed(lines, name), size).frames[0];
            EXPECT_TRUE(tiles(p)) << name << " at " << size;
        }
    }
}

// The check itself is tested: tiles must accept the full texture and reject its top-left quarter,
// or the seam test above would prove nothing.
TEST(TextureTiling, TheSeamCheckRejectsAPictureThatDoesNotWrap) {
    // A 64 x 64 corner of a 128 x 128 texture: its opposite edges come from unrelated places.
    const std::vector<ManifestLine> lines = readManifest(texturesManifest());
    for (const std::string name : {"STONE_FLOOR", "ACID"}) {
        const Picture big = makeTexturePictures(lineNamed(lines, name), 128).frames[0];
        Picture corner(64, 64);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                corner.at(x, y) = big.at(x, y);
            }
        }
        EXPECT_TRUE(tiles(big)) << name;
        EXPECT_FALSE(tiles(corner)) << name;
    }
}

// How far a door picture is from the wall it should continue: the mean channel difference between each door
// texel and the wall texel the walls beside the door show at the same place. Walls stand `ceiling` units
// tall on the door's floor, their row 0 at the top and one row every 1024 / size units down, wrapping; a
// door is 1152 units tall with its rows stretched from its top to its floor. A door texel's place is its
// middle.
double differenceFromWall(const Picture& door, const Picture& wall, int ceiling, bool mirror) {
    // A worked case at size 64 with ceiling 1536: unitsPerRow is 16, and the door has 72 rows. The
    // top row (y = 0, height 1152) maps to wall row 96 * 384 / 1536 = 24. The floor row (height 0)
    // maps to row 96, which wraps to 32.
    const int size = wall.width();
    const double unitsPerRow = 1024.0 / size;
    const int rows = door.height();
    double sum = 0.0;
    for (int y = 0; y < rows; ++y) {
        // Row 0 is the door's top at 1152 units and the last row lies on the floor at 0, so rows -
        // 1 steps span the whole 1152 units.
        const double height = 1152.0 - y * 1152.0 / (rows - 1);
        const double wallRowV = static_cast<int>(ceiling / unitsPerRow) * (ceiling - height) / ceiling;
        // Adds 0.5 and floors to round, then wraps into 0 to size-1 even when the row is negative,
        // as happens when the height is above the ceiling.
        const int wallRow = (static_cast<int>(std::floor(wallRowV + 0.5)) % size + size) % size;
        for (int x = 0; x < size; ++x) {
            const uint32_t a = door.at(x, y);
            // mirror reads the wall row right to left, as a wall seen facing the other way.
            const uint32_t b = wall.at(mirror ? size - 1 - x : x, wallRow);
            for (int shift = 0; shift < 24; shift += 8) {
                sum +=
                    std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
            }
        }
    }
    // The result is the mean difference per channel per texel, from 0 to 255.
    return sum / (static_cast<double>(rows) * size * 3);
}

// Every theme's secret door must exactly match its WALL1 frame at the ceiling its own line gives.
// It must also clearly differ under a wrong ceiling, under a mirror, and from an ordinary door.
TEST(SecretDoors, EachContinuesItsThemesWallAtBothSizes) {
    const std::vector<ManifestLine> lines = readManifest(texturesManifest());
    for (const std::string theme : {"STONE", "METAL", "WOOD", "ROCK"}) {
        for (const int size : {64, 128}) {
            SCOPED_TRACE(theme + " at " + std::to_string(size));
            const ManifestLine& line = lineNamed(lines, theme + "_SECRET");
            const TexturePictures door = makeTexturePictures(line, size);
            const TexturePictures full = makeTexturePictures(lineNamed(lines, theme + "_WALL1"), size);
            // A secret door may copy the wall's second frame, for wall lines running down the map.
            TexturePictures wall = full;
            // The line's frame number, 1 by default, picks which wall frame the door is compared
            // with; at() throws if it names a frame the wall lacks.
            wall.frames = {full.frames.at(static_cast<size_t>(line.number("frame", 1) - 1))};
            ASSERT_EQ(door.frames.size(), 1u);
            EXPECT_FALSE(door.flic);
            EXPECT_EQ(door.flags, 0);
            const Picture& picture = door.frames[0];
            ASSERT_EQ(picture.width(), size);
            ASSERT_EQ(picture.height(), size + size / 8);
            // The walls beside it are as tall as its line says.
            const int ceiling = line.number("ceiling", 1536);
            // Exactly zero: every door texel equals the wall texel at its place, with no
            // tolerance.
            EXPECT_EQ(differenceFromWall(picture, wall.frames[0], ceiling, false), 0.0);
            // The same texels taken from the top of the wall, or facing the other way, stand out.
            EXPECT_GT(differenceFromWall(picture, wall.frames[0], 1152, false), 8.0);
            EXPECT_GT(differenceFromWall(picture, wall.frames[0], ceiling, true), 8.0);
            // So does an ordinary door.
            const Picture plain = makeTexturePictures(lineNamed(lines, "DOOR1"), size).frames[0];
            EXPECT_GT(differenceFromWall(plain, wall.frames[0], ceiling, false), 8.0);
        }
    }
}

// Each case gives the variant, frame, mirror and ceiling that the line should choose. The door
// must match that wall exactly, and differ by more than 4 when read with the opposite mirror.
TEST(SecretDoors, FrameMirrorCeilingAndVariantChooseTheTexels) {
    struct Case {
        std::map<std::string, std::string> params;  // besides theme=metal surface=secret
        int variant;
        int frame;
        bool mirror;
        int ceiling;
    };
    const std::vector<Case> cases = {
        {{}, 1, 1, false, 1536},
        {{{"frame", "2"}}, 1, 2, false, 1536},
        {{{"mirror", "1"}}, 1, 1, true, 1536},
        {{{"ceiling", "2048"}, {"variant", "2"}}, 2, 1, false, 2048},
        {{{"ceiling", "1152"}, {"frame", "2"}, {"mirror", "1"}}, 1, 2, true, 1152},
        {{{"ceiling", "1300"}}, 1, 1, false, 1300},
    };
    for (const int size : {64, 128}) {
        for (const Case& c : cases) {
            // The case's params are copied so that theme and surface can be set on top of them
            // without changing the case.
            std::map<std::string, std::string> params = c.params;
            params["theme"] = "metal";
            params["surface"] = "secret";
            // The params map is sorted by key, so the trace text lists them in a fixed order.
            std::string what;
            for (const auto& [key, value] : params) {
                what += key + "=" + value + " ";
            }
            SCOPED_TRACE(what + "at " + std::to_string(size));
            const Picture door = makeTexturePictures(texLine("sprite", params), size).frames.at(0);
            const TexturePictures wall = makeTexturePictures(
                texLine("flic",
                        {{"theme", "metal"}, {"surface", "wall"}, {"variant", std::to_string(c.variant)}}),
                size);
            const Picture& frame = wall.frames.at(static_cast<size_t>(c.frame - 1));
            EXPECT_EQ(differenceFromWall(door, frame, c.ceiling, c.mirror), 0.0);
            EXPECT_GT(differenceFromWall(door, frame, c.ceiling, !c.mirror), 4.0);
        }
    }
}

// A wall of the usual 1536 units shows its texture's rows once over and then its upper half again down to the
// floor, so what a landmark wall must show only once (the banner, the torch and its light, the lit lamps,
// the window and its light) lies in the lower half, and none of it spills into the rows seen twice.
TEST(LandmarkTextures, WhatAWallShowsOnceLiesInItsLowerHalf) {
    const std::vector<ManifestLine> lines = readManifest(texturesManifest());
    struct Case {
        const char* name;
        const char* what;
        // A predicate on 0-255 red, green and blue that picks out the texels of the feature named
        // by what.
        bool (*marks)(int r, int g, int b);
    };
    const std::vector<Case> cases = {
        {"STONE_WALL3", "banner red", [](int r, int g, int b) { return r > 90 && r > 2 * g && r > 2 * b; }},
        {"STONE_WALL4", "flame and firelight",
         [](int r, int g, int b) { return r > 200 && g > 110 && b < g; }},
        {"METAL_WALL4", "lit green lamps", [](int r, int g, int b) { return g > 190 && r < 160 && b < 190; }},
        {"WOOD_WALL4", "window light", [](int r, int g, int b) { return r > 200 && g > 150 && b < g; }},
        {"ROCK_WALL3", "glowing crystals",
         [](int r, int g, int b) { return b > 170 && r > 110 && g + 40 < b; }},
    };
    for (const Case& c : cases) {
        for (const int size : {64, 128}) {
            SCOPED_TRACE(std::string(c.name) + " (" + c.what + ") at " + std::to_string(size));
            const Picture p = makeTexturePictures(lineNamed(lines, c.name), size).frames.at(0);
            int upper = 0;
            int lower = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const uint32_t t = p.at(x, y);
                    // Red comes from bits 16 to 23, green from 8 to 15 and blue from 0 to 7.
                    if (c.marks(static_cast<int>((t >> 16) & 0xFF), static_cast<int>((t >> 8) & 0xFF),
                                static_cast<int>(t & 0xFF))) {
                        // Rows above size / 2 are the upper half, the rows a 1536-unit wall shows
                        // twice.
                        ++(y < size / 2 ? upper : lower);
                    }
                }
            }
            EXPECT_EQ(upper, 0);
            // The feature must also be present: more than size * size / 300 texels, i.e. over 13
            // at 64 and over 54 at 128.
            EXPECT_GT(lower, size * size / 300);
        }
    }
}

// The landmarks are pictures of their own, not the theme's plain surfaces again.
TEST(LandmarkTextures, EachDiffersFromItsThemesPlainSurfaces) {
    const std::vector<ManifestLine> lines = readManifest(texturesManifest());
    // Mean per-channel difference over all texels; it reads b at a's indices, so both pictures
    // must be the same size, as the 64 used below guarantees.
    const auto difference = [](const Picture& a, const Picture& b) {
        double sum = 0.0;
        for (size_t i = 0; i < a.pixels().size(); ++i) {
            for (int shift = 0; shift < 24; shift += 8) {
                sum += std::abs(static_cast<int>((a.pixels()[i] >> shift) & 0xFF) -
                                static_cast<int>((b.pixels()[i] >> shift) & 0xFF));
            }
        }
        return sum / (a.pixels().size() * 3.0);
    };
    for (const std::string theme : {"STONE", "METAL", "WOOD", "ROCK"}) {
        SCOPED_TRACE(theme);
        const auto picture = [&](const std::string& entry) {
            return makeTexturePictures(lineNamed(lines, theme + entry), 64).frames.at(0);
        };
        const std::vector<Picture> walls = {picture("_WALL1"), picture("_WALL2"), picture("_WALL3"),
                                            picture("_WALL4")};
        // All six pairs of the four walls must differ, and then the two floors.
        for (size_t i = 0; i < walls.size(); ++i) {
            for (size_t j = i + 1; j < walls.size(); ++j) {
                EXPECT_GT(difference(walls[i], walls[j]), 12.0) << "walls " << i + 1 << " and " << j + 1;
            }
        }
        EXPECT_GT(difference(picture("_FLOOR"), picture("_FLOOR2")), 12.0);
    }
}

// Rendering the same line twice must give identical bytes. A seed of 12345 must give different
// bytes for every one of these lines.
TEST(TextureGenerator, TheSameLineGivesTheSameBytes) {
    const std::vector<ManifestLine> lines = {
        texLine("flic", {{"theme", "wood"}, {"surface", "wall"}, {"variant", "2"}}),
        texLine("sprite", {{"theme", "metal"}, {"surface", "floor"}}),
        texLine("sprite", {{"surface", "door"}, {"key", "yellow"}}),
        texLine("sprite", {{"surface", "grating"}}),
        texLine("sprite", {{"surface", "lava"}}),
    };
    for (const ManifestLine& line : lines) {
        const std::vector<uint8_t> first = encodeTexturePictures(makeTexturePictures(line, 64));
        EXPECT_EQ(first, encodeTexturePictures(makeTexturePictures(line, 64))) << line.params.at("surface");
        // Another seed is another layout of the same look.
        ManifestLine reseeded = line;
        reseeded.params["seed"] = "12345";
        EXPECT_NE(first, encodeTexturePictures(makeTexturePictures(reseeded, 64)))
            << line.params.at("surface");
    }
}

TEST(TextureGenerator, MistakesInTheManifestNameTheLineAndTheReason) {
    struct Case {
        ManifestLine line;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {texLine("flic", {{"theme", "marble"}, {"surface", "wall"}}), "unknown theme 'marble'"},
        {texLine("sprite", {{"theme", "stone"}, {"surface", "roof"}}), "unknown surface 'roof'"},
        {texLine("flic", {{"theme", "stone"}, {"surface", "roof"}}), "unknown surface 'roof'"},
        {texLine("sprite", {{"theme", "stone"}, {"surface", "wall"}}), "made as a flic"},
        {texLine("flic", {{"theme", "stone"}, {"surface", "floor"}}), "made as a sprite"},
        {texLine("flic", {{"theme", "stone"}, {"surface", "wall"}, {"variant", "5"}}),
         "variant must be 1 to 4"},
        {texLine("flic", {{"theme", "metal"}, {"surface", "wall"}, {"variant", "0"}}),
         "variant must be 1 to 4"},
        {texLine("sprite", {{"theme", "wood"}, {"surface", "floor"}, {"variant", "3"}}),
         "variant must be 1 to 2"},
        {texLine("flic", {{"theme", "wood"}, {"surface", "step"}, {"variant", "3"}}),
         "variant must be 1 to 2"},
        {texLine("flic", {{"theme", "metal"}, {"surface", "step"}, {"tone", "neutral"}}), "neutral"},
        {texLine("sprite", {{"surface", "door"}, {"key", "red"}}), "key colour 'red'"},
        {texLine("sprite", {{"theme", "wood"}}), "surface"},
        {texLine("flic", {{"theme", "wood"}, {"surface", "wall"}, {"variant", "two"}}), "variant"},
        {texLine("sprite", {{"surface", "secret"}}), "unknown theme ''"},
        {texLine("sprite", {{"theme", "wood"}, {"surface", "door"}}), "a door's theme can only be rock"},
        {texLine("flic", {{"theme", "wood"}, {"surface", "secret"}}), "made as a sprite"},
        {texLine("sprite", {{"theme", "wood"}, {"surface", "secret"}, {"frame", "3"}}), "frame"},
        {texLine("sprite", {{"theme", "wood"}, {"surface", "secret"}, {"mirror", "2"}}), "mirror"},
        {texLine("sprite", {{"theme", "wood"}, {"surface", "secret"}, {"ceiling", "0"}}), "ceiling"},
    };
    for (const Case& c : cases) {
        try {
            makeTexturePictures(c.line, 64);
            ADD_FAILURE() << "accepted a line that should fail with " << c.reason;
        } catch (const ContentError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("manifest line 7"), std::string::npos) << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        }
    }
    // A size of 96 must be refused as well.
    EXPECT_THROW(makeTexturePictures(texLine("sprite", {{"surface", "lava"}}), 96), ContentError);
}

}  // namespace
}  // namespace ch::content
