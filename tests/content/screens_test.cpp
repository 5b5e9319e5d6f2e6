// The glyph sheets, the screen pictures and the text renderer of the content builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/memory.h"
#include "content.h"
#include "formats/archive.h"
#include "formats/images.h"
#include "formats/loaders.h"
#include "graphics/canvas.h"
#include "graphics/fonts.h"
#include "support/temp_dir.h"
#include "text.h"

namespace ch::content {
namespace {

// Only the layout metrics of a canvas matter for the fonts.
class TextCanvas final : public Canvas {};

// Each test entry is a sprite line of the manifest; line number 1 gives the generator's errors a
// place to point at.
ManifestLine lineFor(const std::string& name, const std::string& generator,
                     std::map<std::string, std::string> params = {}) {
    ManifestLine line;
    line.name = name;
    line.kind = "sprite";
    line.generator = generator;
    line.params = std::move(params);
    line.lineNumber = 1;
    return line;
}

// A fresh registry with only the font and screen generators is built on every call, so entries
// made one after another share nothing. Quality 0 asks for 128-pixel textures and any other
// quality for 64. The empty archive content means a generator finds no other entries to build on.
// The generator is looked up by name and called straight away.
std::vector<uint8_t> generate(const ManifestLine& line, int quality = 0) {
    GeneratorRegistry registry;
    registerFontGenerators(registry);
    registerScreenGenerators(registry);
    BuildOptions options;
    options.quality = quality;
    options.textureSize = quality == 0 ? 128 : 64;
    const ArchiveContent none;
    return registry.find(line.generator, line.lineNumber)(line, options, none);
}

// A generated entry read back as the game reads pictures: header checks, then the 16-bit pixels.
class LoadedSprite {
  public:
    // The initialisers run in the order the fields are declared: the log, then the allocator that
    // uses it, then the image read through both.
    explicit LoadedSprite(const std::vector<uint8_t>& bytes)
        : blocks_(log_), image_(spriteFromBytes(blocks_, log_, bytes, DataSource::resource("test"))) {}
    // The image goes back to the allocator it came from; copying is deleted so that it is freed
    // only once.
    ~LoadedSprite() { FreeImage(blocks_, image_); }
    LoadedSprite(const LoadedSprite&) = delete;
    LoadedSprite& operator=(const LoadedSprite&) = delete;

    const Image& image() const { return *image_; }
    int width() const { return image_->width; }
    int height() const { return image_->height; }
    // Pixels are stored row by row; the row is widened before the multiplication. Nothing checks x
    // and y, so callers keep them inside the width and height.
    uint16_t at(int x, int y) const { return image_->pixels[static_cast<size_t>(y) * image_->width + x]; }

