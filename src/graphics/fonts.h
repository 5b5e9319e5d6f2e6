#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/messages.h"
#include "pixels/image.h"
#include "pixels/pixel_format.h"

namespace ch {

class Canvas;
class ResourceArchive;

// Where a character's glyph lies on the font's sheet. A record of width 0 means "no glyph".
struct GlyphRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t unused = 0;  // kept so a record has the size of the five-word table entry
};

// One bitmap font: the archive entry of its glyph sheet, its layout metrics and a record per character.
struct FontDescriptor {
    std::string_view name;
    Image* sheet = nullptr;  // owned by the archive (resident entry); null until the font is selected
    int32_t advance = 0;     // fixed per-character advance the canvas lays text out with
    int32_t lineHeight = 0;
    int32_t spacing = 0;  // pixels after each glyph when drawing into an image
    std::array<GlyphRecord, 256> glyphs{};
};

// The two fonts, the current one and the formatted-text buffer shared by PrintToImage and PrintAt.
// The game context owns one.
class Fonts {
  public:
    static constexpr int kLarge = 1;  // FONT1, for screens 640 or more pixels wide
    static constexpr int kSmall = 2;  // FONT2

    // Both fonts with their compiled-in glyph tables; no sheet yet, FONT1 current.
    Fonts();

    // The font `which` names: 1 is FONT1, any other value FONT2.
    const FontDescriptor& font(int which) const { return fonts_[which == kLarge ? 0 : 1]; }
    const FontDescriptor& current() const { return fonts_[current_]; }
    const GlyphRecord& glyph(unsigned char c) const { return current().glyphs[c]; }

    // Checks that every glyph rectangle of the font lies inside sheet (raising an error naming the font
    // otherwise), stores the sheet, makes the font current and gives its metrics to the canvas.
    void useSheet(const ErrorLog& log, Canvas& canvas, int which, Image* sheet);

    // The shared formatted-text buffer; every print call overwrites it.
    std::string& text() { return text_; }
    const std::string& text() const { return text_; }

  private:
    std::array<FontDescriptor, 2> fonts_;
    int current_ = 0;
    std::string text_;
};

// Where the pen stopped after laying out a text.
struct TextPen {
    int32_t x = 0;
    int32_t y = 0;
};

// Fetches the sheet of font `which` (1 = FONT1, else FONT2) with LoadSprite and selects the font.
void SelectFont(Fonts& fonts, Canvas& canvas, ResourceArchive& archive, PixelFormat format, int which);

int32_t GlyphWidth(const Fonts& fonts, unsigned char c);
int32_t GlyphHeight(const Fonts& fonts, unsigned char c);
int32_t FontSpacing(const Fonts& fonts);

// Copies the glyph of c onto image with its top-left corner at (x, y); key-coloured sheet pixels are not
// copied, and pixels that would fall outside the image are skipped.
void DrawGlyph(const Fonts& fonts, Image& image, int32_t x, int32_t y, unsigned char c);

// Draws text (ending at a NUL, a '$' or the end of the view) glyph by glyph; a line feed returns to x one
// canvas line height lower. Returns the pen position after the last glyph.
TextPen DrawStringToImage(const Fonts& fonts, const Canvas& canvas, Image& image, int32_t x, int32_t y,
                          std::string_view text);

// Formats into the shared buffer, clears all of image's pixel data to 0 and draws the text on it.
TextPen printToImageFormatted(Fonts& fonts, const Canvas& canvas, Image& image, int32_t x, int32_t y,
                              std::string_view format, std::initializer_list<FormatArg> args);

template <typename... Args>
TextPen PrintToImage(Fonts& fonts, const Canvas& canvas, Image& image, int32_t x, int32_t y,
                     std::string_view format, const Args&... args) {
    return printToImageFormatted(fonts, canvas, image, x, y, format, {FormatArg(args)...});
}

// Formats into the shared buffer and lays the text out with the canvas's fixed advance and line height.
// The canvas has no text layer to draw on, so nothing is placed; the final pen position is returned.
TextPen printAtFormatted(Fonts& fonts, const Canvas& canvas, int32_t x, int32_t y, std::string_view format,
                         std::initializer_list<FormatArg> args);

template <typename... Args>
TextPen PrintAt(Fonts& fonts, const Canvas& canvas, int32_t x, int32_t y, std::string_view format,
                const Args&... args) {
    return printAtFormatted(fonts, canvas, x, y, format, {FormatArg(args)...});
}

}  // namespace ch
