/*
 * Exercises the software canvas and the pixel helpers beside it: clipping, rectangle fills, lines,
 * scaled image drawing, word fills, 5-6-5 widening, colour packing and the one-pass wide scaler.
 * CanvasTest builds a ScreenCanvas over a MemoryDisplay and then reads the FrameBuffer rows
 * directly, so each check compares the stored 16-bit values. RecordingCanvas overrides PutPixel to
 * log coordinates, which shows exactly which points the generic line primitives plot without any
 * frame buffer. Scaled drawing is checked against scaleWalk and against the plain nearest-source
 * rule, not against tables written out by hand.
 */
#include "graphics/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "base/memory.h"
#include "graphics/display.h"
#include "graphics/scale_walk.h"

namespace ch {
namespace {

// A canvas over the memory display, as the game builds it.
class CanvasTest : public ::testing::Test {
  protected:
    // Members are built top to bottom, and each needs the ones above it: blocks takes the log, and
    // display takes the frame and blocks. Reordering them would pass objects on before they are
    // constructed. Destruction runs in reverse, so the canvas goes first.
    ErrorLog log;
    BlockAllocator blocks{log};
    FrameBuffer frame;
    MemoryDisplay display{frame, blocks};
    std::unique_ptr<ScreenCanvas> canvas;

