/*
 * Plays effects through SDL_mixer. open takes a share of the mixer and records the device format
 * it got. makeSample converts each wave once into that format and wraps the bytes in a chunk. play
 * starts a chunk on a free channel and stamps that channel with a new serial; stop and isPlaying
 * act only while that serial still owns the channel. Until open succeeds, every call does nothing.
 */
#include "sound/sound_sdl.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <cstring>
#include <string>

#include "sound/mixer_sdl.h"

namespace ch {

namespace {

// Samples handed to the mixer in blocks of this many frames: about 46 ms at 22050 Hz, short enough that a
// shot is heard with the frame that fires it.
constexpr int kMixerBlock = 1024;

class SdlSample final : public SoundSample {
  public:
    explicit SdlSample(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
        // The chunk points into bytes_ rather than copying them, so bytes_ must outlive it. Being
        // declared first, bytes_ is destroyed only after the destructor has freed the chunk.
        chunk_ = Mix_QuickLoad_RAW(bytes_.data(), static_cast<Uint32>(bytes_.size()));
    }
    // Freeing the chunk stops every channel still playing it, before its bytes go.
    ~SdlSample() override {
        if (chunk_ != nullptr) {
            Mix_FreeChunk(chunk_);
        }
    }
    // A copy would free the same chunk twice.
    SdlSample(const SdlSample&) = delete;
    SdlSample& operator=(const SdlSample&) = delete;

    Mix_Chunk* chunk() const { return chunk_; }

  private:
    std::vector<uint8_t> bytes_;
    Mix_Chunk* chunk_ = nullptr;
};

}  // namespace

SdlSoundOutput::~SdlSoundOutput() {
    if (open_) {
        Mix_HaltChannel(-1);
        closeMixerShare(0);
    }
}

bool SdlSoundOutput::open() {
    std::string failure;
    if (!openMixerShare(kSoundRate, kSoundChannels, kMixerBlock, 0, failure)) {
        return false;
    }
    open_ = true;
    Mix_QuerySpec(&rate_, &format_, &channels_);
    Mix_AllocateChannels(kSoundChannelCount);
    // Serials are incremented before use and so start at 1, which means a slot still at 0 matches
    // no voice that play returns.
    owners_.assign(kSoundChannelCount, 0);
    return true;
}

std::shared_ptr<SoundSample> SdlSoundOutput::makeSample(const WaveData& wave, std::string_view /*name*/) {
    if (!open_ || wave.samples.empty()) {
        return nullptr;
    }
    const SDL_AudioFormat from = wave.format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, from, static_cast<Uint8>(wave.format.channels),
                          static_cast<int>(wave.format.rate), format_, static_cast<Uint8>(channels_),
                          rate_) < 0) {
        return nullptr;
    }
    // The conversion buffer must hold len times len_mult bytes, and that product has to fit in an
    // int.
    if (wave.samples.size() > static_cast<size_t>(INT_MAX / cvt.len_mult)) {
        return nullptr;
    }
    cvt.len = static_cast<int>(wave.samples.size());
    std::vector<uint8_t> bytes(wave.samples.size() * static_cast<size_t>(cvt.len_mult));
    std::memcpy(bytes.data(), wave.samples.data(), wave.samples.size());
    cvt.buf = bytes.data();
    if (cvt.needed != 0 && SDL_ConvertAudio(&cvt) != 0) {
        return nullptr;
    }
    bytes.resize(cvt.needed != 0 ? static_cast<size_t>(cvt.len_cvt) : wave.samples.size());
    // Whole frames of the device only.
    const size_t frame = static_cast<size_t>(SDL_AUDIO_BITSIZE(format_) / 8 * channels_);
    // For a 16-bit mono device a frame is 2 bytes, so 1001 converted bytes become 1000.
    bytes.resize(bytes.size() - bytes.size() % frame);
    if (bytes.empty()) {
        return nullptr;
    }
    auto sample = std::make_shared<SdlSample>(std::move(bytes));
    if (sample->chunk() == nullptr) {
        return nullptr;
    }
    return sample;
}

Voice SdlSoundOutput::play(const SoundSample& sample, bool looping) {
    if (!open_) {
        return {};
    }
    // Channel -1 lets the mixer pick any free channel, and a loop count of -1 repeats without end.
    const int channel = Mix_PlayChannel(-1, static_cast<const SdlSample&>(sample).chunk(), looping ? -1 : 0);
    if (channel < 0 || channel >= static_cast<int>(owners_.size())) {
        return {};
    }
    // Example: voice {3, 5} ends, and channel 3 is then started again as serial 9. The old voice
    // now fails owns, so stopping it leaves the new sound alone.
    owners_[static_cast<size_t>(channel)] = ++serial_;
    return {channel, serial_};
}

bool SdlSoundOutput::owns(const Voice& voice) const {
    return open_ && voice.channel >= 0 && voice.channel < static_cast<int>(owners_.size()) &&
           owners_[static_cast<size_t>(voice.channel)] == voice.serial;
}

void SdlSoundOutput::stop(const Voice& voice) {
    if (owns(voice)) {
        Mix_HaltChannel(voice.channel);
    }
}

bool SdlSoundOutput::isPlaying(const Voice& voice) const {
    return owns(voice) && Mix_Playing(voice.channel) != 0;
}

}  // namespace ch