  private:
    // These three must stay in this order, because each one is built from the ones above it.
    const ErrorLog log_;
    BlockAllocator blocks_;
    Image* image_;
};

// Half-open on both axes: a glyph at x 10 with width 5 covers the columns 10 to 14.
bool inside(const GlyphRecord& g, int x, int y) {
    return x >= g.x && x < g.x + g.width && y >= g.y && y < g.y + g.height;
}

// Line feed and space only advance the pen; every other character of the table is drawn.
bool drawn(int c, const GlyphRecord& g) {
    return g.width > 0 && c != '\n' && c != ' ';
}

// The parameter is the font table number given to the glyph generator.
class GlyphSheetTest : public ::testing::TestWithParam<int> {};

TEST_P(GlyphSheetTest, InkInEveryDrawnRectangleAndKeyColourEverywhereElse) {
    const int table = GetParam();
    const Fonts fonts;
    const FontDescriptor& font = fonts.font(table);
    const LoadedSprite sheet(
        generate(lineFor(std::string(font.name), "glyphs", {{"table", std::to_string(table)}})));
    // A glyph sheet carries no flags, unlike the menu and cursor pictures, which are marked
    // transparent.
    EXPECT_EQ(sheet.image().flags, 0);

    // Every glyph's rectangle has to lie inside the sheet before the pixel walk below credits ink
    // to it.
    for (int c = 0; c < 256; ++c) {
        const GlyphRecord& g = font.glyphs[static_cast<size_t>(c)];
        ASSERT_LE(g.x + g.width, sheet.width()) << "character " << c;
        ASSERT_LE(g.y + g.height, sheet.height()) << "character " << c;
    }
    std::vector<int> inkPerCharacter(256, 0);
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            // The owner is the lowest-numbered drawn character whose rectangle holds the pixel.
            // Where rectangles overlap, only the first one gets the ink.
            int owner = -1;
            for (int c = 0; c < 256 && owner < 0; ++c) {
                if (drawn(c, font.glyphs[static_cast<size_t>(c)]) &&
                    inside(font.glyphs[static_cast<size_t>(c)], x, y)) {
                    owner = c;
                }
            }
            // This also covers the rectangles of line feed and space, which must stay at the key
            // colour.
            if (owner < 0) {
                ASSERT_EQ(sheet.at(x, y), 0) << "ink outside every glyph at " << x << "," << y;
            } else if (sheet.at(x, y) != 0) {
                ++inkPerCharacter[static_cast<size_t>(owner)];
            }
        }
    }
    for (int c = 0; c < 256; ++c) {
        if (drawn(c, font.glyphs[static_cast<size_t>(c)])) {
            // More than four inked pixels, so a stray dot does not count as a drawn character.
            EXPECT_GT(inkPerCharacter[static_cast<size_t>(c)], 4)
                << "no ink for '" << static_cast<char>(c) << "'";
        }
    }
}

// Every rectangle is placed with its top at the pen's row, so letters that stand on the baseline must all
// end on the same row of their rectangles, whatever the rectangle's height (E and H of FONT1 are tall).
TEST_P(GlyphSheetTest, LettersShareOneBaseline) {
    const int table = GetParam();
    const Fonts fonts;
    const FontDescriptor& font = fonts.font(table);
    const LoadedSprite sheet(
        generate(lineFor(std::string(font.name), "glyphs", {{"table", std::to_string(table)}})));
    std::vector<int> bottoms;
    for (const char c : std::string("EFHIKLMNTXZhiklmnrxz")) {
        const GlyphRecord& g = font.glyphs[static_cast<unsigned char>(c)];
        if (g.width == 0) {
            continue;  // FONT2 has no Z
        }
        int bottom = -1;
        // Rows are walked downward, so bottom ends as the lowest inked row of the rectangle, or -1
        // when there is no ink.
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                if (sheet.at(g.x + x, g.y + y) != 0) {
                    bottom = y;
                }
            }
        }
        bottoms.push_back(bottom);
        EXPECT_EQ(bottom, bottoms.front()) << "letter " << c;
    }
    // The string has 20 letters; the one font without Z leaves 19.
    ASSERT_GE(bottoms.size(), 19u);
    // Letters that must stay letters in tall rectangles are not stretched to fill them.
    const GlyphRecord& e = font.glyphs['E'];
    const GlyphRecord& f = font.glyphs['F'];
    // Starting at the height means no ink has been found yet; the loops lower it to the topmost
    // inked row.
    int eTop = e.height;
    int fTop = f.height;
    for (int y = 0; y < e.height; ++y) {
        for (int x = 0; x < e.width; ++x) {
            if (sheet.at(e.x + x, e.y + y) != 0) {
                eTop = std::min(eTop, y);
            }
        }
    }
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            if (sheet.at(f.x + x, f.y + y) != 0) {
                fTop = std::min(fTop, y);
            }
        }
    }
    EXPECT_EQ(eTop, fTop);
}

// Both font tables run every test of the suite.
INSTANTIATE_TEST_SUITE_P(BothFonts, GlyphSheetTest, ::testing::Values(Fonts::kLarge, Fonts::kSmall));

