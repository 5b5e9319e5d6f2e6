#include "render/texel_runs.h"

#if (defined(__x86_64__) || defined(_M_X64)) && !defined(CH_PORTABLE_PIXELS)
#include <immintrin.h>
#define CH_TEXEL_RUNS_X86 1
#endif

#include <algorithm>
#include <utility>

namespace ch {

void stripColumnPlain(uint16_t* out, int32_t count, uint32_t fraction, uint32_t step, const uint16_t* strip) {
    uint32_t v = fraction;
    for (int32_t i = 0; i < count; ++i) {
        out[i] = strip[v >> 16];
        v += step;
    }
}

void lightTexelsPlain(uint16_t* texels, int32_t count, uint32_t level, uint32_t outer, uint32_t green) {
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t t = texels[i];
        texels[i] = static_cast<uint16_t>(((((t & outer) * level) >> 5) & outer) |
                                          ((((t & green) * level) >> 5) & green));
    }
}

namespace {

template <uint32_t Side>
void spanTexelsPlain(uint16_t* out, int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                     const uint16_t* pixels) {
    for (int32_t i = 0; i < count; ++i) {
        out[i] = pixels[((v >> 16) & (Side - 1)) * Side + ((u >> 16) & (Side - 1))];
        u += du;
        v += dv;
    }
}

#ifdef CH_TEXEL_RUNS_X86
// The light rule on eight texels at once. (c * level) >> 5 of a 16-bit channel field is the high half of
// c * (level << 11), which fits 16 bits for levels up to 31; no product of the fields leaves 16 bits after
// the shift.
struct WideLight {
    __m128i factor;
    __m128i outer;
    __m128i green;

    WideLight(uint32_t level, uint32_t outerMask, uint32_t greenMask)
        : factor(_mm_set1_epi16(static_cast<int16_t>(level << 11))),
          outer(_mm_set1_epi16(static_cast<int16_t>(outerMask))),
          green(_mm_set1_epi16(static_cast<int16_t>(greenMask))) {}

    __m128i operator()(__m128i t) const {
        const __m128i redBlue = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(t, outer), factor), outer);
        const __m128i greens = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(t, green), factor), green);
        return _mm_or_si128(redBlue, greens);
    }
};

// Four 32-bit lanes start, start + step, start + 2 step, start + 3 step.
inline __m128i steppedLanes(uint32_t start, uint32_t step) {
    return _mm_set_epi32(static_cast<int32_t>(start + 3 * step), static_cast<int32_t>(start + 2 * step),
                         static_cast<int32_t>(start + step), static_cast<int32_t>(start));
}

// Two vectors of four 32-bit indices (each below 65536) as one vector of eight 16-bit ones. The pack
// saturates signed values, so the indices are moved into the signed range for it and back after.
inline __m128i packIndices(__m128i low, __m128i high) {
    const __m128i bias = _mm_set1_epi32(0x8000);
    return _mm_add_epi16(_mm_packs_epi32(_mm_sub_epi32(low, bias), _mm_sub_epi32(high, bias)),
                         _mm_set1_epi16(static_cast<int16_t>(0x8000)));
}

// The eight texels at eight 16-bit indices, gathered in a register so that the pixels take one store.
inline __m128i gatherTexels(const uint16_t* pixels, __m128i indices) {
    const auto low = static_cast<uint64_t>(_mm_cvtsi128_si64(indices));
    const auto high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(indices, indices)));
    __m128i t = _mm_cvtsi32_si128(pixels[low & 0xFFFF]);
    t = _mm_insert_epi16(t, pixels[(low >> 16) & 0xFFFF], 1);
    t = _mm_insert_epi16(t, pixels[(low >> 32) & 0xFFFF], 2);
    t = _mm_insert_epi16(t, pixels[low >> 48], 3);
    t = _mm_insert_epi16(t, pixels[high & 0xFFFF], 4);
    t = _mm_insert_epi16(t, pixels[(high >> 16) & 0xFFFF], 5);
    t = _mm_insert_epi16(t, pixels[(high >> 32) & 0xFFFF], 6);
    t = _mm_insert_epi16(t, pixels[high >> 48], 7);
    return t;
}

