#pragma once

#include "base/memory.h"
#include "base/messages.h"
#include "base/timed_actions.h"
#include "graphics/angles.h"
#include "graphics/frame_buffer.h"
#include "world/game_state.h"
#include "world/services.h"

namespace ch::test {

// What a level and its objects need of the game, for tests that build them without one.
struct LevelPieces {
    ErrorLog log;
    BlockAllocator blocks{log};
    TimedActionScheduler scheduler;
    AngleTables angles;
    FrameBuffer frame;
    GameState state;
    LevelServices services{scheduler, angles, log, blocks, frame, state};
};

}  // namespace ch::test
