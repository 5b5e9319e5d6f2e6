#pragma once

#include <string>
#include <string_view>

#include "shell/headless_game.h"
#include "support/temp_dir.h"

namespace ch::test {

// The folder a harness's game lives in; a base class so that it exists before the game.
struct HarnessFolder {
    TempDir dir;
};

// A headless game over a fresh base folder holding the built data: archives, levels, demos.
class GameHarness : public HarnessFolder, public HeadlessGame {
  public:
    // dataFolder holds the built data; extraSettings are lines of the settings file that override its
    // defaults (320 x 240, level 1 the last, no music).
    explicit GameHarness(const std::string& dataFolder, std::string_view extraSettings = "");

    // Reads the settings file and creates the window, which shows the first screen.
    void start();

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
};

}  // namespace ch::test