    // Sets a 16-bit mode of w by h and wraps the returned base in a new canvas. It then opens the
    // clip to the whole canvas and clears it to 0, so every test starts from an all-zero frame.
    // Calling it again replaces the previous canvas.
    void make(int32_t w, int32_t h) {
        uint16_t* base = display.SetVideoMode(w, h, 16);
        canvas = std::make_unique<ScreenCanvas>(frame, display, base, w, h);
        canvas->SetClip(0, 0, w, h);
        canvas->foreground = 0;
        canvas->background = 0;
        canvas->Clear();
    }
    void SetUp() override { make(32, 24); }
    // Reads from the frame's row table, bypassing the canvas, with x as the column and y as the
    // row.
    uint16_t at(int x, int y) const { return frame.rows[y][x]; }
    // Counts over the canvas's full size, not just the clip, so a write that leaks outside the
    // clip still changes the count.
    int count(uint16_t colour) const {
        int n = 0;
        for (int y = 0; y < canvas->height; ++y) {
            for (int x = 0; x < canvas->width; ++x) {
                n += at(x, y) == colour ? 1 : 0;
            }
        }
        return n;
    }
    // Pixel i holds i, so a drawn value names the source index it came from. In a 64-wide image,
    // value 3*64+5 came from row 3, column 5.
    Image* image(int16_t w, int16_t h, uint16_t flags) {
        Image* img = CreateImage(blocks, w, h, flags);
        for (int i = 0; i < w * h; ++i) {
            img->pixels[i] = static_cast<uint16_t>(i);
        }
        return img;
    }
};

// A canvas that records the pixels its generic primitives plot.
class RecordingCanvas : public Canvas {
  public:
    RecordingCanvas() { SetSize(320, 200, 2); }
    // Keeps only the coordinates, in plotting order, so tests can check both order and repeats;
    // the colour is dropped.
    void PutPixel(int32_t x, int32_t y, uint16_t) override { plotted.emplace_back(x, y); }
    std::vector<std::pair<int32_t, int32_t>> plotted;
};

// Each case checks that the clip fields and rasterClip agree. A far corner below 2 falls back to
// 31 and 23. Corners off the canvas clamp to 0 and to the last column and row, and a start at or
// past the canvas size gives the full canvas. Swapped x corners are exchanged with their y values
// carried along, so (20,3,10,15) yields left 10, top 15, right 20, bottom 3.
TEST_F(CanvasTest, SetClipThresholdsAndSwappedCorners) {
    struct Case {
        int32_t x1, y1, x2, y2;
        int32_t left, top, right, bottom;
    };
    const Case cases[] = {
        {0, 0, 1, 1, 0, 0, 31, 23},  // below 2 falls back to the last column and row
        {0, 0, 2, 2, 0, 0, 2, 2},       {-5, -5, 40, 30, 0, 0, 31, 23},
        {20, 3, 10, 15, 10, 15, 20, 3},  // corners exchanged, y values follow their corners
        {4, 5, 10, 11, 4, 5, 10, 11},   {32, 24, 33, 25, 0, 0, 31, 23},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canvas->SetClip(c.x1, c.y1, c.x2, c.y2), 1);
        EXPECT_EQ(canvas->clipLeft, c.left) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
        EXPECT_EQ(canvas->clipTop, c.top) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
        EXPECT_EQ(canvas->clipRight, c.right) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
        EXPECT_EQ(canvas->clipBottom, c.bottom) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
        EXPECT_EQ(canvas->rasterClip.left, c.left);
        EXPECT_EQ(canvas->rasterClip.right, c.right);
        EXPECT_EQ(canvas->rasterClip.top, c.top);
        EXPECT_EQ(canvas->rasterClip.bottom, c.bottom);
    }
}

// The clip spans columns 4..10 and rows 4..8, both inclusive. A rectangle entirely outside it
// writes nothing, and one from 0,0 to 5,5 writes only the 2 by 2 corner inside. Clear fills the
// clip with background: 7 columns by 5 rows is 35 pixels. It overwrites the earlier fill, leaves
// column 11 at 0 and does not change foreground.
TEST_F(CanvasTest, FillRectAndClearStayInsideTheClip) {
    canvas->SetClip(4, 4, 10, 8);
    canvas->foreground = 7;
    canvas->FillRect(20, 20, 30, 22);  // entirely outside
    EXPECT_EQ(count(7), 0);
    canvas->FillRect(0, 0, 5, 5);  // partly outside: only (4..5, 4..5)
    EXPECT_EQ(count(7), 4);
    EXPECT_EQ(at(4, 4), 7);
    EXPECT_EQ(at(5, 5), 7);

    canvas->background = 9;
    canvas->Clear();
    EXPECT_EQ(count(9), 7 * 5);
    EXPECT_EQ(at(4, 4), 9);
    EXPECT_EQ(at(10, 8), 9);
    EXPECT_EQ(at(11, 8), 0);
    EXPECT_EQ(canvas->foreground, 7);
}

// The wide fill: every start alignment and length round its store width, for a value whose two bytes match
// (one byte fill) and one whose bytes differ; the entries beside the run keep what they held.
TEST(FillWords, WritesExactlyTheRun) {
    for (const uint16_t value : {uint16_t{0}, uint16_t{0xFFFF}, uint16_t{0x1234}, uint16_t{0x00FF}}) {
        for (size_t start = 0; start < 6; ++start) {
            for (size_t count = 0; count < 21; ++count) {
                // Every entry starts at 0xA5A6, which none of the tested values equals, so any
                // write outside [start, start + count) is caught; a count of 0 must write nothing.
                std::vector<uint16_t> entries(32, 0xA5A6);
                fillWords(entries.data() + start, count, value);
                for (size_t i = 0; i < entries.size(); ++i) {
                    const bool inside = i >= start && i < start + count;
                    ASSERT_EQ(entries[i], inside ? value : 0xA5A6) << value << " " << start << " " << count;
                }
            }
        }
    }
}

// Every 5-6-5 value, at every offset the wide loop and its tail can take it.
TEST(Widen565, RepeatsEachChannelsTopBitsBelowIt) {
    // Seven spare entries let the offset runs read 65536 inputs each. The cast wraps the values,
    // so every offset still covers every 16-bit value once, only rotated.
    std::vector<uint16_t> in(65536 + 7);
    for (size_t i = 0; i < in.size(); ++i) {
        in[i] = static_cast<uint16_t>(i);
    }
    // Offset 0 starts aligned while 3 and 7 do not, so both the wide loop's start and its tail see
    // data.
    for (const size_t offset : {size_t{0}, size_t{3}, size_t{7}}) {
        std::vector<uint32_t> out(65536, 0);
        widen565(in.data() + offset, out.data(), 65536);
        for (uint32_t i = 0; i < 65536; ++i) {
            const uint32_t p = in[offset + i];
            const uint32_t r = (p >> 11) * 255 / 31;
            const uint32_t g = ((p >> 5) & 63) * 255 / 63;
            const uint32_t b = (p & 31) * 255 / 31;
            const uint32_t got = out[i];
            // Alpha must be 0xFF for every value, whatever the colour.
            ASSERT_EQ(got >> 24, 0xFFU) << p;
            // Repeating the bits is within one step of the exact scaling, and exact at both ends.
            ASSERT_LE(std::abs(static_cast<int>((got >> 16) & 0xFF) - static_cast<int>(r)), 1) << p;
            ASSERT_LE(std::abs(static_cast<int>((got >> 8) & 0xFF) - static_cast<int>(g)), 1) << p;
            ASSERT_LE(std::abs(static_cast<int>(got & 0xFF) - static_cast<int>(b)), 1) << p;
            // The top bits of each widened channel must equal the source channel exactly: red in
            // bits 19..23, green in 10..15 and blue in 3..7.
            ASSERT_EQ((got >> 19) & 31, p >> 11) << p;
            ASSERT_EQ((got >> 10) & 63, (p >> 5) & 63) << p;
            ASSERT_EQ((got >> 3) & 31, p & 31) << p;
        }
        if (offset == 0) {
            EXPECT_EQ(out[0], 0xFF000000U);
            EXPECT_EQ(out[0xFFFF], 0xFFFFFFFFU);
        }
    }
}

// From (0,0) to (10,3), x is the major axis: 11 distinct points, with the end point plotted a
// second time, so the walk lands exactly on (10,3). Reversed, the line still ends on its given end
// point. With the clip at columns 0..5, no plotted x passes 5.
TEST(CanvasLine, FixedPointLineEndsExactlyAtItsEndPoint) {
    RecordingCanvas c;
    c.Line(0, 0, 10, 3, 1);
    ASSERT_EQ(c.plotted.size(), 12u) << "11 points, the end point plotted twice";
    EXPECT_EQ(c.plotted.front(), std::make_pair(0, 0));
    EXPECT_EQ(c.plotted[10], std::make_pair(10, 3));
    EXPECT_EQ(c.plotted[11], std::make_pair(10, 3));
    const std::set<std::pair<int32_t, int32_t>> distinct(c.plotted.begin(), c.plotted.end());
    EXPECT_EQ(distinct.size(), 11u);

    RecordingCanvas back;
    back.Line(10, 3, 0, 0, 1);
    EXPECT_EQ(back.plotted.back(), std::make_pair(0, 0));

    RecordingCanvas clipped;
    clipped.SetClip(0, 0, 5, 199);
    clipped.Line(0, 0, 10, 3, 1);
    for (const auto& p : clipped.plotted) {
        EXPECT_LE(p.first, 5);
    }
}

TEST(CanvasLine, SteppedLineStartsItsErrorAtTheMinorExtent) {
    RecordingCanvas c;
    c.LineStepped(0, 0, 4, 1, 1);
    // e starts at 1 and reaches 4 (= ax) after three steps, so y moves at x = 3.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}};
    EXPECT_EQ(c.plotted, expected);

    RecordingCanvas steep;
    // In a steep line y is the major axis: four points from y 0 to y 3, ending on (1,3).
    steep.LineStepped(0, 0, 1, 3, 1);
    EXPECT_EQ(steep.plotted.back(), std::make_pair(1, 3));
    EXPECT_EQ(steep.plotted.size(), 4u);
}

// Halving 64 by 64 to 32 by 32: target (x, y) shows source (2x+1, 2y+1). For example, target (0,0)
// gets value 65, which is row 1, column 1. Column 32 stays at 0.
TEST_F(CanvasTest, DrawImageHalvingTakesTheOddRowsAndColumns) {
    make(64, 64);
    Image* img = image(64, 64, 0);
    canvas->DrawImage(0, 0, img, 32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(at(x, y), (2 * y + 1) * 64 + (2 * x + 1)) << x << "," << y;
        }
    }
    EXPECT_EQ(at(32, 0), 0);
    FreeImage(blocks, img);
}

