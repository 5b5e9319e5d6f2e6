#include "graphics/legacy8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "graphics/canvas.h"
#include "graphics/scale_walk.h"

namespace ch::legacy8 {

namespace {

// An inclusive rectangle; empty when left > right or top > bottom.
struct Area {
    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;

    bool empty() const { return left > right || top > bottom; }
};

// The clip rectangle, further kept inside the canvas so a hand-set clip can never lead outside the buffer.
Area visibleArea(const Canvas& canvas) {
    return Area{std::max<int64_t>(canvas.clipLeft, 0), std::max<int64_t>(canvas.clipTop, 0),
                std::min<int64_t>(canvas.clipRight, int64_t{canvas.width} - 1),
                std::min<int64_t>(canvas.clipBottom, int64_t{canvas.height} - 1)};
}

Area intersect(const Area& a, const Area& b) {
    return Area{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// The part of a bitmap placed at (x, y) that lies inside the visible area, in canvas coordinates.
Area bitmapPart(const Canvas& canvas, int32_t x, int32_t y, const Bitmap8& bitmap) {
    const Area placed{x, y, int64_t{x} + bitmap.width() - 1, int64_t{y} + bitmap.height() - 1};
    return intersect(placed, visibleArea(canvas));
}

// Writes the part of the bitmap inside the visible area row by row with one of the span slots.
void drawPart(Canvas& canvas, int32_t x, int32_t y, const Bitmap8& bitmap,
              void (Canvas::*writeSpan)(int32_t, int32_t, int32_t, const uint8_t*)) {
    const Area part = bitmapPart(canvas, x, y, bitmap);
    if (part.empty()) {
        return;
    }
    const auto count = static_cast<int32_t>(part.right - part.left + 1);
    for (int64_t row = part.top; row <= part.bottom; ++row) {
        const uint8_t* source = bitmap.row(static_cast<int32_t>(row - y)) + (part.left - x);
        (canvas.*writeSpan)(static_cast<int32_t>(part.left), static_cast<int32_t>(row), count, source);
    }
}

void reportOpenFailure() {
    std::fprintf(stderr, "Error: %s\n", std::strerror(errno));
}

// Closes a C stream when it goes out of scope.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Component v at percent of its value: percent * 256 * v / 25600.
Palette scaledPalette(const Palette& palette, int32_t percent) {
    std::array<uint8_t, 256> table{};
    for (int32_t v = 0; v < 256; ++v) {
        table[v] = static_cast<uint8_t>(percent * 256 * v / 25600);
    }
    Palette scaled{};
    for (size_t i = 0; i < palette.size(); ++i) {
        scaled[i] = table[palette[i]];
    }
    return scaled;
}

// Sorts the crossings of one scanline; a shell sort keeps the small fixed-size buffer in place.
void shellSort(int64_t* values, size_t count) {
    for (size_t gap = count / 2; gap > 0; gap /= 2) {
        for (size_t i = gap; i < count; ++i) {
            const int64_t value = values[i];
            size_t j = i;
            for (; j >= gap && values[j - gap] > value; j -= gap) {
                values[j] = values[j - gap];
            }
            values[j] = value;
        }
    }
}

// Products of two coordinate differences need more than 64 bits before they are divided down again.
__extension__ typedef __int128 Wide;

// Where edge a-b crosses the centre line of row y, as the first column whose pixel centre x + 0.5 lies at or
// right of the crossing: ceil(crossing - 0.5), in exact integer arithmetic so ties on a centre never wobble.
int64_t crossingColumn(const Point& a, const Point& b, int64_t y) {
    // crossing = a.x + n / (2 d), with n = (2y + 1 - 2 a.y)(b.x - a.x) and d = b.y - a.y.
    Wide d = int64_t{b.y} - a.y;
    Wide n = (Wide{2} * y + 1 - Wide{2} * a.y) * (int64_t{b.x} - a.x);
    if (d < 0) {
        d = -d;
        n = -n;
    }
    // ceil((n - d) / (2 d)) for a positive divisor.
    const Wide numerator = n - d;
    const Wide divisor = 2 * d;
    Wide quotient = numerator / divisor;
    if (numerator % divisor != 0 && numerator > 0) {
        ++quotient;
    }
    return a.x + static_cast<int64_t>(quotient);
}

// One clamped horizontal span in the foreground colour.
void fillSpan(Canvas& canvas, const Area& visible, int64_t y, int64_t x1, int64_t x2) {
    if (y < visible.top || y > visible.bottom) {
        return;
    }
    x1 = std::max(x1, visible.left);
    x2 = std::min(x2, visible.right);
    if (x1 <= x2) {
        canvas.HLine(static_cast<int32_t>(x1), static_cast<int32_t>(y), static_cast<int32_t>(x2),
                     canvas.foreground);
    }
}

}  // namespace

Bitmap8::Bitmap8(uint16_t width, uint16_t height)
    : block_(kHeaderSize + static_cast<size_t>(width) * height, 0) {
    block_[0] = static_cast<uint8_t>(width);
    block_[1] = static_cast<uint8_t>(width >> 8);
    block_[2] = static_cast<uint8_t>(height);
    block_[3] = static_cast<uint8_t>(height >> 8);
}

Bitmap8 Bitmap8::fromBlock(const ErrorLog& log, std::vector<uint8_t> block, std::string_view name) {
    if (block.size() < kHeaderSize) {
        raiseError(log, "\nDamaged bitmap %s", name);
    }
    const size_t width = block[0] | (block[1] << 8);
    const size_t height = block[2] | (block[3] << 8);
    const size_t needed = kHeaderSize + width * height;
    if (block.size() < needed) {
        raiseError(log, "\nDamaged bitmap %s", name);
    }
    block.resize(needed);
    return Bitmap8(std::move(block));
}

void Grab(Canvas& canvas, int32_t x, int32_t y, Bitmap8& bitmap) {
    const Area part = bitmapPart(canvas, x, y, bitmap);
    if (part.empty()) {
        return;
    }
    const auto count = static_cast<int32_t>(part.right - part.left + 1);
    for (int64_t row = part.top; row <= part.bottom; ++row) {
        uint8_t* destination = bitmap.row(static_cast<int32_t>(row - y)) + (part.left - x);
        canvas.ReadSpan(static_cast<int32_t>(part.left), static_cast<int32_t>(row), count, destination);
    }
}

void DrawKeyed(Canvas& canvas, int32_t x, int32_t y, const Bitmap8& bitmap) {
    drawPart(canvas, x, y, bitmap, &Canvas::WriteSpanKeyed);
}

void DrawRaw(Canvas& canvas, int32_t x, int32_t y, const Bitmap8& bitmap) {
    drawPart(canvas, x, y, bitmap, &Canvas::WriteSpanRaw);
}

void DrawScaled(Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, const Bitmap8& bitmap) {
    const int64_t sourceWidth = bitmap.width();
    const int64_t sourceHeight = bitmap.height();
    if (sourceWidth == 0 || sourceHeight == 0) {
        return;
    }
    int64_t destWidth = std::max<int64_t>(w, 1);
    int64_t destHeight = std::max<int64_t>(h, 1);
    if (x + destWidth > canvas.width) {
        destWidth = int64_t{canvas.width} - x;
    }
    if (y + destHeight > canvas.height) {
        destHeight = int64_t{canvas.height} - y;
    }
    if (destWidth <= 0 || destHeight <= 0) {
        return;
    }
    // Rows and columns left of or above the canvas are walked but never written.
    const auto rowVisible = [&](int64_t row) { return y + row >= 0 && y + row < canvas.height; };
    const auto put = [&](int64_t column, int64_t row, uint8_t value) {
        const int64_t px = x + column;
        if (value != Bitmap8::kTransparent && px >= 0 && px < canvas.width) {
            canvas.PutPixel(static_cast<int32_t>(px), static_cast<int32_t>(y + row), value);
        }
    };

    scaleWalk(sourceWidth, sourceHeight, destWidth, destHeight, rowVisible,
              [&](int64_t destColumn, int64_t destRow, int64_t sourceColumn, int64_t sourceRow) {
                  put(destColumn, destRow, bitmap.row(static_cast<int32_t>(sourceRow))[sourceColumn]);
              });
}

void DrawRectangle(Canvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x2 < x1) {
        std::swap(x1, x2);
    }
    if (y2 < y1) {
        std::swap(y1, y2);
    }
    const Area visible = visibleArea(canvas);
    const auto horizontal = [&](int32_t y) { fillSpan(canvas, visible, y, x1, x2); };
    const auto vertical = [&](int32_t x) {
        const int64_t top = std::max<int64_t>(y1, visible.top);
        const int64_t bottom = std::min<int64_t>(y2, visible.bottom);
        if (x >= visible.left && x <= visible.right && top <= bottom) {
            canvas.VLine(x, static_cast<int32_t>(top), static_cast<int32_t>(bottom), canvas.foreground);
        }
    };
    horizontal(y1);
    horizontal(y2);
    vertical(x1);
    vertical(x2);
}

void DrawPolyline(Canvas& canvas, std::span<const Point> points) {
    for (size_t i = 1; i < points.size(); ++i) {
        canvas.Line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, canvas.foreground);
    }
}

void FillPolygon(Canvas& canvas, std::span<const Point> points) {
    const size_t count = std::min(points.size(), kMaxPolygonEdges);
    if (count < 3) {
        return;
    }
    const Area visible = visibleArea(canvas);
    int64_t top = points[0].y;
    int64_t bottom = points[0].y;
    for (size_t i = 1; i < count; ++i) {
        top = std::min<int64_t>(top, points[i].y);
        bottom = std::max<int64_t>(bottom, points[i].y);
    }
    // Scanline y samples the pixel centres at y + 0.5, so rows top .. bottom - 1 can hold pixels.
    top = std::max(top, visible.top);
    bottom = std::min(bottom - 1, visible.bottom);

    std::array<int64_t, kMaxPolygonEdges> crossings{};
    for (int64_t y = top; y <= bottom; ++y) {
        size_t found = 0;
        for (size_t i = 0; i < count; ++i) {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % count];
            // Half-open in y (the centre y + 0.5 against the vertices), so a shared vertex counts once.
            if ((a.y > y) == (b.y > y)) {
                continue;
            }
            crossings[found++] = crossingColumn(a, b, y);
        }
        shellSort(crossings.data(), found);
        // Between a pair of crossings lie the pixels from the first column up to before the second.
        for (size_t i = 0; i + 1 < found; i += 2) {
            fillSpan(canvas, visible, y, crossings[i], crossings[i + 1] - 1);
        }
    }
}

