// Decorations and things to pick up: pictures of things that stand on the floor, drawn with see-through
// backgrounds. Each is made at the variant's texture side, so it keeps its size in the world at either
// scale.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "content.h"
#include "models.h"
#include "noise.h"
#include "pixels/image.h"
#include "textures_pictures.h"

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
            const double tongue =
                noise::fbm(static_cast<double>(x) / w, static_cast<double>(y) / h, 4, 3, 3, 7);
            const double width = (1.0 - v) * (0.75 + 0.5 * tongue);
            if (std::abs(u) < width) {
                const double heat =
                    std::clamp((1.0 - v) * (1.2 - std::abs(u) / std::max(width, 0.01)), 0.0, 1.0);
                put(x, y,
                    argb(255, static_cast<int>(90 + 160 * heat), static_cast<int>(20 + 120 * heat * heat)));
            }
        }
    }
    for (int x = static_cast<int>(cx - bowlHalf + s); x <= static_cast<int>(cx + bowlHalf - s); ++x) {
        const double glow = noise::fbm(static_cast<double>(x) / w, 0.5, 8, 8, 2, 11);
        put(x, static_cast<int>(bowlTop) + 1, argb(255, static_cast<int>(120 + 120 * glow), 40));
    }
    return picture;
}

// A stone block's colour: grey-brown, a little different from block to block, grained by noise.
uint32_t stoneColour(double u, double v, int32_t block, double light) {
    const double grain = noise::fbm(u, v, 8, 8, 3, 23);
    const double tone = 0.82 + 0.3 * noise::unit(block, 7, 31) + 0.35 * (grain - 0.5);
    const double k = std::clamp(tone * light, 0.15, 1.4);
    return argb(static_cast<int>(118 * k), static_cast<int>(108 * k), static_cast<int>(96 * k));
}

// Visits every pixel of a w x h picture drawn at s pixels a grid unit with its centre in grid units
// (px, py) and its offset (dx, dy) from the grid point (cx, cy).
template <typename Visit>
void forEachGridPixel(int w, int h, double s, double cx, double cy, Visit&& visit) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double px = (x + 0.5) / s;
            const double py = (y + 0.5) / s;
            visit(x, y, px, py, px - cx, py - cy);
        }
    }
}

// A flask: a round glass bulb holding a draught of the given colour (0xRRGGBB), a narrow neck with a lip
// and a cork, lit from the upper left with a bright glint on the glass. Drawn on a 16 x 20 grid whose unit
// is a quarter larger than a texel of the 64 variant, so the flask stands about two fifths of a cell tall.
Picture flask(int size, uint32_t liquid) {
    const double s = size / 64.0 * 1.25;
    const int w = static_cast<int>(std::lround(16 * s));
    const int h = static_cast<int>(std::lround(20 * s));
    Picture picture(w, h, 0);  // transparent
    constexpr double kCx = 8.0;
    constexpr double kBulbY = 13.2;
    constexpr double kBulbR = 6.6;
    constexpr double kLiquidTop = 10.6;
    constexpr double kBottom = 19.6;
    // The light comes from the upper left and a little from the viewer.
    const double lx = -0.5;
    const double ly = -0.6;
    const double lz = 0.62;
    const double red = (liquid >> 16) & 0xFF;
    const double green = (liquid >> 8) & 0xFF;
    const double blue = liquid & 0xFF;
    // The surface of the draught is its colour lightened most of the way to white.
    const uint32_t meniscus =
        argb(static_cast<int>(red + (255 - red) * 0.45), static_cast<int>(green + (255 - green) * 0.45),
             static_cast<int>(blue + (255 - blue) * 0.45));
    forEachGridPixel(w, h, s, kCx, kBulbY, [&](int x, int y, double px, double py, double dx, double dy) {
        const double d = std::sqrt(dx * dx + dy * dy);
        uint32_t colour = 0;
        if (d < kBulbR && py < kBottom) {
            const double nx = dx / kBulbR;
            const double ny = dy / kBulbR;
            const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
            const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
            if (d > kBulbR - 0.9 / std::min(s, 1.5) || py > kBottom - 0.8) {
                // The thick glass at the rim and the base catches the light.
                const double k = 0.55 + 0.6 * diffuse;
                colour =
                    argb(static_cast<int>(150 * k), static_cast<int>(185 * k), static_cast<int>(200 * k));
            } else if (py > kLiquidTop) {
                // The draught glows a little from within, most where the glass is thickest.
                const double k = 0.4 + 0.7 * diffuse + 0.25 * (1.0 - d / kBulbR);
                const bool surface = py < kLiquidTop + 0.9 / std::min(s, 1.5);
                colour = surface ? meniscus
                                 : argb(static_cast<int>(red * k), static_cast<int>(green * k + 10 * nz),
                                        static_cast<int>(blue * k));
            } else {
                const double k = 0.45 + 0.5 * diffuse;
                colour = argb(static_cast<int>(80 * k), static_cast<int>(110 * k), static_cast<int>(125 * k));
            }
        } else if (std::abs(dx) < 2.4 && py >= 3.2 && py < 4.4) {
            colour = argb(170, 200, 210);  // the lip of the neck
        } else if (std::abs(dx) < 1.7 && py >= 4.4 && py < kBulbY - kBulbR + 1.0) {
            const double k = dx < -0.6 ? 1.25 : (dx > 0.7 ? 0.7 : 0.95);
            colour = argb(static_cast<int>(100 * k), static_cast<int>(135 * k), static_cast<int>(150 * k));
        } else if (std::abs(dx) < 1.5 + 0.25 * (3.2 - py) && py >= 0.6 && py < 3.2) {
            // The cork: a cut of bark-brown with a pale top, lit from the left.
            const double grain = noise::fbm(px / 16.0, py / 20.0, 4, 4, 2, 41);
            const double k = (py < 1.3 ? 1.25 : 1.0) * (dx < 0 ? 1.1 : 0.8) * (0.85 + 0.3 * grain);
            colour = argb(static_cast<int>(160 * k), static_cast<int>(108 * k), static_cast<int>(60 * k));
        }
        picture.at(x, y) = colour;
    });
    // The glints on the glass, over everything else: a curved streak on the upper left of the bulb, a dot
    // below it and a spark on the neck.
    forEachGridPixel(w, h, s, kCx, kBulbY, [&](int x, int y, double px, double py, double dx, double dy) {
        const double d = std::sqrt(dx * dx + dy * dy) / kBulbR;
        const double angle = std::atan2(-dy, dx);  // counter-clockwise from the right, y upwards
        const bool streak = d > 0.56 && d < 0.56 + 0.17 * std::min(s, 1.5) && angle > 1.75 && angle < 2.75;
        const auto near = [&](double gx, double gy, double radius) {
            return (px - gx) * (px - gx) + (py - gy) * (py - gy) < radius * radius;
        };
        if (streak || near(4.7, 13.9, 0.6) || near(7.2, 5.6, 0.45)) {
            picture.at(x, y) = argb(246, 246, 255);
        }
    });
    return picture;
}

