// Theme textures: walls, floors, ceilings and step risers of the stone keep, the metal works and the wooden
// hall, and the shared doors, wall panel, grating and hazard liquids. Shapes are measured in texture widths
// and every noise lattice wraps, so each picture tiles and looks the same at 64 and at 128 pixels.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "content.h"
#include "noise.h"
#include "pixels/image.h"
#include "textures_pictures.h"

namespace ch::content {

namespace {

using noise::cellular;
using noise::fbm;
using noise::fract;
using noise::gradient;
using noise::smoothstep;
using noise::unit;
using noise::value;
using noise::wrapIndex;

constexpr double kPi = 3.14159265358979323846;

// ---- Colours and the shading of a relief ----

struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

constexpr Rgb hex(uint32_t c) {
    return {static_cast<double>((c >> 16) & 0xFF), static_cast<double>((c >> 8) & 0xFF),
            static_cast<double>(c & 0xFF)};
}
Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb operator*(Rgb a, Rgb b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}
Rgb operator*(Rgb a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// What one sample of a texture is: its colour, its height (in texture widths), light of its own, and how
// shiny and how present it is.
struct Texel {
    Rgb albedo;
    double height = 0.0;
    Rgb glow;
    double shine = 0.0;
    bool solid = true;
};

using TexelFunction = std::function<Texel(double u, double v)>;

// Samples u across the width and v down the height, both in texture widths, at twice the resolution; lights
// the relief from the upper left and averages each 2 x 2 block. A picture that tiles takes its relief
// neighbours across the opposite edge.
Picture render(int width, int height, bool tiles, const TexelFunction& texel) {
    constexpr int kFine = 2;
    const int fw = width * kFine;
    const int fh = height * kFine;
    std::vector<Texel> fine(static_cast<size_t>(fw) * fh);
    for (int y = 0; y < fh; ++y) {
        for (int x = 0; x < fw; ++x) {
            fine[static_cast<size_t>(y) * fw + x] = texel((x + 0.5) / fw, (y + 0.5) / fw);
        }
    }
    const auto heightAt = [&](int x, int y) {
        if (tiles) {
            x = wrapIndex(x, fw);
            y = wrapIndex(y, fh);
        } else {
            x = std::clamp(x, 0, fw - 1);
            y = std::clamp(y, 0, fh - 1);
        }
        return fine[static_cast<size_t>(y) * fw + x].height;
    };
    const double lx = -0.55;
    const double ly = -0.75;
    const double lz = 0.85;
    const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    const double hx0 = lx / ll;
    const double hy0 = ly / ll;
    const double hz0 = lz / ll + 1.0;
    const double hl = std::sqrt(hx0 * hx0 + hy0 * hy0 + hz0 * hz0);
    const double flatSpecular = std::pow(hz0 / hl, 24.0);
    const double ambient = 0.45;
    const double flat = ambient + (1.0 - ambient) * lz / ll;
    std::vector<Rgb> lit(fine.size());
    for (int y = 0; y < fh; ++y) {
        for (int x = 0; x < fw; ++x) {
            const Texel& t = fine[static_cast<size_t>(y) * fw + x];
            const double gx = (heightAt(x + 1, y) - heightAt(x - 1, y)) * fw / 2.0;
            const double gy = (heightAt(x, y + 1) - heightAt(x, y - 1)) * fw / 2.0;
            const double nl = std::sqrt(gx * gx + gy * gy + 1.0);
            const double nx = -gx / nl;
            const double ny = -gy / nl;
            const double nz = 1.0 / nl;
            const double diffuse = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ll);
            const double light = (ambient + (1.0 - ambient) * diffuse) / flat;
            const double specular =
                t.shine * std::max(0.0, std::pow(std::max(0.0, (nx * hx0 + ny * hy0 + nz * hz0) / hl), 24.0) -
                                            flatSpecular);
            lit[static_cast<size_t>(y) * fw + x] = t.albedo * light + Rgb{255, 250, 240} * specular + t.glow;
        }
    }
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgb sum;
            int solid = 0;
            for (int j = 0; j < kFine; ++j) {
                for (int i = 0; i < kFine; ++i) {
                    const size_t at = static_cast<size_t>(y * kFine + j) * fw + x * kFine + i;
                    if (fine[at].solid) {
                        sum = sum + lit[at];
                        ++solid;
                    }
                }
            }
            if (solid * 2 < kFine * kFine) {
                picture.at(x, y) = 0;
                continue;
            }
            const Rgb c = sum * (1.0 / solid);
            picture.at(x, y) = argb(static_cast<int>(std::lround(c.r)), static_cast<int>(std::lround(c.g)),
                                    static_cast<int>(std::lround(c.b)));
        }
    }
    return picture;
}

Picture darker(const Picture& source, double factor) {
    Picture result = source;
    for (uint32_t& p : result.pixels()) {
        const auto channel = [&](int shift) {
            return static_cast<int>(std::lround(((p >> shift) & 0xFF) * factor));
        };
        p = argb(channel(16), channel(8), channel(0), static_cast<int>(p >> 24));
    }
    return result;
}

// A rounded bump of the given radius: 1 at its centre, 0 at its rim and beyond.
double dome(double distance, double radius) {
    const double t = distance / radius;
    return t >= 1.0 ? 0.0 : std::sqrt(1.0 - t * t);
}

// ---- Courses of cut stone ----

struct Courses {
    int rows = 4;
    int perRow = 2;
    bool varied = false;  // some courses hold one block more, so the bond looks less regular
    uint32_t seed = 0;
};

struct BlockHit {
    double edge = 0.0;  // distance to the nearest joint, in texture widths
    int row = 0;
    int col = 0;
    double fu = 0.0;  // place inside the block, 0..1
    double fv = 0.0;
};

// Running bond: every course moves its joints by about half a block, with a little play.
BlockHit blockAt(const Courses& c, double u, double v) {
    const double y = v * c.rows;
    const double fy = std::floor(y);
    const int row = wrapIndex(static_cast<int>(fy), c.rows);
    const int perRow = c.perRow + (c.varied && unit(row, 1, c.seed) < 0.5 ? 1 : 0);
    const double shift = (row % 2) * 0.5 + (unit(row, 0, c.seed) - 0.5) * 0.3;
    const double x = u * perRow + shift;
    const double fx = std::floor(x);
    BlockHit hit;
    hit.row = row;
    hit.col = wrapIndex(static_cast<int>(fx), perRow);
    hit.fu = x - fx;
    hit.fv = y - fy;
    hit.edge = std::min(std::min(hit.fu, 1.0 - hit.fu) / perRow, std::min(hit.fv, 1.0 - hit.fv) / c.rows);
    return hit;
}

struct StoneColours {
    Rgb light;
    Rgb dark;
    Rgb mortar;
};

StoneColours stoneColours(bool neutral) {
    if (neutral) {
        return {hex(0x8C8983), hex(0x6E6C68), hex(0x45433F)};
    }
    return {hex(0x928673), hex(0x75695A), hex(0x4A4034)};
}

struct StoneStyle {
    Courses courses;
    StoneColours colours;
    double mortar = 0.010;  // half the joint width
    double bevel = 0.020;
    double moss = 0.0;
    double soot = 0.0;
    double brightness = 1.0;
    double wornTop = 0.0;  // the upper edge of each block worn pale, as on a step
    uint32_t seed = 0;
};

Rgb mossColour(double u, double v, uint32_t seed) {
    const double n = fbm(u, v, 16, 16, 3, seed);
    return mix(hex(0x2C3316), hex(0x5E6E2A), n) * (0.75 + 0.35 * value(u, v, 64, 64, seed + 1));
}

// The part every stone surface shares: grain, per-stone tone, joints, moss and soot.
Texel stoneSurface(const StoneStyle& s, double u, double v, double edge, int stoneId, double pillow,
                   double lowerness) {
    const uint32_t seed = s.seed;
    const double chip = (fbm(u, v, 12, 12, 3, seed + 3) - 0.5) * 0.012;
    const double e = edge + std::min(0.0, chip);
    const double stone = smoothstep(s.mortar - 0.002, s.mortar + 0.002, e);
    const double grain = fbm(u, v, 6, 6, 5, seed + 4);
    const double speck = value(u, v, 40, 40, seed + 5);
    const double tone = unit(stoneId, 7, seed);
    Rgb rock = mix(s.colours.dark, s.colours.light, tone) * (0.92 + 0.16 * unit(stoneId, 8, seed));
    rock = rock * (0.8 + 0.36 * grain) * (0.9 + 0.14 * speck);
    rock = rock * (0.8 + 0.2 * smoothstep(s.mortar, s.mortar + 0.03, e));
    if (s.wornTop > 0.0) {
        rock = mix(rock, rock * 1.35, s.wornTop * smoothstep(0.25, 0.0, 1.0 - lowerness) * stone);
    }
    const Rgb mortar = s.colours.mortar * (0.75 + 0.4 * fbm(u, v, 32, 32, 2, seed + 9));
    Texel t;
    t.albedo = mix(mortar, rock, stone);
    t.height = stone * (0.012 * smoothstep(s.mortar, s.mortar + s.bevel, e) + 0.004 * (1.0 - pillow) +
                        0.004 * grain) +
               0.001 * speck;
    if (s.moss > 0.0) {
        // Moss grows out of the joints and along the lower edges of the blocks, where water stays.
        const double growth = fbm(u, v, 5, 5, 5, seed + 20) + 0.25 * (1.0 - stone) + 0.1 * lowerness;
        const double m = s.moss * smoothstep(0.62, 0.72, growth);
        t.albedo = mix(t.albedo, mossColour(u, v, seed + 21), m);
        t.height += m * 0.003;
        // Damp runs down the wall in long, thin streaks.
        const double wet = smoothstep(0.6, 0.85, fbm(u, v, 24, 3, 3, seed + 22));
        t.albedo = mix(t.albedo, t.albedo * Rgb{0.7, 0.72, 0.6}, s.moss * wet);
    }
    if (s.soot > 0.0) {
        t.albedo = t.albedo * (1.0 - s.soot * smoothstep(0.3, 0.8, fbm(u, v, 6, 6, 4, seed + 30)));
    }
    t.albedo = t.albedo * s.brightness;
    return t;
}

Texel stoneBlocks(const StoneStyle& s, double u, double v) {
    // The joints wander a little, so the blocks look cut by hand.
    const double wu = u + 0.008 * (fbm(u, v, 8, 8, 2, s.seed + 1) - 0.5);
    const double wv = v + 0.008 * (fbm(u, v, 8, 8, 2, s.seed + 2) - 0.5);
    const BlockHit b = blockAt(s.courses, wu, wv);
    const double pillow = ((2 * b.fu - 1) * (2 * b.fu - 1) + (2 * b.fv - 1) * (2 * b.fv - 1)) * 0.5;
    return stoneSurface(s, u, v, b.edge, b.row * 64 + b.col, pillow, b.fv);
}

// Irregular flagstones: the regions of a jittered grid, each tilted a little.
Texel flagstones(const StoneStyle& s, double u, double v, int period) {
    const double wu = u + 0.01 * (fbm(u, v, 8, 8, 2, s.seed + 1) - 0.5);
    const double wv = v + 0.01 * (fbm(u, v, 8, 8, 2, s.seed + 2) - 0.5);
    const noise::CellHit c = cellular(wu, wv, period, 0.9, s.seed + 40);
    const double size = 0.5 / period;
    const double pillow = std::min(1.0, (c.dx * c.dx + c.dy * c.dy) / (size * size));
    Texel t = stoneSurface(s, u, v, c.edge, c.id, pillow, 0.5);
    const double tiltX = (unit(c.id, 1, s.seed) - 0.5) * 0.06;
    const double tiltY = (unit(c.id, 2, s.seed) - 0.5) * 0.06;
    t.height += smoothstep(s.mortar, s.mortar + s.bevel, c.edge) * (c.dx * tiltX + c.dy * tiltY);
    // A few hairline cracks.
    const double crack = std::abs(gradient(u, v, 6, 6, s.seed + 41) - 0.5);
    const double cracked = smoothstep(0.012, 0.0, crack) * smoothstep(s.mortar, s.mortar + 0.02, c.edge) *
                           smoothstep(0.6, 0.7, fbm(u, v, 3, 3, 2, s.seed + 42));
    t.albedo = t.albedo * (1.0 - 0.45 * cracked);
    t.height -= 0.002 * cracked;
    return t;
}

// ---- Steel plates ----

Rgb steelColour(double u, double v, int plate, uint32_t seed) {
    const double tone = unit(plate, 3, seed);
    Rgb steel = mix(hex(0x5E6770), hex(0x7E8893), tone);
    // Brushed: fine streaks along the plate.
    const double brushed = value(u, v, 3, 96, seed + 1) * 0.6 + value(u, v, 6, 160, seed + 2) * 0.4;
    steel = steel * (0.86 + 0.2 * brushed) * (0.85 + 0.25 * fbm(u, v, 4, 4, 4, seed + 3));
    return steel;
}

Rgb rustColour(double u, double v, uint32_t seed) {
    const double n = fbm(u, v, 16, 16, 3, seed);
    return mix(hex(0x5A2A14), hex(0xA85A28), n) * (0.85 + 0.3 * value(u, v, 64, 64, seed + 1));
}

// Rivets of a plate of w by h texture widths, perEdge + 1 along each edge, set in from it: calls visit(x, y)
// for each.
template <typename Visit>
void forEachRivet(double w, double h, double inset, int perEdge, Visit visit) {
    for (int k = 0; k <= perEdge; ++k) {
        const double x = inset + (w - 2 * inset) * k / perEdge;
        visit(x, inset);
        visit(x, h - inset);
        if (k > 0 && k < perEdge) {
            const double y = inset + (h - 2 * inset) * k / perEdge;
            visit(inset, y);
            visit(w - inset, y);
        }
    }
}

struct PlateStyle {
    int across = 2;
    int down = 2;
    double rust = 0.5;
    double brightness = 1.0;
    uint32_t seed = 0;
};

struct PlateHit {
    Texel texel;
    double lx = 0.0;  // place on the plate, texture widths
    double ly = 0.0;
    int plate = 0;
};