TEST(GlyphSheetTest, RefusesAnUnknownTableOrFont) {
    // Table 3 does not exist, and a font path that cannot be opened is refused as well; both throw
    // ContentError.
    EXPECT_THROW(generate(lineFor("FONT3", "glyphs", {{"table", "3"}})), ContentError);
    EXPECT_THROW(generate(lineFor("FONT1", "glyphs", {{"table", "1"}, {"font", "/nonexistent/face.ttf"}})),
                 ContentError);
}

// Menu rows: item k's cursor middle falls on menu row 10 + 54 k (see screens.cpp); the menu is drawn at
// design row 55 at half size, and must end within the 200 rows of the smallest screen.
TEST(MenuPictureTest, EachLabelSitsInItsCursorRowAndTheRestIsTransparent) {
    const LoadedSprite menu(generate(lineFor("MENU_SP", "menu")));
    EXPECT_EQ(menu.image().flags, kImageTransparent);
    // The menu is drawn at half size from design row 55 and column 95, so it has to fit within 200
    // rows and 320 columns.
    ASSERT_LE(55 + menu.height() / 2, 200);
    ASSERT_LE(95 + menu.width() / 2, 320);
    std::vector<bool> rowHasInk(static_cast<size_t>(menu.height()), false);
    for (int y = 0; y < menu.height(); ++y) {
        for (int x = 0; x < menu.width(); ++x) {
            rowHasInk[static_cast<size_t>(y)] = rowHasInk[static_cast<size_t>(y)] || menu.at(x, y) != 0;
        }
        // The left and right margins stay clear.
        EXPECT_EQ(menu.at(0, y), 0) << "row " << y;
        EXPECT_EQ(menu.at(menu.width() - 1, y), 0) << "row " << y;
    }
    // A label may take up to 13 rows on each side of its middle, so each band is 27 rows tall.
    constexpr int kHalfBand = 13;
    for (int k = 0; k < 6; ++k) {
        // The middles are rows 10, 64, 118, 172, 226 and 280; the last band is cut off at the
        // picture's height.
        const int middle = 10 + 54 * k;
        int first = -1;
        int last = -1;
        for (int y = std::max(0, middle - kHalfBand); y <= std::min(menu.height() - 1, middle + kHalfBand);
             ++y) {
            if (rowHasInk[static_cast<size_t>(y)]) {
                first = first < 0 ? y : first;
                last = y;
            }
        }
        ASSERT_GE(first, 0) << "no label in row " << k;
        // The middle of the band's inked rows may lie at most 6 rows from the cursor's middle.
        EXPECT_NEAR((first + last) / 2.0, middle, 6.0) << "label " << k;
    }
    for (int y = 0; y < menu.height(); ++y) {
        // The rounded division finds the nearest label. For example, row 40 gives (40 - 10 + 27) /
        // 54 = 1, so its middle is 64; it lies 24 rows away, more than 13, so the row must be
        // blank.
        const int nearest = std::clamp((y - 10 + 27) / 54, 0, 5);
        if (std::abs(y - (10 + 54 * nearest)) > kHalfBand) {
            EXPECT_FALSE(rowHasInk[static_cast<size_t>(y)]) << "ink between labels at row " << y;
        }
    }
}

