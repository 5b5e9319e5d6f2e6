#include "pixels/pixel_format.h"

#include <cstring>

namespace ch {

void fillWords(uint16_t* entries, size_t count, uint16_t value) {
    if ((value & 0xFF) == (value >> 8)) {
        std::memset(entries, value & 0xFF, count * sizeof(uint16_t));
        return;
    }
    size_t i = 0;
    // Up to an eight-byte boundary, then four entries a store.
    for (; i < count && (reinterpret_cast<uintptr_t>(entries + i) & 7) != 0; ++i) {
        entries[i] = value;
    }
    const uint64_t four = value * 0x0001000100010001ULL;
    for (; i + 4 <= count; i += 4) {
        std::memcpy(entries + i, &four, sizeof four);
    }
    for (; i < count; ++i) {
        entries[i] = value;
    }
}

NamedColors NamedColors::build(PixelFormat format) {
    NamedColors c;
    for (std::size_t i = 0; i < kStandardRgb.size(); ++i) {
        c.standard[i] = PackColor(format, kStandardRgb[i]);
    }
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
