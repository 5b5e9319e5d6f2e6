// The pictures of the screens: the title, the picture menu and its cursor, the help screen and the plate
// shown while a level loads. Everything is painted here from gradients, noise and shapes; the noise comes
// from a fixed-seed integer hash so that every build gives the same bytes.
//
// Where the game puts them (design units of a 320 x 200 screen, scaled by ScaleX and ScaleY):
//   title and help   stretched over the whole canvas;
//   menu picture     at (95, 55), drawn at half its size;
//   cursor           at (70, 50 + 27 k) for item k, drawn at 0.4 of its size;
//   loading plate    centred, drawn at half its size.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "content.h"
#include "noise.h"
#include "pixels/image.h"
#include "text.h"

namespace ch::content {

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- Deterministic noise ----

double lattice(int x, int y, uint32_t seed) {
    const uint32_t h =
        noise::mix(static_cast<uint32_t>(x) * 0x9E3779B1u ^ noise::mix(static_cast<uint32_t>(y) + seed));
    return (h >> 8) * (1.0 / 16777216.0);
}

double smooth(double t) {
    return t * t * (3.0 - 2.0 * t);
}

double smoothstep(double a, double b, double v) {
    return smooth(std::clamp((v - a) / (b - a), 0.0, 1.0));
}

double valueNoise(double x, double y, uint32_t seed) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const double tx = smooth(x - fx);
    const double ty = smooth(y - fy);
    const double top = lattice(ix, iy, seed) + (lattice(ix + 1, iy, seed) - lattice(ix, iy, seed)) * tx;
    const double bottom =
        lattice(ix, iy + 1, seed) + (lattice(ix + 1, iy + 1, seed) - lattice(ix, iy + 1, seed)) * tx;
    return top + (bottom - top) * ty;
}

// Sum of octaves, scaled back to 0..1.
double fbm(double x, double y, int octaves, uint32_t seed) {
    double sum = 0.0;
    double weight = 0.5;
    double total = 0.0;
    for (int i = 0; i < octaves; ++i) {
        sum += valueNoise(x, y, seed + static_cast<uint32_t>(i) * 101u) * weight;
        total += weight;
        x *= 2.03;
        y *= 2.03;
        weight *= 0.5;
    }
    return sum / total;
}

// A small generator for scattered things (embers); fixed seeds only.
class Rng {
  public:
    explicit Rng(uint32_t seed) : state_(noise::mix(seed) | 1u) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    double unit() { return (next() >> 8) * (1.0 / 16777216.0); }
    double range(double a, double b) { return a + (b - a) * unit(); }

  private:
    uint32_t state_;
};

// ---- Colour in floating point, for painting scenes ----

struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb operator*(Rgb a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}
Rgb mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
constexpr Rgb hex(uint32_t v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}
uint32_t toArgb(Rgb c) {
    const auto v = [](double x) { return static_cast<int>(std::lround(std::clamp(x, 0.0, 1.0) * 255.0)); };
    return argb(v(c.r), v(c.g), v(c.b));
}

// A scene being painted: one colour per pixel.
class Field {
  public:
    Field(int width, int height) : width_(width), height_(height), px_(static_cast<size_t>(width) * height) {}
    int width() const { return width_; }
    int height() const { return height_; }
    Rgb& at(int x, int y) { return px_[static_cast<size_t>(y) * width_ + x]; }
    Rgb at(int x, int y) const { return px_[static_cast<size_t>(y) * width_ + x]; }

    Picture toPicture() const {
        Picture p(width_, height_);
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                p.at(x, y) = toArgb(at(x, y));
            }
        }
        return p;
    }

  private:
    int width_;
    int height_;
    std::vector<Rgb> px_;
};

// Coverage 0..1 of a shape given as an inside test, with 4 x 4 samples where the pixel is on an edge.
template <typename Inside>
std::vector<double> coverageOf(int width, int height, const Inside& inside) {
    std::vector<double> centre(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            centre[static_cast<size_t>(y) * width + x] = inside(x + 0.5, y + 0.5) ? 1.0 : 0.0;
        }
    }
    std::vector<double> out = centre;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double c = centre[static_cast<size_t>(y) * width + x];
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy) {
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    const int nx = std::clamp(x + dx, 0, width - 1);
                    const int ny = std::clamp(y + dy, 0, height - 1);
                    edge = centre[static_cast<size_t>(ny) * width + nx] != c;
                }
            }
            if (!edge) {
                continue;
            }
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    hits += inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
                }
            }
            out[static_cast<size_t>(y) * width + x] = hits / 16.0;
        }
    }
    return out;
}

