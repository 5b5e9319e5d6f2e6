#include "graphics/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/messages.h"
#include "formats/file_stream.h"
#include "graphics/shading.h"
#include "support/temp_dir.h"

namespace {

using ch::ColorRGB;
using ch::Palette;
using ch::PixelFormat;
using ch::ShadingTables;

constexpr uint16_t kWhite = 63 << 10;  // a 6-bit 63 on the 16-bit scale: 64,512

Palette paletteOf(std::initializer_list<std::array<uint8_t, 3>> entries) {
    Palette p{};
    size_t i = 0;
    for (const auto& e : entries) {
        p[i * 3] = e[0];
        p[i * 3 + 1] = e[1];
        p[i * 3 + 2] = e[2];
        ++i;
    }
    return p;
}

// Entries 0..63 are the greys 0..63; every later entry repeats grey (index & 63), so a search that finds
// a grey must also prefer the lowest of its copies.
Palette greyRamp() {
    Palette p{};
    for (size_t i = 0; i < ch::kPaletteEntries; ++i) {
        p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = static_cast<uint8_t>(i & 63);
    }
    return p;
}

std::string describe(ColorRGB c) {
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + ")";
}

// --- colour arithmetic --------------------------------------------------------------------------------

TEST(ColorRGB, ConversionsKeepTheirScalesAndByteOrder) {
    const Palette p = paletteOf({{63, 32, 1}});
    EXPECT_EQ(ch::paletteColor(p, 0), (ColorRGB{kWhite, 32 << 10, 1 << 10}));

    // Three bytes come blue first; a packed value has red in its lowest byte.
    EXPECT_EQ(ColorRGB::fromBytes(0x11, 0x22, 0x33), (ColorRGB{0x3300, 0x2200, 0x1100}));
    EXPECT_EQ(ColorRGB::fromPacked(0x00112233), (ColorRGB{0x3300, 0x2200, 0x1100}));
    const std::array<uint8_t, 3> bytes = ColorRGB{0x33FF, 0x2280, 0x1101}.toBytes();
    EXPECT_EQ(bytes, (std::array<uint8_t, 3>{0x11, 0x22, 0x33}));

    // Back to 6 bits: (component >> 10) & 63, the low bits dropped.
    Palette q{};
    ch::setPaletteColor(q, 255, ColorRGB{0xFFFF, (20 << 10) | 0x3FF, 0x3FF});
    EXPECT_EQ(q[765], 63);
    EXPECT_EQ(q[766], 20);
    EXPECT_EQ(q[767], 0);
}

TEST(ColorRGB, ArithmeticPerComponent) {
    struct Case {
        const char* what;
        ColorRGB result;
        ColorRGB expected;
    };
    const Case cases[] = {
        {"add", ColorRGB{1, 100, 30000} + ColorRGB{2, 200, 30000}, {3, 300, 60000}},
        // Saturation is at 65,534, so even a sum of exactly 65,535 is cut.
        {"add saturates", ColorRGB{65000, 65534, 0} + ColorRGB{535, 0, 65535}, {65534, 65534, 65534}},
        {"subtract", ColorRGB{10, 5, 60000} - ColorRGB{3, 9, 0}, {7, 0, 60000}},
        {"multiply", ColorRGB{kWhite, 256, 1000} * ColorRGB{128, 3, 255}, {32256, 3, 996}},
        // A weight of 256 on a large value would need 24 bits; the result is cut to 16.
        {"multiply cuts to 16 bits", ColorRGB{65535, 0, 0} * ColorRGB{512, 0, 0}, {0xFFFE, 0, 0}},
        {"divide", ColorRGB{100, 1000, 5} / ColorRGB{200, 4, 0}, {128, 64000, 1280}},
        {"divide by zero counts as 1", ColorRGB{7, 0, 0} / ColorRGB{0, 0, 0}, {1792, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.what << ": " << describe(c.result);
    }
}

TEST(ColorRGB, ComparisonsHoldOnlyForEveryComponent) {
    const ColorRGB a{10, 20, 30};
    const ColorRGB b{10, 25, 35};
    const ColorRGB mixed{11, 19, 30};
    EXPECT_TRUE(a == ColorRGB(a));
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(b >= a);
    // One equal component is enough to deny the strict orderings.
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b > a);
    EXPECT_TRUE((ColorRGB{9, 19, 29}) < a);
    EXPECT_TRUE(a > (ColorRGB{9, 19, 29}));
    // Colours that differ both ways are in neither order.
    EXPECT_FALSE(a <= mixed);
    EXPECT_FALSE(a >= mixed);

    EXPECT_TRUE(ColorRGB{}.isBlack());
    EXPECT_FALSE((ColorRGB{0, 0, 1}).isBlack());
}

TEST(ColorRGB, DistanceSquaresQuarteredComponents) {
    // Each component is divided by 4 before the difference: 3 and 0 are the same quarter.
    EXPECT_EQ(ch::distance({3, 0, 0}, {0, 0, 0}), 0u);
    EXPECT_EQ(ch::distance({4, 0, 0}, {3, 0, 0}), 1u);
    EXPECT_EQ(ch::distance({0, 40, 0}, {0, 0, 80}), 100u + 400u);
    // The largest possible distance must not overflow: 3 * 16383^2.
    EXPECT_EQ(ch::distance({65535, 65535, 65535}, {0, 0, 0}), 3u * 16383u * 16383u);
    EXPECT_EQ(ch::distance({0, 0, 0}, {65535, 65535, 65535}), 3u * 16383u * 16383u);
}

TEST(PercentWeights, TruncateAndClampThePercentage) {
    EXPECT_EQ(ch::kPercentWeights[0], 0);
    EXPECT_EQ(ch::kPercentWeights[30], 76);
    EXPECT_EQ(ch::kPercentWeights[50], 127);
    EXPECT_EQ(ch::kPercentWeights[70], 178);
    EXPECT_EQ(ch::kPercentWeights[100], 255);
    EXPECT_EQ(ch::percentWeight(101), 255);
    EXPECT_EQ(ch::percentWeight(100000), 255);
    EXPECT_EQ(ch::percentWeight(-5), 0);
}

TEST(MixPercent, WeighsBothColours) {
    const ColorRGB white = ColorRGB::grey(kWhite);
    // 64,512 * 255 >> 8 twice is 128,520: saturated.
    EXPECT_EQ(ch::MixPercent(white, 100, white, 100), ColorRGB::grey(65534));
    EXPECT_EQ(ch::MixPercent(white, 250, white, 0), ch::MixPercent(white, 100, white, 0));
    // 30 % of white plus 70 % of a red: 19,152 + 64,512 * 178 >> 8 = 44,856.
    EXPECT_EQ(ch::MixPercent(white, 30, ColorRGB{kWhite, 0, 0}, 70), (ColorRGB{64008, 19152, 19152}));
}

TEST(NearestIndex, LowestIndexWinsTies) {
    ch::PaletteColors colours{};  // every entry black
    // All 256 equally near: the first stays.
    EXPECT_EQ(ch::NearestIndex(colours, ColorRGB{}), 0);

    colours[0] = ColorRGB::grey(kWhite);
    colours[7] = ColorRGB{1000, 2000, 3000};
    colours[200] = ColorRGB{1000, 2000, 3000};
    EXPECT_EQ(ch::NearestIndex(colours, ColorRGB{1000, 2000, 3000}), 7);
    // Only strictly closer replaces: index 9 is nearer than 7 and must win although 200 ties it.
    colours[9] = ColorRGB{1010, 2000, 3000};
    colours[200] = ColorRGB{1010, 2000, 3000};
    EXPECT_EQ(ch::NearestIndex(colours, ColorRGB{1012, 2000, 3000}), 9);
    EXPECT_EQ(ch::NearestIndex(colours, ColorRGB::grey(60000)), 0);
}

// --- palette transforms -------------------------------------------------------------------------------

TEST(PaletteTransforms, BrightenScalesAndClampsEveryByte) {
    Palette ramp{};
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<uint8_t>(i % 64);
    }
    EXPECT_EQ(ch::BrightenPalette(4.0, ramp), ramp);

    const Palette doubled = ch::BrightenPalette(8.0, ramp);
    const Palette dimmed = ch::BrightenPalette(3.0, ramp);
    for (size_t i = 0; i < ramp.size(); ++i) {
        const int v = ramp[i];
        ASSERT_EQ(doubled[i], v >= 32 ? 63 : 2 * v) << i;
        // 3 * v / 4 truncated, e.g. 63 gives 47.
        ASSERT_EQ(dimmed[i], 3 * v / 4) << i;
    }
    EXPECT_EQ(ch::BrightenPalette(-2.0, ramp), Palette{});
}

TEST(PaletteTransforms, HurtTintsTowardRed) {
    const Palette hurt = ch::HurtPalette(paletteOf({{63, 63, 63}, {10, 10, 10}, {41, 3, 0}, {43, 4, 5}}));
    const Palette expected = paletteOf({{63, 48, 48}, {15, 8, 8}, {61, 3, 0}, {63, 3, 4}});
    EXPECT_EQ(hurt, expected);
}

TEST(PaletteRecords, ColoursAndRawBytesRoundTrip) {
    Palette p{};
    for (size_t i = 0; i < p.size(); ++i) {
        p[i] = static_cast<uint8_t>((i * 37) % 64);
    }
    const ch::PaletteColors colours = ch::paletteColors(p);
    EXPECT_EQ(colours[1], ch::paletteColor(p, 1));
    EXPECT_EQ(ch::paletteFromColors(colours), p);

    std::vector<uint8_t> raw(ch::kPaletteBytes + 1, 0xEE);
    ch::paletteToBytes(p, std::span<uint8_t, ch::kPaletteBytes>(raw.data(), ch::kPaletteBytes));
    EXPECT_EQ(raw[0], p[0]);
    EXPECT_EQ(raw[767], p[767]);
    EXPECT_EQ(raw[768], 0xEE);
    EXPECT_EQ(
        ch::paletteFromBytes(std::span<const uint8_t, ch::kPaletteBytes>(raw.data(), ch::kPaletteBytes)), p);
}

// --- shading tables -----------------------------------------------------------------------------------

class ShadingTablesTest : public ::testing::Test {
  protected:
    ch::test::TempDir dir;
    ch::ErrorLog log{dir.file("errors.log")};
    ch::BlockAllocator blocks{log};