PlateHit steelPlates(const PlateStyle& s, double u, double v) {
    const double pw = 1.0 / s.across;
    const double ph = 1.0 / s.down;
    const double px = u * s.across;
    const double py = v * s.down;
    const int plate = wrapIndex(static_cast<int>(std::floor(px)), s.across) +
                      8 * wrapIndex(static_cast<int>(std::floor(py)), s.down);
    const double lx = fract(px) * pw;
    const double ly = fract(py) * ph;
    const double edge = std::min(std::min(lx, pw - lx), std::min(ly, ph - ly));
    const double seam = 0.006;
    const double face = smoothstep(seam - 0.002, seam + 0.002, edge);
    PlateHit hit;
    hit.lx = lx;
    hit.ly = ly;
    hit.plate = plate;
    Texel& t = hit.texel;
    t.albedo = steelColour(u, v, plate, s.seed);
    t.shine = 0.35;
    t.height = face * (0.006 + 0.006 * smoothstep(seam, seam + 0.012, edge));
    const double rivetRadius = 0.02;
    double rivet = 0.0;
    double streak = 0.0;
    int index = 0;
    forEachRivet(pw, ph, 0.04, 4, [&](double rx, double ry) {
        const double dx = lx - rx;
        const double dy = ly - ry;
        rivet = std::max(rivet, dome(std::sqrt(dx * dx + dy * dy), rivetRadius));
        // Rust runs down from some rivets.
        if (dy > 0.0 && std::abs(dx) < rivetRadius) {
            const double strength = unit(plate * 64 + index, 5, s.seed);
            streak = std::max(streak, strength * std::exp(-dy / 0.07) * (1.0 - std::abs(dx) / rivetRadius));
        }
        ++index;
    });
    t.height += 0.008 * rivet;
    t.albedo = mix(t.albedo, t.albedo * 1.15, rivet);
    const double rustMask = smoothstep(0.62, 0.78, fbm(u, v, 4, 4, 5, s.seed + 10) + 0.2 * (1.0 - face)) +
                            smoothstep(0.2, 0.6, streak);
    const double rust = std::min(1.0, s.rust * rustMask);
    t.albedo = mix(t.albedo, rustColour(u, v, s.seed + 11), rust);
    t.shine *= 1.0 - rust;
    t.height += rust * 0.0015 * value(u, v, 48, 48, s.seed + 12);
    t.albedo = mix(hex(0x121416), t.albedo, 0.25 + 0.75 * face) * s.brightness;
    return hit;
}

// Yellow and black stripes at 45 degrees, six pairs per texture width, worn where the steel shows through.
Rgb hazardStripes(double u, double v, Rgb under, uint32_t seed, double& paint) {
    const double stripe = fract((u + v) * 6.0);
    const double yellow = smoothstep(0.02, 0.06, stripe) * smoothstep(0.52, 0.48, stripe);
    const Rgb painted = mix(hex(0x24221E), hex(0xE0AE1C), yellow) * (0.88 + 0.18 * fbm(u, v, 8, 8, 3, seed));
    const double wear = smoothstep(0.72, 0.8, fbm(u, v, 6, 6, 5, seed + 1));
    paint = 1.0 - wear;
    return mix(painted, under, wear);
}

// Raised diamond plate: elongated bumps in alternating directions on an 8 by 8 grid.
Texel diamondPlate(double u, double v, uint32_t seed) {
    constexpr int kGrid = 8;
    const double gx = u * kGrid;
    const double gy = v * kGrid;
    const int cx = static_cast<int>(std::floor(gx));
    const int cy = static_cast<int>(std::floor(gy));
    const double x = fract(gx) - 0.5;
    const double y = fract(gy) - 0.5;
    const double sign = ((cx + cy) & 1) != 0 ? 1.0 : -1.0;
    const double a = (x + sign * y) * 0.7071;
    const double b = (x - sign * y) * 0.7071;
    const double bump = dome(std::sqrt(a * a / (0.36 * 0.36) + b * b / (0.09 * 0.09)), 1.0);
    Texel t;
    const Rgb steel = hex(0x5F6770) * (0.82 + 0.3 * fbm(u, v, 4, 4, 5, seed));
    t.albedo = mix(steel, hex(0x9AA3AC), bump * 0.55);
    t.height = 0.006 * bump;
    t.shine = 0.45;
    // Grime gathers between the bumps.
    const double grime = smoothstep(0.45, 0.75, fbm(u, v, 4, 4, 4, seed + 1));
    t.albedo = t.albedo * (1.0 - 0.35 * grime * (1.0 - bump));
    // The floor plate's own seam along the tile edge, with bolts at the corners and the middles.
    const double edge = std::min(std::min(u, 1.0 - u), std::min(v, 1.0 - v));
    const double seam = smoothstep(0.004, 0.008, edge);
    t.albedo = mix(hex(0x15171A), t.albedo, seam);
    t.height *= seam;
    double bolt = 0.0;
    for (const double bx : {0.0, 0.5, 1.0}) {
        for (const double by : {0.0, 0.5, 1.0}) {
            if (bx == 0.5 && by == 0.5) {
                continue;
            }
            const double px = std::clamp(bx, 0.035, 0.965);
            const double py = std::clamp(by, 0.035, 0.965);
            bolt = std::max(bolt, dome(std::hypot(u - px, v - py), 0.022));
        }
    }
    t.albedo = mix(t.albedo, hex(0x8C949C), bolt > 0.0 ? 0.8 : 0.0);
    t.height += 0.005 * bolt;
    return t;
}

// ---- Boards ----

struct Boards {
    int count = 4;         // boards across one texture width
    bool vertical = true;  // boards run down the texture (walls) or across it (floors)
    int joints = 1;        // butt joints per board and texture
    bool nails = true;
    Rgb light = hex(0x9C6A3E);
    Rgb dark = hex(0x5C3A1E);
    double gap = 0.006;
    uint32_t seed = 0;
};

Texel board(const Boards& s, double u, double v) {
    const double across = s.vertical ? u : v;
    const double along = s.vertical ? v : u;
    const double a = across * s.count;
    const int index = wrapIndex(static_cast<int>(std::floor(a)), s.count);
    const double la = fract(a);
    // The board's joints, in order along it; the piece between two of them is one plank.
    std::array<double, 2> joints{};
    for (int j = 0; j < s.joints; ++j) {
        joints[static_cast<size_t>(j)] =
            (j + 0.15 + 0.7 * unit(index, j + 1, s.seed)) / std::max(1, s.joints);
    }
    int piece = 0;
    double start = 0.0;
    double length = 1.0;
    if (s.joints > 0) {
        piece = s.joints - 1;
        for (int j = 0; j < s.joints; ++j) {
            if (along >= joints[static_cast<size_t>(j)]) {
                piece = j;
            }
        }
        start = joints[static_cast<size_t>(piece)];
        const double end = piece + 1 < s.joints ? joints[static_cast<size_t>(piece) + 1] : joints[0] + 1.0;
        length = end - start;
        if (along < joints[0]) {
            start -= 1.0;
        }
    }
    const double lAlong = (along - start) / length;  // 0..1 from joint to joint
    const int plank = index * 4 + piece;
    const double acrossEdge = std::min(la, 1.0 - la) / s.count;
    const double alongEdge = s.joints > 0 ? std::min(lAlong, 1.0 - lAlong) * length : 1.0;
    const double edge = std::min(acrossEdge, alongEdge);

    // Growth rings: lines along the board, bent by noise and around knots.
    const int fx = s.vertical ? s.count * 2 : 2;
    const int fy = s.vertical ? 2 : s.count * 2;
    double w =
        la * 3.0 + 0.8 * fbm(u, v, fx, fy, 3, s.seed + 10 + static_cast<uint32_t>(plank)) + 0.25 * lAlong;
    double knotDark = 0.0;
    if (unit(plank, 9, s.seed) < 0.35) {
        const double ka = 0.25 + 0.5 * unit(plank, 10, s.seed);
        const double kl = 0.2 + 0.6 * unit(plank, 11, s.seed);
        const double dx = (la - ka) / s.count;
        const double dy = (lAlong - kl) * length * 0.6;
        const double d = std::sqrt(dx * dx + dy * dy);
        w += 1.2 * std::exp(-d * d / (0.03 * 0.03));
        knotDark = smoothstep(0.014, 0.006, d);
    }
    const double ring = 0.5 + 0.5 * std::cos(2.0 * kPi * w * 2.5);
    const double late = ring * ring * ring * ring;
    const int ffx = s.vertical ? s.count * 24 : 3;
    const int ffy = s.vertical ? 3 : s.count * 24;
    const double fibre = value(u, v, ffx, ffy, s.seed + 20);
    const double tone = 0.82 + 0.3 * unit(plank, 12, s.seed) + 0.08 * (lAlong - 0.5);
    Rgb wood = mix(s.light, s.dark, 0.5 * late + 0.3 * fibre) * tone;
    wood = mix(wood, s.dark * 0.55, knotDark);
    // Darker towards the edges, where dirt and oil collect.
    wood = wood * (0.78 + 0.22 * smoothstep(s.gap, s.gap + 0.02, edge));
    const double face = smoothstep(s.gap - 0.002, s.gap + 0.002, edge);
    Texel t;
    t.albedo = mix(hex(0x1A120A), wood, face);
    t.height = face * (0.004 + 0.004 * smoothstep(s.gap, s.gap + 0.012, edge)) + 0.0006 * late;
    t.shine = 0.06;
    if (s.nails) {
        // Two nails at each end of a plank, or two in the middle of a board without joints.
        double nail = 0.0;
        const double nailInset = 0.03;
        for (const double side : {0.28, 0.72}) {
            for (const double end : {0.0, 1.0}) {
                double nl = 0.5;
                if (s.joints > 0) {
                    nl = end == 0.0 ? nailInset / length : 1.0 - nailInset / length;
                } else if (end == 1.0) {
                    continue;
                }
                const double dx = (la - side) / s.count;
                const double dy = (lAlong - nl) * length;
                nail = std::max(nail, dome(std::sqrt(dx * dx + dy * dy), 0.011));
            }
        }
        t.albedo = mix(t.albedo, hex(0x3A3A3C) * (0.7 + 0.6 * nail), nail > 0.0 ? 1.0 : 0.0);
        t.height += 0.003 * nail;
        t.shine = std::max(t.shine, 0.5 * (nail > 0.0 ? 1.0 : 0.0));
    }
    return t;
}

Boards woodBoards(int count, bool vertical, int joints, double darkness, uint32_t seed) {
    Boards b;
    b.count = count;
    b.vertical = vertical;
    b.joints = joints;
    b.light = hex(0xA8723F) * darkness;
    b.dark = hex(0x5E3A1C) * darkness;
    b.seed = seed;
    return b;
}

// ---- The theme surfaces ----

struct Theme {
    enum Kind { Stone, Metal, Wood, Rock } kind = Stone;
    bool neutral = false;
};

Texel stoneWall(int variant, bool neutral, uint32_t seed, double u, double v) {
    StoneStyle s;
    s.courses = {4, 2, true, seed};
    s.colours = stoneColours(neutral);
    s.seed = seed;
    if (variant == 2) {
        s.moss = 1.0;
        s.brightness = 0.88;
    }
    return stoneBlocks(s, u, v);
}

Texel stoneFloor(bool neutral, uint32_t seed, double u, double v) {
    StoneStyle s;
    s.colours = stoneColours(neutral);
    s.seed = seed;
    s.mortar = 0.008;
    s.bevel = 0.03;
    s.brightness = 0.92;
    return flagstones(s, u, v, 3);
}

Texel stoneCeiling(bool neutral, uint32_t seed, double u, double v) {
    StoneStyle s;
    s.courses = {2, 2, false, seed};
    s.colours = stoneColours(neutral);
    s.seed = seed;
    s.mortar = 0.012;
    s.bevel = 0.05;
    s.soot = 0.25;
    s.brightness = 0.72;
    return stoneBlocks(s, u, v);
}

Texel stoneStep(bool neutral, uint32_t seed, double u, double v) {
    StoneStyle s;
    s.courses = {2, 2, false, seed};
    s.colours = stoneColours(neutral);
    s.seed = seed;
    s.mortar = 0.012;
    s.bevel = 0.03;
    s.wornTop = 1.0;
    s.brightness = 1.05;
    return stoneBlocks(s, u, v);
}

Texel metalWall(int variant, uint32_t seed, double u, double v) {
    PlateStyle s;
    s.seed = seed;
    s.rust = variant == 2 ? 0.8 : 0.55;
    PlateHit hit = steelPlates(s, u, v);
    if (variant == 2) {
        // A painted band across the lower plates, between two bolted strips.
        const double top = 0.62;
        const double bottom = 0.86;
        const double inBand =
            smoothstep(top - 0.002, top + 0.002, v) * smoothstep(bottom + 0.002, bottom - 0.002, v);
        double paint = 0.0;
        const Rgb stripes = hazardStripes(u, v, hit.texel.albedo, seed + 50, paint);
        hit.texel.albedo = mix(hit.texel.albedo, stripes, inBand);
        hit.texel.shine *= 1.0 - 0.7 * inBand * paint;
        for (const double edge : {top, bottom}) {
            const double d = std::abs(v - edge);
            const double strip = smoothstep(0.016, 0.012, d);
            const double bolt = dome(std::hypot(fract(u * 8.0 + 0.5) / 8.0 - 1.0 / 16.0, v - edge), 0.01);
            hit.texel.albedo = mix(hit.texel.albedo, hex(0x4A5058) * (0.9 + 0.4 * bolt), strip);
            hit.texel.height = std::max(hit.texel.height, strip * (0.012 + 0.004 * bolt));
        }
    }
    return hit.texel;
}

Texel metalFloor(uint32_t seed, double u, double v) {
    return diamondPlate(u, v, seed);
}

Texel metalCeiling(uint32_t seed, double u, double v) {
    PlateStyle s;
    s.seed = seed;
    s.rust = 0.35;
    s.brightness = 0.7;
    PlateHit hit = steelPlates(s, u, v);
    // A louvred vent in the middle of every plate.
    const double cx = std::abs(hit.lx - 0.25);
    const double cy = std::abs(hit.ly - 0.25);
    const double vent = smoothstep(0.142, 0.138, cx) * smoothstep(0.102, 0.098, cy);
    if (vent > 0.0) {
        const double slot = fract((hit.ly - 0.15) * 40.0);
        const double louvre = smoothstep(0.0, 0.15, slot) * smoothstep(0.75, 0.55, slot);
        Texel& t = hit.texel;
        const Rgb blade = hex(0x4A5058) * (0.6 + 0.5 * slot);
        t.albedo = mix(t.albedo, mix(hex(0x08090A), blade, louvre), vent);
        t.height += (0.004 * louvre * slot - t.height) * vent;
    }
    return hit.texel;
}

