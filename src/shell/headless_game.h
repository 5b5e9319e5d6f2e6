#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/platform_headless.h"
#include "shell/game.h"
#include "shell/window.h"

namespace ch {

// The whole game without a window: the headless platform with its virtual clock and scripted input, the
// display in memory. The content builder records demos with it; tests play levels with it.
class HeadlessGame {
  public:
    explicit HeadlessGame(const std::string& baseFolder);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Creates the window over the game's settings as they are now (its paths are built from them), which
    // shows the first screen.
    void start();

    void keyDown(uint8_t key) { platform.schedule(platform.now(), InputEvent::keyDown(key)); }
    void keyUp(uint8_t key) { platform.schedule(platform.now(), InputEvent::keyUp(key)); }
    // Down now and up a few milliseconds later.
    void press(uint8_t key);
    // Runs the main loop until n screen steps have run (or the loop has ended).
    void steps(int n);

    HeadlessPlatform platform;
    Game game;
    // The sound output the window opened, recording what the objects play, while the window lives; null
    // with "Mute" set.
    HeadlessSoundOutput* sound = nullptr;
    std::unique_ptr<GameApp> app;
    bool ended = false;

  private:
    std::string baseFolder_;
};

}  // namespace ch