// A soft spot of light added to the scene (embers, lit windows): a bright core and a wide faint halo.
void addGlow(Field& f, double cx, double cy, double radius, Rgb colour, double stretchY = 1.0) {
    const double reach = radius * 7.0;
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - reach)));
    const int x1 = std::min(f.width() - 1, static_cast<int>(std::ceil(cx + reach)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - reach * stretchY)));
    const int y1 = std::min(f.height() - 1, static_cast<int>(std::ceil(cy + reach * stretchY)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = (y + 0.5 - cy) / stretchY;
            const double d2 = (dx * dx + dy * dy) / (radius * radius);
            const double core = std::exp(-d2 * 1.4);
            const double halo = 0.16 * std::exp(-d2 / 9.0);
            f.at(x, y) = f.at(x, y) + colour * (core + halo);
        }
    }
}

void vignette(Field& f, double strength) {
    for (int y = 0; y < f.height(); ++y) {
        for (int x = 0; x < f.width(); ++x) {
            const double dx = (x + 0.5) / f.width() * 2.0 - 1.0;
            const double dy = (y + 0.5) / f.height() * 2.0 - 1.0;
            f.at(x, y) = f.at(x, y) * (1.0 - strength * std::clamp((dx * dx + dy * dy) * 0.5, 0.0, 1.0));
        }
    }
}

// Halves a picture in both directions, averaging each 2 x 2 block (for the smaller data variant).
Picture halve(const Picture& in) {
    Picture out(in.width() / 2, in.height() / 2);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const uint32_t p = in.at(2 * x + (k & 1), 2 * y + (k >> 1));
                for (int c = 0; c < 4; ++c) {
                    sum[c] += (p >> (8 * c)) & 0xFF;
                }
            }
            uint32_t v = 0;
            for (int c = 0; c < 4; ++c) {
                v |= ((sum[c] + 2) / 4) << (8 * c);
            }
            out.at(x, y) = v;
        }
    }
    return out;
}

// Every pixel of a half-size layer becomes a 2 x 2 block. Text drawn this way survives the game's
// nearest-pixel shrinking to half size (320-pixel-wide screens) whole, whichever pixel of a block it keeps.
Picture doubled(const Picture& half) {
    Picture out(half.width() * 2, half.height() * 2, 0u);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            out.at(x, y) = half.at(x / 2, y / 2);
        }
    }
    return out;
}

// Blends a layer of the same size over a picture.
void composeOver(Picture& picture, const Picture& layer) {
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            blendOver(picture.at(x, y), layer.at(x, y), 255);
        }
    }
}

// ---- The ember atmosphere shared by the title and the help screen (640 x 480 design) ----

constexpr double kW = 640.0;
constexpr double kH = 480.0;
// Where the fire behind the keep glows brightest.
constexpr double kGlowX = 0.70 * kW;
constexpr double kGlowY = 0.66 * kH;

double glowAt(double x, double y) {
    const double dx = (x - kGlowX) / (0.32 * kW);
    const double dy = (y - kGlowY) / (0.24 * kH);
    return std::exp(-(dx * dx + dy * dy));
}

struct SkyStop {
    double at;
    Rgb colour;
};

// The sky from the top of the picture (0) to its bottom (1).
constexpr std::array<SkyStop, 6> kSkyStops = {{{0.00, hex(0x05030A)},
                                               {0.30, hex(0x170609)},
                                               {0.52, hex(0x3A0D0B)},
                                               {0.64, hex(0x7A250E)},
                                               {0.74, hex(0xC2541A)},
                                               {1.00, hex(0xE07A28)}}};

constexpr double kMoonX = 470.0;
constexpr double kMoonY = 192.0;
constexpr double kMoonRadius = 80.0;

Rgb skyColour(double x, double y) {
    const double t = y / kH;
    Rgb c = kSkyStops.back().colour;
    for (size_t i = 1; i < kSkyStops.size(); ++i) {
        if (t <= kSkyStops[i].at) {
            const SkyStop& from = kSkyStops[i - 1];
            c = mix(from.colour, kSkyStops[i].colour, (t - from.at) / (kSkyStops[i].at - from.at));
            break;
        }
    }
    const double glow = glowAt(x, y);
    c = c + hex(0xFF6A22) * (0.62 * glow) + hex(0xFFC870) * (0.38 * glow * glow * glow);
    // A great ember-red moon low behind the keep, mottled, with a halo.
    const double mx = x - kMoonX;
    const double my = y - kMoonY;
    const double d = std::sqrt(mx * mx + my * my);
    const double disc = smoothstep(kMoonRadius + 0.8, kMoonRadius - 0.8, d);
    if (disc > 0.0) {
        const double rim = std::pow(d / kMoonRadius, 2.0);
        const double mottle = fbm(x * 0.045, y * 0.045, 4, 61u);
        const Rgb face = mix(hex(0xFFC066), hex(0xD8481A), rim) * (0.82 + 0.3 * mottle);
        c = mix(c, face, disc);
    }
    c = c + hex(0xFF6A22) * (0.32 * std::exp(-std::max(0.0, d - kMoonRadius) / 34.0));
    // Smoke drifting across the upper sky, its undersides lit by the fire.
    const double n = fbm(x * 0.0052 + 3.1, y * 0.0150, 5, 11u);
    const double density = smoothstep(0.46, 0.74, n) * (1.0 - smoothstep(0.52 * kH, 0.70 * kH, y));
    const double lit = std::pow(std::clamp(y / (0.62 * kH), 0.0, 1.0), 1.6) * (0.35 + 0.65 * glowAt(x, y));
    const Rgb smoke = mix(hex(0x0E0507), hex(0xB4401A), lit);
    c = mix(c, smoke, density * 0.9);
    // A few faint stars where the smoke is thin, high up.
    if (y < 0.34 * kH && density < 0.15 && lattice(static_cast<int>(x), static_cast<int>(y), 5u) > 0.9982) {
        c = c + hex(0xFFE8D0) * (0.55 * (1.0 - y / (0.34 * kH)));
    }
    return c;
}

