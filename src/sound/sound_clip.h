#pragma once

namespace ch {

// A sound object: what an object plays. Each object owns its own, so two objects can play the same sample
// at once. The base plays nothing; the sound output's clips override these.
class SoundClip {
  public:
    virtual ~SoundClip() = default;
    virtual void play() {}
    virtual void playLooping() {}
    virtual void stop() {}
    virtual bool isPlaying() const { return false; }
};

}  // namespace ch
