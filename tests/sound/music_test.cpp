/*
 * Checks the music code in three layers: loading the per-entry track table from a text file,
 * turning a stretch of disc positions into pieces of track files, and MusicState driving a device.
 * MusicFixture hands MusicState a HeadlessMusicDevice that records each command and can be told to
 * fail one, and keeps a pointer so the test can inspect it after ownership moves. The MusicState
 * tests call open, playEntry, update and close in the order a screen would. They show that once
 * error is set, no later call reaches the device. With debug on, a failure shows one warning box
 * captioned after the failing command.
 */
#include "sound/music.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/platform_headless.h"
#include "support/temp_dir.h"

namespace ch {
namespace {

// No file is read, so every entry keeps its default: entry n plays from track n+1 at 0:00 to track
// n+2 at 0:00, here track 4 to track 5 for entry 3.
TEST(MusicTrackTableTest, DefaultsPlayTheTrackAfterTheEntryNumber) {
    const MusicTrackTable table = loadTrackTable("/nonexistent/cd.dat");
    const MusicEntry& level3 = table.entries[3];
    EXPECT_EQ(level3.startTrack, 4);
    EXPECT_EQ(level3.endTrack, 5);
    EXPECT_EQ(level3.startMinute, 0);
    EXPECT_EQ(level3.endSecond, 0);
}

TEST(MusicTrackTableTest, AShortFileChangesOnlyWhatItSupplies) {
    test::TempDir dir;
    // Numbers are read six per entry, in the order start track, minute, second, then end track,
    // minute, second, and line breaks count as plain spaces. The first six numbers fill entry 0 as
    // track 2 at 1:30 to track 2 at 4:00.
    test::writeFile(dir.file("cd.dat"), "2 1 30\n2 4 0\n  7 0 0 9");
    const MusicTrackTable table = loadTrackTable(dir.file("cd.dat"));
    EXPECT_EQ(table.entries[0].startTrack, 2);
    EXPECT_EQ(table.entries[0].startMinute, 1);
    EXPECT_EQ(table.entries[0].startSecond, 30);
    EXPECT_EQ(table.entries[0].endMinute, 4);
    // Entry 1 got four numbers before the file ended; the other two keep their defaults.
    EXPECT_EQ(table.entries[1].startTrack, 7);
    EXPECT_EQ(table.entries[1].endTrack, 9);
    EXPECT_EQ(table.entries[1].endMinute, 0);
    // Entries the file never reached keep the n+1 and n+2 defaults, so entry 2 starts at track 3
    // and entry 10 ends at track 12.
    EXPECT_EQ(table.entries[2].startTrack, 3);
    EXPECT_EQ(table.entries[10].endTrack, 12);
}

TEST(MusicTrackTableTest, NumbersAreKeptInSixteenBitsAndGarbageStopsTheRead) {
    test::TempDir dir;
    // 65537 is 0x10001, whose low sixteen bits give track 1, while -1 survives as a signed value.
    // The x ends the reading, so the 5 after it is never used.
    test::writeFile(dir.file("cd.dat"), "65537 -1 0 0 0 0 x 5");
    const MusicTrackTable table = loadTrackTable(dir.file("cd.dat"));
    EXPECT_EQ(table.entries[0].startTrack, 1);
    EXPECT_EQ(table.entries[0].startMinute, -1);
    EXPECT_EQ(table.entries[1].startTrack, 2) << "reading stops at the first thing that is not a number";
}

TEST(MusicSegmentsTest, AStretchOfTheDiscBecomesPiecesOfTrackFiles) {
    struct Case {
        DiscPosition from;
        DiscPosition to;
        std::vector<TrackSegment> expected;
    };
    // Each expected piece is a track, a start second and an end second, with -1 meaning the end of
    // that file. Frames count 75 to a second, so 0:50 and 15 frames gives 50.2, and 1:30 gives
    // 90.0.
    const Case cases[] = {
        // Ending at 0:00 of the next track means playing this one to its end.
        {{4, 0, 0, 0}, {5, 0, 0, 0}, {{4, 0.0, -1.0}}},
        {{2, 1, 30, 0}, {4, 0, 45, 0}, {{2, 90.0, -1.0}, {3, 0.0, -1.0}, {4, 0.0, 45.0}}},
        {{3, 0, 10, 0}, {3, 0, 50, 15}, {{3, 10.0, 50.2}}},
        {{1, 0, 0, 0}, {3, 0, 0, 0}, {{1, 0.0, -1.0}, {2, 0.0, -1.0}}},
        // Nothing to play: the end is at or before the start.
        {{3, 0, 10, 0}, {3, 0, 10, 0}, {}},
        {{5, 0, 0, 0}, {4, 2, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<TrackSegment> segments = planSegments(c.from, c.to);
        // int{} makes the track print as a number in the failure message.
        ASSERT_EQ(segments.size(), c.expected.size()) << "from track " << int{c.from.track};
        for (size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].track, c.expected[i].track);
            EXPECT_DOUBLE_EQ(segments[i].startSecond, c.expected[i].startSecond);
            EXPECT_DOUBLE_EQ(segments[i].endSecond, c.expected[i].endSecond);
        }
    }
}

using Command = HeadlessMusicDevice::Command;

// A music state over a headless device that the test can still look at and command.
struct MusicFixture {
    HeadlessPlatform platform{"/game/Ch"};
    MusicState music;
    // Points at the device that music.device owns, and stays valid only while music keeps that
    // device.
    HeadlessMusicDevice* device = nullptr;

