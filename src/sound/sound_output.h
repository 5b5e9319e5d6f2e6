#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sound/wave.h"

namespace ch {

// The format every sound is played in: 22050 sample frames a second, signed 16-bit, one channel.
constexpr int kSoundRate = 22050;
constexpr int kSoundChannels = 1;
constexpr int kSoundBits = 16;

// Channels the effects can sound on at once. A level holds at most 256 objects at a time (an object's code
// is one byte), and an object seldom sounds more than one of its sounds at once, so one channel per code
// keeps even a level crowded to its last code from ever running out; a channel costs a few bytes and is
// mixed only while it plays.
constexpr int kSoundChannelCount = 256;

// One sound's samples, converted to the output's format and ready to play. Every sound object made from
// the same resource shares one.
class SoundSample {
  public:
    virtual ~SoundSample() = default;
};

// A sound playing (or played) on the output: the channel it was given and the number of that start, so
// that a channel taken over by a later sound is not mistaken for this one.
struct Voice {
    int channel = -1;
    uint64_t serial = 0;
};

// Where the sound objects play: the platform's sound output.
class SoundOutput {
  public:
    virtual ~SoundOutput() = default;
    // Opens the output in the game's format; false when there is no output to be had.
    virtual bool open() = 0;
    // The samples of a wave converted to the output's format; null when the output cannot hold them.
    virtual std::shared_ptr<SoundSample> makeSample(const WaveData& wave, std::string_view name) = 0;
    // Starts the sample from its beginning on a free channel; a voice with channel -1 when none is free.
    virtual Voice play(const SoundSample& sample, bool looping) = 0;
    // Stops the voice if it is still playing; a voice that has ended does nothing.
    virtual void stop(const Voice& voice) = 0;
    virtual bool isPlaying(const Voice& voice) const = 0;
};

// The output without a sound device, for tests and tools: it plays nothing but records what it was asked
// (a stop whenever it names the channel's latest start), and a sound counts as playing until its length
// has passed on the clock it is given (looping sounds until stopped).
class HeadlessSoundOutput final : public SoundOutput {
  public:
    enum class Event { Open, MakeSample, Play, PlayLooping, Stop };
    struct Record {
        Event event;
        std::string name;  // the sample's resource name
        int channel = -1;
    };

    // clock: milliseconds, as the platform counts them.
    explicit HeadlessSoundOutput(std::function<uint32_t()> clock) : clock_(std::move(clock)) {}

    bool open() override;
    std::shared_ptr<SoundSample> makeSample(const WaveData& wave, std::string_view name) override;
    Voice play(const SoundSample& sample, bool looping) override;
    void stop(const Voice& voice) override;
    bool isPlaying(const Voice& voice) const override;

    // Makes open fail, as a machine without a sound device would.
    void failOpen() { failOpen_ = true; }
    const std::vector<Record>& records() const { return records_; }
    // How many records of that event name the sample.
    int count(Event event, std::string_view name) const;
    // The channels playing now.
    int playingCount() const;

  private:
    struct Channel {
        uint64_t serial = 0;
        bool looping = false;
        bool stopped = true;
        uint32_t endsAt = 0;
        std::string name;
    };
    bool channelPlaying(const Channel& channel) const;

    std::function<uint32_t()> clock_;
    bool failOpen_ = false;
    uint64_t serial_ = 0;
    std::vector<Channel> channels_;
    std::vector<Record> records_;
};

}  // namespace ch
