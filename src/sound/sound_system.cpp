/*
 * Hands out clips that play cached samples on the sound output. SoundSystem makes and opens the
 * output and disables itself when that fails. SoundCache reads and converts a named wave once, and
 * gives silent clips while sound is off or no output is open.
 */
#include "sound/sound_system.h"

#include <span>

#include "formats/archive.h"

namespace ch {

// output_ is declared first, so it is already set when the sample's initializer checks it. A clip
// without an output keeps no sample and never calls through a null output.
SampleClip::SampleClip(std::shared_ptr<SoundOutput> output, std::shared_ptr<SoundSample> sample)
    : output_(std::move(output)), sample_(output_ != nullptr ? std::move(sample) : nullptr) {}

SampleClip::~SampleClip() {
    stop();
}

std::unique_ptr<SoundClip> SampleClip::clone() const {
    return std::make_unique<SampleClip>(output_, sample_);
}

void SampleClip::start(bool looping) {
    if (sample_ != nullptr && !isPlaying()) {
        voice_ = output_->play(*sample_, looping);
    }
}

void SampleClip::play() {
    start(false);
}

void SampleClip::playLooping() {
    start(true);
}

void SampleClip::stop() {
    if (sample_ != nullptr) {
        output_->stop(voice_);
    }
}

bool SampleClip::isPlaying() const {
    return sample_ != nullptr && output_->isPlaying(voice_);
}

SoundSystem::~SoundSystem() {
    close();
}

void SoundSystem::open(const std::function<std::unique_ptr<SoundOutput>()>& makeOutput) {
    if (!isEnabled()) {
        return;
    }
    std::unique_ptr<SoundOutput> output = makeOutput ? makeOutput() : nullptr;
    if (output == nullptr || !output->open()) {
        disable();
        return;
    }
    output_ = std::move(output);
    opened();
}

void SoundSystem::close() {
    output_.reset();
}

void SoundSystem::disable() {
    enabled = 0;
    output_.reset();
}

std::shared_ptr<SoundSample> SoundCache::load(ResourceArchive& archive, std::string_view name,
                                              SoundOutput& output) {
    const int32_t index = archive.IndexOf(name);
    // The wave's samples are a span into these archive bytes. So makeSample must run before
    // Release, and an exception from readWave releases them before it propagates.
    const auto* bytes = static_cast<const uint8_t*>(archive.Get(name));
    const std::span<const uint8_t> entry(bytes, static_cast<size_t>(archive.entry(index).size));
    WaveData wave;
    try {
        wave = readWave(archive.log(), entry, name);
    } catch (...) {
        archive.Release(name);
        throw;
    }
    std::shared_ptr<SoundSample> sample = output.makeSample(wave, name);
    archive.Release(name);
    return sample;
}

std::unique_ptr<SoundClip> SoundCache::request(ResourceArchive& archive, std::string_view name) {
    if (system_ == nullptr || !system_->isEnabled() || system_->output() == nullptr) {
        return std::make_unique<SampleClip>();
    }
    const std::shared_ptr<SoundOutput>& output = system_->output();
    // Only the first kNameLength characters are compared, so two longer names that share them also
    // share a sample.
    const std::string_view key = name.substr(0, kNameLength);
    for (const Entry& entry : entries_) {
        if (entry.name == key) {
            return std::make_unique<SampleClip>(output, entry.sample);
        }
    }
    std::shared_ptr<SoundSample> sample = load(archive, name, *output);
    if (entries_.size() < kCapacity) {
        // A null sample is cached too, so a wave the output refused is not read and converted
        // again.
        entries_.push_back({std::string(key), sample});
    }
    return std::make_unique<SampleClip>(output, std::move(sample));
}

}  // namespace ch