    void expectIdentityRemap(const ShadingTables& t) {
        for (size_t level = 0; level < ShadingTables::kLevels; ++level) {
            for (size_t i = 0; i < ch::kPaletteEntries; ++i) {
                ASSERT_EQ(t.remapRow(level)[i], i) << "level " << level;
            }
        }
    }

    // A light resource whose every byte differs from its neighbours, so a shifted or swapped part shows.
    static std::vector<uint8_t> patternedLight() {
        std::vector<uint8_t> bytes(ShadingTables::kLightBytes);
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<uint8_t>((i * 7 + i / 256 + 3) & 0xFF);
        }
        return bytes;
    }
};

TEST_F(ShadingTablesTest, FreshTablesMapEveryIndexToItselfInAlignedRows) {
    {
        const ShadingTables t(blocks, log);
        EXPECT_EQ(blocks.liveBlocks(), 1);
        expectIdentityRemap(t);
        const auto table = reinterpret_cast<uintptr_t>(t.remap());
        const auto block = reinterpret_cast<uintptr_t>(t.remapBlock());
        EXPECT_EQ(table % 256, 0u);
        EXPECT_GT(table, block);
        EXPECT_LE(table + ShadingTables::kRemapBytes, block + ShadingTables::kRemapBlockSize);
    }
    EXPECT_EQ(blocks.liveBlocks(), 0);
}

