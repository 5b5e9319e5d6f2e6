#include "shell/smooth_view.h"

#include <gtest/gtest.h>

namespace ch {
namespace {

Placement at(int32_t x, int32_t y, int32_t z, int16_t heading, int16_t pitch) {
    Placement p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.heading = heading;
    p.pitch = pitch;
    return p;
}

// A picture between two ticks shows the placement part of the way: along the line for the position and the
// pitch, the shorter way round for the heading (through 0 where that is shorter), and a jump (a teleport)
// shown at once rather than glided through walls.
TEST(SmoothView, PlacementBetweenTwoTicks) {
    const struct {
        const char* what;
        Placement from;
        Placement to;
        double t;
        Placement expected;
    } cases[] = {
        {"start", at(1000, -600, 2000, 90, 0), at(1100, -600, 1900, 90, 0), 0.0, at(1000, -600, 2000, 90, 0)},
        {"end", at(1000, -600, 2000, 90, 0), at(1100, -600, 1900, 90, 0), 1.0, at(1100, -600, 1900, 90, 0)},
        {"halfway", at(1000, -600, 2000, 90, 0), at(1100, -500, 1900, 90, 0), 0.5,
         at(1050, -550, 1950, 90, 0)},
        {"a quarter, rounded", at(0, 0, 0, 0, 0), at(10, -10, 3, 0, 0), 0.25, at(3, -3, 1, 0, 0)},
        {"turning left", at(0, 0, 0, 10, 0), at(0, 0, 0, 50, 0), 0.5, at(0, 0, 0, 30, 0)},
        {"through 0 upwards", at(0, 0, 0, 350, 0), at(0, 0, 0, 10, 0), 0.5, at(0, 0, 0, 0, 0)},
        {"through 0, a quarter", at(0, 0, 0, 350, 0), at(0, 0, 0, 10, 0), 0.25, at(0, 0, 0, 355, 0)},
        {"through 0 downwards", at(0, 0, 0, 10, 0), at(0, 0, 0, 340, 0), 0.5, at(0, 0, 0, 355, 0)},
        {"half a turn", at(0, 0, 0, 0, 0), at(0, 0, 0, 180, 0), 0.5, at(0, 0, 0, 90, 0)},
        {"pitch up", at(0, 0, 0, 0, -10), at(0, 0, 0, 0, 20), 0.5, at(0, 0, 0, 0, 5)},
        {"a teleport, before", at(1000, 0, 1000, 0, 0), at(9000, 0, 1000, 90, 0), 0.9,
         at(1000, 0, 1000, 0, 0)},
        {"a teleport, at the tick", at(1000, 0, 1000, 0, 0), at(9000, 0, 1000, 90, 0), 1.0,
         at(9000, 0, 1000, 90, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Placement p = placementBetween(c.from, c.to, c.t);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.z, c.expected.z);
        EXPECT_EQ(p.heading, c.expected.heading);
        EXPECT_EQ(p.pitch, c.expected.pitch);
    }
}

// The fraction of the way a picture lies between the last two ticks, held to 0..1, and two ticks known
// before any picture.
TEST(SmoothView, FractionOfTheTickAndReadiness) {
    SmoothView smooth;
    EXPECT_FALSE(smooth.ready());
    smooth.afterActions(at(0, 0, 0, 0, 0), 0, 1000);
    EXPECT_FALSE(smooth.ready());
    smooth.afterActions(at(100, 0, 0, 0, 0), 0, 1055);
    EXPECT_TRUE(smooth.ready());
    EXPECT_DOUBLE_EQ(smooth.fractionAt(1055), 0.0);
    EXPECT_NEAR(smooth.fractionAt(1055 + 22), 0.4, 1e-9);
    EXPECT_DOUBLE_EQ(smooth.fractionAt(1055 + 80), 1.0);
    smooth.reset();
    EXPECT_FALSE(smooth.ready());
}

}  // namespace
}  // namespace ch