Texel metalStep(uint32_t seed, double u, double v) {
    PlateStyle s;
    s.seed = seed;
    s.across = 2;
    s.down = 1;
    s.rust = 0.35;
    PlateHit hit = steelPlates(s, u, v);
    // A painted band between two bolted strips, the same as on the striped walls.
    Texel& t = hit.texel;
    const double top = 0.22;
    const double bottom = 0.78;
    const double inBand =
        smoothstep(top - 0.002, top + 0.002, v) * smoothstep(bottom + 0.002, bottom - 0.002, v);
    double paint = 0.0;
    const Rgb stripes = hazardStripes(u, v, t.albedo, seed + 50, paint);
    t.albedo = mix(t.albedo, stripes, inBand);
    t.shine *= 1.0 - 0.7 * inBand * paint;
    for (const double edge : {top, bottom}) {
        const double strip = smoothstep(0.03, 0.025, std::abs(v - edge));
        const double bolt = dome(std::hypot(fract(u * 4.0 + 0.5) / 4.0 - 0.125, v - edge), 0.016);
        t.albedo = mix(t.albedo, hex(0x4A5058) * (0.9 + 0.4 * bolt), strip);
        t.height = std::max(t.height, strip * (0.014 + 0.006 * bolt));
    }
    return t;
}

Texel woodWall(int variant, uint32_t seed, double u, double v) {
    if (variant == 1) {
        return board(woodBoards(4, true, 1, 1.0, seed), u, v);
    }
    Boards planks = woodBoards(5, true, 0, 0.62, seed);
    planks.light = hex(0x8A5530) * 0.7;
    planks.dark = hex(0x3A2010) * 0.8;
    Texel t = board(planks, u, v);
    // A heavy beam across the boards, bolted, casting a shadow below it.
    const double top = 0.12;
    const double bottom = 0.34;
    const double beamEdge = std::min(v - top, bottom - v);
    const double shadow = smoothstep(0.07, 0.0, v - bottom) * (v > bottom ? 1.0 : 0.0);
    t.albedo = t.albedo * (1.0 - 0.5 * shadow);
    if (beamEdge > -0.002) {
        Boards beamStyle = woodBoards(1, false, 0, 0.75, seed + 60);
        beamStyle.nails = false;
        // The beam's own grain runs along it; its face is one board the height of the beam.
        const Texel beam = board(beamStyle, u, (v - top) / (bottom - top) * 0.999);
        const double face = smoothstep(-0.002, 0.002, beamEdge);
        double bolt = 0.0;
        for (const double bx : {0.125, 0.375, 0.625, 0.875}) {
            bolt = std::max(bolt, dome(std::hypot(u - bx, v - (top + bottom) / 2), 0.018));
        }
        Texel b = beam;
        b.albedo = mix(b.albedo, hex(0x2E2E30) * (0.8 + 0.6 * bolt), bolt > 0.0 ? 1.0 : 0.0);
        b.height = 0.014 + 0.01 * smoothstep(0.0, 0.02, beamEdge) + 0.004 * bolt;
        b.shine = bolt > 0.0 ? 0.5 : 0.05;
        t.albedo = mix(t.albedo, b.albedo, face);
        t.height = t.height + (b.height - t.height) * face;
        t.shine = b.shine * face + t.shine * (1.0 - face);
    }
    return t;
}

Texel woodFloor(uint32_t seed, double u, double v) {
    Boards b = woodBoards(5, false, 2, 1.0, seed);
    b.light = hex(0xB07A45);
    b.dark = hex(0x6A4422);
    return board(b, u, v);
}

Texel woodCeiling(uint32_t seed, double u, double v) {
    Boards boards = woodBoards(6, true, 0, 0.65, seed);
    boards.nails = false;
    Texel t = board(boards, u, v);
    // One heavy beam across each tile, with the boards resting on it in its shadow.
    const double top = 0.38;
    const double bottom = 0.64;
    const double edge = std::min(v - top, bottom - v);
    const double shadow = smoothstep(0.08, 0.0, std::abs(v - 0.51) - 0.13);
    t.albedo = t.albedo * (1.0 - 0.45 * shadow);
    if (edge > -0.002) {
        Boards beamStyle = woodBoards(1, false, 0, 0.55, seed + 70);
        beamStyle.nails = false;
        Texel beam = board(beamStyle, u, (v - top) / (bottom - top) * 0.999);
        const double face = smoothstep(-0.002, 0.002, edge);
        beam.height = 0.02 + 0.012 * smoothstep(0.0, 0.03, edge);
        t.albedo = mix(t.albedo, beam.albedo, face);
        t.height = t.height + (beam.height - t.height) * face;
    }
    return t;
}

Texel woodStep(uint32_t seed, double u, double v) {
    Boards b = woodBoards(2, false, 1, 0.9, seed);
    Texel t = board(b, u, v);
    // The nosing of the tread above darkens the top of the riser.
    t.albedo = t.albedo * (0.7 + 0.3 * smoothstep(0.0, 0.12, v));
    return t;
}

// ---- Landmarks: walls and floors that tell one room from another ----
//
// A wall 1536 units tall shows its texture's rows 0 to S - 1 and then rows 0 to S / 2 - 1 again, so the upper
// half of a landmark wall appears twice (above the eye and at the foot) and the lower half once, at eye
// height. The pieces that must appear once (a banner, a torch, a console, a window) sit in the lower half.

// Puts `over` on top of t where it covers it.
void layer(Texel& t, const Texel& over, double cover) {
    if (cover <= 0.0) {
        return;
    }
    t.albedo = mix(t.albedo, over.albedo, cover);
    t.height = t.height + (over.height - t.height) * cover;
    t.shine = t.shine + (over.shine - t.shine) * cover;
    t.glow = mix(t.glow, over.glow, cover);
}

// The signed distance across the wrap of the unit square, in -0.5..0.5.
double wrapped(double d) {
    return d - std::floor(d + 0.5);
}

// Light of a flame or a window falling on the surface round it: 1 at the source, fading with distance.
double falloff(double du, double dv, double radius) {
    const double d2 = (du * du + dv * dv) / (radius * radius);
    return std::max(0.0, std::exp(-2.2 * d2) - 0.012);
}

// Iron: dark, a little rough, with a faint sheen.
Texel ironTexel(double u, double v, uint32_t seed, double shade) {
    Texel t;
    t.albedo = hex(0x3C3E42) * (shade * (0.8 + 0.35 * fbm(u, v, 16, 16, 3, seed)));
    t.shine = 0.35;
    return t;
}

// The banner: a red cloth hanging from a rod, its foot cut into a swallowtail, with a gold border and a
// gold emblem (a ring round a four-pointed star). Returns how much of it covers (u, v).
double bannerCover(double u, double v) {
    const double x = u - 0.5;
    const double halfWidth = 0.19;
    const double top = 0.525;
    const double foot = 0.95 - 0.085 * (1.0 - std::min(1.0, std::abs(x) / halfWidth));
    const double edge = std::min({halfWidth - std::abs(x), v - top, foot - v});
    return smoothstep(-0.002, 0.002, edge);
}

Texel stoneBannerWall(uint32_t seed, double u, double v) {
    // Dressed stone: large, regular, pale blocks with fine joints.
    StoneStyle s;
    s.courses = {5, 3, false, seed};
    s.colours = {hex(0xA09580), hex(0x857A68), hex(0x4A4034)};
    s.mortar = 0.006;
    s.bevel = 0.012;
    s.seed = seed;
    Texel t = stoneBlocks(s, u, v);
    // The banner's shadow falls down and to the right of it.
    const double shadow = bannerCover(u - 0.018, v - 0.022);
    t.albedo = t.albedo * (1.0 - 0.5 * shadow);
    const double cover = bannerCover(u, v);
    if (cover > 0.0) {
        const double x = u - 0.5;
        // Folds hang straight down; the cloth swells a little over each.
        const double fold = std::sin(x * 2.0 * kPi * 4.5 + 0.8 * fbm(u, v, 4, 4, 2, seed + 1));
        Texel cloth;
        const double weave = value(u, v, 96, 96, seed + 2);
        cloth.albedo = mix(hex(0x5C0A0A), hex(0xA81C18), 0.55 + 0.3 * fold) * (0.88 + 0.2 * weave);
        cloth.height = 0.018 + 0.006 * fold;
        cloth.shine = 0.05;
        // A gold border inside the edges, along the sides and the swallowtail.
        const double foot = 0.95 - 0.085 * (1.0 - std::min(1.0, std::abs(x) / 0.19));
        const double inner = std::min({0.19 - std::abs(x), v - 0.525, (foot - v) * 0.8});
        const double gold = smoothstep(0.022, 0.018, inner) * smoothstep(0.008, 0.012, inner);
        // The emblem: a ring round a four-pointed star.
        const double ex = x;
        const double ey = v - 0.7;
        const double r = std::hypot(ex, ey);
        const double ring = smoothstep(0.012, 0.008, std::abs(r - 0.085));
        const double star = std::abs(ex) * std::abs(ey) < 0.00022 && r < 0.07 ? 1.0 : 0.0;
        const double dot = smoothstep(0.022, 0.018, r);
        const double emblem = std::max({gold, ring, star, dot});
        cloth.albedo = mix(cloth.albedo, hex(0xD8A830) * (0.8 + 0.35 * fold + 0.1 * weave), emblem);
        cloth.height += 0.003 * emblem;
        cloth.shine = 0.05 + 0.35 * emblem;
        // Darker towards the foot, where the cloth hangs in its own shadow.
        cloth.albedo = cloth.albedo * (1.0 - 0.25 * smoothstep(0.6, 0.95, v));
        layer(t, cloth, cover);
    }
    // The rod across the top of the banner, with a knob at each end and two brackets into the wall.
    const double rod = std::abs(v - 0.52);
    if (rod < 0.012 && std::abs(u - 0.5) < 0.23) {
        Texel iron = ironTexel(u, v, seed + 3, 0.8 + 0.5 * dome(rod, 0.012));
        iron.height = 0.03 + 0.008 * dome(rod, 0.012);
        layer(t, iron, 1.0);
    }
    for (const double knobX : {0.27, 0.73}) {
        const double d = std::hypot(u - knobX, v - 0.52);
        if (d < 0.02) {
            Texel knob = ironTexel(u, v, seed + 4, 0.7 + 0.6 * dome(d, 0.02));
            knob.height = 0.035 + 0.01 * dome(d, 0.02);
            knob.shine = 0.6;
            layer(t, knob, smoothstep(0.02, 0.016, d));
        }
    }
    return t;
}

Texel stoneTorchWall(uint32_t seed, double u, double v) {
    // Rough rubble stone, darker and browner than the cut blocks.
    StoneStyle s;
    s.colours = {hex(0x8A7C66), hex(0x5E5244), hex(0x3A3128)};
    s.mortar = 0.011;
    s.bevel = 0.03;
    s.seed = seed;
    Texel t = flagstones(s, u, v, 5);
    const double fx = 0.5;
    const double fy = 0.69;  // the flame's foot
    // Soot rises from the flame in a widening plume.
    const double above = fy - v;
    if (above > 0.0) {
        const double width = 0.03 + 0.25 * above;
        const double plume = std::exp(-std::pow((u - fx) / width, 2.0)) * smoothstep(0.26, 0.05, above);
        t.albedo = t.albedo * (1.0 - 0.55 * plume * (0.7 + 0.3 * fbm(u, v, 8, 8, 3, seed + 5)));
    }
    // The warm light of the torch on the stones round it.
    // It reaches less far up than down, so none of it shows where a tall wall repeats the upper rows.
    const double fromFlame = wrapped(v - (fy - 0.04));
    const double warm = falloff(u - fx, fromFlame < 0.0 ? fromFlame * 1.7 : fromFlame, 0.24);
    t.albedo = t.albedo * (Rgb{1.0, 1.0, 1.0} + Rgb{1.1, 0.62, 0.22} * (1.3 * warm));
    t.glow = t.glow + hex(0x3A1404) * warm;
    // The sconce: a plate on the wall, an arm and a ring holding the torch.
    const double plateEdge = std::min(0.034 - std::abs(u - fx), 0.06 - std::abs(v - 0.86));
    if (plateEdge > -0.003) {
        Texel plate = ironTexel(u, v, seed + 6, 1.0);
        plate.height = 0.02 + 0.006 * smoothstep(0.0, 0.008, plateEdge);
        for (const double by : {0.82, 0.9}) {
            const double bolt = dome(std::hypot(u - fx, v - by), 0.009);
            plate.albedo = plate.albedo * (1.0 + 0.8 * bolt);
            plate.height += 0.005 * bolt;
        }
        layer(t, plate, smoothstep(-0.003, 0.001, plateEdge));
    }
    // The torch: a wooden stick wrapped in pitch-black rag at its head, standing in the ring.
    const double stickX = std::abs(u - fx);
    if (stickX < 0.018 && v > fy - 0.005 && v < 0.85) {
        Texel stick;
        const double wrap = v < fy + 0.045 ? 1.0 : 0.0;
        stick.albedo = mix(hex(0x6A4422) * (0.6 + 0.6 * dome(stickX, 0.016)), hex(0x201810), wrap);
        stick.albedo = stick.albedo * (1.0 + 1.4 * falloff(u - fx, v - fy, 0.05));
        stick.height = 0.04 + 0.01 * dome(stickX, 0.018);
        layer(t, stick, 1.0);
    }
    for (const double ringY : {0.76, 0.83}) {
        const double d = std::abs(v - ringY);
        if (stickX < 0.027 && d < 0.008) {
            Texel ring = ironTexel(u, v, seed + 7, 0.8 + 0.6 * dome(d, 0.008));
            ring.height = 0.05;
            ring.shine = 0.6;
            ring.albedo = ring.albedo * (1.0 + 1.2 * warm);
            layer(t, ring, 1.0);
        }
    }
    // The arm from the plate to the lower ring.
    if (stickX < 0.007 && v > 0.83 && v < 0.86) {
        Texel arm = ironTexel(u, v, seed + 8, 1.1);
        arm.height = 0.045;
        layer(t, arm, 1.0);
    }
    // The flame: a tongue rising from the torch's head, white at its heart and red at its tips.
    const double h = (fy - v) / 0.15;  // 0 at the foot, 1 at the tip
    if (h > -0.15 && h < 1.0) {
        const double flicker = fbm(u * 2.0, v, 6, 6, 3, seed + 9) - 0.5;
        const double half = 0.045 * std::sqrt(std::max(0.0, 1.0 - h)) * std::min(1.0, (h + 0.15) * 3.0) *
                            (1.0 + 0.6 * flicker);
        const double dx = std::abs(u - fx + 0.012 * flicker * h);
        if (dx < half) {
            const double heat = std::clamp((1.0 - dx / half) * (1.15 - h), 0.0, 1.0);
            Texel flame;
            flame.albedo = Rgb{};
            flame.glow = heat < 0.5 ? mix(hex(0xA02008), hex(0xF07010), heat * 2.0)
                                    : mix(hex(0xF07010), hex(0xFFF0A0), (heat - 0.5) * 2.0);
            flame.height = 0.06;
            layer(t, flame, smoothstep(0.0, 0.35, 1.0 - dx / half));
        }
    }
    return t;
}

