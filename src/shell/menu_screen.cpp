/*
 * Runs the title screen, the main menu and the help picture. MenuScreen draws the title picture on
 * every step. In title mode a key opens the menu, and idling starts a demo. In menu mode pollMenu
 * turns one input into an item number, and chooseItem maps that number to the next screen through
 * game.changeScreen. The menu's state lives in game.menu, which openMenu, drawMenu and pollMenu
 * share. openMenu has to run before pollMenu, because it loads the sprites and sets the item count
 * that the cursor arithmetic wraps on.
 */
#include "shell/menu_screen.h"

#include <algorithm>
#include <string>

#include "formats/loaders.h"
#include "shell/checkpoint.h"
#include "shell/demo.h"
#include "shell/game.h"
#include "shell/input.h"
#include "shell/level_screen.h"
#include "shell/window.h"

namespace ch {

namespace {

// "ЗАСТАВКА_СПР" in Windows-1251: the archive names the title picture in Russian.
constexpr const char* kTitlePicture = "\xC7\xC0\xD1\xD2\xC0\xC2\xCA\xC0_\xD1\xCF\xD0";
constexpr const char* kMainMenu = "MENU_SP";
constexpr const char* kCursor = "CURSOR_SP";
constexpr const char* kHelpPicture = "HELP.SPR";
constexpr int32_t kMainMenuItems = 6;
// A mouse movement this soon after the last accepted input does not move the cursor.
constexpr uint32_t kMouseGuardMs = 500;

// Stretches the title picture over the whole canvas, whatever the sprite's own size.
void drawTitlePicture(Game& game) {
    ScreenCanvas& canvas = *game.canvas;
    canvas.DrawImage(0, 0, game.titlePicture, canvas.width, canvas.height);
}

// levelFile and demoMode are copied into the factory, so the new screen does not depend on the
// caller's string.
void startLevelScreen(Game& game, const std::string& levelFile, DemoMode demoMode) {
    game.changeScreen(
        [&game, levelFile, demoMode] { return std::make_unique<LevelScreen>(game, levelFile, demoMode); });
}

}  // namespace

void showTitle(Game& game) {
    ScreenCanvas& canvas = *game.canvas;
    canvas.SetClip(0, 0, canvas.width, canvas.height);
    // Copies game.palette.size() entries, so the loaded palette must hold at least that many.
    const uint8_t* palette = LoadPalette(*game.archive, "GAMEP1");
    std::copy(palette, palette + game.palette.size(), game.palette.begin());
    // The 16-bit colours are rebuilt from the new palette before the title sprite is loaded in the
    // frame's format.
    game.shading->BuildColors16(game.palette, game.frame.format);
    game.titlePicture = LoadSprite(*game.archive, game.frame.format, kTitlePicture);
    drawTitlePicture(game);
}

void openMenu(Game& game, const char* pictureName, int32_t itemCount) {
    MenuWidget& menu = game.menu;
    const ScreenCanvas& canvas = *game.canvas;
    menu.picture = LoadSprite(*game.archive, game.frame.format, pictureName);
    menu.cursor = LoadSprite(*game.archive, game.frame.format, kCursor);
    menu.picture->flags = kImageTransparent;
    menu.cursor->flags = kImageTransparent;
    // Positions are given on a base grid and multiplied by the canvas scale: with ScaleX 2, menu.x
    // is 190 and cursorX is 140.
    menu.x = static_cast<int32_t>(95 * canvas.ScaleX);
    menu.y = static_cast<int32_t>(55 * canvas.ScaleY);
    // The menu picture is drawn at half its sprite size, and the cursor below at 0.4 of its own.
    menu.width = static_cast<int32_t>(menu.picture->width * canvas.ScaleX * 0.5);
    menu.height = static_cast<int32_t>(menu.picture->height * canvas.ScaleY * 0.5);
    menu.cursorX = static_cast<int32_t>(70 * canvas.ScaleX);
    menu.firstRowY = static_cast<int32_t>(50 * canvas.ScaleY);
    // The cursor of row i sits at firstRowY + i * rowStep: with ScaleY 1, row 2 is at 50 + 2 * 27
    // = 104.
    menu.rowStep = static_cast<int32_t>(27 * canvas.ScaleY);
    menu.cursorWidth = static_cast<int32_t>(menu.cursor->width * canvas.ScaleX * 0.4);
    menu.cursorHeight = static_cast<int32_t>(menu.cursor->height * canvas.ScaleY * 0.4);
    menu.selected = 0;
    menu.itemCount = itemCount;
    // Starting moveTime here makes the mouse guard in pollMenu count from the moment the menu
    // opened.
    menu.moveTime.start(game.platform);
    drawMenu(game);
    // Waits for the keys to be let go before the menu is polled.
    waitForRelease(game);
}

void drawMenu(Game& game) {
    const MenuWidget& menu = game.menu;
    ScreenCanvas& canvas = *game.canvas;
    canvas.DrawImage(menu.x, menu.y, menu.picture, menu.width, menu.height);
    // Only the selected row gets the cursor, so exactly one cursor is drawn when selected lies in
    // 0..itemCount-1.
    for (int32_t i = 0; i < menu.itemCount; ++i) {
        if (i == menu.selected) {
            canvas.DrawImage(menu.cursorX, menu.firstRowY + i * menu.rowStep, menu.cursor, menu.cursorWidth,
                             menu.cursorHeight);
        }
    }
}

int32_t pollMenu(Game& game) {
    MenuWidget& menu = game.menu;
    Platform& platform = game.platform;
    // Redrawn on every poll because step has just drawn the title picture over it.
    drawMenu(game);
    const uint32_t w = readCommand(game);
    // Every key press moves the menu one step.
    menu.choiceWord = w | waitForRelease(game);
    // choiceWord is already updated even when the input is ignored here. Mouse activity within 500
    // ms of the last accepted input returns 0 without moving the cursor.
    if (w == 0 || ((w & Command::MouseActivity) != 0 && menu.moveTime.elapsedMs(platform) < kMouseGuardMs)) {
        return 0;
    }
    // Restarting moveTime marks this input as the last accepted one.
    menu.moveTime.stop(platform);
    menu.moveTime.start(platform);
    // The cursor moves before the choice is read: Up together with Enter chooses the item above.
    if ((w & (Command::TurnLeft | Command::MouseForward | Command::Forward)) != 0) {
        // Wraps upward: with 6 items, selected 0 becomes 5. Because of the else, up wins when both
        // directions are set.
        menu.selected = menu.selected == 0 ? menu.itemCount - 1 : menu.selected - 1;
    } else if ((w & (Command::TurnRight | Command::Back)) != 0) {
        // Wraps downward: with 6 items, selected 5 becomes (5 + 1) % 6 = 0.
        menu.selected = (menu.selected + 1) % menu.itemCount;
    }
    if ((w & (Command::Use | Command::Fire)) != 0) {
        // Items are 1-based for the caller, and a choice beats Escape in the same word.
        return menu.selected + 1;
    }
    if ((w & Command::Escape) != 0) {
        return -1;
    }
    return 0;
}

// idleTime is cleared before anything else and started only at the end, so the 5 second attract
// timeout counts from the end of setup.
MenuScreen::MenuScreen(Game& game, MenuMode mode) : Screen(game) {
    idleTime.clear();
    showTitle(game);
    if (game.app != nullptr) {
        // The new palette reaches the display only when an application exists.
        game.app->setDisplayPalette(game.palette.data());
    }
    menuMode = mode;
    // Title mode shows only the picture, and the menu opens on the first key.
    if (mode != MenuMode::Title) {
        openMenu(game, kMainMenu, kMainMenuItems);
    }
    waitForRelease(game);
    game.openMusic(0);
    idleTime.start(game.platform);
}

MenuScreen::~MenuScreen() {
    game_.closeMusic();
    // The title picture pointer is cleared after the game releases its resources.
    game_.releaseResources();
    game_.titlePicture = nullptr;
}

void MenuScreen::step() {
    Game& game = game_;
    drawTitlePicture(game);
    switch (menuMode) {
        case MenuMode::Title: {
            const uint32_t w = readCommand(game);
            if ((w & (Command::Use | Command::Fire | Command::Escape)) != 0) {
                menuMode = MenuMode::Menu;
                openMenu(game, kMainMenu, kMainMenuItems);
            } else if (idleTime.elapsedMs(game.platform) > kAttractMs) {
                idleTime.stop(game.platform);
                startLevelScreen(game, nextDemo(game), DemoMode::Playback);
            }
            break;
        }
        // Reached on the step after chooseItem picked item 1, and it starts level 1, sublevel 1.
        case MenuMode::NewGame:
            game.state.levelNumber = 1;
            game.state.sublevel = 1;
            startLevelScreen(game, levelFileName(game, 1), DemoMode::None);
            break;
        case MenuMode::Menu:
            chooseItem(pollMenu(game));
            break;
        default:
            break;
    }
}

void MenuScreen::chooseItem(int32_t item) {
    Game& game = game_;
    switch (item) {
        case 1:
            // The Run bit may come from the choosing press or from the current input. With it,
            // item 1 records a demo instead of starting a new game.
            if (((game.menu.choiceWord | readCommand(game)) & Command::Run) != 0) {
                startLevelScreen(game, nextDemo(game), DemoMode::Recording);
            } else {
                // The next step starts the game; the menu is no longer drawn.
                menuMode = MenuMode::NewGame;
                drawTitlePicture(game);
                game.state.sublevel = 1;
            }
            break;
        case 2: {
            int16_t level = 0;
            int16_t sublevel = 0;
            // Only a return of 1 starts the level. Any other result leaves the menu as it is.
            if (loadCheckpoint(game, level, sublevel) == 1) {
                game.state.levelNumber = level;
                game.state.sublevel = sublevel;
                startLevelScreen(game, levelFileName(game, level), DemoMode::None);
            }
            break;
        }
        case 3:
            startLevelScreen(game, nextDemo(game), DemoMode::Playback);
            break;
        case 4:
            game.changeScreen([&game] { return std::make_unique<HelpScreen>(game); });
            break;
        case 5:
            game.changeScreen([&game] { return std::make_unique<TestScreen>(game, testFileName(game)); });
            break;
        case 6:
            // Quitting is posted as a message for the main loop, not done here.
            game.platform.postMessage(MessageType::Command, kQuitCommand);
            break;
        default:
            // Esc does not leave the menu.
            break;
    }
}

HelpScreen::HelpScreen(Game& game) : Screen(game) {
    ScreenCanvas& canvas = *game.canvas;
    canvas.SetClip(0, 0, canvas.width, canvas.height);
    game.helpPicture = LoadSprite(*game.archive, game.frame.format, kHelpPicture);
    // The help picture is stretched over the whole canvas, like the title.
    canvas.DrawImage(0, 0, game.helpPicture, canvas.width, canvas.height);
    waitForRelease(game);
}

void HelpScreen::step() {
    Game& game = game_;
    const uint32_t w = readCommand(game);
    // The word must equal one command exactly, so combined presses such as Fire with Use are
    // ignored.
    if (w != Command::Fire && w != Command::Use && w != Command::Escape) {
        return;
    }
    waitForRelease(game);
    if (w == Command::Escape) {
        game.changeScreen([&game] { return std::make_unique<MenuScreen>(game, MenuMode::Menu); });
    } else {
        // Fire or Use only redraw the help picture, and the screen stays.
        game.canvas->DrawImage(0, 0, game.helpPicture, game.canvas->width, game.canvas->height);
    }
}

}  // namespace ch
