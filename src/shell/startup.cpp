/*
 * Starts and ends a run. runGame stores the display and sound factories in a Game, builds the
 * paths from the executable's folder, and refuses a settings file without the install mark. It
 * then runs startGame under the top-level error handler. startGame reads the settings, rebuilds
 * the paths for the chosen data file, sets up music and folders, creates the GameApp and enters
 * the main loop. initGame and releaseGame build and delete the shading tables, canvas and archive,
 * which need the display.
 */
#include "shell/startup.h"

#include "base/files.h"
#include "base/settings_file.h"
#include "shell/input.h"
#include "shell/menu_screen.h"
#include "shell/window.h"

namespace ch {

namespace {

// The part of the start that runs under the top-level error handler.
int startGame(Game& game, const SettingsFile& settingsFile, std::unique_ptr<GameApp>& app) {
    Platform& platform = game.platform;
    game.settings.scale = 1;
    game.settings.width = 320;
    game.settings.height = 240;

    // Only one copy of the game runs at a time; the second one leaves without a word.
    if (!platform.acquireSingleInstance()) {
        // A second copy returns exit code 0 before reading settings or creating anything.
        return 0;
    }

    game.settings = readSettings(settingsFile, platform.totalPhysicalMemory());
    // Rebuilt because the data file name now follows Quality. The first build in runGame used the
    // default name.
    game.paths = Paths::build(game.paths.baseFolder, game.settings.dataFileName);
    setUpMusic(game);
    // The error log moves to the rebuilt path before any folder is created.
    game.errorLog.setPath(game.paths.errorLog);
    makeFolders(game.paths);

    app = std::make_unique<GameApp>(game, "Ch");
    // The window gets the canvas size: video 13 decodes to 640x480 at scale 2, so the canvas is
    // 320x240.
    if (app->create(game.settings.width / game.settings.scale, game.settings.height / game.settings.scale) ==
        0) {
        return 0;
    }
    return runMainLoop(*app);
}

}  // namespace

void initGame(Game& game, uint16_t* canvasMemory) {
    game.shading = std::make_unique<ShadingTables>(game.blocks, game.errorLog);
    // The canvas needs game.display, so this runs only once the application has created it.
    game.canvas = std::make_unique<ScreenCanvas>(game.frame, *game.display, canvasMemory,
                                                 game.display->width(), game.display->height());
    game.archive = std::make_unique<ResourceArchive>(game.blocks, game.errorLog, game.paths.archive);
    ScreenCanvas& canvas = *game.canvas;
    canvas.SetClip(0, 0, canvas.width, canvas.height);

    GameState& s = game.state;
    // Pitch values follow the canvas height: with 240 rows, pitchStep is 6 and the shift ranges
    // from -80 to 80.
    s.pitchStep = canvas.height / 40;
    s.highestShift = static_cast<int16_t>(canvas.height / 3);
    s.lowestShift = static_cast<int16_t>(-(canvas.height / 3));
    s.pitchAngleHighest = 66;
    s.pitchAngleLowest = -66;
    s.pitchAngleStep = 5;

    waitForRelease(game);
}

void releaseGame(Game& game) {
    game.shading.reset();
    game.archive.reset();
    game.canvas.reset();
}

std::unique_ptr<Screen> makeFirstScreen(Game& game) {
    return std::make_unique<MenuScreen>(game, MenuMode::Title);
}

void setUpMusic(Game& game) {
    // With "VolumeMusic" 0 music is off for the whole run: the table is not even read.
    if (game.settings.volumeMusic == 0) {
        game.music.error = MusicError::Disabled;
        return;
    }
    game.music.table = loadTrackTable(gamePath(game.paths.baseFolder, "cd.dat"));
    // makeMusicDevice may be empty, because runGame defaults it to nullptr. Then the track table
    // is loaded but no device is made.
    if (game.makeMusicDevice) {
        game.music.device = game.makeMusicDevice(game);
    }
}

void makeFolders(const Paths& paths) {
    makeFolder(paths.baseFolder);
    makeFolder(gamePath(paths.baseFolder, "\\BMP"));
    makeFolder(gamePath(paths.baseFolder, "\\TEST"));
    makeFolder(gamePath(paths.baseFolder, "\\ERROR"));
    makeFolder(gamePath(paths.baseFolder, "\\SAVE"));
}

void writeRememberedSettings(const Game& game) {
    writeSettingsValue(game.paths.settingsFile, kSettingsSection, SettingKeys::Win.name,
                       std::to_string(game.settings.viewSize));
    // Windowed play switched with Alt+Enter is remembered; a file that never asked for it is left alone.
    if (game.platform.windowedSwitched()) {
        writeSettingsValue(game.paths.settingsFile, kSettingsSection, SettingKeys::Windowed.name,
                           game.platform.windowed() ? "1" : "0");
    }
}

int runGame(Platform& platform, std::function<std::unique_ptr<Display>(Game&)> makeDisplay,
            std::function<std::unique_ptr<MusicDevice>(Game&)> makeMusicDevice,
            std::function<std::unique_ptr<SoundOutput>(Game&)> makeSoundOutput) {
    Game game(platform);
    game.makeDisplay = std::move(makeDisplay);
    game.makeMusicDevice = std::move(makeMusicDevice);
    game.makeSoundOutput = std::move(makeSoundOutput);
    // The first paths use the default data file name, so the settings file and error log can be
    // found before the settings are read.
    game.paths = Paths::build(baseFolderOf(platform.executablePath()), game.settings.dataFileName);
    game.errorLog.setPath(game.paths.errorLog);

    const SettingsFile settingsFile = SettingsFile::load(game.paths.settingsFile);
    // Without the install mark, a message box is shown and the exit code is 0; no folder or window
    // is created.
    if (readGameSetting(settingsFile, SettingKeys::Install) != kInstalledMark) {
        platform.messageBox(messageText(Msg::RunSetup), messageText(Msg::Information), MessageBoxIcon::Error,
                            false);
        return 0;
    }

    std::unique_ptr<GameApp> app;
    const int code = runUnderErrorHandler(game, [&] { return startGame(game, settingsFile, app); });
    // Destroying the application writes the view size back and releases the game objects.
    app.reset();
    return code;
}

int runUnderErrorHandler(Game& game, const std::function<int()>& body) {
    Platform& platform = game.platform;
    // The desktop must be usable again before the box is shown.
    const auto giveDesktopBack = [&game, &platform] {
        // Shows the cursor repeatedly until it is visible, since one call may not be enough.
        while (!platform.cursorVisible()) {
            platform.showCursor(true);
        }
        if (game.display) {
            game.display->ReleaseDisplay();
        }
    };
    try {
        return body();
    } catch (const GameError& error) {
        game.errorLog.append(error.text());
        giveDesktopBack();
        platform.messageBox(error.text(), messageText(Msg::ExceptionCaption), MessageBoxIcon::Error, true);
    } catch (...) {
        game.errorLog.append(messageText(Msg::UnknownError));
        giveDesktopBack();
        platform.messageBox(messageText(Msg::UnknownError), messageText(Msg::ErrorCaption),
                            MessageBoxIcon::Error, true);
    }
    // Either caught error ends with exit code 0.
    return 0;
}

}  // namespace ch
