#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "base/keyboard_state.h"

namespace ch {

// The window messages the game reacts to. The back-ends turn their own events into these, so the
// game's message handling is the same whether input comes from SDL or from a test script.
enum class MessageType : uint16_t {
    Create,
    Destroy,
    FocusGained,
    FocusLost,
    KeyDown,
    KeyUp,
    SysKeyDown,  // a key went down while Alt was held
    SysKeyUp,
    Command,  // wParam holds the command id
    MouseMove,
    LeftDown,
    LeftUp,
    RightDown,
    RightUp,
    Quit,  // wParam holds the exit code
};

struct Message {
    MessageType type = MessageType::Quit;
    uint32_t wParam = 0;
    int32_t lParam = 0;
};

// The receiver of dispatched messages: the game window.
class MessageHandler {
  public:
    virtual ~MessageHandler() = default;
    virtual int32_t windowProc(const Message& message) = 0;
};

enum class MessageBoxIcon { Information, Warning, Error };

struct CursorPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The operating-system services the game shell leans on: clocks, the message queue, the keyboard and
// cursor state, message boxes, the single-instance lock and a few facts about the machine. An SDL2
// back-end serves the real game; a headless back-end serves tests and benchmarks.
class Platform {
  public:
    virtual ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // 32-bit millisecond clock; callers take differences modulo 2^32.
    virtual uint32_t clockMs() = 0;
    // Milliseconds of up-time; the game divides it by 55 to get its system tick.
    virtual uint32_t upTimeMs() = 0;
    // Gives the processor away for about the given time while waiting for the next tick.
    virtual void sleepMs(uint32_t ms) = 0;

    // Message queue. peekMessage with remove = false leaves the message where it is.
    bool peekMessage(Message& out, bool remove);
    // Waits for the next message and removes it.
    void getMessage(Message& out);
    void postMessage(const Message& message);
    void postMessage(MessageType type, uint32_t wParam = 0, int32_t lParam = 0) {
        postMessage(Message{type, wParam, lParam});
    }
    // Hands a message to the registered window; without one it is dropped (result 0).
    int32_t dispatchMessage(const Message& message);
    void setMessageHandler(MessageHandler* handler) { handler_ = handler; }

    // Keyboard: the asynchronous state of a key (down now or pressed since the previous query of it),
    // the per-thread state (down or toggled on) and its clearing. Mouse buttons are keys too.
    bool asyncKeyState(uint8_t key);
    bool keyActive(uint8_t key);
    void clearKeyboardState() { keyboard_.clearThreadState(); }

    // Cursor. Setting the position makes no input. Show and hide move a counter; the cursor is
    // visible while it is 0 or more. Returns the new counter.
    CursorPoint cursorPos();
    void setCursorPos(int32_t x, int32_t y) { cursor_ = {x, y}; }
    int32_t showCursor(bool show);
    bool cursorVisible() const { return cursorCounter_ >= 0; }
    void setMouseCapture(bool captured);
    bool mouseCaptured() const { return mouseCaptured_; }

    // Shows a message box and returns when it is closed. Texts are Windows-1251 bytes.
    // ownedByWindow is true when the game window is its owner.
    virtual void messageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon,
                            bool ownedByWindow) = 0;

    // Takes the advisory lock that makes this the only running copy of the user's game, wherever it was
    // started from; false when another copy holds it. The lock is held until the platform is destroyed.
    bool acquireSingleInstance();
    // The lock file: "cinderhold.lock" in the user's runtime folder, or a per-user name in /tmp when the
    // session has no runtime folder.
    std::string instanceLockPath();
    // The user's private folder for files that live as long as the login (XDG_RUNTIME_DIR); "" when there
    // is none.
    virtual std::string userRuntimeFolder();

    // The game window: creating it registers handler as the receiver of dispatched messages and hands
    // it the create message at once; destroying it hands over the destroy message at once. The window
    // covers the whole desktop, unless windowed play is set. False when the window cannot be made.
    virtual bool createWindow(const std::string& title, MessageHandler* handler) = 0;
    virtual void destroyWindow() = 0;
    virtual bool hasWindow() const = 0;

    // Windowed play, an extra beside the full-screen window: a resizable window showing the same
    // letterboxed picture. Set before the window is made; Alt+Enter switches it while the game runs, and
    // windowedSwitched tells whether it did, so that the player's choice can be remembered.
    void setWindowed(bool windowed) { windowed_ = windowed; }
    bool windowed() const { return windowed_; }
    bool windowedSwitched() const { return windowedSwitched_; }

    virtual uint64_t totalPhysicalMemory();
    // Full path of the running program.
    virtual std::string executablePath() = 0;

  protected:
    Platform() = default;

    // Turns the back-end's pending events into key states and messages.
    virtual void pumpEvents() = 0;
    // Blocks until pumpEvents may find something new.
    virtual void waitForEvents() = 0;
    virtual void cursorVisibilityChanged(bool /*visible*/) {}
    virtual void mouseCaptureChanged(bool /*captured*/) {}
    // Alt+Enter: the back-end turns its window into the other kind.
    void switchWindowed() {
        windowed_ = !windowed_;
        windowedSwitched_ = true;
        windowedChanged();
    }
    virtual void windowedChanged() {}

    // Back-end helpers for feeding input.
    void inputKey(uint8_t key, bool down, bool repeat = false);
    void inputMouseMotion(int32_t dx, int32_t dy);
    void inputButton(bool left, bool down);

    KeyboardState keyboard_;

  private:
    std::deque<Message> queue_;
    MessageHandler* handler_ = nullptr;
    CursorPoint cursor_;
    int32_t cursorCounter_ = 0;
    bool mouseCaptured_ = false;
    bool windowed_ = false;
    bool windowedSwitched_ = false;
    int instanceLockFd_ = -1;
};

}  // namespace ch