double farRidge(double x) {
    return 0.60 * kH + (fbm(x * 0.0075, 0.5, 5, 21u) - 0.5) * 0.20 * kH;
}
double nearRidge(double x) {
    return 0.75 * kH + (fbm(x * 0.0130, 4.5, 4, 33u) - 0.5) * 0.13 * kH;
}
double groundLine(double x) {
    return 0.915 * kH + (fbm(x * 0.0220, 9.5, 4, 55u) - 0.5) * 0.05 * kH;
}

// The sky, the mountains and the hills; the keep and the embers are added by the title.
Field paintLand(int width, int height) {
    Field f(width, height);
    const double sx = kW / width;
    const double sy = kH / height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double px = (x + 0.5) * sx;
            const double py = (y + 0.5) * sy;
            Rgb c = skyColour(px, py);
            const double far = farRidge(px);
            if (py > far) {
                // Distant ranges fade into the glowing haze.
                const double depth = std::clamp((py - far) / (0.18 * kH), 0.0, 1.0);
                c = mix(mix(hex(0x3A120E), hex(0x1A0709), depth), c, 0.18);
            }
            // Haze where the far ranges meet the burning plain.
            c = c + hex(0xFF5A1A) * (0.16 * std::exp(-std::pow((py - 0.72 * kH) / (0.045 * kH), 2.0)));
            const double near = nearRidge(px);
            if (py > near) {
                const double rim = std::exp(-(py - near) / 2.5) * 0.45 * (0.3 + 0.7 * glowAt(px, py));
                c = mix(hex(0x120506), hex(0x080304), (py - near) / (0.2 * kH)) + hex(0xFF6A2A) * rim;
            }
            f.at(x, y) = c;
        }
    }
    return f;
}

// Glowing cracks in the dark ground at the bottom of the picture.
void paintGround(Field& f) {
    const double sx = kW / f.width();
    const double sy = kH / f.height();
    for (int y = 0; y < f.height(); ++y) {
        for (int x = 0; x < f.width(); ++x) {
            const double px = (x + 0.5) * sx;
            const double py = (y + 0.5) * sy;
            const double top = groundLine(px);
            if (py < top) {
                continue;
            }
            Rgb c = mix(hex(0x0B0405), hex(0x040102), (py - top) / (0.06 * kH));
            c = c + hex(0xFF6A2A) * (0.35 * std::exp(-(py - top) / 2.0));
            const double r = std::abs(fbm(px * 0.012, py * 0.04, 3, 77u) - 0.5);
            const double crack = 1.0 - smoothstep(0.0, 0.014, r);
            // Calmer under the menu's column, where its last item can reach the ground on short screens.
            const double calm = smoothstep(120.0, 170.0, px) * (1.0 - smoothstep(300.0, 350.0, px));
            const double depth = smoothstep(top, top + 8.0, py) * (1.0 - 0.8 * calm);
            c = c + hex(0xE0400C) * (crack * 0.85 * depth) +
                hex(0xFFC060) * (smoothstep(0.006, 0.0, r) * 0.7 * depth);
            f.at(x, y) = c;
        }
    }
}

// Sparks rising from the fire: denser and hotter low in the picture and near the keep.
void paintEmbers(Field& f, int count, uint32_t seed) {
    Rng rng(seed);
    const double sx = f.width() / kW;
    const double sy = f.height() / kH;
    for (int i = 0; i < count; ++i) {
        const double u = rng.unit();
        double x = rng.range(0.0, kW);
        const double y = kH * (0.18 + 0.80 * std::sqrt(u));
        // Half of them drift out of the fire behind the keep.
        if (rng.unit() < 0.5) {
            x = kGlowX + (rng.unit() - 0.5) * 0.9 * kW * (1.0 - 0.5 * u);
        }
        const double size = rng.range(0.55, 1.9) * (0.55 + 0.75 * u);
        const double heat = rng.unit();
        const Rgb colour = mix(hex(0xFF3A08), hex(0xFFE6A0), heat * heat) * rng.range(0.55, 1.2);
        const double streak = rng.unit() < 0.35 ? rng.range(1.6, 3.0) : 1.0;
        addGlow(f, x * sx, y * sy, size * sx, colour, streak * sy / sx);
    }
}