// The way on: a round-topped arch of grey stones on a threshold, framing a swirl of blue and white light
// that brightens towards its heart; the glow spills onto the inner faces of the stones. Drawn on a
// 32 x 44 grid scaled to the variant.
Picture portal(int size) {
    const double s = size / 64.0;
    const int w = static_cast<int>(std::lround(32 * s));
    const int h = static_cast<int>(std::lround(44 * s));
    Picture picture(w, h, 0);  // transparent
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kCx = 16.0;
    constexpr double kSpring = 16.5;  // where the arch meets the jambs
    constexpr double kInner = 10.0;
    constexpr double kOuter = 15.5;
    constexpr double kKeystone = 16.4;
    constexpr double kSill = 41.5;
    constexpr int kVoussoirs = 9;
    const double joint = 0.55 / std::min(s, 1.5);  // mortar about a pixel wide at either size
    forEachGridPixel(w, h, s, kCx, kSpring, [&](int x, int y, double px, double py, double dx, double dy) {
        const double d = std::sqrt(dx * dx + dy * dy);
        const double u = px / 32.0;
        const double v = py / 44.0;
        const bool inOpening =
            (py < kSpring && d < kInner) || (py >= kSpring && std::abs(dx) < kInner && py < kSill);
        // How far the point lies from the light, for the glow on the stones.
        const double fromLight = py < kSpring ? d - kInner : std::abs(dx) - kInner;
        uint32_t colour = 0;
        if (inOpening) {
            // The swirl: two arms turning inwards, stirred by noise, bright at the heart.
            const double ex = dx / kInner;
            const double ey = (py - 25.0) / 17.0;
            const double rho = std::sqrt(ex * ex + ey * ey);
            const double theta = std::atan2(ey, ex);
            const double stir = noise::fbm(u, v, 3, 4, 3, 57);
            const double arms = 0.5 + 0.5 * std::sin(2.0 * theta + 11.0 * rho + 4.0 * stir);
            const double heart = std::pow(std::max(0.0, 1.0 - rho), 1.6);
            double b = std::clamp(0.08 + 0.8 * heart + 0.5 * arms * (1.0 - 0.4 * rho), 0.0, 1.0);
            if (noise::hash(static_cast<int32_t>(px), static_cast<int32_t>(py), 91) % 23 == 0 && b > 0.3 &&
                b < 0.85) {
                b = 1.0;  // a spark caught in the swirl
            }
            // Deep blue, sky blue, pale blue, white.
            const double r =
                b < 0.5 ? 10 + 100 * b : (b < 0.8 ? 60 + 370 * (b - 0.5) : 171 + 420 * (b - 0.8));
            const double g =
                b < 0.5 ? 30 + 220 * b : (b < 0.8 ? 140 + 270 * (b - 0.5) : 221 + 170 * (b - 0.8));
            const double bl = b < 0.5 ? 110 + 260 * b : 240 + 75 * (b - 0.5);
            colour = argb(static_cast<int>(r), static_cast<int>(g), static_cast<int>(bl));
        } else {
            int32_t block = -1;
            bool mortar = false;
            double light = 1.0;
            if (py >= kSill) {
                // The threshold: long slabs, darker towards the floor.
                const double slab = (px + 4.0) / 8.0;
                block = 100 + static_cast<int32_t>(std::floor(slab));
                mortar = std::abs(py - kSill) < joint || noise::fract(slab) < joint / 8.0;
                light = 0.85 - 0.1 * (py - kSill);
            } else if (py >= kSpring && std::abs(dx) < kOuter) {
                // The jambs: courses of blocks, every other course with a joint down its middle.
                const int course = static_cast<int>(std::floor((py - kSpring) / 5.0));
                const double inCourse = (py - kSpring) - course * 5.0;
                const double across = std::abs(dx) - kInner;  // 0 at the opening, 5.5 outside
                const bool split = course % 2 == 1 && std::abs(across - 2.75) < joint / 2.0;
                block = course * 4 + (dx < 0 ? 0 : 2) + (course % 2 == 1 && across > 2.75 ? 1 : 0);
                mortar = inCourse < joint || split;
                light = dx < 0 ? 1.05 - 0.04 * across : 0.8;
            } else if (py < kSpring && d >= kInner) {
                // The arch: wedge stones round the opening, the keystone standing proud at the top.
                const double angle = std::atan2(-dy, dx);  // pi at the left spring, 0 at the right
                const double slot = (kPi - angle) / kPi * kVoussoirs;
                const int index = std::clamp(static_cast<int>(std::floor(slot)), 0, kVoussoirs - 1);
                const bool key = index == kVoussoirs / 2;
                if (d < (key ? kKeystone : kOuter)) {
                    block = 50 + index;
                    const double edge =
                        std::min(noise::fract(slot), 1.0 - noise::fract(slot)) * kPi * d / kVoussoirs;
                    mortar = (edge < joint / 2.0 && !(key && d > kOuter)) || d - kInner < joint / 2.0;
                    light = 0.95 + 0.2 * std::cos(angle - 2.2) - (key ? 0.0 : 0.05);
                }
            }
            if (block >= 0) {
                if (mortar) {
                    colour = argb(44, 40, 36);
                } else {
                    colour = stoneColour(u, v, block, light);
                }
                // The light from the opening falls on the stones nearest to it.
                const double glow = std::exp(-std::max(fromLight, 0.0) / 2.2) * (mortar ? 0.5 : 1.0);
                if (py < kSill + 0.5 && glow > 0.02) {
                    const int r = static_cast<int>((colour >> 16) & 0xFF) + static_cast<int>(40 * glow);
                    const int g = static_cast<int>((colour >> 8) & 0xFF) + static_cast<int>(95 * glow);
                    const int b = static_cast<int>(colour & 0xFF) + static_cast<int>(160 * glow);
                    colour = argb(r, g, b);
                }
            }
        }
        picture.at(x, y) = colour;
    });
    return picture;
}

