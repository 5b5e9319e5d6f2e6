/*
 * Turns device results into error codes or exceptions, builds the per-channel colour transforms
 * that stand in for palette changes on a 16-bit display, and implements the two plain-memory
 * back-ends. setColorTransform stores a transform and expands it into a 65536-entry lookup for the
 * frame buffer's current pixel format, or drops the lookup for the identity. The table therefore
 * has to be rebuilt whenever the format changes, which MemoryDisplay::SetVideoMode does after
 * setting Rgb555. Both SetVideoMode implementations point every entry of the row table into their
 * own buffer.
 */
#include "graphics/display.h"

#include <algorithm>
#include <cstdio>

#include "base/memory.h"
#include "base/messages.h"

namespace ch {

int32_t CheckDisplayResult(uint32_t code) {
    if (code == 0) {
        return 0;
    }
    // kSurfaceLost gets no case here, so it is thrown like any other code.
    if (code == kWasStillDrawing) {
        return 1;
    }
    throw GameError(formatMessage("DDraw error code: %d", {static_cast<int>(code & 0xFFF)}));
}

ChannelTransform ChannelTransform::identity() {
    ChannelTransform t;
    // Each 6-bit value maps to itself.
    for (uint8_t v = 0; v < 64; ++v) {
        t.red[v] = t.green[v] = t.blue[v] = v;
    }
    return t;
}

namespace {

// Fills the channel map from (reference value -> applied value) pairs; unknown values are interpolated.
void buildChannel(const uint8_t* reference, const uint8_t* applied, int channel,
                  std::array<uint8_t, 64>& out) {
    // The value -1 marks channel values that the reference palette never uses.
    std::array<int, 64> seen{};
    seen.fill(-1);
    for (int i = 0; i < 256; ++i) {
        // Only the low 6 bits of a reference value count, and when several entries share a value
        // the first entry's applied value is kept; applied values above 63 are clamped.
        const int from = reference[i * 3 + channel] & 63;
        if (seen[from] < 0) {
            seen[from] = std::min<int>(applied[i * 3 + channel], 63);
        }
    }
    // Anchor both ends so every value has a neighbour on each side to interpolate from.
    if (seen[0] < 0) {
        seen[0] = 0;
    }
    // An unused 63 is extrapolated along the line through the origin and the highest used value
    // below 63: a used 40 mapped to 20 gives 20 * 63 / 40 = 31, and with no used value above 0 it
    // maps to 63.
    if (seen[63] < 0) {
        int last = 0;
        int lastValue = seen[0];
        for (int v = 0; v < 63; ++v) {
            if (seen[v] >= 0) {
                last = v;
                lastValue = seen[v];
            }
        }
        seen[63] = last == 0 ? 63 : std::min(63, lastValue * 63 / last);
    }
    // Gaps between used values are filled linearly with truncating division, e.g. 0 -> 0 and 3 ->
    // 10 fill 1 and 2 with 3 and 6; left always holds a used value because 0 is anchored.
    int left = 0;
    for (int v = 1; v < 64; ++v) {
        if (seen[v] < 0) {
            continue;
        }
        for (int k = left + 1; k < v; ++k) {
            seen[k] = seen[left] + (seen[v] - seen[left]) * (k - left) / (v - left);
        }
        left = v;
    }
    for (int v = 0; v < 64; ++v) {
        out[static_cast<size_t>(v)] = static_cast<uint8_t>(seen[v]);
    }
}

}  // namespace

ChannelTransform ChannelTransform::between(const uint8_t* reference, const uint8_t* applied) {
    ChannelTransform t;
    // The channels are bytes 0, 1 and 2 of each RGB triple.
    buildChannel(reference, applied, 0, t.red);
    buildChannel(reference, applied, 1, t.green);
    buildChannel(reference, applied, 2, t.blue);
    return t;
}

bool ChannelTransform::isIdentity() const {
    for (uint8_t v = 0; v < 64; ++v) {
        if (red[v] != v || green[v] != v || blue[v] != v) {
            return false;
        }
    }
    return true;
}

void Display::setColorTransform(const ChannelTransform& transform) {
    transform_ = transform;
    rebuildLookup();
}

void Display::rebuildLookup() {
    // The identity keeps no table, so transformed() passes pixels through untouched.
    if (transform_.isIdentity()) {
        lut_.clear();
        return;
    }
    lut_.resize(65536);
    // 5-bit channels are widened to 6 bits for the lookup and narrowed again afterwards.
    const auto five = [](const std::array<uint8_t, 64>& map, uint32_t v5) {
        // Widening copies the top bit into the bottom bit, so 0 stays 0 and 31 becomes 63 before
        // the lookup; the low bit of the result is then dropped.
        return static_cast<uint32_t>(map[(v5 << 1) | (v5 >> 4)] >> 1);
    };
    for (uint32_t p = 0; p < 65536; ++p) {
        uint32_t out = 0;
        // The table is built for the frame buffer's format at this moment. Rgb565 looks green up
        // at its full 6 bits, while in Rgb555 bit 15 of every entry comes out 0.
        if (frame_.format == PixelFormat::Rgb565) {
            out = (five(transform_.red, p >> 11) << 11) | (uint32_t{transform_.green[(p >> 5) & 63]} << 5) |
                  five(transform_.blue, p & 31);
        } else {
            out = (five(transform_.red, (p >> 10) & 31) << 10) |
                  (five(transform_.green, (p >> 5) & 31) << 5) | five(transform_.blue, p & 31);
        }
        lut_[p] = static_cast<uint16_t>(out);
    }
}

MemoryDisplay::~MemoryDisplay() {
    // A buffer still held at destruction is released through ReleaseDisplay.
    if (base_ != nullptr) {
        ReleaseDisplay();
    }
}

uint16_t* MemoryDisplay::SetVideoMode(int32_t width, int32_t height, int32_t bitsPerPixel) {
    width_ = width;
    height_ = height;
    // A new mode frees the previous block first, then allocates width * height pixels of 2 bytes
    // each.
    if (base_ != nullptr) {
        blocks_.freeGame(base_);
    }
    base_ = static_cast<uint16_t*>(
        blocks_.mallocGame(static_cast<size_t>(width) * 2 * static_cast<size_t>(height)));
    for (int32_t i = 0; i < FrameBuffer::kMaxRows; ++i) {
        // Rows past the mode height, and every row when the depth is not 16 bits, point at the
        // first pixel.
        frame_.rows[static_cast<size_t>(i)] =
            (bitsPerPixel == 16 && i < height) ? base_ + static_cast<ptrdiff_t>(i) * width : base_;
    }
    frame_.pitchPixels = width;
    frame_.setFormat(PixelFormat::Rgb555);
    // Reapplying the current transform rebuilds the lookup for the Rgb555 format just set.
    setColorTransform(colorTransform());
    return base_;
}

void MemoryDisplay::PresentCanvas() {
    // Without a buffer nothing is presented and the present count stays as it was.
    if (base_ == nullptr) {
        return;
    }
    const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    presented_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        presented_[i] = transformed(base_[i]);
    }
    ++presents_;
}

void MemoryDisplay::ReleaseDisplay() {
    if (base_ != nullptr) {
        blocks_.freeGame(base_);
        base_ = nullptr;
    }
    // The row table is emptied even when no buffer was held.
    frame_.rows.fill(nullptr);
}

uint16_t* BufferDisplay::SetVideoMode(int32_t width, int32_t height, int32_t /*bitsPerPixel*/) {
    width_ = width;
    height_ = height;
    // Each row is padded by rowPadding_ pixels and the whole buffer starts zeroed; the depth
    // argument is not used.
    const int32_t pitch = width + rowPadding_;
    pixels_.assign(static_cast<size_t>(pitch) * static_cast<size_t>(height), 0);
    for (int32_t i = 0; i < FrameBuffer::kMaxRows; ++i) {
        // Rows past the mode height reuse the last row.
        frame_.rows[static_cast<size_t>(i)] =
            pixels_.data() + static_cast<ptrdiff_t>(std::min(i, height - 1)) * pitch;
    }
    frame_.pitchPixels = pitch;
    frame_.setFormat(format_);
    return pixels_.data();
}

}  // namespace ch
