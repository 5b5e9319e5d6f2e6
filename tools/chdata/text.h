// Text for the content builder: a small FreeType wrapper that renders UTF-8 text into pictures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "picture.h"

// FreeType's handles, so that users of this header need not see FreeType's.
struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace ch::content {

// The packaged bold sans face (Debian's fonts-dejavu-core); manifest lines may name another with font=.
inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Text rendered as coverage (0 = none, 255 = full ink), with the pen's start point inside it.
struct CoverageMask {
    int width = 0;
    int height = 0;
    int originX = 0;   // column where the pen started
    int baseline = 0;  // row of the first line's baseline
    std::vector<uint8_t> coverage;

    uint8_t at(int x, int y) const { return coverage[static_cast<size_t>(y) * width + x]; }
    bool empty() const { return width == 0 || height == 0; }
};

// Where a text's ink lies relative to its pen start and first baseline (right and bottom are exclusive;
// rows above the baseline are negative). A text without ink has an empty box at the pen.
struct TextMetrics {
    int advance = 0;  // pen travel of the widest line
    int inkLeft = 0;
    int inkRight = 0;
    int inkTop = 0;
    int inkBottom = 0;
    int lineHeight = 0;  // distance between baselines at this size

    int inkWidth() const { return inkRight - inkLeft; }
    int inkHeight() const { return inkBottom - inkTop; }
};

// How text is laid out: the em size in pixels, an optional horizontal stretch (the glyphs are scaled to
// sizeX = pixelSize * stretchX wide), extra pixels between characters, anti-aliasing or one-bit edges.
struct TextLayout {
    int pixelSize = 16;
    double stretchX = 1.0;
    int letterSpacing = 0;
    bool antiAlias = true;
};

// How text is painted. The fill runs from colour at the top of the ink to bottomColour at the baseline
// (equal colours: a flat fill). Optional outline (a ring of that many pixels), drop shadow and soft glow
// are painted beneath the fill. All of it is blended over what the picture holds.
struct TextStyle {
    TextLayout layout;
    uint32_t colour = argb(255, 255, 255);
    uint32_t bottomColour = argb(255, 255, 255);
    int outline = 0;
    uint32_t outlineColour = argb(0, 0, 0);
    int shadowX = 0;
    int shadowY = 0;
    uint32_t shadowColour = argb(0, 0, 0, 160);
    int glow = 0;  // blur radius of the glow; 0 for none
    uint32_t glowColour = argb(255, 120, 20, 200);
};

// A rectangle of a picture.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

enum class Align { Left, Centre, Right };

// One font file opened with FreeType. Raises ContentError naming the file when it cannot be read.
class FontFace {
  public:
    explicit FontFace(const std::string& path = kDefaultFontPath);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& path() const { return path_; }
    // True when the face has a glyph for the character (a Unicode code point).
    bool hasGlyph(char32_t c) const;

    // Lines are separated by '\n'; text that is not valid UTF-8 raises ContentError.
    TextMetrics measure(std::string_view utf8, const TextLayout& layout);
    CoverageMask render(std::string_view utf8, const TextLayout& layout);

    // Draws the text with its first baseline at row baseline, the pen starting at column x.
    void draw(Picture& picture, int x, int baseline, std::string_view utf8, const TextStyle& style);
    // As draw, but x is where the middle of the ink goes.
    void drawCentred(Picture& picture, int centreX, int baseline, std::string_view utf8,
                     const TextStyle& style);

    // The largest pixel size, at most layout.pixelSize and at least 1, whose ink fits width x height.
    int fitSize(std::string_view utf8, const TextLayout& layout, int width, int height);
    // Draws the text at the fitted size, its ink centred vertically in the box and aligned as asked.
    // The outline and shadow of style stay inside the box as well; only a glow's faint edge may spread past.
    void drawFitted(Picture& picture, const Box& box, std::string_view utf8, const TextStyle& style,
                    Align align);

  private:
    void setSize(const TextLayout& layout);

    std::string path_;
    FT_LibraryRec_* library_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
};

// The font file a manifest names with font=: absolute paths as they are, others inside the content folder;
// no name gives the default face.
std::string resolveFontPath(const std::string& named, const std::string& contentFolder);

// Decodes UTF-8 into code points; malformed input raises ContentError.
std::u32string decodeUtf8(std::string_view utf8);

// Blends colour (its alpha scaled by coverage / 255) over the pixel.
void blendOver(uint32_t& pixel, uint32_t colour, int coverage);

// Paints a rendered mask with its pen start at (x, baseline) in the given style.
void paintMask(Picture& picture, int x, int baseline, const CoverageMask& mask, const TextStyle& style);

}  // namespace ch::content
