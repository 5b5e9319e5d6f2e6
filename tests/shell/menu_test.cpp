/*
 * Drives the game from its title screen on the built data through a headless harness, pressing
 * keys and stepping frames, and checks what the menu leads to: cursor wrapping, mouse motion held
 * back after a key, help and quit, music entries, demo recording and playback, and checkpoint save
 * and continue. MenuTest builds the harness from settings text and installs a music-device factory
 * that keeps a pointer to the device it makes, so tests can read its recorded calls or see that
 * none was made. Its helpers open the menu from the title and pick items by pressing Down until
 * the zero-based selection matches. CheckpointTest copies level 1 as level 2, so finishing the
 * first level writes a save that the second level and the menu's second item read back. Error
 * cases run under the error handler and read the message boxes the headless platform collected.
 */
#include "shell/menu_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/little_endian.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "shell/checkpoint.h"
#include "shell/demo.h"
#include "shell/level_screen.h"
#include "shell/startup.h"
#include "sound/music_device.h"
#include "support/errors.h"
#include "support/full_disk.h"
#include "support/game_harness.h"

namespace ch {
namespace {

// The game from its title on the built data, with a music device that records what it is told.
class MenuTest : public ::testing::Test {
  protected:
    // Subclasses pass their own settings text in place of these defaults, which allow one demo and
    // turn music on.
    explicit MenuTest(std::string_view settings = "MaxDemo=1\nVolumeMusic=1\n")
        : h(CH_BUILT_DATA_DIR, settings) {
        // The factory is installed before start(), so the game uses it whenever it makes a music
        // device; music stays null if the game never calls it, and SilentMenuTest relies on that.
        h.game.makeMusicDevice = [this](Game&) -> std::unique_ptr<MusicDevice> {
            auto device = std::make_unique<HeadlessMusicDevice>();
            // Ownership moves to the game with the returned unique_ptr; the raw pointer is kept
            // only to read the recorded calls.
            music = device.get();
            return device;
        };
    }

    test::GameHarness h;
    Game& game = h.game;
    HeadlessMusicDevice* music = nullptr;

    // Both casts give null when the current screen is of another kind, which is how tests tell
    // which screen is showing.
    MenuScreen* menu() const { return dynamic_cast<MenuScreen*>(h.app->currentScreen()); }
    LevelScreen* level() const { return dynamic_cast<LevelScreen*>(h.app->currentScreen()); }
    // Zero-based, while choose() takes a one-based item number.
    int32_t selected() const { return game.menu.selected; }
    void openTheMenu() {
        h.press(Key::Enter);
        // Waits at most 10 steps for the title to give way to the menu mode; an ASSERT here
        // returns only from this helper.
        ASSERT_TRUE(h.stepUntil([&] { return menu() != nullptr && menu()->menuMode == MenuMode::Menu; }, 10));
    }
    // Moves the cursor to the item (1-based) with Down and chooses it with Enter.
    void choose(int32_t item) {
        // Relies on Down wrapping from the last item to the first, so any of the six items is
        // reached; a number outside one to six would never match.
        while (selected() != item - 1) {
            h.press(Key::Down);
            h.steps(2);
        }
        h.press(Key::Enter);
        // Three steps give the chosen item time to change screens before the caller checks.
        h.steps(3);
    }
};

// Six items: Up from index 0 lands on index 5, and Down from 5 wraps back to 0.
TEST_F(MenuTest, TheCursorWrapsRoundAndEnterStartsANewGame) {
    h.start();
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->menuMode, MenuMode::Title);
    openTheMenu();
    EXPECT_EQ(selected(), 0);
    h.press(Key::Up);
    h.steps(2);
    EXPECT_EQ(selected(), 5) << "Up from the first item selects the last";
    h.press(Key::Down);
    h.steps(2);
    EXPECT_EQ(selected(), 0) << "Down from the last selects the first";
    h.press(Key::Escape);
    h.steps(2);
    EXPECT_EQ(menu()->menuMode, MenuMode::Menu) << "Esc does not leave the menu";