TEST(CursorPictureTest, PointsRightFromTheMiddleOfItsRowOnATransparentGround) {
    const LoadedSprite cursor(generate(lineFor("CURSOR_SP", "cursor")));
    ASSERT_EQ(cursor.width(), 40);
    ASSERT_EQ(cursor.height(), 40);
    EXPECT_EQ(cursor.image().flags, kImageTransparent);
    int top = cursor.height();
    int bottom = -1;
    int right = -1;
    int rightRow = -1;
    for (int y = 0; y < cursor.height(); ++y) {
        for (int x = 0; x < cursor.width(); ++x) {
            if (cursor.at(x, y) != 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                // The comparison is strict, so rightRow is the uppermost row that reaches the
                // rightmost inked column.
                if (x > right) {
                    right = x;
                    rightRow = y;
                }
            }
        }
    }
    EXPECT_EQ(cursor.at(0, 0), 0);
    EXPECT_EQ(cursor.at(39, 0), 0);
    // The tip reaches past column 32 of the 40.
    EXPECT_GT(right, 32);
    // The tip lies on the row the menu labels are centred on (cursor row 25).
    EXPECT_NEAR(rightRow, 25, 1);
    // The ink as a whole is centred on the same row as the tip.
    EXPECT_NEAR((top + bottom) / 2.0, 25, 1.5);
}

// Every screen entry, written into an archive and read back through the game's loader.
TEST(ScreenEntriesTest, LoadThroughTheArchiveWithTheirSizes) {
    struct Expected {
        ManifestLine line;
        int width;
        int height;
    };
    // Entry names are held in Windows-1251, so the title's Cyrillic name is converted before it
    // goes into the archive.
    const std::string title = utf8ToWindows1251("ЗАСТАВКА_СПР");
    // Only the title's size depends on the quality; every other entry is expected at the same size
    // in both passes.
    for (const int quality : {0, 1}) {
        // A width of 0 means the width is not checked; the menu's width follows its longest label.
        const std::vector<Expected> expected = {
            {lineFor(title, "title"), quality == 0 ? 640 : 320, quality == 0 ? 480 : 240},
            {lineFor("HELP.SPR", "help"), 640, 400},
            {lineFor("WAITMSG.SPR", "wait"), 240, 60},
            {lineFor("CURSOR_SP", "cursor"), 40, 40},
            {lineFor("MENU_SP", "menu"), 0, 290},  // as wide as its longest label
            {lineFor("FONT1", "glyphs", {{"table", "1"}}), 390, 260},
            {lineFor("FONT2", "glyphs", {{"table", "2"}}), 195, 131},
        };
        std::vector<ArchiveItem> items;
        for (const Expected& e : expected) {
            items.push_back({e.line.name, generate(e.line, quality)});
        }
        const test::TempDir dir;
        const ErrorLog log;
        WriteArchive(log, dir.file("ch.dat"), items);
        BlockAllocator blocks(log);
        {
            ResourceArchive archive(blocks, log, dir.file("ch.dat"));
            for (size_t i = 0; i < expected.size(); ++i) {
                const Image* image = LoadSprite(archive, PixelFormat::Rgb565, expected[i].line.name);
                ASSERT_NE(image, nullptr);
                if (expected[i].width != 0) {
                    EXPECT_EQ(image->width, expected[i].width) << windows1251ToUtf8(expected[i].line.name);
                }
                EXPECT_EQ(image->height, expected[i].height) << windows1251ToUtf8(expected[i].line.name);
                const std::vector<uint8_t>& bytes = items[i].data;
                // The loaded image's bytes must match the generated entry once its file header is
                // skipped.
                EXPECT_TRUE(std::equal(bytes.begin() + kImageFileHeaderSize, bytes.end(), image->bytes()));
            }
            // The fonts accept their sheets and draw with them.
            Fonts fonts;
            TextCanvas canvas;
            for (const int which : {Fonts::kLarge, Fonts::kSmall}) {
                // The font's sheet is taken from the archive. "Level 7" is printed into a 200 by
                // 40 image that starts all zero, and at least one pixel has to change.
                SelectFont(fonts, canvas, archive, PixelFormat::Rgb565, which);
                Image* line = CreateImage(blocks, 200, 40, 0);
                PrintToImage(fonts, canvas, *line, 0, 0, "Level %d", 7);
                EXPECT_TRUE(
                    std::any_of(line->pixels, line->pixels + 200 * 40, [](uint16_t p) { return p != 0; }));
                FreeImage(blocks, line);
            }
        }
        EXPECT_EQ(blocks.liveBlocks(), 0);
    }
}

