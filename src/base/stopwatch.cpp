/*
 * Measures milliseconds on the platform clock: start records the time once, elapsedMs refreshes
 * the stored figure while running, and stop freezes it.
 */
#include "base/stopwatch.h"

#include "base/platform.h"

namespace ch {

void Stopwatch::clear() {
    running = 0;
    startTime = 0;
    elapsed = 0;
}

void Stopwatch::start(Platform& platform) {
    if (running != 0) {
        return;
    }
    // A start after stop measures from the new start rather than adding to the old figure.
    startTime = platform.clockMs();
    running = 1;
}

uint32_t Stopwatch::elapsedMs(Platform& platform) {
    if (running != 0) {
        // Unsigned subtraction keeps the difference right across the clock's wrap-around.
        elapsed = platform.clockMs() - startTime;
    }
    return elapsed;
}

void Stopwatch::stop(Platform& platform) {
    if (running != 0) {
        elapsed = platform.clockMs() - startTime;
    }
    running = 0;
}

}  // namespace ch
