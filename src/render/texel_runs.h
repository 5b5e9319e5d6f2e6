// The innermost loops of the rasteriser that have a wide form: each has a plain version, which is the
// definition of its result, and the version the rasteriser calls, which picks the widest form the processor
// runs and gives the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ch {

// Whether a is below 2^53 in size, so that a double holds it exactly.
inline bool exactAsDouble(int64_t a) {
    constexpr int64_t kExact = int64_t{1} << 53;
    return a > -kExact && a < kExact;
}
// a / b rounded toward zero, for b neither 0 nor -1 with a of INT64_MIN. A dividend below 2^53 in size is
// exact as a double, and the correctly rounded quotient can never reach an integer the exact one falls short
// of (that would take an error of 1 / |b|, more than the rounding's |a / b| / 2^53), so truncating it gives
// the integer quotient: several times faster than an integer divide. Larger dividends divide as integers.
inline int64_t truncatedQuotient(int64_t a, int64_t b) {
    if (exactAsDouble(a)) {
        return static_cast<int64_t>(static_cast<double>(a) / static_cast<double>(b));
    }
    return a / b;
}

// A column of pixels read from a strip of texels: pixel i takes strip[(fraction + i * step) >> 16].
// fraction is below 0x10000 and step at most 0x10000 (the texture is magnified or shown at its size), and
// the strip holds ((fraction + (count - 1) * step) >> 16) + 8 entries: the wide form reads eight past the
// texel of each group of eight pixels.
void stripColumnPlain(uint16_t* out, int32_t count, uint32_t fraction, uint32_t step, const uint16_t* strip);
void stripColumn(uint16_t* out, int32_t count, uint32_t fraction, uint32_t step, const uint16_t* strip);

// Each texel's channels multiplied by level / 32 (level 0 to 31), in place: red and blue are kept under
// outer, green under green, as the rasteriser's light rule does for one texel.
void lightTexelsPlain(uint16_t* texels, int32_t count, uint32_t level, uint32_t outer, uint32_t green);
void lightTexels(uint16_t* texels, int32_t count, uint32_t level, uint32_t outer, uint32_t green);

// A row of a floor or ceiling span from a square texture of side 64, 128 or 256 stored row by row: pixel i
// takes the texel at row (v_i >> 16) and column (u_i >> 16), both wrapped within the texture, where
// u_i = u + i * du and v_i = v + i * dv wrap at 32 bits; below full light (32) the texel is lit by level.
void spanRowPlain(uint16_t* out, int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                  const uint16_t* pixels, uint32_t side, uint32_t level, uint32_t outer, uint32_t green);
void spanRow(uint16_t* out, int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
             const uint16_t* pixels, uint32_t side, uint32_t level, uint32_t outer, uint32_t green);

// A column of a square texture of side 64, 128 or 256 stored column by column, written contiguously: pixel
// i takes column[((v + i * step) >> 16) wrapped within the side], lit by level below full light (32).
void columnRowsPlain(uint16_t* out, int32_t count, uint32_t v, uint32_t step, const uint16_t* column,
                     uint32_t side, uint32_t level, uint32_t outer, uint32_t green);
void columnRows(uint16_t* out, int32_t count, uint32_t v, uint32_t step, const uint16_t* column,
                uint32_t side, uint32_t level, uint32_t outer, uint32_t green);

// The rows of eight neighbouring screen columns, one lane each: lane c covers rows first[c] .. end[c] - 1,
// none when first[c] >= end[c].
constexpr int32_t kLaneCount = 8;
struct LaneRows {
    std::array<int16_t, kLaneCount> first{};
    std::array<int16_t, kLaneCount> end{};
};

// Eight columns drawn apart (scratch[c] holds lane c's pixels, entry i for row top + i) written into the
// frame a row at a time: for every row y from top to bottom - 1 and every lane c whose rows hold y, pixel c
// of the row at rows + (y - top) * pitch takes scratch[c][y - top]; nothing else is written. The wide form
// reads each scratch column in whole groups of eight entries, so each holds bottom - top rounded up to eight.
void columnGroupPlain(uint16_t* rows, ptrdiff_t pitch, int32_t top, int32_t bottom, const LaneRows& lanes,
                      const std::array<const uint16_t*, kLaneCount>& scratch);
void columnGroup(uint16_t* rows, ptrdiff_t pitch, int32_t top, int32_t bottom, const LaneRows& lanes,
                 const std::array<const uint16_t*, kLaneCount>& scratch);

// One value per lane written down its rows: for every lane c and every row r it covers, entry c of the row at
// left + r * pitch takes values[c]; nothing else is written.
void laneFillPlain(uint16_t* left, ptrdiff_t pitch, const LaneRows& lanes,
                   const std::array<uint16_t, kLaneCount>& values);
void laneFill(uint16_t* left, ptrdiff_t pitch, const LaneRows& lanes,
              const std::array<uint16_t, kLaneCount>& values);

}  // namespace ch
