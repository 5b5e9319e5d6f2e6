#include "shell/game.h"

#include "shell/status_panel.h"
#include "shell/window.h"

namespace ch {

Game::Game(Platform& gamePlatform) : platform(gamePlatform) {
    level.sounds = &sounds;
}

void Game::openMusic(int32_t entry) {
    const bool debug = settings.debug != 0;
    music.open(platform, debug);
    music.playEntry(platform, debug, entry);
}

void Game::closeMusic() {
    music.close();
}

void Game::changeScreen(std::function<std::unique_ptr<Screen>()> make) {
    if (app != nullptr) {
        app->changeScreen(std::move(make));
    }
}

void Game::releaseResources() {
    archive->ReleaseAll();
    // Pictures freed by the release may come back at the same addresses.
    scroll.forget();
}

// Objects that hold counted blocks go before the allocator they count against.
Game::~Game() {
    demo.reset();
    rasteriser.reset();
    world.reset();
    panel.reset();
    archive.reset();
    canvas.reset();
    shading.reset();
    display.reset();
}

}  // namespace ch
