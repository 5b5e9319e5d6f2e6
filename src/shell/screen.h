#pragma once

namespace ch {

class Game;

// One of the game's screens (the menu, a running level, the step between levels, the test run, the
// help picture). Exactly one is current; the main loop calls its step whenever no message waits.
class Screen {
  public:
    explicit Screen(Game& game) : game_(game) {}
    virtual ~Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    virtual void step() = 0;

  protected:
    Game& game_;
};

}  // namespace ch