// A pipe's cross-section: 1 on its axis, 0 at its sides; and its height above the wall.
struct PipeHit {
    double cover = 0.0;
    double height = 0.0;
    double shade = 0.0;  // the round of the pipe for its colour
};

PipeHit pipeAt(double across, double radius, double standOff) {
    PipeHit p;
    const double d = std::abs(across);
    if (d >= radius) {
        return p;
    }
    p.cover = smoothstep(radius, radius - 0.003, d);
    p.shade = dome(d, radius);
    p.height = standOff + radius * p.shade;
    return p;
}

struct Pipe {
    bool vertical;
    double place;  // its axis: u for a vertical pipe, v for a horizontal one
    double radius;
    uint32_t colour;
    int collars;  // flanged joints per texture
};

Texel metalPipesWall(uint32_t seed, double u, double v) {
    PlateStyle s;
    s.seed = seed;
    s.rust = 0.6;
    s.brightness = 0.62;
    Texel t = steelPlates(s, u, v).texel;
    const std::array<Pipe, 6> pipes{{
        {false, 0.15, 0.045, 0x7E8893, 2},
        {false, 0.29, 0.026, 0xA85A28, 3},
        {false, 0.86, 0.05, 0xB08A1C, 2},
        {true, 0.2, 0.04, 0x6E7780, 2},
        {true, 0.72, 0.032, 0x8A2A1C, 2},
        {true, 0.88, 0.02, 0xA85A28, 4},
    }};
    // Every pipe's shadow falls down and to the right on the wall.
    double shadow = 0.0;
    for (const Pipe& p : pipes) {
        const double across = p.vertical ? wrapped(u - 0.02 - p.place) : wrapped(v - 0.025 - p.place);
        shadow = std::max(shadow, pipeAt(across, p.radius * 1.1, 0.0).cover);
    }
    t.albedo = t.albedo * (1.0 - 0.55 * shadow);
    int index = 0;
    for (const Pipe& p : pipes) {
        const double across = p.vertical ? wrapped(u - p.place) : wrapped(v - p.place);
        const double along = p.vertical ? v : u;
        // A flanged joint: a wider ring with bolts round it.
        const double period = 1.0 / p.collars;
        const double offset = unit(index, 1, seed) * period;
        const double c = std::abs(wrapped((along - offset) / period)) * period;
        const bool collar = c < 0.018;
        const double radius = collar ? p.radius + 0.012 : p.radius;
        const PipeHit hit = pipeAt(across, radius, collar ? 0.012 : 0.01);
        if (hit.cover > 0.0 && hit.height >= t.height) {
            Texel pipe;
            const double grime = fbm(u, v, 8, 8, 3, seed + 20 + index);
            Rgb colour = hex(p.colour) * (0.5 + 0.6 * hit.shade) * (0.82 + 0.3 * grime);
            if (collar) {
                colour = hex(0x5E6770) * (0.55 + 0.6 * hit.shade);
                const double bolt = std::abs(across) / radius;
                if (c < 0.008 && std::abs(bolt - 0.7) < 0.15) {
                    colour = colour * 1.4;
                }
            }
            // Rust creeps along the undersides.
            const double rust = smoothstep(0.55, 0.75, grime + 0.3 * (across / radius));
            pipe.albedo = mix(colour, rustColour(u, v, seed + 30) * (0.5 + 0.5 * hit.shade), 0.6 * rust);
            pipe.height = hit.height;
            pipe.shine = 0.6 * (1.0 - rust);
            layer(t, pipe, hit.cover);
        }
        ++index;
    }
    // A pipe's bracket: a strap over the thick horizontal pipe, bolted to the wall either side.
    for (const double bx : {0.42, 0.92}) {
        const double dx = std::abs(wrapped(u - bx));
        const double dy = std::abs(v - 0.86);
        if (dx < 0.012 && dy < 0.065) {
            Texel strap = ironTexel(u, v, seed + 40, 0.9);
            strap.height = dy < 0.05 ? 0.012 + 0.05 * dome(dy, 0.05) + 0.004 : 0.014;
            strap.albedo = strap.albedo * (0.7 + 0.6 * dome(dy, 0.06));
            layer(t, strap, 1.0);
        }
    }
    // A pressure gauge on the wall between the pipes: a white dial in a brass rim, its needle near red.
    {
        const double gx = u - 0.45;
        const double gy = v - 0.6;
        const double d = std::hypot(gx, gy);
        if (d < 0.062) {
            Texel gauge;
            if (d > 0.05) {
                gauge.albedo = hex(0xB08A1C) * (0.6 + 0.6 * dome(d - 0.056, 0.006));
                gauge.height = 0.03;
                gauge.shine = 0.7;
            } else {
                gauge.albedo = hex(0xE8E2D0) * (0.85 + 0.1 * (gy < 0 ? 1.0 : 0.0));
                gauge.height = 0.024;
                gauge.shine = 0.5;
                const double angle = std::atan2(gx, -gy);  // 0 straight up, clockwise
                const double tick = std::abs(wrapped(angle / (kPi / 6.0)));
                if (d > 0.036 && d < 0.046 && tick < 0.12 && std::abs(angle) < 2.4) {
                    gauge.albedo = hex(0x24221E);
                }
                if (d > 0.03 && d < 0.046 && angle > 1.2 && angle < 2.4) {
                    gauge.albedo = hex(0xC02018);  // the red zone
                }
                const double needleAngle = 1.05;
                const double nx = std::sin(needleAngle);
                const double ny = -std::cos(needleAngle);
                const double along = gx * nx + gy * ny;
                const double off = std::abs(gx * ny - gy * nx);
                if (along > -0.006 && along < 0.042 && off < 0.0035) {
                    gauge.albedo = hex(0x181818);
                }
            }
            layer(t, gauge, smoothstep(0.062, 0.058, d));
        }
    }
    // The valve on the red pipe: a body wider than the pipe and a red hand wheel with four spokes.
    {
        const double vx = u - 0.72;
        const double vy = v - 0.58;
        const double bodyEdge = std::min(0.05 - std::abs(vx), 0.04 - std::abs(vy));
        if (bodyEdge > -0.002) {
            Texel body = ironTexel(u, v, seed + 50, 0.9 + 0.6 * dome(std::abs(vx), 0.05));
            body.height = 0.05 + 0.01 * smoothstep(0.0, 0.01, bodyEdge);
            layer(t, body, smoothstep(-0.002, 0.002, bodyEdge));
        }
        const double d = std::hypot(vx, vy);
        const double rim = std::abs(d - 0.075);
        const double spoke = std::min(std::abs(vx), std::abs(vy));
        const bool onWheel = rim < 0.012 || (d < 0.075 && spoke < 0.007) || d < 0.018;
        if (onWheel) {
            Texel wheel;
            const double round =
                rim < 0.012 ? dome(rim, 0.012) : (d < 0.018 ? dome(d, 0.018) : dome(spoke, 0.007));
            wheel.albedo =
                hex(0xC02018) * (0.5 + 0.65 * round) * (0.85 + 0.25 * fbm(u, v, 16, 16, 2, seed + 51));
            wheel.height = 0.08 + 0.012 * round;
            wheel.shine = 0.6;
            layer(t, wheel, 1.0);
        }
    }
    return t;
}

Texel metalControlWall(uint32_t seed, double u, double v) {
    PlateStyle s;
    s.seed = seed;
    s.rust = 0.4;
    s.down = 4;
    s.brightness = 0.85;
    Texel t = steelPlates(s, u, v).texel;
    // A band of yellow and black stripes above the board, which a tall wall repeats at its foot.
    const double stripeEdge = std::min(v - 0.39, 0.49 - v);
    if (stripeEdge > -0.002) {
        double paint = 0.0;
        Texel stripe = t;
        stripe.albedo = hazardStripes(u, v, t.albedo, seed + 5, paint);
        stripe.height = 0.01;
        stripe.shine = 0.1;
        layer(t, stripe, smoothstep(-0.002, 0.002, stripeEdge));
    }
    // The board: a recessed painted panel in a raised frame.
    const double bx = std::abs(u - 0.5);
    const double frameEdge = std::min(0.46 - bx, std::min(v - 0.52, 0.985 - v));
    if (frameEdge > -0.002) {
        Texel frame = ironTexel(u, v, seed + 6, 1.3);
        frame.albedo = hex(0x4A5058) * (0.85 + 0.25 * fbm(u, v, 8, 8, 3, seed + 7));
        frame.height = 0.03 - 0.012 * smoothstep(0.018, 0.024, frameEdge);
        frame.shine = 0.4;
        if (frameEdge > 0.022) {
            frame.albedo = hex(0x2E4038) * (0.8 + 0.3 * fbm(u, v, 6, 6, 3, seed + 8));
            frame.shine = 0.2;
        }
        layer(t, frame, smoothstep(-0.002, 0.002, frameEdge));
    }
    // Lamps in two rows: green, amber and red, most of them lit.
    constexpr std::array<uint32_t, 3> kLamp{0x40FF60, 0xF0B020, 0xF03018};
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 6; ++col) {
            const double lx = 0.125 + col * 0.15;
            const double ly = 0.6 + row * 0.085;
            const double d = std::hypot(u - lx, v - ly);
            if (d > 0.032) {
                continue;
            }
            const int pick = static_cast<int>(unit(row * 8 + col, 1, seed) * 3.0);
            const bool lit = unit(row * 8 + col, 2, seed) < 0.75;
            const Rgb glass = hex(kLamp[static_cast<size_t>(pick)]);
            Texel lamp;
            if (d > 0.024) {
                lamp.albedo = hex(0x9AA3AC) * (0.6 + 0.6 * dome(d - 0.028, 0.004));  // bezel
                lamp.height = 0.02;
                lamp.shine = 0.8;
            } else {
                const double lens = dome(d, 0.024);
                lamp.albedo = glass * (lit ? 0.4 : 0.18) * (0.6 + 0.5 * lens);
                lamp.glow = lit ? glass * (0.35 + 0.65 * lens) : Rgb{};
                lamp.height = 0.014 + 0.008 * lens;
                lamp.shine = 0.9;
            }
            layer(t, lamp, smoothstep(0.032, 0.029, d));
        }
    }
    // A screen of green lines, and a row of switches under it.
    const double screenEdge = std::min(0.2 - std::abs(u - 0.33), 0.065 - std::abs(v - 0.82));
    if (screenEdge > -0.002) {
        Texel screen;
        const double line = smoothstep(0.4, 0.0, std::abs(fract(v * 64.0) - 0.5) - 0.1);
        const double trace = std::abs(v - 0.82 - 0.035 * std::sin((u - 0.13) * 2.0 * kPi * 3.0));
        screen.albedo = hex(0x0A1A0C);
        screen.glow = hex(0x106020) * (0.25 + 0.25 * line) + hex(0x40FF60) * smoothstep(0.006, 0.002, trace);
        screen.height = 0.008;
        screen.shine = 0.9;
        layer(t, screen, smoothstep(-0.002, 0.002, screenEdge));
    }
    for (int k = 0; k < 4; ++k) {
        const double sx = 0.63 + k * 0.075;
        const double dx = std::abs(u - sx);
        const double plate = std::min(0.026 - dx, 0.05 - std::abs(v - 0.83));
        if (plate > -0.002) {
            Texel base;
            base.albedo = hex(0xB8B4A8) * (0.85 + 0.15 * value(u, v, 32, 32, seed + 9));
            base.height = 0.016;
            layer(t, base, smoothstep(-0.002, 0.002, plate));
        }
        const bool up = unit(k, 3, seed) < 0.5;
        const double leverTop = up ? 0.79 : 0.83;
        if (dx < 0.008 && v > leverTop && v < leverTop + 0.04) {
            Texel lever;
            lever.albedo = hex(0xD8D0C0) * (0.6 + 0.6 * dome(dx, 0.008));
            lever.height = 0.03;
            lever.shine = 0.8;
            layer(t, lever, 1.0);
        }
        const double knob = std::hypot(u - sx, v - (up ? 0.79 : 0.87));
        if (knob < 0.012) {
            Texel k2;
            k2.albedo = hex(0x24221E) * (0.7 + 1.2 * dome(knob, 0.012));
            k2.height = 0.04;
            k2.shine = 0.8;
            layer(t, k2, 1.0);
        }
    }
    return t;
}

