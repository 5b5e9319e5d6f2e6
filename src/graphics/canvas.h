#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/frame_buffer.h"
#include "pixels/image.h"

namespace ch {

class Display;

// The clip rectangle as the rasteriser reads it, published by SetClip.
struct RasterClip {
    int16_t left = 0;
    int16_t right = 0;
    int16_t top = 0;
    int16_t bottom = 0;
};

// The drawing surface: size, clip rectangle, colours and the generic primitives built on a few
// pixel-level operations. Only ScreenCanvas, which writes 16-bit pixels through the row table, is ever
// made; the base keeps the generic algorithms.
class Canvas {
  public:
    virtual ~Canvas() = default;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Pixel level.
    virtual void PutPixel(int32_t /*x*/, int32_t /*y*/, uint16_t /*colour*/) {}
    // Pixels x1..x2 of row y; requires x1 <= x2. Not clipped.
    virtual void HLine(int32_t x1, int32_t y, int32_t x2, uint16_t colour);
    // Pixel x of rows y1..y2; nothing when y2 < y1. Not clipped.
    virtual void VLine(int32_t x, int32_t y1, int32_t y2, uint16_t colour);
    // 16.16 fixed-point line; plots only inside the clip rectangle except for the straight shortcuts.
    virtual void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour);
    // Integer error-term line with the same shortcuts.
    virtual void LineStepped(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour);
    // Fills the clip rectangle with the background colour.
    virtual void Clear();
    virtual void UpdateOverlays() {}
    // Fills the inclusive rectangle, clamped to the clip rectangle, with the foreground colour.
    virtual void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Draws the whole image scaled (nearest neighbour) into w x h pixels at (x, y).
    virtual void DrawImage(int32_t /*x*/, int32_t /*y*/, const Image* /*image*/, int32_t /*w*/,
                           int32_t /*h*/) {}

    void SetSize(int32_t w, int32_t h, uint8_t bytesPerPixel);
    // Sets the clip rectangle (with its thresholds) and publishes it to the rasteriser. Always 1.
    int32_t SetClip(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    uint16_t foreground = 15;
    uint16_t background = 0;
    uint16_t textColor = 15;
    uint16_t textShadow = 0;
    uint16_t advance = 0;     // fixed character advance of the selected font
    uint16_t lineHeight = 0;  // line height of the selected font
    int32_t width = 0;
    int32_t height = 0;
    int32_t clipLeft = 0;
    int32_t clipTop = 0;
    int32_t clipRight = 0;
    int32_t clipBottom = 0;
    uint8_t bytesPerPixel = 2;
    RasterClip rasterClip;

    bool insideClip(int32_t x, int32_t y) const {
        return x >= clipLeft && x <= clipRight && y >= clipTop && y <= clipBottom;
    }

  protected:
    Canvas();

  private:
    // The shortcut both line algorithms take for vertical and horizontal lines; false for any other line.
    bool drawStraightLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour);
};

// The back buffer of the game: 16-bit pixels addressed through the row table of the frame buffer.
class ScreenCanvas final : public Canvas {
  public:
    // The display must have set the video mode first; width and height are its mode size.
    ScreenCanvas(FrameBuffer& frame, Display& display, uint16_t* pixelBase, int32_t width, int32_t height);

    void PutPixel(int32_t x, int32_t y, uint16_t colour) override { frame_.rows[y][x] = colour; }
    void HLine(int32_t x1, int32_t y, int32_t x2, uint16_t colour) override;
    void VLine(int32_t x, int32_t y1, int32_t y2, uint16_t colour) override;
    void UpdateOverlays() override {}
    void DrawImage(int32_t x, int32_t y, const Image* image, int32_t w, int32_t h) override;

    // Layout factors for screens designed 320 pixels wide.
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    int16_t ScaleXFixed = 4096;

    uint16_t* pixelBase() const { return pixelBase_; }
    FrameBuffer& frame() const { return frame_; }
    Display& display() const { return display_; }

  private:
    FrameBuffer& frame_;
    Display& display_;
    uint16_t* pixelBase_;
    // DrawImage's source column of each destination column and source row of each destination row.
    std::vector<int32_t> imageColumns_;
    std::vector<int32_t> imageRows_;
};

}  // namespace ch
