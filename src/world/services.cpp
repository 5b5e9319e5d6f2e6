/*
 * Hands a sound name to the sound cache, which makes a new sound object for the asking object.
 */
#include "world/services.h"

#include "formats/archive.h"
#include "sound/sound_system.h"

namespace ch {

std::unique_ptr<SoundClip> LevelServices::requestSound(std::string_view name) const {
    // Objects defined before any Sound key pass an empty name and so get no sound.
    if (sounds == nullptr || archive == nullptr || name.empty()) {
        return nullptr;
    }
    return sounds->request(*archive, name);
}

}  // namespace ch
