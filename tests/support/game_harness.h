#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "shell/game.h"
#include "shell/platform_headless.h"
#include "shell/window.h"
#include "support/temp_dir.h"

namespace ch::test {

// The whole game on the headless platform: a base folder holding the built archive, level and test
// files, the window with the display in memory, and scripted input on the virtual clock.
class GameHarness {
public:
    // dataFolder holds the built data; extraSettings are lines added to the settings file.
    explicit GameHarness(const std::string& dataFolder, std::string_view extraSettings = "");
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    // Reads the settings and creates the window, which shows the first screen.
    void start();

    void keyDown(uint8_t key) { platform.schedule(platform.now(), InputEvent::keyDown(key)); }
    void keyUp(uint8_t key) { platform.schedule(platform.now(), InputEvent::keyUp(key)); }
    // Down now and up a few milliseconds later.
    void press(uint8_t key);
    // Runs the main loop until n screen steps have run (or the loop has ended).
    void steps(int n);
    // Steps until the condition holds; false when it did not within limit steps.
    template <typename Condition>
    bool stepUntil(Condition condition, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (condition()) {
                return true;
            }
            steps(1);
        }
        return condition();
    }

    TempDir dir;
    HeadlessPlatform platform;
    Game game;
    std::unique_ptr<GameApp> app;
    bool ended = false;
};

}  // namespace ch::test
