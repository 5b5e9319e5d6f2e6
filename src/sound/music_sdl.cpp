/*
 * Plays stretches of the disc from one file per track through SDL2_mixer. play checks every file
 * and stores the plan of segments, startSegment loads and starts one file, and update, called each
 * turn, stops at the end position or moves to the next segment. music_ and plan_ hold the playback
 * state, and halt frees the current music before anything new starts. The mixer share is opened on
 * the first open and released only in the destructor.
 */
#include "sound/music_sdl.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <utility>

#include "base/files.h"
#include "sound/mixer_sdl.h"

namespace ch {

// An empty folder means the working folder, and a missing slash is added, so "data" becomes
// "data/" and a track file reads "data/music/track07.ogg".
SdlMusicDevice::SdlMusicDevice(std::string baseFolder)
    : baseFolder_(baseFolder.empty() ? std::string(".") : std::move(baseFolder)) {
    if (baseFolder_.back() != '/') {
        baseFolder_ += '/';
    }
}

SdlMusicDevice::~SdlMusicDevice() {
    halt();
    if (mixerOpen_) {
        closeMixerShare(MIX_INIT_OGG);
    }
}

// Keeps only the latest text for each code, which report later shows through errorText.
int32_t SdlMusicDevice::fail(int32_t code, std::string text) {
    texts_[code] = std::move(text);
    return code;
}

std::string SdlMusicDevice::trackFile(int track) const {
    char name[32];
    // The number has at least two digits: track 7 gives track07, and track 123 gives track123.
    std::snprintf(name, sizeof name, "music/track%02d", track);
    for (const char* extension : {".ogg", ".wav"}) {
        const std::string path = baseFolder_ + name + extension;
        if (fileExists(path)) {
            return path;
        }
    }
    return {};
}

int32_t SdlMusicDevice::open() {
    // If the mixer fails to open, open_ stays false, so later commands report NotOpen.
    if (!mixerOpen_) {
        std::string failure;
        if (!openMixerShare(kRate, 1, 1024, MIX_INIT_OGG, failure)) {
            return fail(MusicError::NoDevice, failure);
        }
        mixerOpen_ = true;
        Mix_VolumeMusic(kVolume);
    }
    open_ = true;
    return 0;
}

int32_t SdlMusicDevice::setTimeFormat() {
    return open_ ? 0 : fail(MusicError::NotOpen, "The music device is not open");
}

int32_t SdlMusicDevice::play(DiscPosition from, DiscPosition to) {
    if (!open_) {
        return fail(MusicError::NotOpen, "The music device is not open");
    }
    // The music is halted before the plan is checked, so a failing play still leaves silence.
    halt();
    std::vector<TrackSegment> plan = planSegments(from, to);
    if (plan.empty()) {
        return fail(MusicError::BadRange, "The music ends before it starts");
    }
    // Every file is checked now, so that a missing track fails the play command and not a later turn.
    for (const TrackSegment& segment : plan) {
        if (trackFile(segment.track).empty()) {
            char text[96];
            std::snprintf(text, sizeof text, "No file for music track %d", segment.track);
            return fail(MusicError::NoTrack, text);
        }
    }
    plan_ = std::move(plan);
    return startSegment(0);
}

int32_t SdlMusicDevice::startSegment(size_t index) {
    halt();
    const TrackSegment& segment = plan_[index];
    const std::string path = trackFile(segment.track);
    Mix_Music* music = path.empty() ? nullptr : Mix_LoadMUS(path.c_str());
    if (music == nullptr) {
        plan_.clear();
        return fail(MusicError::NoTrack, path + ": " + Mix_GetError());
    }
    // Starting at the position in one call keeps the track's beginning from being heard before the seek.
    const int result = segment.startSecond > 0.0 ? Mix_FadeInMusicPos(music, 0, 0, segment.startSecond)
                                                 : Mix_PlayMusic(music, 0);
    // Zero fade time and zero loops make the file play once. On failure the music is freed here,
    // since music_ does not hold it yet.
    if (result != 0) {
        const std::string text = path + ": " + Mix_GetError();
        Mix_FreeMusic(music);
        plan_.clear();
        return fail(MusicError::PlayFailed, text);
    }
    music_ = music;
    segment_ = index;
    return 0;
}

void SdlMusicDevice::halt() {
    if (music_ != nullptr) {
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }
}

int32_t SdlMusicDevice::update() {
    if (music_ == nullptr) {
        return 0;
    }
    const TrackSegment& segment = plan_[segment_];
    if (segment.endSecond >= 0.0) {
        // A file whose decoder cannot tell its position plays to its end.
        const double position = Mix_GetMusicPosition(music_);
        // This is checked before the playing test, so a stretch that ends mid-file stops here
        // rather than at the file's end.
        if (position >= segment.endSecond) {
            halt();
            plan_.clear();
            return 0;
        }
    }
    if (Mix_PlayingMusic() != 0) {
        return 0;
    }
    // A finished file hands over to the next segment. After the last one the plan is cleared,
    // which ends playback.
    if (segment_ + 1 < plan_.size()) {
        return startSegment(segment_ + 1);
    }
    halt();
    plan_.clear();
    return 0;
}

int32_t SdlMusicDevice::stop() {
    halt();
    plan_.clear();
    return 0;
}

int32_t SdlMusicDevice::close() {
    stop();
    // The mixer stays open for the next open.
    open_ = false;
    return 0;
}

double SdlMusicDevice::position() const {
    return music_ != nullptr ? Mix_GetMusicPosition(music_) : -1.0;
}

std::string SdlMusicDevice::errorText(int32_t code) const {
    const auto text = texts_.find(code);
    return text != texts_.end() ? text->second : std::string();
}

}  // namespace ch
