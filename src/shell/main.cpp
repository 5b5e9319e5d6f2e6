/*
 * Starts the game on the SDL platform, giving runGame three factories it calls with the game to
 * build the display, the music device and the sound output.
 */
#include <memory>

#include "base/platform_sdl.h"
#include "graphics/display_sdl.h"
#include "shell/game.h"
#include "shell/startup.h"
#include "sound/music_sdl.h"
#include "sound/sound_sdl.h"

int main() {
    ch::SdlPlatform platform;
    return ch::runGame(
        platform,
        [&platform](ch::Game& game) -> std::unique_ptr<ch::Display> {
            // Built over the game's frame and blocks and the window of the platform, which the
            // lambda holds by reference.
            return std::make_unique<ch::SdlDisplay>(game.frame, game.blocks, platform.window());
        },
        [](ch::Game& game) -> std::unique_ptr<ch::MusicDevice> {
            return std::make_unique<ch::SdlMusicDevice>(game.paths.baseFolder);
        },
        [](ch::Game&) -> std::unique_ptr<ch::SoundOutput> { return std::make_unique<ch::SdlSoundOutput>(); });
}