// A key hovering upright over a low stone plinth: a ring bow, a collar, a shaft and a bit with two teeth, in
// metal of the key's colour (0xRRGGBB), lit from the upper left with a bright glint. The plinth's top
// glows in the same colour and lights the key from below, so the key reads from across a room. Drawn on
// the flask's 16 x 20 grid and sampled 3 x 3 times a pixel; a dark outline closes the silhouette.
Picture key(int size, uint32_t paint) {
    const double s = size / 64.0 * 1.25;
    const int w = static_cast<int>(std::lround(16 * s));
    const int h = static_cast<int>(std::lround(20 * s));
    constexpr double kRingX = 7.2;
    constexpr double kRingY = 5.0;
    constexpr double kOuter = 4.3;
    constexpr double kInner = 2.1;
    constexpr double kShaftHalf = 0.95;
    constexpr double kPlinthX = 8.0;
    constexpr double kTip = 15.6;  // the key hovers above the plinth, its bit clear of the glow
    constexpr double kPlinthTop = 17.7;
    constexpr double kPlinthBottom = 18.7;
    constexpr double kPlinthHalf = 5.8;
    constexpr double kPlinthDepth = 1.1;  // half the height of the plinth's elliptical top
    const auto box = [](double x, double y, double x0, double y0, double x1, double y1) {
        const double dx = std::max(x0 - x, x - x1);
        const double dy = std::max(y0 - y, y - y1);
        return std::max(dx, dy) < 0.0 ? std::max(dx, dy) : std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
    };
    // Signed distance to the key's outline in grid units, negative inside.
    const auto keyDistance = [&](double x, double y) {
        const double ring =
            std::abs(std::hypot(x - kRingX, y - kRingY) - (kOuter + kInner) / 2) - (kOuter - kInner) / 2;
        const double collar = box(x, y, kRingX - 1.8, 9.0, kRingX + 1.8, 10.3);
        const double shaft = box(x, y, kRingX - kShaftHalf, 8.5, kRingX + kShaftHalf, kTip);
        // The bit: a flag off the shaft with a narrow slot and a cut corner, so its teeth differ.
        const double bit = std::max(std::max(box(x, y, kRingX, 11.6, kRingX + 4.3, kTip),
                                             -box(x, y, kRingX + 2.3, 13.2, kRingX + 5.0, 14.1)),
                                    -box(x, y, kRingX + 3.3, 11.0, kRingX + 5.0, 12.5));
        return std::min(std::min(ring, collar), std::min(shaft, bit));
    };
    const double red = (paint >> 16) & 0xFF;
    const double green = (paint >> 8) & 0xFF;
    const double blue = paint & 0xFF;
    const double lx = -0.5;
    const double ly = -0.6;
    const double lz = 0.62;
    const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    // The colour of one sample, or 0 where the sample shows neither key nor plinth.
    const auto sample = [&](double x, double y, bool& onKey) -> uint32_t {
        onKey = false;
        const double d = keyDistance(x, y);
        // The glow of the plinth falls on the lower part of the key.
        const double glow = std::exp(-std::max(0.0, kPlinthTop - y) / 3.0);
        if (d < 0.0) {
            onKey = true;
            // A rounded bar: flat along its middle, curving away at its edges.
            constexpr double kEps = 0.05;
            const double gx = keyDistance(x + kEps, y) - keyDistance(x - kEps, y);
            const double gy = keyDistance(x, y + kEps) - keyDistance(x, y - kEps);
            const double gl = std::max(std::hypot(gx, gy), 1e-9);
            const double slope = 0.92 * (1.0 - std::clamp(-d / 0.8, 0.0, 1.0));
            const double nx = gx / gl * slope;
            const double ny = gy / gl * slope;
            const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
            const double diffuse = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ll);
            // The highlight: the light reflected towards the viewer.
            const double rz = 2.0 * (nx * lx + ny * ly + nz * lz) / ll * nz - lz / ll;
            const double specular = std::pow(std::max(0.0, rz), 18.0);
            const double k = 0.28 + 0.85 * diffuse;
            return argb(static_cast<int>(red * k + 200 * specular + red * 0.5 * glow),
                        static_cast<int>(green * k + 200 * specular + green * 0.5 * glow),
                        static_cast<int>(blue * k + 190 * specular + blue * 0.5 * glow));
        }
        // The plinth: a short drum of dark stone under a glowing top.
        const double ex = (x - kPlinthX) / kPlinthHalf;
        if (std::abs(ex) < 1.0) {
            const double rim = kPlinthDepth * std::sqrt(1.0 - ex * ex);
            const double top = (y - kPlinthTop) / kPlinthDepth;
            if (std::abs(ex * ex + top * top) < 1.0) {
                // The top: the key's colour, brightest at the middle, ringed by a pale rim.
                const double heart = 1.0 - std::sqrt(ex * ex + top * top);
                const double edge = 1.0 - heart;
                const double k = edge > 0.8 ? 0.75 : 0.55 + 0.9 * heart;
                return argb(static_cast<int>(red * k + 90 * heart * heart),
                            static_cast<int>(green * k + 90 * heart * heart),
                            static_cast<int>(blue * k + 90 * heart * heart));
            }
            if (y > kPlinthTop && y < kPlinthBottom + rim) {
                const double grain = noise::fbm(x / 16.0, y / 20.0, 8, 8, 3, 61);
                const double k = (0.55 - 0.3 * ex) * (0.8 + 0.4 * grain) *
                                 (1.0 + 0.6 * std::exp(-(y - kPlinthTop - rim) / 0.6));
                return argb(static_cast<int>(118 * k + red * 0.12), static_cast<int>(108 * k + green * 0.12),
                            static_cast<int>(96 * k + blue * 0.12));
            }
        }
        return 0;
    };
    Picture picture(w, h, 0);  // transparent
    std::vector<uint8_t> keyPixel(static_cast<size_t>(w) * h, 0);
    constexpr int kSamples = 3;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double r = 0.0;
            double g = 0.0;
            double b = 0.0;
            int covered = 0;
            int onKeyCount = 0;
            for (int j = 0; j < kSamples; ++j) {
                for (int i = 0; i < kSamples; ++i) {
                    const double px = (x + (i + 0.5) / kSamples) / s;
                    const double py = (y + (j + 0.5) / kSamples) / s;
                    bool onKey = false;
                    const uint32_t c = sample(px, py, onKey);
                    if (c != 0) {
                        r += (c >> 16) & 0xFF;
                        g += (c >> 8) & 0xFF;
                        b += c & 0xFF;
                        ++covered;
                        onKeyCount += onKey ? 1 : 0;
                    }
                }
            }
            if (covered * 2 > kSamples * kSamples) {
                picture.at(x, y) = argb(static_cast<int>(r / covered), static_cast<int>(g / covered),
                                        static_cast<int>(b / covered));
                keyPixel[static_cast<size_t>(y) * w + x] = onKeyCount * 2 > covered ? 1 : 0;
            }
        }
    }
    // The outline: every see-through pixel touching the key turns a dark shade of the key's colour.
    Picture outlined = picture;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!isTransparent(picture.at(x, y))) {
                continue;
            }
            bool touches = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if ((dx != 0 || dy != 0) && nx >= 0 && ny >= 0 && nx < w && ny < h &&
                        keyPixel[static_cast<size_t>(ny) * w + nx] != 0) {
                        touches = true;
                    }
                }
            }
            if (touches) {
                outlined.at(x, y) =
                    argb(static_cast<int>(red * 0.16 + 10), static_cast<int>(green * 0.16 + 8),
                         static_cast<int>(blue * 0.16 + 6));
            }
        }
    }
    // A four-pointed glint on the upper left of the bow.
    const int gx = static_cast<int>((kRingX - 2.9) * s);
    const int gy = static_cast<int>((kRingY - 2.9) * s);
    const int arm = std::max(1, static_cast<int>(std::lround(s)));
    for (int k = -arm; k <= arm; ++k) {
        for (const auto& [x, y] : {std::pair{gx + k, gy}, std::pair{gx, gy + k}}) {
            if (x >= 0 && y >= 0 && x < w && y < h && !isTransparent(outlined.at(x, y))) {
                outlined.at(x, y) = k == 0 ? argb(255, 255, 255) : argb(255, 250, 225);
            }
        }
    }
    return outlined;
}