// Writes a run of at least eight pixels a group of eight at a time: next() gives the eight texel indices of
// the next group, and restart(i) moves the index lanes to pixel i. The texels are gathered and lit in a
// register, and each group is written with one store. The last group ends at the last pixel, over pixels
// already written with the same values, so every group is whole.
template <typename Next, typename Restart>
void gatherGroups(uint16_t* out, int32_t count, const uint16_t* pixels, uint32_t level, uint32_t outer,
                  uint32_t green, Next next, Restart restart) {
    const WideLight light(level, outer, green);
    const auto run = [&]<bool Lit>() {
        const auto group = [&](int32_t at) {
            __m128i texels = gatherTexels(pixels, next());
            if constexpr (Lit) {
                texels = light(texels);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), texels);
        };
        int32_t i = 0;
        for (; i + 8 <= count; i += 8) {
            group(i);
        }
        if (i < count) {
            restart(count - 8);
            group(count - 8);
        }
    };
    if (level < 32) {
        run.template operator()<true>();
    } else {
        run.template operator()<false>();
    }
}

template <uint32_t Side>
void spanGroups(uint16_t* out, int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                const uint16_t* pixels, uint32_t level, uint32_t outer, uint32_t green) {
    // The row's offset (v >> 16 wrapped, times the side) is v shifted right by 16 less the side's bits and
    // masked to those bits above the column's.
    constexpr int kSideBits = Side == 256 ? 8 : Side == 128 ? 7 : 6;
    const __m128i columnMask = _mm_set1_epi32(static_cast<int32_t>(Side - 1));
    const __m128i rowMask = _mm_set1_epi32(static_cast<int32_t>((Side - 1) << kSideBits));
    const __m128i uStep = _mm_set1_epi32(static_cast<int32_t>(4 * du));
    const __m128i vStep = _mm_set1_epi32(static_cast<int32_t>(4 * dv));
    __m128i uu = steppedLanes(u, du);
    __m128i vv = steppedLanes(v, dv);
    const auto four = [&]() {
        const __m128i row = _mm_and_si128(_mm_srli_epi32(vv, 16 - kSideBits), rowMask);
        const __m128i at = _mm_or_si128(row, _mm_and_si128(_mm_srli_epi32(uu, 16), columnMask));
        uu = _mm_add_epi32(uu, uStep);
        vv = _mm_add_epi32(vv, vStep);
        return at;
    };
    const auto next = [&]() {
        const __m128i low = four();
        // Indices of textures up to 128 wide fit a signed 16-bit pack as they are.
        return Side <= 128 ? _mm_packs_epi32(low, four()) : packIndices(low, four());
    };
    const auto restart = [&](int32_t i) {
        uu = steppedLanes(u + static_cast<uint32_t>(i) * du, du);
        vv = steppedLanes(v + static_cast<uint32_t>(i) * dv, dv);
    };
    gatherGroups(out, count, pixels, level, outer, green, next, restart);
}
#endif

// The plain span: the texels fetched, then lit below full light.
template <uint32_t Side>
void spanRowPlainOf(uint16_t* out, int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                    const uint16_t* pixels, uint32_t level, uint32_t outer, uint32_t green) {
    spanTexelsPlain<Side>(out, count, u, v, du, dv, pixels);
    if (level < 32) {
        lightTexelsPlain(out, count, level, outer, green);
    }
}

// The span of either form for the texture's side: the wide form where the run has a group of eight.
template <bool Wide, uint32_t Side>
void spanRowOf(uint16_t* out, int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
               const uint16_t* pixels, uint32_t level, uint32_t outer, uint32_t green) {
#ifdef CH_TEXEL_RUNS_X86
    if (Wide && count >= 8) {
        spanGroups<Side>(out, count, u, v, du, dv, pixels, level, outer, green);
        return;
    }
#endif
    spanRowPlainOf<Side>(out, count, u, v, du, dv, pixels, level, outer, green);
}

