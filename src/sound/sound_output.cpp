/*
 * Implements the headless sound output. Samples carry only a name and a length in milliseconds,
 * and a fixed set of channels records which sound holds each one and when it ends on the given
 * clock. play takes the first channel not playing and stamps it with a new serial. stop and
 * isPlaying act only while the voice's serial still matches, so a voice whose channel has been
 * reused is ignored. Requests are appended to records_ for tests.
 */
#include "sound/sound_output.h"

#include <algorithm>

namespace ch {

namespace {

class HeadlessSample final : public SoundSample {
  public:
    HeadlessSample(std::string name, uint32_t lengthMs) : name(std::move(name)), lengthMs(lengthMs) {}
    std::string name;
    uint32_t lengthMs;
};

}  // namespace

bool HeadlessSoundOutput::open() {
    records_.push_back({Event::Open, {}, -1});
    if (failOpen_) {
        return false;
    }
    // Each open resets every channel to stopped. serial_ keeps counting, so voices from before can
    // never match again.
    channels_.assign(kSoundChannelCount, Channel{});
    return true;
}

std::shared_ptr<SoundSample> HeadlessSoundOutput::makeSample(const WaveData& wave, std::string_view name) {
    records_.push_back({Event::MakeSample, std::string(name), -1});
    if (wave.samples.empty()) {
        return nullptr;
    }
    // For example, 11025 frames at 22050 Hz give 500 ms. Anything under 1 ms counts as 1, so a
    // short sound plays until the clock moves on.
    const uint64_t lengthMs = uint64_t{wave.frames()} * 1000 / wave.format.rate;
    return std::make_shared<HeadlessSample>(std::string(name),
                                            static_cast<uint32_t>(std::max<uint64_t>(lengthMs, 1)));
}

// With the clock at 0xFFFFFF00 and a 512 ms sound, endsAt wraps to 0x100, and the signed
// difference stays positive until the clock reaches it.
bool HeadlessSoundOutput::channelPlaying(const Channel& channel) const {
    if (channel.stopped) {
        return false;
    }
    // Signed difference, so the clock may wrap.
    return channel.looping || static_cast<int32_t>(channel.endsAt - clock_()) > 0;
}

Voice HeadlessSoundOutput::play(const SoundSample& sample, bool looping) {
    // The sample must come from this output's makeSample, because it is cast without a check.
    const auto& headless = static_cast<const HeadlessSample&>(sample);
    const auto free = std::find_if(channels_.begin(), channels_.end(),
                                   [this](const Channel& channel) { return !channelPlaying(channel); });
    // Before open, or when every channel is busy, nothing is recorded and the voice keeps channel
    // -1.
    if (free == channels_.end()) {
        return {};
    }
    free->serial = ++serial_;
    free->looping = looping;
    free->stopped = false;
    free->endsAt = clock_() + headless.lengthMs;
    free->name = headless.name;
    const int channel = static_cast<int>(free - channels_.begin());
    records_.push_back({looping ? Event::PlayLooping : Event::Play, headless.name, channel});
    return {channel, free->serial};
}

void HeadlessSoundOutput::stop(const Voice& voice) {
    // Recorded whenever the voice is still its channel's latest start, so a test sees the stop even when
    // the sound had already ended; a channel given to another sound since is left alone.
    if (voice.channel < 0 || static_cast<size_t>(voice.channel) >= channels_.size()) {
        return;
    }
    Channel& channel = channels_[static_cast<size_t>(voice.channel)];
    if (channel.serial != voice.serial) {
        return;
    }
    channel.stopped = true;
    records_.push_back({Event::Stop, channel.name, voice.channel});
}

bool HeadlessSoundOutput::isPlaying(const Voice& voice) const {
    if (voice.channel < 0 || static_cast<size_t>(voice.channel) >= channels_.size()) {
        return false;
    }
    const Channel& channel = channels_[static_cast<size_t>(voice.channel)];
    return channel.serial == voice.serial && channelPlaying(channel);
}

int HeadlessSoundOutput::count(Event event, std::string_view name) const {
    return static_cast<int>(std::count_if(records_.begin(), records_.end(), [&](const Record& record) {
        return record.event == event && record.name == name;
    }));
}

int HeadlessSoundOutput::playingCount() const {
    return static_cast<int>(std::count_if(channels_.begin(), channels_.end(),
                                          [this](const Channel& c) { return channelPlaying(c); }));
}

}  // namespace ch
