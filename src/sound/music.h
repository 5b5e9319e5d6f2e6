#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "sound/music_device.h"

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

class Platform;

// How long opening the music device is retried before the music gives up.
constexpr uint32_t kMusicOpenRetryMs = 2000;

// The music state and the music device: the screens open the device and play their entry when they are made
// and close it when they go; the main loop calls update every turn. The error is 0 while the music is
// usable; any failed command keeps its code there and every operation returns at once from then on, so the
// game goes on in silence. Failures are shown in a box only when debug is set.
struct MusicState {
    int32_t error = 0;
    MusicTrackTable table = MusicTrackTable::defaults();
    int32_t currentEntry = 0;
    // The device the commands go to; without one, opening fails as it does without an audio device.
    std::unique_ptr<MusicDevice> device;

    // Opens the device, retrying for kMusicOpenRetryMs on the platform's clock, and sets its time format.
    void open(Platform& platform, bool debug);
    // Makes entry the current one and plays its stretch of the disc; entries above 10 play nothing.
    void playEntry(Platform& platform, bool debug, int32_t entry);
    // Stops and closes the device.
    void close();
    // Moves the playback on (next track file, stop at the end position); once per main-loop turn.
    void update(Platform& platform, bool debug);
    // The error box for a failed command: the device's text with the command's name as caption, or
    // "Unknown error" under "MCI ERROR" when the device has no text for the code. Nothing without debug.
    void report(Platform& platform, bool debug, int32_t code, const std::string& operation) const;
};

}  // namespace ch