// ---- The keep ----

struct Tower {
    double cx;
    double halfWidth;
    double top;
    double roof;  // height of a pointed roof; 0 for battlements
};

constexpr std::array<Tower, 6> kTowers = {{
    {355.0, 17.0, 250.0, 46.0},  // west tower
    {394.0, 11.0, 228.0, 34.0},  // small turret
    {442.0, 34.0, 172.0, 0.0},   // the donjon
    {451.0, 7.5, 118.0, 40.0},   // the spire rising from the donjon
    {512.0, 16.0, 210.0, 54.0},  // tall east tower
    {560.0, 21.0, 262.0, 0.0},   // east bastion
}};

double cragTop(double x) {
    const double plateau = smoothstep(300.0, 345.0, x) * (1.0 - smoothstep(590.0, 636.0, x));
    return 0.86 * kH - plateau * 0.145 * kH + (fbm(x * 0.05, 2.0, 3, 91u) - 0.5) * 12.0;
}

bool inBattlement(double x, double y, double left, double right, double top) {
    if (x < left || x > right || y > top + 8.0) {
        return false;
    }
    if (y >= top) {
        return true;
    }
    // Merlons 7 wide with gaps of 5, from the wall's west end.
    const double phase = std::fmod(x - left + 1000.0 * 12.0, 12.0);
    return y >= top - 7.0 && phase < 7.0;
}

bool inKeep(double x, double y) {
    if (y >= cragTop(x)) {
        return true;
    }
    // Curtain wall between the west tower and the east bastion.
    if (x >= 350.0 && x <= 568.0 && y >= 286.0) {
        return true;
    }
    if (inBattlement(x, y, 350.0, 568.0, 286.0)) {
        return true;
    }
    for (const Tower& t : kTowers) {
        const double left = t.cx - t.halfWidth;
        const double right = t.cx + t.halfWidth;
        if (x >= left && x <= right && y >= t.top) {
            return true;
        }
        if (t.roof > 0.0) {
            // A pointed roof overhanging the walls a little.
            const double eave = t.halfWidth + 3.0;
            const double rise = (t.top - y) / t.roof;
            if (y <= t.top + 2.0 && rise <= 1.0 && std::abs(x - t.cx) <= eave * (1.0 - std::max(rise, 0.0))) {
                return true;
            }
        } else {
            // A parapet wider than the tower, with merlons.
            if (inBattlement(x, y, left - 4.0, right + 4.0, t.top - 8.0)) {
                return true;
            }
        }
    }
    // A pennant on the spire, blowing east.
    const Tower& spire = kTowers[3];
    const double poleTop = spire.top - spire.roof - 16.0;
    if (std::abs(x - spire.cx) < 1.0 && y >= poleTop && y <= spire.top - spire.roof + 2.0) {
        return true;
    }
    const double along = (x - spire.cx) / 24.0;
    if (along >= 0.0 && along <= 1.0) {
        const double wave = std::sin(along * 5.0) * 2.0 * along;
        const double half = 4.5 * (1.0 - along);
        if (std::abs(y - (poleTop + 4.5 + wave)) <= half) {
            return true;
        }
    }
    return false;
}

struct Window {
    double x;
    double y;
    double w;
    double h;
    double brightness;
};

constexpr std::array<Window, 9> kWindows = {{
    {431.0, 196.0, 6.0, 12.0, 1.0},
    {449.0, 236.0, 6.0, 12.0, 0.9},
    {431.0, 270.0, 6.0, 12.0, 0.8},
    {509.0, 236.0, 5.0, 10.0, 1.0},
    {352.0, 268.0, 5.0, 9.0, 0.8},
    {391.0, 244.0, 4.0, 8.0, 0.7},
    {557.0, 286.0, 5.0, 9.0, 0.6},
    {400.0, 300.0, 4.0, 7.0, 0.5},
    {482.0, 302.0, 4.0, 7.0, 0.55},
}};