template <bool Wide>
void spanRowOf(uint16_t* out, int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
               const uint16_t* pixels, uint32_t side, uint32_t level, uint32_t outer, uint32_t green) {
    if (side == 256) {
        spanRowOf<Wide, 256>(out, count, u, v, du, dv, pixels, level, outer, green);
    } else if (side == 128) {
        spanRowOf<Wide, 128>(out, count, u, v, du, dv, pixels, level, outer, green);
    } else {
        spanRowOf<Wide, 64>(out, count, u, v, du, dv, pixels, level, outer, green);
    }
}

}  // namespace

void spanRowPlain(uint16_t* out, int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                  const uint16_t* pixels, uint32_t side, uint32_t level, uint32_t outer, uint32_t green) {
    spanRowOf<false>(out, count, u, v, du, dv, pixels, side, level, outer, green);
}

void spanRow(uint16_t* out, int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
             const uint16_t* pixels, uint32_t side, uint32_t level, uint32_t outer, uint32_t green) {
    spanRowOf<true>(out, count, u, v, du, dv, pixels, side, level, outer, green);
}

void columnRowsPlain(uint16_t* out, int32_t count, uint32_t v, uint32_t step, const uint16_t* column,
                     uint32_t side, uint32_t level, uint32_t outer, uint32_t green) {
    for (int32_t i = 0; i < count; ++i) {
        out[i] = column[(v >> 16) & (side - 1)];
        v += step;
    }
    if (level < 32) {
        lightTexelsPlain(out, count, level, outer, green);
    }
}

void columnRows(uint16_t* out, int32_t count, uint32_t v, uint32_t step, const uint16_t* column,
                uint32_t side, uint32_t level, uint32_t outer, uint32_t green) {
#ifdef CH_TEXEL_RUNS_X86
    if (count >= 8) {
        const __m128i mask = _mm_set1_epi32(static_cast<int32_t>(side - 1));
        const __m128i vStep = _mm_set1_epi32(static_cast<int32_t>(4 * step));
        __m128i vv = steppedLanes(v, step);
        const auto four = [&]() {
            const __m128i at = _mm_and_si128(_mm_srli_epi32(vv, 16), mask);
            vv = _mm_add_epi32(vv, vStep);
            return at;
        };
        const auto next = [&]() {
            const __m128i low = four();
            return _mm_packs_epi32(low, four());
        };
        const auto restart = [&](int32_t i) { vv = steppedLanes(v + static_cast<uint32_t>(i) * step, step); };
        gatherGroups(out, count, column, level, outer, green, next, restart);
        return;
    }
#endif
    columnRowsPlain(out, count, v, step, column, side, level, outer, green);
}

#ifdef CH_TEXEL_RUNS_X86
namespace {

// With a step of at most one texel, eight pixels in a row read at most eight neighbouring texels from the
// first one's on: one load brings them, and a byte shuffle puts each pixel's texel in its place.
__attribute__((target("ssse3"))) void stripColumnSsse3(uint16_t* out, int32_t count, uint32_t fraction,
                                                       uint32_t step, const uint16_t* strip) {
    const __m128i steps = _mm_set_epi32(static_cast<int32_t>(3 * step), static_cast<int32_t>(2 * step),
                                        static_cast<int32_t>(step), 0);
    const __m128i fourSteps = _mm_set1_epi32(static_cast<int32_t>(4 * step));
    const __m128i bytePairs = _mm_set1_epi16(0x0202);
    const __m128i highByte = _mm_set1_epi16(0x0100);
    uint32_t v = fraction;
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const uint32_t base = v >> 16;
        // Each pixel's texel counted from the first pixel's: 0 to 7.
        const __m128i low = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(v & 0xFFFF)), steps);
        const __m128i high = _mm_add_epi32(low, fourSteps);
        const __m128i offsets = _mm_packs_epi32(_mm_srli_epi32(low, 16), _mm_srli_epi32(high, 16));
        const __m128i shuffle = _mm_add_epi16(_mm_mullo_epi16(offsets, bytePairs), highByte);
        const __m128i texels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(strip + base));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_shuffle_epi8(texels, shuffle));
        v += 8 * step;
        // The last group ends at the last pixel, over pixels already written with the same values.
        if (i + 8 < count && i + 16 > count) {
            v -= static_cast<uint32_t>(i + 16 - count) * step;
            i = count - 16;
        }
    }
    for (; i < count; ++i) {
        out[i] = strip[v >> 16];
        v += step;
    }
}

