// Periodic noise for textures that tile: every lattice wraps at the edges of the unit square, so a picture
// sampled over one unit repeats without a seam. Only integer hashing and IEEE double arithmetic are used,
// so the same sources give the same pictures on every machine.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace ch::content::noise {

// A 32-bit integer mix with good avalanche; the whole random source of the texture generators.
constexpr uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

constexpr uint32_t hash(int32_t a, int32_t b, uint32_t seed) {
    return mix(static_cast<uint32_t>(a) * 0x9E3779B1u ^ mix(static_cast<uint32_t>(b) * 0x85EBCA77u + seed));
}

// A value in [0, 1) for a lattice point.
constexpr double unit(int32_t a, int32_t b, uint32_t seed) {
    return static_cast<double>(hash(a, b, seed) >> 8) * (1.0 / 16777216.0);
}

// A sample of white noise in -1 .. 1 for sample index i of a stream: the sound synthesisers' random source,
// the same on every machine.
constexpr double white(int64_t i, uint32_t seed) {
    return unit(static_cast<int32_t>(i), static_cast<int32_t>(i >> 31), seed) * 2.0 - 1.0;
}

// FNV-1a of a text, for seeds named in the manifest.
constexpr uint32_t hashText(std::string_view text) {
    uint32_t h = 2166136261u;
    for (const char c : text) {
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    return mix(h);
}

constexpr int wrapIndex(int i, int period) {
    const int r = i % period;
    return r < 0 ? r + period : r;
}

constexpr double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

inline double fract(double x) {
    return x - std::floor(x);
}

// The lattice cell of periodX by periodY cells over the unit square that a sample falls in: its corners,
// wrapped so that the lattice repeats, and the sample's place inside it.
struct LatticeCell {
    int x0, y0, x1, y1;
    double tx, ty;
};
inline LatticeCell latticeCell(double u, double v, int periodX, int periodY) {
    const double x = u * periodX;
    const double y = v * periodY;
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int x0 = wrapIndex(static_cast<int>(fx), periodX);
    const int y0 = wrapIndex(static_cast<int>(fy), periodY);
    return {x0, y0, wrapIndex(x0 + 1, periodX), wrapIndex(y0 + 1, periodY), x - fx, y - fy};
}

// Value noise in [0, 1] on a lattice of periodX by periodY cells over the unit square.
inline double value(double u, double v, int periodX, int periodY, uint32_t seed) {
    const auto [x0, y0, x1, y1, tx, ty] = latticeCell(u, v, periodX, periodY);
    const double sx = tx * tx * tx * (tx * (tx * 6.0 - 15.0) + 10.0);
    const double sy = ty * ty * ty * (ty * (ty * 6.0 - 15.0) + 10.0);
    const double a = unit(x0, y0, seed);
    const double b = unit(x1, y0, seed);
    const double c = unit(x0, y1, seed);
    const double d = unit(x1, y1, seed);
    const double top = a + (b - a) * sx;
    const double bottom = c + (d - c) * sx;
    return top + (bottom - top) * sy;
}

// Gradient noise in [0, 1] on a lattice of periodX by periodY cells over the unit square: smoother than
// value noise, without its square blotches. The gradients are eight fixed directions.
inline double gradient(double u, double v, int periodX, int periodY, uint32_t seed) {
    constexpr double kD = 0.70710678118654752;
    constexpr double kGx[8] = {1.0, kD, 0.0, -kD, -1.0, -kD, 0.0, kD};
    constexpr double kGy[8] = {0.0, kD, 1.0, kD, 0.0, -kD, -1.0, -kD};
    const auto [x0, y0, x1, y1, tx, ty] = latticeCell(u, v, periodX, periodY);
    const auto corner = [&](int cx, int cy, double dx, double dy) {
        const uint32_t h = hash(cx, cy, seed) >> 29;
        return kGx[h] * dx + kGy[h] * dy;
    };
    const double a = corner(x0, y0, tx, ty);
    const double b = corner(x1, y0, tx - 1.0, ty);
    const double c = corner(x0, y1, tx, ty - 1.0);
    const double d = corner(x1, y1, tx - 1.0, ty - 1.0);
    const double sx = tx * tx * tx * (tx * (tx * 6.0 - 15.0) + 10.0);
    const double sy = ty * ty * ty * (ty * (ty * 6.0 - 15.0) + 10.0);
    const double top = a + (b - a) * sx;
    const double bottom = c + (d - c) * sx;
    return std::clamp(0.5 + (top + (bottom - top) * sy), 0.0, 1.0);
}

// Octaves of gradient noise, each with twice the lattice of the one before; [0, 1].
inline double fbm(double u, double v, int periodX, int periodY, int octaves, uint32_t seed) {
    double sum = 0.0;
    double weight = 0.0;
    double amplitude = 1.0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude *
               (gradient(u, v, periodX << i, periodY << i, seed + static_cast<uint32_t>(i) * 7919u) - 0.5);
        weight += amplitude;
        amplitude *= 0.5;
    }
    // Gradient octaves rarely reach their bounds; the sum is stretched to use most of 0..1.
    return std::clamp(0.5 + 1.6 * sum / weight, 0.0, 1.0);
}

