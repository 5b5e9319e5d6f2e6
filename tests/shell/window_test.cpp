#include "shell/window.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/keys.h"
#include "base/platform_headless.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "shell/game.h"
#include "shell/input.h"
#include "shell/startup.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace ch {
namespace {

// The game window on the headless platform over a small base folder with the title picture.
class WindowTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    HeadlessPlatform platform{dir.path() + "Ch"};
    Game game{platform};

    void SetUp() override {
        test::writeBaseFolder(dir.path(), true);
        game.paths = Paths::build(dir.path(), "Ch-1.dat");
        game.errorLog.setPath(game.paths.errorLog);
        makeFolders(game.paths);
        game.makeDisplay = [](Game& g) -> std::unique_ptr<Display> {
            return std::make_unique<MemoryDisplay>(g.frame, g.blocks);
        };
    }
    void press(uint32_t at, uint8_t key) {
        platform.schedule(at, InputEvent::keyDown(key));
        platform.schedule(at + 5, InputEvent::keyUp(key));
    }
};

TEST_F(WindowTest, KeysActOnReleaseAndF12EndsTheLoop) {
    GameApp app(game, "Ch");
    ASSERT_EQ(app.create(320, 240), 1);
    EXPECT_EQ(platform.windowTitle(), "Ch");
    EXPECT_FALSE(platform.cursorVisible());
    ASSERT_NE(app.currentScreen(), nullptr);

    const uint32_t t = platform.now() + 100;
    for (uint32_t i = 0; i < 5; ++i) {
        press(t + i * 20, Key::F11);
    }
    press(t + 200, Key::Backspace);
    press(t + 300, Key::PrintScreen);
    press(t + 400, Key::F12);
    EXPECT_EQ(runMainLoop(app), 0);

    EXPECT_EQ(app.brightnessStep(), 1) << "5, 6, 7, 8, then back to 1";
    EXPECT_FALSE(app.panelVisible());
    EXPECT_EQ(app.currentScreen(), nullptr);
    EXPECT_FALSE(platform.hasWindow());
    EXPECT_TRUE(platform.cursorVisible()) << "hidden twice, shown four times";
    EXPECT_EQ(test::readFile(dir.file("bmp/ch-0.bmp")).size(), 320u * 240u * 3u + 1078u);
}

TEST_F(WindowTest, TheTitleIsPresentedAtTheChosenBrightness) {
    GameApp app(game, "Ch");
    ASSERT_EQ(app.create(320, 240), 1);
    press(platform.now() + 50, Key::F12);
    runMainLoop(app);
    auto& display = static_cast<MemoryDisplay&>(*game.display);
    ASSERT_EQ(display.presentedFrame().size(), 320u * 240u);
    // The frame of the test picture is white; in 5-5-5 at brightness 4 that is 0x7FFF.
    EXPECT_EQ(display.presentedFrame()[0], 0x7FFF);
    EXPECT_GT(display.presentCount(), 0);
}

// The hurt palette of a hit tints what is shown: the transform runs from the palette the frame was drawn
// with to the one applied, not from the applied palette to itself.
TEST_F(WindowTest, TheHurtPaletteTintsThePresentedFrame) {
    GameApp app(game, "Ch");
    ASSERT_EQ(app.create(320, 240), 1);
    app.setDisplayPalette(HurtPalette(game.palette).data());
    press(platform.now() + 50, Key::F12);
    runMainLoop(app);
    auto& display = static_cast<MemoryDisplay&>(*game.display);
    ASSERT_EQ(display.presentedFrame().size(), 320u * 240u);
    // The white frame of the test picture, tinted: red stays full, green and blue lose a quarter.
    Palette white{};
    white.fill(63);
    const Palette hurt = HurtPalette(white);
    const uint16_t expected =
        static_cast<uint16_t>((hurt[0] >> 1) << 10 | (hurt[1] >> 1) << 5 | hurt[2] >> 1);
    EXPECT_EQ(display.presentedFrame()[0], expected);
    EXPECT_NE(expected, 0x7FFF);
}

// Records when it was stepped and whether the mouse was captured then.
class CountingScreen : public Screen {
  public:
    CountingScreen(Game& game, std::vector<uint32_t>& steps, bool& capturedWhileStepping)
        : Screen(game), steps_(steps), captured_(capturedWhileStepping) {}
    void step() override {
        steps_.push_back(static_cast<HeadlessPlatform&>(game_.platform).now());
        captured_ = captured_ && game_.platform.mouseCaptured();
    }

  private:
    std::vector<uint32_t>& steps_;
    bool& captured_;
};

TEST_F(WindowTest, NothingRunsWhileAnotherProgramHasTheFocus) {
    GameApp app(game, "Ch");
    ASSERT_EQ(app.create(320, 240), 1);
    std::vector<uint32_t> steps;
    bool captured = true;
    app.changeScreen([&] { return std::make_unique<CountingScreen>(game, steps, captured); });
    const uint32_t t = platform.now() + 100;
    platform.schedule(t, InputEvent{InputEvent::Kind::FocusLost});
    platform.schedule(t + 2000, InputEvent{InputEvent::Kind::FocusGained});
    press(t + 2500, Key::F12);
    runMainLoop(app);

    size_t during = 0;
    size_t after = 0;
    for (uint32_t s : steps) {
        during += (s > t + 10 && s < t + 2000) ? 1 : 0;
        after += s > t + 2000 ? 1 : 0;
    }
    EXPECT_EQ(during, 0u);
    EXPECT_GT(after, 0u);
    EXPECT_TRUE(captured) << "steps run only while the window has the focus and the mouse";
}

// Waits for key release inside its step, the way screens do between prompts.
class WaitingScreen : public Screen {
  public:
    WaitingScreen(Game& game, bool& deletedDuringStep)
        : Screen(game), deletedDuringStep_(deletedDuringStep) {}
    ~WaitingScreen() override { deletedDuringStep_ = deletedDuringStep_ || stepping_; }
    void step() override {
        stepping_ = true;
        waitForRelease(game_);
        stepping_ = false;
    }

  private:
    bool stepping_ = false;
    bool& deletedDuringStep_;
};

TEST_F(WindowTest, AQuitDuringAStepWaitsUntilTheStepHasReturned) {
    GameApp app(game, "Ch");
    ASSERT_EQ(app.create(320, 240), 1);
    bool deletedDuringStep = false;
    app.changeScreen([&] { return std::make_unique<WaitingScreen>(game, deletedDuringStep); });
    const uint32_t t = platform.now() + 50;
    platform.schedule(t, InputEvent::keyDown(Key::Up));  // keeps waitForRelease pumping messages
    press(t + 20, Key::F12);
    platform.schedule(t + 400, InputEvent::keyUp(Key::Up));
    EXPECT_EQ(runMainLoop(app), 0);
    EXPECT_FALSE(deletedDuringStep);
    EXPECT_EQ(app.currentScreen(), nullptr);
}

}  // namespace
}  // namespace ch