void FillTriangle(Canvas& canvas, Point a, Point b, Point c) {
    const std::array<Point, 3> points{a, b, c};
    FillPolygon(canvas, points);
}

void FillQuadrilateral(Canvas& canvas, Point a, Point b, Point c, Point d) {
    const std::array<Point, 4> points{a, b, c, d};
    FillPolygon(canvas, points);
}

void FillCircle(Canvas& canvas, int32_t cx, int32_t cy, int32_t r) {
    if (r < 0) {
        return;
    }
    const Area visible = visibleArea(canvas);
    const auto spans = [&](int64_t rowOffset, int64_t halfWidth) {
        fillSpan(canvas, visible, cy - rowOffset, cx - halfWidth, cx + halfWidth);
        if (rowOffset != 0) {
            fillSpan(canvas, visible, cy + rowOffset, cx - halfWidth, cx + halfWidth);
        }
    };
    // Midpoint stepping over one octant: i walks down from the centre row, w is the outer half-width.
    // Rows i get half-width w and, mirrored across the diagonal, rows w get half-width i. Starting the
    // error at -5r/4 keeps every span within a pixel of the circle x^2 + y^2 <= r^2 + r.
    int64_t i = 0;
    int64_t w = r;
    int64_t error = -(5 * int64_t{r}) / 4;
    while (i <= w) {
        spans(i, w);
        spans(w, i);
        error += 4 * i + 3;
        if (error > r) {
            error += 3 - 4 * w;
            --w;
        }
        ++i;
    }
}

