/*
 * Opens and closes this program's share of the SDL2_mixer device, starting SDL's audio subsystem
 * and any decoders around it and undoing them on failure.
 */
#include "sound/mixer_sdl.h"

#include <SDL.h>
#include <SDL_mixer.h>

namespace ch {

bool openMixerShare(int rate, int channels, int blockFrames, int decoders, std::string& failure) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failure = SDL_GetError();
        return false;
    }
    if (decoders != 0) {
        Mix_Init(decoders);
    }
    int openRate = rate;
    Uint16 format = AUDIO_S16SYS;
    int openChannels = channels;
    // Mix_QuerySpec returns 0 while the device is closed, and then the requested values are used;
    // otherwise the running format is reused so the device is not reopened.
    if (Mix_QuerySpec(&openRate, &format, &openChannels) == 0) {
        openRate = rate;
        format = AUDIO_S16SYS;
        openChannels = channels;
    }
    if (Mix_OpenAudio(openRate, format, openChannels, blockFrames) != 0) {
        failure = Mix_GetError();
        if (decoders != 0) {
            Mix_Quit();
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void closeMixerShare(int decoders) {
    Mix_CloseAudio();
    if (decoders != 0) {
        Mix_Quit();
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace ch