    // Enter on the first item shows the NewGame mode for one step, and two more steps reach the
    // level screen at level 1 with no demo.
    h.press(Key::Enter);
    h.steps(1);
    EXPECT_EQ(menu()->menuMode, MenuMode::NewGame);
    h.steps(2);
    ASSERT_NE(level(), nullptr);
    EXPECT_EQ(game.state.levelNumber, 1);
    EXPECT_EQ(game.state.demoMode, DemoMode::None);
}

// Down moves the cursor to index 1; the same small upward motion is then ignored inside the 500 ms
// after the key and obeyed after it.
TEST_F(MenuTest, AMouseMovementRightAfterAKeyDoesNotMoveTheCursor) {
    h.start();
    openTheMenu();
    h.press(Key::Down);
    h.steps(2);
    ASSERT_EQ(selected(), 1);
    // Forward (up the screen) by a few pixels, within the 500 ms after the key.
    h.platform.schedule(h.platform.now(), InputEvent::motion(0, -6));
    h.steps(2);
    EXPECT_EQ(selected(), 1);
    // 600 ms puts the next motion past the 500 ms window, so it moves the cursor from 1 to 0.
    h.platform.sleepMs(600);
    h.platform.schedule(h.platform.now(), InputEvent::motion(0, -6));
    h.steps(2);
    EXPECT_EQ(selected(), 0);
}

// Item 4 opens the help screen, which stays on Enter and returns to the menu mode on Escape; item
// 6 ends the run.
TEST_F(MenuTest, HelpShowsItsPictureUntilEscAndTheLastItemQuits) {
    h.start();
    openTheMenu();
    choose(4);
    ASSERT_NE(dynamic_cast<HelpScreen*>(h.app->currentScreen()), nullptr);
    h.press(Key::Enter);
    h.steps(3);
    EXPECT_NE(dynamic_cast<HelpScreen*>(h.app->currentScreen()), nullptr) << "Enter only draws it again";
    h.press(Key::Escape);
    h.steps(3);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->menuMode, MenuMode::Menu);

    choose(6);
    EXPECT_TRUE(h.ended);
}

TEST_F(MenuTest, TheMenuAndTheLevelPlayTheirMusicEntries) {
    h.start();
    ASSERT_NE(music, nullptr);
    openTheMenu();
    choose(1);
    h.steps(2);
    ASSERT_NE(level(), nullptr);
    std::vector<DiscPosition> starts;
    int closes = 0;
    // Collects the disc position each Play call started from and counts Close calls over all
    // recorded calls.
    for (const auto& call : music->calls()) {
        if (call.command == HeadlessMusicDevice::Command::Play) {
            starts.push_back(call.from);
        }
        closes += call.command == HeadlessMusicDevice::Command::Close ? 1 : 0;
    }
    // Exactly two Play calls, so neither the menu nor the level may start its music a second time.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].track, 1) << "entry 0, the menu's";
    EXPECT_EQ(starts[1].track, 2) << "entry 1, level 1's";
    EXPECT_EQ(closes, 1) << "the menu closed the device when it went";
}

class SilentMenuTest : public MenuTest {
  protected:
    // This text replaces the defaults, so MaxDemo is not set here and Debug is on.
    SilentMenuTest() : MenuTest("VolumeMusic=0\nDebug=1\n") {}
};

TEST_F(SilentMenuTest, VolumeMusicZeroNeverOpensTheDevice) {
    h.start();
    openTheMenu();
    choose(1);
    h.steps(2);
    ASSERT_NE(level(), nullptr);
    EXPECT_EQ(music, nullptr) << "no device was even made";
    // Even with Debug on, entering the level with music off raised no message box.
    EXPECT_TRUE(h.platform.messageBoxes().empty());
}

