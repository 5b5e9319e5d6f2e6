/*
 * Converts between palettes of 6-bit values and colours on a 16-bit scale, and provides the colour
 * arithmetic, the nearest-colour search and the brightness and hurt tints on top of that. Each
 * operator and comparison applies a small per-component lambda through perComponent or
 * everyComponent. MixPercent turns percentages into 0..255 weights, applies them with operator*,
 * and adds the two results with the saturating operator+. The tints work directly on the palette
 * bytes, while paletteColor and setPaletteColor move single entries between bytes and ColorRGB.
 */
#include "graphics/palette.h"

#include <algorithm>
#include <cmath>

namespace ch {

namespace {

constexpr uint16_t kSaturated = 0xFFFE;
constexpr uint8_t kMaxSixBit = 63;

template <typename Op>
constexpr ColorRGB perComponent(ColorRGB a, ColorRGB b, Op op) {
    return {op(a.red, b.red), op(a.green, b.green), op(a.blue, b.blue)};
}

template <typename Pred>
constexpr bool everyComponent(ColorRGB a, ColorRGB b, Pred pred) {
    return pred(a.red, b.red) && pred(a.green, b.green) && pred(a.blue, b.blue);
}

// A stray 8-bit value in a 6-bit palette must not spill into the neighbouring bits of a shifted field.
constexpr uint8_t sixBit(uint8_t v) {
    return v > kMaxSixBit ? kMaxSixBit : v;
}

}  // namespace

ColorRGB operator+(ColorRGB a, ColorRGB b) {
    return perComponent(a, b, [](uint32_t x, uint32_t y) {
        // Adding in 32 bits cannot wrap: for example 0xF000 + 0x2000 = 0x11000, which is then
        // capped to 0xFFFE.
        const uint32_t sum = x + y;
        return static_cast<uint16_t>(sum > kSaturated ? kSaturated : sum);
    });
}

ColorRGB operator-(ColorRGB a, ColorRGB b) {
    return perComponent(a, b,
                        [](uint16_t x, uint16_t y) { return static_cast<uint16_t>(x > y ? x - y : 0); });
}

ColorRGB operator*(ColorRGB a, ColorRGB b) {
    // Both operands are below 2^16, so the product fits in 32 bits. Example: 0xFC00 * 127 >> 8 =
    // 32004, roughly half of 64512.
    return perComponent(a, b, [](uint32_t x, uint32_t y) { return static_cast<uint16_t>((x * y) >> 8); });
}

ColorRGB operator/(ColorRGB a, ColorRGB b) {
    return perComponent(
        a, b, [](uint32_t x, uint32_t y) { return static_cast<uint16_t>((x << 8) / (y == 0 ? 1 : y)); });
}

bool operator>=(ColorRGB a, ColorRGB b) {
    return everyComponent(a, b, [](uint16_t x, uint16_t y) { return x >= y; });
}

bool operator<=(ColorRGB a, ColorRGB b) {
    return everyComponent(a, b, [](uint16_t x, uint16_t y) { return x <= y; });
}

bool operator>(ColorRGB a, ColorRGB b) {
    return everyComponent(a, b, [](uint16_t x, uint16_t y) { return x > y; });
}

bool operator<(ColorRGB a, ColorRGB b) {
    return everyComponent(a, b, [](uint16_t x, uint16_t y) { return x < y; });
}

uint32_t distance(ColorRGB a, ColorRGB b) {
    const auto term = [](uint16_t x, uint16_t y) {
        // Dividing before subtracting keeps each d within ±16383. A term is then at most
        // 268402689, and three such terms stay below 2^32.
        const int32_t d = static_cast<int32_t>(x / 4) - static_cast<int32_t>(y / 4);
        return static_cast<uint32_t>(d * d);
    };
    return term(a.red, b.red) + term(a.green, b.green) + term(a.blue, b.blue);
}

ColorRGB MixPercent(ColorRGB a, int pa, ColorRGB b, int pb) {
    // Example: pa = 50 gives weight 127, so a's share is a * 127 >> 8, just under half of a. The
    // two shares are summed with saturation.
    return a * ColorRGB::grey(percentWeight(pa)) + b * ColorRGB::grey(percentWeight(pb));
}

uint8_t NearestIndex(const PaletteColors& colours, ColorRGB c) {
    size_t best = 0;
    uint32_t bestDistance = distance(colours[0], c);
    for (size_t i = 1; i < colours.size(); ++i) {
        const uint32_t d = distance(colours[i], c);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return static_cast<uint8_t>(best);
}

ColorRGB paletteColor(const Palette& palette, size_t index) {
    const uint8_t* entry = &palette.at(index * 3);
    // The largest 6-bit value, 63 << 10, is 0xFC00, so a full 6-bit white sits below 0xFFFF on
    // this scale.
    return {static_cast<uint16_t>(sixBit(entry[0]) << 10), static_cast<uint16_t>(sixBit(entry[1]) << 10),
            static_cast<uint16_t>(sixBit(entry[2]) << 10)};
}

void setPaletteColor(Palette& palette, size_t index, ColorRGB colour) {
    uint8_t* entry = &palette.at(index * 3);
    // Shifting by 10 undoes paletteColor's shift, so its colours round-trip exactly (0xFC00 >> 10
    // = 63). The mask keeps only 6 bits.
    entry[0] = static_cast<uint8_t>((colour.red >> 10) & kMaxSixBit);
    entry[1] = static_cast<uint8_t>((colour.green >> 10) & kMaxSixBit);
    entry[2] = static_cast<uint8_t>((colour.blue >> 10) & kMaxSixBit);
}

PaletteColors paletteColors(const Palette& palette) {
    PaletteColors colours;
    for (size_t i = 0; i < kPaletteEntries; ++i) {
        colours[i] = paletteColor(palette, i);
    }
    return colours;
}

Palette paletteFromColors(const PaletteColors& colours) {
    Palette palette;
    for (size_t i = 0; i < kPaletteEntries; ++i) {
        setPaletteColor(palette, i, colours[i]);
    }
    return palette;
}

void paletteToBytes(const Palette& palette, std::span<uint8_t, kPaletteBytes> bytes) {
    std::copy(palette.begin(), palette.end(), bytes.begin());
}

Palette paletteFromBytes(std::span<const uint8_t, kPaletteBytes> bytes) {
    Palette palette;
    std::copy(bytes.begin(), bytes.end(), palette.begin());
    return palette;
}

Palette BrightenPalette(double factor, const Palette& palette) {
    Palette result;
    for (size_t i = 0; i < kPaletteBytes; ++i) {
        // Example: value 40 with factor 2 gives 20; with factor 8 it gives 80, which is capped to
        // 63.
        const double v = std::trunc(factor * palette[i] * 0.25);
        // Written so that a NaN factor also lands on 0 rather than in an undefined conversion.
        result[i] = !(v > 0.0) ? 0 : v >= kMaxSixBit ? kMaxSixBit : static_cast<uint8_t>(v);
    }
    return result;
}

Palette HurtPalette(const Palette& palette) {
    Palette result;
    for (size_t i = 0; i < kPaletteBytes; i += 3) {
        // The sum is formed in 32 bits before clamping, so 50 + 25 = 75 becomes 63 rather than
        // wrapping. 42 + 21 = 63 is exactly the cap.
        const uint32_t red = palette[i] + palette[i] / 2u;
        result[i] = static_cast<uint8_t>(std::min<uint32_t>(red, kMaxSixBit));
        // Subtracting a quarter rounded down never goes below zero: 40 becomes 30, 3 stays 3.
        result[i + 1] = static_cast<uint8_t>(palette[i + 1] - palette[i + 1] / 4);
        result[i + 2] = static_cast<uint8_t>(palette[i + 2] - palette[i + 2] / 4);
    }
    return result;
}

}  // namespace ch
