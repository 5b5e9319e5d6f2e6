#pragma once

#include <array>
#include <string>

#include "base/platform.h"

struct SDL_Window;
union SDL_Event;

namespace ch {

// The platform services on SDL2: SDL's millisecond clock, its event queue turned into window
// messages and key states, the relative mouse standing for the cursor's distance from the window
// centre, and SDL's message boxes (echoed to standard error, which is all there is without a display).
class SdlPlatform final : public Platform {
  public:
    SdlPlatform();
    ~SdlPlatform() override;

    uint32_t clockMs() override;
    uint32_t upTimeMs() override;
    void sleepMs(uint32_t ms) override;

    void messageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon,
                    bool ownedByWindow) override;
    std::string executablePath() override;

    bool createWindow(const std::string& title, MessageHandler* handler) override;
    void destroyWindow() override;
    bool hasWindow() const override { return window_ != nullptr; }
    // The SDL window, for the display device that draws into it.
    SDL_Window* window() const { return window_; }

  protected:
    void pumpEvents() override;
    void waitForEvents() override;
    void cursorVisibilityChanged(bool visible) override;
    void mouseCaptureChanged(bool captured) override;
    void windowedChanged() override;

  private:
    void handleEvent(const SDL_Event& event);
    void handleKey(int scancode, bool down, bool repeat);

    bool initialised_ = false;
    bool videoInitialised_ = false;
    SDL_Window* window_ = nullptr;
    // Several physical keys can stand for one game key (both Shift keys, both Ctrl keys); the game key
    // is down while any of them is.
    std::array<uint8_t, 512> scancodeDown_{};
};

}  // namespace ch
