#pragma once

#include "graphics/angles.h"
#include "shell/memory.h"
#include "shell/messages.h"
#include "shell/platform.h"
#include "shell/settings.h"
#include "shell/timed_actions.h"

namespace ch {

// The one context that holds the whole process-wide state of the game. main (or a test) creates it over
// a platform, runs the game in it and throws it away; nothing else keeps state between runs.
class Game {
public:
    explicit Game(Platform& platform) : platform(platform) {}
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    Platform& platform;
    Paths paths;
    Settings settings;
    ErrorLog errorLog;
    BlockAllocator blocks{errorLog};
    TimedActionScheduler scheduler;
    AngleTables angles;
};

}  // namespace ch
