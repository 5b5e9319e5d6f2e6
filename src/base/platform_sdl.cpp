/*
 * SDL2 back-end. Events and timer start in the constructor, and video only when the first window
 * is made. pumpEvents drains SDL's queue and waitForEvents waits up to 10 ms for one event; both
 * pass each event to handleEvent, which turns it into key states, cursor motion and window
 * messages through the base class's input helpers. handleKey maps scancodes to game keys and
 * merges several physical keys onto one game key through scancodeDown_. Alt+Enter is taken before
 * the game sees it and switches between full screen and a resizable window, which windowedChanged
 * reshapes.
 */
#include "base/platform_sdl.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/codepage.h"
#include "base/keys.h"

namespace ch {

namespace {

// The keys the game knows, by SDL scancode.
struct KeyMapping {
    SDL_Scancode scancode;
    // gameKeyOf uses 0 for a scancode that has no game key.
    uint8_t key;
};

// Left and right modifiers, and both Enter keys, map to one game key; handleKey keeps such a key
// down while either physical key is held.
constexpr KeyMapping kKeyMap[] = {
    {SDL_SCANCODE_LEFT, Key::Left},
    {SDL_SCANCODE_RIGHT, Key::Right},
    {SDL_SCANCODE_UP, Key::Up},
    {SDL_SCANCODE_DOWN, Key::Down},
    {SDL_SCANCODE_LCTRL, Key::Control},
    {SDL_SCANCODE_RCTRL, Key::Control},
    {SDL_SCANCODE_LALT, Key::Alt},
    {SDL_SCANCODE_RALT, Key::Alt},
    {SDL_SCANCODE_LSHIFT, Key::Shift},
    {SDL_SCANCODE_RSHIFT, Key::Shift},
    {SDL_SCANCODE_CAPSLOCK, Key::CapsLock},
    {SDL_SCANCODE_RETURN, Key::Enter},
    {SDL_SCANCODE_KP_ENTER, Key::Enter},
    {SDL_SCANCODE_ESCAPE, Key::Escape},
    {SDL_SCANCODE_SPACE, Key::Space},
    {SDL_SCANCODE_F1, Key::F1},
    {SDL_SCANCODE_F11, Key::F11},
    {SDL_SCANCODE_F12, Key::F12},
    {SDL_SCANCODE_PAGEUP, Key::PageUp},
    {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
    {SDL_SCANCODE_HOME, Key::Home},
    {SDL_SCANCODE_END, Key::End},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_PRINTSCREEN, Key::PrintScreen},
    {SDL_SCANCODE_KP_PLUS, Key::NumpadAdd},
    {SDL_SCANCODE_EQUALS, Key::EqualsPlus},
    {SDL_SCANCODE_KP_MINUS, Key::NumpadSubtract},
    {SDL_SCANCODE_MINUS, Key::Minus},
    {SDL_SCANCODE_COMMA, Key::Comma},
    {SDL_SCANCODE_PERIOD, Key::Period},
};

uint8_t gameKeyOf(int scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        // Relies on SDL numbering A to Z consecutively: SDL_SCANCODE_C is two past A and gives
        // Key::LetterA + 2.
        return static_cast<uint8_t>(Key::LetterA + (scancode - SDL_SCANCODE_A));
    }
    // SDL numbers the digit row 1..9 then 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        // For example, SDL_SCANCODE_3 is two past SDL_SCANCODE_1 and gives Key::digit(3).
        return Key::digit(1 + (scancode - SDL_SCANCODE_1));
    }
    if (scancode == SDL_SCANCODE_0) {
        return Key::digit(0);
    }
    // Linear search of the table; a scancode not in it falls through to 0.
    for (const KeyMapping& m : kKeyMap) {
        if (m.scancode == scancode) {
            return m.key;
        }
    }
    return 0;
}

// A new window for windowed play: 4:3, three quarters of the desktop's height, so that it fits with its
// frame and the desktop's panels.
SDL_Point windowSize(int desktopWidth, int desktopHeight) {
    // Height is three quarters of the desktop's height, but no more than a 4:3 window three
    // quarters of the desktop's width would have, and at least 240. For 1920x1080: min(810, 1080)
    // = 810, giving 1080x810; for 800x1200: min(900, 450) = 450, giving 600x450.
    const int height = std::max(240, std::min(desktopHeight * 3 / 4, desktopWidth * 3 / 4 * 3 / 4));
    return {height * 4 / 3, height};
}

}  // namespace

