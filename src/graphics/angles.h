// Integer trigonometry in whole degrees, and the small vertex-list kit built on it.
//
// Every angle in the game is a whole number of degrees, and every sine, cosine and arctangent comes out
// of fixed tables so the renderer's results are identical on every machine. Table entries are scaled by
// 32768, so a product with an entry is brought back to world units with an arithmetic shift right by 15.
#pragma once

#include <array>
#include <cstdint>

namespace ch {

// A vertex in the plane (map or screen coordinates).
struct Point2 {
    int32_t x = 0;
    int32_t y = 0;
};

// A vertex in view space; after project() x and y are screen offsets and z keeps the depth.
struct Point3 {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

// Products with a table entry are shifted right by this much to undo the 32768 scale.
inline constexpr int kTrigShift = 15;

// Brings a 16-bit angle into 0..359.
int16_t normalizeAngle(int16_t a);

// The sine, cosine and arctangent tables. The game context builds one instance at start-up and only
// reads it afterwards, so nothing here is ever written once the constructor returns.
class AngleTables {
  public:
    // Entries per trigonometric table: one for every degree from 0 to 360 inclusive.
    static constexpr int kTrigEntries = 361;
    // ArcTanTable is indexed by 100 * (short side) / (long side), so 0..100.
    static constexpr int kArcTanEntries = 101;

    AngleTables();

    // 32768 * sin(degrees), truncated toward zero; degrees must be in 0..360.
    int32_t sine(int degrees) const;
    // 32768 * cos(degrees), truncated toward zero; degrees must be in 0..360.
    int32_t cosine(int degrees) const;
    // The angle in degrees (0..45) whose tangent is r / 100; r must be in 0..100.
    int16_t arcTan(int r) const;

    // The sine table followed directly by the cosine table: cos(d) is 361 entries after sin(d).
    const int32_t* sineTable() const { return trig_.data(); }
    const int16_t* arcTanTable() const { return arcTan_.data(); }

    // Direction of (x, y) in whole degrees, 0..359, measured from +x toward +y. (0, 0) gives 0.
    int16_t angleOfVector(int32_t x, int32_t y) const;

    // Rotates points about x by ax, then about y by ay, then about z by az. Angles outside 0..359 are
    // brought into range first.
    void rotate3D(Point3* points, int16_t count, int16_t ax, int16_t ay, int16_t az) const;

    // Rotates points about y by ay, then about x by ax: the usual yaw-then-pitch of a camera.
    void rotate3DYX(Point3* points, int16_t count, int16_t ax, int16_t ay) const;

  private:
    std::array<int32_t, 2 * kTrigEntries> trig_{};
    std::array<int16_t, kArcTanEntries> arcTan_{};
};

// Vertex-list operations that need no tables. A count of zero or less leaves the points alone.
// Coordinates wrap on overflow like the machine arithmetic they model.

void translate2D(Point2* points, int16_t count, int32_t dx, int32_t dy);
void translate3D(Point3* points, int16_t count, int32_t dx, int32_t dy, int32_t dz);

// Scales every coordinate by a / b. With b == 0 the points are left unchanged.
void scale3D(Point3* points, int16_t count, int32_t a, int32_t b);

// Screen projection: x and y become f * v / (max(z, zmin) + 1); z is kept for depth sorting.
// zmin should be positive; anything below zero is treated as zero so the divisor never reaches zero.
void project(Point3* points, int16_t count, int32_t f, int32_t zmin);

// Writes the largest z (narrowed to 16 bits) to `deepest` and returns whether it is positive, i.e.
// whether any part of the list lies in front of the viewer. Returns false and writes nothing when
// count <= 0.
bool deepestPoint(const Point3* points, int16_t count, int16_t& deepest);

// True when every point lies beyond the same edge of the rectangle, so the polygon can be culled.
// Points straddling the edges (or count <= 0) give false.
bool outsideTest(const Point2* points, int16_t count, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);
bool outsideTest(const Point3* points, int16_t count, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);

}  // namespace ch
