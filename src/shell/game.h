#pragma once

#include <functional>
#include <memory>

#include "formats/archive.h"
#include "formats/images.h"
#include "graphics/angles.h"
#include "graphics/canvas.h"
#include "graphics/display.h"
#include "graphics/fonts.h"
#include "graphics/frame_buffer.h"
#include "graphics/palette.h"
#include "graphics/shading.h"
#include "shell/game_state.h"
#include "shell/input.h"
#include "shell/memory.h"
#include "shell/messages.h"
#include "shell/platform.h"
#include "shell/settings.h"
#include "shell/timed_actions.h"
#include "sound/music.h"

namespace ch {

class GameApp;

// The one context that holds the whole process-wide state of the game. main (or a test) creates it over
// a platform, runs the game in it and throws it away; nothing else keeps state between runs.
class Game {
public:
    explicit Game(Platform& platform) : platform(platform) {}
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    Platform& platform;
    Paths paths;
    Settings settings;
    ErrorLog errorLog;
    BlockAllocator blocks{errorLog};
    TimedActionScheduler scheduler;
    AngleTables angles;
    GameState state;
    InputState input;

    // Which display back-end the window sets up: the program chooses SDL, tests the memory display.
    std::function<std::unique_ptr<Display>(Game&)> makeDisplay;

    // Graphics: the row table and format of the back buffer, the display, the canvas over it, the palette
    // in use and the shading tables built from it.
    FrameBuffer frame;
    std::unique_ptr<Display> display;
    std::unique_ptr<ShadingTables> shading;
    std::unique_ptr<ScreenCanvas> canvas;
    Palette palette{};
    Fonts fonts;

    std::unique_ptr<ResourceArchive> archive;
    ScrollCache scroll{blocks};
    ScreenshotWriter screenshots{errorLog};

    MusicState music;

    // The application window while it exists.
    GameApp* app = nullptr;
};

}  // namespace ch