bool hasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3") != 0;
    return has;
}

}  // namespace
#endif

void lightTexels(uint16_t* texels, int32_t count, uint32_t level, uint32_t outer, uint32_t green) {
#ifdef CH_TEXEL_RUNS_X86
    if (count >= 8) {
        const WideLight light(level, outer, green);
        // The last eight are lit from their unlit values before the loop and stored after it, over any of
        // them the loop lit: every texel ends lit once, and none is left to the plain loop.
        auto* last = reinterpret_cast<__m128i*>(texels + count - 8);
        const __m128i tail = light(_mm_loadu_si128(last));
        for (int32_t i = 0; i + 8 <= count; i += 8) {
            auto* at = reinterpret_cast<__m128i*>(texels + i);
            _mm_storeu_si128(at, light(_mm_loadu_si128(at)));
        }
        _mm_storeu_si128(last, tail);
        return;
    }
#endif
    lightTexelsPlain(texels, count, level, outer, green);
}

void stripColumn(uint16_t* out, int32_t count, uint32_t fraction, uint32_t step, const uint16_t* strip) {
#ifdef CH_TEXEL_RUNS_X86
    if (hasSsse3()) {
        stripColumnSsse3(out, count, fraction, step, strip);
        return;
    }
#endif
    stripColumnPlain(out, count, fraction, step, strip);
}

void columnGroupPlain(uint16_t* rows, ptrdiff_t pitch, int32_t top, int32_t bottom, const LaneRows& lanes,
                      const std::array<const uint16_t*, kLaneCount>& scratch) {
    for (int32_t y = top; y < bottom; ++y) {
        uint16_t* row = rows + static_cast<ptrdiff_t>(y - top) * pitch;
        for (size_t c = 0; c < kLaneCount; ++c) {
            if (lanes.first[c] <= y && y < lanes.end[c]) {
                row[c] = scratch[c][y - top];
            }
        }
    }
}

void laneFillPlain(uint16_t* left, ptrdiff_t pitch, const LaneRows& lanes,
                   const std::array<uint16_t, kLaneCount>& values) {
    for (size_t c = 0; c < kLaneCount; ++c) {
        for (int32_t r = lanes.first[c]; r < lanes.end[c]; ++r) {
            left[static_cast<ptrdiff_t>(r) * pitch + static_cast<ptrdiff_t>(c)] = values[c];
        }
    }
}

#ifdef CH_TEXEL_RUNS_X86
namespace {

// The rows every lane covers, where a row is stored whole without reading what it replaces: empty unless
// every lane has rows.
std::pair<int32_t, int32_t> commonRows(const LaneRows& lanes) {
    const int32_t first = *std::max_element(lanes.first.begin(), lanes.first.end());
    const int32_t end = *std::min_element(lanes.end.begin(), lanes.end.end());
    return {first, end};
}

// Stores the lanes of values whose rows hold row y over the eight entries at `at`, keeping the others.
inline void storeLanes(uint16_t* at, __m128i values, __m128i first, __m128i end, int32_t y) {
    auto* entries = reinterpret_cast<__m128i*>(at);
    const __m128i row = _mm_set1_epi16(static_cast<int16_t>(y));
    // first <= y < end, lane by lane.
    const __m128i inside = _mm_andnot_si128(_mm_cmpgt_epi16(first, row), _mm_cmpgt_epi16(end, row));
    const __m128i old = _mm_loadu_si128(entries);
    _mm_storeu_si128(entries, _mm_or_si128(_mm_and_si128(inside, values), _mm_andnot_si128(inside, old)));
}

}  // namespace
#endif