// Drawing 2 by 2 at 4 by 4 turns each source pixel into a 2 by 2 block starting at (1,1). Near the
// right edge, the 8-pixel row is squeezed into the 4 columns left rather than cropped, so those
// columns show 1, 3, 5 and 7. A zero size still draws one pixel, the source's last value 7.
TEST_F(CanvasTest, DrawImageMagnifiesEqualCopiesAndSqueezesAtTheEdge) {
    Image* img = image(2, 2, 0);
    canvas->DrawImage(1, 1, img, 4, 4);  // each pixel becomes a 2 x 2 block
    EXPECT_EQ(at(1, 1), 0);
    EXPECT_EQ(at(2, 2), 0);
    EXPECT_EQ(at(3, 1), 1);
    EXPECT_EQ(at(4, 2), 1);
    EXPECT_EQ(at(1, 3), 2);
    EXPECT_EQ(at(4, 4), 3);
    EXPECT_EQ(at(5, 5), 0);

    canvas->Clear();
    Image* wide = image(8, 1, 0);
    canvas->DrawImage(28, 0, wide, 8, 1);  // 4 columns left: the whole picture squeezed into them
    EXPECT_EQ(at(28, 0), 1);
    EXPECT_EQ(at(29, 0), 3);
    EXPECT_EQ(at(30, 0), 5);
    EXPECT_EQ(at(31, 0), 7);

    canvas->Clear();
    canvas->DrawImage(5, 5, wide, 0, 0);  // zero size draws one pixel
    EXPECT_EQ(count(0), 32 * 24 - 1);
    EXPECT_EQ(at(5, 5), 7);
    FreeImage(blocks, wide);
    FreeImage(blocks, img);
}

