#include "shell/game.h"

namespace ch {

// Objects that hold counted blocks go before the allocator they count against.
Game::~Game() {
    archive.reset();
    canvas.reset();
    shading.reset();
    display.reset();
}

}  // namespace ch