// The keep as a dark silhouette against the fire, its edges caught by the glow, its windows lit.
void paintKeep(Field& f) {
    const double s = f.width() / kW;
    const std::vector<double> cover =
        coverageOf(f.width(), f.height(), [s](double x, double y) { return inKeep(x / s, y / s); });
    const auto coverAt = [&](int x, int y) {
        x = std::clamp(x, 0, f.width() - 1);
        y = std::clamp(y, 0, f.height() - 1);
        return cover[static_cast<size_t>(y) * f.width() + x];
    };
    for (int y = 0; y < f.height(); ++y) {
        for (int x = 0; x < f.width(); ++x) {
            const double c = coverAt(x, y);
            if (c <= 0.0) {
                continue;
            }
            // Rim light: how much open sky lies just around this pixel, facing the fire.
            double open = 0.0;
            for (int d = 1; d <= 3; ++d) {
                open += (1.0 - coverAt(x, y - d)) * 0.5 + (1.0 - coverAt(x - d, y)) * 0.25 +
                        (1.0 - coverAt(x + d, y)) * 0.25;
            }
            const double px = (x + 0.5) / s;
            const double py = (y + 0.5) / s;
            const double stone = 0.85 + 0.3 * fbm(px * 0.15, py * 0.15, 2, 7u);
            Rgb body = mix(hex(0x0E0507), hex(0x060203), (py - 120.0) / 300.0) * stone;
            body = body + hex(0xFF7A30) * (std::min(open / 3.0, 1.0) * 0.55 * (0.35 + 0.65 * glowAt(px, py)));
            f.at(x, y) = mix(f.at(x, y), body, c);
        }
    }
    for (const Window& w : kWindows) {
        for (int y = static_cast<int>(w.y * s); y < static_cast<int>((w.y + w.h) * s); ++y) {
            for (int x = static_cast<int>(w.x * s); x < static_cast<int>((w.x + w.w) * s); ++x) {
                // Arched tops: the corners of the first rows stay dark.
                const double dx = (x + 0.5) / s - (w.x + w.w / 2.0);
                const double dy = (y + 0.5) / s - (w.y + w.w / 2.0);
                if (dy < 0.0 && dx * dx + dy * dy > (w.w / 2.0) * (w.w / 2.0)) {
                    continue;
                }
                f.at(x, y) =
                    mix(hex(0xFF8A2A), hex(0xFFE08A), w.brightness * (1.0 - (dy + w.w / 2.0) / w.h * 0.5));
            }
        }
        addGlow(f, (w.x + w.w / 2.0) * s, (w.y + w.h / 2.0) * s, 2.2 * s,
                hex(0xFF7A2A) * (0.22 * w.brightness));
    }
}

// ---- Text styles ----

TextStyle titleStyle(int size) {
    TextStyle s;
    s.layout.pixelSize = size;
    s.layout.letterSpacing = std::max(1, size / 40);
    s.colour = argb(255, 246, 200);
    s.bottomColour = argb(255, 112, 24);
    s.outline = std::max(2, size / 28);
    s.outlineColour = argb(26, 6, 2);
    s.shadowX = 0;
    s.shadowY = std::max(2, size / 24);
    s.shadowColour = argb(0, 0, 0, 200);
    s.glow = std::max(2, size / 16);
    s.glowColour = argb(255, 84, 16, 170);
    return s;
}

TextStyle hintStyle(int size) {
    TextStyle s;
    s.layout.pixelSize = size;
    s.colour = argb(250, 226, 184);
    s.bottomColour = argb(232, 178, 112);
    s.outline = 2;
    s.outlineColour = argb(16, 5, 3);
    return s;
}

std::string titleFont(const ManifestLine& line, const BuildOptions& options) {
    return resolveFontPath(line.text("font", ""), options.contentFolder);
}

std::string textFont(const ManifestLine& line, const BuildOptions& options) {
    return resolveFontPath(line.text("textfont", ""), options.contentFolder);
}

// ---- The pictures ----

Picture makeTitle(FontFace& nameFace, FontFace& textFace) {
    Field f = paintLand(640, 480);
    paintKeep(f);
    paintGround(f);
    paintEmbers(f, 150, 1234u);
    vignette(f, 0.55);
    Picture p = f.toPicture();
    TextStyle name = titleStyle(nameFace.fitSize("Cinderhold", TextLayout{120, 1.0, 3, true}, 540, 96));
    const TextMetrics m = nameFace.measure("Cinderhold", name.layout);
    nameFace.drawCentred(p, 320, 20 - m.inkTop + (96 - m.inkHeight()) / 2, "Cinderhold", name);
    TextStyle hint = hintStyle(20);
    const TextMetrics h = textFace.measure("Press Enter", hint.layout);
    textFace.draw(p, 640 - 22 - h.inkRight, 480 - 16, "Press Enter", hint);
    return p;
}

// The six labels of the picture menu, in the game's item order.
constexpr std::array<const char*, 6> kMenuLabels = {"New game", "Continue", "Demo", "Help", "Test", "Quit"};
// Menu layout. The cursor of item k is drawn at design row 50 + 27 k, 16 units tall, with its point on
// cursor row kCursorAxis; the menu picture starts at design row 55 and is drawn at half size. So the
// middle of item k's cursor falls on menu row 2 (50 + 27 k + 0.4 kCursorAxis - 55) = 10 + 54 k.
constexpr int kCursorSize = 40;
constexpr int kCursorAxis = 25;
constexpr int kMenuRowStep = 54;
constexpr int kMenuFirstRow = 2 * (50 - 55) + 4 * kCursorAxis / 5;
// The smallest screen is 200 design rows tall: 55 + height / 2 must stay within it.
constexpr int kMenuHeight = 290;

