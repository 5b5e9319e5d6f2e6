/*
 * Checks the headless platform, whose input comes from events scheduled on a virtual clock and
 * turns into queued messages, key and button state and cursor movement once the clock reaches
 * them. A Recorder handler captures what dispatchMessage delivers, and RuntimeFolder swaps
 * XDG_RUNTIME_DIR for one scope so the single-instance lock path can be checked against the
 * session folder and its fallback. The tests also pin the clock's rule of moving only on reads and
 * waits, the one-shot press memory of asyncKeyState, the toggles behind keyActive, and the counter
 * that decides whether the cursor is shown.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/platform_headless.h"
#include "support/temp_dir.h"

namespace ch {
namespace {

// Keeps a copy of every message it is handed and answers 7, so a test can tell that the result of
// dispatchMessage came from this handler.
class Recorder : public MessageHandler {
  public:
    std::vector<Message> seen;
    int32_t windowProc(const Message& message) override {
        seen.push_back(message);
        return 7;
    }
};

// Sets XDG_RUNTIME_DIR for one test and puts the old value back.
class RuntimeFolder {
  public:
    // The current value is saved before it is overwritten so the destructor can put it back; a
    // null value unsets the variable instead of setting it.
    explicit RuntimeFolder(const char* value) {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
            old_ = old;
        }
        value != nullptr ? setenv("XDG_RUNTIME_DIR", value, 1) : unsetenv("XDG_RUNTIME_DIR");
    }
    // With nothing saved the variable is unset, so a run that started without it also ends without
    // it.
    ~RuntimeFolder() { old_ ? setenv("XDG_RUNTIME_DIR", old_->c_str(), 1) : unsetenv("XDG_RUNTIME_DIR"); }

  private:
    // Empty only when the variable was unset at construction; a variable set to an empty string is
    // saved as an empty string.
    std::optional<std::string> old_;
};

// The two copies have different executable paths but share one runtime folder, so the lock path
// depends on the folder alone, and the second acquire fails while the first holds the lock.
TEST(SingleInstance, CopiesStartedFromDifferentFoldersShareTheUsersLock) {
    test::TempDir runtime;
    HeadlessPlatform first("/games/one/Ch");
    HeadlessPlatform second("/elsewhere/two/Ch");
    first.setUserRuntimeFolder(runtime.path());
    second.setUserRuntimeFolder(runtime.path());
    EXPECT_EQ(first.instanceLockPath(), runtime.file("cinderhold.lock"));
    ASSERT_TRUE(first.acquireSingleInstance());
    EXPECT_FALSE(second.acquireSingleInstance());
}

TEST(SingleInstance, TheRuntimeFolderIsTheSessionsOrElseTmp) {
    test::TempDir runtime;
    HeadlessPlatform platform("/games/one/Ch");
    {
        const RuntimeFolder session(runtime.path().c_str());
        // The qualified call runs the Platform version itself, bypassing any override in
        // HeadlessPlatform, so it reads the environment set just above.
        EXPECT_EQ(platform.Platform::userRuntimeFolder(), runtime.path());
    }
    // Unset, empty, relative and nonexistent values are all refused and give an empty folder.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/folder", "/no/such/folder"}) {
        const RuntimeFolder session(value);
        EXPECT_EQ(platform.Platform::userRuntimeFolder(), "") << (value ? value : "unset");
    }
    // An empty runtime folder sends the lock to /tmp, with the user id in the name so separate
    // users get separate locks.
    platform.setUserRuntimeFolder("");
    EXPECT_EQ(platform.instanceLockPath(), "/tmp/cinderhold-" + std::to_string(getuid()) + ".lock");
}

// Repeated now() calls return the same time.
TEST(HeadlessClock, MovesOnlyWhenReadOrWaitedOn) {
    HeadlessPlatform platform("/x/Ch");
    const uint32_t t0 = platform.now();
    EXPECT_EQ(platform.now(), t0);
    // Each clockMs or upTimeMs read advances the clock, so the second read is later; sleepMs then
    // adds exactly its argument, e.g. 1000 becomes 1055.
    const uint32_t first = platform.clockMs();
    const uint32_t second = platform.upTimeMs();
    EXPECT_GT(second, first);
    platform.sleepMs(55);
    EXPECT_EQ(platform.now(), second + 55);
}

TEST(MessageQueue, PeekGetPostAndDispatch) {
    HeadlessPlatform platform("/x/Ch");
    Recorder window;
    platform.setMessageHandler(&window);
    Message m;
    EXPECT_FALSE(platform.peekMessage(m, false));

    // Messages queue in posting order, Command ahead of Quit.
    platform.postMessage(MessageType::Command, 1);
    platform.postMessage(MessageType::Quit, 0);
    ASSERT_TRUE(platform.peekMessage(m, false));
    EXPECT_EQ(m.type, MessageType::Command);
    ASSERT_TRUE(platform.peekMessage(m, true));  // still the same message: the first peek left it
    EXPECT_EQ(m.type, MessageType::Command);
    // The message goes to the handler set above, and its 7 comes back.
    EXPECT_EQ(platform.dispatchMessage(m), 7);
    ASSERT_EQ(window.seen.size(), 1u);
    EXPECT_EQ(window.seen[0].wParam, 1u);
    platform.getMessage(m);
    EXPECT_EQ(m.type, MessageType::Quit);
}

TEST(MessageQueue, GetWaitsForTheNextScriptedEvent) {
    HeadlessPlatform platform("/x/Ch");
    platform.schedule(500, InputEvent::keyDown(Key::F12));
    Message m;
    // With nothing queued, getMessage moves the virtual clock forward to the next scheduled event,
    // so afterwards now() is at least 500.
    platform.getMessage(m);
    EXPECT_EQ(m.type, MessageType::KeyDown);
    EXPECT_EQ(m.wParam, Key::F12);
    EXPECT_GE(platform.now(), 500u);
}

TEST(Keyboard, AsynchronousStateRemembersAPressUntilAskedOnce) {
    HeadlessPlatform platform("/x/Ch");
    platform.schedule(10, InputEvent::keyDown(Key::Up));
    platform.schedule(10, InputEvent::keyUp(Key::Up));
    platform.schedule(10, InputEvent::keyDown(Key::Left));
    // Sleeping to 20 makes all three events scheduled at 10 due.
    platform.sleepMs(20);
    // Up went down and up before the query, so only the remembered press answers true, and this
    // query uses it up.
    EXPECT_TRUE(platform.asyncKeyState(Key::Up)) << "a tap between two queries is seen once";
    EXPECT_FALSE(platform.asyncKeyState(Key::Up));
    EXPECT_TRUE(platform.asyncKeyState(Key::Left));
    EXPECT_TRUE(platform.asyncKeyState(Key::Left)) << "a held key stays down";
    EXPECT_FALSE(platform.asyncKeyState(Key::Right));
}

TEST(Keyboard, TogglesFlipAtEveryPressAndClearingForgetsThem) {
    HeadlessPlatform platform("/x/Ch");
    // Events at time 0 are already due when keyActive is called.
    platform.schedule(0, InputEvent::keyDown(Key::Escape));
    platform.schedule(0, InputEvent::keyUp(Key::Escape));
    EXPECT_TRUE(platform.keyActive(Key::Escape)) << "released but toggled on";
    platform.clearKeyboardState();
    EXPECT_FALSE(platform.keyActive(Key::Escape));

    // Scheduling at now() makes each event due at once.
    platform.schedule(platform.now(), InputEvent::keyDown(Key::CapsLock));
    platform.schedule(platform.now(), InputEvent::keyUp(Key::CapsLock));
    EXPECT_TRUE(platform.keyActive(Key::CapsLock));
    platform.schedule(platform.now(), InputEvent::keyDown(Key::CapsLock));
    platform.schedule(platform.now(), InputEvent::keyUp(Key::CapsLock));
    EXPECT_FALSE(platform.keyActive(Key::CapsLock)) << "the second press toggles it off";

    platform.schedule(platform.now(), InputEvent::keyDown(Key::Shift));
    EXPECT_TRUE(platform.keyActive(Key::Shift));
    // Clearing resets the state keyActive reads, but not the held state that asyncKeyState still
    // reports.
    platform.clearKeyboardState();
    EXPECT_FALSE(platform.keyActive(Key::Shift)) << "clearing zeroes held keys too";
    EXPECT_TRUE(platform.asyncKeyState(Key::Shift)) << "the asynchronous state still sees the held key";
}

// While Alt is held, Alt itself and keys pressed with it arrive as SysKey messages, Alt's own
// release included; the lone F11 release after Alt is up is a plain KeyUp.
TEST(Keyboard, KeysWithAltHeldArriveAsSystemKeys) {
    HeadlessPlatform platform("/x/Ch");
    platform.schedule(0, InputEvent::keyDown(Key::Alt));
    platform.schedule(0, InputEvent::keyDown(Key::F12));
    platform.schedule(0, InputEvent::keyUp(Key::F12));
    platform.schedule(0, InputEvent::keyUp(Key::Alt));
    platform.schedule(0, InputEvent::keyUp(Key::F11));
    std::vector<MessageType> types;
    Message m;
    while (platform.peekMessage(m, true)) {
        types.push_back(m.type);
    }
    const std::vector<MessageType> expected = {MessageType::SysKeyDown, MessageType::SysKeyDown,
                                               MessageType::SysKeyUp, MessageType::SysKeyUp,
                                               MessageType::KeyUp};
    EXPECT_EQ(types, expected);
}

TEST(Mouse, MotionMovesTheCursorAndButtonsAreKeys) {
    HeadlessPlatform platform("/x/Ch");
    // Motion adds to the set position: 159 - 3 = 156 and 119 + 4 = 123. buttonDown(false) is the
    // right button, and each event also queues a message, motion first.
    platform.setCursorPos(159, 119);
    platform.schedule(0, InputEvent::motion(-3, 4));
    platform.schedule(0, InputEvent::buttonDown(false));
    const CursorPoint p = platform.cursorPos();
    EXPECT_EQ(p.x, 156);
    EXPECT_EQ(p.y, 123);
    EXPECT_TRUE(platform.asyncKeyState(Key::RightButton));
    EXPECT_FALSE(platform.asyncKeyState(Key::LeftButton));
    Message m;
    ASSERT_TRUE(platform.peekMessage(m, true));
    EXPECT_EQ(m.type, MessageType::MouseMove);
    ASSERT_TRUE(platform.peekMessage(m, true));
    EXPECT_EQ(m.type, MessageType::RightDown);
}

TEST(Cursor, ShowAndHideMoveACounter) {
    HeadlessPlatform platform("/x/Ch");
    EXPECT_TRUE(platform.cursorVisible());
    // The counter starts at 0 and each hide takes one off, so two hides need two shows before the
    // cursor is visible again at 0.
    EXPECT_EQ(platform.showCursor(false), -1);
    EXPECT_FALSE(platform.cursorVisible());
    EXPECT_EQ(platform.showCursor(false), -2);
    EXPECT_EQ(platform.showCursor(true), -1);
    EXPECT_FALSE(platform.cursorVisible());
    EXPECT_EQ(platform.showCursor(true), 0);
    EXPECT_TRUE(platform.cursorVisible());
}

}  // namespace
}  // namespace ch
