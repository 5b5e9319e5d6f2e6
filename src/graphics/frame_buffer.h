#pragma once

#include <array>
#include <cstdint>

#include "pixels/pixel_format.h"

namespace ch {

// How the back buffer is addressed: one pointer per row (the display rebuilds the table whenever it
// makes the buffer addressable, since the row distance is its pitch) and the pixel format in force.
struct FrameBuffer {
    static constexpr int kMaxRows = 768;  // the tallest video mode
    // Pixels the screen's back buffer adds to every row: with a width that is a power of two, a column of
    // pixels would otherwise fall into the same cache sets row after row, and the 3D view draws walls by
    // columns. The benchmark lays its buffer out the same way.
    static constexpr int32_t kRowPadding = 32;

    std::array<uint16_t*, kMaxRows> rows{};  // the RowTable
    int32_t pitchPixels = 0;
    PixelFormat format = PixelFormat::Rgb565;
    NamedColors colors = NamedColors::build(PixelFormat::Rgb565);

    // Sets the format and the named colours packed for it.
    void setFormat(PixelFormat f) {
        format = f;
        colors = NamedColors::build(f);
    }
};

}  // namespace ch
