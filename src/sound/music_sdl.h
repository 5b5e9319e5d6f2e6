#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sound/music_device.h"

struct _Mix_Music;  // SDL_mixer's Mix_Music

namespace ch {

// The music device on SDL2_mixer. Disc track t is the file music/trackTT.ogg beside the program (a .wav of
// the same name is taken too); playing a stretch of the disc plays the files from the start position to the
// end position, one after the other. The mixer runs at 22050 Hz, 16-bit mono, the format of the game's
// sound effects, so they can share it (Mix_OpenAudio with the same format only counts one more user) or
// open an audio device of their own beside it.
class SdlMusicDevice final : public MusicDevice {
  public:
    static constexpr int kRate = 22050;
    // Half of the mixer's full volume, leaving room for the sound effects.
    static constexpr int kVolume = 64;

    explicit SdlMusicDevice(std::string baseFolder);
    ~SdlMusicDevice() override;
    SdlMusicDevice(const SdlMusicDevice&) = delete;
    SdlMusicDevice& operator=(const SdlMusicDevice&) = delete;

    // Opens the mixer the first time; it stays open until the device is destroyed, so that the screens'
    // open and close do not open and close the sound card each time.
    int32_t open() override;
    int32_t setTimeFormat() override;
    int32_t play(DiscPosition from, DiscPosition to) override;
    int32_t stop() override;
    int32_t close() override;
    int32_t update() override;
    std::string errorText(int32_t code) const override;

    // The file of a disc track: the .ogg if it exists, else the .wav if that does, else empty.
    std::string trackFile(int track) const;
    // The track whose file is playing now; 0 when nothing plays.
    int currentTrack() const { return music_ != nullptr ? plan_[segment_].track : 0; }
    // Seconds into the playing track file; negative when nothing plays or its decoder cannot tell.
    double position() const;

  private:
    int32_t fail(int32_t code, std::string text);
    int32_t startSegment(size_t index);
    void halt();

    std::string baseFolder_;
    bool mixerOpen_ = false;
    bool open_ = false;
    _Mix_Music* music_ = nullptr;
    std::vector<TrackSegment> plan_;
    size_t segment_ = 0;
    std::map<int32_t, std::string> texts_;
};

}  // namespace ch