// Things on a shelf: books standing in a row, now and then a clay jar or a gap.
Texel shelfItems(uint32_t seed, int shelf, double u, double v, double floorV, double space, bool& hit) {
    hit = false;
    Texel t;
    double x = 0.06 + 0.02 * unit(shelf, 1, seed);
    int item = 0;
    while (x < 0.93) {
        const double kind = unit(shelf * 64 + item, 2, seed);
        const bool jar = kind < 0.14;
        const bool gap = kind > 0.93;
        const double width = jar ? 0.07 : (gap ? 0.04 : 0.018 + 0.022 * unit(shelf * 64 + item, 3, seed));
        if (x + width > 0.94) {
            break;
        }
        const double lx = (u - x) / width;
        if (!gap && lx >= 0.0 && lx < 1.0) {
            const double tall = space * (jar ? 0.55 : 0.62 + 0.3 * unit(shelf * 64 + item, 4, seed));
            const double up = floorV - v;  // height above the shelf
            if (jar) {
                // A round-bellied clay jar with a narrow neck and a lid.
                const double cx = (lx - 0.5) * width;
                const double belly = tall * 0.42;
                const double bd = std::hypot(cx / (width * 0.48), (up - belly) / (tall * 0.42));
                const bool neck = std::abs(cx) < width * 0.22 && up > belly && up < tall * 0.95;
                const bool lid = std::abs(cx) < width * 0.3 && up >= tall * 0.88 && up < tall;
                if (bd < 1.0 || neck || lid) {
                    hit = true;
                    const double round = bd < 1.0 ? dome(bd, 1.0) : 0.6;
                    const Rgb clay = unit(shelf * 64 + item, 5, seed) < 0.5 ? hex(0xA8602C) : hex(0x6A7A5A);
                    t.albedo = (lid ? hex(0x5E3A1C) : clay) * (0.5 + 0.6 * round - 0.3 * (cx / width));
                    t.height = 0.03 + 0.02 * round;
                    t.shine = 0.35;
                }
            } else if (up > 0.0 && up < tall) {
                hit = true;
                // A book's spine: cloth or leather in one of the hall's colours, bands near its ends.
                constexpr std::array<uint32_t, 6> kSpine{0x8A1010, 0x2A3A8A, 0x3A4A20,
                                                         0x5E3A1C, 0xA8723F, 0x4A2A40};
                const Rgb colour = hex(kSpine[static_cast<size_t>(unit(shelf * 64 + item, 6, seed) * 6.0)]);
                const double round = dome(std::abs(lx - 0.5) * 2.0, 1.0);
                const double band =
                    (std::abs(up - tall * 0.15) < 0.006 || std::abs(up - tall * 0.85) < 0.006) ? 1.0 : 0.0;
                t.albedo = mix(colour, hex(0xC8A040), 0.8 * band) * (0.55 + 0.55 * round) *
                           (0.85 + 0.25 * value(u, v, 64, 64, seed + 7));
                t.height = 0.025 + 0.01 * round;
                t.shine = 0.1 + 0.3 * band;
            }
        }
        x += width + 0.002;
        ++item;
    }
    return t;
}

Texel woodShelvesWall(uint32_t seed, double u, double v) {
    // The back of the case: dark boards.
    Boards back = woodBoards(6, true, 0, 0.45, seed);
    back.nails = false;
    Texel t = board(back, u, v);
    constexpr int kShelves = 4;
    const double pitch = 1.0 / kShelves;
    const int shelf = static_cast<int>(std::floor(v * kShelves));
    const double inShelf = v * kShelves - shelf;  // 0 at the board above, 1 at the board below
    const double boardTop = 0.84;                 // where the shelf board's front edge starts
    // Deep in the case the light is low, most under the shelf above.
    t.albedo = t.albedo * (0.5 + 0.35 * smoothstep(0.0, 0.5, inShelf));
    const double floorV = (shelf + boardTop) * pitch;
    bool hit = false;
    const Texel item = shelfItems(seed, shelf, u, v, floorV, boardTop * pitch - 0.02, hit);
    if (hit) {
        Texel lit = item;
        lit.albedo = lit.albedo * (0.65 + 0.35 * smoothstep(0.0, 0.4, inShelf));
        layer(t, lit, 1.0);
    }
    // The shelf board's front edge, lighter, with its shadow on the back below it.
    if (inShelf >= boardTop) {
        Boards shelfBoard = woodBoards(1, false, 0, 1.0, seed + 10 + static_cast<uint32_t>(shelf));
        shelfBoard.nails = false;
        Texel edge = board(shelfBoard, u, (inShelf - boardTop) / (1.0 - boardTop) * 0.999);
        edge.height = 0.06;
        edge.albedo = edge.albedo * (1.05 - 0.3 * (inShelf - boardTop) / (1.0 - boardTop));
        layer(t, edge, 1.0);
    }
    // The uprights at the texture's sides: one post between two neighbouring cases.
    const double post = std::abs(wrapped(u));
    if (post < 0.045) {
        Boards postBoard = woodBoards(1, true, 0, 0.9, seed + 20);
        postBoard.nails = false;
        Texel upright = board(postBoard, wrapped(u) / 0.09 + 0.5, v);
        upright.height = 0.07;
        upright.albedo = upright.albedo * (0.75 + 0.35 * dome(post, 0.045));
        layer(t, upright, smoothstep(0.045, 0.041, post));
    }
    return t;
}

double windowFrameEdge(double u, double v) {
    return std::min(0.17 - std::abs(u - 0.5), 0.17 - std::abs(v - 0.73));
}

Texel woodWindowWall(uint32_t seed, double u, double v) {
    // Round logs lying one on another, the gaps between them stuffed with pale clay.
    constexpr int kLogs = 6;
    const double y = v * kLogs;
    const int log = static_cast<int>(std::floor(y));
    const double ly = y - log;
    const double round = dome(std::abs(ly - 0.5) * 2.0, 1.04);
    Texel t;
    const double grain = fbm(u, v, 3, kLogs * 8, 4, seed + static_cast<uint32_t>(log));
    const double streak = value(u, v, 6, kLogs * 40, seed + 2);
    const Rgb wood = mix(hex(0x5E3A1C), hex(0xA8723F), 0.35 + 0.45 * grain) * (0.85 + 0.2 * streak) *
                     (0.9 + 0.2 * unit(log, 1, seed));
    const double gap = smoothstep(0.12, 0.2, round);
    const Rgb chink = hex(0x9A8466) * (0.7 + 0.4 * fbm(u, v, 16, 16, 3, seed + 3));
    t.albedo = mix(chink, wood * (0.55 + 0.5 * round), gap);
    t.height = 0.035 * round + 0.004 * grain;
    t.shine = 0.05;
    // Cracks along the logs.
    const double crack = smoothstep(0.006, 0.0, std::abs(fbm(u, v, 2, kLogs * 2, 2, seed + 4) - 0.5));
    t.albedo = t.albedo * (1.0 - 0.5 * crack * gap);
    // The window's light on the logs round it.
    const double warm = falloff(u - 0.5, wrapped(v - 0.73), 0.33);
    t.albedo = t.albedo * (Rgb{1.0, 1.0, 1.0} + Rgb{1.0, 0.8, 0.45} * (0.9 * warm));
    t.glow = t.glow + hex(0x281808) * warm;
    // The shadow of the frame and the sill.
    const double shadow = smoothstep(-0.004, 0.002, windowFrameEdge(u - 0.012, v - 0.016));
    t.albedo = t.albedo * (1.0 - 0.45 * shadow);
    const double frame = windowFrameEdge(u, v);
    if (frame > -0.002) {
        Boards frameBoard = woodBoards(1, std::abs(u - 0.5) > std::abs(v - 0.73), 0, 0.7, seed + 5);
        frameBoard.nails = false;
        Texel f = board(frameBoard, u * 4.0, v * 4.0);
        f.height = 0.05 - 0.02 * smoothstep(0.024, 0.03, frame);
        layer(t, f, smoothstep(-0.002, 0.002, frame));
        // The panes, four of them between a cross of glazing bars, lit from behind.
        const double bar = std::min(std::abs(u - 0.5), std::abs(v - 0.73));
        if (frame > 0.03 && bar > 0.008) {
            Texel pane;
            const double centre = falloff(u - 0.5, v - 0.73, 0.2);
            const double mottle = fbm(u, v, 16, 16, 3, seed + 6);
            pane.albedo = hex(0x3A2010);
            pane.glow = mix(hex(0xC07020), hex(0xFFE8A8), 0.35 + 0.6 * centre) * (0.8 + 0.3 * mottle);
            pane.height = 0.01;
            pane.shine = 0.9;
            layer(t, pane, smoothstep(0.008, 0.011, bar) * smoothstep(0.03, 0.034, frame));
        }
    }
    // The sill under the window, catching the light.
    const double sillEdge = std::min(0.2 - std::abs(u - 0.5), 0.018 - std::abs(v - 0.915));
    if (sillEdge > -0.002) {
        Boards sillBoard = woodBoards(1, false, 0, 0.95, seed + 7);
        sillBoard.nails = false;
        Texel sill = board(sillBoard, u, (v - 0.897) / 0.036 * 0.999);
        sill.height = 0.07;
        sill.albedo = sill.albedo * (1.0 + 0.5 * smoothstep(0.93, 0.9, v));
        layer(t, sill, smoothstep(-0.002, 0.002, sillEdge));
    }
    return t;
}

// A floor of small square stones set in a pattern: a dark border, a red band, a red diamond round an ochre
// field with a rosette in the middle, and green quarter circles in the corners that meet the neighbouring
// tiles' into whole circles.
Texel stoneMosaicFloor(uint32_t seed, double u, double v) {
    constexpr int kTesserae = 20;
    const double gx = u * kTesserae;
    const double gy = v * kTesserae;
    const int ix = wrapIndex(static_cast<int>(std::floor(gx)), kTesserae);
    const int iy = wrapIndex(static_cast<int>(std::floor(gy)), kTesserae);
    const double fx = fract(gx);
    const double fy = fract(gy);
    const double px = (ix + 0.5) / kTesserae - 0.5;
    const double py = (iy + 0.5) / kTesserae - 0.5;
    const double square = std::max(std::abs(px), std::abs(py));
    const double diamond = std::abs(px) + std::abs(py);
    const double corner = std::hypot(0.5 - std::abs(px), 0.5 - std::abs(py));
    Rgb colour = hex(0xC4BAA2);  // the cream field
    if (square > 0.45) {
        colour = hex(0x4A4034);
    } else if (square > 0.41) {
        colour = hex(0x9A2C18);
    } else if (corner < 0.27) {
        colour = corner < 0.2 ? hex(0x8A6A40) : hex(0x3A4A20);
    } else if (diamond < 0.075) {
        colour = hex(0x8A1010);
    } else if (diamond < 0.13) {
        colour = hex(0xC8B890);
    } else if (diamond < 0.3) {
        colour = hex(0x8A6A40);
    } else if (diamond < 0.36) {
        colour = hex(0x8A1010);
    }
    const int id = iy * kTesserae + ix;
    colour = colour * (0.84 + 0.24 * unit(id, 1, seed)) * (0.88 + 0.2 * fbm(u, v, 24, 24, 2, seed + 1));
    // The joints between the stones; each stone is a little domed and a little tilted.
    const double edge = std::min(std::min(fx, 1.0 - fx), std::min(fy, 1.0 - fy));
    const double stone = smoothstep(0.06, 0.14, edge);
    Texel t;
    const Rgb grout = hex(0x3A332A) * (0.8 + 0.3 * value(u, v, 64, 64, seed + 2));
    t.albedo = mix(grout, colour, stone);
    t.height = stone * (0.003 + 0.002 * smoothstep(0.1, 0.3, edge)) +
               0.0015 * ((fx - 0.5) * (unit(id, 2, seed) - 0.5) + (fy - 0.5) * (unit(id, 3, seed) - 0.5));
    t.shine = 0.15 * stone;
    // Wear and dirt: the middle of a hall is walked pale, dirt gathers in patches.
    const double dirt = smoothstep(0.5, 0.8, fbm(u, v, 4, 4, 4, seed + 3));
    t.albedo = t.albedo * (1.0 - 0.2 * dirt);
    return t;
}

// Steel grating over a dark pit, framed on every edge of the tile by a yellow and black striped border.
Texel metalGratingFloor(uint32_t seed, double u, double v) {
    const double edge = std::min(std::min(u, 1.0 - u), std::min(v, 1.0 - v));
    Texel t;
    if (edge < 0.075) {
        // The border plate: worn stripes on steel, a seam where two tiles meet.
        double paint = 0.0;
        const Rgb steel = hex(0x5F6770) * (0.8 + 0.3 * fbm(u, v, 8, 8, 4, seed));
        t.albedo = hazardStripes(u, v, steel, seed + 1, paint);
        t.height = 0.008;
        t.shine = 0.2 + 0.3 * (1.0 - paint);
        const double seam = smoothstep(0.003, 0.007, edge);
        t.albedo = mix(hex(0x15171A), t.albedo, seam);
        t.height *= seam;
        // The border's inner lip, bolted, where the grating rests.
        const double lip = std::abs(edge - 0.066);
        if (lip < 0.012) {
            t.albedo = hex(0x4A5058) * (0.7 + 0.5 * dome(lip, 0.012));
            t.height = 0.012;
            t.shine = 0.4;
        }
        return t;
    }
    // The pit below the bars: dark, with a faint glimpse of pipes far down.
    const double deep = 0.25 + 0.3 * smoothstep(0.3, 0.7, fbm(u, v, 3, 3, 3, seed + 2));
    const double pipe =
        smoothstep(0.05, 0.0, std::abs(fract(v * 3.0 + 0.2 * fbm(u, v, 2, 2, 2, seed + 3)) - 0.5));
    t.albedo = hex(0x24221E) * (deep + 0.35 * pipe);
    t.height = -0.01;
    // Flat bars on edge running one way, round rods the other way.
    constexpr double kCells = 10.0;
    const double bx = std::abs(fract(u * kCells) - 0.5) / kCells;
    const double by = std::abs(fract(v * kCells) - 0.5) / kCells;
    const double barHalf = 0.3 / kCells;
    const double rust = smoothstep(0.66, 0.85, fbm(u, v, 3, 3, 4, seed + 4));
    const Rgb metal = mix(hex(0x7E8893), rustColour(u, v, seed + 5), 0.6 * rust);
    if (bx > barHalf || by > barHalf) {
        const bool flat = bx > barHalf;  // on a bar running along v
        const double across = flat ? 0.5 / kCells - bx : 0.5 / kCells - by;
        const double round = dome(across, 0.5 / kCells - barHalf);
        t.albedo = metal * (flat ? 0.95 : 0.7 + 0.45 * round) * (0.8 + 0.3 * value(u, v, 64, 64, seed + 6));
        t.height = flat ? 0.01 : 0.006 + 0.004 * round;
        t.shine = 0.5 * (1.0 - rust);
    }
    return t;
}

