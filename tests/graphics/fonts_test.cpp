#include "graphics/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "formats/archive.h"
#include "graphics/canvas.h"
#include "support/temp_dir.h"

namespace ch {
namespace {

// The canvas only carries the layout metrics for text, so the bare base is enough here.
class TextCanvas final : public Canvas {};

constexpr uint16_t kUntouched = 0xABCD;

// Sheet pixel at (x, y): mostly a value that tells the position, every fifth one the key colour 0.
uint16_t sheetPixel(int32_t x, int32_t y) {
    if ((x * 7 + y * 3) % 5 == 0) {
        return 0;
    }
    return static_cast<uint16_t>(1 + (x + y * 391) % 65000);
}

// A sprite entry (18-byte header, then little-endian pixels) of a w x h sheet; byteCount may claim less.
std::vector<uint8_t> sheetBytes(int16_t w, int16_t h) {
    Image header;
    header.width = w;
    header.height = h;
    header.byteCount = int32_t{w} * h * 2;
    std::vector<uint8_t> bytes(kImageFileHeaderSize);
    writeImageHeader(header, bytes.data());
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint16_t p = sheetPixel(x, y);
            bytes.push_back(static_cast<uint8_t>(p));
            bytes.push_back(static_cast<uint8_t>(p >> 8));
        }
    }
    return bytes;
}

// Smallest sheets that hold every glyph of FONT1 and FONT2.
constexpr int16_t kFont1Width = 390;
constexpr int16_t kFont1Height = 260;
constexpr int16_t kFont2Width = 195;
constexpr int16_t kFont2Height = 131;

class FontsTest : public ::testing::Test {
  protected:
    // An archive holding the two sheets (or replacements for them).
    ResourceArchive& archiveWith(std::vector<ArchiveItem> items) {
        const std::string path = dir.file("fonts.res");
        WriteArchive(log, path, items);
        archive = std::make_unique<ResourceArchive>(blocks, log, path);
        return *archive;
    }
    ResourceArchive& standardArchive() {
        return archiveWith({{"FONT1", sheetBytes(kFont1Width, kFont1Height)},
                            {"FONT2", sheetBytes(kFont2Width, kFont2Height)}});
    }

    // A destination picture filled with kUntouched; freed with the fixture.
    Image& image(int16_t w, int16_t h) {
        Image* made = CreateImage(blocks, w, h, 0);
        images.push_back(made);
        std::fill(made->pixels, made->pixels + int32_t{w} * h, kUntouched);
        return *made;
    }

    // What the picture must hold after the given glyphs were drawn at the given pen positions.
    struct Placed {
        unsigned char c;
        int32_t x;
        int32_t y;
    };
    std::vector<uint16_t> expected(const Image& target, std::vector<Placed> placed) const {
        std::vector<uint16_t> pixels(static_cast<size_t>(target.width) * target.height, kUntouched);
        for (const Placed& p : placed) {
            const GlyphRecord& g = fonts.glyph(p.c);
            for (int32_t row = 0; row < g.height; ++row) {
                for (int32_t column = 0; column < g.width; ++column) {
                    const int32_t x = p.x + column;
                    const int32_t y = p.y + row;
                    const uint16_t value = sheetPixel(g.x + column, g.y + row);
                    if (x >= 0 && y >= 0 && x < target.width && y < target.height && value != 0) {
                        pixels[static_cast<size_t>(y) * target.width + x] = value;
                    }
                }
            }
        }
        return pixels;
    }
    static std::vector<uint16_t> pixelsOf(const Image& target) {
        return {target.pixels, target.pixels + int32_t{target.width} * target.height};
    }

    void TearDown() override {
        for (Image* made : images) {
            FreeImage(blocks, made);
        }
    }

    test::TempDir dir;
    ErrorLog log;
    BlockAllocator blocks{log};
    std::unique_ptr<ResourceArchive> archive;
    Fonts fonts;
    TextCanvas canvas;
    std::vector<Image*> images;
};

TEST_F(FontsTest, SelectFontLoadsTheSheetAndSetsTheCanvasMetrics) {
    ResourceArchive& res = standardArchive();
    struct Case {
        int which;
        const char* name;
        uint16_t advance;
        uint16_t lineHeight;
    };
    for (const Case& c : {Case{1, "FONT1", 40, 38}, Case{2, "FONT2", 20, 19}, Case{0, "FONT2", 20, 19},
                          Case{7, "FONT2", 20, 19}, Case{1, "FONT1", 40, 38}}) {
        SCOPED_TRACE(c.which);
        SelectFont(fonts, canvas, res, PixelFormat::Rgb565, c.which);
        EXPECT_EQ(fonts.current().name, c.name);
        EXPECT_EQ(fonts.current().sheet, res.Resident(c.name));
        EXPECT_EQ(canvas.advance, c.advance);
        EXPECT_EQ(canvas.lineHeight, c.lineHeight);
        EXPECT_EQ(FontSpacing(fonts), 1);
    }
}