// DrawImage against the shared nearest-neighbour walk pixel by pixel, for pictures made larger, smaller,
// larger one way and smaller the other, and cut at the canvas edge; a transparent picture keeps what lies
// under its zero pixels.
TEST_F(CanvasTest, DrawImageTakesThePixelsTheScaleWalkChooses) {
    struct Case {
        int16_t iw, ih;
        int32_t x, y, w, h;
        uint16_t flags;
    };
    const Case cases[] = {{5, 3, 0, 0, 13, 7, 0},  {13, 7, 2, 1, 5, 3, 0},    {7, 9, 3, 0, 7, 20, 8},
                          {20, 4, 0, 2, 3, 11, 8}, {9, 9, 25, 20, 17, 10, 0}, {6, 5, 1, 1, 30, 2, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iw << "x" << c.ih << " to " << c.w << "x" << c.h);
        canvas->foreground = 0x4321;
        // Filling the whole canvas with 0x4321 first tells drawn pixels apart from pixels left
        // unwritten or kept under transparent zeros.
        canvas->FillRect(0, 0, 31, 23);
        Image* img = image(c.iw, c.ih, c.flags);
        if (c.flags == 8) {  // transparent margins left and right, a hole, and a row with nothing
            for (int i = 0; i < c.iw * c.ih; ++i) {
                const int column = i % c.iw;
                const bool clear = column < 2 || column == c.iw - 1 || column == c.iw / 2 || i / c.iw == 1;
                img->pixels[i] = clear ? 0 : img->pixels[i];
            }
        }
        canvas->DrawImage(c.x, c.y, img, c.w, c.h);
        std::vector<uint16_t> expected(32 * 24, 0x4321);
        // The expected area is cut to what fits from the draw origin, and the walk is run for that
        // cut size. This matches DrawImage, which fits the whole picture into the remaining
        // columns and rows instead of cropping it.
        const int w = std::min(c.w, 32 - c.x);
        const int h = std::min(c.h, 24 - c.y);
        // The first callback accepts every target column. The second maps each target cell to its
        // source cell and records that pixel, skipping zeros only when flags is 8.
        scaleWalk(
            c.iw, c.ih, w, h, [](int64_t) { return true; },
            [&](int64_t column, int64_t row, int64_t sourceColumn, int64_t sourceRow) {
                const uint16_t pixel = img->pixels[sourceRow * c.iw + sourceColumn];
                if (c.flags != 8 || pixel != 0) {
                    expected[static_cast<size_t>((c.y + row) * 32 + c.x + column)] = pixel;
                }
            });
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 32; ++x) {
                ASSERT_EQ(at(x, y), expected[static_cast<size_t>(y * 32 + x)]) << x << "," << y;
            }
        }
        FreeImage(blocks, img);
    }
}

