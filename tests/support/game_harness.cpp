#include "support/game_harness.h"

#include <filesystem>

#include "graphics/display.h"
#include "shell/settings.h"
#include "shell/settings_file.h"
#include "shell/startup.h"

namespace ch::test {

GameHarness::GameHarness(const std::string& dataFolder, std::string_view extraSettings)
    : platform(dir.path() + "Ch"), game(platform) {
    std::filesystem::create_directories(dir.file("data"));
    for (const char* name : {"ch.dat", "level1.lv", "test.lv"}) {
        writeFile(dir.file(std::string("data/") + name), readFile(dataFolder + "/" + name));
    }
    writeFile(dir.file("data/ch.ini"), "[Ch]\nInstall=12\nVideo=1\nQuality=0\nWin=32\nMaxLevel=1\n" +
                                           std::string(extraSettings));
}

GameHarness::~GameHarness() {
    if (app) {
        app->deleteCurrentScreen();
    }
    app.reset();
}

void GameHarness::start() {
    game.paths = Paths::build(dir.path(), "ch.dat");
    game.settings = readSettings(SettingsFile::load(game.paths.settingsFile), platform.totalPhysicalMemory());
    game.paths = Paths::build(dir.path(), game.settings.dataFileName);
    game.errorLog.setPath(game.paths.errorLog);
    makeFolders(game.paths);
    game.makeDisplay = [](Game& g) -> std::unique_ptr<Display> {
        return std::make_unique<MemoryDisplay>(g.frame, g.blocks);
    };
    app = std::make_unique<GameApp>(game, "Ch");
    app->create(-10000, -10000, game.settings.canvasWidth(), game.settings.canvasHeight(), 1);
}

void GameHarness::press(uint8_t key) {
    platform.schedule(platform.now(), InputEvent::keyDown(key));
    platform.schedule(platform.now() + 5, InputEvent::keyUp(key));
}

void GameHarness::steps(int n) {
    int32_t code = 0;
    for (int i = 0; i < n && !ended; ++i) {
        // Messages first, so that each turn below steps the screen once.
        Message message;
        while (!ended && platform.peekMessage(message, false)) {
            ended = !runLoopIteration(*app, code);
        }
        if (!ended) {
            ended = !runLoopIteration(*app, code);
        }
    }
}

}  // namespace ch::test
