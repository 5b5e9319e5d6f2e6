#pragma once

#include <array>
#include <cstdint>

#include "graphics/pixel_format.h"

namespace ch {

// How the back buffer is addressed: one pointer per row (the display rebuilds the table whenever it
// makes the buffer addressable, since the row distance is its pitch) and the pixel format in force.
struct FrameBuffer {
    static constexpr int kMaxRows = 768;  // the tallest video mode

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
