#pragma once

#include <algorithm>
#include <cstdint>

#include "base/stopwatch.h"

namespace ch {

// Demo modes of a level.
enum class DemoMode : int32_t { None = 0, Playback = 1, Recording = 2 };

// The running state of the game flow that several parts of the game read and write.
struct GameState {
    int16_t levelNumber = 0;
    int16_t sublevel = 0;
    DemoMode demoMode = DemoMode::None;
    int32_t finalLevel = 0;
    int32_t exitReached = 0;
    int16_t levelOver = 0;
    int16_t exitPending = 0;
    int16_t attempt = 1;
    int32_t lives = 5;
    int32_t phase = 1;
    int32_t waitingForContinue = 0;  // the dead player lay waiting for Enter at the last tick
    int32_t useFreeSinceDeath = 0;   // a word without Enter has come since the player died
    int32_t runMessageShown = 0;
    int32_t hurtPaletteOn = 0;
    uint32_t skipFrames = 0;
    int32_t lastTick = 0;

    // View pitch: the horizon's shift in canvas rows and the pitch in half degrees.
    int16_t horizonShift = 0;
    int16_t pitchAngle = 0;
    int32_t centreStep = 0;
    int32_t pitchStep = 0;
    int16_t highestShift = 0;
    int16_t lowestShift = 0;
    int16_t pitchAngleHighest = 66;
    int16_t pitchAngleLowest = -66;
    int16_t pitchAngleStep = 5;

    int16_t runningViewSize = 6;
    Stopwatch levelTime;
    uint32_t levelTimeMs = 0;
    uint32_t logicMs = 0;
    uint32_t viewMs = 0;
    uint32_t finishMs = 0;
    uint32_t presentMs = 0;
    int16_t kills = 0;
    int16_t monsterCount = 0;
    int32_t mapWasOn = 0;

    // View pitch: move the horizon by a rows and the pitch angle with it, within their limits. The
    // mouse, the pitch keys and the dying player call these.
    void pitchUp(int16_t a) {
        horizonShift = static_cast<int16_t>(std::min<int32_t>(horizonShift + a, highestShift));
        pitchAngle =
            static_cast<int16_t>(std::min<int32_t>(pitchAngle + pitchAngleChange(a), pitchAngleHighest));
    }
    void pitchDown(int16_t a) {
        horizonShift = static_cast<int16_t>(std::max<int32_t>(horizonShift - a, lowestShift));
        pitchAngle =
            static_cast<int16_t>(std::max<int32_t>(pitchAngle - pitchAngleChange(a), pitchAngleLowest));
    }

  private:
    int32_t pitchAngleChange(int16_t a) const {
        if (a == pitchStep) {
            return pitchAngleStep;
        }
        return pitchStep != 0 ? a * pitchAngleStep / pitchStep : 0;
    }
};

}  // namespace ch
