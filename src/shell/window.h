#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/platform.h"
#include "shell/screen.h"
#include "sound/sound_system.h"

namespace ch {

class Game;

// Command id of the quit command (F12, the menu's last item, closing the window).
constexpr uint32_t kQuitCommand = 1;
// Brightness steps run 1..8; 4 leaves the palette as it is.
constexpr int32_t kBrightnessSteps = 8;
constexpr int32_t kDefaultBrightness = 4;

// The plain window: its name, its rectangle and the default message handling.
class WindowBase : public MessageHandler {
  public:
    WindowBase(Game& game, std::string appName);
    ~WindowBase() override;

    int32_t windowProc(const Message& message) override;
    // Creates the full-screen window for a canvas of width x height; 1 on success, 0 when the window
    // cannot be made.
    virtual int32_t create(int32_t width, int32_t height);
    virtual void onCreated() {}

    const std::string& name() const { return appName_; }
    Game& game() const { return game_; }
    bool created() const { return created_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

  protected:
    Game& game_;
    std::string appName_;
    bool created_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t right_ = 0;
    int32_t bottom_ = 0;
};

// The game's window: it owns the display set-up, the mouse reading and the key handling.
class GameWindow : public WindowBase {
  public:
    GameWindow(Game& game, std::string appName);
    // Closes the sound output after the screens and their sound objects have gone.
    ~GameWindow() override;

    int32_t windowProc(const Message& message) override;
    void onCreated() override;

    virtual void readMouse();
    virtual void firstScreen() {}
    virtual void onDestroy() {}
    virtual void onCommand(uint32_t /*id*/) {}
    virtual void onMouseMove() {}
    virtual void onRightDown() {}
    virtual void onLeftUp() {}
    virtual void onRightUp() {}

    int32_t displayWidth() const { return displayWidth_; }
    int32_t displayHeight() const { return displayHeight_; }
    bool active() const { return active_ != 0; }
    uint16_t* canvasMemory() const { return canvasMemory_; }
    SoundSystem& soundSystem() { return soundSystem_; }

    // The current screen. A new screen replaces the current one: the old one is deleted first (its
    // destructor runs), then the new one is made. Asked for during a step, the change waits until the step
    // has returned, so a screen is never deleted while its own step runs.
    void changeScreen(std::function<std::unique_ptr<Screen>()> make);
    void deleteCurrentScreen();
    Screen* currentScreen() const { return currentScreen_.get(); }
    // Runs the current screen's step and any screen change it asked for.
    void stepScreen();

    // Presents the canvas and keeps the running average of the present time.
    void presentFrame();
    // Applies the palette (768 bytes, 6-bit values) at the current brightness step to the display.
    void setDisplayPalette(const uint8_t* palette);

    int32_t brightnessStep() const { return brightness_; }
    bool panelVisible() const { return panelVisible_; }
    bool quitRequested() const { return quitRequested_; }
    // Carries out a quit command that arrived while a step or a wait was running.
    void carryOutPendingQuit();
    // True while messages are pumped from inside a step (waiting for key release): a quit command then
    // only notes itself, to be carried out between steps.
    void setInsideStep(bool inside) { insideStep_ = inside; }
    bool insideStep() const { return insideStep_; }

  protected:
    void quit();

    int32_t displayWidth_ = 0;
    int32_t displayHeight_ = 0;
    int32_t displayPixels_ = 0;
    int32_t active_ = 1;
    SoundSystem soundSystem_;
    int32_t lastMouseDX_ = 0;
    int32_t lastMouseDY_ = 0;
    uint16_t* canvasMemory_ = nullptr;
    int32_t centreX_ = 0;
    int32_t centreY_ = 0;
    int32_t brightness_ = kDefaultBrightness;
    bool panelVisible_ = true;
    bool quitRequested_ = false;
    bool insideStep_ = false;
    std::unique_ptr<Screen> currentScreen_;
    // The colour table of the window's picture header, which screenshots carry; a 16-bit picture has none.
    std::array<uint8_t, 1024> pictureColorTable_{};
    std::function<std::unique_ptr<Screen>()> pendingScreen_;
};

// The application: the game window with its first screen.
class GameApp final : public GameWindow {
  public:
    GameApp(Game& game, std::string appName);
    ~GameApp() override;

    void firstScreen() override;
};

// One turn of the main loop: takes one waiting message, or, when none waits and the window has the focus,
// steps the current screen and presents the frame. False once the quit message has arrived (its code in
// exitCode).
bool runLoopIteration(GameWindow& app, int32_t& exitCode);
// Pumps messages and, while the window has the focus, steps the current screen and presents the frame,
// until the quit message arrives. Returns its code.
int32_t runMainLoop(GameWindow& app);

}  // namespace ch
