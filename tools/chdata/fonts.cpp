// The glyph sheets FONT1 and FONT2. The game copies each character's rectangle from the sheet, skipping
// pixels of value 0, and places every rectangle with its top at the pen's row. So the sheet is drawn from
// the game's own glyph tables: each character inside its exact rectangle, all of them on one common
// baseline below the rectangle's top (otherwise text would bounce), value 0 everywhere else.
//
// Line feed and space have rectangles only for their advance: the game never draws a line feed, and a
// space must copy nothing, so both rectangles stay empty.
#include <algorithm>
#include <cmath>

#include "base/codepage.h"
#include "content.h"
#include "graphics/fonts.h"
#include "text.h"

namespace ch::content {

namespace {

// Coverage below this is left as key colour: faint fringes would only show as dark specks on a panel.
constexpr int kInkThreshold = 72;
constexpr uint32_t kInkTop = argb(255, 255, 255);
constexpr uint32_t kInkBottom = argb(226, 216, 196);
// Edge pixels shade towards this, which keeps glyphs readable on light panels.
constexpr uint32_t kInkEdge = argb(40, 34, 30);

struct GlyphPlan {
    unsigned char c = 0;
    GlyphRecord rect;
    std::string utf8;
    TextLayout layout;
    TextMetrics metrics;
};

bool drawsInk(unsigned char c, const GlyphRecord& g) {
    return g.width > 0 && g.height > 0 && c != '\n' && c != '\r' && c != ' ';
}

uint32_t lerp(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0xFF000000u;
    for (const int shift : {0, 8, 16}) {
        const double va = (a >> shift) & 0xFF;
        const double vb = (b >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(va + (vb - va) * std::clamp(t, 0.0, 1.0))) << shift;
    }
    return out;
}

bool fitsVertically(const TextMetrics& m, int baseline, int height) {
    return -m.inkTop <= baseline && baseline + m.inkBottom <= height;
}

// The largest size at which every glyph, hanging from one shared baseline, fits its rectangle's height.
int chooseSize(FontFace& face, std::vector<GlyphPlan>& plans, int& baseline) {
    int tallest = 0;
    for (const GlyphPlan& p : plans) {
        tallest = std::max(tallest, p.rect.height);
    }
    for (int size = tallest * 2; size >= 4; --size) {
        int ascent = 0;
        for (GlyphPlan& p : plans) {
            p.layout = TextLayout{size, 1.0, 0, true};
            p.metrics = face.measure(p.utf8, p.layout);
            ascent = std::max(ascent, -p.metrics.inkTop);
        }
        const bool fits = std::all_of(plans.begin(), plans.end(), [&](const GlyphPlan& p) {
            return fitsVertically(p.metrics, ascent, p.rect.height);
        });
        if (fits) {
            baseline = ascent;
            return size;
        }
    }
    throw ContentError("the glyph rectangles are too small for the font " + face.path());
}

// The tables' rectangles are often wider than the face's letters (the capitals most of all): a glyph is
// widened towards filling its rectangle, less a pixel each side, but only a little, so that no letter's
// strokes grow much heavier than its neighbours'.
double widening(const GlyphPlan& p) {
    if (p.metrics.inkWidth() <= 0) {
        return 1.0;
    }
    return std::clamp(static_cast<double>(p.rect.width - 2) / p.metrics.inkWidth(), 1.0, 1.25);
}

// Narrows (and, rarely, shrinks) one glyph until its ink fits the rectangle's width.
void fitWidth(FontFace& face, GlyphPlan& p, int baseline) {
    while (p.metrics.inkWidth() > p.rect.width || !fitsVertically(p.metrics, baseline, p.rect.height)) {
        if (p.metrics.inkWidth() > p.rect.width && p.layout.stretchX > 0.3) {
            const double ratio = static_cast<double>(p.rect.width) / p.metrics.inkWidth();
            p.layout.stretchX = std::max(0.3, std::min(p.layout.stretchX * ratio, p.layout.stretchX - 0.01));
        } else if (p.layout.pixelSize > 4) {
            --p.layout.pixelSize;
        } else {
            throw ContentError("the glyph " + p.utf8 + " does not fit its rectangle with the font " +
                               face.path());
        }
        p.metrics = face.measure(p.utf8, p.layout);
    }
}

std::vector<uint8_t> makeGlyphSheet(FontFace& face, const FontDescriptor& font) {
    int sheetWidth = 1;
    int sheetHeight = 1;
    std::vector<GlyphPlan> plans;
    for (int c = 0; c < 256; ++c) {
        const GlyphRecord& g = font.glyphs[static_cast<size_t>(c)];
        if (g.width <= 0 || g.height <= 0) {
            continue;
        }
        sheetWidth = std::max(sheetWidth, g.x + g.width);
        sheetHeight = std::max(sheetHeight, g.y + g.height);
        if (drawsInk(static_cast<unsigned char>(c), g)) {
            GlyphPlan plan;
            plan.c = static_cast<unsigned char>(c);
            plan.rect = g;
            plan.utf8 = windows1251ToUtf8(std::string(1, static_cast<char>(c)));
            plans.push_back(plan);
        }
    }
    // Transparent pixels pack to 0, the key colour; ink is opaque and so never packs to 0.
    Picture sheet(sheetWidth, sheetHeight, 0u);
    if (plans.empty()) {
        return encodeSprite(sheet, 0, Storage::Rows);
    }
    int baseline = 0;
    chooseSize(face, plans, baseline);
    // The ink darkens slightly from the cap line to the baseline, the same in every glyph.
    const int capTop = baseline - std::max(1, -face.measure("H", plans.front().layout).inkTop);
    for (GlyphPlan& p : plans) {
        p.layout.stretchX = widening(p);
        p.metrics = face.measure(p.utf8, p.layout);
        fitWidth(face, p, baseline);
        const CoverageMask mask = face.render(p.utf8, p.layout);
        const int left = p.rect.x + (p.rect.width - mask.width) / 2;
        const int top = p.rect.y + baseline - mask.baseline;
        for (int y = 0; y < mask.height; ++y) {
            for (int x = 0; x < mask.width; ++x) {
                const int coverage = mask.at(x, y);
                if (coverage < kInkThreshold) {
                    continue;
                }
                const int row = top + y - p.rect.y;
                const uint32_t ink =
                    lerp(kInkTop, kInkBottom, static_cast<double>(row - capTop) / (baseline - capTop));
                sheet.at(left + x, top + y) = lerp(kInkEdge, ink, 0.25 + 0.75 * coverage / 255.0);
            }
        }
    }
    return encodeSprite(sheet, 0, Storage::Rows);
}

}  // namespace

void registerFontGenerators(GeneratorRegistry& registry) {
    // table=1 draws FONT1's rectangles, table=2 FONT2's; font= names another TrueType file.
    registry.add("glyphs", [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent&) {
        const int table = line.number("table", 0);
        if (table != Fonts::kLarge && table != Fonts::kSmall) {
            throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": table must be 1 or 2");
        }
        FontFace face(resolveFontPath(line.text("font", ""), options.contentFolder));
        const Fonts fonts;
        return makeGlyphSheet(face, fonts.font(table));
    });
}

}  // namespace ch::content
