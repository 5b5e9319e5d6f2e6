/*
 * Exercises the 8-bit drawing kit: Bitmap8 blocks (a little-endian 16-bit width and height, then
 * one byte per pixel), grabbing and drawing them through a canvas's byte slots with clipping,
 * keying and nearest-neighbour scaling, outline and filled shapes, palette fades and the file
 * helpers. ByteCanvas stands in for the surface and counts each access outside it as a stray, so
 * drawing tests can demand zero strays. centreInside is an exact even-odd reference that fills are
 * compared with pixel by pixel. The last test repeats some calls on the 16-bit ScreenCanvas.
 */
#include "graphics/legacy8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "graphics/canvas.h"
#include "graphics/display.h"
#include "support/temp_dir.h"

namespace ch::legacy8 {
namespace {

// Fresh canvases are filled with this byte, so a pixel still holding it was never written; several
// tests count it.
constexpr uint8_t kBlank = 0xEE;

// An 8-bit surface of one byte per pixel with the byte slots of the canvas. Every access outside the
// surface is counted instead of made, so a test can demand that the kit never strays.
class ByteCanvas final : public Canvas {
  public:
    // The storage is sized w * h and every byte starts as kBlank before the base learns the size.
    ByteCanvas(int32_t w, int32_t h) : bytes_(static_cast<size_t>(w) * h, kBlank) { SetSize(w, h, 1); }

    // Reads outside the surface yield 0 without touching storage.
    uint8_t GetByte(int32_t x, int32_t y) override { return inside(x, y) ? at(x, y) : 0; }
    void PutPixel(int32_t x, int32_t y, uint16_t colour) override {
        if (inside(x, y)) {
            at(x, y) = static_cast<uint8_t>(colour);
        } else {
            ++strays;
        }
    }
    void ReadSpan(int32_t x, int32_t y, int32_t count, uint8_t* destination) override {
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t value = GetByte(x + i, y);
            // The background byte reads back as 255, the value keyed drawing skips, so a grabbed
            // background turns transparent; reads outside the surface are also counted as strays.
            destination[i] = value == background ? 255 : value;
            strays += inside(x + i, y) ? 0 : 1;
        }
    }
    void WriteSpanKeyed(int32_t x, int32_t y, int32_t count, const uint8_t* source) override {
        for (int32_t i = 0; i < count; ++i) {
            // Only 255 is skipped; every other byte goes through PutPixel and its stray check.
            if (source[i] != 255) {
                PutPixel(x + i, y, source[i]);
            }
        }
    }
    // Unlike the keyed slot, this writes 255 bytes as well.
    void WriteSpanRaw(int32_t x, int32_t y, int32_t count, const uint8_t* source) override {
        for (int32_t i = 0; i < count; ++i) {
            PutPixel(x + i, y, source[i]);
        }
    }

    bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Row-major index with no bounds check, so callers test inside() first.
    uint8_t& at(int32_t x, int32_t y) { return bytes_[static_cast<size_t>(y) * width + x]; }
    void fill(uint8_t value) { std::fill(bytes_.begin(), bytes_.end(), value); }
    // The surface as text rows, '#' for the foreground byte and '.' for anything else.
    std::vector<std::string> picture() {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < height; ++y) {
            std::string row;
            for (int32_t x = 0; x < width; ++x) {
                // The foreground is narrowed to a byte, matching what PutPixel stores.
                row += at(x, y) == static_cast<uint8_t>(foreground) ? '#' : '.';
            }
            rows.push_back(row);
        }
        return rows;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    // Each write, or read through ReadSpan, outside the surface adds one here.
    int strays = 0;

  private:
    std::vector<uint8_t> bytes_;
};

// Pixel (x, y) gets 1 + x + 16 * y, e.g. (2, 1) holds 19, so small pictures have distinct, nonzero
// bytes that show which source pixel landed where.
Bitmap8 patterned(uint16_t w, uint16_t h) {
    Bitmap8 bitmap(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            bitmap.at(x, y) = static_cast<uint8_t>(1 + x + 16 * y);
        }
    }
    return bitmap;
}

