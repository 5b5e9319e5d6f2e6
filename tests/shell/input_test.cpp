/*
 * Tests the shell's input readers against a headless platform. Events are scheduled at the
 * platform's current time, then `readMouseMovement` and `readCommand` turn them into a command
 * word, leaving side state in `game.input` and `game.state`. The fixture centres the cursor at
 * 159,119, and every read passes that same point as the centre. Timed cases move the platform
 * clock forward with `sleepMs` instead of waiting.
 */
#include "shell/input.h"

#include <gtest/gtest.h>

#include "base/keys.h"
#include "base/platform_headless.h"
#include "shell/game.h"

namespace ch {
namespace {

class InputTest : public ::testing::Test {
  protected:
    HeadlessPlatform platform{"/x/Ch"};
    Game game{platform};

    void SetUp() override {
        // Pitch step and horizon limits for the mouse-pitch case, set here because no level is
        // running to supply them.
        game.state.pitchStep = 6;
        game.state.highestShift = 80;
        game.state.lowestShift = -80;
        // The cursor starts on the centre each read uses, so only scheduled motion counts as
        // movement.
        platform.setCursorPos(159, 119);
    }
    // Scheduling at the current time makes the event visible to the very next read.
    void now(const InputEvent& event) { platform.schedule(platform.now(), event); }
    // One main-loop iteration's worth of input: the mouse read, then the command word.
    uint32_t read() {
        // The mouse is read before the command word because the word carries the mouse bits.
        readMouseMovement(game, 159, 119);
        return readCommand(game);
    }
};

TEST_F(InputTest, ADigitAloneMakesTheWord) {
    now(InputEvent::keyDown(Key::digit(3)));
    now(InputEvent::keyDown(Key::Up));
    now(InputEvent::motion(-7, 2));
    // The word is 0x400000 plus the digit, here 0x400003, with no bit from the Up key or the
    // motion in the same read.
    EXPECT_EQ(read(), 0x400000u + 3);
}

TEST_F(InputTest, HealthCheatWhileSAndTwoAreHeld) {
    int cheats = 0;
    game.input.onHealthCheat = [&cheats] { ++cheats; };
    now(InputEvent::keyDown(Key::letter('S')));
    now(InputEvent::keyDown(Key::digit(2)));
    now(InputEvent::keyDown(Key::Up));
    // The callback runs on each read while both keys are held, so two reads give two cheats.
    EXPECT_EQ(read(), 0u) << "only mouse bits, and the mouse did not move";
    EXPECT_EQ(read(), 0u);
    EXPECT_EQ(cheats, 2);
}

TEST_F(InputTest, CapsLockRunsWithoutAKeyHeld) {
    now(InputEvent::keyDown(Key::CapsLock));
    now(InputEvent::keyUp(Key::CapsLock));
    EXPECT_EQ(read(), Command::Run);
    EXPECT_EQ(game.input.runState, 1);
}

TEST_F(InputTest, PlusActsOnceOnRelease) {
    now(InputEvent::keyDown(Key::NumpadAdd));
    EXPECT_EQ(read() & Command::ViewLarger, 0u);
    EXPECT_EQ(read() & Command::ViewLarger, 0u);
    now(InputEvent::keyUp(Key::NumpadAdd));
    EXPECT_EQ(read() & Command::ViewLarger, Command::ViewLarger);
    EXPECT_EQ(read() & Command::ViewLarger, 0u);
}

TEST_F(InputTest, MouseTurnsMovesAndPitches) {
    now(InputEvent::motion(-3, 0));  // three pixels to the left
    EXPECT_EQ(read(), Command::TurnLeft | Command::MouseActivity);
    EXPECT_EQ(game.input.mouseDX, 8);
    EXPECT_EQ(game.input.mouseTurn, 2);
    EXPECT_EQ(platform.cursorPos().x, 159) << "the cursor goes back to the centre";

    // Right button held while walking: mostly vertical movement pitches the view instead of moving.
    now(InputEvent::buttonDown(false));
    now(InputEvent::motion(1, -20));
    const uint32_t pitched = read();
    EXPECT_EQ(pitched, Command::MouseActivity);
    EXPECT_GT(game.state.horizonShift, 0);
    EXPECT_GT(game.state.pitchAngle, 0);

    // Running with the right button held moves forward at speed 150.
    now(InputEvent::keyDown(Key::Shift));
    readCommand(game);  // the run state follows the keyboard of the previous read
    const uint32_t running = read();
    EXPECT_EQ(running & Command::MouseForward, Command::MouseForward);
    EXPECT_EQ(game.input.mouseSpeed, 150);
}

TEST_F(InputTest, WaitForReleaseGivesUpAfterThreeSeconds) {
    now(InputEvent::keyDown(Key::Up));
    const uint32_t start = platform.now();
    waitForRelease(game);
    const uint32_t waited = platform.now() - start;
    // Up stays held, so the wait runs to its three-second limit; the upper bound allows its
    // polling slack.
    EXPECT_GE(waited, 3000u);
    EXPECT_LT(waited, 3100u);
}

TEST_F(InputTest, MouseMovementEndsTheWaitAtOnce) {
    now(InputEvent::keyDown(Key::Up));
    now(InputEvent::motion(5, 0));
    readMouseMovement(game, 159, 119);
    const uint32_t start = platform.now();
    waitForRelease(game);
    EXPECT_LT(platform.now() - start, 100u);
}

TEST_F(InputTest, TwoRightReleasesWithinTwentyTicksRecentre) {
    // Puts the clock well away from its start before the first release.
    platform.sleepMs(10000);
    rightButtonReleased(game);
    // Ten ticks of 55 ms fall inside the twenty-tick window, so this second release asks for a
    // recentre.
    platform.sleepMs(55 * 10);
    rightButtonReleased(game);
    EXPECT_EQ(read() & Command::Recentre, Command::Recentre);
    // Thirty ticks lie past the window, so this release stands alone and sets no recentre.
    platform.sleepMs(55 * 30);
    rightButtonReleased(game);
    EXPECT_EQ(read() & Command::Recentre, 0u);
}

}  // namespace
}  // namespace ch
