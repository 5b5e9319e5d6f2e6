/*
 * Checks that each wide routine here (strip columns, span rows, column rows, column groups, lane
 * fills, lit texels) writes exactly what its plain loop writes, and that truncatedQuotient agrees
 * with integer division. Every random run draws from a generator with a fixed seed, so a failure
 * repeats with the same numbers. The destination holds one element more than count, preset to
 * 0xABCD, and that last element must still read 0xABCD afterwards. This shows that neither form
 * writes past count. The lighting test also checks each texel against litPixel from the
 * rasteriser, in both pixel formats.
 */
#include "render/texel_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "render/rasteriser.h"

namespace ch {
namespace {

// The wide forms against the plain ones, byte for byte, on random runs: every length up to a few groups and
// some of full height, steps from a tiny one to exactly one texel a row, every light level.
TEST(TexelRuns, StripColumnsMatchThePlainLoop) {
    std::mt19937 random(1234);
    for (int trial = 0; trial < 3000; ++trial) {
        // The first 2000 trials cycle count through 0 to 39, so zero and every short length are
        // met in turn; the rest draw a length from 0 to 768.
        const int32_t count = trial < 2000 ? trial % 40 : static_cast<int32_t>(random() % 769);
        // The step is 16.16 fixed point, so 0x10000 moves one texel per row; every seventh trial
        // uses exactly that step.
        uint32_t step = random() % 0x10001;
        if (trial % 7 == 0) {
            step = 0x10000;
        }
        const uint32_t fraction = random() & 0xFFFF;
        // This is the index of the last texel read. With fraction 0x8000, count 3 and step 0x10000
        // it is (0x8000 + 0x20000) >> 16 = 2. The strip reaches that texel with eight to spare.
        const uint32_t last = count > 0 ? (fraction + static_cast<uint32_t>(count - 1) * step) >> 16 : 0;
        std::vector<uint16_t> strip(last + 8);
        for (uint16_t& t : strip) {
            t = static_cast<uint16_t>(random());
        }
        // The extra element past count is the sentinel that the check after both calls reads.
        std::vector<uint16_t> wide(static_cast<size_t>(count) + 1, 0xABCD);
        std::vector<uint16_t> plain(wide);
        stripColumn(wide.data(), count, fraction, step, strip.data());
        stripColumnPlain(plain.data(), count, fraction, step, strip.data());
        ASSERT_EQ(wide, plain) << "count " << count << " fraction " << fraction << " step " << step;
        ASSERT_EQ(wide.back(), 0xABCD);
    }
}

TEST(TexelRuns, SpanRowsMatchThePlainLoop) {
    std::mt19937 random(77);
    std::vector<uint16_t> texture(256 * 256);
    for (uint16_t& t : texture) {
        t = static_cast<uint16_t>(random());
    }
    for (int trial = 0; trial < 3000; ++trial) {
        // The side cycles through 64, 128 and 256, and all of them fit in the 256 by 256 texture.
        const uint32_t side = 64U << (trial % 3);
        const int32_t count = trial < 1500 ? trial % 37 : static_cast<int32_t>(random() % 1025);
        // Any start and step, wrapping included; a third of the runs at full light.
        const uint32_t u = random();
        const uint32_t v = random();
        // Every fifth step takes any 32-bit value. The others are a value below 0x40000 less
        // 0x20000, which wraps as unsigned to a signed step between -0x20000 and 0x1FFFF.
        const uint32_t du = trial % 5 == 0 ? random() : random() % 0x40000 - 0x20000;
        const uint32_t dv = trial % 5 == 0 ? random() : random() % 0x40000 - 0x20000;
        const uint32_t level = trial % 3 == 1 ? 32 : random() % 32;
        std::vector<uint16_t> wide(static_cast<size_t>(count) + 1, 0xABCD);
        std::vector<uint16_t> plain(wide);
        // 0xF81F and 0x07E0 are the Rgb565 outer and green masks, the same ones the lighting test
        // uses for that format.
        spanRow(wide.data(), count, u, v, du, dv, texture.data(), side, level, 0xF81F, 0x07E0);
        spanRowPlain(plain.data(), count, u, v, du, dv, texture.data(), side, level, 0xF81F, 0x07E0);
        ASSERT_EQ(wide, plain) << "side " << side << " count " << count << " level " << level;
        ASSERT_EQ(wide.back(), 0xABCD);
    }
}

// Columns that skip texels or show them larger, of every side, any start, every light level.
TEST(TexelRuns, ColumnRowsMatchThePlainLoop) {
    std::mt19937 random(31);
    // One column of 256 texels serves every side, since no side exceeds 256.
    std::vector<uint16_t> column(256);
    for (uint16_t& t : column) {
        t = static_cast<uint16_t>(random());
    }
    for (int trial = 0; trial < 3000; ++trial) {
        const uint32_t side = 64U << (trial % 3);
        const int32_t count = trial < 1500 ? trial % 41 : static_cast<int32_t>(random() % 769);
        const uint32_t v = random();
        // Every fifth step takes any 32-bit value; the rest stay below 0x80000.
        const uint32_t step = trial % 5 == 0 ? random() : random() % 0x80000;
        const uint32_t level = trial % 3 == 1 ? 32 : random() % 32;
        std::vector<uint16_t> wide(static_cast<size_t>(count) + 1, 0xABCD);
        std::vector<uint16_t> plain(wide);
        columnRows(wide.data(), count, v, step, column.data(), side, level, 0xF81F, 0x07E0);
        columnRowsPlain(plain.data(), count, v, step, column.data(), side, level, 0xF81F, 0x07E0);
        ASSERT_EQ(wide, plain) << "side " << side << " count " << count << " step " << step << " level "
                               << level;
        ASSERT_EQ(wide.back(), 0xABCD);
    }
}

// A group of eight columns written into a frame wider than the group, beside columns it must not touch: lanes
// empty, lanes covering every row of the group (the rows written whole), and ragged ones; both forms against
// the rule.
TEST(TexelRuns, ColumnGroupsAndLaneFillsWriteOnlyTheLanesRows) {
    // Pitch 13 with the lanes starting at column 3 leaves three columns on the left and two on the
    // right. The expected frames keep those columns as background, so any write there fails.
    constexpr ptrdiff_t kPitch = 13;
    constexpr int32_t kRows = 60;
    constexpr int32_t kLeft = 3;
    std::mt19937 random(4242);
    for (int trial = 0; trial < 2000; ++trial) {
        LaneRows lanes;
        const int32_t spanTop = static_cast<int32_t>(random() % 20);
        const int32_t spanEnd = spanTop + 1 + static_cast<int32_t>(random() % 40);
        int32_t top = kRows;
        int32_t bottom = 0;
        for (size_t c = 0; c < kLaneCount; ++c) {
            // Kind 0 leaves the lane empty and kind 1 gives it a ragged run. Any higher kind gives
            // it the shared span. On every fourth trial kinds run up to 7, so most lanes take the
            // shared span.
            const uint32_t kind = random() % (trial % 4 == 0 ? 8 : 3);
            if (kind == 0) {
                continue;  // no column in this lane
            }
            int32_t first = spanTop;
            int32_t end = spanEnd;
            if (kind == 1) {
                first = static_cast<int32_t>(random() % (kRows - 1));
                // A ragged run starts at row 0 to 58 and covers between one row and row 58
                // inclusive, so it is never empty.
                end = first + 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(kRows - first - 1));
            }
            lanes.first[c] = static_cast<int16_t>(first);
            lanes.end[c] = static_cast<int16_t>(end);
            top = std::min(top, first);
            bottom = std::max(bottom, end);
        }
        // When every lane was left empty there is no row to draw, so the trial is skipped.
        if (top >= bottom) {
            continue;
        }
        std::array<std::vector<uint16_t>, kLaneCount> columns;
        std::array<const uint16_t*, kLaneCount> scratch{};
        std::array<uint16_t, kLaneCount> values{};
        for (size_t c = 0; c < kLaneCount; ++c) {
            // The scratch column of a lane is indexed from row top, so it needs bottom - top
            // texels; eight more are allocated.
            columns[c].resize(static_cast<size_t>(bottom - top + 8));
            for (uint16_t& t : columns[c]) {
                t = static_cast<uint16_t>(random());
            }
            scratch[c] = columns[c].data();
            values[c] = static_cast<uint16_t>(random());
        }
        std::vector<uint16_t> background(static_cast<size_t>(kPitch * kRows));
        for (uint16_t& t : background) {
            t = static_cast<uint16_t>(random());
        }
        std::vector<uint16_t> pixels(background);
        std::vector<uint16_t> fills(background);
        // These loops build the expected frames by the rule. Row y of lane c changes only when
        // first <= y < end. It takes columns[c][y - top] in the group picture and values[c] in the
        // fill picture.
        for (int32_t y = 0; y < kRows; ++y) {
            for (size_t c = 0; c < kLaneCount; ++c) {
                if (lanes.first[c] <= y && y < lanes.end[c]) {
                    const auto at = static_cast<size_t>(y * kPitch + kLeft) + c;
                    pixels[at] = columns[c][static_cast<size_t>(y - top)];
                    fills[at] = values[c];
                }
            }
        }

        std::vector<uint16_t> wide(background);
        std::vector<uint16_t> plain(background);
        // columnGroup is handed the frame at row top. laneFill is handed row 0, so for it the lane
        // rows count from the top of the frame.
        const ptrdiff_t start = top * kPitch + kLeft;
        columnGroup(wide.data() + start, kPitch, top, bottom, lanes, scratch);
        columnGroupPlain(plain.data() + start, kPitch, top, bottom, lanes, scratch);
        ASSERT_EQ(wide, pixels) << "trial " << trial;
        ASSERT_EQ(plain, pixels) << "trial " << trial;

        wide = background;
        plain = background;
        laneFill(wide.data() + kLeft, kPitch, lanes, values);
        laneFillPlain(plain.data() + kLeft, kPitch, lanes, values);
        ASSERT_EQ(wide, fills) << "trial " << trial;
        ASSERT_EQ(plain, fills) << "trial " << trial;
    }
}

// The cases must give the same result as C++ integer division, which truncates toward zero,
// including values beyond 2^53 and extreme divisors.
TEST(TexelRuns, TruncatedQuotientsMatchIntegerDivision) {
    // Quotients just short of an integer, signs, the 2^53 edge, and large divisors.
    constexpr int64_t kEdge = int64_t{1} << 53;
    const int64_t pairs[][2] = {
        {kEdge - 1, 3}, {-(kEdge - 1), 3},  {kEdge - 1, kEdge - 2}, {kEdge, 3}, {-kEdge, 7}, {kEdge + 1, 2},
        {99, 100},      {-99, 100},         {1000000, 1000001},     {7, -2},    {0, 5},      {5, kEdge * 4},
        {INT64_MAX, 2}, {INT64_MIN + 1, 3}, {65536, 768},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(truncatedQuotient(p[0], p[1]), p[0] / p[1]) << p[0] << " / " << p[1];
    }
    std::mt19937_64 random(5);
    for (int i = 0; i < 200000; ++i) {
        // Shifting by a random amount spreads the magnitudes from full 64-bit values down to 0 or
        // -1.
        const int64_t a = static_cast<int64_t>(random()) >> (random() % 64);
        int64_t b = static_cast<int64_t>(random()) >> (random() % 64);
        // Zero would divide by zero, and -1 overflows when the dividend is INT64_MIN, so both are
        // replaced by 3.
        if (b == 0 || b == -1) {
            b = 3;
        }
        // a - a % b is a multiple of b: its quotient is exact, and one less is just short of it.
        for (const int64_t n : {a, a - a % b, a - a % b - 1}) {
            ASSERT_EQ(truncatedQuotient(n, b), n / b) << n << " / " << b;
        }
    }
}

TEST(TexelRuns, LitTexelsMatchLitPixel) {
    std::mt19937 random(99);
    for (const PixelFormat format : {PixelFormat::Rgb565, PixelFormat::Rgb555}) {
        const uint32_t outer = format == PixelFormat::Rgb565 ? 0xF81F : 0xFC1F;
        const uint32_t green = format == PixelFormat::Rgb565 ? 0x07E0 : 0x03E0;
        // Every level from 0 up to kFullLight is tried, excluding kFullLight itself.
        for (uint32_t level = 0; level < kFullLight; ++level) {
            std::vector<uint16_t> texels(37);
            for (uint16_t& t : texels) {
                t = static_cast<uint16_t>(random());
            }
            // The first texel has every bit set, so the brightest value of every channel is always
            // lit once.
            texels[0] = 0xFFFF;
            std::vector<uint16_t> wide(texels);
            std::vector<uint16_t> plain(texels);
            lightTexels(wide.data(), static_cast<int32_t>(wide.size()), level, outer, green);
            lightTexelsPlain(plain.data(), static_cast<int32_t>(plain.size()), level, outer, green);
            ASSERT_EQ(wide, plain) << "level " << level;
            for (size_t i = 0; i < texels.size(); ++i) {
                // Besides agreeing with each other, both forms must match litPixel texel by texel.
                ASSERT_EQ(wide[i], litPixel(texels[i], static_cast<int32_t>(level), format))
                    << level << " " << i;
            }
        }
    }
}

}  // namespace
}  // namespace ch
