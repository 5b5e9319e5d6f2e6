#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ch {

// Which stretch of music belongs to each music entry: entry 0 is the menu's, entry n level n's.
struct MusicEntry {
    int16_t startTrack = 0;
    int16_t startMinute = 0;
    int16_t startSecond = 0;
    int16_t endTrack = 0;
    int16_t endMinute = 0;
    int16_t endSecond = 0;
};

struct MusicTrackTable {
    static constexpr int kEntries = 11;
    std::array<MusicEntry, kEntries> entries{};

    // Entry n plays track n + 1 from its start to the start of the next track.
    static MusicTrackTable defaults();
};

// Reads up to 66 whitespace-separated decimal integers, six per entry, over the defaults; numbers the file
// does not supply keep their defaults, and a file that cannot be opened leaves all of them.
MusicTrackTable loadTrackTable(const std::string& path);

// The music state: 0 while the music device is usable; anything else silences the music for the run.
struct MusicState {
    int32_t error = 0;
    MusicTrackTable table = MusicTrackTable::defaults();
    int32_t currentEntry = 0;
};

}  // namespace ch
