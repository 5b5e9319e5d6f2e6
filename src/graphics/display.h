#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/frame_buffer.h"

namespace ch {

class BlockAllocator;

// Device result codes the display treats specially.
constexpr uint32_t kSurfaceLost = 0x887601C2;
constexpr uint32_t kWasStillDrawing = 0x8876021C;

// 0 for success, 1 when the device was still drawing (the caller repeats the call); any other code
// raises "DDraw error code: %d" with the code's low 12 bits (thrown without an error-log entry).
int32_t CheckDisplayResult(uint32_t code);

// A per-channel mapping of 6-bit colour values. A 16-bit display has no palette, so the brightness
// steps and the hurt tint reach the screen as this transform, applied to every presented frame.
struct ChannelTransform {
    std::array<uint8_t, 64> red{};
    std::array<uint8_t, 64> green{};
    std::array<uint8_t, 64> blue{};

    static ChannelTransform identity();
    // The transform that turns the reference palette into the applied one (768 bytes each, 6-bit values),
    // channel by channel; values the palette does not use are interpolated between their neighbours.
    static ChannelTransform between(const uint8_t* reference, const uint8_t* applied);
    bool isIdentity() const;
};

// The display device: sets the video mode, provides the back buffer's memory, makes it addressable
// (the row table) and shows finished frames.
class Display {
  public:
    explicit Display(FrameBuffer& frame) : frame_(frame) {}
    virtual ~Display() = default;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    virtual void InitDisplay() {}
    // Sets a width x height mode of bitsPerPixel and returns the first pixel of the back buffer.
    virtual uint16_t* SetVideoMode(int32_t width, int32_t height, int32_t bitsPerPixel) = 0;
    // Flipping back-end only: make the back buffer addressable (rebuilding the row table) and mark it
    // dirty. Not nested: a lock while locked does nothing, an unlock while unlocked does nothing.
    virtual void LockSurface() {}
    virtual void UnlockSurface() {}
    virtual void RestoreLostSurfaces() {}
    // Flipping back-end in full screen only: fills the back buffer with the colour.
    virtual void ClearBackBuffer(uint16_t /*colour*/) {}
    // Flipping back-end in full screen only: the screen flash over every step-th row and column.
    virtual void DitherFill(uint16_t /*colour*/, int32_t /*step*/) {}
    virtual void PresentIfDirty() {}
    // Shows the back buffer.
    virtual void PresentCanvas() = 0;
    virtual void ReleaseDisplay() = 0;

    // The colour transform applied to every presented frame from now on.
    void setColorTransform(const ChannelTransform& transform);
    const ChannelTransform& colorTransform() const { return transform_; }

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    bool locked() const { return locked_; }
    bool dirty() const { return dirty_; }
    PixelFormat format() const { return frame_.format; }
    FrameBuffer& frame() const { return frame_; }

  protected:
    // The pixel as it reaches the screen (the transform looked up for the current format).
    uint16_t transformed(uint16_t pixel) const { return lut_.empty() ? pixel : lut_[pixel]; }
    bool hasTransform() const { return !lut_.empty(); }
    // The transform as a table of 65536 pixels, or null while it is the identity.
    const uint16_t* transformTable() const { return lut_.empty() ? nullptr : lut_.data(); }

    FrameBuffer& frame_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool locked_ = false;
    bool dirty_ = false;

  private:
    void rebuildLookup();

    ChannelTransform transform_ = ChannelTransform::identity();
    std::vector<uint16_t> lut_;  // empty while the transform is the identity
};

// The memory back-end: the canvas in a plain counted block, presented 1:1, top row first, in Rgb555.
// Without a window it keeps the last presented frame, which is what tests and the benchmark look at.
class MemoryDisplay final : public Display {
  public:
    MemoryDisplay(FrameBuffer& frame, BlockAllocator& blocks) : Display(frame), blocks_(blocks) {}
    ~MemoryDisplay() override;

    uint16_t* SetVideoMode(int32_t width, int32_t height, int32_t bitsPerPixel) override;
    void PresentCanvas() override;
    void ReleaseDisplay() override;

    // The last presented frame, width x height pixels, top row first, with the colour transform applied.
    const std::vector<uint16_t>& presentedFrame() const { return presented_; }
    int32_t presentCount() const { return presents_; }

  private:
    BlockAllocator& blocks_;
    uint16_t* base_ = nullptr;
    std::vector<uint16_t> presented_;
    int32_t presents_ = 0;
};

// A back buffer in plain memory in either pixel format, with rows padded as the game's flipping display
// pads them; it shows nothing. The benchmark and the golden frames draw into it.
class BufferDisplay final : public Display {
  public:
    BufferDisplay(FrameBuffer& frame, PixelFormat format, int32_t rowPadding)
        : Display(frame), format_(format), rowPadding_(rowPadding) {}

    uint16_t* SetVideoMode(int32_t width, int32_t height, int32_t bitsPerPixel) override;
    void PresentCanvas() override {}
    void ReleaseDisplay() override {}

  private:
    PixelFormat format_;
    int32_t rowPadding_;
    std::vector<uint16_t> pixels_;
};

}  // namespace ch