// Transparency depends on flags equalling 8, not on one bit being set. Values 9 and 0x408 also
// have that bit set, yet they draw pixel 0 as opaque.
TEST_F(CanvasTest, OnlyFlagsEqualToEightMakeZeroTransparent) {
    for (const uint16_t flags : {uint16_t{8}, uint16_t{9}, uint16_t{0x408}, uint16_t{0}}) {
        canvas->foreground = 0x1234;
        canvas->FillRect(0, 0, 31, 23);
        Image* img = image(2, 1, flags);  // pixels 0 and 1
        canvas->DrawImage(0, 0, img, 2, 1);
        EXPECT_EQ(at(0, 0), flags == 8 ? 0x1234 : 0) << "flags " << flags;
        EXPECT_EQ(at(1, 0), 1);
        FreeImage(blocks, img);
    }
}

// In the table, ScaleX is the width over 320, and ScaleXFixed is ScaleX times 4096 cut down to an
// integer. For example, 1024 wide gives 3.2 and 13107, from 13107.2. In each row here ScaleY
// equals ScaleX, including 320 by 200, which gives 1.0.
TEST_F(CanvasTest, ScaleFactorsFollowTheCanvasSize) {
    struct Case {
        int32_t w, h;
        double sx, sy;
        int16_t fixed;
    };
    const Case cases[] = {{320, 200, 1.0, 1.0, 4096}, {320, 240, 1.0, 1.0, 4096},
                          {640, 480, 2.0, 2.0, 8192}, {800, 600, 2.5, 2.5, 10240},
                          {160, 120, 0.5, 0.5, 2048}, {1024, 768, 3.2, 3.2, 13107}};
    for (const Case& c : cases) {
        make(c.w, c.h);
        EXPECT_DOUBLE_EQ(canvas->ScaleX, c.sx) << c.w;
        EXPECT_DOUBLE_EQ(canvas->ScaleY, c.sy) << c.h;
        EXPECT_EQ(canvas->ScaleXFixed, c.fixed) << c.w;
    }
}

