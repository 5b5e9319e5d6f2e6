/*
 * Runs the game's window: `WindowBase` creates the platform window with the canvas size, and
 * `GameWindow::onCreated` then makes the display, starts the first screen and opens the sound.
 * Platform messages arrive in `windowProc`, which tracks focus, handles the keys acted on at
 * release and routes the quit command. The current screen is stepped once per loop turn;
 * `insideStep_` defers both screen changes and quitting until that step has returned, and
 * `runLoopIteration` carries them out afterwards. `GameApp` adds game set-up at creation and the
 * ordered shutdown.
 */
#include "shell/window.h"

#include <utility>

#include "base/keys.h"
#include "formats/images.h"
#include "graphics/palette.h"
#include "shell/game.h"
#include "shell/input.h"
#include "shell/startup.h"

namespace ch {

WindowBase::WindowBase(Game& game, std::string appName) : game_(game), appName_(std::move(appName)) {}

WindowBase::~WindowBase() {
    if (game_.platform.hasWindow()) {
        game_.platform.destroyWindow();
    }
}

int32_t WindowBase::windowProc(const Message& /*message*/) {
    return 0;
}

int32_t WindowBase::create(int32_t width, int32_t height) {
    // `right_` and `bottom_` are inclusive last coordinates, one less than the size.
    right_ = width - 1;
    bottom_ = height - 1;
    width_ = width;
    height_ = height;
    // The windowed setting must be in place before the window is made.
    game_.platform.setWindowed(game_.settings.windowed != 0);
    if (!game_.platform.createWindow(appName_, this)) {
        return 0;
    }
    // The display and screens are set up only once a window exists; a failed creation returns 0
    // with none of them made.
    onCreated();
    return 1;
}

GameWindow::GameWindow(Game& game, std::string appName) : WindowBase(game, std::move(appName)) {}

GameWindow::~GameWindow() {
    // The game's sound registry is detached only if it still refers to this window's system.
    if (game_.sounds.system() == &soundSystem_) {
        game_.sounds.clear();
        game_.sounds.attach(nullptr);
    }
    soundSystem_.close();
}

void GameWindow::onCreated() {
    // The display is set up once, for the size the window was created with.
    displayWidth_ = width_;
    displayHeight_ = height_;
    displayPixels_ = width_ * height_;
    game_.display = game_.makeDisplay(game_);
    game_.display->InitDisplay();
    // The 16 asks for 16-bit pixels; the returned memory is the canvas that screenshots and
    // presenting read.
    canvasMemory_ = game_.display->SetVideoMode(displayWidth_, displayHeight_, 16);

    centreX_ = right_ / 2;
    centreY_ = bottom_ / 2;
    // The cursor is parked at the centre, the point `readMouse` measures movement from; the last
    // deltas start at zero.
    game_.platform.setCursorPos(centreX_, centreY_);
    lastMouseDX_ = 0;
    lastMouseDY_ = 0;

    // The first screen is made before the sound is opened, so it exists before any sound output
    // does.
    firstScreen();

    // The sound comes last: switched off first when "Mute" is set, so that no output is ever made then.
    if (game_.settings.mute != 0) {
        soundSystem_.disable();
    }
    soundSystem_.open([this]() -> std::unique_ptr<SoundOutput> {
        // With no output factory set, the sound system gets a null output.
        return game_.makeSoundOutput ? game_.makeSoundOutput(game_) : nullptr;
    });
    game_.sounds.attach(&soundSystem_);
}

void GameWindow::readMouse() {
    const RawMouseMovement raw = readMouseMovement(game_, centreX_, centreY_);
    lastMouseDX_ = raw.horizontal;
    lastMouseDY_ = raw.vertical;
}

int32_t GameWindow::windowProc(const Message& message) {
    Platform& platform = game_.platform;
    switch (message.type) {
        case MessageType::Create:
            created_ = true;
            platform.showCursor(false);
            return 0;
        case MessageType::Destroy:
            onDestroy();
            // Cleared before the display goes so `presentFrame` and screenshots stop using memory
            // the display releases.
            canvasMemory_ = nullptr;
            if (game_.display) {
                game_.display->ReleaseDisplay();
            }
            // Posting Quit is what ends `runMainLoop`; the window's own destruction does not.
            platform.postMessage(MessageType::Quit, 0);
            return 0;
        case MessageType::FocusGained:
            active_ = 1;
            platform.setMouseCapture(true);
            return 0;
        case MessageType::FocusLost:
            // An inactive window makes the main loop sleep instead of stepping the screen.
            active_ = 0;
            platform.setMouseCapture(false);
            return 0;
        case MessageType::KeyUp:
            switch (message.wParam) {
                case Key::PrintScreen:
                    if (canvasMemory_ != nullptr) {
                        const BackBufferView view{canvasMemory_, game_.frame.pitchPixels, displayWidth_,
                                                  displayHeight_};
                        game_.screenshots.SaveScreenshot(view, game_.frame.format, pictureColorTable_,
                                                         game_.paths.screenshotPrefix);
                    }
                    break;
                case Key::Backspace:
                    panelVisible_ = !panelVisible_;
                    break;
                case Key::F12:
                    platform.postMessage(MessageType::Command, kQuitCommand);
                    break;
                case Key::F11:
                    // Cycles 1 to 8 and wraps: 4 becomes 5, 8 becomes 1; the palette is reapplied
                    // at once at the new step.
                    brightness_ = brightness_ >= kBrightnessSteps ? 1 : brightness_ + 1;
                    setDisplayPalette(game_.palette.data());
                    break;
                default:
                    break;
            }
            return 0;
        case MessageType::Command:
            // The hook runs before quitting, while the screen still exists.
            onCommand(message.wParam);
            if (message.wParam == kQuitCommand) {
                quit();
            }
            return 0;
        case MessageType::MouseMove:
        case MessageType::LeftDown:
            onMouseMove();
            return 0;
        case MessageType::LeftUp:
            onLeftUp();
            return 0;
        case MessageType::RightDown:
            onRightDown();
            return 0;
        case MessageType::RightUp:
            rightButtonReleased(game_);
            onRightUp();
            return 0;
        case MessageType::KeyDown:
        case MessageType::SysKeyDown:
        case MessageType::SysKeyUp:
        case MessageType::Quit:
            return 0;
    }
    return WindowBase::windowProc(message);
}

void GameWindow::quit() {
    // Deleting the screen from inside its own step would pull the object from under it; the command then
    // waits until the step has returned.
    if (insideStep_) {
        quitRequested_ = true;
        return;
    }
    quitRequested_ = false;
    Platform& platform = game_.platform;
    // The screen goes before the window, so it never outlives the display it draws on.
    deleteCurrentScreen();
    platform.destroyWindow();
    platform.setCursorPos(centreX_, centreY_);
    platform.showCursor(false);
    for (int i = 0; i < 4; ++i) {
        platform.showCursor(true);
    }
}

void GameWindow::carryOutPendingQuit() {
    if (quitRequested_ && !insideStep_) {
        quit();
    }
}

void GameWindow::changeScreen(std::function<std::unique_ptr<Screen>()> make) {
    if (insideStep_) {
        // Only one change waits; a second request during the same step replaces the first.
        pendingScreen_ = std::move(make);
        return;
    }
    // The old screen is destroyed before `make` runs, so the new one never coexists with it.
    deleteCurrentScreen();
    currentScreen_ = make();
}

void GameWindow::deleteCurrentScreen() {
    currentScreen_.reset();
}

void GameWindow::stepScreen() {
    if (!currentScreen_) {
        return;
    }
    insideStep_ = true;
    try {
        currentScreen_->step();
    } catch (...) {
        // Cleared before rethrowing, otherwise every later quit or screen change would stay
        // deferred.
        insideStep_ = false;
        throw;
    }
    insideStep_ = false;
    if (pendingScreen_) {
        auto make = std::move(pendingScreen_);
        // Moved out and cleared first, so a change the new screen's constructor requests is not
        // mistaken for this one.
        pendingScreen_ = nullptr;
        changeScreen(std::move(make));
    }
}

void GameWindow::presentFrame() {
    if (canvasMemory_ == nullptr || !game_.display) {
        return;
    }
    Stopwatch watch;
    watch.start(game_.platform);
    game_.display->PresentCanvas();
    watch.stop(game_.platform);
    // Halves toward each new sample: an average of 10 and a present of 6 give 8.
    game_.state.presentMs = (watch.elapsedMs(game_.platform) + game_.state.presentMs) / 2;
}

void GameWindow::setDisplayPalette(const uint8_t* palette) {
    if (!game_.display) {
        return;
    }
    Palette source{};
    // Copies exactly one palette's worth of bytes, so the caller's buffer must hold that many.
    std::copy(palette, palette + source.size(), source.begin());
    const Palette applied = BrightenPalette(brightness_, source);
    // The frame's pixels come from the game palette, so the transform starts there: the hurt palette's tint
    // would otherwise cancel out.
    game_.display->setColorTransform(ChannelTransform::between(game_.palette.data(), applied.data()));
}

GameApp::GameApp(Game& game, std::string appName) : GameWindow(game, std::move(appName)) {
    game.app = this;
}

GameApp::~GameApp() {
    // After an error the screen that was showing is still current. It goes first, while the archive, the
    // canvas and the tables it releases into are still there; an error it raises on the way out has been
    // logged already and changes nothing about ending.
    try {
        // Any exception is swallowed so that the settings are still written and the game released.
        deleteCurrentScreen();
    } catch (...) {
    }
    writeRememberedSettings(game_);
    releaseGame(game_);
    if (game_.app == this) {
        game_.app = nullptr;
    }
}

void GameApp::firstScreen() {
    // The game is set up with the canvas memory the display has just provided, before the first
    // screen is made.
    initGame(game_, canvasMemory_);
    changeScreen([this] { return makeFirstScreen(game_); });
}

bool runLoopIteration(GameWindow& app, int32_t& exitCode) {
    Platform& platform = app.game().platform;
    Message message;
    // Peeks without removing, then takes the message; one message per turn keeps input ahead of
    // stepping.
    if (platform.peekMessage(message, false)) {
        platform.getMessage(message);
        if (message.type == MessageType::Quit) {
            exitCode = static_cast<int32_t>(message.wParam);
            return false;
        }
        platform.dispatchMessage(message);
        return true;
    }
    if (app.active()) {
        if (app.game().display) {
            app.game().display->RestoreLostSurfaces();
        }
        app.readMouse();
        app.stepScreen();
        app.presentFrame();
        app.game().music.update(platform, app.game().settings.debug != 0);
        // Checked after the step so a quit that arrived during it takes effect before the next
        // turn.
        app.carryOutPendingQuit();
    } else {
        // Nothing runs while another program has the focus; give the processor away meanwhile.
        platform.sleepMs(5);
    }
    return true;
}

int32_t runMainLoop(GameWindow& app) {
    int32_t exitCode = 0;
    while (runLoopIteration(app, exitCode)) {
    }
    return exitCode;
}

}  // namespace ch
