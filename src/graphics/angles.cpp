#include "graphics/angles.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

namespace ch {

namespace {

// Pi as the tables have always been built with; it sits a hair above true pi, which is what decides
// the truncation at exact angles (cos 60 gives 16383, sin 30 gives 16384).
constexpr double kPi = 3.14159265359;
constexpr double kTrigScale = 32768.0;

double degreesToRadians(int degrees) {
    // Kept in the order the tables have always been computed in, so no rounding step can drift.
    return degrees * kPi * (1.0 / 180);
}

// Two's-complement wrap-around, defined in C++20, so overflowing coordinates behave like the
// machine arithmetic instead of being undefined.
int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t narrow(int64_t v) {
    return static_cast<int32_t>(v);
}

// Angles are used as table indices, so anything out of range is brought into 0..359 first.
int tableAngle(int16_t a) {
    return normalizeAngle(a);
}

template <typename Point>
bool allOutside(const Point* points, int16_t count, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
    if (count <= 0) {
        return false;
    }
    const Point* end = points + count;
    auto all = [&](auto pred) { return std::all_of(points, end, pred); };
    return all([&](const Point& p) { return p.x < xmin; }) ||
           all([&](const Point& p) { return p.x > xmax; }) ||
           all([&](const Point& p) { return p.y < ymin; }) || all([&](const Point& p) { return p.y > ymax; });
}

}  // namespace

int16_t normalizeAngle(int16_t a) {
    int v = a;
    while (v >= 360) {
        v -= 360;
    }
    while (v < 0) {
        v += 360;
    }
    return static_cast<int16_t>(v);
}

AngleTables::AngleTables() {
    for (int d = 0; d < kTrigEntries; ++d) {
        const double rad = degreesToRadians(d);
        trig_[d] = static_cast<int32_t>(kTrigScale * std::sin(rad));
        trig_[kTrigEntries + d] = static_cast<int32_t>(kTrigScale * std::cos(rad));
    }

    // Each slot r holds the whole degree whose tangent first reaches r / 100, found by walking the
    // degrees 0..45 and filling the run of slots up to the next degree's tangent. The tangents use
    // three-digit sines and cosines, which is what gives the table its exact shape.
    constexpr int kLast = kArcTanEntries - 1;
    arcTan_[kLast] = 45;
    int16_t a = 0;
    int i = 0;
    for (int j = 0; j <= 45; ++j) {
        const double rad = degreesToRadians(j);
        const int s = static_cast<int>(std::fabs(std::sin(rad)) * 1000);
        const int c = static_cast<int>(std::fabs(std::cos(rad)) * 1000);
        const int t = std::min(s * 100 / c, kLast);
        for (; i < t; ++i) {
            arcTan_[i] = a;
        }
        a = static_cast<int16_t>(j);
    }
}

int32_t AngleTables::sine(int degrees) const {
    assert(degrees >= 0 && degrees < kTrigEntries);
    return trig_[degrees];
}

int32_t AngleTables::cosine(int degrees) const {
    assert(degrees >= 0 && degrees < kTrigEntries);
    return trig_[kTrigEntries + degrees];
}

int16_t AngleTables::arcTan(int r) const {
    assert(r >= 0 && r < kArcTanEntries);
    return arcTan_[r];
}

int16_t AngleTables::angleOfVector(int32_t x, int32_t y) const {
    // 64-bit magnitudes so INT32_MIN has an absolute value and 100 * |y| cannot overflow.
    const int64_t ax = std::llabs(static_cast<int64_t>(x));
    const int64_t ay = std::llabs(static_cast<int64_t>(y));
    int result;
    if (ay < ax) {
        const int t = arcTan_[ay * 100 / ax];
        if (y >= 0) {
            result = x > 0 ? t : 180 - t;
        } else {
            result = x > 0 ? 360 - t : 180 + t;
        }
    } else if (ay == 0) {
        result = 0;
    } else {
        const int t = arcTan_[ax * 100 / ay];
        if (y > 0) {
            result = x >= 0 ? 90 - t : 90 + t;
        } else {
            result = x >= 0 ? 270 + t : 270 - t;
        }
    }
    // A vector just below +x rounds to 360, which is the same direction as 0.
    return static_cast<int16_t>(result == 360 ? 0 : result);
}

void AngleTables::rotate3D(Point3* points, int16_t count, int16_t ax, int16_t ay, int16_t az) const {
    const int64_t sx = sine(tableAngle(ax)), cx = cosine(tableAngle(ax));
    const int64_t sy = sine(tableAngle(ay)), cy = cosine(tableAngle(ay));
    const int64_t sz = sine(tableAngle(az)), cz = cosine(tableAngle(az));
    for (int i = 0; i < count; ++i) {
        Point3& p = points[i];
        const int64_t x = p.x, y = p.y, z = p.z;

        const int64_t y1 = narrow((y * cx - z * sx) >> kTrigShift);
        const int64_t z1 = narrow((y * sx + z * cx) >> kTrigShift);

        const int64_t z2 = narrow((z1 * cy - x * sy) >> kTrigShift);
        const int64_t x1 = narrow((z1 * sy + x * cy) >> kTrigShift);

        p.x = narrow((x1 * cz - y1 * sz) >> kTrigShift);
        p.y = narrow((x1 * sz + y1 * cz) >> kTrigShift);
        p.z = narrow(z2);
    }
}

void AngleTables::rotate3DYX(Point3* points, int16_t count, int16_t ax, int16_t ay) const {
    const int64_t sx = sine(tableAngle(ax)), cx = cosine(tableAngle(ax));
    const int64_t sy = sine(tableAngle(ay)), cy = cosine(tableAngle(ay));
    for (int i = 0; i < count; ++i) {
        Point3& p = points[i];
        const int64_t x = p.x, y = p.y, z = p.z;

        const int64_t z1 = narrow((z * cy - x * sy) >> kTrigShift);
        p.x = narrow((z * sy + x * cy) >> kTrigShift);

        p.y = narrow((y * cx - z1 * sx) >> kTrigShift);
        p.z = narrow((y * sx + z1 * cx) >> kTrigShift);
    }
}

void translate2D(Point2* points, int16_t count, int32_t dx, int32_t dy) {
    for (int i = 0; i < count; ++i) {
        points[i].x = wrapAdd(points[i].x, dx);
        points[i].y = wrapAdd(points[i].y, dy);
    }
}

void translate3D(Point3* points, int16_t count, int32_t dx, int32_t dy, int32_t dz) {
    for (int i = 0; i < count; ++i) {
        points[i].x = wrapAdd(points[i].x, dx);
        points[i].y = wrapAdd(points[i].y, dy);
        points[i].z = wrapAdd(points[i].z, dz);
    }
}

void scale3D(Point3* points, int16_t count, int32_t a, int32_t b) {
    if (b == 0) {
        return;
    }
    const int64_t num = a;
    const int64_t den = b;
    for (int i = 0; i < count; ++i) {
        points[i].x = narrow(num * points[i].x / den);
        points[i].y = narrow(num * points[i].y / den);
        points[i].z = narrow(num * points[i].z / den);
    }
}

void project(Point3* points, int16_t count, int32_t f, int32_t zmin) {
    const int64_t floor = std::max<int64_t>(zmin, 0);
    const int64_t focal = f;
    for (int i = 0; i < count; ++i) {
        const int64_t divisor = std::max<int64_t>(points[i].z, floor) + 1;
        points[i].x = narrow(focal * points[i].x / divisor);
        points[i].y = narrow(focal * points[i].y / divisor);
    }
}

bool deepestPoint(const Point3* points, int16_t count, int16_t& deepest) {
    if (count <= 0) {
        return false;
    }
    int32_t maxZ = points[0].z;
    for (int i = 1; i < count; ++i) {
        maxZ = std::max(maxZ, points[i].z);
    }
    deepest = static_cast<int16_t>(maxZ);
    return deepest > 0;
}

bool outsideTest(const Point2* points, int16_t count, int32_t xmin, int32_t xmax, int32_t ymin,
                 int32_t ymax) {
    return allOutside(points, count, xmin, xmax, ymin, ymax);
}

bool outsideTest(const Point3* points, int16_t count, int32_t xmin, int32_t xmax, int32_t ymin,
                 int32_t ymax) {
    return allOutside(points, count, xmin, xmax, ymin, ymax);
}

}  // namespace ch
