/*
 * Implements the canvas drawing primitives. The base class keeps the clip rectangle and builds
 * lines, rectangle fills and clears out of the virtual PutPixel, HLine and VLine. ScreenCanvas
 * overrides those three to write 16-bit pixels straight into the frame buffer's row table. The
 * pixel operations do no clipping of their own: Line and LineStepped test each pixel and FillRect
 * clamps its rectangle, while the straight-line shortcuts and DrawImage's edge trimming ignore the
 * clip rectangle. DrawImage locks the display around its writes and copies pixels through
 * per-column and per-row source maps built with scaleWalk.
 */
#include "graphics/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/display.h"
#include "graphics/scale_walk.h"

namespace ch {

Canvas::Canvas() {
    // A base canvas starts as a 640 x 400 surface of 2-byte pixels, with the clip rectangle
    // covering all of it.
    SetSize(640, 400, 2);
}

void Canvas::SetSize(int32_t w, int32_t h, uint8_t bpp) {
    width = w;
    height = h;
    // Resetting the size always resets the clip rectangle to the whole surface; rasterClip is left
    // as it was, since only SetClip publishes it.
    clipLeft = 0;
    clipTop = 0;
    clipRight = w - 1;
    clipBottom = h - 1;
    bytesPerPixel = bpp;
}

int32_t Canvas::SetClip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Only x decides the swap, and each y value travels with its x, so afterwards x1 <= x2 but y1
    // may still exceed y2.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // Each edge that is out of range falls back to the surface edge on its own side, e.g. on a
    // 320-wide surface SetClip(-5, 0, 400, 199) gives left 0 and right 319.
    clipLeft = (x1 < 0 || x1 >= width) ? 0 : x1;
    // Right and bottom fall back to the last column and row below 2, not below 0.
    clipRight = (x2 < 2 || x2 >= width) ? width - 1 : x2;
    clipTop = (y1 < 0 || y1 >= height) ? 0 : y1;
    clipBottom = (y2 < 2 || y2 >= height) ? height - 1 : y2;
    // The rasteriser's copy of the rectangle is narrowed to 16 bits.
    rasterClip = {static_cast<int16_t>(clipLeft), static_cast<int16_t>(clipRight),
                  static_cast<int16_t>(clipTop), static_cast<int16_t>(clipBottom)};
    return 1;
}

void Canvas::HLine(int32_t x1, int32_t y, int32_t x2, uint16_t colour) {
    // This generic fallback makes one PutPixel call per pixel and draws nothing when x2 < x1.
    for (int32_t x = x1; x <= x2; ++x) {
        PutPixel(x, y, colour);
    }
}

void Canvas::VLine(int32_t x, int32_t y1, int32_t y2, uint16_t colour) {
    for (int32_t y = y1; y <= y2; ++y) {
        PutPixel(x, y, colour);
    }
}

bool Canvas::drawStraightLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour) {
    // Vertical and horizontal lines are drawn as runs, unclipped.
    if (x1 == x2) {
        VLine(x1, std::min(y1, y2), std::max(y1, y2), colour);
        return true;
    }
    if (y1 == y2) {
        HLine(std::min(x1, x2), y1, std::max(x1, x2), colour);
        return true;
    }
    return false;
}

void Canvas::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour) {
    if (drawStraightLine(x1, y1, x2, y2, colour)) {
        return;
    }
    // The differences are taken in 64 bits so that distant endpoints cannot overflow, and neither
    // one is zero here because the straight cases have already returned, so neither division below
    // has a zero divisor.
    const int64_t adx = std::llabs(int64_t{x1} - x2);
    const int64_t ady = std::llabs(int64_t{y1} - y2);
    const int64_t dx = adx * 65536;
    const int64_t dy = ady * 65536;
    int64_t xStep = 65536;
    int64_t yStep = 65536;
    // The major axis steps by exactly one pixel (65536) and the minor axis by the ratio; e.g.
    // (0,0) to (4,2) gives xStep 65536 and yStep 2 * 65536 / 4 = 32768.
    if (dy < dx) {
        yStep = dy / adx;
    } else {
        xStep = dx / ady;
    }
    if (x2 < x1) {
        xStep = -xStep;
    }
    if (y2 < y1) {
        yStep = -yStep;
    }
    int64_t fx = int64_t{x1} * 65536;
    int64_t fy = int64_t{y1} * 65536;
    // The walk reaches the end point after the major extent's steps; the bound only guards the loop.
    const int64_t limit = std::max(adx, ady) + 2;
    for (int64_t i = 0; i < limit; ++i) {
        // Adding 0x7FFF before the shift rounds to nearest, with exact halves going down: in the
        // (0,0) to (4,2) walk, fy 32768 still plots row 0 and fy 98304 plots row 1, giving (0,0)
        // (1,0) (2,1) (3,1) (4,2).
        const auto px = static_cast<int32_t>((fx + 0x7FFF) >> 16);
        const auto py = static_cast<int32_t>((fy + 0x7FFF) >> 16);
        if (insideClip(px, py)) {
            PutPixel(px, py, colour);
        }
        fx += xStep;
        fy += yStep;
        // The end test comes after plotting, so when the walk lands on the end point the loop has
        // already plotted it.
        if (px == x2 && py == y2) {
            break;
        }
    }
    // The end point is plotted once more so that it is drawn even when the truncated step stops
    // the walk short of it; when the walk did reach it, it is set twice.
    if (insideClip(x2, y2)) {
        PutPixel(x2, y2, colour);
    }
}