// Planks with a woven rug laid on them: a red field, a border of dark and gold bands, a blue and gold
// diamond in the middle and a fringe of pale threads at both ends.
Texel woodRugFloor(uint32_t seed, double u, double v) {
    Texel t = woodFloor(seed, u, v);
    const double x = u - 0.5;
    const double y = v - 0.5;
    const double halfX = 0.34;
    const double halfY = 0.4;
    const double edge = std::min(halfX - std::abs(x), halfY - std::abs(y));
    // The rug's soft shadow on the planks.
    t.albedo = t.albedo *
               (1.0 - 0.35 * smoothstep(-0.03, 0.0,
                                        std::min(halfX - std::abs(x - 0.01), halfY - std::abs(y - 0.012))));
    // The fringe at the two short ends.
    const double beyond = std::abs(y) - halfY;
    if (std::abs(x) < halfX - 0.01 && beyond > -0.002 && beyond < 0.035) {
        const double thread = std::abs(fract(u * 96.0) - 0.5);
        const double length = 0.02 + 0.015 * unit(static_cast<int>(std::floor(u * 96.0)), 1, seed);
        if (thread < 0.3 && beyond < length) {
            Texel fringe;
            fringe.albedo = hex(0xE0D0A0) * (0.7 + 0.3 * (1.0 - beyond / length));
            fringe.height = 0.004;
            layer(t, fringe, 1.0);
        }
    }
    if (edge > -0.002) {
        // The weave: warp and weft threads alternating over and under.
        const int wx = static_cast<int>(std::floor(u * 128.0));
        const int wy = static_cast<int>(std::floor(v * 128.0));
        const double weave = ((wx + wy) & 1) != 0 ? 1.0 : 0.82;
        Rgb colour = hex(0x8A1010) * 1.05;
        if (edge < 0.025) {
            colour = hex(0x2A1410);
        } else if (edge < 0.05) {
            // A gold band with a zigzag of dark through it.
            const double along = std::abs(x) > halfX - 0.05 && std::abs(y) < halfY - 0.05 ? v : u;
            const double zig = std::abs(fract(along * 24.0) - 0.5) * 2.0;
            colour = std::abs((edge - 0.025) / 0.025 - zig) < 0.3 ? hex(0x2A1410) : hex(0xD0A030);
        } else if (edge < 0.062) {
            colour = hex(0x2F62E0) * 0.55;
        }
        const double diamond = std::abs(x) / 0.22 + std::abs(y) / 0.28;
        if (diamond < 1.0) {
            colour =
                diamond > 0.86 ? hex(0xD0A030) : (diamond > 0.55 ? hex(0x2F62E0) * 0.6 : hex(0xD0A030) * 0.9);
            if (diamond < 0.25) {
                colour = hex(0x8A1010) * 0.8;
            }
        }
        Texel rug;
        const double wear = smoothstep(0.55, 0.8, fbm(u, v, 6, 6, 4, seed + 8));
        rug.albedo = colour * weave * (0.85 + 0.2 * value(u, v, 64, 64, seed + 9)) * (1.0 - 0.3 * wear);
        rug.height = 0.008 + 0.001 * weave;
        rug.shine = 0.0;
        layer(t, rug, smoothstep(-0.002, 0.002, edge));
    }
    return t;
}

// ---- The caverns: raw rock, cooled lava and crystal ----

struct RockColours {
    Rgb light;
    Rgb dark;
    Rgb crack;
};

// Dark basalt, a little brown; the strata are warmer, iron-stained.
RockColours basalt() {
    return {hex(0x6E665E), hex(0x403A36), hex(0x141110)};
}

// Broken rock: the regions of a jittered grid, warped hard, are slabs split from the face, each bulging and
// tilted its own way; some splits are open cracks, others only seams, and broad light and shade run across
// the whole face as over a real cave wall.
Texel rockFace(const RockColours& c, uint32_t seed, double u, double v, int period, double crackWidth) {
    const double wu = u + 0.09 * (fbm(u, v, 3, 3, 3, seed + 1) - 0.5);
    const double wv = v + 0.09 * (fbm(u, v, 3, 3, 3, seed + 2) - 0.5);
    const noise::CellHit big = cellular(wu, wv, period, 1.0, seed + 3);
    const noise::CellHit small = cellular(wu, wv, period * 3, 0.9, seed + 4);
    const double grain = fbm(u, v, 8, 8, 5, seed + 5);
    const double grit = value(u, v, 64, 64, seed + 6);
    const double broad = fbm(u, v, 2, 2, 3, seed + 7);
    const double tone = unit(big.id, 1, seed);
    const double size = 0.5 / period;
    const double bulge = 1.0 - std::min(1.0, (big.dx * big.dx + big.dy * big.dy) / (size * size));
    // How open this stretch of the split is: wide in places, closed to a seam in others.
    const double gape = smoothstep(0.35, 0.75, fbm(u, v, 6, 6, 2, seed + 8));
    const double width = crackWidth * (0.3 + 1.2 * gape);
    const double open = smoothstep(width * 0.4, width, big.edge);
    const double fine = smoothstep(0.0, 0.003, small.edge) * 0.5 + 0.5 * smoothstep(0.4, 0.6, gape);
    Texel t;
    Rgb rock = mix(c.dark, c.light, 0.25 + 0.45 * tone + 0.3 * (broad - 0.5)) * (0.7 + 0.55 * grain) *
               (0.9 + 0.16 * grit);
    t.albedo = mix(c.crack, rock * (0.8 + 0.2 * fine), open);
    const double tiltX = (unit(big.id, 2, seed) - 0.5) * 0.12;
    const double tiltY = (unit(big.id, 3, seed) - 0.5) * 0.12;
    t.height = open * (0.016 + 0.016 * bulge + big.dx * tiltX + big.dy * tiltY) - 0.003 * (1.0 - fine) +
               0.012 * grain + 0.02 * broad + 0.0015 * grit;
    t.shine = 0.06;
    return t;
}

// Strata: bands of rock laid down one on another, bent by the weight above, each of its own tone, the soft
// ones worn back between the hard ones.
Texel rockStrata(uint32_t seed, double u, double v) {
    const double bend = 0.06 * (fbm(u, v, 2, 2, 3, seed + 1) - 0.5) + 0.02 * std::sin(2.0 * kPi * u);
    const double y = (v + bend) * 7.0;
    const int band = wrapIndex(static_cast<int>(std::floor(y)), 7);
    const double f = y - std::floor(y);
    const double hard = unit(band, 1, seed);
    static constexpr std::array<uint32_t, 4> kBands{0x6A5442, 0x8A6A4C, 0x4A4038, 0x7A5A3E};
    const Rgb base = hex(kBands[static_cast<size_t>(band) % kBands.size()]);
    const double grain = fbm(u, v, 16, 4, 4, seed + 2);
    Texel t = rockFace({base * 1.1, base * 0.7, hex(0x181210)}, seed + 10, u, v, 3, 0.012);
    t.albedo = mix(t.albedo, base * (0.75 + 0.45 * grain), 0.55);
    // The hard bands stand out with a rounded lip; the soft ones are undercut.
    const double lip = std::sin(kPi * f);
    t.height = t.height * 0.6 + (hard > 0.5 ? 0.018 * lip : -0.006 * lip) + 0.004 * grain;
    t.albedo = t.albedo * (hard > 0.5 ? 1.0 : 0.82) * (0.8 + 0.2 * smoothstep(0.0, 0.25, f));
    // Rust-red seeps from the joints between the bands.
    const double seep = smoothstep(0.7, 0.9, fbm(u, v, 12, 3, 3, seed + 3)) * smoothstep(0.5, 0.0, f);
    t.albedo = mix(t.albedo, hex(0x6A2A14), 0.5 * seep);
    return t;
}

Texel rockWall(int variant, uint32_t seed, double u, double v) {
    if (variant == 2) {
        return rockStrata(seed, u, v);
    }
    return rockFace(basalt(), seed, u, v, 4, 0.01);
}

// A clump of crystals grown out of a crack in the rock: long six-sided prisms leaning out from one root,
// each lit from within, violet at the root and pale at the tip.
struct Shard {
    double angle;   // from straight up, radians
    double length;  // texture widths
    double width;
};

Texel crystalWall(uint32_t seed, double u, double v) {
    Texel t = rockFace(basalt(), seed, u, v, 4, 0.01);
    const double rootU = 0.5;
    const double rootV = 0.95;
    // The clump shows once on a wall, so it stays in the picture's lower half.
    static constexpr std::array<Shard, 7> kShards{{{-0.62, 0.3, 0.055},
                                                   {-0.3, 0.38, 0.065},
                                                   {0.02, 0.42, 0.075},
                                                   {0.34, 0.36, 0.06},
                                                   {0.7, 0.26, 0.05},
                                                   {-0.95, 0.18, 0.04},
                                                   {1.05, 0.17, 0.04}}};
    // The glow of the crystals lights the rock round them, across the edges too, as the wall repeats.
    const double light = falloff(wrapped(u - rootU), wrapped(v - rootV + 0.2), 0.38);
    t.albedo = t.albedo * (1.0 - 0.25 * smoothstep(0.3, 0.0, light)) + hex(0x6A3AB0) * (0.5 * light);
    for (const Shard& s : kShards) {
        const double dx = std::sin(s.angle);
        const double dy = -std::cos(s.angle);
        const double pu = u - rootU;
        const double pv = v - rootV;
        const double along = pu * dx + pv * dy;
        const double across = pu * -dy + pv * dx;
        if (along < 0.0 || along > s.length) {
            continue;
        }
        // The prism narrows to a point over its last fifth.
        const double tip = s.length * 0.8;
        const double half = along < tip ? s.width : s.width * (s.length - along) / (s.length - tip);
        if (std::abs(across) > half) {
            continue;
        }
        const double facet = across / half;  // -1..1 across the prism: three faces show
        const double face = facet < -0.33 ? 0.7 : facet > 0.33 ? 1.15 : 0.95;
        const double warm = along / s.length;
        Texel c;
        c.albedo = mix(hex(0x4A2090), hex(0xB8A8F0), warm) * face;
        c.glow = mix(hex(0x301060), hex(0x8060D0), warm) * (0.6 + 0.4 * face);
        c.height = 0.05 + 0.03 * (1.0 - std::abs(facet)) + 0.02 * warm;
        c.shine = 0.9;
        // A bright edge down the prism where two faces meet.
        const double ridge = std::min(std::abs(facet - 0.33), std::abs(facet + 0.33));
        c.glow = c.glow + hex(0xE0D8FF) * (0.4 * smoothstep(0.12, 0.0, ridge));
        layer(t, c, smoothstep(0.0, 0.08, 1.0 - std::abs(facet)));
    }
    return t;
}

// A seam of molten rock running up through the wall: a cracked, glowing fissure that widens into a pocket
// near the floor, scorching the rock round it.
Texel fissureWall(uint32_t seed, double u, double v) {
    Texel t = rockFace(basalt(), seed, u, v, 4, 0.01);
    // The seam wanders across the middle and meets itself across the top and bottom edges.
    const double path = 0.5 + 0.06 * std::sin(2.0 * kPi * v) + 0.05 * (fbm(0.0, v, 1, 4, 3, seed + 1) - 0.5) +
                        0.02 * std::sin(6.0 * kPi * v + 1.0);
    const double pocket = std::exp(-std::pow((v - 0.8) / 0.1, 2.0));
    const double width = 0.012 + 0.05 * pocket + 0.006 * fbm(u, v, 4, 8, 2, seed + 2);
    const double d = std::abs(u - path) - width;
    const double heat = smoothstep(0.006, -0.006, d);
    const double scorch = std::exp(-std::max(0.0, d) / 0.05);
    t.albedo = t.albedo * (1.0 - 0.55 * scorch) + hex(0x6A1800) * (0.5 * scorch);
    t.glow = hex(0xB02800) * (0.35 * scorch * scorch);
    if (heat > 0.0) {
        const double melt = fbm(u, v, 8, 8, 4, seed + 3);
        Texel m;
        const double hot =
            std::clamp(0.55 + 0.6 * melt - 0.4 * std::max(0.0, -d) / (width + 0.001), 0.0, 1.0);
        m.albedo = hex(0x200800);
        m.glow = hot < 0.55 ? mix(hex(0x801000), hex(0xE05010), hot / 0.55)
                            : mix(hex(0xE05010), hex(0xFFD860), (hot - 0.55) / 0.45);
        m.height = -0.01;
        layer(t, m, heat);
    }
    return t;
}

Texel rockFloor(uint32_t seed, double u, double v) {
    Texel t = rockFace({hex(0x6A625A), hex(0x3E3834), hex(0x18140F)}, seed, u, v, 3, 0.008);
    t.height *= 0.7;
    // Grit and pebbles lie in the hollows.
    const noise::CellHit p = cellular(u, v, 12, 0.9, seed + 20);
    const double r = (0.01 + 0.012 * unit(p.id, 1, seed)) * (0.8 + 0.5 * fbm(u, v, 32, 32, 2, seed + 22));
    const double d = std::hypot(p.dx * 1.4, p.dy);
    if (unit(p.id, 2, seed) < 0.2 && d < r) {
        Texel pebble;
        pebble.albedo = mix(hex(0x2E2826), hex(0x6A625A), unit(p.id, 3, seed)) * (0.75 + 0.35 * dome(d, r));
        pebble.height = 0.02 + 0.01 * dome(d, r);
        pebble.shine = 0.15;
        layer(t, pebble, smoothstep(r, r * 0.8, d));
    }
    // Dust of ash, paler where it drifted.
    t.albedo = mix(t.albedo, hex(0x5C5650), 0.35 * smoothstep(0.55, 0.8, fbm(u, v, 4, 4, 4, seed + 21)));
    return t;
}