TEST_F(ShadingTablesTest, Colors16DarkensPerLevelInBothFormats) {
    ShadingTables t(blocks, log);
    const Palette p = paletteOf({{63, 63, 63}, {63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {40, 50, 60}, {99, 0, 0}});
    struct Case {
        size_t level;
        size_t index;
        uint16_t rgb565;
        uint16_t rgb555;
    };
    const Case cases[] = {
        {0, 0, 0xFFFF, 0x7FFF},
        // f = 1: only green keeps a bit, and only with six green bits.
        {31, 0, 0x0020, 0x0000},
        {0, 1, 0xF800, 0x7C00},
        {0, 2, 0x07E0, 0x03E0},
        {0, 3, 0x001F, 0x001F},
        // f = 16: red 10, green 25 (12 in 5 bits), blue 15.
        {16, 4, 0x532F, 0x298F},
        // An out-of-range value counts as 63 and stays within the red field.
        {0, 5, 0xF800, 0x7C00},
    };
    t.BuildColors16(p, PixelFormat::Rgb565);
    const std::vector<uint16_t> as565 = t.colors16();
    t.BuildColors16(p, PixelFormat::Rgb555);
    for (const Case& c : cases) {
        const size_t at = c.level * 256 + c.index;
        EXPECT_EQ(as565[at], c.rgb565) << "565 level " << c.level << " index " << c.index;
        EXPECT_EQ(t.colors16()[at], c.rgb555) << "555 level " << c.level << " index " << c.index;
    }
}

TEST_F(ShadingTablesTest, BlendTableWeighsRowThirtyAndColumnSeventyPercent) {
    ShadingTables t(blocks, log);
    t.BuildBlendTable(greyRamp());
    const auto& blend = t.blend();
    // 76 + 178 of 256 loses under one step for every grey, so a colour over itself finds itself again,
    // and a copy finds the first entry with that colour.
    for (size_t k = 0; k < 64; ++k) {
        ASSERT_EQ(blend[k * 256 + k], k);
        ASSERT_EQ(blend[(k + 64) * 256 + (k + 128)], k);
    }
    // White over black: 19,152 is nearest grey 19; black over white: 44,856 is nearest grey 44.
    EXPECT_EQ(blend[63 * 256 + 0], 19);
    EXPECT_EQ(blend[0 * 256 + 63], 44);
}

TEST_F(ShadingTablesTest, FogTablesMoveTowardTheFogColourByLevel) {
    ShadingTables t(blocks, log);
    // Start from something other than the identity so row 0 has to be rebuilt.
    t.LoadLight(patternedLight(), "LIGHT");
    const Palette greys = greyRamp();
    const ColorRGB black{};
    const ColorRGB white = ColorRGB::grey(kWhite);

    t.BuildFogTables(greys, black, 100);
    for (size_t i = 0; i < ch::kPaletteEntries; ++i) {
        ASSERT_EQ(t.remapRow(0)[i], i);
    }
    struct Case {
        size_t level;
        size_t index;
        uint8_t expected;
    };
    // Black fog, 100 %: level 1 keeps 97 % (61), level 16 half (31), level 31 4 % (2) of white.
    for (const Case& c :
         {Case{1, 63, 61}, Case{16, 63, 31}, Case{31, 63, 2}, Case{31, 0, 0}, Case{16, 127, 31}}) {
        EXPECT_EQ(t.remapRow(c.level)[c.index], c.expected) << "level " << c.level << " index " << c.index;
    }

    t.BuildFogTables(greys, white, 100);
    // Level 31 puts 96 % of white over black: 64,512 * 244 >> 8 = 61,488, nearest grey 60.
    EXPECT_EQ(t.remapRow(31)[0], 60);
    EXPECT_EQ(t.remapRow(31)[63], 63);

    t.BuildFogTables(greys, white, 0);
    for (size_t level = 0; level < ShadingTables::kLevels; ++level) {
        for (size_t k = 0; k < 64; ++k) {
            ASSERT_EQ(t.remapRow(level)[k], k) << "level " << level;
        }
    }
}

TEST_F(ShadingTablesTest, FogToolFillsColours16In555AndColours24) {
    ShadingTables t(blocks, log);
    t.BuildColors16(paletteOf({{63, 63, 63}}), PixelFormat::Rgb565);
    t.BuildFogTables(paletteOf({{63, 63, 63}, {63, 32, 0}}), ColorRGB{}, 100);
    EXPECT_EQ(t.colors16()[0], 0x7FFF);
    EXPECT_EQ(t.colors16()[31 * 256 + 0], 0x0000);

    const auto rgb24 = [&](size_t level, size_t index) {
        const uint8_t* p = &t.colors24()[(level * 256 + index) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(rgb24(0, 1), (std::array<int, 3>{252, 128, 0}));
    EXPECT_EQ(rgb24(16, 1), (std::array<int, 3>{124, 64, 0}));
    EXPECT_EQ(rgb24(31, 1), (std::array<int, 3>{4, 4, 0}));
    EXPECT_EQ(rgb24(31, 0), (std::array<int, 3>{4, 4, 4}));
}

TEST_F(ShadingTablesTest, LightResourceLayoutRoundTripsThroughAFile) {
    const std::vector<uint8_t> light = patternedLight();
    ShadingTables t(blocks, log);
    t.LoadLight(light, "LIGHT1");
    EXPECT_EQ(t.remapRow(0)[0], light[0]);
    EXPECT_EQ(t.remapRow(31)[255], light[8191]);
    // colors16 is little-endian.
    EXPECT_EQ(t.colors16()[0], light[8192] | light[8193] << 8);
    EXPECT_EQ(t.colors16()[8191], light[24574] | light[24575] << 8);
    EXPECT_EQ(t.blend()[0], light[24576]);
    EXPECT_EQ(t.blend()[65535], light[90111]);

    const std::string path = dir.file("tables.bin");
    {
        ch::FileStream out(log, path, ch::FileStream::kWrite);
        t.WriteTables(out);
    }
    const std::string written = ch::test::readFile(path);
    ASSERT_EQ(written.size(), ShadingTables::kLightBytes);
    EXPECT_TRUE(std::equal(light.begin(), light.end(), reinterpret_cast<const uint8_t*>(written.data())));

    ShadingTables back(blocks, log);
    ch::FileStream in(log, path, ch::FileStream::kRead);
    back.ReadTables(in, path);
    EXPECT_TRUE(std::equal(t.remap(), t.remap() + ShadingTables::kRemapBytes, back.remap()));
    EXPECT_EQ(back.colors16(), t.colors16());
    EXPECT_EQ(back.blend(), t.blend());

    // Bytes past the light tables are ignored.
    std::vector<uint8_t> longer = light;
    longer.push_back(1);
    ShadingTables fromLonger(blocks, log);
    fromLonger.LoadLight(longer, "LIGHT2");
    EXPECT_EQ(fromLonger.blend(), t.blend());
}

TEST_F(ShadingTablesTest, ShortLightDataIsRejectedAndLeavesTheTables) {
    ShadingTables t(blocks, log);
    const std::vector<uint8_t> light = patternedLight();
    for (size_t size : {size_t{0}, size_t{100}, ShadingTables::kLightBytes - 1}) {
        try {
            t.LoadLight(std::span<const uint8_t>(light.data(), size), "LIGHT7");
            ADD_FAILURE() << "accepted " << size << " bytes";
        } catch (const ch::GameError& e) {
            EXPECT_NE(e.text().find("LIGHT7"), std::string::npos) << e.text();
        }
    }
    EXPECT_NE(ch::test::readFile(log.path()).find("Damaged resource LIGHT7"), std::string::npos);

    const std::string path = dir.file("short.bin");
    ch::test::writeFile(path, std::string(reinterpret_cast<const char*>(light.data()), light.size() - 1));
    ch::FileStream in(log, path, ch::FileStream::kRead);
    try {
        t.ReadTables(in, path);
        ADD_FAILURE() << "accepted a short tables file";
    } catch (const ch::GameError& e) {
        EXPECT_NE(e.text().find(path), std::string::npos) << e.text();
    }
    expectIdentityRemap(t);
    EXPECT_EQ(t.blend(), std::vector<uint8_t>(ShadingTables::kBlendBytes, 0));
}

}  // namespace
