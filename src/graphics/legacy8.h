#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/messages.h"

namespace ch {

class Canvas;

// A small 8-bit drawing kit on the canvas's byte-oriented slots and generic primitives. Nothing in the
// game uses it; it is kept complete and correct for tools and experiments.
namespace legacy8 {

// An 8-bit picture in its saved layout: 16-bit width, 16-bit height (little-endian), then width x height
// bytes, row after row. 255 is the transparent byte for the keyed and scaled draws.
class Bitmap8 {
  public:
    static constexpr size_t kHeaderSize = 4;
    static constexpr uint8_t kTransparent = 255;

    Bitmap8() : Bitmap8(0, 0) {}
    // A zeroed picture.
    Bitmap8(uint16_t width, uint16_t height);

    // A picture from its saved bytes (e.g. LoadWholeFile). Raises "\nDamaged bitmap %s" when the bytes are
    // shorter than the header says; trailing bytes (left by a longer earlier save) are dropped.
    static Bitmap8 fromBlock(const ErrorLog& log, std::vector<uint8_t> block, std::string_view name);

    int32_t width() const { return block_[0] | (block_[1] << 8); }
    int32_t height() const { return block_[2] | (block_[3] << 8); }
    uint8_t* row(int32_t y) { return block_.data() + kHeaderSize + static_cast<size_t>(y) * width(); }
    const uint8_t* row(int32_t y) const {
        return block_.data() + kHeaderSize + static_cast<size_t>(y) * width();
    }
    uint8_t& at(int32_t x, int32_t y) { return row(y)[x]; }
    uint8_t at(int32_t x, int32_t y) const { return row(y)[x]; }
    // The whole saved layout, header included.
    const std::vector<uint8_t>& block() const { return block_; }

  private:
    explicit Bitmap8(std::vector<uint8_t> block) : block_(std::move(block)) {}

    std::vector<uint8_t> block_;
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

// The most edges FillPolygon takes; further points are ignored.
constexpr size_t kMaxPolygonEdges = 20;

// Fills bitmap from the canvas area at (x, y) of the bitmap's size, only where it lies inside the clip
// rectangle (ReadSpan turns background bytes into 255); the rest of the bitmap keeps its bytes.
void Grab(Canvas& canvas, int32_t x, int32_t y, Bitmap8& bitmap);
// Draws the part inside the clip rectangle, skipping 255 bytes.
void DrawKeyed(Canvas& canvas, int32_t x, int32_t y, const Bitmap8& bitmap);
// Draws the part inside the clip rectangle, every byte.
void DrawRaw(Canvas& canvas, int32_t x, int32_t y, const Bitmap8& bitmap);
// Scales the whole bitmap (nearest neighbour, DrawImage's walks) into w x h at (x, y), shrunk to fit the
// right and bottom edges; 255 bytes are skipped and pixels outside the canvas are never written.
void DrawScaled(Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, const Bitmap8& bitmap);

// Outline in the foreground colour; each edge is clipped on its own and skipped when outside.
void DrawRectangle(Canvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Canvas Line between consecutive points in the foreground colour (its straight shortcuts are unclipped).
void DrawPolyline(Canvas& canvas, std::span<const Point> points);
// Even-odd fill in the foreground colour of the first kMaxPolygonEdges points: a pixel is filled when its
// centre lies inside (edges on the left and top count as inside), spans clamped to the clip rectangle.
void FillPolygon(Canvas& canvas, std::span<const Point> points);
void FillTriangle(Canvas& canvas, Point a, Point b, Point c);
void FillQuadrilateral(Canvas& canvas, Point a, Point b, Point c, Point d);
// Filled circle of radius r (nothing for r < 0) in horizontal spans, clipped to the clip rectangle.
void FillCircle(Canvas& canvas, int32_t cx, int32_t cy, int32_t r);

using Palette = std::array<uint8_t, 768>;
// Receives each step of a fade; the canvas has no hardware palette, so the default hook does nothing.
using PaletteHook = std::function<void(const Palette&)>;

// The canvas palette at 0, 3, ..., 99 percent, each step given to the hook.
void FadeIn(const Canvas& canvas, const PaletteHook& hook = {});
// The canvas palette at 100, 97, ..., 1 percent, each step given to the hook.
void FadeOut(const Canvas& canvas, const PaletteHook& hook = {});

// The four file operations report a failed open as "Error: <system description>" on the standard error
// stream and otherwise do nothing.

// Writes the bitmap's saved layout over the start of the file, creating it if needed; a longer existing file
// keeps its tail. False when the file cannot be opened or written.
bool SaveBitmap(const Bitmap8& bitmap, const std::string& path);
// Reads up to 768 palette bytes into destination; returns how many arrived (0 when the open fails).
size_t ReadPaletteFile(const std::string& path, Palette& destination);
// Creates (or empties) the file.
bool CreateEmptyFile(const std::string& path);
// The whole file; empty when it cannot be opened or read (the process carries on).
std::vector<uint8_t> LoadWholeFile(const std::string& path);

}  // namespace legacy8
}  // namespace ch
