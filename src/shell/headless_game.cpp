/*
 * Drives the whole game through the headless platform: start wires a memory display and a
 * recording sound output into the game before the window is created, press and the key calls queue
 * input events on the virtual clock, and steps runs main-loop iterations, draining queued messages
 * before each counted step.
 */
#include "shell/headless_game.h"

#include "graphics/display.h"
#include "shell/startup.h"

namespace ch {

HeadlessGame::HeadlessGame(const std::string& baseFolder)
    : platform(baseFolder + "Ch"), game(platform), baseFolder_(baseFolder) {}

HeadlessGame::~HeadlessGame() {
    if (app) {
        // The current screen goes while the application still exists, before the application
        // itself.
        app->deleteCurrentScreen();
    }
    app.reset();
}

void HeadlessGame::start() {
    game.paths = Paths::build(baseFolder_, game.settings.dataFileName);
    game.errorLog.setPath(game.paths.errorLog);
    makeFolders(game.paths);
    setUpMusic(game);
    game.makeDisplay = [](Game& g) -> std::unique_ptr<Display> {
        return std::make_unique<MemoryDisplay>(g.frame, g.blocks);
    };
    game.makeSoundOutput = [this](Game&) -> std::unique_ptr<SoundOutput> {
        auto output = std::make_unique<HeadlessSoundOutput>([this] { return platform.now(); });
        // Kept so tests can read what was played; the window owns the output.
        sound = output.get();
        return output;
    };
    app = std::make_unique<GameApp>(game, "Ch");
    app->create(game.settings.canvasWidth(), game.settings.canvasHeight());
}

void HeadlessGame::press(uint8_t key) {
    platform.schedule(platform.now(), InputEvent::keyDown(key));
    platform.schedule(platform.now() + 5, InputEvent::keyUp(key));
}

void HeadlessGame::steps(int n) {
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

}  // namespace ch