TEST(Bitmap8Test, NewBitmapIsZeroedBehindItsHeader) {
    const Bitmap8 bitmap(300, 2);
    const std::vector<uint8_t>& block = bitmap.block();
    ASSERT_EQ(block.size(), 300u * 2 + 4);
    // 300 is stored low byte first: 44, then 1.
    EXPECT_EQ(block[0], 300 & 0xFF);
    EXPECT_EQ(block[1], 300 >> 8);
    EXPECT_EQ(block[2], 2);
    EXPECT_EQ(block[3], 0);
    EXPECT_TRUE(std::all_of(block.begin() + 4, block.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(bitmap.width(), 300);
    EXPECT_EQ(bitmap.height(), 2);
}

TEST(Bitmap8Test, SavedBytesAreCheckedAgainstTheirHeader) {
    const ErrorLog log;
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    // Rejected: a header cut short, no bytes at all, a 3 x 3 header with only 8 pixels, and a
    // 65535 x 65535 header with a single pixel. Each error must name the file.
    for (const Case& c : {Case{"no header", {3, 0, 2}}, Case{"empty", {}},
                          Case{"pixels missing", {3, 0, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
                          Case{"huge header", {0xFF, 0xFF, 0xFF, 0xFF, 1}}}) {
        SCOPED_TRACE(c.label);
        try {
            Bitmap8::fromBlock(log, c.bytes, "pic.b8");
            ADD_FAILURE() << "accepted";
        } catch (const GameError& e) {
            EXPECT_NE(e.text().find("pic.b8"), std::string::npos) << e.text();
        }
    }
    // A block longer than its picture (an earlier, larger save left its tail) keeps just the picture.
    const Bitmap8 bitmap = Bitmap8::fromBlock(log, {2, 0, 1, 0, 7, 8, 9, 9, 9}, "pic.b8");
    EXPECT_EQ(bitmap.block(), (std::vector<uint8_t>{2, 0, 1, 0, 7, 8}));
    EXPECT_EQ(bitmap.at(1, 0), 8);
}

TEST(Legacy8DrawTest, GrabAndDrawTakeOnlyThePartInsideTheClip) {
    ByteCanvas canvas(16, 12);
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            // Every pixel holds x + 16 * y, so each grabbed byte shows where it came from.
            canvas.at(x, y) = static_cast<uint8_t>(x + 16 * y);
        }
    }
    // Clip edges are inclusive, as the inside test below shows: columns 2..12, rows 3..9.
    canvas.SetClip(2, 3, 12, 9);

    // A 6 x 5 grab at (9, 7) reaches past the clip's right and bottom edges.
    Bitmap8 bitmap(6, 5);
    for (int32_t y = 0; y < 5; ++y) {
        std::fill(bitmap.row(y), bitmap.row(y) + 6, uint8_t{77});
    }
    // Only columns 9..12 and rows 7..9 lie in the clip; the rest of the bitmap keeps its 77s.
    Grab(canvas, 9, 7, bitmap);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            const bool inside = 9 + x <= 12 && 7 + y <= 9;
            EXPECT_EQ(bitmap.at(x, y), inside ? 9 + x + 16 * (7 + y) : 77) << x << "," << y;
        }
    }
    // Background bytes read back as the transparent 255 (pixel (0, 0) holds 0, the background).
    canvas.SetClip(0, 0, 15, 11);
    Bitmap8 corner(2, 1);
    Grab(canvas, 0, 0, corner);
    EXPECT_EQ(corner.at(0, 0), 255);
    EXPECT_EQ(corner.at(1, 0), 1);

    // Drawing it back up and to the left of the clip writes only the clipped part.
    canvas.fill(kBlank);
    canvas.SetClip(2, 3, 12, 9);
    // At (-1, 1) the bitmap spans columns -1..4 and rows 1..5, so only columns 2..4 and rows 3..5
    // survive the clip; canvas (x, y) takes bitmap (x + 1, y - 1).
    DrawRaw(canvas, -1, 1, bitmap);
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            const bool written = x >= 2 && x <= 4 && y >= 3 && y <= 5;
            EXPECT_EQ(canvas.at(x, y), written ? bitmap.at(x + 1, y - 1) : kBlank) << x << "," << y;
        }
    }
    EXPECT_EQ(canvas.strays, 0);
}

