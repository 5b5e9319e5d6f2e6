#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ch {

// A place on the music disc: track, minute, second and frame (75 frames to the second).
struct DiscPosition {
    uint8_t track = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t frame = 0;

    double seconds() const { return minute * 60.0 + second + frame / 75.0; }
    bool operator==(const DiscPosition&) const = default;
};

// The error codes of the music commands. 0 is success; 1 is the state start-up sets when music is switched
// off. Devices return these so that the state keeps one small number whatever the back-end.
namespace MusicError {
constexpr int32_t Disabled = 1;    // "VolumeMusic" 0: nothing is ever opened
constexpr int32_t NoDevice = 2;    // no audio device, or no music device was installed
constexpr int32_t NotOpen = 3;     // a command for a device that is not open
constexpr int32_t NoTrack = 4;     // a track file the entry names is missing or cannot be read
constexpr int32_t BadRange = 5;    // the end position lies before the start position
constexpr int32_t PlayFailed = 6;  // the mixer refused to start a track
}  // namespace MusicError

// One stretch of one track file: from startSecond to endSecond, or to the end of the file when endSecond is
// negative.
struct TrackSegment {
    int track = 0;
    double startSecond = 0.0;
    double endSecond = -1.0;
    bool operator==(const TrackSegment&) const = default;
};

// The track files that play from one disc position to another, in order. A stretch that ends at 0:00 of a
// track stops when the track before it ends, so that track is not needed. Empty when the end lies at or
// before the start.
std::vector<TrackSegment> planSegments(DiscPosition from, DiscPosition to);

// The device that plays the disc's audio tracks. Every command returns 0 or a MusicError code.
class MusicDevice {
  public:
    virtual ~MusicDevice() = default;

    virtual int32_t open() = 0;
    // Positions are given as track, minute, second, frame from now on.
    virtual int32_t setTimeFormat() = 0;
    // Plays from one position to the other once; the music is not repeated.
    virtual int32_t play(DiscPosition from, DiscPosition to) = 0;
    virtual int32_t stop() = 0;
    // Closing a device that is not open does nothing.
    virtual int32_t close() = 0;
    // Moves the playback on: to the next track file, or to a stop at the end position. Called once per
    // turn of the main loop, never from the audio thread.
    virtual int32_t update() { return 0; }
    // The device's own text for an error code; empty when it has none.
    virtual std::string errorText(int32_t code) const = 0;
};

// The device for tests and for running without sound: it plays nothing, records every command and fails the
// commands it is told to.
class HeadlessMusicDevice final : public MusicDevice {
  public:
    enum class Command { Open, SetTimeFormat, Play, Stop, Close, Update };
    struct Call {
        Call(Command c, DiscPosition f = {}, DiscPosition t = {}) : command(c), from(f), to(t) {}
        Command command;
        DiscPosition from;  // Play only
        DiscPosition to;
        bool operator==(const Call&) const = default;
    };

    int32_t open() override;
    int32_t setTimeFormat() override;
    int32_t play(DiscPosition from, DiscPosition to) override;
    int32_t stop() override;
    int32_t close() override;
    int32_t update() override;
    std::string errorText(int32_t code) const override;

    // Makes every later command of that kind return code; 0 makes it succeed again.
    void fail(Command command, int32_t code) { failures_[command] = code; }
    void setErrorText(int32_t code, std::string text) { texts_[code] = std::move(text); }

    // Every command received, Update included, in order.
    const std::vector<Call>& calls() const { return calls_; }
    // The commands received of one kind.
    std::vector<Call> callsOf(Command command) const;
    bool isOpen() const { return open_; }

  private:
    int32_t result(Command command) const;

    std::vector<Call> calls_;
    std::map<Command, int32_t> failures_;
    std::map<int32_t, std::string> texts_;
    bool open_ = false;
};

}  // namespace ch