TEST_F(FontsTest, GlyphMetricsFollowTheCurrentFont) {
    ResourceArchive& res = standardArchive();
    SelectFont(fonts, canvas, res, PixelFormat::Rgb565, 1);
    EXPECT_EQ(GlyphWidth(fonts, 'W'), 40);
    EXPECT_EQ(GlyphHeight(fonts, 'q'), 38);
    EXPECT_EQ(GlyphWidth(fonts, 'Z'), 25);
    EXPECT_EQ(GlyphWidth(fonts, '\r'), 0);
    EXPECT_EQ(GlyphWidth(fonts, 0xC0), 0);

    SelectFont(fonts, canvas, res, PixelFormat::Rgb565, 2);
    EXPECT_EQ(GlyphWidth(fonts, 'W'), 20);
    EXPECT_EQ(GlyphHeight(fonts, 'g'), 20);
    EXPECT_EQ(GlyphWidth(fonts, 'Z'), 0);  // the small font has no capital Z
    EXPECT_EQ(GlyphHeight(fonts, 'Z'), 0);
    EXPECT_EQ(fonts.glyph('Y').x, 182);
}

TEST_F(FontsTest, SheetsThatCannotHoldTheGlyphsAreRefused) {
    struct Case {
        const char* label;
        int which;
        int16_t w;
        int16_t h;
        const char* name;
    };
    for (const Case& c : {Case{"one column short", 1, kFont1Width - 1, kFont1Height, "FONT1"},
                          Case{"one row short", 1, kFont1Width, kFont1Height - 1, "FONT1"},
                          Case{"small sheet for the large font", 1, kFont2Width, kFont2Height, "FONT1"},
                          Case{"one column short", 2, kFont2Width - 1, kFont2Height, "FONT2"},
                          Case{"one row short", 2, kFont2Width, kFont2Height - 1, "FONT2"},
                          Case{"empty sheet", 2, 0, 0, "FONT2"}}) {
        SCOPED_TRACE(c.label);
        Fonts fresh;
        TextCanvas target;
        ResourceArchive& res = archiveWith({{c.name, sheetBytes(c.w, c.h)}});
        try {
            SelectFont(fresh, target, res, PixelFormat::Rgb565, c.which);
            ADD_FAILURE() << "the sheet was accepted";
        } catch (const GameError& e) {
            EXPECT_NE(e.text().find(c.name), std::string::npos) << e.text();
        }
        // Nothing of the refused font was taken over.
        EXPECT_EQ(fresh.font(c.which).sheet, nullptr);
        EXPECT_EQ(target.advance, 0);
        EXPECT_EQ(target.lineHeight, 0);
    }
}

TEST_F(FontsTest, PixelDataShorterThanTheSheetSizeIsRefused) {
    // A picture whose header promises a full sheet while its pixel data holds less.
    Image* sheet =
        CreateImageBytes(blocks, kFont2Width, kFont2Height, 0, kFont2Width * (kFont2Height - 1) * 2);
    images.push_back(sheet);
    EXPECT_THROW(fonts.useSheet(log, canvas, 2, sheet), GameError);
    EXPECT_THROW(fonts.useSheet(log, canvas, 1, nullptr), GameError);
    EXPECT_EQ(fonts.font(2).sheet, nullptr);
}

TEST_F(FontsTest, MissingSheetIsAnError) {
    ResourceArchive& res = archiveWith({{"FONT2", sheetBytes(kFont2Width, kFont2Height)}});
    EXPECT_THROW(SelectFont(fonts, canvas, res, PixelFormat::Rgb565, 1), GameError);
}

TEST_F(FontsTest, DrawGlyphCopiesTheRectangleAndSkipsTheKeyColour) {
    SelectFont(fonts, canvas, standardArchive(), PixelFormat::Rgb565, 1);
    Image& target = image(60, 50);
    DrawGlyph(fonts, target, 7, 5, 'Q');
    EXPECT_EQ(pixelsOf(target), expected(target, {{'Q', 7, 5}}));
    // The sheet's key pixels inside the glyph are the ones left as they were.
    int keyPixels = 0;
    int untouched = 0;
    for (int32_t row = 0; row < 35; ++row) {
        for (int32_t column = 0; column < 29; ++column) {
            keyPixels += sheetPixel(91 + column, 138 + row) == 0 ? 1 : 0;
            untouched += target.pixels[(5 + row) * 60 + 7 + column] == kUntouched ? 1 : 0;
        }
    }
    EXPECT_GT(keyPixels, 0);
    EXPECT_EQ(untouched, keyPixels);
}

