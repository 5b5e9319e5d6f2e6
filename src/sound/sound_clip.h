#pragma once

#include <memory>

namespace ch {

// A sound object: what an object plays. Each object owns its own, so two objects can play the same sample
// at once. The base is the silent sound object: it plays nothing and is never playing.
class SoundClip {
  public:
    virtual ~SoundClip() = default;
    // A new sound object of the same sound that plays on its own.
    virtual std::unique_ptr<SoundClip> clone() const { return std::make_unique<SoundClip>(); }
    // Starts the sound once from its beginning, unless it is playing.
    virtual void play() {}
    // Starts the sound from its beginning, repeating until stopped, unless it is playing.
    virtual void playLooping() {}
    virtual void stop() {}
    virtual bool isPlaying() const { return false; }
};

}  // namespace ch
