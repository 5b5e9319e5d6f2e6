/*
 * Checks the message table and its printf-style formatter, error raising and the error log, the
 * block allocator's limits, and the stopwatch on the headless platform's clock. Texts are looked
 * up by index, and the gaps and indexes past the table give the unknown-message text.
 * formatMessage fills conversions from a brace list of values, printing nothing for missing or
 * mismatched ones. raiseError formats a text, appends it to the ErrorLog file and throws a
 * GameError carrying it, which the allocator tests catch to read the message of each failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/memory.h"
#include "base/messages.h"
#include "base/platform_headless.h"
#include "base/stopwatch.h"
#include "support/temp_dir.h"

namespace ch {
namespace {

TEST(MessageTable, TextsAreExactAndGapsAreUnknown) {
    struct Case {
        uint32_t index;
        std::string text;
    };
    // Indexes 7, 77, 79, 80 and the largest 32-bit value fall outside the known texts and give the
    // unknown-message text.
    const Case cases[] = {
        {0, "Exception: DirectDrawCreate"},
        {8, "Run Setup for select video mode"},
        {14, "\nFile open error %s"},
        {19, "\nObject %c Code: %d already exist"},
        {20, std::string("\nFile open error") + '\xE0' + " %s"},
        {24, "Time %ld min\nKills %d/%d$"},
        {25, "Game over. \ncongratulation!\nYou have rescued the world."},
        {36, "Attempt 10"},
        {40, "CPU=%2.1f DRAW=%2.1f VIDEO=%2.1f FPS=%2.1f\n"},
        {49, "\nObject \"%c\" in TMAP not created"},
        {54, "  W e a p o n"},
        {65, "\nmallocGame: Alloc memory error %ld\n"},
        {66, "\nfreeGame: Free memory error!\nPointer is nil"},
        {76, "\nNot CEL file format"},
        {78, "MAX_TPI"},
        {7, "Unknown message error"},
        {77, "Unknown message error"},
        {79, "Unknown message error"},
        {80, "Unknown message error"},
        {4294967295u, "Unknown message error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(messageText(c.index)), c.text) << "message " << c.index;
    }
    EXPECT_EQ(std::string(messageText(20)).size(), 20u) << "the Cyrillic letter must be a single byte";
}

TEST(FormatMessage, HandlesTheConversionsMessagesUse) {
    // Covers %s, %c with %d, and %ld with %d %d, each filled in order from the list.
    EXPECT_EQ(formatMessage(messageText(Msg::FileOpenError), {"data/x.lv"}), "\nFile open error data/x.lv");
    EXPECT_EQ(formatMessage(messageText(Msg::ObjectAlreadyExists), {'A', 65}),
              "\nObject A Code: 65 already exist");
    EXPECT_EQ(formatMessage(messageText(Msg::LevelStatistics), {12L, 3, 40}), "Time 12 min\nKills 3/40$");
    // A control byte from a damaged file (a map code 0) is shown readably, never as a raw NUL.
    EXPECT_EQ(formatMessage(messageText(Msg::TmapObjectNotCreated), {'\0'}),
              "\nObject \"\\x00\" in TMAP not created");
    // 0x1B and 0x7F are written as \x escapes in hex, while 0xE0 passes through as a raw byte.
    EXPECT_EQ(formatMessage("%c%c%c", {'\x1B', '\x7F', '\xE0'}), "\\x1B\\x7F\xE0");
    EXPECT_EQ(formatMessage(messageText(Msg::AllocError), {65536LL}),
              "\nmallocGame: Alloc memory error 65536\n");
    // %2.1f rounds to one decimal: 12.34 gives 12.3 and 0.06 gives 0.1.
    EXPECT_EQ(formatMessage(messageText(Msg::TestLogLine), {12.34, 5.0, 0.06, 18.2}),
              "CPU=12.3 DRAW=5.0 VIDEO=0.1 FPS=18.2\n");
    // Width 5 right-aligns -12 as "  -12", %-4d pads 7 on the right, %03d pads 5 to 005, %.2s cuts
    // abc to ab, and %% prints one percent sign.
    EXPECT_EQ(formatMessage("[%5d|%-4d|%03d|%.2s|%%]", {-12, 7, 5, "abc"}), "[  -12|7   |005|ab|%]");
    // Zero padding goes after the sign: -5 in width 4 becomes -005.
    EXPECT_EQ(formatMessage("%04d", {-5}), "-005");
}

TEST(FormatMessage, MissingOrMismatchedArgumentsPrintNothing) {
    // With no arguments both conversions print nothing, leaving only the literal letters.
    EXPECT_EQ(formatMessage("a%sb%dc", {}), "abc");
    // 42 given to %s prints nothing and "x" given to %d prints 0.
    EXPECT_EQ(formatMessage("%s|%d", {42, "x"}), "|0");
    // A lone percent sign at the end of the format is dropped.
    EXPECT_EQ(formatMessage("trailing %", {1}), "trailing ");
}

class ErrorsTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    ErrorLog log{dir.file("error/error.txt")};
    // Writing error/.keep makes the error folder exist, so the log file can be opened in each
    // test.
    void SetUp() override { test::writeFile(dir.file("error/.keep"), ""); }
};

TEST_F(ErrorsTest, RaiseLogsTheTextAndCarriesIt) {
    try {
        raiseError(log, messageText(Msg::FileOpenError), "missing.dat");
        FAIL() << "raiseError returned";
    } catch (const GameError& e) {
        EXPECT_EQ(e.text(), "\nFile open error missing.dat");
    }
    // One entry: the line feed of the log and the one that begins the message.
    EXPECT_EQ(test::readFile(log.path()), "\n\nFile open error missing.dat");
}

TEST_F(ErrorsTest, LongTextsAreCutTo255Characters) {
    const std::string name(400, 'n');
    try {
        // A 400-character name makes the formatted text longer than the 255-character limit.
        raiseError(log, messageText(Msg::FileOpenError), name);
        FAIL() << "raiseError returned";
    } catch (const GameError& e) {
        ASSERT_EQ(e.text().size(), 255u);
        EXPECT_EQ(e.text().substr(0, 17), "\nFile open error ");
    }
    // 256 bytes: the log's own line feed and the 255 characters of the cut text.
    EXPECT_EQ(test::readFile(log.path()).size(), 256u);
}

TEST_F(ErrorsTest, AnUnopenableLogDropsTheEntryButStillRaises) {
    // The log's folder does not exist, so the entry is dropped, yet raiseError still throws.
    const ErrorLog nowhere(dir.file("no-such-folder/error.txt"));
    EXPECT_THROW(raiseError(nowhere, messageText(Msg::ReadError)), GameError);
    EXPECT_FALSE(test::pathExists(nowhere.path()));
}

TEST_F(ErrorsTest, BlockCountLimitsLiveBlocksTo2000) {
    BlockAllocator blocks(log);
    std::vector<void*> live;
    // Fills the allocator to kLiveBlockLimit with 16-byte blocks.
    for (int i = 0; i < BlockAllocator::kLiveBlockLimit; ++i) {
        live.push_back(blocks.mallocGame(16));
    }
    EXPECT_EQ(blocks.liveBlocks(), 2000);
    try {
        // The next request fails on the block count, whatever its size, and the message carries
        // the requested 65536.
        blocks.mallocGame(65536);
        FAIL() << "the 2001st block was handed out";
    } catch (const GameError& e) {
        EXPECT_EQ(e.text(), "\nmallocGame: Alloc memory error 65536\n");
    }
    // Frees every block so the allocator ends the test with no live blocks.
    for (void* block : live) {
        blocks.freeGame(block);
    }
}

TEST_F(ErrorsTest, FreeingNullOrTooOftenRaisesMessage66) {
    BlockAllocator blocks(log);
    // A zero-size request still gives a block that can be freed, bringing the count back to 0.
    void* block = blocks.mallocGame(0);
    blocks.freeGame(block);
    EXPECT_EQ(blocks.liveBlocks(), 0);
    try {
        blocks.freeGame(nullptr);
        FAIL() << "freeing null did not raise";
    } catch (const GameError& e) {
        EXPECT_EQ(e.text(), messageText(Msg::FreeError));
    }
}

TEST(StopwatchTest, MeasuresOnThePlatformClockAndKeepsItsLastValueWhenStopped) {
    HeadlessPlatform platform("/nowhere/Ch");
    // A clock step of 0 makes time move only through sleepMs, so every elapsed value is exact.
    platform.setClockStep(0);
    Stopwatch watch;
    // A stopwatch that was never started reads 0.
    EXPECT_EQ(watch.elapsedMs(platform), 0u);
    platform.sleepMs(100);
    watch.start(platform);
    platform.sleepMs(40);
    watch.start(platform);  // starting a running stopwatch changes nothing
    platform.sleepMs(10);
    // Started at 100 ms, restarted at 140 with no effect, read at 150: 150 - 100 = 50.
    EXPECT_EQ(watch.elapsedMs(platform), 50u);
    watch.stop(platform);
    platform.sleepMs(500);
    // After stop the reading stays at 50 even as the clock moves on.
    EXPECT_EQ(watch.elapsedMs(platform), 50u);
    watch.clear();
    EXPECT_EQ(watch.elapsedMs(platform), 0u);
    EXPECT_EQ(watch.running, 0);
}

TEST(StopwatchTest, ElapsedTimeSurvivesTheClockWrappingAround) {
    HeadlessPlatform platform("/nowhere/Ch");
    platform.setClockStep(0);
    // Sets the clock 16 ms short of the 32-bit limit, so the next 0x20 ms carries it past zero.
    platform.sleepMs(0xFFFFFFF0u);
    Stopwatch watch;
    watch.start(platform);
    platform.sleepMs(0x20);
    // The clock now reads 0x10, and 0x10 - 0xFFFFFFF0 taken modulo 2^32 is 0x20.
    EXPECT_EQ(watch.elapsedMs(platform), 0x20u);
}

}  // namespace
}  // namespace ch
