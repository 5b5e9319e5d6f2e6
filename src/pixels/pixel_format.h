#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ch {

// The two layouts of a 16-bit pixel. The display decides which one is in force when it sets the mode.
enum class PixelFormat : uint8_t {
    Rgb555 = 1,  // 0, red 5, green 5, blue 5
    Rgb565 = 2,  // red 5, green 6, blue 5
};

// Packs 0xRRGGBB into a pixel of the given format, keeping the top bits of each component.
constexpr uint16_t PackColor(PixelFormat format, uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFF;
    const uint32_t g = (rgb >> 8) & 0xFF;
    const uint32_t b = rgb & 0xFF;
    if (format == PixelFormat::Rgb565) {
        return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
    return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// Writes one 16-bit value (a pixel, a depth) over count entries, a wide store at a time: a plain loop of
// 16-bit stores took a quarter of a millisecond to clear a 1024 x 768 screen.
void fillWords(uint16_t* entries, size_t count, uint16_t value);

// Widens 5-6-5 pixels to 0xFFRRGGBB: each channel's bits are repeated below themselves to fill 8 bits, so
// that 0 stays 0 and full intensity becomes 255.
void widen565(const uint16_t* in, uint32_t* out, int32_t count);

// Shows a 5-6-5 picture in a 0xFFRRGGBB area of another size, nearest neighbour, in one pass over the
// area: each source row is looked up in the colour table (when there is one), widened once, and stretched;
// an area row that shows the same source row as the one above it is a copy of that row. Keeps the column
// map and its row buffers from one picture to the next.
class WideScaler {
  public:
    struct Source {
        const uint16_t* pixels;
        ptrdiff_t pitch;  // pixels from one row to the next
        int32_t width;
        int32_t height;
    };
    struct Target {
        uint32_t* pixels;
        ptrdiff_t pitch;  // pixels from one row to the next
        int32_t width;
        int32_t height;
    };
    // colours: 65536 entries giving the pixel as shown, or null to show the pixels as they are.
    void draw(const Source& source, const Target& target, const uint16_t* colours);

  private:
    std::vector<int32_t> columns_;  // the source column of each target column
    int32_t mappedFrom_ = 0;
    int32_t mappedTo_ = 0;
    std::vector<uint16_t> looked_;
    std::vector<uint32_t> wide_;
};

// The sixteen standard colours packed for the current format, and the role colours taken from them.
struct NamedColors {
    enum Standard {
        Black,
        DarkBlue,
        DarkGreen,
        DarkCyan,
        DarkRed,
        DarkMagenta,
        Brown,
        LightGrey,
        DarkGrey,
        Blue,
        Green,
        Cyan,
        Red,
        Magenta,
        Yellow,
        White,
    };
    static constexpr std::array<uint32_t, 16> kStandardRgb = {
        0x000000, 0x0000C0, 0x00C000, 0x00C0C0, 0xC00000, 0xC000C0, 0xC04000, 0xC0C0C0,
        0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    };

    std::array<uint16_t, 16> standard{};
    // Role colours, in their order.
    uint16_t glyphKey = 0;  // glyph pixels of this value are not drawn
    uint16_t text = 0;
    uint16_t panelLight = 0;
    uint16_t panelDark = 0;
    uint16_t darkGreen = 0;
    uint16_t darkBlue = 0;
    uint16_t olive = 0;
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    uint16_t yellow = 0;

    static NamedColors build(PixelFormat format);
};

// Converts 5-6-5 pixels to 5-5-5 in place, dropping the lowest green bit.
constexpr uint16_t to555(uint16_t p) {
    return static_cast<uint16_t>(((p >> 6) << 5) | (p & 0x1F));
}

}  // namespace ch
