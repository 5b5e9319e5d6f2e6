/*
 * Works out the track files that a stretch of the disc covers, and implements the headless music
 * device. That device records each command first, then answers from its open flag and its table of
 * injected failures.
 */
#include "sound/music_device.h"

namespace ch {

std::vector<TrackSegment> planSegments(DiscPosition from, DiscPosition to) {
    std::vector<TrackSegment> segments;
    // For example, from track 3 at 1:30 to track 5 at 0:20 gives track 3 from 90 s to its end, all
    // of track 4, and track 5 from 0 to 20 s. A from.track above to.track gives nothing.
    for (int track = from.track; track <= to.track; ++track) {
        TrackSegment segment{track, track == from.track ? from.seconds() : 0.0, -1.0};
        if (track == to.track) {
            segment.endSecond = to.seconds();
            // Only the last track can be dropped, so within one track an end at or before the
            // start leaves the list empty.
            if (segment.endSecond <= segment.startSecond) {
                break;
            }
        }
        segments.push_back(segment);
    }
    return segments;
}

int32_t HeadlessMusicDevice::result(Command command) const {
    const auto failure = failures_.find(command);
    return failure != failures_.end() ? failure->second : 0;
}

int32_t HeadlessMusicDevice::open() {
    calls_.push_back({Command::Open});
    const int32_t code = result(Command::Open);
    // The device stays open once opened, even if a later open fails.
    open_ = open_ || code == 0;
    return code;
}

int32_t HeadlessMusicDevice::setTimeFormat() {
    calls_.push_back({Command::SetTimeFormat});
    if (!open_) {
        return MusicError::NotOpen;
    }
    return result(Command::SetTimeFormat);
}

int32_t HeadlessMusicDevice::play(DiscPosition from, DiscPosition to) {
    calls_.push_back({Command::Play, from, to});
    if (!open_) {
        return MusicError::NotOpen;
    }
    // The range is checked before an injected Play failure, and NotOpen is checked before both.
    if (planSegments(from, to).empty()) {
        return MusicError::BadRange;
    }
    return result(Command::Play);
}

int32_t HeadlessMusicDevice::stop() {
    calls_.push_back({Command::Stop});
    return open_ ? result(Command::Stop) : 0;
}

int32_t HeadlessMusicDevice::close() {
    calls_.push_back({Command::Close});
    if (!open_) {
        return 0;
    }
    const int32_t code = result(Command::Close);
    // A failed close leaves the device open.
    open_ = code != 0;
    return code;
}

int32_t HeadlessMusicDevice::update() {
    calls_.push_back({Command::Update});
    return open_ ? result(Command::Update) : 0;
}

std::string HeadlessMusicDevice::errorText(int32_t code) const {
    const auto text = texts_.find(code);
    return text != texts_.end() ? text->second : std::string();
}

std::vector<HeadlessMusicDevice::Call> HeadlessMusicDevice::callsOf(Command command) const {
    std::vector<Call> found;
    for (const Call& call : calls_) {
        if (call.command == command) {
            found.push_back(call);
        }
    }
    return found;
}

}  // namespace ch