    MusicFixture() {
        auto owned = std::make_unique<HeadlessMusicDevice>();
        device = owned.get();
        music.device = std::move(owned);
    }
    // How many times the device has been sent the given command so far.
    size_t count(Command command) const { return device->callsOf(command).size(); }
};

TEST(MusicStateTest, ScreensOpenPlayAndCloseTheirEntries) {
    MusicFixture f;
    f.music.open(f.platform, true);
    f.music.playEntry(f.platform, true, 3);
    f.music.close();
    EXPECT_EQ(f.music.error, 0);
    EXPECT_EQ(f.music.currentEntry, 3);
    // Closing sends Stop before Close, and entry 3 with no table file plays track 4 to track 5.
    const std::vector<HeadlessMusicDevice::Call> expected = {{Command::Open},
                                                             {Command::SetTimeFormat},
                                                             {Command::Play, {4, 0, 0, 0}, {5, 0, 0, 0}},
                                                             {Command::Stop},
                                                             {Command::Close}};
    EXPECT_EQ(f.device->calls(), expected);
    EXPECT_FALSE(f.device->isOpen());

    // The next screen opens the device again; each position field is the low byte of its table number.
    f.music.table.entries[0] = {0x0102, 0x0181, 0x7F1E, 0x0103, 2, 5};
    f.music.open(f.platform, true);
    f.music.playEntry(f.platform, true, 0);
    const HeadlessMusicDevice::Call play = f.device->callsOf(Command::Play).back();
    EXPECT_EQ(play.from, (DiscPosition{2, 0x81, 30, 0}));
    EXPECT_EQ(play.to, (DiscPosition{3, 2, 5, 0}));
    EXPECT_EQ(f.music.error, 0);
    EXPECT_TRUE(f.platform.messageBoxes().empty());
}

TEST(MusicStateTest, EntriesOutsideTheTablePlayNothing) {
    // The default table has entries 0 to 10, so 11, 200 and -1 all fall outside it, yet
    // currentEntry still takes the number.
    for (const int32_t entry : {11, 200, -1}) {
        MusicFixture f;
        f.music.open(f.platform, true);
        f.music.playEntry(f.platform, true, entry);
        EXPECT_EQ(f.count(Command::Play), 0u) << entry;
        EXPECT_EQ(f.music.currentEntry, entry);
        EXPECT_EQ(f.music.error, 0) << "playing nothing is no failure";
    }
}

TEST(MusicStateTest, AFailingOpenRetriesForTwoSecondsThenSilencesTheRun) {
    MusicFixture f;
    f.device->fail(Command::Open, MusicError::NoDevice);
    f.music.open(f.platform, false);
    EXPECT_EQ(f.music.error, MusicError::NoDevice);
    // The retries wait on the headless clock, so the time they took is checked: past the retry
    // limit, but by less than half a second.
    EXPECT_GT(f.count(Command::Open), 2u) << "it tries again while the two seconds last";
    EXPECT_GT(f.platform.now(), kMusicOpenRetryMs);
    EXPECT_LT(f.platform.now(), kMusicOpenRetryMs + 500);
    EXPECT_TRUE(f.platform.messageBoxes().empty()) << "without Debug failures are silent";

    // Even a device that would work now is left alone for the rest of the run.
    f.device->fail(Command::Open, 0);
    // Comparing the call count before and after shows that none of open, playEntry, update or
    // close reached the device, while currentEntry is still set.
    const size_t before = f.device->calls().size();
    f.music.open(f.platform, false);
    f.music.playEntry(f.platform, false, 1);
    f.music.update(f.platform, false);
    f.music.close();
    EXPECT_EQ(f.device->calls().size(), before);
    EXPECT_EQ(f.music.currentEntry, 1);
}

TEST(MusicStateTest, ABusyDeviceThatComesFreeWhileRetryingIsUsed) {
    // Busy for the first two tries, as a drive still spinning up would be.
    struct BusyDevice final : MusicDevice {
        int tries = 0;
        // Fails the first two opens and succeeds on the third. tries stays at 3 only if open stops
        // retrying as soon as it succeeds.
        int32_t open() override { return ++tries < 3 ? MusicError::NoDevice : 0; }
        int32_t setTimeFormat() override { return 0; }
        int32_t play(DiscPosition, DiscPosition) override { return 0; }
        int32_t stop() override { return 0; }
        int32_t close() override { return 0; }
        std::string errorText(int32_t) const override { return {}; }
    };
    HeadlessPlatform platform("/game/Ch");
    MusicState music;
    auto owned = std::make_unique<BusyDevice>();
    BusyDevice* device = owned.get();
    music.device = std::move(owned);
    music.open(platform, true);
    EXPECT_EQ(music.error, 0);
    EXPECT_EQ(device->tries, 3);
    EXPECT_TRUE(platform.messageBoxes().empty());
}

TEST(MusicStateTest, AFailingPlaySilencesTheMusicFromThenOn) {
    MusicFixture f;
    f.device->fail(Command::Play, MusicError::NoTrack);
    f.music.open(f.platform, false);
    f.music.playEntry(f.platform, false, 2);
    EXPECT_EQ(f.music.error, MusicError::NoTrack);
    // Play would succeed now, but the error already set keeps every later call away from the
    // device, Close included.
    f.device->fail(Command::Play, 0);
    f.music.close();
    f.music.open(f.platform, false);
    f.music.playEntry(f.platform, false, 1);
    EXPECT_EQ(f.count(Command::Play), 1u);
    EXPECT_EQ(f.count(Command::Close), 0u) << "a silenced device is not even closed";
    EXPECT_EQ(f.music.error, MusicError::NoTrack);
}

TEST(MusicStateTest, MusicSwitchedOffNeverOpensAndShowsNothingEvenWithDebug) {
    MusicFixture f;
    // Setting the error before open stands for music switched off; no device error ever replaces
    // it.
    f.music.error = MusicError::Disabled;
    f.music.open(f.platform, true);
    f.music.playEntry(f.platform, true, 0);
    f.music.update(f.platform, true);
    f.music.close();
    EXPECT_TRUE(f.device->calls().empty());
    EXPECT_TRUE(f.platform.messageBoxes().empty());
    EXPECT_EQ(f.music.error, MusicError::Disabled);
}

TEST(MusicStateTest, DebugShowsTheDeviceTextUnderTheCommandOrUnknownError) {
    struct Case {
        Command failing;
        const char* deviceText;  // nullptr: the device has no text for the code
        const char* text;
        const char* caption;
    };
    // Each case makes one command fail and names the box text and caption that debug should show.
    // A failure from update shares play's MCI_PLAY caption, and a code with no device text falls
    // back to Unknown error under MCI ERROR.
    const Case cases[] = {
        {Command::Open, "No audio device", "No audio device", "MCI_OPEN"},
        {Command::SetTimeFormat, "Bad format", "Bad format", "MCI_SET"},
        {Command::Play, "No file for music track 5", "No file for music track 5", "MCI_PLAY"},
        {Command::Update, "track03.ogg: damaged", "track03.ogg: damaged", "MCI_PLAY"},
        {Command::Play, nullptr, "Unknown error", "MCI ERROR"},
    };
    for (const Case& c : cases) {
        for (const bool debug : {false, true}) {
            MusicFixture f;
            // Code 7 is only a value the fake returns; the test checks that it comes back
            // unchanged in error and selects the text set for it.
            f.device->fail(c.failing, 7);
            if (c.deviceText != nullptr) {
                f.device->setErrorText(7, c.deviceText);
            }
            f.music.open(f.platform, debug);
            f.music.playEntry(f.platform, debug, 1);
            f.music.update(f.platform, debug);
            EXPECT_EQ(f.music.error, 7);
            // Without debug the same error is kept, but nothing is shown.
            if (!debug) {
                EXPECT_TRUE(f.platform.messageBoxes().empty());
                continue;
            }
            ASSERT_EQ(f.platform.messageBoxes().size(), 1u) << c.caption;
            const CapturedMessageBox& box = f.platform.messageBoxes()[0];
            EXPECT_EQ(box.text, c.text);
            EXPECT_EQ(box.caption, c.caption);
            EXPECT_EQ(box.icon, MessageBoxIcon::Warning);
        }
    }
}

TEST(MusicStateTest, WithoutADeviceOpeningFailsAtOnce) {
    HeadlessPlatform platform("/game/Ch");
    MusicState music;
    // With no device set, open reports NoDevice without retrying, and debug shows the generic text
    // because no device can supply one.
    music.open(platform, true);
    EXPECT_EQ(music.error, MusicError::NoDevice);
    EXPECT_LT(platform.now(), 100u) << "no device can appear, so there is nothing to wait for";
    ASSERT_EQ(platform.messageBoxes().size(), 1u);
    EXPECT_EQ(platform.messageBoxes()[0].caption, "MCI ERROR");
    EXPECT_EQ(platform.messageBoxes()[0].text, "Unknown error");
}

}  // namespace
}  // namespace ch