// PackColor keeps each channel's top bits. White packs to 0xFFFF in 5-6-5 and to 0x7FFF in 5-5-5.
// Green 0xC0 becomes 6-bit 48 at bit 5, which is 0x0600, or 5-bit 24 at bit 5, which is 0x0300.
// ConvertImageTo555 rewrites pixels in place, so 0xF800 red becomes 0x7C00.
TEST(PixelFormats, PackingAndTheFiveFiveFiveConversion) {
    EXPECT_EQ(PackColor(PixelFormat::Rgb565, 0xFFFFFF), 0xFFFF);
    EXPECT_EQ(PackColor(PixelFormat::Rgb555, 0xFFFFFF), 0x7FFF);
    EXPECT_EQ(PackColor(PixelFormat::Rgb565, 0x00C000), 0x0600);
    EXPECT_EQ(PackColor(PixelFormat::Rgb555, 0x00C000), 0x0300);
    ErrorLog log;
    BlockAllocator blocks(log);
    Image* img = CreateImage(blocks, 2, 1, 0);
    img->pixels[0] = 0xFFFF;
    img->pixels[1] = 0xF800;
    ConvertImageTo555(*img);
    EXPECT_EQ(img->pixels[0], 0x7FFF);
    EXPECT_EQ(img->pixels[1], 0x7C00);
    FreeImage(blocks, img);
    // For 5-6-5 the named colours must give glyphKey 0, white text, and an olive equal to
    // PackColor of the same RGB.
    const NamedColors colors = NamedColors::build(PixelFormat::Rgb565);
    EXPECT_EQ(colors.glyphKey, 0);
    EXPECT_EQ(colors.text, 0xFFFF);
    EXPECT_EQ(colors.olive, PackColor(PixelFormat::Rgb565, 0x808000));
}

// The one-pass stretch against the plain rule, pixel by pixel: target pixel (x, y) shows source pixel
// (x * w / W, y * h / H), widened, after the colour table. Same, double and other widths, taller and
// shorter, odd sizes for the wide loops' tails; nothing beside the target area is written.
TEST(WideScaler, ShowsTheNearestSourcePixelEverywhere) {
    struct Case {
        int sw, sh, tw, th;
        bool colours;
    };
    const Case cases[] = {
        {320, 200, 640, 480, false}, {320, 240, 320, 240, true},  {13, 7, 26, 15, false},
        {13, 7, 40, 9, true},        {320, 200, 533, 400, false}, {64, 48, 31, 20, false},
    };
    // Each value maps to itself XOR 0x5A5A, which changes every value, so a case that skipped the
    // table would fail.
    std::vector<uint16_t> colours(65536);
    for (size_t i = 0; i < colours.size(); ++i) {
        colours[i] = static_cast<uint16_t>(i ^ 0x5A5A);
    }
    WideScaler scaler;  // one scaler for every case, as the display keeps one
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.tw << "x" << c.th);
        // The source and target pitches are padded past their widths. This checks that rows are
        // stepped by pitch, and the target's padding columns must stay kUntouched.
        const int sourcePitch = c.sw + 5;
        std::vector<uint16_t> source(static_cast<size_t>(sourcePitch) * c.sh);
        for (size_t i = 0; i < source.size(); ++i) {
            // Neighbouring source pixels get differing values, so reading one column or row off
            // shows up.
            source[i] = static_cast<uint16_t>(i * 2654435761U >> 7);
        }
        const int targetPitch = c.tw + 3;
        constexpr uint32_t kUntouched = 0x12345678;
        std::vector<uint32_t> target(static_cast<size_t>(targetPitch) * c.th, kUntouched);
        scaler.draw({source.data(), sourcePitch, c.sw, c.sh}, {target.data(), targetPitch, c.tw, c.th},
                    c.colours ? colours.data() : nullptr);
        int wrong = 0;
        for (int y = 0; y < c.th; ++y) {
            for (int x = 0; x < targetPitch; ++x) {
                uint32_t expected = kUntouched;
                if (x < c.tw) {
                    // The expected source column is x * sw / tw in integer division. For example,
                    // 13 wide drawn at 26: x = 5 reads column 2.
                    uint16_t p = source[static_cast<size_t>(y * c.sh / c.th) * sourcePitch + x * c.sw / c.tw];
                    p = c.colours ? colours[p] : p;
                    widen565(&p, &expected, 1);
                }
                const uint32_t got = target[static_cast<size_t>(y) * targetPitch + x];
                // Only the first three mismatches are reported, while wrong still counts them all.
                if (got != expected && ++wrong <= 3) {
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << got << " not "
                                  << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace ch
