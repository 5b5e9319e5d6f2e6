#include "shell/title_screen.h"

#include <algorithm>

#include "formats/loaders.h"
#include "shell/game.h"
#include "shell/input.h"
#include "shell/level_screen.h"
#include "shell/window.h"

namespace ch {

namespace {
// "ЗАСТАВКА_СПР" in Windows-1251: the archive names the title picture in Russian.
constexpr const char* kTitlePicture = "\xC7\xC0\xD1\xD2\xC0\xC2\xCA\xC0_\xD1\xCF\xD0";
}  // namespace

Image* showTitle(Game& game) {
    ScreenCanvas& canvas = *game.canvas;
    canvas.SetClip(0, 0, canvas.width, canvas.height);
    const uint8_t* palette = LoadPalette(*game.archive, "GAMEP1");
    std::copy(palette, palette + game.palette.size(), game.palette.begin());
    game.shading->BuildColors16(game.palette, game.frame.format);
    Image* title = LoadSprite(*game.archive, game.frame.format, kTitlePicture);
    canvas.DrawImage(0, 0, title, canvas.width, canvas.height);
    return title;
}

TitleScreen::TitleScreen(Game& game) : Screen(game) {
    title_ = showTitle(game);
    if (game.app != nullptr) {
        game.app->setDisplayPalette(game.palette.data());
    }
    waitForRelease(game);
}

TitleScreen::~TitleScreen() {
    if (game_.archive) {
        game_.archive->ReleaseAll();
        // Pictures freed by the release may come back at the same addresses.
        game_.scroll.forget();
    }
}

// Enter or Esc starts a new game.
void TitleScreen::step() {
    game_.canvas->DrawImage(0, 0, title_, game_.canvas->width, game_.canvas->height);
    if ((readCommand(game_) & (Command::Use | Command::Escape)) != 0) {
        waitForRelease(game_);
        Game& game = game_;
        if (game.app != nullptr) {
            game.app->changeScreen([&game] { return makeNewGame(game); });
        }
    }
}

}  // namespace ch