// A recording from the menu (item 1 with Shift held) and its playback.
TEST_F(MenuTest, ARecordedDemoHoldsItsWordsAndPlaysBackToTheTitle) {
    // Shift held while Enter picks item 1 starts a recording of demo 1 in place of a new game.
    h.start();
    openTheMenu();
    h.keyDown(Key::Shift);
    h.press(Key::Enter);
    h.steps(3);
    h.keyUp(Key::Shift);
    ASSERT_NE(level(), nullptr);
    ASSERT_EQ(game.state.demoMode, DemoMode::Recording);
    EXPECT_EQ(game.state.levelNumber, 1) << "the demo number";

    // Up held for 20 steps and Left held for 15 give the 20 Forward and 15 TurnLeft words counted
    // below.
    h.steps(10);
    h.keyDown(Key::Up);
    h.steps(20);
    h.keyUp(Key::Up);
    h.press(Key::Escape);  // "EXIT?", answered with Esc: play on
    h.steps(4);
    h.press(Key::Escape);
    h.steps(3);
    h.keyDown(Key::Left);
    h.steps(15);
    h.keyUp(Key::Left);
    h.steps(5);
    // This Escape opens the prompt again; the Enter below answers it and leaves the level.
    h.press(Key::Escape);
    h.steps(2);
    h.press(Key::Enter);  // leave: the recording is saved
    h.steps(3);
    ASSERT_NE(menu(), nullptr);

    // 65536 bytes hold 16384 little-endian 32-bit words, read back one by one.
    const std::string bytes = test::readFile(h.dir.file("data/rec1.cmd"));
    ASSERT_EQ(bytes.size(), 65536u);
    std::vector<uint32_t> words;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        words.push_back(getU32(reinterpret_cast<const uint8_t*>(bytes.data() + i)));
    }
    // The first 0x80000000 word ends the recording, and every word after it must be zero.
    const auto marker = std::find(words.begin(), words.end(), 0x80000000u);
    ASSERT_NE(marker, words.end());
    EXPECT_TRUE(std::all_of(marker + 1, words.end(), [](uint32_t w) { return w == 0; }));
    const std::vector<uint32_t> recorded(words.begin(), marker);
    // The held keys alone give 35 words; the range allows for the other stepped frames around
    // them.
    EXPECT_GE(recorded.size(), 50u);
    EXPECT_LE(recorded.size(), 60u);
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), Command::Forward), 20);
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), Command::TurnLeft), 15);
    // No word carries the Escape bit, so the keys that opened and answered the prompts did not
    // reach the recording.
    EXPECT_TRUE(std::none_of(recorded.begin(), recorded.end(),
                             [](uint32_t w) { return (w & Command::Escape) != 0; }));

    // Played back (item 3; MaxDemo is 1, so it is demo 1 again), it walks and turns as recorded and ends on
    // the marker at the title.
    choose(3);
    ASSERT_NE(level(), nullptr);
    ASSERT_EQ(game.state.demoMode, DemoMode::Playback);
    // The starting placement is compared with the last one to show the playback walked and turned.
    const Placement start = game.level.player->placement;
    Placement last = start;
    // last is read before each step, so it holds the placement from the final frame while the
    // level screen was still current; the loop stops after 200 steps at most.
    for (int i = 0; i < 200 && level() != nullptr; ++i) {
        last = game.level.player->placement;
        h.steps(1);
    }
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->menuMode, MenuMode::Title);
    EXPECT_NE(last.z, start.z);
    EXPECT_NE(last.heading, start.heading);
}

// A demo file is outside input: its "+" words widen the view while it plays, but the player's own view
// size (written back at exit) stays as it was.
TEST_F(MenuTest, ADemosViewKeysDoNotBecomeThePlayersViewSize) {
    // Builds a 65536-byte demo by hand: words 0 to 39 alternate ViewLarger and 0, giving 20
    // ViewLarger words.
    std::string bytes(65536, '\0');
    for (size_t i = 0; i < 40; ++i) {
        putU32(reinterpret_cast<uint8_t*>(bytes.data() + 4 * i), i % 2 == 0 ? Command::ViewLarger : 0u);
    }
    // Word 40 is Restart, and every word after it stays zero.
    putU32(reinterpret_cast<uint8_t*>(bytes.data() + 4 * 40), Command::Restart);
    test::writeFile(h.dir.file("data/rec1.cmd"), bytes);
    h.start();
    // The player's view size is read after start() and before the demo plays, for the check at the
    // end.
    const int32_t before = game.settings.viewSize;
    openTheMenu();
    choose(3);
    ASSERT_NE(level(), nullptr);
    int16_t widest = 0;
    // Tracks the widest running view size over at most 100 steps while the level screen is
    // current.
    for (int i = 0; i < 100 && level() != nullptr; ++i) {
        widest = std::max(widest, game.state.runningViewSize);
        h.steps(1);
    }
    EXPECT_GT(widest, 8) << "the demo's words did widen its view";
    EXPECT_EQ(game.settings.viewSize, before);
}