// The nearest point of a jittered grid (one point per cell of a period by period lattice) and the distance
// to the border of its region, both in units of the unit square.
struct CellHit {
    double edge = 0.0;  // distance to the nearest border between two regions
    int32_t id = 0;     // the same for every sample of one region, also across the wrap
    double dx = 0.0;    // sample minus the region's point
    double dy = 0.0;
};

inline CellHit cellular(double u, double v, int period, double jitter, uint32_t seed) {
    const double x = u * period;
    const double y = v * period;
    const double ix = std::floor(x);
    const double iy = std::floor(y);
    const double fx = x - ix;
    const double fy = y - iy;
    const auto point = [&](int i, int j, double& px, double& py) {
        const int cx = wrapIndex(static_cast<int>(ix) + i, period);
        const int cy = wrapIndex(static_cast<int>(iy) + j, period);
        px = i + 0.5 + (unit(cx, cy, seed) - 0.5) * jitter;
        py = j + 0.5 + (unit(cx, cy, seed ^ 0x5BD1E995u) - 0.5) * jitter;
    };
    double best = 1e30;
    int bi = 0;
    int bj = 0;
    double bx = 0.0;
    double by = 0.0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            double px = 0.0;
            double py = 0.0;
            point(i, j, px, py);
            const double d = (px - fx) * (px - fx) + (py - fy) * (py - fy);
            if (d < best) {
                best = d;
                bi = i;
                bj = j;
                bx = px - fx;
                by = py - fy;
            }
        }
    }
    // The border distance is measured to the bisector of the nearest point and each other candidate.
    double edge = 1e30;
    for (int j = bj - 2; j <= bj + 2; ++j) {
        for (int i = bi - 2; i <= bi + 2; ++i) {
            if (i == bi && j == bj) {
                continue;
            }
            double px = 0.0;
            double py = 0.0;
            point(i, j, px, py);
            const double rx = px - fx;
            const double ry = py - fy;
            const double nx = rx - bx;
            const double ny = ry - by;
            const double length = std::sqrt(nx * nx + ny * ny);
            if (length > 1e-9) {
                edge = std::min(edge, ((bx + rx) * 0.5 * nx + (by + ry) * 0.5 * ny) / length);
            }
        }
    }
    const int cx = wrapIndex(static_cast<int>(ix) + bi, period);
    const int cy = wrapIndex(static_cast<int>(iy) + bj, period);
    return {edge / period, static_cast<int32_t>(hash(cx, cy, seed) & 0x7FFFFFFF), -bx / period, -by / period};
}

}  // namespace ch::content::noise