TEST(Legacy8DrawTest, KeyedDrawSkipsTransparentBytesAndRawDrawDoesNot) {
    Bitmap8 bitmap = patterned(4, 3);
    bitmap.at(0, 0) = 255;
    bitmap.at(2, 1) = 255;
    bitmap.at(3, 2) = 255;
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "keyed" : "raw");
        ByteCanvas canvas(8, 6);
        // The same bitmap at (2, 1) covers columns 2..5; keyed leaves the three 255 positions
        // blank, raw writes them.
        keyed ? DrawKeyed(canvas, 2, 1, bitmap) : DrawRaw(canvas, 2, 1, bitmap);
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 4; ++x) {
                const uint8_t source = bitmap.at(x, y);
                EXPECT_EQ(canvas.at(2 + x, 1 + y), keyed && source == 255 ? kBlank : source);
            }
        }
        // The columns just left and right of the bitmap stay blank.
        EXPECT_EQ(canvas.at(1, 1), kBlank);
        EXPECT_EQ(canvas.at(6, 1), kBlank);
    }
}

// Nearest-neighbour source index both scaling walks pick for destination index d of `to` from `from`.
int32_t sourceIndex(int32_t d, int32_t from, int32_t to) {
    // Computes ceil((d + 1) * from / to) - 1. For 8 -> 4, d = 0 gives 11 / 4 - 1 = 1 and d = 3
    // gives 35 / 4 - 1 = 7, so halving picks the odd source pixels.
    return ((d + 1) * from + to - 1) / to - 1;
}

TEST(Legacy8DrawTest, ScaledDrawPicksNearestSourcePixels) {
    struct Case {
        uint16_t sw;
        uint16_t sh;
        int32_t w;
        int32_t h;
    };
    // Magnify, shrink, mixed directions, equal sizes, and non-divisible ratios.
    for (const Case& c : {Case{4, 4, 4, 4}, Case{2, 3, 5, 7}, Case{8, 8, 4, 4}, Case{7, 5, 3, 2},
                          Case{3, 6, 10, 4}, Case{10, 2, 4, 9}, Case{5, 5, 13, 11}, Case{16, 16, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.w << "x" << c.h);
        ByteCanvas canvas(40, 40);
        const Bitmap8 bitmap = patterned(c.sw, c.sh);
        DrawScaled(canvas, 3, 2, c.w, c.h, bitmap);
        for (int32_t y = 0; y < 40; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                const bool inside = x >= 3 && x < 3 + c.w && y >= 2 && y < 2 + c.h;
                const uint8_t want =
                    inside ? bitmap.at(sourceIndex(x - 3, c.sw, c.w), sourceIndex(y - 2, c.sh, c.h)) : kBlank;
                // ASSERT ends the test at the first wrong pixel instead of reporting up to 1600
                // failures.
                ASSERT_EQ(canvas.at(x, y), want) << x << "," << y;
            }
        }
    }
    // Halving picks the odd source columns and rows.
    ByteCanvas canvas(8, 8);
    DrawScaled(canvas, 0, 0, 4, 4, patterned(8, 8));
    EXPECT_EQ(canvas.at(0, 0), 1 + 1 + 16 * 1);
    // Column 3 maps to source 7 and row 2 to source 5, by sourceIndex(3, 8, 4) and sourceIndex(2,
    // 8, 4).
    EXPECT_EQ(canvas.at(3, 2), 1 + 7 + 16 * 5);
}