SdlPlatform::SdlPlatform() {
    // On failure every later SDL use is skipped: pumping does nothing, waiting sleeps and window
    // creation fails.
    initialised_ = SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0;
}

SdlPlatform::~SdlPlatform() {
    // Destroying first lets the handler get Destroy and turns off relative mouse mode while SDL is
    // still running.
    destroyWindow();
    if (initialised_) {
        SDL_Quit();
    }
}

bool SdlPlatform::createWindow(const std::string& title, MessageHandler* handler) {
    if (!initialised_) {
        return false;
    }
    // Video starts with the first window only, so a run that never makes a window needs no
    // display.
    if (!videoInitialised_) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "Cannot start the video system: %s\n", SDL_GetError());
            return false;
        }
        videoInitialised_ = true;
    }
    // Full screen on the desktop as it is: the game's canvas is scaled into it by the display.
    // Sized like the desktop too, so that the window covers the screen even where no window manager
    // carries out the full-screen request.
    SDL_DisplayMode desktop{};
    int w = 640;
    int h = 480;
    // 640x480 is kept when SDL cannot report the desktop.
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
        w = desktop.w;
        h = desktop.h;
    }
    if (windowed()) {
        const SDL_Point size = windowSize(w, h);
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                                   size.y, SDL_WINDOW_RESIZABLE);
    } else {
        window_ = SDL_CreateWindow(title.c_str(), 0, 0, w, h,
                                   SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
    }
    if (window_ == nullptr) {
        std::fprintf(stderr, "Cannot create the window: %s\n", SDL_GetError());
        return false;
    }
    // The handler is registered only after the window exists, so a failed creation registers
    // nothing.
    setMessageHandler(handler);
    dispatchMessage({MessageType::Create, 0, 0});
    return true;
}

void SdlPlatform::destroyWindow() {
    if (window_ == nullptr) {
        return;
    }
    // Dispatched before the SDL window goes away, so the handler can still use it.
    dispatchMessage({MessageType::Destroy, 0, 0});
    setMouseCapture(false);
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    setMessageHandler(nullptr);
}

uint32_t SdlPlatform::clockMs() {
    return SDL_GetTicks();
}

uint32_t SdlPlatform::upTimeMs() {
    return SDL_GetTicks();
}

void SdlPlatform::sleepMs(uint32_t ms) {
    SDL_Delay(ms);
}

void SdlPlatform::messageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon,
                             bool ownedByWindow) {
    // Game texts are Windows-1251 bytes, while SDL and the terminal take UTF-8.
    const std::string utf8Text = windows1251ToUtf8(text);
    const std::string utf8Caption = windows1251ToUtf8(caption);
    std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
    std::fflush(stderr);
    Uint32 flags = SDL_MESSAGEBOX_ERROR;
    if (icon == MessageBoxIcon::Information) {
        flags = SDL_MESSAGEBOX_INFORMATION;
    } else if (icon == MessageBoxIcon::Warning) {
        flags = SDL_MESSAGEBOX_WARNING;
    }
    // Without a display this fails, and standard error above is the only output.
    SDL_ShowSimpleMessageBox(flags, utf8Caption.c_str(), utf8Text.c_str(), ownedByWindow ? window_ : nullptr);
}

std::string SdlPlatform::executablePath() {
    std::vector<char> buffer(4096);
    // readlink writes no terminating zero, so the string is built from the returned length; one
    // byte of the buffer is left spare.
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) {
        return {};
    }
    return std::string(buffer.data(), static_cast<size_t>(n));
}

void SdlPlatform::pumpEvents() {
    if (!initialised_) {
        return;
    }
    SDL_Event event;
    // Drains the whole queue, so all input that has arrived is applied before the caller reads
    // state.
    while (SDL_PollEvent(&event) != 0) {
        handleEvent(event);
    }
}

