#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sound/sound_clip.h"
#include "sound/sound_output.h"

namespace ch {

class ResourceArchive;

// A sound object with samples: it plays them on the sound output. Clones share the samples and each plays
// on a channel of its own, so stopping one never stops another. Without samples (sound off, no output, a
// sample the output could not take) it is silent.
class SampleClip final : public SoundClip {
  public:
    SampleClip() = default;
    SampleClip(std::shared_ptr<SoundOutput> output, std::shared_ptr<SoundSample> sample);
    ~SampleClip() override;
    SampleClip(const SampleClip&) = delete;
    SampleClip& operator=(const SampleClip&) = delete;

    std::unique_ptr<SoundClip> clone() const override;
    void play() override;
    void playLooping() override;
    void stop() override;
    bool isPlaying() const override;

    bool silent() const { return sample_ == nullptr; }
    const std::shared_ptr<SoundSample>& sample() const { return sample_; }

  private:
    void start(bool looping);

    // Declared first so that it goes last: the samples are released while their output is still there.
    std::shared_ptr<SoundOutput> output_;
    std::shared_ptr<SoundSample> sample_;
    Voice voice_;
};

// The game's sound output, owned by the game window: opened once the window is made, closed when it
// goes. Disabled ("Mute", or no output to be had), it opens nothing and every sound object is silent.
class SoundSystem {
  public:
    SoundSystem() = default;
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Unless disabled: makes the output and opens it; when either fails the system is disabled.
    void open(const std::function<std::unique_ptr<SoundOutput>()>& makeOutput);
    // Lets the output go; sound objects still alive keep it until they go too, silent from now on.
    void close();
    // Switches the sound off: nothing is opened from now on.
    void disable();
    // Called when the output has opened.
    void opened() { enabled = 1; }

    bool isEnabled() const { return enabled != 0; }
    const std::shared_ptr<SoundOutput>& output() const { return output_; }

    int32_t enabled = 1;

  private:
    std::shared_ptr<SoundOutput> output_;
};

// The sound cache: a resource's samples are read and converted once, and every sound object of that name
// shares them. It holds up to 512 names; beyond that a name is read again on every request. The cache
// keeps the samples, not the objects, so it never refers to an object that has gone.
class SoundCache {
  public:
    static constexpr size_t kCapacity = 512;
    static constexpr size_t kNameLength = 256;  // characters of a name that are compared

    // The system whose output the sound objects play on; none (the default) makes every object silent.
    void attach(SoundSystem* system) { system_ = system; }
    SoundSystem* system() const { return system_; }

    // A new sound object of the named wave resource, owned by the caller. A missing name is the archive's
    // missing-resource error, a wave that cannot be played "\nDamaged resource <name>". With sound off it is
    // silent and the archive is not read.
    std::unique_ptr<SoundClip> request(ResourceArchive& archive, std::string_view name);
    // Forgets every name (at level start and end).
    void clear() { entries_.clear(); }
    size_t count() const { return entries_.size(); }

  private:
    struct Entry {
        std::string name;
        std::shared_ptr<SoundSample> sample;  // null: the output could not take the wave
    };
    std::shared_ptr<SoundSample> load(ResourceArchive& archive, std::string_view name, SoundOutput& output);

    SoundSystem* system_ = nullptr;
    std::vector<Entry> entries_;
};

}  // namespace ch
