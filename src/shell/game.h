#pragma once

#include <functional>
#include <memory>

#include "base/memory.h"
#include "base/messages.h"
#include "base/platform.h"
#include "base/timed_actions.h"
#include "formats/archive.h"
#include "formats/images.h"
#include "graphics/angles.h"
#include "graphics/canvas.h"
#include "graphics/display.h"
#include "graphics/fonts.h"
#include "graphics/frame_buffer.h"
#include "graphics/palette.h"
#include "graphics/shading.h"
#include "render/camera.h"
#include "render/rasteriser.h"
#include "shell/automap.h"
#include "shell/checkpoint.h"
#include "shell/demo.h"
#include "shell/input.h"
#include "shell/menu_screen.h"
#include "shell/settings.h"
#include "shell/smooth_view.h"
#include "sound/music.h"
#include "sound/sound_system.h"
#include "world/faces.h"
#include "world/game_state.h"
#include "world/services.h"
#include "world/view.h"
#include "world/world.h"

namespace ch {

class GameApp;
class Screen;
class StatusPanel;

// The modal prompt of a running level ("PAUSE", "EXIT?", the level statistics).
struct Prompt {
    std::string text;
    bool open = false;
    bool drawn = false;
    bool closing = false;  // answered: the next poll clears the message line and closes it
};

// The one context that holds the whole process-wide state of the game. main (or a test) creates it over
// a platform, runs the game in it and throws it away; nothing else keeps state between runs.
class Game {
  public:
    explicit Game(Platform& platform);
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
    // The music device the start-up gives the music (the program's SDL one; tests may give a headless one).
    std::function<std::unique_ptr<MusicDevice>(Game&)> makeMusicDevice;
    // The screens' music: open the device and play an entry when a screen is made, close it when it goes.
    void openMusic(int32_t entry);
    void closeMusic();

    // The sound effects: the output the window's sound system opens (the program's SDL one; tests may give
    // a headless one, or none, which leaves the sound off), and the cache the objects' sound objects come
    // from, which the window attaches to its sound system while it has one.
    std::function<std::unique_ptr<SoundOutput>(Game&)> makeSoundOutput;
    SoundCache sounds;

    // Makes the next screen current (through the application, which deletes the current one first).
    void changeScreen(std::function<std::unique_ptr<Screen>()> make);
    // Releases every resource the archive holds, and what the scroll cache kept of them.
    void releaseResources();

    // The running level: what its world and objects reach of the game, the world itself, the status
    // panel, the view and the rasteriser, the viewpoint copied from the player every tick and the camera
    // of the last rendered frame (the weapon in hand is drawn in its view rectangle). Empty between levels.
    LevelServices level{scheduler, angles, errorLog, blocks, frame, state};
    std::unique_ptr<World> world;
    std::unique_ptr<StatusPanel> panel;
    std::unique_ptr<Rasteriser> rasteriser;
    View view;
    ViewSetup viewSetup;
    Placement viewpoint;
    Camera lastCamera;
    Prompt prompt;
    // The map on Tab, beside the game: what the player has seen of the running level.
    Automap automap;
    // The smooth view (an extra): where the last two ticks left the viewpoint and what moves.
    SmoothView smoothView;

    // Demos: the number of the last demo chosen (-1 before the first) and the running level's words.
    int32_t demoNumber = -1;
    std::unique_ptr<DemoBuffer> demo;
    // The saved game as last written or read.
    SaveRecord saveRecord;
    // When set, every level tick's command word passes through it after it is read: the content builder
    // records its scripted runs by keeping the words, and tests replay them by replacing the words.
    std::function<void(uint32_t& word)> commandFilter;

    // Between levels: the title and help pictures (held by the archive) and the picture menu.
    Image* titlePicture = nullptr;
    Image* helpPicture = nullptr;
    MenuWidget menu;

    // The application window while it exists.
    GameApp* app = nullptr;
};

}  // namespace ch