TEST(Legacy8DrawTest, ScaledDrawSizesTransparencyAndEdges) {
    Bitmap8 bitmap = patterned(4, 4);
    bitmap.at(1, 1) = 255;
    {
        SCOPED_TRACE("zero size draws one pixel, the last source pixel");
        ByteCanvas canvas(10, 10);
        // With zero size the single pixel written is the source's last, (3, 3), and the other 99
        // stay blank.
        DrawScaled(canvas, 5, 5, 0, 0, bitmap);
        EXPECT_EQ(canvas.at(5, 5), bitmap.at(3, 3));
        EXPECT_EQ(std::count(canvas.bytes().begin(), canvas.bytes().end(), kBlank), 99);
    }
    {
        SCOPED_TRACE("transparent bytes are skipped");
        ByteCanvas canvas(10, 10);
        // Doubling maps destination 2 and 3 to source 1 ((3 * 4 + 7) / 8 - 1 = 1), so the
        // transparent source pixel (1, 1) leaves a 2 x 2 blank block.
        DrawScaled(canvas, 0, 0, 8, 8, bitmap);
        for (int32_t y = 2; y < 4; ++y) {
            for (int32_t x = 2; x < 4; ++x) {
                EXPECT_EQ(canvas.at(x, y), kBlank);
            }
        }
        EXPECT_EQ(canvas.at(1, 1), bitmap.at(0, 0));
        EXPECT_EQ(canvas.at(4, 2), bitmap.at(2, 1));
    }
    {
        SCOPED_TRACE("past the right and bottom edges the picture is squeezed");
        ByteCanvas canvas(10, 10);
        const Bitmap8 opaque = patterned(4, 4);
        // Only columns 7..9 and rows 8..9 fit, and the whole 4 x 4 picture is squeezed into that 3
        // x 2: column 2 gets source (3 * 4 + 2) / 3 - 1 = 3.
        DrawScaled(canvas, 7, 8, 8, 8, opaque);  // 3 x 2 remain
        EXPECT_EQ(canvas.at(7, 8), opaque.at(sourceIndex(0, 4, 3), sourceIndex(0, 4, 2)));
        EXPECT_EQ(canvas.at(9, 9), opaque.at(3, 3));
        EXPECT_EQ(std::count(canvas.bytes().begin(), canvas.bytes().end(), kBlank), 100 - 6);
        EXPECT_EQ(canvas.strays, 0);
    }
    {
        SCOPED_TRACE("off the top and left nothing is written outside");
        ByteCanvas canvas(10, 10);
        // Here the picture is cut, not squeezed. The destination spans -5..6 by -6..5, so canvas
        // (0, 0) is destination (5, 6) of the full 12 x 12 mapping.
        DrawScaled(canvas, -5, -6, 12, 12, bitmap);
        EXPECT_EQ(canvas.strays, 0);
        EXPECT_EQ(canvas.at(0, 0), bitmap.at(sourceIndex(5, 4, 12), sourceIndex(6, 4, 12)));
        EXPECT_EQ(canvas.at(6, 5), bitmap.at(3, 3));  // the destination ends at (-5 + 11, -6 + 11)
        EXPECT_EQ(canvas.at(7, 0), kBlank);
        EXPECT_EQ(canvas.at(0, 6), kBlank);
    }
    {
        SCOPED_TRACE("an empty bitmap draws nothing");
        ByteCanvas canvas(10, 10);
        DrawScaled(canvas, 0, 0, 5, 5, Bitmap8(0, 3));
        DrawScaled(canvas, 0, 0, 2, 2, Bitmap8(3, 0));  // a shrinking walk would read row 0
        EXPECT_EQ(std::count(canvas.bytes().begin(), canvas.bytes().end(), kBlank), 100);
    }
}

// Clip covers columns 2..8, rows 2..6; corners are inclusive, so equal corners draw one pixel.
TEST(Legacy8ShapeTest, RectangleOutlineIsClippedEdgeByEdge) {
    ByteCanvas canvas(10, 8);
    canvas.foreground = 5;
    canvas.SetClip(2, 2, 8, 6);
    // Of this outline only the left edge's rows 2..4 and the bottom edge's columns 4..8 lie in the
    // clip.
    DrawRectangle(canvas, 4, 0, 12, 4);  // top and right edges outside the clip
    DrawRectangle(canvas, 3, 5, 3, 5);   // a single pixel
    const std::vector<std::string> want = {
        "..........",  //
        "..........",  //
        "....#.....",  //
        "....#.....",  //
        "....#####.",  //
        "...#......",  //
        "..........",  //
        "..........",  //
    };
    EXPECT_EQ(canvas.picture(), want);
    EXPECT_EQ(canvas.strays, 0);
}

TEST(Legacy8ShapeTest, PolylineJoinsConsecutivePoints) {
    ByteCanvas canvas(8, 6);
    canvas.foreground = 9;
    const std::vector<Point> points = {{1, 1}, {5, 1}, {5, 4}, {2, 4}};
    // Consecutive points are joined and the last point is not joined back to the first: column 1
    // is set only on row 1.
    DrawPolyline(canvas, points);
    const std::vector<std::string> want = {
        "........",  //
        ".#####..",  //
        ".....#..",  //
        ".....#..",  //
        "..####..",  //
        "........",  //
    };
    EXPECT_EQ(canvas.picture(), want);
}