TEST(ScreenEntriesTest, SameSourcesGiveTheSameBytes) {
    // Generating the same entry twice must give identical bytes.
    EXPECT_EQ(generate(lineFor("MENU_SP", "menu")), generate(lineFor("MENU_SP", "menu")));
    EXPECT_EQ(generate(lineFor("WAITMSG.SPR", "wait")), generate(lineFor("WAITMSG.SPR", "wait")));
}

// ---- The text renderer ----

TEST(Utf8Test, DecodesCharactersAndRefusesMalformedText) {
    // One character each of one, two, three and four UTF-8 bytes.
    EXPECT_EQ(decodeUtf8("A\xD0\x97\xE2\x80\xA6\xF0\x9F\x94\xA5"),
              std::u32string(U"A\u0417\u2026\U0001F525"));
    const std::vector<std::string> malformed = {
        "\x80",              // continuation byte first
        "\xD0",              // cut short
        "\xE2\x80",          // cut short
        "\xD0\x41",          // second byte not a continuation
        "\xC0\x80",          // overlong NUL
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xFF",
    };
    for (const std::string& text : malformed) {
        // Each malformed input must throw; the printed string shows which one failed.
        EXPECT_THROW(decodeUtf8(text), ContentError) << testing::PrintToString(text);
    }
}

TEST(FontFaceTest, AMissingFileOrGlyphIsAContentError) {
    try {
        FontFace face("/nonexistent/face.ttf");
        FAIL() << "opened a missing font";
    } catch (const ContentError& e) {
        // The error's message names the missing file.
        EXPECT_NE(std::string(e.what()).find("/nonexistent/face.ttf"), std::string::npos);
    }
    FontFace face;
    // The default face has no glyph at U+E000, so measuring the UTF-8 form of that character has
    // to throw.
    ASSERT_FALSE(face.hasGlyph(0xE000));
    EXPECT_THROW(face.measure("\xEE\x80\x80", TextLayout{}), ContentError);
}

TEST(FontFaceTest, MeasuresAndRendersLatinAndCyrillic) {
    FontFace face;
    // The second text is a Cyrillic word written as UTF-8 bytes.
    for (const char* text : {"Loading", "\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB0"}) {
        // The layout's first field is the pixel size and the second is the horizontal stretch.
        // When the last field is false, only full coverage is drawn.
        const TextMetrics small = face.measure(text, TextLayout{12, 1.0, 0, true});
        const TextMetrics large = face.measure(text, TextLayout{24, 1.0, 0, true});
        EXPECT_GT(small.inkWidth(), 0) << text;
        // Doubling the pixel size must widen the ink by more than half.
        EXPECT_GT(large.inkWidth(), small.inkWidth() * 3 / 2) << text;
        EXPECT_LT(large.inkTop, 0);  // ink above the baseline
        const CoverageMask mask = face.render(text, TextLayout{24, 1.0, 0, true});
        // The rendered mask is exactly the ink box that measure reports.
        EXPECT_EQ(mask.width, large.inkWidth());
        EXPECT_EQ(mask.height, large.inkHeight());
        EXPECT_TRUE(
            std::any_of(mask.coverage.begin(), mask.coverage.end(), [](uint8_t v) { return v == 255; }));
    }
    // Stretching widens the ink; a second line adds a line's height below.
    EXPECT_GT(face.measure("Loading", TextLayout{20, 1.5, 0, true}).inkWidth(),
              face.measure("Loading", TextLayout{20, 1.0, 0, true}).inkWidth() * 5 / 4);
    // The second line's ink reaches at least one line's height below the first.
    const TextMetrics two = face.measure("A\nA", TextLayout{20, 1.0, 0, true});
    EXPECT_GE(two.inkBottom, two.lineHeight);
    // One-bit rendering has no partial coverage.
    const CoverageMask mono = face.render("Loading", TextLayout{16, 1.0, 0, false});
    EXPECT_TRUE(std::all_of(mono.coverage.begin(), mono.coverage.end(),
                            [](uint8_t v) { return v == 0 || v == 255; }));
}

