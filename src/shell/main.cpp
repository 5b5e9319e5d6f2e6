#include <memory>

#include "graphics/display_sdl.h"
#include "shell/game.h"
#include "shell/platform_sdl.h"
#include "shell/startup.h"

int main() {
    ch::SdlPlatform platform;
    return ch::runGame(platform, [&platform](ch::Game& game) -> std::unique_ptr<ch::Display> {
        return std::make_unique<ch::SdlDisplay>(game.frame, game.blocks, platform.window());
    });
}