// The tops of basalt columns, five and six sided, the joints between them glowing with the heat below.
Texel basaltColumnFloor(uint32_t seed, double u, double v) {
    const noise::CellHit c = cellular(u, v, 4, 0.7, seed + 30);
    const double grain = fbm(u, v, 8, 8, 4, seed + 31);
    const double tone = unit(c.id, 1, seed);
    const double joint = smoothstep(0.004, 0.012, c.edge);
    Texel t;
    t.albedo = mix(hex(0x2A2624), hex(0x5A524C), 0.35 + 0.4 * tone) * (0.8 + 0.35 * grain);
    // Each column top is worn a little hollow and rims lighter where feet pass.
    const double rim = smoothstep(0.04, 0.012, c.edge) * joint;
    t.albedo = t.albedo * (1.0 + 0.25 * rim);
    t.albedo = mix(hex(0x0C0806), t.albedo, joint);
    t.height = joint * (0.014 + 0.006 * (unit(c.id, 2, seed) - 0.5) + 0.004 * rim) + 0.004 * grain;
    const double ember = smoothstep(0.012, 0.0, c.edge) * (0.55 + 0.45 * fbm(u, v, 6, 6, 2, seed + 32));
    t.glow = hex(0xC03008) * (0.75 * ember);
    t.shine = 0.1;
    return t;
}

// A low cave roof: rock with the stumps of drip-stones hanging from it, wet and shining.
Texel rockCeiling(uint32_t seed, double u, double v) {
    Texel t = rockFace({hex(0x5A524C), hex(0x2E2A28), hex(0x0E0C0A)}, seed, u, v, 3, 0.012);
    const noise::CellHit d = cellular(u, v, 4, 0.8, seed + 40);
    const double r = 0.035 + 0.035 * unit(d.id, 1, seed);
    const double dist = std::hypot(d.dx, d.dy) * (0.85 + 0.3 * fbm(u, v, 16, 16, 2, seed + 42));
    if (unit(d.id, 2, seed) < 0.45 && dist < r) {
        Texel drip;
        const double knob = dome(dist, r);
        drip.albedo = mix(hex(0x3A342E), hex(0x7A6E60), knob) * (0.85 + 0.2 * value(u, v, 32, 32, seed + 41));
        drip.height = 0.03 * knob + 0.01;
        drip.shine = 0.7 * knob;
        layer(t, drip, smoothstep(r, r * 0.85, dist));
    }
    return t;
}

// A ledge of rock: layered, its upper edge worn smooth and pale.
Texel rockStep(uint32_t seed, double u, double v) {
    Texel t = rockFace(basalt(), seed, u, v, 3, 0.01);
    const double band = fract(v * 2.0);
    t.albedo = t.albedo * (0.8 + 0.45 * smoothstep(0.3, 0.0, band));
    t.height += 0.012 * smoothstep(0.2, 0.0, band);
    return t;
}

// The edge of a lava pool: rock scorched black, glowing where the melt licks at it from below.
Texel lavaEdgeStep(uint32_t seed, double u, double v) {
    Texel t = rockFace({hex(0x4A3A32), hex(0x221A16), hex(0x100806)}, seed, u, v, 3, 0.012);
    const double lick = fbm(u, v, 6, 2, 3, seed + 50);
    // A short step shows only the top rows of the picture: every eighth of it glows at its foot.
    const double hot = std::clamp((fract(v * 8.0) - 0.3 + 0.35 * lick) * 1.6, 0.0, 1.0);
    const noise::CellHit c = cellular(u, v, 6, 0.9, seed + 51);
    const double crack = std::exp(-c.edge / 0.004) * hot;
    t.albedo = t.albedo * (1.0 - 0.5 * hot);
    t.glow = mix(hex(0x000000), hex(0xC83008), hot * hot) + hex(0xFFB040) * (0.6 * crack);
    return t;
}

// A slab of dark hewn rock, a door of the caverns: the rock's own face, dressed flat, with fine seams.
Texel rockSlab(uint32_t seed, double u, double v) {
    Texel t = rockFace({hex(0x625A52), hex(0x3A3430), hex(0x26201C)}, seed, u, v, 2, 0.004);
    t.height *= 0.4;
    return t;
}

// ---- Doors, the wall panel and the grating (u across, v down, both in picture widths) ----

Rgb keyColour(const std::string& key) {
    return hex(keyColourRgb(key));
}

Texel ironStrap(double u, double v, double centre, double halfHeight, Rgb colour, double& cover,
                uint32_t seed) {
    const double d = halfHeight - std::abs(v - centre);
    cover = smoothstep(-0.002, 0.002, d);
    Texel t;
    t.albedo = colour * (0.8 + 0.3 * fbm(u, v, 8, 8, 3, seed));
    double rivet = 0.0;
    for (const double rx : {0.16, 0.38, 0.62, 0.84}) {
        rivet = std::max(rivet, dome(std::hypot(u - rx, v - centre), halfHeight * 0.45));
    }
    t.albedo = t.albedo * (0.9 + 0.4 * rivet);
    t.height = 0.012 + 0.006 * smoothstep(0.0, 0.012, d) + 0.006 * rivet;
    t.shine = 0.3;
    return t;
}

Texel door(const std::string& key, bool slab, uint32_t seed, double height, double u, double v) {
    Boards planks = woodBoards(4, true, 0, 0.9, seed);
    planks.nails = false;
    // The boards' noise wraps at one texture width; the door is taller, which only repeats the grain.
    Texel t = slab ? rockSlab(seed, u, v) : board(planks, u, v);
    const auto layer = [&t](const Texel& over, double cover) {
        t.albedo = mix(t.albedo, over.albedo, cover);
        t.height = t.height + (over.height - t.height) * cover;
        t.shine = t.shine + (over.shine - t.shine) * cover;
    };
    const Rgb iron = hex(0x4C4E54);
    double cover = 0.0;
    for (const double centre : {0.2, height - 0.2}) {
        const Texel strap = ironStrap(u, v, centre, 0.035, iron, cover, seed + 1);
        layer(strap, cover);
    }
    // The middle band carries the lock; on a key door it is painted in the key's colour.
    const bool keyed = !key.empty() && key != "none";
    const double middle = height / 2;
    const Rgb bandColour = keyed ? keyColour(key) : iron;
    Texel band = ironStrap(u, v, middle, 0.075, bandColour, cover, seed + 2);
    if (keyed) {
        // Worn paint: the iron shows through in scratches.
        const double wear = smoothstep(0.74, 0.84, fbm(u, v, 8, 8, 4, seed + 3));
        band.albedo = mix(band.albedo, iron, wear);
        band.shine = 0.15;
    }
    layer(band, cover);
    // The lock plate: a raised rounded square with a keyhole.
    const double lx = std::abs(u - 0.5);
    const double ly = std::abs(v - middle);
    const double plateEdge = 0.11 - std::max(lx, ly);
    if (plateEdge > -0.002) {
        Texel plate;
        plate.albedo =
            (keyed ? keyColour(key) * 1.1 : hex(0x8A8C90)) * (0.9 + 0.2 * fbm(u, v, 8, 8, 2, seed + 4));
        plate.height = 0.024 + 0.008 * smoothstep(0.0, 0.02, plateEdge);
        plate.shine = 0.5;
        const double hole =
            std::max(smoothstep(0.018, 0.014, std::hypot(u - 0.5, v - middle + 0.02)),
                     smoothstep(0.008, 0.005, lx) * smoothstep(0.002, 0.0, v - middle - 0.05) *
                         smoothstep(-0.002, 0.0, v - middle + 0.02));
        plate.albedo = mix(plate.albedo, hex(0x050505), hole);
        plate.height -= 0.01 * hole;
        layer(plate, smoothstep(-0.002, 0.002, plateEdge));
    }
    // The iron frame around the door.
    const double frame = std::min(std::min(u, 1.0 - u), std::min(v, height - v));
    if (frame < 0.07) {
        Texel f;
        f.albedo = iron * (0.75 + 0.35 * fbm(u, v, 16, 16, 3, seed + 5));
        f.height = 0.02 + 0.008 * smoothstep(0.0, 0.015, frame) - 0.008 * smoothstep(0.05, 0.07, frame);
        f.shine = 0.3;
        if (keyed) {
            // A stripe of the key colour runs round the frame, visible from any side.
            const double stripe = smoothstep(0.006, 0.004, std::abs(frame - 0.035));
            f.albedo = mix(f.albedo, keyColour(key), stripe);
        }
        double rivet = 0.0;
        const double along = (u < 0.07 || u > 0.93) ? v : u;
        const double spacing = 0.125;
        const double nearest = std::round((along - spacing / 2) / spacing) * spacing + spacing / 2;
        rivet = dome(std::hypot(frame - 0.035, along - nearest), 0.013);
        f.albedo = f.albedo * (0.9 + 0.5 * rivet);
        f.height += 0.005 * rivet;
        layer(f, smoothstep(0.072, 0.068, frame));
    }
    return t;
}

Texel wallPanel(uint32_t seed, double height, double u, double v) {
    PlateStyle s;
    s.seed = seed;
    s.across = 1;
    s.down = 1;
    s.rust = 0.08;
    // The plate covers the whole picture: v is scaled into it so its rivets frame the panel.
    PlateHit hit = steelPlates(s, u, v / height);
    Texel t = hit.texel;
    const auto layer = [&t](const Texel& over, double cover) {
        t.albedo = mix(t.albedo, over.albedo, cover);
        t.height = t.height + (over.height - t.height) * cover;
        t.shine = t.shine + (over.shine - t.shine) * cover;
    };
    // Two lamps: green lit, red dark.
    for (const double lamp : {0.33, 0.67}) {
        const double d = std::hypot(u - lamp, v - 0.24 * height);
        const bool green = lamp < 0.5;
        Texel l;
        const Rgb glass = green ? hex(0x40FF60) : hex(0x701010);
        const double lens = dome(d, 0.055);
        l.albedo = glass * (0.45 + 0.3 * lens);
        l.height = 0.01 + 0.01 * lens;
        l.shine = 0.8;
        if (green) {
            l.glow = hex(0x30C040) * (0.4 + 0.6 * lens);
        }
        const double ring = smoothstep(0.075, 0.07, d);
        Texel bezel;
        bezel.albedo = hex(0x2A2C30);
        bezel.height = 0.014;
        layer(bezel, ring);
        layer(l, smoothstep(0.057, 0.053, d));
        if (green) {
            t.glow = t.glow + hex(0x208030) * (0.6 * smoothstep(0.14, 0.06, d) * (1.0 - ring));
        }
    }
    // The slot of the lever and the lever in its upper position.
    const double slotEdge = std::min(0.05 - std::abs(u - 0.5), 0.3 * height - std::abs(v - 0.62 * height));
    if (slotEdge > -0.004) {
        Texel slot;
        slot.albedo = hex(0x0C0D0E);
        slot.height = -0.01;
        layer(slot, smoothstep(-0.003, 0.001, slotEdge));
        Texel rim;
        rim.albedo = hex(0xD8D0C0);
        rim.height = 0.002;
        layer(rim, smoothstep(0.004, 0.0, std::abs(slotEdge)) * 0.6);
    }
    const double leverX = std::abs(u - 0.5);
    const double leverTop = 0.42 * height;
    const double leverBottom = 0.62 * height;
    if (leverX < 0.02 && v > leverTop && v < leverBottom) {
        Texel rod;
        rod.albedo = hex(0xA8ACB2) * (0.7 + 0.5 * dome(leverX, 0.02));
        rod.height = 0.02 + 0.01 * dome(leverX, 0.02);
        rod.shine = 0.8;
        layer(rod, 1.0);
    }
    const double knob = std::hypot(u - 0.5, v - leverTop);
    if (knob < 0.06) {
        Texel k;
        k.albedo = hex(0xC02018) * (0.75 + 0.4 * dome(knob, 0.06));
        k.height = 0.03 + 0.02 * dome(knob, 0.06);
        k.shine = 0.9;
        layer(k, smoothstep(0.06, 0.056, knob));
    }
    // A striped warning strip along the bottom.
    const double stripTop = height - 0.15;
    const double stripEdge =
        std::min(std::min(u - 0.12, 0.88 - u), std::min(v - stripTop, height - 0.08 - v));
    if (stripEdge > -0.002) {
        double paint = 0.0;
        Texel strip = t;
        strip.albedo = hazardStripes(u, v, t.albedo, seed + 9, paint);
        strip.height = 0.004;
        strip.shine = 0.1;
        layer(strip, smoothstep(-0.002, 0.002, stripEdge));
    }
    return t;
}

Texel grating(uint32_t seed, double height, double u, double v) {
    Texel t;
    t.solid = false;
    const Rgb iron = hex(0x4A4744);
    const double rust = smoothstep(0.62, 0.8, fbm(u, v, 4, 4, 4, seed));
    const Rgb metal =
        mix(iron, rustColour(u, v, seed + 1), rust) * (0.85 + 0.25 * value(u, v, 32, 32, seed + 2));
    // Round vertical bars, eight across, none on the picture's edges so neighbouring gratings line up.
    const double bx = std::abs(fract(u * 8.0) - 0.5) / 8.0;
    const double barRadius = 0.018;
    if (bx < barRadius) {
        t.solid = true;
        t.albedo = metal;
        t.height = 0.02 * dome(bx, barRadius);
        t.shine = 0.4 * (1.0 - rust);
    }
    // Flat riveted cross bands.
    for (const double centre : {0.09, height / 2, height - 0.09}) {
        const double d = std::abs(v - centre);
        if (d < 0.028) {
            t.solid = true;
            const double rivet = dome(std::hypot(bx, d), 0.012);
            t.albedo = metal * (0.95 + 0.4 * rivet);
            t.height = 0.03 + 0.008 * smoothstep(0.028, 0.02, d) + 0.006 * rivet;
            t.shine = 0.3 * (1.0 - rust);
        }
    }
    return t;
}

// ---- Liquids ----

