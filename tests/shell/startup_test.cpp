/*
 * Drives the game's start-up and its error handler against a headless platform in a fresh
 * temporary game folder. Each fixture test calls runGame with a MemoryDisplay as the screen, then
 * checks what the platform captured (message boxes, cursor, window) and what reached disk: the
 * made folders, the error log and the settings file. The last two tests call runUnderErrorHandler
 * directly on a hand-built Game to see how a raised error and any other exception are logged and
 * shown.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "base/keys.h"
#include "base/platform_headless.h"
#include "graphics/display.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace ch {
namespace {

// Members are initialised in declaration order, and this relies on it: base is built from dir, and
// the platform's name from base. base ends in a slash, so every path below is plain concatenation.
class StartupTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    std::string base = dir.file("game/");
    HeadlessPlatform platform{base + "Ch"};

    // Runs the whole start-up with a factory that gives the game a MemoryDisplay over its own
    // frame and blocks. Every test expects 0 back, whether the run ended normally or through an
    // error.
    int run() {
        return runGame(platform, [](Game& game) -> std::unique_ptr<Display> {
            return std::make_unique<MemoryDisplay>(game.frame, game.blocks);
        });
    }

    // Only the data folder exists before a run, which lets the first test show that a refused
    // start creates nothing.
    void SetUp() override { std::filesystem::create_directories(base + "data"); }
    size_t entriesInBase() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(base), {}));
    }
};

TEST_F(StartupTest, WithoutSettingsFileRefusesToStartAndCreatesNothing) {
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(platform.messageBoxes().size(), 1u);
    const CapturedMessageBox& box = platform.messageBoxes()[0];
    EXPECT_EQ(box.text, "Run Setup for select video mode");
    EXPECT_EQ(box.caption, "Information");
    EXPECT_EQ(box.icon, MessageBoxIcon::Error);
    EXPECT_FALSE(box.ownedByWindow);
    EXPECT_EQ(entriesInBase(), 1u) << "only the data folder the test made";
}

TEST_F(StartupTest, InstallOtherThan12RefusesToStart) {
    test::writeFile(base + "data/ch.ini", "[Ch]\nInstall=11\n");
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(platform.messageBoxes().size(), 1u);
    EXPECT_EQ(platform.messageBoxes()[0].text, "Run Setup for select video mode");
    // A refused start leaves the file byte for byte as written, unlike the archive test, where
    // Win=6 is written back.
    EXPECT_EQ(test::readFile(base + "data/ch.ini"), "[Ch]\nInstall=11\n");
}

TEST_F(StartupTest, WithoutTheArchiveTheErrorIsShownAndLoggedTwice) {
    // CRLF endings, a comment line and a second section, so the test can show they all survive the
    // write-back that adds Win=6 at the end of [Ch].
    test::writeFile(base + "data/ch.ini", "[Ch]\r\nInstall=12\r\nVideo=3\r\n; mine\r\n[Other]\r\nA=b\r\n");
    EXPECT_EQ(run(), 0);
    for (const char* folder : {"bmp", "test", "error", "save"}) {
        EXPECT_TRUE(std::filesystem::is_directory(base + folder)) << folder;
    }
    const std::string text = "\nFile open error " + base + "data/ch-1.dat";
    ASSERT_EQ(platform.messageBoxes().size(), 1u);
    EXPECT_EQ(platform.messageBoxes()[0].text, text);
    EXPECT_EQ(platform.messageBoxes()[0].caption, "Exception !");
    EXPECT_TRUE(platform.messageBoxes()[0].ownedByWindow);
    // The shown text already starts with a line feed, and the log puts each of its two copies
    // after one more, so each copy is preceded by two line feeds.
    EXPECT_EQ(test::readFile(base + "error/error.txt"), "\n" + text + "\n" + text);
    EXPECT_TRUE(platform.cursorVisible());
    EXPECT_FALSE(platform.hasWindow());
    // The application is still torn down in order, so the view size goes back into the file.
    EXPECT_EQ(test::readFile(base + "data/ch.ini"),
              "[Ch]\r\nInstall=12\r\nVideo=3\r\n; mine\r\nWin=6\r\n[Other]\r\nA=b\r\n");
}

// A scheduled F12 press and release ends a normal run: no box, no error log, window gone, cursor
// shown and the view size saved.
TEST_F(StartupTest, APlayableStartRunsUntilF12) {
    test::writeBaseFolder(base, true);
    platform.schedule(200, InputEvent::keyDown(Key::F12));
    platform.schedule(210, InputEvent::keyUp(Key::F12));
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(platform.messageBoxes().empty());
    EXPECT_FALSE(platform.hasWindow());
    EXPECT_TRUE(platform.cursorVisible());
    EXPECT_FALSE(test::pathExists(base + "error/error.txt"));
    EXPECT_NE(test::readFile(base + "data/ch.ini").find("Win=6\r\n"), std::string::npos);
}

TEST_F(StartupTest, AnErrorWhileAScreenShowsEndsCleanly) {
    // The test archive has no menu picture: opening the menu from the title fails inside the screen's step,
    // and the title screen is still current when the application is torn down.
    test::writeBaseFolder(base, true);
    platform.schedule(200, InputEvent::keyDown(Key::Enter));
    platform.schedule(210, InputEvent::keyUp(Key::Enter));
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(platform.messageBoxes().size(), 1u);
    const std::string text = platform.messageBoxes()[0].text;
    EXPECT_NE(text.find("MENU_SP"), std::string::npos) << text;
    EXPECT_EQ(test::readFile(base + "error/error.txt"), "\n" + text + "\n" + text);
    EXPECT_FALSE(platform.hasWindow());
    EXPECT_TRUE(platform.cursorVisible());
    EXPECT_NE(test::readFile(base + "data/ch.ini").find("Win=6\r\n"), std::string::npos);
}

TEST_F(StartupTest, AWindowThatCannotBeMadeEndsTheRunQuietly) {
    test::writeBaseFolder(base, true);
    // With window creation refused the run ends without any box, yet the view size is still
    // written to the settings file.
    platform.refuseWindows(true);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(platform.messageBoxes().empty());
    EXPECT_NE(test::readFile(base + "data/ch.ini").find("Win=6"), std::string::npos);
}

TEST_F(StartupTest, ASecondCopyEndsAtOnceWithoutAWord) {
    test::writeFile(base + "data/ch.ini", "[Ch]\nInstall=12\n");
    // A second platform with the same name takes the single-instance lock first, so the fixture's
    // run is the second copy.
    HeadlessPlatform first(base + "Ch");
    ASSERT_TRUE(first.acquireSingleInstance());
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(platform.messageBoxes().empty());
    EXPECT_FALSE(std::filesystem::exists(base + "bmp")) << "the second copy must not go on with the start";
    EXPECT_EQ(test::readFile(base + "data/ch.ini"), "[Ch]\nInstall=12\n");
}

TEST_F(StartupTest, AnErrorIsLoggedTwiceAndShownOverTheGameWindow) {
    makeFolders(Paths::build(base, "Ch-1.dat"));
    Game game(platform);
    game.paths = Paths::build(base, "Ch-1.dat");
    game.errorLog.setPath(game.paths.errorLog);
    // Hidden first, so the check below shows the handler makes the cursor visible again.
    platform.showCursor(false);

    const int code = runUnderErrorHandler(
        game, [&]() -> int { raiseError(game.errorLog, messageText(Msg::FileOpenError), "x"); });

    EXPECT_EQ(code, 0);
    EXPECT_EQ(test::readFile(game.paths.errorLog), "\n\nFile open error x\n\nFile open error x");
    ASSERT_EQ(platform.messageBoxes().size(), 1u);
    EXPECT_EQ(platform.messageBoxes()[0].text, "\nFile open error x");
    EXPECT_EQ(platform.messageBoxes()[0].caption, "Exception !");
    EXPECT_TRUE(platform.messageBoxes()[0].ownedByWindow);
    EXPECT_TRUE(platform.cursorVisible());
}

TEST_F(StartupTest, AnythingElseThrownIsAnUnknownError) {
    makeFolders(Paths::build(base, "Ch-1.dat"));
    Game game(platform);
    game.paths = Paths::build(base, "Ch-1.dat");
    game.errorLog.setPath(game.paths.errorLog);

    // An exception that is not a raised game error, here std::runtime_error, is logged once as
    // Unknown error! and shown under the caption Error !.
    EXPECT_EQ(runUnderErrorHandler(game, []() -> int { throw std::runtime_error("boom"); }), 0);
    EXPECT_EQ(test::readFile(game.paths.errorLog), "\nUnknown error!");
    ASSERT_EQ(platform.messageBoxes().size(), 1u);
    EXPECT_EQ(platform.messageBoxes()[0].text, "Unknown error!");
    EXPECT_EQ(platform.messageBoxes()[0].caption, "Error !");
}

}  // namespace
}  // namespace ch