void FadeIn(const Canvas& canvas, const PaletteHook& hook) {
    for (int32_t percent = 0; percent < 100; percent += 3) {
        const Palette step = scaledPalette(canvas.palette, percent);
        if (hook) {
            hook(step);
        }
    }
}

void FadeOut(const Canvas& canvas, const PaletteHook& hook) {
    for (int32_t percent = 100; percent > 0; percent -= 3) {
        const Palette step = scaledPalette(canvas.palette, percent);
        if (hook) {
            hook(step);
        }
    }
}

bool SaveBitmap(const Bitmap8& bitmap, const std::string& path) {
    // "r+b" keeps an existing file's bytes; only a missing file is created.
    FileHandle file(std::fopen(path.c_str(), "r+b"));
    if (!file && errno == ENOENT) {
        file.reset(std::fopen(path.c_str(), "wb"));
    }
    if (!file) {
        reportOpenFailure();
        return false;
    }
    const std::vector<uint8_t>& block = bitmap.block();
    return std::fwrite(block.data(), 1, block.size(), file.get()) == block.size();
}

size_t ReadPaletteFile(const std::string& path, Palette& destination) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        reportOpenFailure();
        return 0;
    }
    return std::fread(destination.data(), 1, destination.size(), file.get());
}

bool CreateEmptyFile(const std::string& path) {
    FileHandle file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        reportOpenFailure();
        return false;
    }
    return true;
}

std::vector<uint8_t> LoadWholeFile(const std::string& path) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        reportOpenFailure();
        return {};
    }
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 16384> chunk{};
    for (;;) {
        const size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        if (got < chunk.size()) {
            break;
        }
    }
    if (std::ferror(file.get()) != 0) {
        return {};
    }
    return bytes;
}

}  // namespace ch::legacy8
