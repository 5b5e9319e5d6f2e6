/*
 * Draws the view between logic ticks by interpolating placements. beforeActions records the
 * monsters and shots in the code table with their placements before the tick moves them.
 * afterActions shifts the viewpoint and horizon pair and stamps the tick time. drawBetween then
 * uses moveBetween and putBack to move the objects only for the length of one drawing. moved_
 * holds the true placements, so each moveBetween has to be followed by putBack before the logic
 * runs again.
 */
#include "shell/smooth_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "world/world.h"

namespace ch {

namespace {

// fractionAt divides the time since the last tick by this.
constexpr double kTickMs = 55.0;

int32_t between(int32_t from, int32_t to, double t) {
    // Rounds to the nearest step: from 10 to 20 at t 0.25 gives 10 + lround(2.5) = 13.
    return from + static_cast<int32_t>(std::lround((static_cast<double>(to) - from) * t));
}

bool glides(const Placement& from, const Placement& to) {
    return std::abs(to.x - from.x) <= SmoothView::kLongestGlide &&
           std::abs(to.z - from.z) <= SmoothView::kLongestGlide &&
           std::abs(to.y - from.y) <= SmoothView::kLongestGlide;
}

bool movesBetweenTicks(const GameObject& object) {
    const ObjectKind kind = object.objectKind();
    return kind == ObjectKind::Monster || kind == ObjectKind::Projectile;
}

}  // namespace

Placement placementBetween(const Placement& from, const Placement& to, double t) {
    if (!glides(from, to)) {
        // A jump too long to glide shows the old placement until t reaches 1.
        return t < 1.0 ? from : to;
    }
    Placement p = to;
    p.x = between(from.x, to.x, t);
    p.y = between(from.y, to.y, t);
    p.z = between(from.z, to.z, t);
    p.pitch = static_cast<int16_t>(between(from.pitch, to.pitch, t));
    // The turn the shorter way round: from 350 to 10 passes 0.
    int32_t turn = ((to.heading - from.heading) % 360 + 360) % 360;
    if (turn > 180) {
        turn -= 360;
    }
    p.heading = static_cast<int16_t>(((from.heading + between(0, turn, t)) % 360 + 360) % 360);
    return p;
}

void SmoothView::reset() {
    moving_.clear();
    moved_.clear();
    ticks_ = 0;
}

void SmoothView::beforeActions(const World& world) {
    moving_.clear();
    for (size_t code = 0; code < world.codeTable.size(); ++code) {
        GameObject* object = world.codeTable[code].get();
        if (object != nullptr && movesBetweenTicks(*object)) {
            // Before and now both start as the current placement, and moveBetween fills in now
            // after the tick.
            moving_.push_back({static_cast<uint8_t>(code), object, object->placement, object->placement});
        }
    }
}

void SmoothView::afterActions(const Placement& viewpoint, int32_t horizonShift, uint32_t clockMs) {
    // On the first tick both ends are the same viewpoint, so nothing glides from a default
    // placement.
    previous_ = ticks_ > 0 ? current_ : viewpoint;
    previousHorizon_ = ticks_ > 0 ? currentHorizon_ : horizonShift;
    current_ = viewpoint;
    currentHorizon_ = horizonShift;
    tickMs_ = clockMs;
    // ticks_ stops at 2, which is all ready() needs.
    ticks_ = std::min(ticks_ + 1, 2);
}

double SmoothView::fractionAt(uint32_t clockMs) const {
    // Example: 27.5 ms after the tick gives 0.5, and anything from 55 ms on gives 1.
    return std::clamp((clockMs - tickMs_) / kTickMs, 0.0, 1.0);
}

void SmoothView::moveBetween(World& world, double t) {
    moved_.clear();
    for (const Moving& m : moving_) {
        // A shot that ended in the tick is gone, and another may have taken its code since.
        GameObject* object = world.codeTable[m.code].get();
        if (object != m.object || !movesBetweenTicks(*object)) {
            continue;
        }
        Moving now = m;
        now.now = object->placement;
        // Overwrites the object's placement only for drawing, and putBack restores now.
        object->placement = placementBetween(m.before, now.now, t);
        moved_.push_back(now);
    }
}

void SmoothView::putBack() {
    for (const Moving& m : moved_) {
        m.object->placement = m.now;
    }
    moved_.clear();
}

}  // namespace ch