void columnGroup(uint16_t* rows, ptrdiff_t pitch, int32_t top, int32_t bottom, const LaneRows& lanes,
                 const std::array<const uint16_t*, kLaneCount>& scratch) {
#ifdef CH_TEXEL_RUNS_X86
    const __m128i firstRows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes.first.data()));
    const __m128i endRows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes.end.data()));
    const auto [fullTop, fullBottom] = commonRows(lanes);
    // Eight rows of the eight scratch columns at a time, turned into eight rows of the frame.
    for (int32_t y0 = top; y0 < bottom; y0 += 8) {
        const size_t at = static_cast<size_t>(y0 - top);
        __m128i r[8];
        for (size_t c = 0; c < 8; ++c) {
            r[c] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scratch[c] + at));
        }
        // Transpose: after it, r[k] holds row y0 + k of columns 0 .. 7.
        const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]);
        const __m128i a1 = _mm_unpackhi_epi16(r[0], r[1]);
        const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]);
        const __m128i a3 = _mm_unpackhi_epi16(r[2], r[3]);
        const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]);
        const __m128i a5 = _mm_unpackhi_epi16(r[4], r[5]);
        const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]);
        const __m128i a7 = _mm_unpackhi_epi16(r[6], r[7]);
        const __m128i b0 = _mm_unpacklo_epi32(a0, a2);
        const __m128i b1 = _mm_unpackhi_epi32(a0, a2);
        const __m128i b2 = _mm_unpacklo_epi32(a1, a3);
        const __m128i b3 = _mm_unpackhi_epi32(a1, a3);
        const __m128i b4 = _mm_unpacklo_epi32(a4, a6);
        const __m128i b5 = _mm_unpackhi_epi32(a4, a6);
        const __m128i b6 = _mm_unpacklo_epi32(a5, a7);
        const __m128i b7 = _mm_unpackhi_epi32(a5, a7);
        r[0] = _mm_unpacklo_epi64(b0, b4);
        r[1] = _mm_unpackhi_epi64(b0, b4);
        r[2] = _mm_unpacklo_epi64(b1, b5);
        r[3] = _mm_unpackhi_epi64(b1, b5);
        r[4] = _mm_unpacklo_epi64(b2, b6);
        r[5] = _mm_unpackhi_epi64(b2, b6);
        r[6] = _mm_unpacklo_epi64(b3, b7);
        r[7] = _mm_unpackhi_epi64(b3, b7);
        const int32_t count = std::min(8, bottom - y0);
        // The group's rows of the band after next are fetched ahead: each is in its own cache line.
        const int32_t ahead = std::min(8, bottom - (y0 + 16));
        for (int32_t k = 0; k < ahead; ++k) {
            _mm_prefetch(
                reinterpret_cast<const char*>(rows + static_cast<ptrdiff_t>(y0 - top + 16 + k) * pitch),
                _MM_HINT_T0);
        }
        for (int32_t k = 0; k < count; ++k) {
            uint16_t* row = rows + static_cast<ptrdiff_t>(y0 - top + k) * pitch;
            if (y0 + k >= fullTop && y0 + k < fullBottom) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row), r[static_cast<size_t>(k)]);
            } else {
                storeLanes(row, r[static_cast<size_t>(k)], firstRows, endRows, y0 + k);
            }
        }
    }
#else
    columnGroupPlain(rows, pitch, top, bottom, lanes, scratch);
#endif
}

void laneFill(uint16_t* left, ptrdiff_t pitch, const LaneRows& lanes,
              const std::array<uint16_t, kLaneCount>& values) {
#ifdef CH_TEXEL_RUNS_X86
    int32_t top = 0x7FFF;
    int32_t bottom = 0;
    for (size_t c = 0; c < kLaneCount; ++c) {
        if (lanes.first[c] < lanes.end[c]) {
            top = std::min<int32_t>(top, lanes.first[c]);
            bottom = std::max<int32_t>(bottom, lanes.end[c]);
        }
    }
    const __m128i firstRows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes.first.data()));
    const __m128i endRows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes.end.data()));
    const __m128i wide = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values.data()));
    const auto [fullTop, fullBottom] = commonRows(lanes);
    for (int32_t r = top; r < bottom; ++r) {
        uint16_t* entry = left + static_cast<ptrdiff_t>(r) * pitch;
        if (r >= fullTop && r < fullBottom) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(entry), wide);
        } else {
            storeLanes(entry, wide, firstRows, endRows, r);
        }
    }
#else
    laneFillPlain(left, pitch, lanes, values);
#endif
}

}  // namespace ch