void SdlPlatform::waitForEvents() {
    if (!initialised_) {
        SDL_Delay(1);
        return;
    }
    SDL_Event event;
    // The 10 ms limit returns control even when no input comes, so the caller's loop pumps again.
    if (SDL_WaitEventTimeout(&event, 10) != 0) {
        handleEvent(event);
    }
}

void SdlPlatform::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            // Alt+Enter switches between full screen and a window; the game sees neither the Enter nor
            // its release.
            if (event.key.keysym.scancode == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0) {
                // Held Alt+Enter repeats are swallowed without switching again.
                if (event.key.repeat == 0) {
                    switchWindowed();
                }
                break;
            }
            handleKey(event.key.keysym.scancode, true, event.key.repeat != 0);
            break;
        case SDL_KEYUP:
            // event.type is SDL_KEYUP here, so down is always false.
            handleKey(event.key.keysym.scancode, event.type == SDL_KEYDOWN, event.key.repeat != 0);
            break;
        case SDL_MOUSEMOTION:
            inputMouseMotion(event.motion.xrel, event.motion.yrel);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Middle and other buttons are ignored.
            if (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT) {
                inputButton(event.button.button == SDL_BUTTON_LEFT, event.type == SDL_MOUSEBUTTONDOWN);
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                postMessage(MessageType::FocusGained);
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Keys released while another window had the focus send no key-up here, so all
                // states are cleared and the game sees every key up.
                scancodeDown_.fill(0);
                keyboard_.releaseAll();
                postMessage(MessageType::FocusLost);
            }
            break;
        case SDL_QUIT:
            // Closing the window asks for the same quit command as F12.
            postMessage(MessageType::Command, 1);
            break;
        default:
            break;
    }
}

void SdlPlatform::handleKey(int scancode, bool down, bool repeat) {
    const uint8_t key = gameKeyOf(scancode);
    // The range check keeps the index inside scancodeDown_.
    if (key == 0 || scancode < 0 || scancode >= static_cast<int>(scancodeDown_.size())) {
        return;
    }
    // Read before the array is updated, so it holds the game key's state as it was.
    const bool wasDown = keyboard_.isDown(key);
    scancodeDown_[static_cast<size_t>(scancode)] = down ? 1 : 0;
    bool anyDown = false;
    // Checks every tracked scancode for another physical key of the same game key, such as right
    // Shift still held after left Shift is released.
    for (size_t s = 0; s < scancodeDown_.size(); ++s) {
        if (scancodeDown_[s] != 0 && gameKeyOf(static_cast<int>(s)) == key) {
            anyDown = true;
            break;
        }
    }
    // A press posts only when the game key goes from up to down, or on an SDL repeat, which is
    // passed on as a repeat. Pressing a second physical key of an already-down game key posts
    // nothing, and a release posts only when the last physical key goes up.
    if (anyDown && (!wasDown || repeat)) {
        inputKey(key, true, wasDown);
    } else if (!anyDown && wasDown) {
        inputKey(key, false);
    }
}

void SdlPlatform::windowedChanged() {
    if (window_ == nullptr) {
        return;
    }
    SDL_DisplayMode desktop{};
    const bool knownDesktop = SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0;
    if (windowed()) {
        // Full screen is left before the frame and size change, so the new size applies to a
        // normal window.
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowResizable(window_, SDL_TRUE);
        if (knownDesktop) {
            const SDL_Point size = windowSize(desktop.w, desktop.h);
            SDL_SetWindowSize(window_, size.x, size.y);
        }
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        // As when the window is made: covering the desktop also where no window manager carries out the
        // full-screen request.
        SDL_SetWindowResizable(window_, SDL_FALSE);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        // Position and size are set before the full-screen request, as in createWindow.
        SDL_SetWindowPosition(window_, 0, 0);
        if (knownDesktop) {
            SDL_SetWindowSize(window_, desktop.w, desktop.h);
        }
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

void SdlPlatform::cursorVisibilityChanged(bool visible) {
    if (initialised_) {
        // SDL_ShowCursor is called only when SDL started.
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
}

void SdlPlatform::mouseCaptureChanged(bool captured) {
    // The cursor's distance from the window centre comes from relative motion, so capture is relative mode.
    if (initialised_ && window_ != nullptr) {
        SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
    }
}

}  // namespace ch