TEST_F(FontsTest, DrawGlyphNeverWritesOutsideTheImage) {
    SelectFont(fonts, canvas, standardArchive(), PixelFormat::Rgb565, 1);
    struct Case {
        int32_t x;
        int32_t y;
    };
    // 'W' is 40 x 29; each position puts part of it outside a 24 x 20 picture.
    for (const Case& c :
         {Case{-5, -3}, Case{10, 8}, Case{-30, 12}, Case{20, -25}, Case{100, 100}, Case{-100, 0}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Image& target = image(24, 20);
        DrawGlyph(fonts, target, c.x, c.y, 'W');
        EXPECT_EQ(pixelsOf(target), expected(target, {{'W', c.x, c.y}}));
        EXPECT_EQ(target.width, 24);  // the header in front of the pixels is intact
        EXPECT_EQ(target.byteCount, 24 * 20 * 2);
    }
    // A picture whose pixel data holds fewer rows than its height claims: only the held rows are written
    // (the sanitizer reports any write past the block).
    Image* shortImage = CreateImageBytes(blocks, 24, 20, 0, 24 * 5 * 2);
    images.push_back(shortImage);
    std::fill(shortImage->pixels, shortImage->pixels + 24 * 5, kUntouched);
    DrawGlyph(fonts, *shortImage, 0, 0, 'W');
    EXPECT_NE(shortImage->pixels[24 * 4 + 1], kUntouched);
}

TEST_F(FontsTest, DrawingBeforeAnyFontIsSelectedPlacesNothing) {
    Image& target = image(50, 40);
    const TextPen pen = DrawStringToImage(fonts, canvas, target, 0, 0, "AB");
    EXPECT_EQ(pixelsOf(target), expected(target, {}));
    EXPECT_EQ(pen.x, 29 + 1 + 26 + 1);  // layout still uses the tables
}

TEST_F(FontsTest, DrawStringFollowsTheTextConventions) {
    ResourceArchive& res = standardArchive();
    struct Case {
        const char* label;
        int which;
        std::string text;
        std::vector<Placed> placed;  // pen positions, from the glyph widths plus spacing 1
        TextPen end;
    };
    const std::vector<Case> cases = {
        {"dollar ends the text", 1, "AB$CD", {{'A', 3, 2}, {'B', 33, 2}}, {60, 2}},
        {"NUL ends the text", 1, std::string("AB\0CD", 5), {{'A', 3, 2}, {'B', 33, 2}}, {60, 2}},
        {"advance is width plus spacing", 1, "1:2", {{'1', 3, 2}, {':', 17, 2}, {'2', 23, 2}}, {41, 2}},
        {"no capital Z in the small font", 2, "ZOO", {{'O', 3, 2}, {'O', 19, 2}}, {35, 2}},
        {"line feed uses the line height", 1, "AB\nC", {{'A', 3, 2}, {'B', 33, 2}, {'C', 3, 40}}, {31, 40}},
        {"small font line height", 2, "a\nb\nc", {{'a', 3, 2}, {'b', 3, 21}, {'c', 3, 40}}, {13, 40}},
        {"carriage return is skipped", 1, "A\r\rB", {{'A', 3, 2}, {'B', 33, 2}}, {60, 2}},
        {"empty text", 1, "", {}, {3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SelectFont(fonts, canvas, res, PixelFormat::Rgb565, c.which);
        Image& target = image(120, 90);
        const TextPen pen = DrawStringToImage(fonts, canvas, target, 3, 2, c.text);
        EXPECT_EQ(pixelsOf(target), expected(target, c.placed));
        EXPECT_EQ(pen.x, c.end.x);
        EXPECT_EQ(pen.y, c.end.y);
    }
}

TEST_F(FontsTest, PrintToImageFormatsIntoTheSharedBufferAndClearsTheImage) {
    SelectFont(fonts, canvas, standardArchive(), PixelFormat::Rgb565, 2);
    Image& target = image(100, 30);
    PrintToImage(fonts, canvas, target, 1, 1, "%d:%s", 12, "ab");
    EXPECT_EQ(fonts.text(), "12:ab");
    std::vector<uint16_t> want =
        expected(target, {{'1', 1, 1}, {'2', 9, 1}, {':', 19, 1}, {'a', 23, 1}, {'b', 33, 1}});
    std::replace(want.begin(), want.end(), kUntouched, uint16_t{0});
    EXPECT_EQ(pixelsOf(target), want);

    // An empty text still clears every pixel.
    std::fill(target.pixels, target.pixels + 100 * 30, kUntouched);
    PrintToImage(fonts, canvas, target, 1, 1, "");
    EXPECT_EQ(pixelsOf(target), std::vector<uint16_t>(100 * 30, 0));
    EXPECT_EQ(fonts.text(), "");
}

TEST_F(FontsTest, PrintAtLaysOutWithTheCanvasMetrics) {
    SelectFont(fonts, canvas, standardArchive(), PixelFormat::Rgb565, 1);
    struct Case {
        const char* format;
        int value;
        std::string text;
        TextPen end;
    };
    // Every character but a line feed or carriage return takes the fixed advance of 40, glyph or not.
    const std::vector<Case> cases = {
        {"x%d", 42, "x42", {10 + 3 * 40, 5}},
        {"a\r\nZZ%d$rest", 7, "a\r\nZZ7$rest", {10 + 3 * 40, 5 + 38}},
        {"\xC0\xC1%d", 0, std::string("\xC0\xC1") + "0", {10 + 3 * 40, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const TextPen pen = PrintAt(fonts, canvas, 10, 5, c.format, c.value);
        EXPECT_EQ(fonts.text(), c.text);
        EXPECT_EQ(pen.x, c.end.x);
        EXPECT_EQ(pen.y, c.end.y);
    }
}

}  // namespace
}  // namespace ch
