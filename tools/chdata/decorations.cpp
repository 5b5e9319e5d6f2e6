// Decorations: pictures of things that stand on the floor, drawn with see-through backgrounds. Each is
// made at the variant's texture side, so it keeps its size in the world at either scale.
#include <algorithm>
#include <cmath>

#include "content.h"
#include "graphics/image.h"
#include "noise.h"

namespace ch::content {

namespace {

// An iron brazier: a bowl of glowing coals and flames on a stem with three splayed feet.
Picture brazier(int size) {
    const int w = size / 2;
    const int h = size / 2;
    Picture picture(w, h, 0);  // transparent
    const double s = size / 64.0;
    const auto put = [&](int x, int y, uint32_t colour) {
        if (x >= 0 && y >= 0 && x < w && y < h) {
            picture.at(x, y) = colour;
        }
    };
    const double cx = (w - 1) / 2.0;
    // Feet and stem, darker towards the floor.
    for (int y = static_cast<int>(14 * s); y < h; ++y) {
        const double t = (y - 14 * s) / (h - 14 * s);
        const double half = 1.4 * s + t * t * 6.0 * s;
        for (int x = 0; x < w; ++x) {
            const double d = std::abs(x - cx);
            const bool stem = d < 1.4 * s;
            const bool foot = t > 0.55 && std::abs(d - half) < 1.1 * s;
            if (stem || foot) {
                const int shade = static_cast<int>(70 - 35 * t + 25 * (x < cx ? 1 : 0));
                put(x, y, argb(shade, shade - 6, shade - 12));
            }
        }
    }
    // The bowl: a half ellipse with a rim, lit from the left and from the fire inside.
    const double bowlTop = 9 * s;
    const double bowlDepth = 7 * s;
    const double bowlHalf = 12 * s;
    for (int y = static_cast<int>(bowlTop); y <= static_cast<int>(bowlTop + bowlDepth); ++y) {
        const double dy = (y - bowlTop) / bowlDepth;
        const double half = bowlHalf * std::sqrt(std::max(0.0, 1.0 - dy * dy));
        for (int x = 0; x < w; ++x) {
            const double dx = (x - cx) / std::max(half, 0.5);
            if (std::abs(dx) <= 1.0) {
                const double light = 0.55 + 0.35 * (-dx) + 0.3 * (1.0 - dy);
                const int shade = static_cast<int>(std::clamp(light, 0.2, 1.2) * 80);
                put(x, y, argb(shade + 20, shade + 8, shade));
            }
        }
    }
    for (int x = static_cast<int>(cx - bowlHalf - s); x <= static_cast<int>(cx + bowlHalf + s); ++x) {
        put(x, static_cast<int>(bowlTop), argb(120, 100, 80));
    }
    // Coals and flames rising from the bowl, licking upwards in tongues.
    for (int y = 0; y < static_cast<int>(bowlTop); ++y) {
        for (int x = 0; x < w; ++x) {
            const double u = (x - cx) / bowlHalf;
            const double v = (bowlTop - y) / bowlTop;  // 0 at the rim, 1 at the top
            const double tongue = noise::fbm(static_cast<double>(x) / w, static_cast<double>(y) / h, 4, 3, 3, 7);
            const double width = (1.0 - v) * (0.75 + 0.5 * tongue);
            if (std::abs(u) < width) {
                const double heat = std::clamp((1.0 - v) * (1.2 - std::abs(u) / std::max(width, 0.01)), 0.0, 1.0);
                put(x, y, argb(255, static_cast<int>(90 + 160 * heat), static_cast<int>(20 + 120 * heat * heat)));
            }
        }
    }
    for (int x = static_cast<int>(cx - bowlHalf + s); x <= static_cast<int>(cx + bowlHalf - s); ++x) {
        const double glow = noise::fbm(static_cast<double>(x) / w, 0.5, 8, 8, 2, 11);
        put(x, static_cast<int>(bowlTop) + 1, argb(255, static_cast<int>(120 + 120 * glow), 40));
    }
    return picture;
}

}  // namespace

void registerDecorationGenerators(GeneratorRegistry& registry) {
    registry.add("brazier", [](const ManifestLine&, const BuildOptions& options, const ArchiveContent&) {
        return encodeSprite(brazier(options.textureSize), kImageTransparent, Storage::Rows);
    });
}

}  // namespace ch::content
