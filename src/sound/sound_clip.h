#pragma once

namespace ch {

// A sound object: what an object plays. Each object owns its own, so two objects can play the same sample
// at once. The sound output that plays them comes with the sound system.
class SoundClip {
public:
    virtual ~SoundClip() = default;
};

}  // namespace ch