// Even-odd test of the pixel centre (px + 0.5, py + 0.5), counting the edge crossings at or left of it, in
// exact integer arithmetic (all values doubled); the reference for the fills.
bool centreInside(const std::vector<Point>& polygon, int32_t px, int32_t py) {
    // Coordinates are doubled so the centre x + 0.5 stays an integer.
    const int64_t cx2 = 2 * int64_t{px} + 1;
    const int64_t cy2 = 2 * int64_t{py} + 1;
    bool inside = false;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        // An edge counts only if its ends lie on opposite sides of the centre row. This skips
        // horizontal edges and counts a vertex shared by two edges once.
        if ((2 * a.y > cy2) == (2 * b.y > cy2)) {
            continue;
        }
        // Crossing x = a.x + (cy - a.y)(b.x - a.x) / (b.y - a.y); compare 2x with cx2 without dividing.
        int64_t dy = b.y - a.y;
        int64_t twiceOffset = (cy2 - 2 * a.y) * (b.x - a.x);
        // Making dy positive keeps the direction of the comparison after multiplying through by
        // it.
        if (dy < 0) {
            dy = -dy;
            twiceOffset = -twiceOffset;
        }
        // A crossing at or left of the centre toggles the even-odd state.
        if (2 * a.x * dy + twiceOffset <= cx2 * dy) {
            inside = !inside;
        }
    }
    return inside;
}

TEST(Legacy8ShapeTest, PolygonFillOfSquareAndConcaveShape) {
    {
        SCOPED_TRACE("square");
        ByteCanvas canvas(16, 16);
        canvas.foreground = 3;
        const std::vector<Point> square = {{2, 3}, {12, 3}, {12, 13}, {2, 13}};
        FillPolygon(canvas, square);
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                // Only pixels whose centres lie inside are filled, so the square covers columns
                // 2..11 and rows 3..12, not its right and bottom corner lines.
                EXPECT_EQ(canvas.at(x, y) == 3, x >= 2 && x < 12 && y >= 3 && y < 13) << x << "," << y;
            }
        }
    }
    {
        SCOPED_TRACE("U shape: two spans on the lower rows");
        ByteCanvas canvas(8, 8);
        canvas.foreground = 3;
        // The notch between x 3 and 5 from y 3 down leaves two spans on rows 3..6.
        const std::vector<Point> u = {{1, 1}, {7, 1}, {7, 7}, {5, 7}, {5, 3}, {3, 3}, {3, 7}, {1, 7}};
        FillPolygon(canvas, u);
        const std::vector<std::string> want = {
            "........",  //
            ".######.",  //
            ".######.",  //
            ".##..##.",  //
            ".##..##.",  //
            ".##..##.",  //
            ".##..##.",  //
            "........",  //
        };
        EXPECT_EQ(canvas.picture(), want);
    }
}

TEST(Legacy8ShapeTest, PolygonFillMatchesTheEvenOddRuleAndTheClip) {
    const std::vector<std::vector<Point>> shapes = {
        {{3, 1}, {28, 6}, {9, 22}},                                     // triangle with slanted edges
        {{15, 0}, {19, 26}, {2, 9}, {28, 9}, {11, 26}},                 // self-crossing star: hollow centre
        {{0, 0}, {29, 3}, {6, 8}, {29, 14}, {0, 24}, {12, 12}},         // concave both sides
        {{-10, -5}, {40, 2}, {35, 40}, {-3, 30}},                       // larger than the canvas
        {{5, 5}, {5, 5}, {20, 5}, {20, 5}, {20, 18}, {5, 18}, {5, 5}},  // repeated vertices
    };
    for (size_t s = 0; s < shapes.size(); ++s) {
        for (const bool clipped : {false, true}) {
            SCOPED_TRACE(testing::Message() << "shape " << s << (clipped ? " clipped" : ""));
            ByteCanvas canvas(30, 26);
            canvas.foreground = 4;
            if (clipped) {
                canvas.SetClip(4, 3, 21, 17);
            }
            FillPolygon(canvas, shapes[s]);
            for (int32_t y = 0; y < 26; ++y) {
                for (int32_t x = 0; x < 30; ++x) {
                    // With no clip set, insideClip is expected to cover the whole surface.
                    const bool inClip = canvas.insideClip(x, y);
                    ASSERT_EQ(canvas.at(x, y) == 4, inClip && centreInside(shapes[s], x, y)) << x << "," << y;
                }
            }
            EXPECT_EQ(canvas.strays, 0);
        }
    }
}