// ---- Landmark props, modelled as solids and ray marched. A model unit is a pixel of the 128 variant, so a
// prop keeps its size in the world at either scale; y is up from the floor.

using model::Finish;
using model::Material;
using model::Model;
using model::Vec3;

const Material kPropIron{0xFF50545Au, Finish::Metal};
const Material kPropOak{0xFF8E5A2Eu, Finish::Wood};
const Material kPropPine{0xFFC89058u, Finish::Wood};
const Material kPropDarkWood{0xFF5C3820u, Finish::Wood};
const Material kPropStone{0xFF8E8A82u, Finish::Matte};
const Material kPropDarkStone{0xFF6E6A62u, Finish::Matte};
const Material kPropPaleStone{0xFFB0ACA4u, Finish::Matte};
const Material kPropBone{0xFFD8CCA8u, Finish::Matte};

// The model seen a little from above, cut to what it covers: its lowest pixel row stands on the floor.
Picture standing(const Model& m, int size, double yaw, double pitch) {
    const auto [centre, radius] = model::bounds(m);
    const double pixelsPerUnit = size / 128.0;
    const int side = static_cast<int>(std::ceil(2.0 * radius * pixelsPerUnit)) + 6;
    model::View view;
    view.width = side;
    view.height = side;
    view.pixelsPerUnit = pixelsPerUnit;
    view.target = centre;
    view.anchorX = side / 2.0;
    view.anchorY = side / 2.0;
    view.yaw = yaw;
    view.pitch = pitch;
    view.samples = 3;
    view.outlineWidth = 1;
    return trimmed(model::render(m, view));
}

// An oak barrel: bellied staves held by four iron hoops, the lid sunk below the rim.
Model barrelModel() {
    Model m;
    constexpr double kHeight = 52.0;
    constexpr double kEnd = 16.0;
    constexpr double kBelly = 19.5;
    m.add(model::at(model::cone(kEnd, kBelly, kHeight / 4, kPropOak), {0, kHeight / 4, 0}));
    m.add(model::at(model::cone(kBelly, kEnd, kHeight / 4, kPropOak), {0, kHeight * 3 / 4, 0}));
    m.add(model::cut(model::at(model::cylinder(kEnd - 2.0, 2.0, kPropDarkWood), {0, kHeight + 0.5, 0})));
    m.add(model::at(model::cylinder(kEnd - 2.0, 0.6, kPropDarkWood), {0, kHeight - 1.2, 0}));
    // The staves' joints, as shallow grooves round the barrel.
    for (int k = 0; k < 12; ++k) {
        const double a = k * 30.0 * 3.14159265358979323846 / 180.0;
        const Vec3 low{std::sin(a) * (kEnd + 0.4), 0.0, std::cos(a) * (kEnd + 0.4)};
        const Vec3 mid{std::sin(a) * (kBelly + 0.4), kHeight / 2, std::cos(a) * (kBelly + 0.4)};
        const Vec3 high{low.x, kHeight, low.z};
        m.add(model::cut(model::between(model::capsule(0.5, 0, kPropDarkWood), low, mid)));
        m.add(model::cut(model::between(model::capsule(0.5, 0, kPropDarkWood), mid, high)));
    }
    for (const double y : {4.0, 15.0, 37.0, 48.0}) {
        const double radius = kEnd + (kBelly - kEnd) * (1.0 - std::abs(y - kHeight / 2) / (kHeight / 2));
        m.add(model::at(model::torus(radius + 0.2, 1.3, kPropIron), {0, y, 0}));
    }
    return m;
}

