#include "base/platform_sdl.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "base/keys.h"

namespace ch {
namespace {

class NullHandler : public MessageHandler {
  public:
    int32_t windowProc(const Message&) override { return 0; }
};

// SDL events pushed into the queue, read back the way the game reads the keyboard and the mouse.
class SdlInputTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

    NullHandler handler;
    std::unique_ptr<SdlPlatform> platform;

    void SetUp() override {
        platform = std::make_unique<SdlPlatform>();
        ASSERT_TRUE(platform->createWindow("Ch", &handler)) << SDL_GetError();
        settle();
    }
    void TearDown() override { platform.reset(); }

    // Takes whatever the window's creation queued, so each test starts from a still keyboard.
    void settle() {
        platform->asyncKeyState(Key::Space);
        Message m;
        while (platform->peekMessage(m, true)) {
        }
    }
    static void pushKey(SDL_Scancode scancode, bool down, bool repeat = false, uint16_t modifiers = 0) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = modifiers;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void pushWindowEvent(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = id;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void pushMotion(int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void pushButton(uint8_t button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // Down now: the first query also answers for a press since the last one, so ask twice.
    bool downNow(uint8_t key) {
        platform->asyncKeyState(key);
        return platform->asyncKeyState(key);
    }
    std::vector<MessageType> messages() {
        std::vector<MessageType> types;
        platform->asyncKeyState(Key::Space);  // pumps the pushed events
        Message m;
        while (platform->peekMessage(m, true)) {
            types.push_back(m.type);
        }
        return types;
    }
};

TEST_F(SdlInputTest, EitherShiftIsShiftUntilBothAreUp) {
    pushKey(SDL_SCANCODE_RSHIFT, true);
    EXPECT_TRUE(downNow(Key::Shift)) << "the right Shift alone";
    pushKey(SDL_SCANCODE_LSHIFT, true);
    pushKey(SDL_SCANCODE_RSHIFT, false);
    EXPECT_TRUE(downNow(Key::Shift)) << "the left one is still held";
    pushKey(SDL_SCANCODE_LSHIFT, false);
    EXPECT_FALSE(downNow(Key::Shift));
    // Both together were one press of the game's Shift: its toggle flipped once.
    EXPECT_TRUE(platform->keyActive(Key::Shift));

    // The same holds for the two Ctrl keys.
    pushKey(SDL_SCANCODE_LCTRL, true);
    pushKey(SDL_SCANCODE_RCTRL, true);
    pushKey(SDL_SCANCODE_LCTRL, false);
    EXPECT_TRUE(downNow(Key::Control));
    pushKey(SDL_SCANCODE_RCTRL, false);
    EXPECT_FALSE(downNow(Key::Control));
}

TEST_F(SdlInputTest, KeyRepeatsAreNotPresses) {
    // Caps Lock held long enough to repeat three times: one press, so its toggle ends on.
    pushKey(SDL_SCANCODE_CAPSLOCK, true);
    for (int i = 0; i < 3; ++i) {
        pushKey(SDL_SCANCODE_CAPSLOCK, true, true);
    }
    pushKey(SDL_SCANCODE_CAPSLOCK, false);
    EXPECT_TRUE(platform->keyActive(Key::CapsLock)) << "toggled on by one press";
    pushKey(SDL_SCANCODE_CAPSLOCK, true);
    pushKey(SDL_SCANCODE_CAPSLOCK, true, true);
    pushKey(SDL_SCANCODE_CAPSLOCK, false);
    EXPECT_FALSE(platform->keyActive(Key::CapsLock)) << "toggled off by the second press";

    // Up held and asked about; its repeats after the question do not count as a new press once it is up.
    pushKey(SDL_SCANCODE_UP, true);
    EXPECT_TRUE(platform->asyncKeyState(Key::Up));
    pushKey(SDL_SCANCODE_UP, true, true);
    pushKey(SDL_SCANCODE_UP, true, true);
    pushKey(SDL_SCANCODE_UP, false);
    EXPECT_FALSE(platform->asyncKeyState(Key::Up)) << "a repeat re-armed the press";

    // A tap between two questions is still seen once.
    pushKey(SDL_SCANCODE_UP, true);
    pushKey(SDL_SCANCODE_UP, false);
    EXPECT_TRUE(platform->asyncKeyState(Key::Up));
    EXPECT_FALSE(platform->asyncKeyState(Key::Up));
}

// Alt+Enter switches the window between full screen and a resizable window, and back; the game sees
// the Alt it may use, never the Enter. Enter alone is the game's.
TEST_F(SdlInputTest, AltEnterSwitchesBetweenFullScreenAndAWindow) {
    const auto fullScreen = [this] {
        return (SDL_GetWindowFlags(platform->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    };
    ASSERT_FALSE(platform->windowed());
    EXPECT_TRUE(fullScreen());
    pushKey(SDL_SCANCODE_LALT, true);
    pushKey(SDL_SCANCODE_RETURN, true, false, KMOD_LALT);
    EXPECT_FALSE(downNow(Key::Enter));
    EXPECT_TRUE(downNow(Key::Alt));
    EXPECT_TRUE(platform->windowed());
    EXPECT_TRUE(platform->windowedSwitched());
    EXPECT_FALSE(fullScreen());
    // Held, the key repeats: no more switching.
    pushKey(SDL_SCANCODE_RETURN, true, true, KMOD_LALT);
    pushKey(SDL_SCANCODE_RETURN, false, false, KMOD_LALT);
    EXPECT_FALSE(downNow(Key::Enter));
    EXPECT_TRUE(platform->windowed());
    pushKey(SDL_SCANCODE_RETURN, true, false, KMOD_RALT);
    pushKey(SDL_SCANCODE_RETURN, false, false, KMOD_RALT);
    pushKey(SDL_SCANCODE_LALT, false);
    messages();
    EXPECT_FALSE(platform->windowed());
    EXPECT_TRUE(fullScreen());
    pushKey(SDL_SCANCODE_RETURN, true);
    EXPECT_TRUE(downNow(Key::Enter));
    EXPECT_FALSE(platform->windowed());
}

// Windowed play set before the window is made gives a resizable window of its own size.
TEST(SdlWindow, WindowedPlayMakesAResizableWindow) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    NullHandler handler;
    SdlPlatform platform;
    platform.setWindowed(true);
    ASSERT_TRUE(platform.createWindow("Ch", &handler)) << SDL_GetError();
    const uint32_t flags = SDL_GetWindowFlags(platform.window());
    EXPECT_EQ(flags & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    EXPECT_NE(flags & SDL_WINDOW_RESIZABLE, 0u);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(platform.window(), &w, &h);
    EXPECT_EQ(w * 3, h * 4);
    EXPECT_FALSE(platform.windowedSwitched());
}

TEST_F(SdlInputTest, LosingTheFocusReleasesEveryKeyAndButton) {
    pushKey(SDL_SCANCODE_UP, true);
    pushKey(SDL_SCANCODE_LSHIFT, true);
    pushButton(SDL_BUTTON_LEFT, true);
    EXPECT_TRUE(downNow(Key::Up));
    messages();
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    const std::vector<MessageType> seen = messages();
    EXPECT_NE(std::find(seen.begin(), seen.end(), MessageType::FocusLost), seen.end());
    EXPECT_FALSE(platform->asyncKeyState(Key::Up));
    EXPECT_FALSE(platform->asyncKeyState(Key::Shift));
    EXPECT_FALSE(platform->asyncKeyState(Key::LeftButton));

    // Back in focus, a fresh press of Shift is a press again: nothing of the old one is left held.
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pushKey(SDL_SCANCODE_LSHIFT, true);
    EXPECT_TRUE(downNow(Key::Shift));
    pushKey(SDL_SCANCODE_LSHIFT, false);
    EXPECT_FALSE(downNow(Key::Shift));
    const std::vector<MessageType> after = messages();
    EXPECT_NE(std::find(after.begin(), after.end(), MessageType::FocusGained), after.end());
}

TEST_F(SdlInputTest, MouseMotionAddsUpAndButtonsAreKeysAndMessages) {
    platform->setCursorPos(159, 119);
    pushMotion(-3, 2);
    pushMotion(-4, -7);
    pushMotion(10, 0);
    const CursorPoint p = platform->cursorPos();
    EXPECT_EQ(p.x, 159 + 3);
    EXPECT_EQ(p.y, 119 - 5);
    messages();

    pushButton(SDL_BUTTON_RIGHT, true);
    pushButton(SDL_BUTTON_MIDDLE, true);  // not a button of the game
    EXPECT_TRUE(downNow(Key::RightButton));
    EXPECT_FALSE(downNow(Key::LeftButton));
    pushButton(SDL_BUTTON_RIGHT, false);
    pushButton(SDL_BUTTON_LEFT, true);
    pushButton(SDL_BUTTON_LEFT, false);
    EXPECT_FALSE(downNow(Key::RightButton));
    const std::vector<MessageType> seen = messages();
    const std::vector<MessageType> expected = {MessageType::RightDown, MessageType::RightUp,
                                               MessageType::LeftDown, MessageType::LeftUp};
    EXPECT_EQ(seen, expected);
}

TEST_F(SdlInputTest, KeysBecomeKeyMessagesAndSystemKeysWhileAltIsHeld) {
    pushKey(SDL_SCANCODE_F11, true);
    pushKey(SDL_SCANCODE_F11, false);
    pushKey(SDL_SCANCODE_LALT, true);
    pushKey(SDL_SCANCODE_F4, true);  // not a key of the game: no message at all
    pushKey(SDL_SCANCODE_LEFT, true);
    pushKey(SDL_SCANCODE_LEFT, false);
    pushKey(SDL_SCANCODE_LALT, false);
    const std::vector<MessageType> expected = {MessageType::KeyDown,    MessageType::KeyUp,
                                               MessageType::SysKeyDown, MessageType::SysKeyDown,
                                               MessageType::SysKeyUp,   MessageType::SysKeyUp};
    EXPECT_EQ(messages(), expected);
}

}  // namespace
}  // namespace ch
