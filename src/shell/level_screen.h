#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "shell/menu_screen.h"
#include "shell/screen.h"
#include "world/game_state.h"

namespace ch {

class Game;

// What a level tick asks its screen to do next.
enum class TickResult : int32_t {
    Continue = 0,  // the player has no lives left and the closing prompt is not open yet
    Stay = 1,
    ToTitle = 2,
    ToMenu = 10,
    LevelOver = 11,
};

// Prompt answers.
enum class PromptAnswer : int32_t { None = 0, Enter = 1, Other = 2 };

// A running level: started by the constructor, one frame tick per step, ended by the destructor.
class LevelScreen final : public Screen {
  public:
    LevelScreen(Game& game, const std::string& levelFile, DemoMode demoMode);
    ~LevelScreen() override;
    void step() override;
};

// The step between two levels: its first step starts the level of the current level number.
class NextLevelScreen final : public Screen {
  public:
    explicit NextLevelScreen(Game& game) : Screen(game) {}
    void step() override;
};

// The test run: the test level without a player turn, the frame rate on the panel, and the timing line
// written to the test log when Esc leaves it.
class TestScreen final : public Screen {
  public:
    TestScreen(Game& game, const std::string& testFile);
    ~TestScreen() override;
    void step() override;
};

// The level file of level n ("data/level<n>" or "data/level<n>-<quality>") and of the test run.
std::string levelFileName(const Game& game, int16_t levelNumber);
std::string testFileName(const Game& game);

void startLevel(Game& game, const std::string& levelFile, DemoMode demoMode);
void endLevel(Game& game);
// One frame tick of a level; a TickResult.
TickResult levelTick(Game& game);
// One tick of the test run: Stay, or ToMenu once Esc was pressed.
TickResult testTick(Game& game);

void openPrompt(Game& game, std::string_view text);
// A PromptAnswer; None while the prompt waits, and for the one tick that clears it after an answer.
PromptAnswer pollPrompt(Game& game);
void adjustViewSize(Game& game, int16_t delta);

// The menu screen the level leaves to: 0 the title, 1 the menu.
void showMenuScreen(Game& game, MenuMode menuMode);

}  // namespace ch