// A crate of pale boards nailed inside a frame of darker battens, braced across every side.
Model crateModel() {
    Model m;
    constexpr double kHalf = 21.0;
    m.add(model::at(model::box({kHalf, kHalf, kHalf}, kPropPine, 0.6), {0, kHalf, 0}));
    // The boards' seams on each side.
    for (const double s : {-7.0, 7.0}) {
        m.add(model::cut(model::at(model::box({kHalf + 1, 0.5, 0.5}, kPropPine), {0, kHalf + s, kHalf})));
        m.add(model::cut(model::at(model::box({0.5, 0.5, kHalf + 1}, kPropPine), {kHalf, kHalf + s, 0})));
        m.add(
            model::cut(model::at(model::box({0.5, kHalf + 1, 0.5}, kPropPine), {s, 2 * kHalf, 0}, 90, 0, 0)));
    }
    Model side;
    const double f = kHalf + 1.0;
    for (const double y : {3.0, 2 * kHalf - 3.0}) {
        side.add(model::at(model::box({f, 3.0, 1.0}, kPropDarkWood, 0.3), {0, y, kHalf}));
    }
    for (const double x : {-(kHalf - 3.0), kHalf - 3.0}) {
        side.add(model::at(model::box({3.0, kHalf, 1.0}, kPropDarkWood, 0.3), {x, kHalf, kHalf}));
    }
    side.add(model::at(model::box({2.4, 23.0, 0.9}, kPropDarkWood, 0.3), {0, kHalf, kHalf}, 0, 0, 45));
    for (int k = 0; k < 4; ++k) {
        m.add(side.placed(model::Transform::turned(0, 90.0 * k, 0)));
    }
    m.add(model::at(model::box({f, 1.0, 3.0}, kPropDarkWood, 0.3), {0, 2 * kHalf, kHalf - 3.0}));
    m.add(model::at(model::box({f, 1.0, 3.0}, kPropDarkWood, 0.3), {0, 2 * kHalf, -(kHalf - 3.0)}));
    m.add(model::at(model::box({2.4, 0.9, 23.0}, kPropDarkWood, 0.3), {0, 2 * kHalf, 0}, 0, 45, 0));
    return m;
}

// A stone warrior on a stepped plinth: helmed, a round shield on the left arm, both hands on the pommel of
// a sword standing point down before him.
Model statueModel() {
    Model m;
    m.add(model::at(model::box({25, 6, 20}, kPropDarkStone, 0.8), {0, 6, 0}));
    m.add(model::at(model::box({21, 9, 16}, kPropDarkStone, 0.6), {0, 21, 0}));
    m.add(model::at(model::box({23, 2, 18}, kPropDarkStone, 0.6), {0, 31, 0}));
    const Material& s = kPropStone;
    // Feet, legs and the skirt of the mail.
    for (const double x : {-6.0, 6.0}) {
        m.add(model::at(model::box({3.6, 2.2, 6.0}, s, 1.0), {x, 35.2, 2}));
        m.add(model::between(model::capsule(4.4, 0, s), {x, 38, 0}, {x * 0.9, 60, 0}));
    }
    m.add(model::at(model::cone(12.5, 10, 7, s), {0, 63, 0}));
    // The body: a breastplate over a broad chest, a belt, shoulders.
    m.add(model::at(model::box({10, 12, 6.5}, s, 2.5), {0, 81, 0}));
    m.add(model::at(model::torus(10.5, 1.6, s), {0, 70, 0}));
    for (const double x : {-12.5, 12.5}) {
        m.add(model::at(model::sphere(5.6, s), {x, 92, 0}));
    }
    // The right arm down to the hands on the pommel; the left arm bent behind the shield.
    m.add(model::between(model::capsule(3.4, 0, s), {12.5, 91, 0}, {11, 77, 4}));
    m.add(model::between(model::capsule(3.0, 0, s), {11, 77, 4}, {3, 72, 13}));
    m.add(model::between(model::capsule(3.4, 0, s), {-12.5, 91, 0}, {-14, 77, 3}));
    // The sword: blade, cross guard, grip, pommel and the hands round the grip.
    m.add(model::at(model::box({2.0, 15, 0.8}, kPropPaleStone, 0.3), {2, 51, 14}));
    m.add(model::at(model::cone(2.0, 0.2, 2.5, kPropPaleStone), {2, 35.5, 14}, 180, 0, 0));
    m.add(model::at(model::box({7.5, 1.4, 1.6}, s, 0.4), {2, 67, 14}));
    m.add(model::at(model::cylinder(1.4, 3.2, s), {2, 71, 14}));
    m.add(model::at(model::sphere(3.2, s), {2, 72, 14.5}));
    m.add(model::at(model::sphere(2.4, s), {2, 76.5, 14}));
    // The shield: a round, slightly domed board with a boss.
    m.add(model::at(model::cylinder(12, 1.4, kPropDarkStone, 0.8), {-16, 73, 6}, 90, -25, 0));
    m.add(model::at(model::sphere(3.4, s), {-17.6, 73, 8.8}));
    // Neck, head and a pointed helm with a nose guard.
    m.add(model::at(model::cylinder(3.6, 3, s), {0, 97, 0}));
    m.add(model::at(model::sphere(6.6, s), {0, 105, 0.5}));
    m.add(model::at(model::cone(7.6, 1.2, 5.5, s), {0, 112, 0}));
    m.add(model::at(model::torus(7.2, 1.2, s), {0, 107, 0}));
    m.add(model::at(model::box({0.9, 3.2, 1.2}, s, 0.3), {0, 103.5, 7}));
    return m;
}

