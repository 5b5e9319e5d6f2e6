/*
 * Draws UTF-8 text into a Picture through FreeType. Each draw call first calls render, which calls
 * setSize and then layoutText. layoutText places each glyph's coverage bitmap relative to the pen
 * start and the first baseline, and tracks where the ink falls. render then merges the glyphs into
 * one CoverageMask cropped to the ink. paintMask turns that mask into grey Planes, grows them for
 * an outline, blurs them for a glow, and composites glow, shadow, outline and fill in that order
 * with blendOver. measure and fitSize use the same layout path but build no mask. Every layout
 * follows a setSize call on the shared face.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>

#include "content.h"

namespace ch::content {

namespace {

// One rendered glyph, placed relative to the pen start and first baseline.
struct PlacedGlyph {
    // left and top are the bitmap's top-left pixel, relative to the pen start and the first
    // baseline, with y growing downward; coverage is width × height bytes, row by row, from 0 to
    // 255.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
};

// The glyphs stay in text order; metrics collects the line height, the widest advance and the ink
// bounds seen during layout.
struct Layout {
    std::vector<PlacedGlyph> glyphs;
    TextMetrics metrics;
};

// Takes the 8-bit channel at the given bit offset; shift 24 is the alpha channel, as blendOver
// reads it.
uint32_t channel(uint32_t colour, int shift) {
    return (colour >> shift) & 0xFFu;
}

// Blends all four channels, alpha included, in a straight line. t is clamped, so positions past
// either end give that end's colour: a channel going from 0x00 to 0xFF at t = 0.5 gives 127.5,
// which rounds to 128.
uint32_t mixColour(uint32_t a, uint32_t b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    uint32_t out = 0;
    for (const int shift : {0, 8, 16, 24}) {
        const double v = channel(a, shift) + (static_cast<double>(channel(b, shift)) - channel(a, shift)) * t;
        out |= static_cast<uint32_t>(std::lround(v)) << shift;
    }
    return out;
}

// A grey grid the size of the painted region; values 0..1.
class Plane {
  public:
    // Values start at 0. at has no bounds check, while get returns 0 outside the grid, so the
    // filters treat pixels past an edge as empty.
    Plane(int width, int height)
        : width_(width), height_(height), v_(static_cast<size_t>(width) * height, 0.0) {}
    int width() const { return width_; }
    int height() const { return height_; }
    double& at(int x, int y) { return v_[static_cast<size_t>(y) * width_ + x]; }
    double at(int x, int y) const { return v_[static_cast<size_t>(y) * width_ + x]; }
    double get(int x, int y) const { return x < 0 || y < 0 || x >= width_ || y >= height_ ? 0.0 : at(x, y); }

  private:
    int width_;
    int height_;
    std::vector<double> v_;
};

// Grows the ink by radius pixels in every direction: the ring an outline paints.
Plane dilate(const Plane& in, int radius) {
    // The offsets form a disc of radius + 0.5. For radius 1 the reach is 2.25, so all nine offsets
    // are in, corners included (2 ≤ 2.25). For radius 2 the reach is 6.25, so (2,1) is in (5) but
    // (2,2) is out (8). Each output pixel takes the maximum over the disc, so partial edge
    // coverage stays partial.
    std::vector<std::pair<int, int>> offsets;
    const double reach = (radius + 0.5) * (radius + 0.5);
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (dx * dx + dy * dy <= reach) {
                offsets.emplace_back(dx, dy);
            }
        }
    }
    Plane out(in.width(), in.height());
    for (int y = 0; y < in.height(); ++y) {
        for (int x = 0; x < in.width(); ++x) {
            double best = 0.0;
            for (const auto& [dx, dy] : offsets) {
                best = std::max(best, in.get(x + dx, y + dy));
            }
            out.at(x, y) = best;
        }
    }
    return out;
}

// Three box blurs in each direction come close to a Gaussian and stay cheap for large radii.
Plane blur(const Plane& in, int radius) {
    Plane a = in;
    Plane b(in.width(), in.height());
    // Each pass blurs rows from a into b and then columns from b back into a. Reads outside the
    // grid count as 0, so ink near the padded border fades. A radius of 0 gives a scale of 1 and
    // leaves the plane as it was.
    const double scale = 1.0 / (2 * radius + 1);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                double sum = 0.0;
                for (int d = -radius; d <= radius; ++d) {
                    sum += a.get(x + d, y);
                }
                b.at(x, y) = sum * scale;
            }
        }
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                double sum = 0.0;
                for (int d = -radius; d <= radius; ++d) {
                    sum += b.get(x, y + d);
                }
                a.at(x, y) = sum * scale;
            }
        }
    }
    return a;
}

}  // namespace

// Decodes in one pass: the lead byte sets how many continuation bytes follow. A stray continuation
// byte or a lead of 0xF8 or above falls to the last branch. Any failure throws ContentError with
// the byte offset and the whole text.
std::u32string decodeUtf8(std::string_view utf8) {
    std::u32string out;
    size_t i = 0;
    const auto bad = [&]() {
        return ContentError("text is not valid UTF-8 at byte " + std::to_string(i) + ": " +
                            std::string(utf8));
    };
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            c = lead & 0x07;
        } else {
            throw bad();
        }
        // The continuation bytes must lie inside the string. With a size of 2, i = 0 and a
        // three-byte lead, i + 2 ≥ 2, so it throws before reading past the end.
        if (i + static_cast<size_t>(extra) >= utf8.size() && extra > 0) {
            throw bad();
        }
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                throw bad();
            }
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode's range are not characters.
        constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // kLeast is indexed by the count of continuation bytes. The pair C0 80 decodes to 0 with
        // one extra byte, which is below 0x80 and so is rejected as overlong. Leads F5 to F7 pass
        // the mask but decode above 0x10FFFF.
        if (c < kLeast[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            throw bad();
        }
        out.push_back(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// An empty name selects the default font. A name starting with '/' or an empty folder leaves the
// name as given; otherwise the name is joined to the folder with '/'.
std::string resolveFontPath(const std::string& named, const std::string& contentFolder) {
    if (named.empty()) {
        return kDefaultFontPath;
    }
    return named[0] == '/' || contentFolder.empty() ? named : contentFolder + "/" + named;
}

// Composites with source-over on straight, non-premultiplied colour. The source alpha is the
// coverage fraction times the colour's own alpha. For example, coverage 255 with colour alpha 128
// gives a ≈ 0.502; over an opaque pixel, below ≈ 0.498 and outAlpha = 1. outAlpha is never zero
// here because a > 0.
void blendOver(uint32_t& pixel, uint32_t colour, int coverage) {
    const double a = std::clamp(coverage, 0, 255) / 255.0 * (channel(colour, 24) / 255.0);
    if (a <= 0.0) {
        return;
    }
    const double below = channel(pixel, 24) / 255.0 * (1.0 - a);
    const double outAlpha = a + below;
    uint32_t out = static_cast<uint32_t>(std::lround(outAlpha * 255.0)) << 24;
    for (const int shift : {0, 8, 16}) {
        const double v = (channel(colour, shift) * a + channel(pixel, shift) * below) / outAlpha;
        out |= static_cast<uint32_t>(std::lround(v)) << shift;
    }
    pixel = out;
}

// Each failure releases what was already acquired before it throws, because the destructor does
// not run for an object whose constructor threw.
FontFace::FontFace(const std::string& path) : path_(path) {
    if (FT_Init_FreeType(&library_) != 0) {
        throw ContentError("cannot start FreeType for the font " + path);
    }
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
        FT_Done_FreeType(library_);
        throw ContentError("cannot read the font " + path);
    }
    if (!FT_IS_SCALABLE(face_)) {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
        throw ContentError("the font " + path + " is not scalable");
    }
}

// The face is released before the library that created it.
FontFace::~FontFace() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
}

bool FontFace::hasGlyph(char32_t c) const {
    // FreeType gives index 0 for a character the font has no glyph for.
    return FT_Get_Char_Index(face_, c) != 0;
}

void FontFace::setSize(const TextLayout& layout) {
    // !(stretchX > 0.0) also rejects NaN.
    if (layout.pixelSize <= 0 || !(layout.stretchX > 0.0)) {
        throw ContentError("text size must be positive (font " + path_ + ")");
    }
    // Sizes are in 26.6 fixed point, and at 72 dpi a point equals a pixel. pixelSize 20 with
    // stretchX 1.5 gives a height of 1280 and a width of 1920; the width never falls below 1/64.
    const auto height = static_cast<FT_F26Dot6>(layout.pixelSize) * 64;
    const auto width = std::max<FT_F26Dot6>(1, std::lround(layout.pixelSize * layout.stretchX * 64.0));
    if (FT_Set_Char_Size(face_, width, height, 72, 72) != 0) {
        throw ContentError("the font " + path_ + " cannot be set to " + std::to_string(layout.pixelSize) +
                           " px");
    }
}

namespace {

// Expects setSize to have been called on this face. The line height rounds the face's 26.6 height
// to the nearest pixel by adding 32 before shifting.
Layout layoutText(FT_Face face, const std::string& path, std::string_view utf8, const TextLayout& layout) {
    const std::u32string text = decodeUtf8(utf8);
    Layout result;
    const int lineHeight = static_cast<int>((face->size->metrics.height + 32) >> 6);
    result.metrics.lineHeight = lineHeight;
    // Outlines only: embedded bitmaps could come in pixel layouts other than the two asked for.
    const FT_Int32 loadFlags =
        FT_LOAD_NO_BITMAP | (layout.antiAlias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    const FT_Render_Mode renderMode = layout.antiAlias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
    int penX = 0;
    int baseline = 0;
    FT_UInt previous = 0;
    int inkLeft = INT_MAX;
    int inkRight = INT_MIN;
    int inkTop = INT_MAX;
    int inkBottom = INT_MIN;
    for (const char32_t c : text) {
        // A newline returns the pen to x 0 and moves down one line; clearing previous stops
        // kerning across the line break.
        if (c == U'\n') {
            penX = 0;
            baseline += lineHeight;
            previous = 0;
            continue;
        }
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (index == 0) {
            throw ContentError("the font " + path + " has no glyph for U+" + std::to_string(c) +
                               " in: " + std::string(utf8));
        }
        if (previous != 0 && FT_HAS_KERNING(face)) {
            FT_Vector kern{};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern) == 0) {
                penX += static_cast<int>(kern.x >> 6);
            }
        }
        if (FT_Load_Glyph(face, index, loadFlags) != 0 || FT_Render_Glyph(face->glyph, renderMode) != 0) {
            throw ContentError("the font " + path + " cannot render U+" + std::to_string(c));
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
        // Mono bitmaps pack eight pixels per byte, most significant bit first, which is how the
        // read below unpacks them. A pitch below the row size, including a negative bottom-up
        // pitch, is rejected. Glyphs with no rows, such as a space, skip the check.
        const int rowBytes = mono ? static_cast<int>((bitmap.width + 7) / 8) : static_cast<int>(bitmap.width);
        if (bitmap.rows != 0 &&
            ((!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) || bitmap.pitch < rowBytes)) {
            throw ContentError("the font " + path + " gave an unexpected bitmap for U+" + std::to_string(c));
        }
        PlacedGlyph glyph;
        glyph.left = penX + slot->bitmap_left;
        glyph.top = baseline - slot->bitmap_top;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.height = static_cast<int>(bitmap.rows);
        glyph.coverage.assign(static_cast<size_t>(glyph.width) * glyph.height, 0);
        for (int y = 0; y < glyph.height; ++y) {
            const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
            for (int x = 0; x < glyph.width; ++x) {
                uint8_t v = 0;
                if (mono) {
                    v = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
                } else {
                    v = row[x];
                }
                glyph.coverage[static_cast<size_t>(y) * glyph.width + x] = v;
                // The ink bounds are half-open and count only pixels with nonzero coverage.
                if (v != 0) {
                    inkLeft = std::min(inkLeft, glyph.left + x);
                    inkRight = std::max(inkRight, glyph.left + x + 1);
                    inkTop = std::min(inkTop, glyph.top + y);
                    inkBottom = std::max(inkBottom, glyph.top + y + 1);
                }
            }
        }
        result.glyphs.push_back(std::move(glyph));
        // The 26.6 advance is rounded to whole pixels. letterSpacing is added after every glyph,
        // so it is subtracted again when recording the widest line, leaving out any trailing
        // spacing.
        penX += static_cast<int>((slot->advance.x + 32) >> 6) + layout.letterSpacing;
        result.metrics.advance = std::max(result.metrics.advance, penX - layout.letterSpacing);
        previous = index;
    }
    // Text with no ink at all, such as an empty string or only spaces, leaves the ink fields of
    // the metrics as TextMetrics set them.
    if (inkLeft <= inkRight && inkTop <= inkBottom && inkLeft != INT_MAX) {
        result.metrics.inkLeft = inkLeft;
        result.metrics.inkRight = inkRight;
        result.metrics.inkTop = inkTop;
        result.metrics.inkBottom = inkBottom;
    }
    return result;
}

}  // namespace

TextMetrics FontFace::measure(std::string_view utf8, const TextLayout& layout) {
    setSize(layout);
    return layoutText(face_, path_, utf8, layout).metrics;
}

// Each nonzero coverage pixel lies inside the ink bounds by construction, so the offsets by
// inkLeft and inkTop stay within the mask. originX and baseline then give the pen start and the
// baseline in mask coordinates.
CoverageMask FontFace::render(std::string_view utf8, const TextLayout& layout) {
    setSize(layout);
    const Layout laid = layoutText(face_, path_, utf8, layout);
    const TextMetrics& m = laid.metrics;
    CoverageMask mask;
    mask.width = m.inkWidth();
    mask.height = m.inkHeight();
    mask.originX = -m.inkLeft;
    mask.baseline = -m.inkTop;
    mask.coverage.assign(static_cast<size_t>(mask.width) * mask.height, 0);
    for (const PlacedGlyph& g : laid.glyphs) {
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                const uint8_t v = g.coverage[static_cast<size_t>(y) * g.width + x];
                if (v == 0) {
                    continue;
                }
                // Overlapping glyphs (kerned pairs) keep the stronger coverage.
                uint8_t& out = mask.coverage[static_cast<size_t>(g.top + y - m.inkTop) * mask.width +
                                             (g.left + x - m.inkLeft)];
                out = std::max(out, v);
            }
        }
    }
    return mask;
}

void paintMask(Picture& picture, int x, int baseline, const CoverageMask& mask, const TextStyle& style) {
    if (mask.empty()) {
        return;
    }
    // The padding leaves room for the outline radius, the glow's reach of three box passes of
    // radius glow each, and the larger shadow offset, plus one pixel.
    const int pad = std::max(0, style.outline) + 3 * std::max(0, style.glow) +
                    std::max(std::abs(style.shadowX), std::abs(style.shadowY)) + 1;
    Plane fill(mask.width + 2 * pad, mask.height + 2 * pad);
    for (int y = 0; y < mask.height; ++y) {
        for (int xx = 0; xx < mask.width; ++xx) {
            fill.at(xx + pad, y + pad) = mask.at(xx, y) / 255.0;
        }
    }
    const Plane ring = style.outline > 0 ? dilate(fill, style.outline) : fill;
    const int left = x - mask.originX - pad;
    const int top = baseline - mask.baseline - pad;
    // The fill gradient runs from the top of the ink to the baseline.
    const int gradientTop = baseline - mask.baseline;
    // The gradient runs from t = 0 at the top of the ink to 1 at the baseline; descenders clamp to
    // bottomColour. Taking at least 1 avoids a division by zero when the ink starts at or below
    // the baseline.
    const double gradientSpan = std::max(1, mask.baseline);

    // Clips to the picture, skips empty values, and turns a value into 0..255 coverage after
    // capping it at 1; colourAt receives the picture row.
    const auto paint = [&](const Plane& plane, int dx, int dy, const auto& colourAt) {
        for (int y = 0; y < plane.height(); ++y) {
            const int py = top + y + dy;
            if (py < 0 || py >= picture.height()) {
                continue;
            }
            for (int xx = 0; xx < plane.width(); ++xx) {
                const int px = left + xx + dx;
                const double v = plane.at(xx, y);
                if (px < 0 || px >= picture.width() || v <= 0.0) {
                    continue;
                }
                blendOver(picture.at(px, py), colourAt(py),
                          static_cast<int>(std::lround(std::min(v, 1.0) * 255)));
            }
        }
    };
    const auto flat = [](uint32_t colour) { return [colour](int) { return colour; }; };

    // The glow blurs the outlined shape and then boosts it by 1.6, capped at 1, so the blur keeps
    // a firm core. Each later layer (shadow, outline, fill) is blended over the ones before it, so
    // the fill ends up on top.
    if (style.glow > 0) {
        Plane glow = blur(ring, style.glow);
        for (int y = 0; y < glow.height(); ++y) {
            for (int xx = 0; xx < glow.width(); ++xx) {
                glow.at(xx, y) = std::min(1.0, glow.at(xx, y) * 1.6);
            }
        }
        paint(glow, 0, 0, flat(style.glowColour));
    }
    if (style.shadowX != 0 || style.shadowY != 0) {
        // The shadow uses the outlined shape, so it includes the outline's thickness.
        paint(ring, style.shadowX, style.shadowY, flat(style.shadowColour));
    }
    if (style.outline > 0) {
        paint(ring, 0, 0, flat(style.outlineColour));
    }
    paint(fill, 0, 0, [&](int py) {
        return mixColour(style.colour, style.bottomColour, (py - gradientTop) / gradientSpan);
    });
}

void FontFace::draw(Picture& picture, int x, int baseline, std::string_view utf8, const TextStyle& style) {
    paintMask(picture, x, baseline, render(utf8, style.layout), style);
}

void FontFace::drawCentred(Picture& picture, int centreX, int baseline, std::string_view utf8,
                           const TextStyle& style) {
    const CoverageMask mask = render(utf8, style.layout);
    // Centres the ink box on centreX, and adding originX turns the box edge into a pen position.
    // With a width of 41, originX 2 and centreX 100, x is 82 and the ink's left edge is at 80.
    paintMask(picture, centreX - mask.width / 2 + mask.originX, baseline, mask, style);
}

// Counts down from the requested size and lays out the text again at each step until the ink fits.
// It never grows the size and stops at 1 even if the text still does not fit. The face is left set
// to the last size tried.
int FontFace::fitSize(std::string_view utf8, const TextLayout& layout, int width, int height) {
    TextLayout trial = layout;
    for (trial.pixelSize = layout.pixelSize; trial.pixelSize > 1; --trial.pixelSize) {
        const TextMetrics m = measure(utf8, trial);
        if (m.inkWidth() <= width && m.inkHeight() <= height) {
            break;
        }
    }
    return std::max(trial.pixelSize, 1);
}

void FontFace::drawFitted(Picture& picture, const Box& box, std::string_view utf8, const TextStyle& style,
                          Align align) {
    // The margin keeps the outline, the glow radius and the shadow offset inside the box on each
    // side.
    const int margin = std::max(0, style.outline) + std::max(0, style.glow) +
                       std::max(std::abs(style.shadowX), std::abs(style.shadowY));
    TextStyle fitted = style;
    fitted.layout.pixelSize = fitSize(utf8, style.layout, box.width - 2 * margin, box.height - 2 * margin);
    const TextMetrics m = measure(utf8, fitted.layout);
    // Centres the ink box vertically. With box.y 10, a height of 50, an ink height of 30 and
    // inkTop −24, the baseline is 10 + 10 + 24 = 44, so the ink starts at row 20.
    const int baseline = box.y + (box.height - m.inkHeight()) / 2 - m.inkTop;
    int x = box.x + (box.width - m.inkWidth()) / 2 - m.inkLeft;
    // Left places the ink's left edge at the margin; Right places its right edge at the margin
    // from the box's far side.
    if (align == Align::Left) {
        x = box.x + margin - m.inkLeft;
    } else if (align == Align::Right) {
        x = box.x + box.width - margin - m.inkRight;
    }
    draw(picture, x, baseline, utf8, fitted);
}

}  // namespace ch::content
