#include "world/texel_runs.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define CH_TEXEL_RUNS_X86 1
#endif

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

template <uint32_t Side>
void spanTexels(uint16_t* out, int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                const uint16_t* pixels) {
    int32_t i = 0;
#ifdef CH_TEXEL_RUNS_X86
    // The texel indices of four pixels at a time; the fetches stay one by one.
    const auto lanes = [](uint32_t start, uint32_t step) {
        return _mm_set_epi32(static_cast<int32_t>(start + 3 * step), static_cast<int32_t>(start + 2 * step),
                             static_cast<int32_t>(start + step), static_cast<int32_t>(start));
    };
    __m128i uu = lanes(u, du);
    __m128i vv = lanes(v, dv);
    const __m128i uStep = _mm_set1_epi32(static_cast<int32_t>(4 * du));
    const __m128i vStep = _mm_set1_epi32(static_cast<int32_t>(4 * dv));
    const __m128i mask = _mm_set1_epi32(static_cast<int32_t>(Side - 1));
    constexpr int kRowShift = Side == 256 ? 8 : Side == 128 ? 7 : 6;
    alignas(16) uint32_t index[8];
    const auto indices = [&]() {
        const __m128i row = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(vv, 16), mask), kRowShift);
        const __m128i column = _mm_and_si128(_mm_srli_epi32(uu, 16), mask);
        uu = _mm_add_epi32(uu, uStep);
        vv = _mm_add_epi32(vv, vStep);
        return _mm_or_si128(row, column);
    };
    const auto group = [&](int32_t at) {
        _mm_store_si128(reinterpret_cast<__m128i*>(index), indices());
        _mm_store_si128(reinterpret_cast<__m128i*>(index + 4), indices());
        for (int k = 0; k < 8; ++k) {
            out[at + k] = pixels[index[k]];
        }
    };
    for (; i + 8 <= count; i += 8) {
        group(i);
    }
    if (i < count && count >= 8) {
        // The last group ends at the last pixel, over pixels already written with the same values.
        i = count - 8;
        uu = lanes(u + static_cast<uint32_t>(i) * du, du);
        vv = lanes(v + static_cast<uint32_t>(i) * dv, dv);
        group(i);
        return;
    }
    u += static_cast<uint32_t>(i) * du;
    v += static_cast<uint32_t>(i) * dv;
#endif
    spanTexelsPlain<Side>(out + i, count - i, u, v, du, dv, pixels);
}

}  // namespace

namespace {

// The span of either form: the texels fetched for the texture's side, then lit below full light.
template <bool Wide>
void spanRowOf(uint16_t* out, int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
               const uint16_t* pixels, uint32_t side, uint32_t level, uint32_t outer, uint32_t green) {
    const auto fetch = [&]<uint32_t Side>() {
        if constexpr (Wide) {
            spanTexels<Side>(out, count, u, v, du, dv, pixels);
        } else {
            spanTexelsPlain<Side>(out, count, u, v, du, dv, pixels);
        }
    };
    if (side == 256) {
        fetch.template operator()<256>();
    } else if (side == 128) {
        fetch.template operator()<128>();
    } else {
        fetch.template operator()<64>();
    }
    if (level < 32) {
        if constexpr (Wide) {
            lightTexels(out, count, level, outer, green);
        } else {
            lightTexelsPlain(out, count, level, outer, green);
        }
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
    int32_t i = 0;
#ifdef CH_TEXEL_RUNS_X86
    // (c * level) >> 5 of a 16-bit channel field is the high half of c * (level << 11), which fits 16 bits
    // for levels up to 31; no product of the fields leaves 16 bits after the shift.
    const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(level << 11));
    const __m128i outerMask = _mm_set1_epi16(static_cast<int16_t>(outer));
    const __m128i greenMask = _mm_set1_epi16(static_cast<int16_t>(green));
    const auto light = [&](__m128i t) {
        const __m128i redBlue =
            _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(t, outerMask), factor), outerMask);
        const __m128i greens = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(t, greenMask), factor), greenMask);
        return _mm_or_si128(redBlue, greens);
    };
    if (count >= 8) {
        // The last eight are lit from their unlit values before the loop and stored after it, over any of
        // them the loop lit: every texel ends lit once, and none is left to the plain loop.
        auto* last = reinterpret_cast<__m128i*>(texels + count - 8);
        const __m128i tail = light(_mm_loadu_si128(last));
        for (; i + 8 <= count; i += 8) {
            auto* at = reinterpret_cast<__m128i*>(texels + i);
            _mm_storeu_si128(at, light(_mm_loadu_si128(at)));
        }
        _mm_storeu_si128(last, tail);
        return;
    }
#endif
    lightTexelsPlain(texels + i, count - i, level, outer, green);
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

}  // namespace ch
