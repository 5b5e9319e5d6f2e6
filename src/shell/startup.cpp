#include "shell/startup.h"

#include "shell/files.h"
#include "shell/settings_file.h"

namespace ch {

namespace {

// The part of the start that runs under the top-level error handler.
int startGame(Game& game, const SettingsFile& settingsFile) {
    Platform& platform = game.platform;
    game.settings.scale = 1;
    game.settings.width = 320;
    game.settings.height = 240;

    // Only one copy of the game runs at a time; the second one leaves without a word.
    if (!platform.acquireSingleInstance(game.paths.instanceLock)) {
        return 0;
    }

    game.settings = readSettings(settingsFile, platform.totalPhysicalMemory());
    game.paths = Paths::build(game.paths.baseFolder, game.settings.dataFileName);
    makeFolders(game.paths);

    // The game window and everything that runs inside it join here; until then the start ends with
    // the application's tear-down, which writes the view size back.
    writeViewSize(game);
    return 0;
}

}  // namespace

void makeFolders(const Paths& paths) {
    makeFolder(paths.baseFolder);
    makeFolder(gamePath(paths.baseFolder, "\\BMP"));
    makeFolder(gamePath(paths.baseFolder, "\\TEST"));
    makeFolder(gamePath(paths.baseFolder, "\\ERROR"));
    makeFolder(gamePath(paths.baseFolder, "\\SAVE"));
}

void writeViewSize(const Game& game) {
    writeSettingsValue(game.paths.settingsFile, kSettingsSection, "Win", std::to_string(game.settings.viewSize));
}

int runGame(Platform& platform) {
    Game game(platform);
    game.paths = Paths::build(baseFolderOf(platform.executablePath()), game.settings.dataFileName);
    game.errorLog.setPath(game.paths.errorLog);

    const SettingsFile settingsFile = SettingsFile::load(game.paths.settingsFile);
    if (settingsFile.readInt(kSettingsSection, "Install", 0) != kInstalledMark) {
        platform.messageBox(messageText(Msg::RunSetup), messageText(Msg::Information), MessageBoxIcon::Error,
                            false);
        return 0;
    }

    return runUnderErrorHandler(game, [&] { return startGame(game, settingsFile); });
}

int runUnderErrorHandler(Game& game, const std::function<int()>& body) {
    Platform& platform = game.platform;
    // The desktop must be usable again before the box is shown.
    const auto giveDesktopBack = [&platform] {
        while (!platform.cursorVisible()) {
            platform.showCursor(true);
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
        platform.messageBox(messageText(Msg::UnknownError), messageText(Msg::ErrorCaption), MessageBoxIcon::Error,
                            true);
    }
    return 0;
}

}  // namespace ch