TextStyle menuStyle(int size) {
    TextStyle s;
    s.layout.pixelSize = size;
    s.colour = argb(255, 238, 176);
    s.bottomColour = argb(244, 140, 40);
    s.outline = 1;
    s.outlineColour = argb(18, 5, 2);
    return s;
}

// The labels are drawn at half size and doubled (see doubled()): the menu is shown at half size on
// 320-pixel-wide screens, where finer lettering would lose strokes.
Picture makeMenu(FontFace& face) {
    static_assert(kMenuFirstRow == 10 && kMenuHeight % 2 == 0, "the menu rows follow from the cursor");
    constexpr int kFirst = kMenuFirstRow / 2;
    constexpr int kStep = kMenuRowStep / 2;
    constexpr int kHalfHeight = kMenuHeight / 2;
    // The largest labels that keep the first one's top and the last one's bottom inside the picture.
    int size = 24;
    int capHeight = 0;
    for (; size > 6; --size) {
        const TextStyle style = menuStyle(size);
        capHeight = -face.measure("H", style.layout).inkTop;
        const TextMetrics first = face.measure(kMenuLabels.front(), style.layout);
        const TextMetrics last = face.measure(kMenuLabels.back(), style.layout);
        const int firstBaseline = kFirst + (capHeight + 1) / 2;
        const int lastBaseline = firstBaseline + 5 * kStep;
        if (firstBaseline + first.inkTop - style.outline >= 0 &&
            lastBaseline + last.inkBottom + style.outline <= kHalfHeight) {
            break;
        }
    }
    const TextStyle style = menuStyle(size);
    int width = 0;
    for (const char* label : kMenuLabels) {
        width = std::max(width, face.measure(label, style.layout).inkRight);
    }
    // A clear column each side of the lettering and its outline.
    Picture half(width + 2 * style.outline + 2, kHalfHeight, 0u);
    for (size_t k = 0; k < kMenuLabels.size(); ++k) {
        const int baseline = kFirst + static_cast<int>(k) * kStep + (capHeight + 1) / 2;
        face.draw(half, style.outline + 1, baseline, kMenuLabels[k], style);
    }
    return doubled(half);
}

// A flaming arrowhead pointing right, its point on row kCursorAxis; transparent around it.
Picture makeCursor() {
    const double axis = kCursorAxis + 0.5;
    constexpr double kTip = 38.5;
    constexpr double kBack = 6.0;
    constexpr double kHalf = 13.0;
    // A dart: straight edges from the tip to the two barbs, a notch cut into its back.
    const auto dart = [=](double x, double y) {
        const double dy = std::abs(y - axis);
        if (x > kTip || x < kBack) {
            return false;
        }
        const double edge = kHalf * (kTip - x) / (kTip - kBack);
        const double notch = kBack + 12.0 * (1.0 - dy / kHalf);
        return dy <= edge && x >= notch;
    };
    const std::vector<double> cover = coverageOf(kCursorSize, kCursorSize, dart);
    Picture p(kCursorSize, kCursorSize, 0u);
    for (int y = 0; y < kCursorSize; ++y) {
        for (int x = 0; x < kCursorSize; ++x) {
            const double cx = x + 0.5;
            const double cy = y + 0.5;
            if (cover[static_cast<size_t>(y) * kCursorSize + x] >= 0.5) {
                // White-hot along the middle towards the tip, cooling to red at the barbs.
                const double across = std::abs(cy - axis) / kHalf;
                const double along = (cx - kBack) / (kTip - kBack);
                const double heat = std::clamp(1.0 - across * 1.6 + along * 0.35, 0.0, 1.0);
                const double flicker = 0.9 + 0.2 * fbm(cx * 0.35, cy * 0.35, 2, 99u);
                Rgb c = heat > 0.5 ? mix(hex(0xFF9A2A), hex(0xFFF2C0), (heat - 0.5) * 2.0)
                                   : mix(hex(0xB8240A), hex(0xFF9A2A), heat * 2.0);
                p.at(x, y) = toArgb(c * flicker);
                continue;
            }
            // A dark rim keeps it readable on any background.
            bool near = false;
            for (int d = 0; d < 16 && !near; ++d) {
                const double a = d * kPi / 8.0;
                near = dart(cx + 1.8 * std::cos(a), cy + 1.8 * std::sin(a));
            }
            if (near) {
                p.at(x, y) = argb(22, 6, 3);
            }
        }
    }
    return p;
}

struct HelpRow {
    const char* key;  // empty: the action is a note across the whole column
    const char* action;
};

constexpr std::array<HelpRow, 11> kKeys = {{
    {"Arrows", "Move, turn"},
    {"Alt+arrows , .", "Strafe"},
    {"Shift, Caps Lock", "Run"},
    {"Ctrl", "Fire"},
    {"Enter", "Use, open"},
    {"1 .. 9", "Weapons"},
    {"PgUp, PgDn", "Look up, down"},
    {"Home", "Centre view"},
    {"+  -", "View size"},
    {"P", "Pause"},
    {"Esc", "Exit prompt"},
}};