TEST(Legacy8ShapeTest, PolygonFillUsesAtMostTwentyEdges) {
    // Twenty points along a thin strip, then a point far below that would widen the shape.
    std::vector<Point> points;
    for (int32_t i = 0; i < 10; ++i) {
        points.push_back({2 + 2 * i, 2});
    }
    for (int32_t i = 9; i >= 0; --i) {
        points.push_back({2 + 2 * i, 6});
    }
    // The first twenty points form a closed strip from y 2 to y 6; the twenty-first point would
    // widen it down to y 30.
    const std::vector<Point> first20(points);
    points.push_back({10, 30});
    ByteCanvas all(32, 32);
    ByteCanvas reference(32, 32);
    FillPolygon(all, points);
    FillPolygon(reference, first20);
    // Equal bytes show the fill ignored the twenty-first point.
    EXPECT_EQ(all.bytes(), reference.bytes());
    // The canvas's default foreground is stored as its low byte.
    EXPECT_EQ(all.at(10, 4), all.foreground & 0xFF);
    EXPECT_EQ(all.at(10, 10), kBlank);
}

TEST(Legacy8ShapeTest, TriangleAndQuadrilateralFill) {
    ByteCanvas canvas(20, 20);
    canvas.foreground = 6;
    const std::vector<Point> triangle = {{1, 1}, {15, 4}, {4, 17}};
    FillTriangle(canvas, triangle[0], triangle[1], triangle[2]);
    const std::vector<Point> quad = {{12, 12}, {19, 12}, {19, 19}, {16, 15}};
    FillQuadrilateral(canvas, quad[0], quad[1], quad[2], quad[3]);
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            // Both fills must match the even-odd reference of their corner lists, taken as closed
            // polygons.
            const bool want = centreInside(triangle, x, y) || centreInside(quad, x, y);
            ASSERT_EQ(canvas.at(x, y) == 6, want) << x << "," << y;
        }
    }
}

// Half-widths of the rows of a filled circle, centre row first, or -1 where a row is not one
// contiguous span centred on cx.
std::vector<int32_t> rowHalfWidths(ByteCanvas& canvas, int32_t cx, int32_t cy, int32_t rows, int32_t sign) {
    // A row with no foreground pixel gives -2, which lets the caller find where the circle ends.
    std::vector<int32_t> halves;
    for (int32_t i = 0; i < rows; ++i) {
        // sign 1 walks down from the centre row and -1 walks up.
        const int32_t y = cy + sign * i;
        int32_t left = -1;
        int32_t right = -1;
        int32_t count = 0;
        for (int32_t x = 0; x < canvas.width; ++x) {
            if (canvas.at(x, y) == static_cast<uint8_t>(canvas.foreground)) {
                left = left < 0 ? x : left;
                right = x;
                ++count;
            }
        }
        const bool centred = count > 0 && count == right - left + 1 && cx - left == right - cx;
        halves.push_back(centred ? cx - left : (count == 0 ? -2 : -1));
    }
    return halves;
}

TEST(Legacy8ShapeTest, FilledCircleSpans) {
    {
        SCOPED_TRACE("radius 4");
        ByteCanvas canvas(11, 11);
        FillCircle(canvas, 5, 5, 4);
        const std::vector<std::string> want = {
            "...........",  //
            "....###....",  //
            "..#######..",  //
            "..#######..",  //
            ".#########.",  //
            ".#########.",  //
            ".#########.",  //
            "..#######..",  //
            "..#######..",  //
            "....###....",  //
            "...........",  //
        };
        EXPECT_EQ(canvas.picture(), want);
    }
    for (const int32_t r : {0, 1, 2, 3, 5, 10, 17, 37, 120}) {
        SCOPED_TRACE(testing::Message() << "radius " << r);
        // Two blank pixels on each side leave room to see that row r + 1 is empty.
        const int32_t size = 2 * r + 5;
        ByteCanvas canvas(size, size);
        const int32_t c = r + 2;
        FillCircle(canvas, c, c, r);
        const std::vector<int32_t> down = rowHalfWidths(canvas, c, c, r + 2, 1);
        const std::vector<int32_t> up = rowHalfWidths(canvas, c, c, r + 2, -1);
        EXPECT_EQ(down, up);  // symmetric about the centre row
        for (int32_t i = 0; i <= r; ++i) {
            // Within one pixel of the midpoint circle x^2 + y^2 <= r^2 + r.
            const auto ideal = static_cast<int32_t>(std::sqrt(static_cast<double>(r * r + r - i * i)));
            EXPECT_GE(down[i], 0) << "row " << i;
            EXPECT_LE(std::abs(down[i] - ideal), 1) << "row " << i;
        }
        EXPECT_EQ(down[r + 1], -2);  // nothing beyond the radius
        if (r > 0) {
            EXPECT_EQ(down[0], r);  // the centre row spans the full diameter
        }
    }
    ByteCanvas none(5, 5);
    // A negative radius draws nothing.
    FillCircle(none, 2, 2, -1);
    EXPECT_EQ(std::count(none.bytes().begin(), none.bytes().end(), kBlank), 25);
}

