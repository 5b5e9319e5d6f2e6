#pragma once

// The smooth view, an extra beside the specified game: while the logic waits for its next 55 ms tick, the
// view is drawn again with the camera, the monsters and the shots moved part of the way between where the
// last two ticks left them. The pictures lag the logic by one tick, so that every picture lies between two
// states the logic really reached; nothing of the logic, its timing or its input changes.

#include <cstdint>
#include <vector>

#include "world/faces.h"
#include "world/game_object.h"
#include "world/view.h"

namespace ch {

class World;

// The placement a fraction t (0..1) of the way from `from` to `to`: position and pitch along the straight
// line, the heading the shorter way round (through 0 where that is shorter).
Placement placementBetween(const Placement& from, const Placement& to, double t);

class SmoothView {
  public:
    // Moves of more than this in one tick (a teleport, a restart) are shown at once, never glided through.
    static constexpr int32_t kLongestGlide = 1024;

    // Forgets everything: at a level start and whenever the player starts again.
    void reset();
    // Before a tick's timed actions: where the monsters and the shots stand before they move.
    void beforeActions(const World& world);
    // After them: the tick's viewpoint and horizon shift, and the time of the tick (milliseconds).
    void afterActions(const Placement& viewpoint, int32_t horizonShift, uint32_t clockMs);
    // Whether two ticks are known, so that a picture can be drawn between them.
    bool ready() const { return ticks_ >= 2; }
    // How far (0..1) a picture drawn now lies between the last two ticks.
    double fractionAt(uint32_t clockMs) const;
    uint32_t tickMs() const { return tickMs_; }

    // The view the pictures between ticks are built in, apart from the tick's own, whose visibility the
    // logic goes on from; and when the last of them was drawn.
    View view;
    uint32_t lastPictureMs = 0;

    // Moves the monsters and the shots that stood somewhere before the last tick to t of the way from there
    // to where they stand now, calls draw with the viewpoint and horizon shift t of the way, and puts every
    // object back where it was, exactly.
    template <typename Draw>
    void drawBetween(World& world, double t, Draw&& draw) {
        moveBetween(world, t);
        draw(placementBetween(previous_, current_, t),
             previousHorizon_ + static_cast<int32_t>((currentHorizon_ - previousHorizon_) * t));
        putBack();
    }

  private:
    struct Moving {
        uint8_t code = 0;
        GameObject* object = nullptr;
        Placement before;
        Placement now;
    };
    void moveBetween(World& world, double t);
    void putBack();

    std::vector<Moving> moving_;
    std::vector<Moving> moved_;
    Placement previous_;
    Placement current_;
    int32_t previousHorizon_ = 0;
    int32_t currentHorizon_ = 0;
    uint32_t tickMs_ = 0;
    int32_t ticks_ = 0;
};

}  // namespace ch
