// Feeds arbitrary bytes to the music track table reader as "cd.dat", then plays every entry (and the
// numbers beyond the table) on the headless music device. Whatever the file holds, each entry must play
// the low bytes of its numbers, the stretch of tracks planned for it must stay between its two
// positions, and an entry the table has no row for must play nothing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/platform_headless.h"
#include "fuzz_support.h"
#include "sound/music.h"
#include "sound/music_device.h"

namespace {

using ch::fuzz::check;

const std::filesystem::path& folder() {
    static const std::filesystem::path path = ch::fuzz::makeProcessFolder("ch_track_table_fuzz");
    return path;
}

bool samePosition(const ch::DiscPosition& p, int16_t track, int16_t minute, int16_t second) {
    return p.track == static_cast<uint8_t>(track) && p.minute == static_cast<uint8_t>(minute) &&
           p.second == static_cast<uint8_t>(second) && p.frame == 0;
}

void checkPlan(const ch::DiscPosition& from, const ch::DiscPosition& to) {
    const std::vector<ch::TrackSegment> plan = ch::planSegments(from, to);
    int expectedTrack = from.track;
    for (const ch::TrackSegment& segment : plan) {
        check(segment.track == expectedTrack++);
        check(segment.track <= to.track);
        check(segment.startSecond >= 0.0);
        check(segment.endSecond < 0.0 || segment.endSecond > segment.startSecond);
    }
    check(plan.size() <= 256);
}

// The numbers a plain file supplies, read token by token up to the first token that is not a plain
// decimal of at most nine digits; whether that took the whole file.
struct PlainNumbers {
    std::vector<long> values;
    bool wholeFile = true;
};

PlainNumbers plainNumbers(const uint8_t* data, size_t size) {
    PlainNumbers numbers;
    const auto space = [](uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t at = 0;
    while (numbers.values.size() < 66) {
        while (at < size && space(data[at])) {
            ++at;
        }
        if (at == size) {
            return numbers;
        }
        const size_t start = at;
        while (at < size && !space(data[at])) {
            ++at;
        }
        std::string token(reinterpret_cast<const char*>(data) + start, at - start);
        const size_t digits = token[0] == '-' || token[0] == '+' ? 1 : 0;
        if (token.size() == digits || token.size() - digits > 9 ||
            token.find_first_not_of("0123456789", digits) != std::string::npos) {
            numbers.wholeFile = false;
            return numbers;
        }
        numbers.values.push_back(std::stol(token));
    }
    return numbers;
}

void checkTable(const ch::MusicTrackTable& table, const uint8_t* data, size_t size) {
    const ch::MusicTrackTable defaults = ch::MusicTrackTable::defaults();
    const PlainNumbers numbers = plainNumbers(data, size);
    for (size_t i = 0; i < 66; ++i) {
        const ch::MusicEntry& e = table.entries[i / 6];
        const ch::MusicEntry& d = defaults.entries[i / 6];
        const int16_t fields[] = {e.startTrack, e.startMinute, e.startSecond,
                                  e.endTrack,   e.endMinute,   e.endSecond};
        const int16_t kept[] = {d.startTrack, d.startMinute, d.startSecond,
                                d.endTrack,   d.endMinute,   d.endSecond};
        if (i < numbers.values.size()) {
            check(fields[i % 6] == static_cast<int16_t>(numbers.values[i]));
        } else if (numbers.wholeFile) {
            check(fields[i % 6] == kept[i % 6]);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = (folder() / "cd.dat").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const ch::MusicTrackTable table = ch::loadTrackTable(path);
    checkTable(table, data, size);

    ch::HeadlessPlatform platform((folder() / "ch").string());
    ch::MusicState music;
    music.table = table;
    auto device = std::make_unique<ch::HeadlessMusicDevice>();
    ch::HeadlessMusicDevice& calls = *device;
    music.device = std::move(device);
    music.open(platform, false);
    check(music.error == 0);

    for (int32_t entry = -1; entry <= ch::MusicTrackTable::kEntries + 1; ++entry) {
        const size_t before = calls.callsOf(ch::HeadlessMusicDevice::Command::Play).size();
        music.playEntry(platform, true, entry);
        const auto plays = calls.callsOf(ch::HeadlessMusicDevice::Command::Play);
        check(music.currentEntry == entry);
        if (entry < 0 || entry >= ch::MusicTrackTable::kEntries) {
            check(plays.size() == before);
            continue;
        }
        check(plays.size() == before + 1);
        const ch::MusicEntry& e = table.entries[static_cast<size_t>(entry)];
        check(samePosition(plays.back().from, e.startTrack, e.startMinute, e.startSecond));
        check(samePosition(plays.back().to, e.endTrack, e.endMinute, e.endSecond));
        checkPlan(plays.back().from, plays.back().to);
        // A stretch that ends before it starts silences the music, as a failed command does.
        if (music.error != 0) {
            check(music.error == ch::MusicError::BadRange);
            break;
        }
    }
    music.close();
    return 0;
}