void Canvas::LineStepped(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour) {
    if (drawStraightLine(x1, y1, x2, y2, colour)) {
        return;
    }
    int32_t x = x1;
    int32_t y = y1;
    if (insideClip(x, y)) {
        PutPixel(x, y, colour);
    }
    const int32_t ax = std::abs(x2 - x1);
    const int32_t ay = std::abs(y2 - y1);
    const int32_t sx = x2 > x1 ? 1 : -1;
    const int32_t sy = y2 > y1 ? 1 : -1;
    // The error term starts at the minor extent rather than at zero, which moves every minor step
    // earlier: (0,0) to (2,5) gives e 2, 4, 6->1, 3, 5->0, 2 and plots (0,1) (1,2) (1,3) (2,4)
    // (2,5) after the start pixel.
    if (ax < ay) {
        int32_t e = ax;
        // Each pass moves one row toward y2, so the loop ends after exactly |y2 - y1| passes.
        while (y != y2) {
            e += ax;
            if (e >= ay) {
                x += sx;
                e -= ay;
            }
            y += sy;
            if (insideClip(x, y)) {
                PutPixel(x, y, colour);
            }
        }
    } else {
        // The x-major branch mirrors the y-major one with the roles swapped: it steps x on every
        // pass and steps y when the error reaches ax.
        int32_t e = ay;
        while (x != x2) {
            x += sx;
            e += ay;
            if (e >= ax) {
                y += sy;
                e -= ax;
            }
            if (insideClip(x, y)) {
                PutPixel(x, y, colour);
            }
        }
    }
}

void Canvas::Clear() {
    // FillRect always paints with the foreground colour, so the background colour is swapped in
    // for the fill and the caller's foreground is restored afterwards; because FillRect clamps,
    // only the clip rectangle is cleared.
    const uint16_t saved = foreground;
    foreground = background;
    FillRect(0, 0, width, height);
    foreground = saved;
}

void Canvas::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // A rectangle wholly outside the clip rectangle draws nothing; otherwise each side is clamped,
    // and an inverted rectangle still reaches HLine with nothing to draw in either implementation.
    if (x2 < clipLeft || x1 > clipRight || y2 < clipTop || y1 > clipBottom) {
        return;
    }
    x1 = std::max(x1, clipLeft);
    x2 = std::min(x2, clipRight);
    y1 = std::max(y1, clipTop);
    y2 = std::min(y2, clipBottom);
    for (int32_t y = y1; y <= y2; ++y) {
        // Each row goes through the virtual HLine, so ScreenCanvas fills whole rows with
        // fillWords.
        HLine(x1, y, x2, foreground);
    }
}

ScreenCanvas::ScreenCanvas(FrameBuffer& frame, Display& display, uint16_t* pixelBase, int32_t w, int32_t h)
    : frame_(frame), display_(display), pixelBase_(pixelBase) {
    // 0.003125 is 1 / 320, so ScaleX is the width over the 320-pixel design width; a width of 640
    // gives 2.0.
    ScaleX = w == 320 ? 1.0 : w * 0.003125;
    // The heights 200, 240, 400 and 480 snap to whole factors; any other height is scaled against
    // 240, e.g. 600 gives 2.5.
    if (h == 200 || h == 240) {
        ScaleY = 1.0;
    } else if (h == 400 || h == 480) {
        ScaleY = 2.0;
    } else {
        ScaleY = h * (1.0 / 240.0);
    }
    // ScaleXFixed holds ScaleX with 12 fraction bits, truncated: 2.5 gives 10240.
    ScaleXFixed = static_cast<int16_t>(ScaleX * 4096);
    SetSize(w, h, 2);
}

