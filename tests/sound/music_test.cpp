#include "sound/music.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace ch {
namespace {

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
    EXPECT_EQ(table.entries[2].startTrack, 3);
    EXPECT_EQ(table.entries[10].endTrack, 12);
}

TEST(MusicTrackTableTest, NumbersAreKeptInSixteenBitsAndGarbageStopsTheRead) {
    test::TempDir dir;
    test::writeFile(dir.file("cd.dat"), "65537 -1 0 0 0 0 x 5");
    const MusicTrackTable table = loadTrackTable(dir.file("cd.dat"));
    EXPECT_EQ(table.entries[0].startTrack, 1);
    EXPECT_EQ(table.entries[0].startMinute, -1);
    EXPECT_EQ(table.entries[1].startTrack, 2) << "reading stops at the first thing that is not a number";
}

}  // namespace
}  // namespace ch
