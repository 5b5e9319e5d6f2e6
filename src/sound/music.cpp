#include "sound/music.h"

#include <cstdio>

namespace ch {

MusicTrackTable MusicTrackTable::defaults() {
    MusicTrackTable table;
    for (int n = 0; n < kEntries; ++n) {
        table.entries[static_cast<size_t>(n)] = {static_cast<int16_t>(n + 1), 0, 0, static_cast<int16_t>(n + 2), 0, 0};
    }
    return table;
}

MusicTrackTable loadTrackTable(const std::string& path) {
    MusicTrackTable table = MusicTrackTable::defaults();
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return table;
    }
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

}  // namespace ch