constexpr std::array<HelpRow, 4> kMoreKeys = {{
    {"Backspace", "Hide panel"},
    {"F11", "Brightness"},
    {"F12", "Quit"},
    {"Print Screen", "Screenshot"},
}};

constexpr std::array<HelpRow, 6> kMouse = {{
    {"Move", "Turn, walk"},
    {"Left button", "Fire"},
    {"", "Right button held, up/down:"},
    {"  walking", "Look up, down"},
    {"  running", "Run forward"},
    {"Right dbl-click", "Centre view"},
}};

void fillRoundedPanel(Picture& p, const Box& b, int radius, uint32_t fill, uint32_t frame, uint32_t inner) {
    for (int y = b.y; y < b.y + b.height; ++y) {
        for (int x = b.x; x < b.x + b.width; ++x) {
            const int dx = std::max({b.x + radius - x, 0, x - (b.x + b.width - 1 - radius)});
            const int dy = std::max({b.y + radius - y, 0, y - (b.y + b.height - 1 - radius)});
            const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            if (d > radius + 0.5) {
                continue;
            }
            // Distance from the panel's outer edge decides frame, inner line or fill.
            const int edge = std::min({x - b.x, b.x + b.width - 1 - x, y - b.y, b.y + b.height - 1 - y});
            const double inward = dx > 0 && dy > 0 ? radius - d : edge;
            uint32_t colour = fill;
            if (inward < 2.5) {
                colour = frame;
            } else if (inward < 4.0) {
                colour = inner;
            }
            blendOver(p.at(x, y), colour, 255);
        }
    }
}

// The help text is laid out on a half-size layer (320 x 200) and doubled, so that it stays whole on
// 320 x 200 screens, where the picture is shown at half size.
Picture makeHelp(FontFace& titleFace, FontFace& face) {
    constexpr int kWidth = 640;
    constexpr int kHeight = 400;
    Field f = paintLand(kWidth, kHeight);
    paintGround(f);
    paintEmbers(f, 140, 4321u);
    vignette(f, 0.6);
    Picture p = f.toPicture();
    fillRoundedPanel(p, Box{12, 56, kWidth - 24, 318}, 10, argb(12, 6, 7, 226), argb(150, 98, 44),
                     argb(58, 30, 16));

    TextStyle heading = titleStyle(titleFace.fitSize("Controls", TextLayout{44, 1.0, 1, true}, 400, 34));
    const TextMetrics hm = titleFace.measure("Controls", heading.layout);
    titleFace.drawCentred(p, kWidth / 2, 10 - hm.inkTop + (34 - hm.inkHeight()) / 2, "Controls", heading);

    // Half-size layout: two blocks side by side, each a key column and an action column.
    constexpr int kBlockWidth = 146;
    constexpr int kLeft = 14;
    constexpr int kRight = kLeft + kBlockWidth + 8;
    constexpr int kGap = 5;
    constexpr int kRowStep = 11;
    Picture layer(kWidth / 2, kHeight / 2, 0u);
    // One size for every cell; the lettering narrows a little if a block would not hold its rows.
    TextLayout cell{10, 1.0, 0, true};
    const auto keyWidth = [&](const auto& rows) {
        int widest = 0;
        for (const HelpRow& r : rows) {
            widest = std::max(widest, *r.key == '\0' ? 0 : face.measure(r.key, cell).inkRight);
        }
        return widest;
    };
    const auto fits = [&](const auto& rows, int keys) {
        return std::all_of(rows.begin(), rows.end(), [&](const HelpRow& r) {
            const int actionRight = face.measure(r.action, cell).inkRight;
            return actionRight <= (*r.key == '\0' ? kBlockWidth : kBlockWidth - keys - kGap);
        });
    };
    const auto moreKeysWidth = [&]() { return std::max(keyWidth(kMoreKeys), keyWidth(kMouse)); };
    while (cell.stretchX > 0.75 && !(fits(kKeys, keyWidth(kKeys)) && fits(kMoreKeys, moreKeysWidth()) &&
                                     fits(kMouse, moreKeysWidth()))) {
        cell.stretchX -= 0.025;
    }
    const int leftKeys = keyWidth(kKeys) + kGap;
    const int rightKeys = moreKeysWidth() + kGap;
    TextStyle key;
    key.layout = cell;
    key.colour = argb(255, 214, 122);
    key.bottomColour = argb(246, 170, 70);
    TextStyle action = key;
    action.colour = argb(248, 240, 228);
    action.bottomColour = argb(222, 208, 188);
    TextStyle note = action;
    note.colour = argb(200, 186, 166);
    note.bottomColour = note.colour;
    TextStyle group = key;
    group.layout.pixelSize = cell.pixelSize + 2;
    group.colour = argb(255, 168, 70);
    group.bottomColour = argb(236, 104, 34);

    const auto column = [&](int x, int keys, int baseline, const auto& rows) {
        for (const HelpRow& r : rows) {
            if (*r.key == '\0') {
                face.draw(layer, x, baseline, r.action, note);
            } else {
                face.draw(layer, x, baseline, r.key, key);
                face.draw(layer, x + keys, baseline, r.action, action);
            }
            baseline += kRowStep;
        }
        return baseline;
    };
    const auto groupTitle = [&](int x, int baseline, const char* text) {
        face.draw(layer, x, baseline, text, group);
        const TextMetrics m = face.measure(text, group.layout);
        for (int xx = x; xx < x + m.inkRight; ++xx) {
            layer.at(xx, baseline + 2) = argb(190, 100, 36);
        }
    };
    constexpr int kGroupBaseline = 44;
    constexpr int kFirstRow = 58;
    groupTitle(kLeft, kGroupBaseline, "Keyboard");
    column(kLeft, leftKeys, kFirstRow, kKeys);
    const int next = column(kRight, rightKeys, kFirstRow, kMoreKeys);
    groupTitle(kRight, next + 8, "Mouse");
    column(kRight, rightKeys, next + 8 + (kFirstRow - kGroupBaseline), kMouse);

    TextStyle esc = hintStyle(cell.pixelSize + 1);
    esc.outline = 1;
    const TextMetrics em = face.measure("Press Esc", esc.layout);
    face.drawCentred(layer, kWidth / 4, kHeight / 2 - 4 - em.inkBottom, "Press Esc", esc);
    composeOver(p, doubled(layer));
    return p;
}