// A standing torch: an iron pole on three feet holding a basket of coals that burns with a tall flame.
Model torchModel() {
    Model m;
    for (int k = 0; k < 3; ++k) {
        const double a = (k * 120.0 + 30.0) * 3.14159265358979323846 / 180.0;
        m.add(model::between(model::capsule(1.5, 0, kPropIron), {0, 16, 0},
                             {13 * std::sin(a), 1.5, 13 * std::cos(a)}));
    }
    m.add(model::between(model::cylinder(2.0, 0, kPropIron), {0, 6, 0}, {0, 92, 0}));
    m.add(model::at(model::torus(2.6, 1.2, kPropIron), {0, 18, 0}));
    m.add(model::at(model::torus(2.6, 1.2, kPropIron), {0, 60, 0}));
    m.add(model::at(model::cone(3.0, 9.0, 5.0, kPropIron), {0, 96, 0}));
    m.add(model::at(model::torus(9.0, 1.2, kPropIron), {0, 101, 0}));
    m.add(model::at(model::sphere(7.0, {0xFFE04A08u, Finish::Glow}), {0, 101, 0}));
    m.add(model::at(model::cone(7.5, 0.4, 11.0, {0xFFF07818u, Finish::Glow}), {0, 112, 0}));
    m.add(model::at(model::sphere(4.8, {0xFFFFD868u, Finish::Glow}), {0, 104.5, 2.5}));
    return m;
}

// The stump of a fluted column, its top broken off at a slant, on a square base with rubble round it.
Model columnModel() {
    Model m;
    m.add(model::at(model::box({20, 4, 20}, kPropDarkStone, 0.6), {0, 4, 0}));
    m.add(model::at(model::torus(15.5, 3.0, kPropStone), {0, 10.5, 0}));
    m.add(model::at(model::cylinder(14, 27, kPropStone), {0, 37, 0}));
    for (int k = 0; k < 12; ++k) {
        const double a = k * 30.0 * 3.14159265358979323846 / 180.0;
        m.add(model::cut(
            model::at(model::cylinder(1.9, 26, kPropStone), {14.6 * std::sin(a), 38, 14.6 * std::cos(a)})));
    }
    m.add(model::cut(model::at(model::box({30, 20, 30}, kPropStone), {0, 73, 0}, 10, 0, 24)));
    m.add(model::cut(model::at(model::box({9, 9, 30}, kPropStone), {-9, 57, 0}, 0, 0, -40)));
    m.add(model::at(model::box({4.5, 3.0, 3.5}, kPropStone, 1.2), {21, 3.5, 12}, 0, 30, 12));
    m.add(model::at(model::box({3.5, 2.4, 3.0}, kPropDarkStone, 1.0), {-22, 3.0, 10}, 0, 60, -8));
    m.add(model::at(model::box({6.0, 3.0, 4.5}, kPropStone, 1.4), {10, 11, 22}, 8, 20, 0));
    return m;
}

// A heap of bones with a skull on top: long bones crossed on the floor, knobbed at both ends.
Model bonesModel() {
    Model m;
    const auto bone = [&](Vec3 a, Vec3 b, double radius) {
        m.add(model::between(model::capsule(radius, 0, kPropBone), a, b));
        const Vec3 d{b.x - a.x, b.y - a.y, b.z - a.z};
        const double l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const Vec3 side{-d.z / l * radius, 0, d.x / l * radius};
        for (const Vec3& end : {a, b}) {
            m.add(model::at(model::sphere(radius * 1.5, kPropBone), {end.x + side.x, end.y, end.z + side.z}));
            m.add(model::at(model::sphere(radius * 1.5, kPropBone), {end.x - side.x, end.y, end.z - side.z}));
        }
    };
    bone({-26, 2.2, -4}, {10, 2.2, 8}, 1.7);
    bone({-14, 2.2, 12}, {22, 2.2, -6}, 1.7);
    bone({4, 5.2, -8}, {28, 2.2, 6}, 1.5);
    bone({-24, 5.0, 6}, {-6, 3.0, -10}, 1.4);
    bone({-4, 4.8, 14}, {14, 4.5, 16}, 1.3);
    // Ribs: thin curved bars, as short bent capsules.
    for (int k = 0; k < 4; ++k) {
        const double z = -8.0 + k * 4.0;
        m.add(model::between(model::capsule(0.9, 0, kPropBone), {14, 2, z}, {20, 6, z + 1}));
        m.add(model::between(model::capsule(0.9, 0, kPropBone), {20, 6, z + 1}, {26, 2, z + 2}));
    }
    // The skull: a cranium, cheekbones and a jaw, with dark sockets and a nose hole.
    m.add(model::at(model::sphere(8.0, kPropBone), {-6, 10, 2}));
    m.add(model::at(model::box({5.0, 3.6, 4.0}, kPropBone, 1.6), {-6, 4.8, 6.5}));
    for (const double x : {-9.0, -3.0}) {
        m.add(model::cut(model::at(model::sphere(2.3, kPropBone), {x, 9.0, 9.6})));
    }
    m.add(model::cut(model::at(model::box({0.9, 1.3, 2.0}, kPropBone), {-6, 5.8, 10.4})));
    m.add(model::cut(model::at(model::box({3.8, 0.5, 2.0}, kPropBone), {-6, 3.6, 10.4})));
    return m;
}

