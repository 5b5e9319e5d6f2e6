/*
 * Bitmap text for two fonts whose glyph rectangles are compiled in as tables and whose glyph
 * sheets come from the archive. Fonts holds both descriptors; SelectFont loads a sheet, and
 * useSheet checks it against the font's table, makes that font current and copies its advance and
 * line height into the canvas. The drawing calls read the current font, so nothing is drawn until
 * a sheet has been stored. PrintToImage and PrintAt format into the shared text buffer first, so
 * each call replaces the text of the one before.
 */
#include "graphics/fonts.h"

#include <algorithm>
#include <cstring>

#include "formats/archive.h"
#include "formats/loaders.h"
#include "graphics/canvas.h"

namespace ch {

namespace {

// One glyph rectangle as the font tables list it.
struct GlyphPlace {
    unsigned char c;
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
};

constexpr unsigned char kLineFeed = '\n';
constexpr unsigned char kCarriageReturn = '\r';

// Glyph key colour: black packs to 0 in both pixel formats, so one value serves either display.
constexpr uint16_t kGlyphKey = PackColor(PixelFormat::Rgb565, NamedColors::kStandardRgb[NamedColors::Black]);
static_assert(kGlyphKey == PackColor(PixelFormat::Rgb555, NamedColors::kStandardRgb[NamedColors::Black]));

// Each entry is character, sheet x, sheet y, width and height. The line feed entry has a nonzero
// width so that DrawStringToImage, which skips zero-width characters, reaches its line-feed
// branch; its rectangle is never drawn from.
constexpr GlyphPlace kFont1Places[] = {
    {kLineFeed, 0, 0, 18, 26}, {' ', 0, 0, 16, 26},     {'/', 267, 9, 10, 27},   {'?', 301, 51, 17, 30},
    {'0', 4, 55, 18, 26},      {'1', 26, 55, 13, 26},   {'2', 43, 55, 17, 26},   {'3', 63, 55, 18, 27},
    {'4', 83, 55, 22, 26},     {'5', 109, 55, 15, 27},  {'6', 129, 55, 18, 27},  {'7', 151, 55, 17, 29},
    {'8', 170, 55, 19, 26},    {'9', 191, 55, 18, 27},  {':', 212, 55, 5, 26},   {'A', 1, 96, 29, 29},
    {'B', 31, 96, 26, 29},     {'C', 61, 96, 27, 29},   {'D', 90, 96, 28, 29},   {'E', 119, 96, 27, 39},
    {'F', 147, 96, 24, 29},    {'G', 174, 96, 29, 29},  {'H', 206, 96, 31, 39},  {'I', 238, 96, 15, 29},
    {'J', 253, 96, 20, 33},    {'K', 275, 96, 31, 29},  {'L', 308, 96, 25, 29},  {'M', 334, 96, 38, 29},
    {'N', 1, 138, 28, 29},     {'O', 33, 138, 29, 29},  {'P', 65, 138, 24, 29},  {'Q', 91, 138, 29, 35},
    {'R', 122, 138, 28, 29},   {'S', 153, 138, 19, 29}, {'T', 176, 138, 25, 29}, {'U', 203, 138, 28, 29},
    {'V', 234, 138, 28, 29},   {'W', 264, 138, 40, 29}, {'X', 305, 138, 27, 29}, {'Y', 334, 138, 29, 29},
    {'Z', 365, 138, 25, 29},   {'a', 2, 180, 19, 29},   {'b', 23, 180, 21, 29},  {'c', 46, 180, 17, 29},
    {'d', 65, 180, 21, 29},    {'e', 88, 180, 17, 29},  {'f', 106, 180, 14, 29}, {'g', 121, 180, 19, 38},
    {'h', 141, 180, 21, 29},   {'i', 164, 180, 10, 29}, {'j', 174, 180, 12, 38}, {'k', 190, 180, 21, 29},
    {'l', 213, 180, 10, 29},   {'m', 224, 180, 34, 29}, {'n', 2, 222, 22, 29},   {'o', 25, 222, 19, 29},
    {'p', 46, 222, 21, 37},    {'q', 69, 222, 21, 38},  {'r', 92, 222, 17, 29},  {'s', 111, 222, 14, 29},
    {'t', 127, 222, 13, 29},   {'u', 141, 222, 21, 29}, {'v', 164, 222, 19, 29}, {'w', 185, 222, 29, 29},
    {'x', 215, 222, 19, 29},   {'y', 236, 222, 19, 37}, {'z', 257, 222, 17, 29},
};

// The small font has no capital Z.
constexpr GlyphPlace kFont2Places[] = {
    {kLineFeed, 0, 0, 9, 13}, {' ', 0, 0, 8, 13},     {'/', 133, 2, 5, 14},   {'?', 150, 25, 8, 15},
    {'0', 1, 27, 9, 13},      {'1', 12, 27, 7, 13},   {'2', 21, 27, 9, 13},   {'3', 31, 27, 9, 14},
    {'4', 41, 27, 11, 13},    {'5', 54, 27, 8, 14},   {'6', 64, 27, 9, 14},   {'7', 75, 27, 9, 15},
    {'8', 84, 27, 10, 13},    {'9', 95, 27, 9, 14},   {':', 105, 27, 3, 13},  {'A', 1, 49, 14, 14},
    {'B', 16, 49, 13, 14},    {'C', 30, 49, 13, 14},  {'D', 44, 49, 15, 14},  {'E', 60, 49, 14, 14},
    {'F', 74, 49, 11, 14},    {'G', 87, 49, 15, 14},  {'H', 102, 49, 16, 14}, {'I', 120, 49, 7, 14},
    {'J', 127, 49, 10, 16},   {'K', 138, 49, 15, 14}, {'L', 153, 49, 13, 14}, {'M', 167, 49, 19, 14},
    {'N', 1, 70, 15, 14},     {'O', 17, 70, 15, 14},  {'P', 32, 70, 13, 14},  {'Q', 45, 70, 15, 18},
    {'R', 62, 70, 14, 14},    {'S', 77, 70, 9, 14},   {'T', 87, 70, 13, 14},  {'U', 101, 70, 15, 14},
    {'V', 116, 70, 15, 14},   {'W', 131, 70, 20, 14}, {'X', 153, 70, 13, 14}, {'Y', 182, 70, 13, 14},
    {'d', 33, 90, 10, 14},    {'g', 61, 90, 9, 20},   {'a', 2, 91, 9, 14},    {'b', 11, 91, 11, 14},
    {'c', 23, 91, 9, 14},     {'e', 43, 91, 8, 14},   {'f', 53, 91, 8, 14},   {'h', 70, 91, 11, 14},
    {'i', 82, 91, 5, 14},     {'j', 87, 91, 5, 19},   {'k', 94, 91, 11, 14},  {'l', 106, 91, 5, 14},
    {'m', 112, 91, 12, 14},   {'n', 1, 113, 11, 13},  {'o', 13, 113, 9, 13},  {'p', 24, 113, 10, 18},
    {'q', 35, 113, 10, 18},   {'r', 47, 113, 8, 13},  {'s', 55, 113, 8, 13},  {'t', 63, 113, 6, 13},
    {'u', 70, 113, 11, 13},   {'v', 83, 113, 9, 13},  {'w', 93, 113, 14, 13}, {'x', 108, 113, 9, 13},
    {'y', 117, 113, 10, 18},  {'z', 129, 113, 9, 13},
};

// Builds a 256-entry table indexed by character value. A character listed twice keeps its last
// entry, every character not listed keeps the all-zero record that reads as no glyph, and the last
// field is always 0.
template <size_t N>
constexpr std::array<GlyphRecord, 256> glyphTable(const GlyphPlace (&places)[N]) {
    std::array<GlyphRecord, 256> table{};
    for (const GlyphPlace& p : places) {
        table[p.c] = GlyphRecord{p.x, p.y, p.width, p.height, 0};
    }
    return table;
}

constexpr std::array<GlyphRecord, 256> kFont1Glyphs = glyphTable(kFont1Places);
constexpr std::array<GlyphRecord, 256> kFont2Glyphs = glyphTable(kFont2Places);

// A text ends at its NUL, at its first '$' (message texts use it as a terminator) or at the view's end.
std::string_view visibleText(std::string_view text) {
    // The explicit length 2 keeps the NUL in the set, since a plain literal would end at it; "Go$
    // more" becomes "Go".
    const size_t end = text.find_first_of(std::string_view("\0$", 2));
    return end == std::string_view::npos ? text : text.substr(0, end);
}

// The sheet is archive data, so it must really hold every rectangle the table expects of it.
bool sheetHoldsGlyphs(const FontDescriptor& font, const Image& sheet) {
    if (sheet.width < 0 || sheet.height < 0 || sheet.pixels == nullptr) {
        return false;
    }
    // The pixel data must cover width times height 16-bit pixels, multiplied in 64 bits so a large
    // header cannot wrap; a 400 x 260 sheet needs at least 208000 bytes.
    if (int64_t{sheet.byteCount} < int64_t{sheet.width} * sheet.height * 2) {
        return false;
    }
    // All 256 records are checked, the empty ones too, whose zero rectangle always fits. Because
    // each rectangle must lie wholly inside the sheet, DrawGlyph can read sheet rows without
    // bounds checks.
    for (const GlyphRecord& g : font.glyphs) {
        if (g.x < 0 || g.y < 0 || g.width < 0 || g.height < 0) {
            return false;
        }
        if (int64_t{g.x} + g.width > sheet.width || int64_t{g.y} + g.height > sheet.height) {
            return false;
        }
    }
    return true;
}

}  // namespace

Fonts::Fonts() {
    FontDescriptor& large = fonts_[0];
    large.name = "FONT1";
    large.advance = 40;
    large.lineHeight = 38;
    large.spacing = 1;
    large.glyphs = kFont1Glyphs;

    FontDescriptor& small = fonts_[1];
    small.name = "FONT2";
    small.advance = 20;
    small.lineHeight = 19;
    small.spacing = 1;
    small.glyphs = kFont2Glyphs;
}

void Fonts::useSheet(const ErrorLog& log, Canvas& canvas, int which, Image* sheet) {
    const int index = which == kLarge ? 0 : 1;
    FontDescriptor& font = fonts_[index];
    // The check runs before the sheet is stored, the font made current or the canvas metrics
    // changed.
    if (sheet == nullptr || !sheetHoldsGlyphs(font, *sheet)) {
        raiseError(log, "\nFont %s does not hold its glyphs", font.name);
    }
    font.sheet = sheet;
    current_ = index;
    canvas.advance = static_cast<uint16_t>(font.advance);
    canvas.lineHeight = static_cast<uint16_t>(font.lineHeight);
}

void SelectFont(Fonts& fonts, Canvas& canvas, ResourceArchive& archive, PixelFormat format, int which) {
    // The sheet is looked up by the font's archive name in the given pixel format; a null result
    // is left to useSheet to report.
    Image* sheet = LoadSprite(archive, format, fonts.font(which).name);
    fonts.useSheet(archive.log(), canvas, which, sheet);
}

int32_t GlyphWidth(const Fonts& fonts, unsigned char c) {
    return fonts.glyph(c).width;
}

int32_t GlyphHeight(const Fonts& fonts, unsigned char c) {
    return fonts.glyph(c).height;
}

int32_t FontSpacing(const Fonts& fonts) {
    return fonts.current().spacing;
}

void DrawGlyph(const Fonts& fonts, Image& image, int32_t x, int32_t y, unsigned char c) {
    const Image* sheet = fonts.current().sheet;
    const GlyphRecord& g = fonts.glyph(c);
    // A zero width would divide by zero in the row count below, so such an image is left
    // untouched, as is one without pixels or a font without a sheet.
    if (sheet == nullptr || image.pixels == nullptr || image.width <= 0) {
        return;
    }
    // Rows beyond the image's pixel data are never touched, whatever its height claims.
    const int64_t rowsHeld = std::max<int64_t>(image.byteCount, 0) / 2 / image.width;
    const int64_t imageRows = std::min<int64_t>(image.height, rowsHeld);
    for (int32_t row = 0; row < g.height; ++row) {
        const int64_t dy = int64_t{y} + row;
        if (dy < 0 || dy >= imageRows) {
            continue;
        }
        const uint16_t* from = sheet->pixels + (int64_t{g.y} + row) * sheet->width + g.x;
        uint16_t* to = image.pixels + dy * image.width;
        for (int32_t column = 0; column < g.width; ++column) {
            const int64_t dx = int64_t{x} + column;
            // Clipping is per pixel, so a glyph partly off the image still draws its visible part;
            // key-coloured sheet pixels leave the image pixel as it was, making the glyph's
            // background transparent.
            if (dx < 0 || dx >= image.width || from[column] == kGlyphKey) {
                continue;
            }
            to[dx] = from[column];
        }
    }
}

TextPen DrawStringToImage(const Fonts& fonts, const Canvas& canvas, Image& image, int32_t x, int32_t y,
                          std::string_view text) {
    TextPen pen{x, y};
    for (const char ch : visibleText(text)) {
        const auto c = static_cast<unsigned char>(ch);
        const int32_t width = GlyphWidth(fonts, c);
        if (width == 0) {
            continue;
        }
        if (c == kLineFeed) {
            // A line feed returns to the starting x, not to the current line's start, and moves
            // down by the canvas's line height rather than the font's own.
            pen = TextPen{x, pen.y + canvas.lineHeight};
        } else if (c != kCarriageReturn) {
            DrawGlyph(fonts, image, pen.x, pen.y, c);
            // For FONT1's 'A' (width 29, spacing 1) the pen moves 30 pixels right.
            pen.x += width + FontSpacing(fonts);
        }
    }
    return pen;
}

TextPen printToImageFormatted(Fonts& fonts, const Canvas& canvas, Image& image, int32_t x, int32_t y,
                              std::string_view format, std::initializer_list<FormatArg> args) {
    // The text is kept in the shared buffer, so the view handed to DrawStringToImage stays valid
    // while it draws.
    fonts.text() = formatMessage(format, args);
    if (image.pixels != nullptr && image.byteCount > 0) {
        // Every byte becomes 0 before drawing, so nothing earlier on the image shows through the
        // new text.
        std::memset(image.pixels, 0, static_cast<size_t>(image.byteCount));
    }
    return DrawStringToImage(fonts, canvas, image, x, y, fonts.text());
}

TextPen printAtFormatted(Fonts& fonts, const Canvas& canvas, int32_t x, int32_t y, std::string_view format,
                         std::initializer_list<FormatArg> args) {
    fonts.text() = formatMessage(format, args);
    TextPen pen{x, y};
    // Only the pen moves, by the canvas's fixed advance per character whether or not the font has
    // a glyph for it. With FONT1 selected (advance 40, line height 38), "AB\nC" from (10, 5) ends
    // at (50, 43).
    for (const char ch : visibleText(fonts.text())) {
        if (ch == '\n') {
            pen = TextPen{x, pen.y + canvas.lineHeight};
        } else if (ch != '\r') {
            pen.x += canvas.advance;
        }
    }
    return pen;
}

}  // namespace ch
