#pragma once

#include <cstdint>

namespace ch {

class Platform;

// A millisecond stopwatch on the platform's clock. A stopped stopwatch keeps returning its last value.
struct Stopwatch {
    int16_t running = 0;
    uint32_t startTime = 0;
    uint32_t elapsed = 0;

    void clear();
    void start(Platform& platform);
    uint32_t elapsedMs(Platform& platform);
    void stop(Platform& platform);
};

}  // namespace ch