TEST(FontFaceTest, FitSizeIsTheLargestThatFits) {
    FontFace face;
    const TextLayout layout{60, 1.0, 0, true};
    // Asked for 60 pixels, the face shrinks to fit 150 by 40. The result fits, and one pixel
    // larger does not, so it is the largest size that fits.
    const int size = face.fitSize("Press Enter", layout, 150, 40);
    const TextMetrics fitted = face.measure("Press Enter", TextLayout{size, 1.0, 0, true});
    const TextMetrics bigger = face.measure("Press Enter", TextLayout{size + 1, 1.0, 0, true});
    EXPECT_LE(fitted.inkWidth(), 150);
    EXPECT_LE(fitted.inkHeight(), 40);
    EXPECT_TRUE(bigger.inkWidth() > 150 || bigger.inkHeight() > 40);
    // When the asked size already fits, it is kept as it is.
    EXPECT_EQ(face.fitSize("Press Enter", TextLayout{10, 1.0, 0, true}, 150, 40),
              10);  // never above the asked size
}

TEST(FontFaceTest, FittedTextWithItsOutlineAndShadowStaysInsideTheBox) {
    FontFace face;
    // The picture starts fully transparent, so every opaque pixel afterwards came from the
    // drawing.
    Picture picture(200, 80, 0u);
    TextStyle style;
    style.layout.pixelSize = 80;
    style.outline = 3;
    style.shadowX = 2;
    style.shadowY = 3;
    style.shadowColour = argb(0, 0, 0);
    // The box covers columns 30 to 149 and rows 10 to 59. All three alignments are drawn into it,
    // with the outline and the shadow offset counted against the box too.
    const Box box{30, 10, 120, 50};
    for (const Align align : {Align::Left, Align::Centre, Align::Right}) {
        face.drawFitted(picture, box, "Quitting", style, align);
    }
    int opaque = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (!isTransparent(picture.at(x, y))) {
                ++opaque;
                ASSERT_TRUE(x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height)
                    << x << "," << y;
            }
        }
    }
    // More than 200 opaque pixels, so an empty drawing cannot pass.
    EXPECT_GT(opaque, 200);
}

TEST(BlendTest, CoverageMixesOverOpaqueAndBuildsAlphaOverTransparent) {
    struct Case {
        uint32_t below;
        uint32_t colour;
        int coverage;
        uint32_t expected;
    };
    // Over black, half coverage of (200, 100, 50) gives half of each channel, and a colour with
    // alpha 128 at full coverage gives the same result. Over a transparent pixel the colour is
    // kept and the coverage becomes its alpha.
    const Case cases[] = {
        {argb(0, 0, 0), argb(255, 255, 255), 255, argb(255, 255, 255)},
        {argb(0, 0, 0), argb(255, 255, 255), 0, argb(0, 0, 0)},
        {argb(0, 0, 0), argb(200, 100, 50), 128, argb(100, 50, 25)},
        {argb(0, 0, 0), argb(200, 100, 50, 128), 255, argb(100, 50, 25)},
        {0u, argb(200, 100, 50), 255, argb(200, 100, 50)},
        {0u, argb(200, 100, 50), 64, argb(200, 100, 50, 64)},
    };
    for (const Case& c : cases) {
        uint32_t pixel = c.below;
        blendOver(pixel, c.colour, c.coverage);
        // All four bytes are compared, with one step of leeway for rounding.
        for (const int shift : {0, 8, 16, 24}) {
            EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF),
                        static_cast<int>((c.expected >> shift) & 0xFF), 1)
                << std::hex << c.below << " " << c.colour << " " << std::dec << c.coverage;
        }
    }
}

}  // namespace
}  // namespace ch::content
