#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "pixels/palette_bytes.h"

namespace ch {

// A colour with 16-bit components, the scale the mixing arithmetic works in: a 6-bit palette value v is
// v << 10 here, a byte b is b << 8.
struct ColorRGB {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;

    static constexpr ColorRGB grey(uint16_t w) { return {w, w, w}; }
    // Three bytes given in the order blue, green, red, each scaled by 256.
    static constexpr ColorRGB fromBytes(uint8_t blue, uint8_t green, uint8_t red) {
        return {static_cast<uint16_t>(red << 8), static_cast<uint16_t>(green << 8),
                static_cast<uint16_t>(blue << 8)};
    }
    // A packed 0x00BBGGRR value: red from the lowest byte.
    static constexpr ColorRGB fromPacked(uint32_t bbggrr) {
        return fromBytes(static_cast<uint8_t>(bbggrr >> 16), static_cast<uint8_t>(bbggrr >> 8),
                         static_cast<uint8_t>(bbggrr));
    }
    // The bytes of each component (component >> 8), in the order blue, green, red like fromBytes takes them.
    constexpr std::array<uint8_t, 3> toBytes() const {
        return {static_cast<uint8_t>(blue >> 8), static_cast<uint8_t>(green >> 8),
                static_cast<uint8_t>(red >> 8)};
    }

    constexpr bool isBlack() const { return red == 0 && green == 0 && blue == 0; }
    friend constexpr bool operator==(const ColorRGB&, const ColorRGB&) = default;
};

// The colour arithmetic works component by component on unsigned values.
// Sum, saturating at 0xFFFE (not 0xFFFF) as the colour tables were computed with.
ColorRGB operator+(ColorRGB a, ColorRGB b);
// Difference, 0 where it would be negative.
ColorRGB operator-(ColorRGB a, ColorRGB b);
// (a * b) >> 8, kept to 16 bits; with a weight of at most 255 as the second operand it cannot overflow.
ColorRGB operator*(ColorRGB a, ColorRGB b);
// (a * 256) / b kept to 16 bits; a zero divisor counts as 1.
ColorRGB operator/(ColorRGB a, ColorRGB b);
// The orderings hold when they hold for every component, so two colours can be neither <= nor >= each other.
bool operator>=(ColorRGB a, ColorRGB b);
bool operator<=(ColorRGB a, ColorRGB b);
bool operator>(ColorRGB a, ColorRGB b);
bool operator<(ColorRGB a, ColorRGB b);
// Squared distance of the components divided by 4 (integer division), so no term can overflow.
uint32_t distance(ColorRGB a, ColorRGB b);

// The weight of each percentage 0..100 on the 0..255 scale: p * 255 / 100.
constexpr std::array<uint16_t, 101> kPercentWeights = [] {
    std::array<uint16_t, 101> w{};
    for (uint16_t p = 0; p <= 100; ++p) {
        w[p] = static_cast<uint16_t>(p * 255 / 100);
    }
    return w;
}();

// The weight of a percentage; above 100 counts as 100 and below 0 as 0.
constexpr uint16_t percentWeight(int percent) {
    return kPercentWeights[percent < 0 ? 0 : percent > 100 ? 100 : percent];
}

// pa percent of a plus pb percent of b: a * grey(weight[pa]) + b * grey(weight[pb]).
ColorRGB MixPercent(ColorRGB a, int pa, ColorRGB b, int pb);

// A palette as 256 colours on the 16-bit scale.
using PaletteColors = std::array<ColorRGB, kPaletteEntries>;

// Index of the colour with the smallest distance to c; on equal distances the lowest index wins.
uint8_t NearestIndex(const PaletteColors& colours, ColorRGB c);

// Entry index of a 6-bit palette as a colour (value << 10). Values above 63 count as 63.
ColorRGB paletteColor(const Palette& palette, size_t index);
// Stores a colour into entry index as 6-bit values ((component >> 10) & 63).
void setPaletteColor(Palette& palette, size_t index, ColorRGB colour);
PaletteColors paletteColors(const Palette& palette);
Palette paletteFromColors(const PaletteColors& colours);
// The palette as 768 raw bytes, the form a level keeps its palette in.
void paletteToBytes(const Palette& palette, std::span<uint8_t, kPaletteBytes> bytes);
Palette paletteFromBytes(std::span<const uint8_t, kPaletteBytes> bytes);

// Every value becomes min(63, trunc(factor * value / 4)): factor 4 leaves a 6-bit palette as it is.
// A negative result counts as 0.
Palette BrightenPalette(double factor, const Palette& palette);
// The hurt tint: red up by half (at most 63), green and blue down by a quarter.
Palette HurtPalette(const Palette& palette);

}  // namespace ch