Texel lava(uint32_t seed, double u, double v) {
    const noise::CellHit big = cellular(u, v, 4, 0.85, seed);
    const double wu = u + 0.02 * (fbm(u, v, 4, 4, 2, seed + 5) - 0.5);
    const double wv = v + 0.02 * (fbm(u, v, 4, 4, 2, seed + 6) - 0.5);
    const noise::CellHit small = cellular(wu, wv, 8, 0.9, seed + 1);
    const double rough = fbm(u, v, 8, 8, 4, seed + 2);
    // Molten rock wells up in pools where the crust has sunk; fine cracks glow only near the hot ones.
    const double pool = smoothstep(0.6, 0.85, fbm(u, v, 3, 3, 4, seed + 3));
    const double near = std::exp(-big.edge / 0.03);
    const double crack = std::max(std::exp(-big.edge / 0.007), 0.45 * near * std::exp(-small.edge / 0.003));
    // Inside a pool the melt is hottest in the middle and streaked by slag.
    const double slag = fbm(u, v, 12, 12, 3, seed + 4);
    const double melt = pool * (0.55 + 0.6 * slag);
    const double heat = std::min(1.0, std::max(crack * (0.7 + 0.5 * rough), melt));
    Texel t;
    t.albedo = mix(hex(0x1E100C), hex(0x4E2818), rough) * (0.75 + 0.35 * unit(big.id, 1, seed));
    // The crust glows dull red where it is thin, near the cracks.
    t.albedo = t.albedo + hex(0x501000) * (near * 0.5);
    t.height = 0.014 * smoothstep(0.0, 0.05, big.edge) * (1.0 - pool) + 0.005 * rough;
    const Rgb glow = heat < 0.55 ? mix(hex(0x000000), hex(0xD8400A), heat / 0.55)
                                 : mix(hex(0xD8400A), hex(0xFFD050), (heat - 0.55) / 0.45);
    t.glow = glow;
    t.albedo = t.albedo * (1.0 - heat);
    return t;
}

Texel acid(uint32_t seed, double u, double v) {
    const double qu = fbm(u, v, 3, 3, 3, seed);
    const double qv = fbm(u, v, 3, 3, 3, seed + 1);
    const double q = fbm(u + 0.25 * (qu - 0.5), v + 0.25 * (qv - 0.5), 4, 4, 5, seed + 2);
    Texel t;
    const Rgb deep = hex(0x0C2A0A);
    const Rgb mid = hex(0x2E7A16);
    const Rgb bright = hex(0x98E040);
    t.albedo =
        q < 0.55 ? mix(deep, mid, smoothstep(0.25, 0.55, q)) : mix(mid, bright, smoothstep(0.55, 0.85, q));
    // Light caught on the ripples.
    const double ripple = std::abs(std::sin(q * 2.0 * kPi * 5.0));
    t.glow = hex(0x60B030) * (0.35 * smoothstep(0.15, 0.0, ripple));
    t.height = 0.004 * q;
    t.shine = 0.6;
    // Bubbles: one in some cells of a jittered grid, a bright rim around a darker middle.
    const noise::CellHit cell = cellular(u, v, 7, 0.7, seed + 3);
    if (unit(cell.id, 1, seed) < 0.6) {
        const double radius = 0.012 + 0.014 * unit(cell.id, 2, seed);
        const double d = std::hypot(cell.dx, cell.dy);
        if (d < radius) {
            const double bubble = dome(d, radius);
            t.albedo = mix(t.albedo, hex(0x6AC838), 0.6);
            t.height += 0.012 * bubble;
            t.glow = t.glow + hex(0x90FF60) * (0.5 * smoothstep(0.7, 1.0, d / radius));
        }
    }
    return t;
}

// A still spring deep under the rock, lit from below: dark blue water over pale stone, bright where the light
// comes up through it, with rings spreading from drops.
Texel spring(uint32_t seed, double u, double v) {
    const double depth = fbm(u, v, 3, 3, 4, seed);
    const noise::CellHit bed = cellular(u, v, 5, 0.9, seed + 1);
    Texel t;
    t.albedo = mix(hex(0x06142A), hex(0x1A4A78), depth) * (0.8 + 0.3 * smoothstep(0.0, 0.03, bed.edge));
    t.glow = mix(hex(0x041830), hex(0x3AA0D8), smoothstep(0.45, 0.9, depth));
    const noise::CellHit drop = cellular(u, v, 4, 0.8, seed + 2);
    const double r = std::hypot(drop.dx, drop.dy);
    if (unit(drop.id, 1, seed) < 0.5) {
        const double ring = std::abs(std::sin(r * 2.0 * kPi * 14.0)) * smoothstep(0.11, 0.02, r);
        t.glow = t.glow + hex(0x80D8FF) * (0.35 * smoothstep(0.8, 1.0, ring));
    }
    t.height = 0.002 * depth;
    t.shine = 0.8;
    return t;
}

// ---- The generator ----

[[noreturn]] void lineError(const ManifestLine& line, const std::string& what) {
    throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": " + what);
}

// The wall texture row shown beside texel row r of a door picture of `rows` rows and `side` columns, when
// the walls are `wallHeight` world units tall and a texel is `scale` units. Walls map row 0 to their top
// and one row to every `scale` units down to the floor, wrapping; a door stretches its rows over its own
// height, so the two drift apart by a row over the door. The door texel takes the wall row at its middle.
int wallRowBeside(int r, int rows, int side, int scale, int wallHeight) {
    const int doorHeight = rows * scale;
    const int wallRows = wallHeight / scale;
    const double doorV = r;                                         // the texel's middle, in rows
    const double y = doorHeight - doorV * doorHeight / (rows - 1);  // its height above the floor
    const double wallV = wallRows * (wallHeight - y) / wallHeight;  // the wall's row there
    return wrapIndex(static_cast<int>(std::floor(wallV + 0.5)), side);
}

// A door that passes for the wall around it: its texels are the rows and columns of the wall texture that
// the walls beside it show at the same places, so only the door's edges give it away.
TexturePictures secretDoor(const ManifestLine& line, int size) {
    // Levels measure a cell as 1024 units whatever the texture size, so a texel is 1024 / size units.
    constexpr int kCellSide = 1024;
    const int frame = line.number("frame", 1);
    const int mirror = line.number("mirror", 0);
    const int ceiling = line.number("ceiling", 1536);
    if (frame != 1 && frame != 2) {
        lineError(line, "frame must be 1 or 2");
    }
    if (mirror != 0 && mirror != 1) {
        lineError(line, "mirror must be 0 or 1");
    }
    const int scale = kCellSide / size;
    if (ceiling < scale || ceiling > 32767) {
        lineError(line, "ceiling must be a wall height of " + std::to_string(scale) + " to 32767 units");
    }
    ManifestLine wallLine = line;
    wallLine.kind = "flic";
    wallLine.params["surface"] = "wall";
    const TexturePictures walls = makeTexturePictures(wallLine, size);
    const Picture& wall = walls.frames.at(static_cast<size_t>(frame - 1));
    const int tall = size + size / 8;
    Picture picture(size, tall);
    for (int y = 0; y < tall; ++y) {
        const int row = wallRowBeside(y, tall, size, scale, ceiling);
        for (int x = 0; x < size; ++x) {
            picture.at(x, y) = wall.at(mirror != 0 ? size - 1 - x : x, row);
        }
    }
    TexturePictures result;
    result.frames = {picture};
    return result;
}

}  // namespace

uint32_t keyColourRgb(const std::string& key) {
    if (key == "yellow") {
        return 0xE8B820;
    }
    if (key == "blue") {
        return 0x2F62E0;
    }
    if (key == "green") {
        return 0x2EB848;
    }
    throw ContentError("unknown key colour '" + key + "' (yellow, blue or green)");
}

TexturePictures makeTexturePictures(const ManifestLine& line, int size) {
    if (size != 64 && size != 128 && size != 256) {
        lineError(line, "texture size " + std::to_string(size) + " is not 64, 128 or 256");
    }
    const std::string surface = line.text("surface");
    const std::string themeName = line.text("theme", "");
    const int variant = line.number("variant", 1);
    const std::string key = line.text("key", "none");
    const bool neutral = line.text("tone", "") == "neutral";
    if (line.params.count("tone") != 0 && !neutral) {
        lineError(line, "tone must be neutral");
    }
    // A secret door continues a wall, so it takes the wall's layout.
    const bool secret = surface == "secret";
    const uint32_t seed = static_cast<uint32_t>(line.number(
        "seed", static_cast<int>(noise::hashText(themeName + "/" + (secret ? "wall" : surface) + "/" +
                                                 std::to_string(variant) + (neutral ? "/neutral" : "")) &
                                 0x7FFFFFFF)));
    const std::array<const char*, 11> surfaces{"wall",    "floor", "ceiling", "step",   "door",  "panel",
                                               "grating", "lava",  "acid",    "spring", "secret"};
    if (std::find(surfaces.begin(), surfaces.end(), surface) == surfaces.end()) {
        lineError(line, "unknown surface '" + surface + "'");
    }
    const bool flic = surface == "wall" || surface == "step";
    if (line.kind != (flic ? "flic" : "sprite")) {
        lineError(line,
                  "a " + surface + " is made as a " + (flic ? "flic" : "sprite") + ", not as " + line.kind);
    }
    // Walls have two plain variants and two landmarks, floors a plain one and a landmark.
    const int variants = surface == "wall" ? 4 : 2;
    if (variant < 1 || variant > variants) {
        lineError(line, "variant must be 1 to " + std::to_string(variants) + " for a " + surface);
    }
    const bool themed =
        surface == "wall" || surface == "floor" || surface == "ceiling" || surface == "step" || secret;
    Theme theme;
    if (themed) {
        if (themeName == "stone") {
            theme.kind = Theme::Stone;
        } else if (themeName == "metal") {
            theme.kind = Theme::Metal;
        } else if (themeName == "wood") {
            theme.kind = Theme::Wood;
        } else if (themeName == "rock") {
            theme.kind = Theme::Rock;
        } else {
            lineError(line, "unknown theme '" + themeName + "' (stone, metal, wood or rock)");
        }
        if (neutral && theme.kind != Theme::Stone) {
            lineError(line, "only stone has a neutral tone");
        }
        theme.neutral = neutral;
    }
    // Only the caverns have a door of their own: a slab of rock.
    if (surface == "door" && !themeName.empty() && themeName != "rock") {
        lineError(line, "a door's theme can only be rock");
    }
    if (key != "none" && key != "yellow" && key != "blue" && key != "green") {
        lineError(line, "unknown key colour '" + key + "' (yellow, blue or green)");
    }

    TexturePictures result;
    result.flic = flic;
    result.delay = static_cast<int16_t>(line.number("delay", 0));
    const int tall = size + size / 8;
    const double tallRatio = static_cast<double>(tall) / size;
    TexelFunction texel;
    int height = size;
    bool tiles = true;
    if (secret) {
        return secretDoor(line, size);
    }
    if (themed) {
        const std::array<std::array<std::function<Texel(double, double)>, 4>, 4> table{{
            {{[&](double u, double v) {
                  return variant == 3   ? stoneBannerWall(seed, u, v)
                         : variant == 4 ? stoneTorchWall(seed, u, v)
                                        : stoneWall(variant, theme.neutral, seed, u, v);
              },
              [&](double u, double v) {
                  return variant == 3   ? metalPipesWall(seed, u, v)
                         : variant == 4 ? metalControlWall(seed, u, v)
                                        : metalWall(variant, seed, u, v);
              },
              [&](double u, double v) {
                  return variant == 3   ? woodShelvesWall(seed, u, v)
                         : variant == 4 ? woodWindowWall(seed, u, v)
                                        : woodWall(variant, seed, u, v);
              },
              [&](double u, double v) {
                  return variant == 3   ? crystalWall(seed, u, v)
                         : variant == 4 ? fissureWall(seed, u, v)
                                        : rockWall(variant, seed, u, v);
              }}},
            {{[&](double u, double v) {
                  return variant == 2 ? stoneMosaicFloor(seed, u, v) : stoneFloor(theme.neutral, seed, u, v);
              },
              [&](double u, double v) {
                  return variant == 2 ? metalGratingFloor(seed, u, v) : metalFloor(seed, u, v);
              },
              [&](double u, double v) {
                  return variant == 2 ? woodRugFloor(seed, u, v) : woodFloor(seed, u, v);
              },
              [&](double u, double v) {
                  return variant == 2 ? basaltColumnFloor(seed, u, v) : rockFloor(seed, u, v);
              }}},
            {{[&](double u, double v) { return stoneCeiling(theme.neutral, seed, u, v); },
              [&](double u, double v) { return metalCeiling(seed, u, v); },
              [&](double u, double v) { return woodCeiling(seed, u, v); },
              [&](double u, double v) { return rockCeiling(seed, u, v); }}},
            {{[&](double u, double v) { return stoneStep(theme.neutral, seed, u, v); },
              [&](double u, double v) { return metalStep(seed, u, v); },
              [&](double u, double v) { return woodStep(seed, u, v); },
              [&](double u, double v) {
                  return variant == 2 ? lavaEdgeStep(seed, u, v) : rockStep(seed, u, v);
              }}},
        }};
        const int row = surface == "wall" ? 0 : surface == "floor" ? 1 : surface == "ceiling" ? 2 : 3;
        texel = table[static_cast<size_t>(row)][static_cast<size_t>(theme.kind)];
    } else if (surface == "door") {
        height = tall;
        tiles = false;
        texel = [&](double u, double v) { return door(key, themeName == "rock", seed, tallRatio, u, v); };
    } else if (surface == "panel") {
        height = tall;
        tiles = false;
        texel = [&](double u, double v) { return wallPanel(seed, tallRatio, u, v); };
    } else if (surface == "grating") {
        height = tall;
        texel = [&](double u, double v) { return grating(seed, tallRatio, u, v); };
        result.flags = kImageTransparent;
    } else if (surface == "lava") {
        texel = [&](double u, double v) { return lava(seed, u, v); };
    } else if (surface == "spring") {
        texel = [&](double u, double v) { return spring(seed, u, v); };
    } else {
        texel = [&](double u, double v) { return acid(seed, u, v); };
    }
    const Picture picture = render(size, height, tiles, texel);
    if (flic) {
        // The second orientation of wall edges is lit less.
        result.storage = Storage::Columns;
        result.frames = {picture, darker(picture, 0.87)};
    } else {
        result.frames = {picture};
    }
    return result;
}

std::vector<uint8_t> encodeTexturePictures(const TexturePictures& pictures) {
    if (!pictures.flic) {
        return encodeSprite(pictures.frames.at(0), pictures.flags, pictures.storage);
    }
    std::vector<FlicFrameSource> frames;
    for (const Picture& p : pictures.frames) {
        frames.push_back({p, pictures.delay, 0, 0, pictures.storage, pictures.flags});
    }
    return encodeFlic(0, static_cast<int16_t>(frames.size()), frames);
}

void registerTextureGenerators(GeneratorRegistry& registry) {
    registry.add("tex", [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent&) {
        return encodeTexturePictures(makeTexturePictures(line, options.textureSize));
    });
}

}  // namespace ch::content
