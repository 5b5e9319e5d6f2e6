#pragma once

#include <cstdint>

#include "base/stopwatch.h"
#include "pixels/image.h"
#include "shell/screen.h"

namespace ch {

class Game;

// The picture menu: the menu picture (its item labels are part of the picture) with the cursor sprite
// beside the selected item. One exists for the whole run; every menu opens it again.
struct MenuWidget {
    Image* picture = nullptr;
    Image* cursor = nullptr;
    int32_t itemCount = 0;
    int32_t selected = 0;  // 0-based
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t cursorX = 0;
    int32_t firstRowY = 0;
    int32_t rowStep = 0;
    int32_t cursorWidth = 0;
    int32_t cursorHeight = 0;
    Stopwatch moveTime;  // since the last accepted input
    // The command bits of the press that made the last choice, and of the keys held on after it: the run
    // bit of item 1 is read from them, since the wait for release has cleared Caps Lock and outlasted Shift.
    uint32_t choiceWord = 0;
};

enum class MenuMode : int32_t { Title = 0, Menu = 1, NewGame = 2 };

// The title picture between levels: in title mode it waits for Enter, Ctrl or Esc (and plays the next
// demo after 5 idle seconds); in menu mode it shows the six-item menu over the title.
class MenuScreen final : public Screen {
  public:
    static constexpr uint32_t kAttractMs = 5000;

    MenuScreen(Game& game, MenuMode mode);
    ~MenuScreen() override;
    void step() override;

    MenuMode menuMode = MenuMode::Title;
    Stopwatch idleTime;

  private:
    void chooseItem(int32_t item);
};

// The help picture; Esc returns to the menu.
class HelpScreen final : public Screen {
  public:
    explicit HelpScreen(Game& game);
    void step() override;
};

// Loads the game palette (its 16-bit colours rebuilt) and the title picture, and draws the picture over
// the whole canvas.
void showTitle(Game& game);

void openMenu(Game& game, const char* pictureName, int32_t itemCount);
void drawMenu(Game& game);
// 0 nothing chosen, 1..itemCount the chosen item, -1 cancelled.
int32_t pollMenu(Game& game);

}  // namespace ch
