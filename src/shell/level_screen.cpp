#include "shell/level_screen.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "base/keys.h"
#include "formats/loaders.h"
#include "graphics/palette.h"
#include "objects/door.h"
#include "objects/factory.h"
#include "objects/hazard_floor.h"
#include "objects/item.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "objects/projectile.h"
#include "objects/trigger.h"
#include "objects/weapon.h"
#include "shell/game.h"
#include "shell/input.h"
#include "shell/menu_screen.h"
#include "shell/status_panel.h"
#include "shell/window.h"

namespace ch {

namespace {

constexpr uint32_t kSystemTickMs = 55;
constexpr int16_t kSmallestView = kSmallestViewSize;
constexpr int16_t kLargestView = kLargestViewSize;
constexpr int32_t kAnnouncePhase = 5;
constexpr int32_t kPlayingPhase = 6;
constexpr int16_t kAnnouncedAttempts = 10;
constexpr const char* kWaitPicture = "WAITMSG.SPR";
constexpr const char* kGamePalette = "GAMEP1";
constexpr const char* kContinueHint = "Press Enter to go on";
// The map's keys, which the game itself leaves unused: Tab shows and hides it, N turns it between north up
// and the player's heading up.
constexpr uint8_t kMapKey = Key::Tab;
constexpr uint8_t kMapTurnKey = Key::letter('N');

int32_t systemTick(Platform& platform) {
    return static_cast<int32_t>(platform.upTimeMs() / kSystemTickMs);
}

void setDisplayPalette(Game& game, const Palette& palette) {
    if (game.app != nullptr) {
        game.app->setDisplayPalette(palette.data());
    }
}

bool panelVisible(const Game& game) {
    return game.app == nullptr || game.app->panelVisible();
}

// The words that answer a prompt: Ctrl, Enter or Esc alone, or a weapon key.
bool answersPrompt(uint32_t word) {
    return word == Command::Fire || word == Command::Use || word == Command::Escape ||
           (word & Command::SelectWeapon) != 0;
}

void setPanelMessage(Game& game, std::string_view text) {
    if (game.panel) {
        game.panel->setMessage(text);
    }
}

// A dead player goes on only at a new press of Enter: a key held since the death, or the toggle left on
// by the press that went on after an earlier death, would otherwise go on at once. The message line says
// what to press for as long as the player lies there.
void waitForNewPressToContinue(Game& game, const PlayerObject& player, uint32_t& word) {
    GameState& s = game.state;
    const bool waiting = player.waitingForUse();
    if (waiting && s.waitingForContinue == 0) {
        game.platform.clearKeyboardState();
        s.useFreeSinceDeath = 0;
    }
    if (waiting && (s.waitingForContinue == 0 || (game.panel && game.panel->messageCountdown < 0))) {
        setPanelMessage(game, kContinueHint);
    }
    if (waiting) {
        if ((word & Command::Use) == 0) {
            s.useFreeSinceDeath = 1;
        } else if (s.useFreeSinceDeath == 0) {
            word &= ~Command::Use;
        }
    }
    s.waitingForContinue = waiting ? 1 : 0;
}

// The wait picture, centred at half its size scaled to the canvas, shown while the level loads.
void showWaitPicture(Game& game) {
    ScreenCanvas& canvas = *game.canvas;
    canvas.SetClip(0, 0, canvas.width, canvas.height);
    game.display->ClearBackBuffer(0);
    const Image* wait = LoadSprite(*game.archive, game.frame.format, kWaitPicture);
    const auto w = static_cast<int32_t>(wait->width * canvas.ScaleX * 0.5);
    const auto h = static_cast<int32_t>(wait->height * canvas.ScaleY * 0.5);
    canvas.DrawImage((canvas.width - w) / 2, (canvas.height - h) / 2, wait, w, h);
    if (game.app != nullptr) {
        game.app->presentFrame();
    }
    game.releaseResources();
}

// Runs the game logic once per 55 ms system tick. When the machine fell behind by k ticks, the next k - 1
// ticks (at most 2) are not drawn. While it waits, whileWaiting (when given) may draw a picture; it returns
// false when it drew none, and the wait then gives the processor away for a millisecond.
void paceFrame(Game& game, const std::function<bool()>& whileWaiting = nullptr) {
    GameState& s = game.state;
    Platform& platform = game.platform;
    if (s.skipFrames == 0) {
        int32_t now = systemTick(platform);
        while (now == s.lastTick) {
            if (!whileWaiting || !whileWaiting()) {
                platform.sleepMs(1);
            }
            now = systemTick(platform);
        }
        s.skipFrames = static_cast<uint32_t>(now - s.lastTick);
        s.lastTick = now;
    }
    s.skipFrames -= 1;
    if (s.skipFrames > 2) {
        s.skipFrames = 2;
    }
}

// Builds the frame from the viewpoint; the rasteriser and the weapon overlay draw with its camera.
void renderFrame(Game& game) {
    game.viewSetup.viewSize = game.state.runningViewSize;
    game.view.renderView(*game.world, game.viewpoint, game.viewSetup, game.state.horizonShift);
    if (const Camera* camera = game.view.camera()) {
        game.lastCamera = *camera;
    }
    game.rasteriser->setCamera(game.view.camera());
}

// The hurt palette goes on for a tick in which the player was hit and off again in the next.
void applyHurtPalette(Game& game, PlayerObject& player) {
    GameState& s = game.state;
    if (player.takeHurtFlag() != 0) {
        setDisplayPalette(game, HurtPalette(game.palette));
        s.hurtPaletteOn = 1;
    } else if (s.hurtPaletteOn != 0) {
        s.hurtPaletteOn = 0;
        setDisplayPalette(game, game.palette);
    }
}

// Runs one stage of a tick and returns how many milliseconds it took.
template <typename Stage>
uint32_t timeStage(Platform& platform, Stage&& stage) {
    Stopwatch watch;
    watch.clear();
    watch.start(platform);
    stage();
    watch.stop(platform);
    return watch.elapsedMs(platform);
}

// The smooth view (an extra) draws pictures between the ticks of a level in play.
bool smoothing(const Game& game) {
    return game.settings.smoothView != 0 && game.state.phase == kPlayingPhase && !game.prompt.open &&
           game.world != nullptr && game.world->mapMode == 0 && game.app != nullptr;
}

// The 3D view from a viewpoint and horizon shift between two ticks, built in the smooth view's own view
// without making anything think, and drawn. Returns the camera it was drawn with.
Camera drawViewBetween(Game& game, const Placement& viewpoint, int32_t horizonShift) {
    View& view = game.smoothView.view;
    game.viewSetup.viewSize = game.state.runningViewSize;
    view.renderViewWithoutThinking(*game.world, viewpoint, game.viewSetup, horizonShift);
    Camera camera = game.lastCamera;
    if (const Camera* c = view.camera()) {
        camera = *c;
    }
    game.rasteriser->setCamera(view.camera());
    view.finishView(*game.world, 0, *game.rasteriser);
    game.rasteriser->setCamera(nullptr);
    return camera;
}

// The frame as a drawing tick draws it, from a viewpoint and horizon shift between two ticks: the view (or
// the map), the weapon in hand and the panel as the tick left them, nothing thinking or counting down.
void drawLookingFrame(Game& game, const Placement& viewpoint, int32_t horizonShift) {
    Display& display = *game.display;
    display.ClearBackBuffer(0);
    display.LockSurface();
    Camera camera = game.lastCamera;
    if (!game.automap.shown()) {
        camera = drawViewBetween(game, viewpoint, horizonShift);
    }
    if (game.automap.shown()) {
        game.automap.draw(*game.canvas, *game.world, viewpoint, game.angles);
    } else if (panelVisible(game)) {
        PlayerObject& player = *game.level.player;
        if (WeaponObject* weapon = player.weapons[static_cast<size_t>(player.currentWeaponSlot)]) {
            game.level.camera = &camera;
            weapon->drawOverlay(true);
            game.level.camera = &game.lastCamera;
        }
    }
    if (panelVisible(game)) {
        game.panel->drawAgain(game.state.runningViewSize);
    }
    display.UnlockSurface();
}

// While the logic waits for its next tick: a picture part of the way between the last two ticks, at most
// one every kSmoothFrameMs (the present waits for the screen's refresh where the display can).
constexpr uint32_t kSmoothFrameMs = 8;

bool drawBetweenTicks(Game& game) {
    SmoothView& smooth = game.smoothView;
    const uint32_t now = game.platform.clockMs();
    if (!smoothing(game) || !smooth.ready() || now - smooth.lastPictureMs < kSmoothFrameMs) {
        return false;
    }
    smooth.lastPictureMs = now;
    smooth.drawBetween(
        *game.world, smooth.fractionAt(now),
        [&game](const Placement& viewpoint, int32_t horizon) { drawLookingFrame(game, viewpoint, horizon); });
    game.app->presentFrame();
    return true;
}

// The simulating stages of a tick, shared by the level and the test run: the pacing, every object's
// logic and the 3D view computed from the player's viewpoint, each timed. average folds each time into
// the running figure (the test run's read-out) rather than replacing it. A level tick with the smooth view
// on draws pictures between the ticks while it waits, and notes where the moving things were and went.
bool simulateTick(Game& game, bool average) {
    GameState& s = game.state;
    const bool level = !average;
    if (level && game.settings.smoothView != 0) {
        paceFrame(game, [&game] { return drawBetweenTicks(game); });
    } else {
        paceFrame(game);
    }
    const bool drawing = s.skipFrames == 0;
    const bool smooth = level && smoothing(game);
    if (smooth) {
        game.smoothView.beforeActions(*game.world);
    }
    const auto keep = [average](uint32_t& figure, uint32_t ms) { figure = average ? (ms + figure) / 2 : ms; };
    keep(s.logicMs, timeStage(game.platform, [&game] { game.scheduler.runTimedActions(); }));
    game.viewpoint = game.level.player->placement;
    if (smooth) {
        game.smoothView.afterActions(game.viewpoint, s.horizonShift, game.platform.clockMs());
    } else if (level) {
        game.smoothView.reset();
    }
    keep(s.viewMs, timeStage(game.platform, [&game] { renderFrame(game); }));
    return drawing;
}

// Draws the rendered frame: whole on the tick that forces a full draw, otherwise unless the tick skips
// its drawing (timed on drawing ticks). The level run changes the hurt palette first; the test run has none.
void finishFrame(Game& game, bool drawing, PlayerObject* hurtFrom) {
    GameState& s = game.state;
    if (s.phase == kAnnouncePhase) {
        game.view.finishView(*game.world, 0, *game.rasteriser);
        return;
    }
    const auto finish = [&game, &s, hurtFrom, drawing] {
        if (hurtFrom != nullptr) {
            applyHurtPalette(game, *hurtFrom);
        }
        // With the smooth view the pictures lag the logic by a tick: the tick's own view is built (the logic
        // needs it) but not drawn, and the picture is the one where the last tick left everything.
        if (drawing && hurtFrom != nullptr && smoothing(game) && game.smoothView.ready()) {
            game.view.finishView(*game.world, 1, *game.rasteriser);
            game.smoothView.drawBetween(*game.world, 0.0,
                                        [&game](const Placement& viewpoint, int32_t horizon) {
                                            drawViewBetween(game, viewpoint, horizon);
                                        });
            return;
        }
        game.view.finishView(*game.world, static_cast<int32_t>(s.skipFrames), *game.rasteriser);
    };
    if (drawing) {
        s.finishMs = timeStage(game.platform, finish);
    } else {
        finish();
    }
}

// "+" and "-" of a word.
void adjustViewSizeByWord(Game& game, uint32_t word) {
    if ((word & Command::ViewLarger) != 0) {
        adjustViewSize(game, 1);
    }
    if ((word & Command::ViewSmaller) != 0) {
        adjustViewSize(game, -1);
    }
}

// Every start and restart of the player holds the view level for four ticks, forces a full draw on the
// fifth and then announces the attempt.
void advancePhase(Game& game) {
    GameState& s = game.state;
    if (s.phase == kAnnouncePhase) {
        s.phase = kPlayingPhase;
        if (s.demoMode == DemoMode::None) {
            if (s.attempt >= 1 && s.attempt <= kAnnouncedAttempts) {
                setPanelMessage(game, messageText(Msg::Attempt1 - 1 + static_cast<uint32_t>(s.attempt)));
            }
            ++s.attempt;
        }
    } else if (s.phase != kPlayingPhase) {
        s.horizonShift = 0;
        s.pitchAngle = 0;
        ++s.phase;
    }
}

// The closing prompt of a level: the congratulation after the last level, otherwise the statistics.
void openClosingPrompt(Game& game) {
    GameState& s = game.state;
    s.levelTime.stop(game.platform);
    if (s.finalLevel == 1 && s.attempt <= s.lives) {
        openPrompt(game, messageText(Msg::GameOver));
    } else {
        openPrompt(game, formatMessage(messageText(Msg::LevelStatistics),
                                       {static_cast<long>(s.levelTimeMs / 60000), static_cast<int>(s.kills),
                                        static_cast<int>(s.monsterCount)}));
    }
    s.levelOver = 1;
}

void recentre(GameState& s) {
    if (s.centreStep == 0) {
        return;
    }
    s.horizonShift = static_cast<int16_t>(s.horizonShift + s.centreStep);
    // Past the middle once the shift has the sign of the step.
    if ((s.horizonShift > 0 && s.centreStep > 0) || (s.horizonShift < 0 && s.centreStep < 0)) {
        s.centreStep = 0;
        s.horizonShift = 0;
        s.pitchAngle = 0;
    }
}

void showRunOrWalk(Game& game, uint32_t word) {
    GameState& s = game.state;
    if (game.input.runState == 1 && s.runMessageShown == 0) {
        setPanelMessage(game, messageText(Msg::RunMode));
        s.runMessageShown = 1;
    } else if ((word & Command::Run) == 0 && s.runMessageShown == 1) {
        setPanelMessage(game, messageText(Msg::WalkMode));
        s.runMessageShown = 0;
    }
}

// The player's pitch in whole degrees 0..359 from the view pitch in half degrees.
int16_t playerPitch(int16_t pitchAngle) {
    int32_t degrees = pitchAngle >> 1;
    if (degrees < 0) {
        degrees += 360;
    } else if (degrees >= 360) {
        degrees -= 360;
    }
    return static_cast<int16_t>(degrees);
}

void appendTimingLine(Game& game) {
    const GameState& s = game.state;
    const std::string line =
        formatMessage(messageText(Msg::TestLogLine),
                      {1000.0 / (s.viewMs + 1), 1000.0 / (s.finishMs + 1), 1000.0 / (s.presentMs + 1),
                       1000.0 / (s.logicMs + s.viewMs + s.finishMs + s.presentMs + 1)});
    if (std::FILE* log = std::fopen(game.paths.testLog.c_str(), "a")) {
        std::fputs(line.c_str(), log);
        std::fclose(log);
    }
}

}  // namespace

std::string levelFileName(const Game& game, int16_t levelNumber) {
    char name[64];
    if (game.settings.quality == 0) {
        std::snprintf(name, sizeof name, "DATA\\LEVEL%d", static_cast<int>(levelNumber));
    } else {
        std::snprintf(name, sizeof name, "DATA\\LEVEL%d-%d", static_cast<int>(levelNumber),
                      static_cast<int>(game.settings.quality));
    }
    return gamePath(game.paths.baseFolder, name);
}

std::string testFileName(const Game& game) {
    if (game.settings.quality == 0) {
        return gamePath(game.paths.baseFolder, "DATA\\TEST");
    }
    return gamePath(game.paths.baseFolder, "DATA\\TEST-" + std::to_string(game.settings.quality));
}

void startLevel(Game& game, const std::string& levelFile, DemoMode demoMode) {
    GameState& s = game.state;
    showWaitPicture(game);

    s.runMessageShown = 0;
    s.hurtPaletteOn = 0;
    s.exitPending = 0;
    s.levelOver = 0;
    s.kills = 0;
    s.monsterCount = 0;
    s.horizonShift = 0;
    s.pitchAngle = 0;
    s.logicMs = 0;
    s.viewMs = 0;
    s.finishMs = 0;
    s.presentMs = 0;
    game.sounds.clear();
    waitForRelease(game);

    s.demoMode = demoMode;
    s.runningViewSize = static_cast<int16_t>(game.settings.viewSize);
    s.exitReached = 0;
    s.phase = 1;
    s.waitingForContinue = 0;
    game.prompt = Prompt{};

    ScreenCanvas& canvas = *game.canvas;
    SelectFont(game.fonts, canvas, *game.archive, game.frame.format,
               canvas.width < 640 ? Fonts::kSmall : Fonts::kLarge);

    s.attempt = 1;
    game.panel = std::make_unique<StatusPanel>(game);

    LevelServices& level = game.level;
    level.archive = game.archive.get();
    level.shading = game.shading.get();
    level.panel = game.panel.get();
    level.input = &game.input;
    level.canvas = game.canvas.get();
    level.camera = nullptr;
    game.world = std::make_unique<World>(level, LevelObjectFactory{}, levelFile);
    game.rasteriser = std::make_unique<Rasteriser>(
        canvas, RasterSources{level.blocks, level.frame, level.view.lightEdge, level.view.lightStep},
        game.scroll);

    const uint8_t* palette = LoadPalette(*game.archive, kGamePalette);
    std::copy(palette, palette + game.palette.size(), game.palette.begin());
    game.shading->BuildColors16(game.palette, game.frame.format);

    if (level.player == nullptr) {
        raiseError(game.errorLog, "\nLevel %s has no player", levelFile.c_str());
    }
    game.viewpoint = level.player->placement;
    game.viewSetup.canvasWidth = static_cast<int16_t>(canvas.width);
    game.viewSetup.canvasHeight = static_cast<int16_t>(canvas.height);
    game.viewSetup.canvas = &canvas;
    s.mapWasOn = 0;
    s.centreStep = 0;

    game.input.onHealthCheat = [&game] {
        if (PlayerObject* player = game.level.player) {
            player->healthCheat();
        }
    };
    game.input.onFrameRateDisplay = [&game] {
        if (game.panel) {
            game.panel->showFrameRate();
        }
    };

    if (demoMode == DemoMode::Playback) {
        game.demo = std::make_unique<DemoBuffer>(game.blocks, game.errorLog, demoCommandFile(game));
    } else if (demoMode == DemoMode::Recording) {
        game.demo = std::make_unique<DemoBuffer>(game.blocks, game.errorLog);
    }

    s.lastTick = systemTick(game.platform);
    s.skipFrames = 0;
    waitForRelease(game);
    s.levelTime.stop(game.platform);
    s.levelTime.start(game.platform);
    game.display->ClearBackBuffer(0);

    // Every level starts with an empty, hidden map; a map key still held from before acts only when pressed
    // again.
    game.automap.startLevel(*game.world, game.frame.format);
    game.automap.held = {game.platform.asyncKeyState(kMapKey), game.platform.asyncKeyState(kMapTurnKey)};
}

void endLevel(Game& game) {
    waitForRelease(game);
    game.input.onHealthCheat = nullptr;
    game.input.onFrameRateDisplay = nullptr;
    game.level.panel = nullptr;
    game.panel.reset();
    game.level.camera = nullptr;
    game.rasteriser.reset();
    game.world.reset();
    game.prompt = Prompt{};
    if (game.demo && game.state.demoMode == DemoMode::Recording) {
        game.demo->appendWord(DemoBuffer::kEndMarker);
        game.demo->saveDemo(demoCommandFile(game));
    }
    game.demo.reset();
    game.releaseResources();
    game.sounds.clear();
    waitForRelease(game);
}

void openPrompt(Game& game, std::string_view text) {
    Prompt& prompt = game.prompt;
    prompt.text = text;
    prompt.open = true;
    prompt.drawn = false;
    prompt.closing = false;
    // The key that opened the prompt must not answer it.
    if (answersPrompt(readCommand(game))) {
        waitForRelease(game);
    }
}

PromptAnswer pollPrompt(Game& game) {
    Prompt& prompt = game.prompt;
    if (prompt.closing) {
        setPanelMessage(game, "  ");
        prompt.open = false;
        prompt.closing = false;
        return PromptAnswer::None;
    }
    const uint32_t word = readCommand(game);
    if (answersPrompt(word)) {
        setPanelMessage(game, "  ");
        prompt.closing = true;
        waitForRelease(game);
        return word == Command::Use ? PromptAnswer::Enter : PromptAnswer::Other;
    }
    if (!prompt.drawn && game.panel) {
        prompt.drawn = true;
        game.display->LockSurface();
        game.panel->drawPrompt(prompt.text, kImageTransparent);
        game.display->UnlockSurface();
    }
    return PromptAnswer::None;
}

void adjustViewSize(Game& game, int16_t delta) {
    GameState& s = game.state;
    game.display->ClearBackBuffer(0);
    s.runningViewSize =
        std::clamp<int16_t>(static_cast<int16_t>(s.runningViewSize + delta), kSmallestView, kLargestView);
    // A demo's words change the view while it plays, but they are not the player's choice to keep.
    if (s.demoMode != DemoMode::Playback) {
        game.settings.viewSize = s.runningViewSize;
    }
}

namespace {

// The reading stage of a level tick: an open prompt, the end of the level and the pending exit come
// first; then the command word, which during a demo's playback only tells whether a key ended it.
// Returns a tick result to end the tick with, or nothing to go on with word.
std::optional<TickResult> readTick(Game& game, uint32_t& word) {
    GameState& s = game.state;
    PromptAnswer answer = PromptAnswer::None;
    if (game.prompt.open) {
        answer = pollPrompt(game);
        if (answer == PromptAnswer::None) {
            return TickResult::Stay;
        }
    }
    if (s.levelOver != 0) {
        return TickResult::LevelOver;
    }
    // Any later prompt answered with Enter also leaves, since exitPending stays set.
    if (s.exitPending != 0 && answer == PromptAnswer::Enter) {
        return TickResult::ToMenu;
    }
    word = readCommand(game);
    if (game.commandFilter) {
        game.commandFilter(word);
    }
    if (s.demoMode == DemoMode::Playback && word != 0) {
        return TickResult::ToMenu;
    }
    if ((word & Command::Pause) != 0) {
        openPrompt(game, messageText(Msg::Pause));
    }
    return std::nullopt;
}

// The map's keys, read beside the command word: each acts once per press. While the map shows, "+" and "-"
// zoom it instead of sizing the view, so their bits leave the word (and a recording holds nothing of them).
void readMapKeys(Game& game, uint32_t& word) {
    Automap& map = game.automap;
    const bool toggle = game.platform.asyncKeyState(kMapKey);
    const bool turn = game.platform.asyncKeyState(kMapTurnKey);
    if (toggle && !map.held.toggle) {
        map.show(!map.shown());
    }
    if (turn && !map.held.turn && map.shown()) {
        map.setRotating(!map.rotating());
    }
    map.held = {toggle, turn};
    if (map.shown()) {
        if ((word & Command::ViewLarger) != 0) {
            map.zoomIn();
        }
        if ((word & Command::ViewSmaller) != 0) {
            map.zoomOut();
        }
        word &= ~(Command::ViewLarger | Command::ViewSmaller);
    }
}

// The drawing stage: the rendered frame, the weapon in hand, the map or the status panel, the flash.
void drawTick(Game& game, PlayerObject& player, bool drawing, uint32_t& word) {
    GameState& s = game.state;
    Display& display = *game.display;
    if (drawing) {
        display.ClearBackBuffer(0);
    }
    if (drawing || s.phase == kAnnouncePhase) {
        display.LockSurface();
    }
    finishFrame(game, drawing, &player);

    // The map, when it shows, takes the place of the view and of the weapon in hand; the panel stays.
    const bool mapShown = game.automap.shown();
    if (mapShown && (drawing || s.phase == kAnnouncePhase)) {
        game.automap.draw(*game.canvas, *game.world, game.viewpoint, game.angles);
    }
    if (drawing && panelVisible(game) && (word & Command::MapView) == 0 && !mapShown) {
        if (WeaponObject* weapon = player.weapons[static_cast<size_t>(player.currentWeaponSlot)]) {
            game.level.camera = &game.lastCamera;
            weapon->drawOverlay();
        }
    }
    if ((word & Command::MapView) != 0) {
        game.world->mapMode = 1;
        word &= ~Command::Escape;
        s.mapWasOn = 1;
    } else {
        if (s.mapWasOn != 0) {
            game.view.clearView(*game.world, [&game] { game.rasteriser->resetDepth(); });
        }
        if (drawing && panelVisible(game)) {
            game.panel->draw(s.runningViewSize);
        }
        s.mapWasOn = 0;
    }
    if (drawing || s.phase == kAnnouncePhase) {
        display.UnlockSurface();
    }
    if (drawing && game.panel->flashRequest != 0) {
        game.panel->flashRequest = 0;
        display.DitherFill(game.frame.colors.text, 2);
    }
}

// The stage that applies the word: the demo's own word during playback, the recording, the player's
// status (a death, the lives, the exit), then the player's turn, the pitch, the view size and the exit
// prompt.
TickResult applyWord(Game& game, PlayerObject& player, uint32_t word) {
    GameState& s = game.state;
    advancePhase(game);

    // A demo being played supplies the word from here on; its end marker (or "R" alone) leaves for the
    // title, and a recording stores every word but the ones that asked to leave.
    if (s.demoMode == DemoMode::Playback) {
        word = game.demo->nextWord();
    }
    if (word == Command::Restart) {
        return TickResult::ToTitle;
    }
    if (s.demoMode == DemoMode::Recording && (word & Command::Escape) == 0) {
        game.demo->appendWord(word);
    }
    s.levelTimeMs = s.levelTime.elapsedMs(game.platform);

    const PlayerStatus status = player.perTickStatus();
    waitForNewPressToContinue(game, player, word);
    // A player restarted after a death starts out in the view, as at the level's start.
    if (status == PlayerStatus::Restarted) {
        game.automap.show(false);
    }
    if (status != PlayerStatus::Playing) {
        s.phase = 1;
        setPanelMessage(game, " ");
        if ((status == PlayerStatus::NoLivesLeft && s.attempt > s.lives) ||
            status == PlayerStatus::ExitReached) {
            openClosingPrompt(game);
            return TickResult::Stay;
        }
        if (status == PlayerStatus::NoLivesLeft) {
            return TickResult::Continue;
        }
    }

    recentre(s);
    showRunOrWalk(game, word);
    if (word == 0) {
        return TickResult::Stay;
    }
    if ((word & Command::SelectWeapon) != 0) {
        player.select(static_cast<int16_t>(word & 0xF));
        return TickResult::Stay;
    }

    player.placement.pitch = playerPitch(s.pitchAngle);
    player.act(word, nullptr);
    if ((word & Command::PitchDown) != 0) {
        s.pitchDown(static_cast<int16_t>(s.pitchStep));
    }
    if ((word & Command::PitchUp) != 0) {
        s.pitchUp(static_cast<int16_t>(s.pitchStep));
    }
    if ((word & Command::Recentre) != 0) {
        if (s.horizonShift > 0) {
            s.centreStep = -s.pitchStep;
        } else if (s.horizonShift < 0) {
            s.centreStep = s.pitchStep;
        }
    }
    adjustViewSizeByWord(game, word);
    if ((word & Command::Escape) != 0) {
        s.exitPending = 1;
        openPrompt(game, messageText(Msg::ExitPrompt));
    }
    return TickResult::Stay;
}

}  // namespace

TickResult levelTick(Game& game) {
    uint32_t word = 0;
    if (const std::optional<TickResult> result = readTick(game, word)) {
        return *result;
    }
    readMapKeys(game, word);
    const bool drawing = simulateTick(game, false);
    // What the tick's view saw goes on the map.
    game.automap.noteSeen(game.view.visibleCells());
    PlayerObject& player = *game.level.player;
    drawTick(game, player, drawing, word);
    return applyWord(game, player, word);
}

TickResult testTick(Game& game) {
    GameState& s = game.state;
    Display& display = *game.display;

    if (game.prompt.open) {
        pollPrompt(game);
        return TickResult::Stay;
    }
    if (s.levelOver != 0) {
        return TickResult::ToMenu;
    }
    const uint32_t word = readCommand(game);
    const bool drawing = simulateTick(game, true);

    if (drawing) {
        display.ClearBackBuffer(0);
    }
    display.LockSurface();
    finishFrame(game, drawing, nullptr);
    if (drawing || s.phase == kAnnouncePhase) {
        game.panel->showFrameRate();
        game.panel->draw(s.runningViewSize);
        game.canvas->UpdateOverlays();
    }
    display.UnlockSurface();

    if (word == 0) {
        return TickResult::Stay;
    }
    adjustViewSizeByWord(game, word);
    if ((word & Command::Escape) != 0) {
        game.canvas->Clear();
        appendTimingLine(game);
        return TickResult::ToMenu;
    }
    return TickResult::Stay;
}

LevelScreen::LevelScreen(Game& game, const std::string& levelFile, DemoMode demoMode) : Screen(game) {
    startLevel(game, levelFile, demoMode);
    setDisplayPalette(game, game.palette);
    waitForRelease(game);
    // The player of a level above the first takes what it carried at the end of the last one.
    if (game.state.levelNumber > 1 && demoMode == DemoMode::None) {
        loadCheckpoint(game, game.state.levelNumber, game.state.sublevel);
    }
    game.openMusic(game.state.levelNumber);
    if (game.state.levelNumber == game.settings.maxLevel) {
        game.state.finalLevel = 1;
    }
}

LevelScreen::~LevelScreen() {
    game_.closeMusic();
    waitForRelease(game_);
    endLevel(game_);
}

void LevelScreen::step() {
    GameState& s = game_.state;
    switch (levelTick(game_)) {
        case TickResult::LevelOver:
            if (s.exitReached == 1 && s.levelNumber < game_.settings.maxLevel) {
                ++s.levelNumber;
                saveCheckpoint(game_, s.levelNumber, s.sublevel);
                // The next screen is made after this one is gone: it must not reach the game through it.
                Game& game = game_;
                game.changeScreen([&game] { return std::make_unique<NextLevelScreen>(game); });
            } else {
                showMenuScreen(game_, MenuMode::Menu);
            }
            break;
        case TickResult::ToMenu:
            showMenuScreen(game_, MenuMode::Menu);
            break;
        case TickResult::ToTitle:
            showMenuScreen(game_, MenuMode::Title);
            break;
        default:
            break;
    }
}

void NextLevelScreen::step() {
    Game& game = game_;
    game.changeScreen([&game] {
        return std::make_unique<LevelScreen>(game, levelFileName(game, game.state.levelNumber),
                                             DemoMode::None);
    });
}

TestScreen::TestScreen(Game& game, const std::string& testFile) : Screen(game) {
    startLevel(game, testFile, DemoMode::None);
    setDisplayPalette(game, game.palette);
    waitForRelease(game);
}

TestScreen::~TestScreen() {
    waitForRelease(game_);
    endLevel(game_);
}

void TestScreen::step() {
    if (testTick(game_) == TickResult::ToMenu) {
        showMenuScreen(game_, MenuMode::Menu);
    }
}

void showMenuScreen(Game& game, MenuMode menuMode) {
    game.changeScreen([&game, menuMode] { return std::make_unique<MenuScreen>(game, menuMode); });
}

}  // namespace ch