// A stalagmite: dripstone grown up from the floor in lumps and flows, leaning a little, wet and pale at the
// tip, with a smaller one beside it.
Model stalagmiteModel() {
    Model m;
    const Material rock{0xFF8A7C6Cu, Finish::Matte};
    const Material pale{0xFFB0A48Eu, Finish::Matte};
    m.add(model::at(model::ellipsoid({25, 6, 21}, kPropDarkStone), {0, 2, 0}));
    m.add(model::at(model::cone(16, 3.5, 44, rock), {0, 44, 0}, 0, 0, -3));
    // Lumps where the dripping water ran down the sides and set.
    struct Lump {
        double x, y, z, rx, ry, rz;
    };
    static constexpr std::array<Lump, 9> kLumps{{{-6, 12, 5, 12, 11, 11},
                                                 {7, 16, -4, 11, 13, 10},
                                                 {2, 30, 6, 9, 11, 8},
                                                 {-4, 40, -3, 8, 10, 7.5},
                                                 {4, 52, 2, 6.5, 9, 6},
                                                 {0, 64, -2, 5, 8, 5},
                                                 {3, 76, 1, 3.6, 7, 3.6},
                                                 {-10, 5, -8, 8, 6, 7},
                                                 {11, 4, 9, 7, 5, 6}}};
    for (const Lump& l : kLumps) {
        m.add(model::at(model::ellipsoid({l.rx, l.ry, l.rz}, l.y > 60 ? pale : rock), {l.x, l.y, l.z}));
    }
    m.add(model::at(model::cone(3.2, 0.6, 6, pale), {4.5, 88, 1}, 0, 0, -6));
    // The small one, grown where a second drip fell.
    m.add(model::at(model::cone(7, 1.2, 13, rock), {-19, 14, 9}, 0, 0, 8));
    m.add(model::at(model::ellipsoid({6, 7, 6}, rock), {-19, 7, 9}));
    return m;
}

// A cluster of crystals grown out of a rock: six-sided prisms of pale violet glass leaning out from one
// root, each lit from within.
Model crystalsModel() {
    Model m;
    const Material glass{0xFF9A70E8u, Finish::Gem};
    const Material pale{0xFFC8B0FFu, Finish::Gem};
    const Material core{0xFF7040C0u, Finish::Glow};
    m.add(model::at(model::ellipsoid({22, 9, 18}, kPropDarkStone), {0, 4, 0}));
    struct Prism {
        double x, z, aboutX, aboutZ, length, radius;
    };
    static constexpr std::array<Prism, 6> kPrisms{{{0, 0, 0, 0, 58, 7.5},
                                                   {-9, 3, 10, 28, 40, 6},
                                                   {10, -2, -8, -30, 44, 6},
                                                   {3, 9, 34, -8, 30, 5},
                                                   {-4, -9, -30, 12, 28, 4.5},
                                                   {15, 7, 18, -52, 22, 4}}};
    for (const Prism& p : kPrisms) {
        const Material& skin = p.length > 40 ? glass : pale;
        const double body = p.length * 0.8;
        // The prism's six faces: a polygon extruded along its length, then a point on top.
        std::vector<std::pair<double, double>> hexagon;
        for (int k = 0; k < 6; ++k) {
            const double a = (k * 60.0 + 30.0) * 3.14159265358979323846 / 180.0;
            hexagon.emplace_back(p.radius * std::cos(a), p.radius * std::sin(a));
        }
        Model one;
        one.add(model::at(model::outline(hexagon, body / 2, skin), {0, body / 2 + 4, 0}, 90, 0, 0));
        one.add(model::at(model::cone(p.radius, 0.3, (p.length - body) / 2, skin),
                          {0, body + 4 + (p.length - body) / 2, 0}));
        one.add(model::at(model::cylinder(p.radius * 0.45, body / 2 - 2, core), {0, body / 2 + 4, 0}));
        m.add(one.placed(
            model::Transform::turned(p.aboutX, 0, p.aboutZ).then(model::Transform::moved({p.x, 0, p.z}))));
    }
    return m;
}

// Cave mushrooms: a clump of pale stalks under round caps that glow a cold green from beneath.
Model mushroomsModel() {
    Model m;
    const Material stalk{0xFFD8D0B8u, Finish::Matte};
    const Material cap{0xFF3AA878u, Finish::Gem};
    const Material gills{0xFF90FFC0u, Finish::Glow};
    m.add(model::at(model::ellipsoid({20, 3, 16}, kPropDarkStone), {0, 1, 0}));
    struct Cap {
        double x, z, height, radius, lean;
    };
    static constexpr std::array<Cap, 5> kCaps{{{0, 0, 40, 15, 0},
                                               {-14, 6, 24, 10, 14},
                                               {13, -4, 30, 11, -12},
                                               {6, 12, 14, 7, -6},
                                               {-8, -10, 16, 7, 10}}};
    for (const Cap& c : kCaps) {
        const double top = c.height;
        const double shift = top * std::sin(c.lean * 3.14159265358979323846 / 180.0);
        m.add(model::between(model::capsule(c.radius * 0.22, 0, stalk), {c.x, 0, c.z},
                             {c.x + shift, top, c.z}));
        m.add(model::at(model::ellipsoid({c.radius, c.radius * 0.5, c.radius}, cap),
                        {c.x + shift, top + 1, c.z}, 0, 0, -c.lean * 0.5));
        m.add(model::at(model::cylinder(c.radius * 0.85, 0.8, gills), {c.x + shift, top - 0.5, c.z}, 0, 0,
                        -c.lean * 0.5));
        // Pale spots on the caps.
        for (int k = 0; k < 3; ++k) {
            const double a = (k * 120.0 + c.x * 7.0) * 3.14159265358979323846 / 180.0;
            m.add(model::at(model::sphere(c.radius * 0.16, stalk),
                            {c.x + shift + c.radius * 0.55 * std::cos(a), top + c.radius * 0.38,
                             c.z + c.radius * 0.55 * std::sin(a)}));
        }
    }
    return m;
}