TEST(Legacy8ShapeTest, FilledCircleIsClippedToTheClipRectangle) {
    ByteCanvas whole(30, 30);
    FillCircle(whole, 8, 20, 12);
    ByteCanvas clipped(30, 30);
    clipped.SetClip(3, 12, 25, 26);
    FillCircle(clipped, 8, 20, 12);
    EXPECT_EQ(clipped.strays, 0);
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 30; ++x) {
            // Inside the clip the result must equal the unclipped circle; outside it nothing is
            // written.
            const uint8_t want = clipped.insideClip(x, y) ? whole.at(x, y) : kBlank;
            ASSERT_EQ(clipped.at(x, y), want) << x << "," << y;
        }
    }
}

TEST(Legacy8PaletteTest, FadesScaleThePaletteStepByStep) {
    ByteCanvas canvas(1, 1);
    for (size_t i = 0; i < canvas.palette.size(); ++i) {
        // Entries at multiples of 64 are 255 and the others i % 64, giving both a large value and
        // small ones to scale.
        canvas.palette[i] = static_cast<uint8_t>(i % 64 == 0 ? 255 : i % 64);
    }
    std::vector<Palette> steps;
    const auto record = [&](const Palette& p) { steps.push_back(p); };

    FadeIn(canvas, record);
    ASSERT_EQ(steps.size(), 34u);  // 0, 3, ..., 99 percent
    EXPECT_EQ(steps.front(), Palette{});
    EXPECT_EQ(steps[1][0], 255 * 3 / 100);  // 3 percent of 255
    // 255 * 51 / 100 = 130.05; integer division drops the fraction.
    EXPECT_EQ(steps[17][0], 130);           // 51 percent of 255, rounded down
    EXPECT_EQ(steps.back()[0], 252);        // 99 percent of 255
    EXPECT_EQ(steps.back()[50], 50 * 99 / 100);

    steps.clear();
    FadeOut(canvas, record);
    ASSERT_EQ(steps.size(), 34u);  // 100, 97, ..., 1 percent
    EXPECT_EQ(steps.front(), canvas.palette);
    // 255 * 97 / 100 = 247.35, truncated to 247; at 1 percent 255 becomes 2 and 50 becomes 0.
    EXPECT_EQ(steps[1][0], 247);  // 97 percent of 255
    EXPECT_EQ(steps.back()[0], 2);
    EXPECT_EQ(steps.back()[50], 0);

    FadeIn(canvas);  // the game's hook does nothing
}

class Legacy8FileTest : public ::testing::Test {
  protected:
    test::TempDir dir;
};

TEST_F(Legacy8FileTest, SaveBitmapOverwritesWithoutTruncating) {
    const std::string path = dir.file("pic.b8");
    const Bitmap8 bitmap = patterned(2, 2);

    // The file holds the four header bytes 2, 0, 2, 0 and then the pixels 1, 2, 17, 18.
    ASSERT_TRUE(SaveBitmap(bitmap, path));  // a new file
    EXPECT_EQ(test::readFile(path), std::string("\x02\x00\x02\x00\x01\x02\x11\x12", 8));

    test::writeFile(path, "0123456789AB");
    // The older 12-byte file keeps its last four bytes, since only the first 8 are overwritten.
    ASSERT_TRUE(SaveBitmap(bitmap, path));
    EXPECT_EQ(test::readFile(path), std::string("\x02\x00\x02\x00\x01\x02\x11\x12", 8) + "89AB");

    // The saved bytes read back through the whole-file loader give the picture again.
    const Bitmap8 back = Bitmap8::fromBlock(ErrorLog(), LoadWholeFile(path), path);
    EXPECT_EQ(back.block(), bitmap.block());
}

