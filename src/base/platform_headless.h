#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/platform.h"

namespace ch {

// One scripted input event.
struct InputEvent {
    enum class Kind { KeyDown, KeyUp, MouseMotion, ButtonDown, ButtonUp, FocusLost, FocusGained, Close };
    Kind kind = Kind::KeyDown;
    uint8_t key = 0;   // KeyDown, KeyUp
    bool left = true;  // ButtonDown, ButtonUp: left or right button
    int32_t dx = 0;    // MouseMotion
    int32_t dy = 0;

    static InputEvent keyDown(uint8_t k) { return {Kind::KeyDown, k}; }
    static InputEvent keyUp(uint8_t k) { return {Kind::KeyUp, k}; }
    static InputEvent motion(int32_t x, int32_t y) { return {Kind::MouseMotion, 0, true, x, y}; }
    static InputEvent buttonDown(bool leftButton) { return {Kind::ButtonDown, 0, leftButton}; }
    static InputEvent buttonUp(bool leftButton) { return {Kind::ButtonUp, 0, leftButton}; }
};

struct CapturedMessageBox {
    std::string text;
    std::string caption;
    MessageBoxIcon icon = MessageBoxIcon::Error;
    bool ownedByWindow = false;
};

// The platform without a display: a virtual clock that moves only when it is read or waited on, input
// from a script, and message boxes kept for inspection. Everything it does is the same on every run.
class HeadlessPlatform final : public Platform {
  public:
    explicit HeadlessPlatform(std::string executablePath, uint64_t physicalMemory = 1ull << 30);

    uint32_t clockMs() override;
    uint32_t upTimeMs() override;
    void sleepMs(uint32_t ms) override;

    void messageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon,
                    bool ownedByWindow) override;
    uint64_t totalPhysicalMemory() override { return physicalMemory_; }
    bool createWindow(const std::string& title, MessageHandler* handler) override;
    void destroyWindow() override;
    bool hasWindow() const override { return window_; }
    // Makes the next createWindow fail, as a desktop that refuses the window would.
    void refuseWindows(bool refuse) { refuseWindows_ = refuse; }
    const std::string& windowTitle() const { return windowTitle_; }
    std::string executablePath() override { return executablePath_; }
    // The program's own folder unless a test chose one, so that games of different tests never share a
    // lock.
    std::string userRuntimeFolder() override;
    void setUserRuntimeFolder(std::string folder) { runtimeFolder_ = std::move(folder); }

    // Script: the event takes effect once the virtual clock has reached atMs.
    void schedule(uint32_t atMs, const InputEvent& event);
    // The virtual time, read without moving it.
    uint32_t now() const { return now_; }
    // How far every read of the clock moves it (default 1 ms, so polling loops always make progress).
    void setClockStep(uint32_t ms) { clockStep_ = ms; }

    const std::vector<CapturedMessageBox>& messageBoxes() const { return boxes_; }

  protected:
    void pumpEvents() override;
    void waitForEvents() override;

  private:
    struct Scheduled {
        uint32_t atMs;
        InputEvent event;
    };
    void apply(const InputEvent& event);

    std::string executablePath_;
    std::optional<std::string> runtimeFolder_;
    uint64_t physicalMemory_;
    uint32_t now_ = 0;
    uint32_t clockStep_ = 1;
    std::vector<Scheduled> script_;  // kept in time order; equal times keep their scheduling order
    std::vector<CapturedMessageBox> boxes_;
    bool window_ = false;
    bool refuseWindows_ = false;
    std::string windowTitle_;
};

}  // namespace ch
