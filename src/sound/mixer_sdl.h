// The one SDL2_mixer audio device that the music and the sound effects share. Each opens a share of its own:
// the first opens the device, and a later one, asking for the format the device already runs in, only counts
// one more user of it, where asking for another format would close and reopen it under the first.
#pragma once

#include <string>

namespace ch {

// Opens a share of the mixer: at rate, signed 16-bit, with the given channels and block of frames when the
// device is closed, else in the format it runs in. decoders (MIX_INIT_* flags, 0 for none) are loaded first.
// On failure, false with SDL's text in failure, and what the call began is undone.
bool openMixerShare(int rate, int channels, int blockFrames, int decoders, std::string& failure);
// Closes a share opened with the same decoders.
void closeMixerShare(int decoders);

}  // namespace ch
