/*
 * Loads the table that maps music entries to stretches of the disc, and drives a MusicDevice
 * through MusicState, which keeps the first failed command's code as a sticky error. open retries
 * the device, playEntry turns an entry's six numbers into disc positions, update moves playback on
 * each turn, and close stops it. Once error is nonzero, each of these returns early. Failures go
 * to report, which shows a box only in debug.
 */
#include "sound/music.h"

#include <cstdio>

#include "base/messages.h"
#include "base/platform.h"
#include "base/stopwatch.h"

namespace ch {

// For example, entry 0 runs from track 1 at 0:00 to track 2 at 0:00, which planSegments turns into
// the whole of track 1 alone.
MusicTrackTable MusicTrackTable::defaults() {
    MusicTrackTable table;
    for (int n = 0; n < kEntries; ++n) {
        table.entries[static_cast<size_t>(n)] = {static_cast<int16_t>(n + 1), 0, 0,
                                                 static_cast<int16_t>(n + 2), 0, 0};
    }
    return table;
}

MusicTrackTable loadTrackTable(const std::string& path) {
    MusicTrackTable table = MusicTrackTable::defaults();
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return table;
    }
    // Fields are filled in file order. Parsing stops at the first missing or non-numeric value, so
    // an entry cut short keeps the numbers read before that point and its defaults after it.
    for (MusicEntry& entry : table.entries) {
        int16_t* fields[] = {&entry.startTrack, &entry.startMinute, &entry.startSecond,
                             &entry.endTrack,   &entry.endMinute,   &entry.endSecond};
        bool complete = true;
        for (int16_t* field : fields) {
            long value = 0;
            if (std::fscanf(file, "%ld", &value) != 1) {
                complete = false;
                break;
            }
            // Each number is kept in its 16-bit field, as the table stores it.
            *field = static_cast<int16_t>(value);
        }
        if (!complete) {
            break;
        }
    }
    std::fclose(file);
    return table;
}

namespace {

// The pause between two tries to open the device: long enough to let a busy device go, short against the
// two seconds of retrying.
constexpr uint32_t kOpenRetryPauseMs = 100;

// The disc fields are bytes; the table's 16-bit numbers give their low byte.
DiscPosition position(int16_t track, int16_t minute, int16_t second) {
    // A track number of 300, for example, becomes 44.
    return {static_cast<uint8_t>(track & 0xFF), static_cast<uint8_t>(minute & 0xFF),
            static_cast<uint8_t>(second & 0xFF), 0};
}

}  // namespace

void MusicState::open(Platform& platform, bool debug) {
    // An earlier failure, Disabled included, keeps the device closed for good.
    if (error != 0) {
        return;
    }
    if (device == nullptr) {
        // Nothing to wait for: without a device no retry can succeed.
        error = MusicError::NoDevice;
        report(platform, debug, error, "MCI_OPEN");
        return;
    }
    Stopwatch watch;
    watch.clear();
    watch.start(platform);
    for (;;) {
        error = device->open();
        // The first try is made at once. After each failure the loop waits 100 ms and tries again
        // until more than 2000 ms have passed, and the last failure's code is the one reported.
        if (error == 0 || watch.elapsedMs(platform) > kMusicOpenRetryMs) {
            break;
        }
        platform.sleepMs(kOpenRetryPauseMs);
    }
    if (error != 0) {
        report(platform, debug, error, "MCI_OPEN");
        return;
    }
    error = device->setTimeFormat();
    if (error != 0) {
        report(platform, debug, error, "MCI_SET");
    }
}

void MusicState::playEntry(Platform& platform, bool debug, int32_t entry) {
    // This is stored before the checks, so the current entry follows the screen even while the
    // music is silent or the entry is out of range.
    currentEntry = entry;
    if (error != 0 || entry < 0 || entry >= MusicTrackTable::kEntries) {
        return;
    }
    const MusicEntry& e = table.entries[static_cast<size_t>(entry)];
    error = device != nullptr ? device->play(position(e.startTrack, e.startMinute, e.startSecond),
                                             position(e.endTrack, e.endMinute, e.endSecond))
                              : MusicError::NotOpen;
    if (error != 0) {
        report(platform, debug, error, "MCI_PLAY");
    }
}

void MusicState::close() {
    // After any failure, no stop or close is sent. Close's own code becomes the state's error.
    if (error != 0 || device == nullptr) {
        return;
    }
    device->stop();
    error = device->close();
}

void MusicState::update(Platform& platform, bool debug) {
    if (error != 0 || device == nullptr) {
        return;
    }
    error = device->update();
    if (error != 0) {
        report(platform, debug, error, "MCI_PLAY");
    }
}

void MusicState::report(Platform& platform, bool debug, int32_t code, const std::string& operation) const {
    if (!debug) {
        return;
    }
    const std::string text = device != nullptr ? device->errorText(code) : std::string();
    if (!text.empty()) {
        platform.messageBox(text, operation, MessageBoxIcon::Warning, platform.hasWindow());
    } else {
        platform.messageBox(messageText(Msg::MusicUnknownError), "MCI ERROR", MessageBoxIcon::Warning,
                            platform.hasWindow());
    }
}

}  // namespace ch