// A picture fitted into a cell of cellW x cellH, keeping its proportions, one pixel free at each edge for
// an outline: each cell pixel is the average of the opaque source pixels under it, and opaque when they
// cover at least half of it.
Picture fittedIcon(const Picture& source, int cellW, int cellH) {
    const Picture t = trimmed(source);
    const double f =
        std::max(static_cast<double>(t.width()) / (cellW - 2), static_cast<double>(t.height()) / (cellH - 2));
    const int w = std::max(1, static_cast<int>(std::lround(t.width() / f)));
    const int h = std::max(1, static_cast<int>(std::lround(t.height() / f)));
    Picture icon(cellW, cellH, 0);
    const int ox = (cellW - w) / 2;
    const int oy = (cellH - h) / 2;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int x0 = static_cast<int>(x * f);
            const int x1 = std::max(x0 + 1, std::min(t.width(), static_cast<int>((x + 1) * f)));
            const int y0 = static_cast<int>(y * f);
            const int y1 = std::max(y0 + 1, std::min(t.height(), static_cast<int>((y + 1) * f)));
            int opaque = 0;
            int r = 0;
            int g = 0;
            int b = 0;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const uint32_t p = t.at(sx, sy);
                    if (!isTransparent(p)) {
                        ++opaque;
                        r += static_cast<int>(p >> 16 & 0xFF);
                        g += static_cast<int>(p >> 8 & 0xFF);
                        b += static_cast<int>(p & 0xFF);
                    }
                }
            }
            if (opaque * 2 >= (x1 - x0) * (y1 - y0)) {
                icon.at(ox + x, oy + y) = argb(r / opaque, g / opaque, b / opaque);
            }
        }
    }
    // The outline: every see-through pixel beside an opaque one.
    Picture outlined = icon;
    for (int y = 0; y < cellH; ++y) {
        for (int x = 0; x < cellW; ++x) {
            if (!isTransparent(icon.at(x, y))) {
                continue;
            }
            const bool edge = (x > 0 && !isTransparent(icon.at(x - 1, y))) ||
                              (x + 1 < cellW && !isTransparent(icon.at(x + 1, y))) ||
                              (y > 0 && !isTransparent(icon.at(x, y - 1))) ||
                              (y + 1 < cellH && !isTransparent(icon.at(x, y + 1)));
            if (edge) {
                outlined.at(x, y) = argb(18, 14, 10);
            }
        }
    }
    return outlined;
}

// The pictures the panel's icons are made from, in the order of the cells.
constexpr std::array<const char*, 8> kPanelIconSources = {"KEY_YELLOW",      "KEY_BLUE",  "KEY_GREEN",
                                                          "ITEM_POLEAXE",    "ITEM_GUN",  "ITEM_AXE",
                                                          "ITEM_MACHINEGUN", "ITEM_STAFF"};

}  // namespace

void registerDecorationGenerators(GeneratorRegistry& registry) {
    registry.add("brazier", [](const ManifestLine&, const BuildOptions& options, const ArchiveContent&) {
        return encodeSprite(brazier(options.textureSize), kImageTransparent, Storage::Rows);
    });
    // liquid=0xRRGGBB: the colour of the draught, red when not given.
    registry.add("flask", [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent&) {
        const auto liquid = static_cast<uint32_t>(line.number("liquid", 0xCD1A24)) & 0xFFFFFFu;
        return encodeSprite(flask(options.textureSize, liquid), kImageTransparent, Storage::Rows);
    });
    registry.add("portal", [](const ManifestLine&, const BuildOptions& options, const ArchiveContent&) {
        return encodeSprite(portal(options.textureSize), kImageTransparent, Storage::Rows);
    });
    // shape=barrel|crate|statue|torch|column|bones|stalagmite|crystals|mushrooms: a landmark prop standing on
    // the floor, seen from a little above and turned a little, so two of its sides show.
    registry.add("prop", [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent&) {
        const std::string shape = line.text("shape");
        const int size = options.textureSize;
        Picture picture;
        if (shape == "barrel") {
            picture = standing(barrelModel(), size, 0, 14);
        } else if (shape == "crate") {
            picture = standing(crateModel(), size, 35, 16);
        } else if (shape == "statue") {
            picture = standing(statueModel(), size, 18, 6);
        } else if (shape == "torch") {
            picture = standing(torchModel(), size, 0, 8);
        } else if (shape == "column") {
            picture = standing(columnModel(), size, 20, 14);
        } else if (shape == "bones") {
            picture = standing(bonesModel(), size, 15, 28);
        } else if (shape == "stalagmite") {
            picture = standing(stalagmiteModel(), size, 20, 8);
        } else if (shape == "crystals") {
            picture = standing(crystalsModel(), size, 25, 12);
        } else if (shape == "mushrooms") {
            picture = standing(mushroomsModel(), size, 10, 14);
        } else {
            throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": unknown prop '" +
                               shape +
                               "' (barrel, crate, statue, torch, column, bones, stalagmite, crystals or "
                               "mushrooms)");
        }
        return encodeSprite(picture, kImageTransparent, Storage::Rows);
    });
    // The panel's icons of what the player carries: the keys (yellow, blue, green) and the weapons of slots
    // 1 to 5, made from their pictures lying in the level, in cells twice as wide as high (the weapons are
    // long) a quarter of the texture side high, stacked top to bottom, so that each icon is a run of rows.
    registry.add("panel-icons",
                 [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent& archive) {
                     const int cellH = options.textureSize / 4;
                     const int cellW = 2 * cellH;
                     Picture sheet(cellW, cellH * static_cast<int>(kPanelIconSources.size()), 0);
                     for (size_t i = 0; i < kPanelIconSources.size(); ++i) {
                         if (!archive.has(kPanelIconSources[i])) {
                             throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": " +
                                                kPanelIconSources[i] + " must come before the panel's icons");
                         }
                         const Picture icon =
                             fittedIcon(decodeSprite(archive.get(kPanelIconSources[i]), false), cellW, cellH);
                         for (int y = 0; y < cellH; ++y) {
                             for (int x = 0; x < cellW; ++x) {
                                 sheet.at(x, static_cast<int>(i) * cellH + y) = icon.at(x, y);
                             }
                         }
                     }
                     return encodeSprite(sheet, kImageTransparent, Storage::Rows);
                 });
    // colour=yellow|blue|green: the colour of the doors the key opens.
    registry.add("key", [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent&) {
        const std::string colour = line.text("colour");
        if (colour != "yellow" && colour != "blue" && colour != "green") {
            throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": unknown key colour '" +
                               colour + "' (yellow, blue or green)");
        }
        return encodeSprite(key(options.textureSize, keyColourRgb(colour)), kImageTransparent, Storage::Rows);
    });
}

}  // namespace ch::content