void ScreenCanvas::HLine(int32_t x1, int32_t y, int32_t x2, uint16_t colour) {
    if (x2 >= x1) {
        // One fill writes x2 - x1 + 1 words starting at row y plus x1; neither the row nor the
        // columns are checked, so the caller must keep them inside the buffer.
        fillWords(frame_.rows[y] + x1, static_cast<size_t>(x2 - x1) + 1, colour);
    }
}

void ScreenCanvas::VLine(int32_t x, int32_t y1, int32_t y2, uint16_t colour) {
    for (int32_t y = y1; y <= y2; ++y) {
        // Each row's pixel is written through the row table without clipping.
        frame_.rows[y][x] = colour;
    }
}

void ScreenCanvas::DrawImage(int32_t x, int32_t y, const Image* image, int32_t w, int32_t h) {
    // Both exits below unlock the surface again.
    display_.LockSurface();
    // Sizes below 1 become 1, and the destination is trimmed at the right and bottom edges of the
    // surface rather than at the clip rectangle; e.g. x 300 with w 40 on a 320-wide canvas leaves
    // dw 20.
    int16_t dw = static_cast<int16_t>(std::max(w, 1));
    int16_t dh = static_cast<int16_t>(std::max(h, 1));
    if (x + dw > width) {
        dw = static_cast<int16_t>(width - x);
    }
    if (y + dh > height) {
        dh = static_cast<int16_t>(height - y);
    }
    // A destination off the top or left, or an empty picture, has nothing that could be written safely.
    if (image == nullptr || image->width <= 0 || image->height <= 0 || x < 0 || y < 0 || dw <= 0 || dh <= 0) {
        display_.UnlockSurface();
        return;
    }
    const int32_t iw = image->width;
    const int32_t ih = image->height;
    const uint16_t* source = image->pixels;
    // Only the transparent flag turns on keying, under which a pixel value of 0 is left undrawn.
    const bool keyed = image->flags == kImageTransparent;
    // The walk's choice of source pixel depends on the column alone and on the row alone, so it is taken
    // once for a row and once for a column of the same walk (the same branch of it: the wider destination
    // walks the source), and the pixels are then copied through the two maps.
    imageColumns_.resize(static_cast<size_t>(dw));
    imageRows_.resize(static_cast<size_t>(dh));
    scaleWalk(
        iw, 1, dw, 1, [](int64_t) { return true; },
        [&](int64_t destColumn, int64_t, int64_t sourceColumn, int64_t) {
            imageColumns_[static_cast<size_t>(destColumn)] = static_cast<int32_t>(sourceColumn);
        });
    const bool wider = dw > iw;
    scaleWalk(
        1, ih, wider ? 2 : 1, dh, [](int64_t) { return true; },
        [&](int64_t destColumn, int64_t destRow, int64_t, int64_t sourceRow) {
            if (destColumn == 0) {
                imageRows_[static_cast<size_t>(destRow)] = static_cast<int32_t>(sourceRow);
            }
        });
    const int32_t* columns = imageColumns_.data();
    // keyedRow records which source row the bounds were found for, so destination rows that repeat
    // a source row under vertical stretching reuse those bounds.
    int32_t keyedRow = -1;
    int32_t firstColumn = 0;  // the destination columns that show the source row's first and last
    int32_t endColumn = 0;    // non-zero pixels: outside them a transparent picture leaves all as it is
    for (int32_t row = 0; row < dh; ++row) {
        const int32_t sourceRow = imageRows_[static_cast<size_t>(row)];
        const uint16_t* in = source + static_cast<ptrdiff_t>(sourceRow) * iw;
        uint16_t* out = frame_.rows[static_cast<size_t>(y + row)] + x;
        if (keyed) {
            if (sourceRow != keyedRow) {
                keyedRow = sourceRow;
                int32_t first = 0;
                // A row with no non-zero pixel ends with first == iw and last == iw - 1, so both
                // searches return dw and the run is empty.
                while (first < iw && in[first] == 0) {
                    ++first;
                }
                int32_t last = iw - 1;
                while (last > first && in[last] == 0) {
                    --last;
                }
                // The maps run in step with the source, so the columns showing first..last are one run.
                firstColumn = static_cast<int32_t>(std::lower_bound(columns, columns + dw, first) - columns);
                endColumn = static_cast<int32_t>(std::upper_bound(columns, columns + dw, last) - columns);
            }
            // Zero pixels inside the run are still skipped one by one.
            for (int32_t column = firstColumn; column < endColumn; ++column) {
                const uint16_t pixel = in[columns[column]];
                if (pixel != 0) {
                    out[column] = pixel;
                }
            }
        } else {
            // Opaque pictures copy every destination column through the column map.
            for (int32_t column = 0; column < dw; ++column) {
                out[column] = in[columns[column]];
            }
        }
    }
    display_.UnlockSurface();
}

}  // namespace ch
