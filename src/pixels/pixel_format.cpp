/*
 * Bulk pixel work lives here: filling 16-bit runs, widening 5-6-5 pixels to 0xFFRRGGBB, stretching
 * a picture into a 32-bit area, and packing the named colours for a format. On x86-64 the SSE2
 * loops handle eight or four pixels a pass and the plain loops finish the rest with the same
 * arithmetic, so both paths give the same pixels. WideScaler::draw is the one caller of widen565
 * and doublePixels shown here.
 */
#include "pixels/pixel_format.h"

#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace ch {

void fillWords(uint16_t* entries, size_t count, uint16_t value) {
    // When both bytes of the value are equal, a byte fill gives the same words; 0xFFFF, the depth
    // clear, and 0 take this path.
    if ((value & 0xFF) == (value >> 8)) {
        std::memset(entries, value & 0xFF, count * sizeof(uint16_t));
        return;
    }
    size_t i = 0;
    // Up to an eight-byte boundary, then four entries a store.
    for (; i < count && (reinterpret_cast<uintptr_t>(entries + i) & 7) != 0; ++i) {
        entries[i] = value;
    }
    // The value repeated in four 16-bit lanes: 0x1234 becomes 0x1234123412341234.
    const uint64_t four = value * 0x0001000100010001ULL;
    for (; i + 4 <= count; i += 4) {
        std::memcpy(entries + i, &four, sizeof four);
    }
    for (; i < count; ++i) {
        entries[i] = value;
    }
}

void widen565(const uint16_t* in, uint32_t* out, int32_t count) {
    int32_t i = 0;
#if defined(__x86_64__) || defined(_M_X64)
    const __m128i five = _mm_set1_epi16(0x1F);
    const __m128i six = _mm_set1_epi16(0x3F);
    const __m128i opaque = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
    for (; i + 8 <= count; i += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i r = _mm_srli_epi16(p, 11);
        const __m128i g = _mm_and_si128(_mm_srli_epi16(p, 5), six);
        const __m128i b = _mm_and_si128(p, five);
        const __m128i r8 = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
        const __m128i g8 = _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4));
        const __m128i b8 = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
        // Interleaving the low words (green, blue) with the high words (0xFF, red) gives
        // little-endian 0xFFRRGGBB pixels, four per store.
        const __m128i low = _mm_or_si128(_mm_slli_epi16(g8, 8), b8);  // green, blue
        const __m128i high = _mm_or_si128(opaque, r8);                // alpha, red
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(low, high));
    }
#endif
    for (; i < count; ++i) {
        const uint32_t p = in[i];
        const uint32_t r = p >> 11;
        const uint32_t g = (p >> 5) & 0x3F;
        const uint32_t b = p & 0x1F;
        // For 0x8410, r = 16, g = 32 and b = 16, which widen to 132, 130 and 132; 0xFFFF gives
        // 0xFFFFFFFF.
        out[i] = 0xFF000000U | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
    }
}

namespace {

// Each 32-bit pixel written twice, side by side.
void doublePixels(const uint32_t* in, uint32_t* out, int32_t count) {
    int32_t i = 0;
#if defined(__x86_64__) || defined(_M_X64)
    for (; i + 4 <= count; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // Unpacking a vector with itself gives p0 p0 p1 p1 and then p2 p2 p3 p3.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi32(p, p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 4), _mm_unpackhi_epi32(p, p));
    }
#endif
    for (; i < count; ++i) {
        out[2 * i] = out[2 * i + 1] = in[i];
    }
}

}  // namespace

void WideScaler::draw(const Source& source, const Target& target, const uint16_t* colours) {
    if (source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0) {
        return;
    }
    const auto sourceWidth = static_cast<size_t>(source.width);
    const bool sameWidth = target.width == source.width;
    const bool doubleWidth = target.width == 2 * source.width;
    // Exact and double widths need no column map. Any other width rebuilds it only when the width
    // pair changes: from 320 to 480, target column 3 reads source column 3 * 320 / 480 = 2.
    if (!sameWidth && !doubleWidth && (mappedFrom_ != source.width || mappedTo_ != target.width)) {
        columns_.resize(static_cast<size_t>(target.width));
        for (int32_t x = 0; x < target.width; ++x) {
            columns_[static_cast<size_t>(x)] = static_cast<int32_t>(int64_t{x} * source.width / target.width);
        }
        mappedFrom_ = source.width;
        mappedTo_ = target.width;
    }
    // The row buffers only ever grow, so a narrower picture reuses them without reallocating.
    if (colours != nullptr && looked_.size() < sourceWidth) {
        looked_.resize(sourceWidth);
    }
    if (!sameWidth && wide_.size() < sourceWidth) {
        wide_.resize(sourceWidth);
    }

    int32_t shownRow = -1;
    const uint32_t* shown = nullptr;
    for (int32_t y = 0; y < target.height; ++y) {
        uint32_t* out = target.pixels + y * target.pitch;
        // The source row is chosen by scaling: with 200 source rows and 600 target rows, target
        // rows 0, 1 and 2 all show row 0, so rows 1 and 2 are copies.
        const auto row = static_cast<int32_t>(int64_t{y} * source.height / target.height);
        if (row == shownRow) {
            // The row above is already looked up and widened, so a copy of it is enough.
            std::memcpy(out, shown, static_cast<size_t>(target.width) * sizeof(uint32_t));
            continue;
        }
        const uint16_t* in = source.pixels + row * source.pitch;
        if (colours != nullptr) {
            for (size_t x = 0; x < sourceWidth; ++x) {
                // A 16-bit pixel indexes the 65536-entry table directly.
                looked_[x] = colours[in[x]];
            }
            in = looked_.data();
        }
        if (sameWidth) {
            widen565(in, out, source.width);
        } else {
            // A stretched row is first widened into wide_, because doubling and column mapping
            // both read the widened row.
            widen565(in, wide_.data(), source.width);
            if (doubleWidth) {
                doublePixels(wide_.data(), out, source.width);
            } else {
                for (int32_t x = 0; x < target.width; ++x) {
                    out[x] = wide_[static_cast<size_t>(columns_[static_cast<size_t>(x)])];
                }
            }
        }
        shownRow = row;
        shown = out;
    }
}

NamedColors NamedColors::build(PixelFormat format) {
    NamedColors c;
    for (std::size_t i = 0; i < kStandardRgb.size(); ++i) {
        c.standard[i] = PackColor(format, kStandardRgb[i]);
    }
    // The role colours are entries of the standard table; olive is not in that table and is packed
    // on its own.
    c.glyphKey = c.standard[Black];
    c.text = c.standard[White];
    c.panelLight = c.standard[DarkGrey];
    c.panelDark = c.standard[DarkRed];
    c.darkGreen = c.standard[DarkGreen];
    c.darkBlue = c.standard[DarkBlue];
    c.olive = PackColor(format, 0x808000);
    c.red = c.standard[Red];
    c.green = c.standard[Green];
    c.blue = c.standard[Blue];
    c.yellow = c.standard[Yellow];
    return c;
}

}  // namespace ch
