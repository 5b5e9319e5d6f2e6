/*
 * Tests the fixed-point angle tables and the vertex-list helpers: sine and cosine scaled so 32768
 * stands for one, the arctangent table, angle normalizing, the angle of a vector, 3D rotations,
 * translation, scaling, projection and the depth and outside tests. Each test builds an
 * AngleTables, or takes the one in the Rotation fixture, runs the helpers in place on small
 * vectors of Point3 or Point2, and compares the result with worked values. samePoints names the
 * first point that differs, and count narrows a vector's size to the int16_t count every helper
 * takes.
 */
#include "graphics/angles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace {

using ch::AngleTables;
using ch::Point2;
using ch::Point3;

::testing::AssertionResult samePoints(const std::vector<Point3>& actual,
                                      const std::vector<Point3>& expected) {
    // The sizes are checked first so the loop below never indexes past the shorter vector.
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << "size " << actual.size() << " vs " << expected.size();
    }
    // Stops at the first differing point, so a failure shows its index and both sets of
    // coordinates.
    for (size_t i = 0; i < actual.size(); ++i) {
        const Point3& a = actual[i];
        const Point3& e = expected[i];
        if (a.x != e.x || a.y != e.y || a.z != e.z) {
            return ::testing::AssertionFailure()
                   << "point " << i << " is (" << a.x << ", " << a.y << ", " << a.z << "), expected (" << e.x
                   << ", " << e.y << ", " << e.z << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// The vectors in these tests hold at most three points, so the narrowing always keeps the size.
int16_t count(const std::vector<Point3>& v) {
    return static_cast<int16_t>(v.size());
}

TEST(TrigTables, ExactAnglesTruncateAsTheGameExpects) {
    const AngleTables t;
    // The pi constant decides these: true pi would give 16384 and 16383 the other way round.
    EXPECT_EQ(t.cosine(60), 16383);
    EXPECT_EQ(t.sine(30), 16384);
    EXPECT_EQ(t.sine(90), 32768);
    EXPECT_EQ(t.cosine(0), 32768);
    // -32768 is minus one at full scale, the same magnitude as sine 90.
    EXPECT_EQ(t.sine(270), -32768);
    EXPECT_EQ(t.cosine(180), -32768);
    // Multiples of 180 must read as exact zeros, not as a leftover of plus or minus one.
    for (int d : {0, 180, 360}) {
        EXPECT_EQ(t.sine(d), 0) << "sin " << d;
    }
    for (int d : {90, 270}) {
        EXPECT_EQ(t.cosine(d), 0) << "cos " << d;
    }
    // Truncation toward zero, not flooring: -16383.9999 must not become -16384.
    EXPECT_EQ(t.sine(330), -16383);
}

// The table holds 361 sines for 0 to 360 inclusive, followed at once by 361 cosines, so the cosine
// of d sits at index 361 + d of the sine pointer.
TEST(TrigTables, CosineIsStoredDirectlyAfterSine) {
    const AngleTables t;
    const int32_t* table = t.sineTable();
    for (int d = 0; d <= 360; ++d) {
        ASSERT_EQ(table[d], t.sine(d)) << d;
        ASSERT_EQ(table[361 + d], t.cosine(d)) << d;
    }
    // The cosine half keeps the same truncated 16383 that cosine(60) returns.
    EXPECT_EQ(table[361 + 60], 16383);
    EXPECT_EQ(table[361], 32768);
}

// Reading the raw table and calling arcTan must agree with this list for every r from 0 to 100.
TEST(TrigTables, ArcTanTableMatchesTheGameTable) {
    const int16_t expected[101] = {
        0,  1,  1,  2,  2,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8,  9,  9,  10, 10, 11, 11,
        12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21, 22, 22,
        23, 23, 24, 24, 25, 25, 26, 26, 27, 27, 27, 28, 28, 29, 29, 30, 30, 30, 31, 31, 32,
        32, 33, 33, 33, 34, 34, 35, 35, 35, 36, 36, 36, 37, 37, 37, 38, 38, 39, 39, 39, 40,
        40, 40, 40, 41, 41, 41, 42, 42, 42, 43, 43, 43, 44, 44, 44, 44, 45,
    };
    const AngleTables t;
    for (int r = 0; r <= 100; ++r) {
        EXPECT_EQ(t.arcTanTable()[r], expected[r]) << "r = " << r;
        EXPECT_EQ(t.arcTan(r), expected[r]) << "r = " << r;
    }
}

// Results always land in 0..359; for example 32767 is 91 turns of 360 plus 7, and -32768 plus 92
// turns of 360 is 352.
TEST(NormalizeAngle, BringsAnyAngleIntoOneTurn) {
    struct Case {
        int16_t in;
        int16_t out;
    };
    const Case cases[] = {{-30, 330}, {720, 0},  {359, 359}, {0, 0},       {360, 0},
                          {-360, 0},  {-1, 359}, {32767, 7}, {-32768, 352}};
    for (const Case& c : cases) {
        EXPECT_EQ(ch::normalizeAngle(c.in), c.out) << c.in;
    }
}

// Off-axis cases such as (3, 1) give 18, the 18.43 degrees of the true angle cut to a whole
// degree, and (100, -1) sits at 359. The INT32_MIN cases cover a coordinate that has no positive
// counterpart in 32 bits.
TEST(AngleOfVector, CoversAxesQuadrantsAndExtremes) {
    struct Case {
        int32_t x, y;
        int16_t degrees;
    };
    const Case cases[] = {
        {1, 0, 0},
        {0, 1, 90},
        {-1, 0, 180},
        {0, -1, 270},
        {0, 0, 0},
        {100, 100, 45},
        {-100, 100, 135},
        {-100, -100, 225},
        {100, -100, 315},
        {100, -1, 359},
        {3, 1, 18},
        {1, 3, 72},
        {-1, 3, 108},
        {-3, 1, 162},
        {-3, -1, 198},
        {-1, -3, 252},
        {1, -3, 288},
        {3, -1, 342},
        // Too shallow to reach one degree below +x: the same direction as 0, not 360.
        {1000, -1, 0},
        {INT32_MIN, 0, 180},
        {0, INT32_MIN, 270},
        {INT32_MAX, INT32_MIN, 314},
        {INT32_MAX, INT32_MAX - 1, 44},
    };
    const AngleTables t;
    for (const Case& c : cases) {
        EXPECT_EQ(t.angleOfVector(c.x, c.y), c.degrees) << "(" << c.x << ", " << c.y << ")";
    }
}

// Shares one const AngleTables among the rotation tests.
class Rotation : public ::testing::Test {
  protected:
    const AngleTables t;
};

// A point one unit out on x turns onto +y and one on +y turns onto -x, while z stays at 7.
TEST_F(Rotation, Rotate3DTurnsAboutZTowardPositiveY) {
    std::vector<Point3> pts = {{32768, 0, 7}, {0, 32768, 7}};
    t.rotate3D(pts.data(), count(pts), 0, 0, 90);
    EXPECT_TRUE(samePoints(pts, {{0, 32768, 7}, {-32768, 0, 7}}));
}

TEST_F(Rotation, Rotate3DShiftsRatherThanDividesNegativeProducts) {
    // cos 30 is 28377: -1000 * 28377 / 32768 is -865.99, which the shift takes to -866.
    std::vector<Point3> pts = {{1000, 0, 0}, {-1000, 0, 0}};
    // On the positive side 1000 * 28377 / 32768 is 865.99, which becomes 865, so the two signs end
    // up a unit apart; sine 30 is exactly half, which makes y exactly 500.
    t.rotate3D(pts.data(), count(pts), 0, 0, 30);
    EXPECT_TRUE(samePoints(pts, {{865, 500, 0}, {-866, -500, 0}}));
}

TEST_F(Rotation, Rotate3DAppliesXThenYThenZ) {
    // About x takes +y to +z, about y then takes +z to +x; the reverse order would end on +z.
    std::vector<Point3> pts = {{0, 32768, 0}};
    t.rotate3D(pts.data(), count(pts), 90, 90, 0);
    EXPECT_TRUE(samePoints(pts, {{32768, 0, 0}}));

    // Then about z carries +x on to +y.
    pts = {{0, 32768, 0}};
    // The z turn brings the point back to +y, where it began.
    t.rotate3D(pts.data(), count(pts), 90, 90, 90);
    EXPECT_TRUE(samePoints(pts, {{0, 32768, 0}}));
}

TEST_F(Rotation, GeneralAnglesMatchIndependentlyWorkedValues) {
    // Off-axis points and angles, so every product term and its sign contributes to the result.
    std::vector<Point3> pts = {{1000, -2000, 3000}, {-700, 500, -300}};
    t.rotate3D(pts.data(), count(pts), 30, 45, 60);
    EXPECT_TRUE(samePoints(pts, {{3716, -26, 422}, {-756, -145, 487}}));

    // The same two points go through the two-angle form, with the first angle about x and the
    // second about y.
    pts = {{1000, -2000, 3000}, {-700, 500, -300}};
    t.rotate3DYX(pts.data(), count(pts), 30, 45);
    EXPECT_TRUE(samePoints(pts, {{2828, -2439, 224}, {-708, 291, 494}}));
}

// 400 is 40 plus one turn, -90 is 270 less one turn, and 1000 is 280 plus two turns.
TEST_F(Rotation, Rotate3DOutOfRangeAnglesActLikeTheirEquivalent) {
    std::vector<Point3> wrapped = {{1000, -2000, 3000}};
    std::vector<Point3> plain = wrapped;
    t.rotate3D(wrapped.data(), count(wrapped), 400, -90, 1000);
    t.rotate3D(plain.data(), count(plain), 40, 270, 280);
    EXPECT_TRUE(samePoints(wrapped, plain));
}

// The first angle turns about x and the second about y, as the calls that pass 0 for one of them
// show.
TEST_F(Rotation, Rotate3DYXAppliesYThenX) {
    // About y alone takes +x to -z.
    std::vector<Point3> pts = {{32768, 0, 0}};
    t.rotate3DYX(pts.data(), count(pts), 0, 90);
    EXPECT_TRUE(samePoints(pts, {{0, 0, -32768}}));

    // Then about x takes -z to +y; doing x first would leave the point on -z.
    pts = {{32768, 0, 0}};
    t.rotate3DYX(pts.data(), count(pts), 90, 90);
    EXPECT_TRUE(samePoints(pts, {{0, 32768, 0}}));

    // A negative yaw turns the other way.
    pts = {{32768, 0, 0}};
    t.rotate3DYX(pts.data(), count(pts), 0, -90);
    EXPECT_TRUE(samePoints(pts, {{0, 0, 32768}}));
}

// A count of zero or below makes every helper leave the points alone; deepestPoint then returns
// false and does not touch its out parameter, which keeps 123.
TEST(VertexLists, NonPositiveCountLeavesPointsAlone) {
    const AngleTables t;
    const std::vector<Point3> original = {{1, 2, 3}, {-4, 5, -6}};
    std::vector<Point3> pts = original;
    for (int16_t n : {int16_t{0}, int16_t{-1}}) {
        ch::translate3D(pts.data(), n, 10, 10, 10);
        ch::scale3D(pts.data(), n, 3, 2);
        ch::project(pts.data(), n, 256, 10);
        t.rotate3D(pts.data(), n, 90, 90, 90);
        t.rotate3DYX(pts.data(), n, 90, 90);
        int16_t deepest = 123;
        EXPECT_FALSE(ch::deepestPoint(pts.data(), n, deepest));
        EXPECT_EQ(deepest, 123);
        EXPECT_FALSE(ch::outsideTest(pts.data(), n, 100, 200, 100, 200));
    }
    EXPECT_TRUE(samePoints(pts, original));
}

TEST(VertexLists, TranslateMovesEveryPoint) {
    std::vector<Point2> flat = {{1, 2}, {-3, -4}};
    ch::translate2D(flat.data(), 2, 10, -20);
    EXPECT_EQ(flat[0].x, 11);
    EXPECT_EQ(flat[0].y, -18);
    EXPECT_EQ(flat[1].x, 7);
    EXPECT_EQ(flat[1].y, -24);

    std::vector<Point3> pts = {{1, 2, 3}, {-3, -4, -5}};
    ch::translate3D(pts.data(), count(pts), 10, -20, 30);
    EXPECT_TRUE(samePoints(pts, {{11, -18, 33}, {7, -24, 25}}));
}

TEST(VertexLists, ScaleMultipliesBeforeDividing) {
    // 7 * 3 / 2 is 10; dividing first would give 9. The 1e9 product needs a wide intermediate.
    std::vector<Point3> pts = {{7, -7, 3}, {1000000000, 1, 0}};
    ch::scale3D(pts.data(), count(pts), 3, 2);
    EXPECT_TRUE(samePoints(pts, {{10, -10, 4}, {1500000000, 1, 0}}));

    const std::vector<Point3> original = {{10, -7, 3}};
    pts = original;
    // A divisor of zero leaves the points as they were instead of dividing.
    ch::scale3D(pts.data(), count(pts), 5, 0);
    EXPECT_TRUE(samePoints(pts, original));
}

TEST(VertexLists, ProjectClampsDepthButKeepsIt) {
    // The z value of each point stays as it was after projecting.
    std::vector<Point3> pts = {{100, -50, 3}, {100, -50, 99}, {100, -50, -40}};
    // For example 100 * 256 / 11 is 2327.27, kept as 2327, and -12800 / 11 is -1163.6, kept as
    // -1163: here a negative quotient is cut toward zero.
    ch::project(pts.data(), count(pts), 256, 10);
    // Near points divide by zmin + 1 = 11; the far one by 100.
    EXPECT_TRUE(samePoints(pts, {{2327, -1163, 3}, {256, -128, 99}, {2327, -1163, -40}}));
}

// The helper returns true only when the deepest depth is above zero; on false it still reports
// that depth, as with -1 and 0.
TEST(VertexLists, DeepestPointReportsLargestNarrowedDepth) {
    struct Case {
        std::vector<Point3> pts;
        bool inFront;
        int16_t deepest;
    };
    const std::vector<Case> cases = {
        {{{0, 0, -5}, {0, 0, 40}, {0, 0, 12}}, true, 40},
        {{{0, 0, -5}, {0, 0, -1}}, false, -1},
        {{{0, 0, 0}}, false, 0},
        // Depth is kept in 16 bits, so 40000 reads as a negative value.
        {{{0, 0, 40000}, {0, 0, 7}}, false, -25536},
    };
    // In the last case 40000 beats 7 before narrowing, then narrows to 40000 - 65536 = -25536,
    // which is not above zero and so gives false.
    for (size_t i = 0; i < cases.size(); ++i) {
        int16_t deepest = 0;
        EXPECT_EQ(ch::deepestPoint(cases[i].pts.data(), count(cases[i].pts), deepest), cases[i].inFront) << i;
        EXPECT_EQ(deepest, cases[i].deepest) << i;
    }
}

// Outside means every point lies strictly beyond one and the same edge. A point on an edge (x 0 or
// 319, y 0 or 199) counts as inside, and points beyond different edges give false even when none
// lies inside the rectangle.
TEST(VertexLists, OutsideTestNeedsAllPointsBeyondOneEdge) {
    struct Case {
        const char* name;
        std::vector<Point2> pts;
        bool outside;
    };
    const std::vector<Case> cases = {
        {"left", {{-1, 50}, {-30, -10}, {-5, 300}}, true},
        {"right", {{320, 50}, {400, -10}, {321, 300}}, true},
        {"above", {{-10, -1}, {50, -20}, {400, -3}}, true},
        {"below", {{-10, 200}, {50, 250}, {400, 201}}, true},
        {"touching the left edge", {{0, 50}, {-5, 60}}, false},
        {"touching the right edge", {{319, 50}, {330, 60}}, false},
        {"touching the top edge", {{50, 0}, {60, -5}}, false},
        {"touching the bottom edge", {{50, 199}, {60, 250}}, false},
        {"straddles left and right", {{-10, 50}, {330, 50}}, false},
        {"beyond different edges", {{-10, 50}, {50, -10}}, false},
        {"inside", {{10, 10}, {20, 20}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ch::outsideTest(c.pts.data(), static_cast<int16_t>(c.pts.size()), 0, 319, 0, 199),
                  c.outside)
            << c.name;
    }
    // The 3D form looks only at x and y.
    const Point3 spatial[] = {{-1, 50, 999}, {-2, 60, -999}};
    // The z values of 999 and -999 play no part in the result.
    EXPECT_TRUE(ch::outsideTest(spatial, 2, 0, 319, 0, 199));
}

}  // namespace
