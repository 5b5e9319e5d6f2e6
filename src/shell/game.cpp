#include "shell/game.h"

#include "shell/status_panel.h"

namespace ch {

Game::Game(Platform& gamePlatform) : platform(gamePlatform) {}

void Game::openMusic(int32_t entry) {
    const bool debug = settings.debug != 0;
    music.open(platform, debug);
    music.playEntry(platform, debug, entry);
}

void Game::closeMusic() { music.close(); }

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