Picture makeWaitPlate(FontFace& face) {
    constexpr int kWidth = 240;
    constexpr int kHeight = 60;
    Field f(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double n = fbm(x * 0.08, y * 0.08, 3, 808u);
            f.at(x, y) = mix(hex(0x2A100A), hex(0x0C0506), y / (kHeight - 1.0)) * (0.8 + 0.4 * n);
        }
    }
    Picture p = f.toPicture();
    // A bronze frame with a dark line inside it and rivets at the corners.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int edge = std::min({x, y, kWidth - 1 - x, kHeight - 1 - y});
            if (edge < 3) {
                const double light = edge == 0 ? 0.6 : (edge == 1 ? 1.0 : 0.75);
                p.at(x, y) = toArgb(mix(hex(0x6A3A14), hex(0xE0A050), light * (1.0 - 0.5 * y / kHeight)));
            } else if (edge == 3) {
                p.at(x, y) = argb(16, 6, 4);
            }
        }
    }
    for (const auto& [cx, cy] : std::array<std::pair<int, int>, 4>{
             {{8, 8}, {kWidth - 9, 8}, {8, kHeight - 9}, {kWidth - 9, kHeight - 9}}}) {
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                if (dx * dx + dy * dy <= 5) {
                    p.at(cx + dx, cy + dy) = toArgb(mix(hex(0xF0C070), hex(0x7A4418), (dx + dy + 4) / 8.0));
                }
            }
        }
    }
    TextStyle text = titleStyle(30);
    text.glow = 3;
    text.outline = 2;
    text.shadowY = 2;
    face.drawFitted(p, Box{16, 8, kWidth - 32, kHeight - 16}, "Loading...", text, Align::Centre);
    return p;
}

std::vector<uint8_t> rows(const Picture& p) {
    return encodeSprite(p, 0, Storage::Rows);
}

// The game draws the menu and its cursor with value 0 see-through; their entries say so too.
std::vector<uint8_t> keyedRows(const Picture& p) {
    return encodeSprite(p, kImageTransparent, Storage::Rows);
}

}  // namespace

void registerScreenGenerators(GeneratorRegistry& registry) {
    // Optional parameters: font= the title lettering's face, textfont= the face of the smaller texts.
    registry.add("title", [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent&) {
        FontFace nameFace(titleFont(line, options));
        FontFace textFace(textFont(line, options));
        const Picture title = makeTitle(nameFace, textFace);
        // The smaller data variant keeps a quarter of the pixels.
        return rows(options.quality == 0 ? title : halve(title));
    });
    registry.add("menu", [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent&) {
        FontFace face(textFont(line, options));
        return keyedRows(makeMenu(face));
    });
    registry.add("cursor", [](const ManifestLine&, const BuildOptions&, const ArchiveContent&) {
        return keyedRows(makeCursor());
    });
    registry.add("help", [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent&) {
        FontFace titleFace(titleFont(line, options));
        FontFace face(textFont(line, options));
        return rows(makeHelp(titleFace, face));
    });
    registry.add("wait", [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent&) {
        FontFace face(titleFont(line, options));
        return rows(makeWaitPlate(face));
    });
}

}  // namespace ch::content