// The run bit counts as the item is chosen, however Shift and Enter overlap, and with Caps Lock on.
TEST(MenuRunBit, NewGameWithShiftOrCapsLockRecordsADemo) {
    // Each case holds a name for the trace and the key sequence that chooses the first item.
    struct Case {
        const char* name;
        std::function<void(test::GameHarness&)> choose;
    };
    const Case cases[] = {
        {"Shift down before Enter, up with it",
         [](test::GameHarness& h) {
             h.keyDown(Key::Shift);
             h.steps(1);
             h.press(Key::Enter);
             // The key-up is scheduled 8 ms ahead, so Shift is still down when Enter arrives and
             // rises just after it.
             h.platform.schedule(h.platform.now() + 8, InputEvent::keyUp(Key::Shift));
         }},
        {"Shift tapped with Enter",
         [](test::GameHarness& h) {
             h.press(Key::Shift);
             h.press(Key::Enter);
         }},
        {"Shift held on after Enter",
         [](test::GameHarness& h) {
             h.press(Key::Enter);
             h.keyDown(Key::Shift);
             // Shift goes down only after Enter was pressed and is released 300 ms later, so this
             // case needs the run bit to be read as the item is chosen, not as Enter arrives.
             h.platform.schedule(h.platform.now() + 300, InputEvent::keyUp(Key::Shift));
         }},
        {"Caps Lock turned on with Enter",
         [](test::GameHarness& h) {
             h.press(Key::CapsLock);
             h.press(Key::Enter);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh harness for each case keeps Caps Lock, Shift and demo state from carrying into
        // the next case.
        test::GameHarness h(CH_BUILT_DATA_DIR, "MaxDemo=1\n");
        h.start();
        const auto menu = [&h] { return dynamic_cast<MenuScreen*>(h.app->currentScreen()); };
        h.press(Key::Enter);
        ASSERT_TRUE(h.stepUntil([&] { return menu() != nullptr && menu()->menuMode == MenuMode::Menu; }, 10));
        c.choose(h);
        // The menu screen going away within 10 steps shows that the item was chosen.
        ASSERT_TRUE(h.stepUntil([&] { return menu() == nullptr; }, 10));
        EXPECT_EQ(h.game.state.demoMode, DemoMode::Recording);
    }
}

// During playback, pressing Q, which is not a game key, ends the demo; the later Right key does
// not start anything.
TEST_F(MenuTest, AnyKeyDuringADemoReturnsToTheMenu) {
    h.start();
    openTheMenu();
    choose(3);
    ASSERT_NE(level(), nullptr);
    ASSERT_EQ(game.state.demoMode, DemoMode::Playback);
    h.steps(5);
    h.press(Key::letter('Q'));  // not a key of the game: it still ends the demo
    h.keyDown(Key::Right);
    h.steps(2);
    h.keyUp(Key::Right);
    h.steps(2);
    ASSERT_NE(menu(), nullptr);
    // A key ends the demo in the menu mode, while a demo that plays to its end returns to the
    // title.
    EXPECT_EQ(menu()->menuMode, MenuMode::Menu);
}

// Two levels: finishing the first writes the checkpoint the second (and the menu's second item) read.
class CheckpointTest : public MenuTest {
  protected:
    CheckpointTest() : MenuTest("MaxLevel=2\n") {
        // Level 2 is written as a byte copy of level 1, so both levels play the same way.
        test::writeFile(h.dir.file("data/level2.lv"), test::readFile(h.dir.file("data/level1.lv")));
    }

    PlayerObject& player() const { return *game.level.player; }
    std::string save() const { return test::readFile(h.dir.file("save/ch.sav")); }
    // Reads the whole save file again on each call and decodes a little-endian signed 32-bit value
    // at the given byte offset.
    int32_t savedInt(size_t offset) const {
        return getS32(reinterpret_cast<const uint8_t*>(save().data() + offset));
    }
    // Reaches the level's exit and answers the closing prompt.
    void finishLevel() {
        // Waits at most 20 steps for phase 6, then at most 5 for the closing prompt, and answers
        // it with Enter.
        ASSERT_TRUE(h.stepUntil([&] { return game.state.phase == 6; }, 20));
        player().give(1000, 1);
        ASSERT_TRUE(h.stepUntil([&] { return game.prompt.open; }, 5));
        h.press(Key::Enter);
        h.steps(4);
    }
};

TEST_F(CheckpointTest, FinishingALevelCarriesTheEquipmentIntoTheNextAndTheMenuContinuesIt) {
    h.start();
    openTheMenu();
    choose(1);
    h.steps(2);
    ASSERT_NE(level(), nullptr);
    // The health change below makes the saved health 80, as checked from the file.
    player().give(2, 150);  // maximum health 150
    player().give(0, -70);
    finishLevel();

    // The save holds exactly SaveRecord::kBytes bytes: level at offset 0, sublevel at 4, health at
    // 8 and maximum health at 12.
    ASSERT_EQ(save().size(), SaveRecord::kBytes);
    EXPECT_EQ(savedInt(0), 2) << "the level to play next";
    EXPECT_EQ(savedInt(4), 1) << "the sublevel";
    EXPECT_EQ(savedInt(8), 80) << "the health when saved";
    EXPECT_EQ(savedInt(12), 150);
    ASSERT_TRUE(h.stepUntil([&] { return level() != nullptr; }, 5));
    EXPECT_EQ(game.state.levelNumber, 2);
    EXPECT_EQ(player().attributes[Attribute::MaxHealth], 150);
    EXPECT_EQ(player().attributes[Attribute::Health], 100) << "every level starts at 100";

    // Leaving level 2 writes nothing; the menu's second item starts it again from the file.
    const std::string before = save();
    ASSERT_TRUE(h.stepUntil([&] { return game.state.phase == 6; }, 20));
    // Escape opens the prompt and Enter answers it, leaving level 2 for the menu.
    h.press(Key::Escape);
    h.steps(2);
    h.press(Key::Enter);
    h.steps(3);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(save(), before);
    // The second item reads the file back: level 2 again, with the maximum health of 150 carried
    // over.
    choose(2);
    ASSERT_NE(level(), nullptr);
    EXPECT_EQ(game.state.levelNumber, 2);
    EXPECT_EQ(player().attributes[Attribute::MaxHealth], 150);

    // Level 2 is the last: its exit congratulates and writes nothing.
    finishLevel();
    EXPECT_EQ(save(), before);
}

// With no save file, item 2 leaves the menu in place; then a 4-byte file holding only the level
// number 3 is loaded directly.
TEST_F(CheckpointTest, WithoutASaveTheSecondItemDoesNothingAndAShortFileIsReadAsFarAsItGoes) {
    h.start();
    openTheMenu();
    choose(2);
    ASSERT_NE(menu(), nullptr) << "no saved game: the menu stays";
    EXPECT_EQ(menu()->menuMode, MenuMode::Menu);

    // Preset values show which fields a short read leaves alone: the file ends after the level
    // number, so sublevel 7 and maximum health 123 survive.
    game.saveRecord.sublevel = 7;
    game.saveRecord.carry.maxHealth = 123;
    std::string shortFile(4, '\0');
    putS32(reinterpret_cast<uint8_t*>(shortFile.data()), 3);
    test::writeFile(h.dir.file("save/ch.sav"), shortFile);
    int16_t levelNumber = 0;
    int16_t sublevel = 0;
    // The short read still counts as a loaded checkpoint and returns 1.
    ASSERT_EQ(loadCheckpoint(game, levelNumber, sublevel), 1);
    EXPECT_EQ(levelNumber, 3);
    EXPECT_EQ(sublevel, 7) << "the file ends before it";
    EXPECT_EQ(game.saveRecord.carry.maxHealth, 123);
}

// The checkpoint cannot be written: the error ends the game from inside the level screen's step, and the
// application is torn down with that screen still current.
TEST_F(CheckpointTest, ACheckpointThatCannotBeWrittenEndsTheGameCleanly) {
    // A folder at the save path makes opening the save for writing fail when the level is
    // finished.
    std::filesystem::create_directories(h.dir.file("save/ch.sav"));
    h.start();
    openTheMenu();
    choose(1);
    h.steps(2);
    ASSERT_TRUE(h.stepUntil([&] { return game.state.phase == 6; }, 20));
    player().give(1000, 1);
    ASSERT_TRUE(h.stepUntil([&] { return game.prompt.open; }, 5));
    // The lambda itself returns 1, so the handler's 0 shows that the error cut the steps short.
    const int code = runUnderErrorHandler(game, [&] {
        h.press(Key::Enter);
        h.steps(4);
        return 1;
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(h.platform.messageBoxes().size(), 1u);
    EXPECT_EQ(h.platform.messageBoxes()[0].text, "\nFile open error " + h.dir.file("save/ch.sav"));
    ASSERT_NE(level(), nullptr);
    // Tearing down the application while the level screen is current must still end the level and
    // close the window.
    h.app.reset();
    EXPECT_EQ(game.world, nullptr) << "the level was ended on the way out";
    EXPECT_FALSE(h.platform.hasWindow());
}

// Continuing from a save file that holds no level to continue (empty, cut before the level number, or
// naming level 0 or below) reports the damaged save, not a level file that does not exist.
TEST_F(CheckpointTest, ContinuingFromADamagedSaveNamesTheSave) {
    // Five contents: empty, two bytes, all zeros naming level 0, the level number -4, and 0x10000,
    // which becomes 0 in 16 bits.
    std::string zeros(SaveRecord::kBytes, '\0');
    std::string negative = zeros;
    putS32(reinterpret_cast<uint8_t*>(negative.data()), -4);
    std::string wrapsToZero = zeros;
    putS32(reinterpret_cast<uint8_t*>(wrapsToZero.data()), 0x10000);  // the level number is 16-bit
    for (const std::string& content :
         {std::string(), std::string("\x02\x00", 2), zeros, negative, wrapsToZero}) {
        // The size labels each case; the last three contents all have SaveRecord::kBytes bytes and
        // so share that label.
        SCOPED_TRACE(content.size());
        test::GameHarness run(CH_BUILT_DATA_DIR, "MaxLevel=2\n");
        test::writeFile(run.dir.file("save/ch.sav"), content);
        run.start();
        run.press(Key::Enter);
        ASSERT_TRUE(run.stepUntil(
            [&] {
                auto* m = dynamic_cast<MenuScreen*>(run.app->currentScreen());
                return m != nullptr && m->menuMode == MenuMode::Menu;
            },
            10));
        const int code = runUnderErrorHandler(run.game, [&] {
            // Down then Enter picks the second item, continuing from the save, under the error
            // handler.
            run.press(Key::Down);
            run.steps(2);
            run.press(Key::Enter);
            run.steps(3);
            return 1;
        });
        EXPECT_EQ(code, 0);
        ASSERT_EQ(run.platform.messageBoxes().size(), 1u);
        EXPECT_EQ(run.platform.messageBoxes()[0].text, "\nDamaged file " + run.dir.file("save/ch.sav"));
        EXPECT_EQ(test::readFile(run.dir.file("save/ch.sav")), content) << "the save is left as it is";
    }
}

// A full disk at the exit: the last checkpoint stays as it was and the error names the save file.
TEST_F(CheckpointTest, AFullDiskKeepsTheLastCheckpointAndSaysWhichFileFailed) {
    // A previous checkpoint naming level 7 must come through the failed write unchanged.
    std::string previous(SaveRecord::kBytes, '\0');
    putS32(reinterpret_cast<uint8_t*>(previous.data()), 7);
    test::writeFile(h.dir.file("save/ch.sav"), previous);
    h.start();
    openTheMenu();
    choose(1);
    h.steps(2);
    ASSERT_TRUE(h.stepUntil([&] { return game.state.phase == 6; }, 20));
    player().give(1000, 1);
    ASSERT_TRUE(h.stepUntil([&] { return game.prompt.open; }, 5));
    int code = 0;
    {
        // The FullDisk object is scoped in braces so that it ends before the checks that follow.
        test::FullDisk disk(100);
        code = runUnderErrorHandler(game, [&] {
            h.press(Key::Enter);
            h.steps(4);
            return 1;
        });
    }
    EXPECT_EQ(code, 0);
    ASSERT_EQ(h.platform.messageBoxes().size(), 1u);
    EXPECT_EQ(h.platform.messageBoxes()[0].text, "\nFile write error " + h.dir.file("save/ch.sav"));
    EXPECT_EQ(save(), previous);
    // The save folder has exactly one entry after the failed write.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.dir.file("save")),
                            std::filesystem::directory_iterator()),
              1)
        << "nothing but the save file in its folder";

    // A recording that cannot be written keeps the previous demo the same way.
    test::writeFile(h.dir.file("data/demo9.dem"), "previous demo");
    // Built directly on the game's block allocator and error log, so saveDemo can be called
    // without recording.
    DemoBuffer demo(game.blocks, game.errorLog);
    {
        test::FullDisk disk(100);
        EXPECT_EQ(test::raisedText([&] { demo.saveDemo(h.dir.file("data/demo9.dem")); }),
                  "\nWrite error! " + h.dir.file("data/demo9.dem"));
    }
    EXPECT_EQ(test::readFile(h.dir.file("data/demo9.dem")), "previous demo");
}

TEST_F(CheckpointTest, AFolderInPlaceOfTheSaveFileIsReportedAsTheSaveFile) {
    h.start();
    // The folder is made after start(), and loadCheckpoint reports it as a failed open of the save
    // file itself.
    std::filesystem::create_directories(h.dir.file("save/ch.sav"));
    int16_t levelNumber = 0;
    int16_t sublevel = 0;
    EXPECT_EQ(test::raisedText([&] { loadCheckpoint(game, levelNumber, sublevel); }),
              "\nFile open error " + h.dir.file("save/ch.sav"));
}

}  // namespace
}  // namespace ch
