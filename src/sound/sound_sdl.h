#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "sound/sound_output.h"

namespace ch {

// The sound output on SDL2_mixer: the effects play on the mixer's channels, beside the music on its music
// stream, through the one audio device the two share (22050 Hz, 16-bit, mono). Each sample is one mixer
// chunk, converted once to the device's format and shared by every sound object of its name.
class SdlSoundOutput final : public SoundOutput {
  public:
    SdlSoundOutput() = default;
    // Stops every effect and closes this output's share of the mixer.
    ~SdlSoundOutput() override;
    SdlSoundOutput(const SdlSoundOutput&) = delete;
    SdlSoundOutput& operator=(const SdlSoundOutput&) = delete;

    bool open() override;
    std::shared_ptr<SoundSample> makeSample(const WaveData& wave, std::string_view name) override;
    Voice play(const SoundSample& sample, bool looping) override;
    void stop(const Voice& voice) override;
    bool isPlaying(const Voice& voice) const override;

  private:
    bool owns(const Voice& voice) const;

    bool open_ = false;
    int rate_ = 0;
    uint16_t format_ = 0;
    int channels_ = 0;
    uint64_t serial_ = 0;
    // The start that owns each mixer channel now; a channel is given out again only once it is silent.
    std::vector<uint64_t> owners_;
};

}  // namespace ch