TEST_F(Legacy8FileTest, PaletteEmptyAndWholeFiles) {
    std::string content(800, '\0');
    for (size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>(i * 7);
    }
    const std::string palettePath = dir.file("colours.pal");
    test::writeFile(palettePath, content);
    Palette palette{};
    // At most 768 bytes are read from a longer file, and the count read is returned.
    EXPECT_EQ(ReadPaletteFile(palettePath, palette), 768u);
    EXPECT_EQ(std::string(palette.begin(), palette.end()), content.substr(0, 768));

    const std::string shortPath = dir.file("short.pal");
    test::writeFile(shortPath, "abc");
    Palette partial{};
    // A short file fills only the entries it holds and returns 3.
    EXPECT_EQ(ReadPaletteFile(shortPath, partial), 3u);
    EXPECT_EQ(partial[2], 'c');

    const std::string emptyPath = dir.file("empty.dat");
    test::writeFile(emptyPath, "old contents");
    // An existing file is emptied, not left as it was.
    EXPECT_TRUE(CreateEmptyFile(emptyPath));
    EXPECT_TRUE(test::pathExists(emptyPath));
    EXPECT_EQ(test::readFile(emptyPath), "");
    EXPECT_TRUE(LoadWholeFile(emptyPath).empty());

    const std::string big(40000, 'x');  // more than one read chunk
    const std::string bigPath = dir.file("big.dat");
    test::writeFile(bigPath, big + "end");
    const std::vector<uint8_t> loaded = LoadWholeFile(bigPath);
    EXPECT_EQ(std::string(loaded.begin(), loaded.end()), big + "end");
}

TEST_F(Legacy8FileTest, OpenFailuresAreReportedAndTheProcessCarriesOn) {
    const std::string missing = dir.file("no/such/folder/file");
    // Each helper prints "Error: " and the system's message for the failed open to standard error.
    const std::string expectedLine = std::string("Error: ") + std::strerror(ENOENT) + "\n";
    Palette palette{};
    palette[0] = 42;

    testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadWholeFile(missing).empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expectedLine);

    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadPaletteFile(missing, palette), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expectedLine);
    // A failed read leaves the palette untouched.
    EXPECT_EQ(palette[0], 42);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveBitmap(Bitmap8(1, 1), missing));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expectedLine);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(CreateEmptyFile(missing));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expectedLine);
    // The failed create must not leave a file behind.
    EXPECT_FALSE(test::pathExists(missing));
}

// The kit on the game's own canvas: 16-bit pixels reached through the frame buffer's row table.
TEST(Legacy8ScreenTest, KitDrawsThroughTheScreenCanvasSlots) {
    constexpr int32_t kWidth = 24;
    constexpr int32_t kHeight = 16;
    constexpr int32_t kPitch = 32;  // rows further apart than the width, like a display surface
    // Each pixel starts as 0x1111, so any pixel left untouched by the drawing still shows it.
    std::vector<uint16_t> pixels(kPitch * kHeight, 0x1111);
    FrameBuffer frame;
    for (int32_t y = 0; y < kHeight; ++y) {
        // The row table points into the buffer every kPitch pixels.
        frame.rows[y] = pixels.data() + y * kPitch;
    }
    frame.pitchPixels = kPitch;
    ErrorLog log;
    BlockAllocator blocks(log);
    MemoryDisplay display(frame, blocks);
    ScreenCanvas canvas(frame, display, pixels.data(), kWidth, kHeight);
    canvas.foreground = 0xBEEF;

    // Row 8 of this circle spans columns 14..26 and is cut at column 23, the last inside the
    // width.
    FillCircle(canvas, 20, 8, 6);  // reaches past the right edge
    Bitmap8 bitmap = patterned(3, 2);
    bitmap.at(1, 0) = 255;
    // The 255 byte at bitmap (1, 0) is keyed out, so pixel (3, 3) keeps 0x1111.
    DrawKeyed(canvas, 2, 3, bitmap);

    EXPECT_EQ(pixels[8 * kPitch + 14], 0xBEEF);
    EXPECT_EQ(pixels[8 * kPitch + 23], 0xBEEF);
    EXPECT_EQ(pixels[8 * kPitch + 24], 0x1111);  // the padding beyond the width stays untouched
    EXPECT_EQ(pixels[8 * kPitch + 13], 0x1111);
    EXPECT_EQ(pixels[3 * kPitch + 2], bitmap.at(0, 0));  // bytes become zero-extended pixels
    EXPECT_EQ(pixels[3 * kPitch + 3], 0x1111);
    EXPECT_EQ(pixels[4 * kPitch + 4], bitmap.at(2, 1));
}

}  // namespace
}  // namespace ch::legacy8
