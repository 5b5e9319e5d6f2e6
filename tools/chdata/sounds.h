// The game's sound effects: a small synthesiser in the manner of the classic effect generators. Each effect
// is a few voices (an oscillator or noise, a pitch contour, an envelope, filters) mixed, given an echo,
// brought to a common loudness and stored as a RIFF WAVE entry. content/sounds.txt describes the parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content.h"

namespace ch::content {

constexpr int kSoundRate = 22050;
// No effect may last this long.
constexpr double kSoundLimitSeconds = 2.0;

enum class Waveform { Sine, Square, Saw, Triangle, Noise, Brown };

// One voice of an effect. Times in seconds, frequencies in hertz, sweeps in octaves per second.
struct SoundVoice {
    Waveform wave = Waveform::Square;
    double frequency = 440.0;  // for noise: how often a fresh value comes (0: every sample)
    double slide = 0.0;
    double deltaSlide = 0.0;     // octaves per second per second
    double minFrequency = 20.0;  // the slides stop here
    double maxFrequency = 10000.0;
    double vibratoDepth = 0.0;  // semitones
    double vibratoSpeed = 6.0;
    std::vector<double> arpeggio;  // semitone offsets taken in turn, each for arpeggioStep
    double arpeggioStep = 0.1;
    double duty = 0.5;       // square only
    double dutySweep = 0.0;  // per second

    double delay = 0.0;  // the voice starts this late
    double attack = 0.0;
    double sustain = 0.1;
    double punch = 0.0;  // extra level at the start of the sustain, fading over it
    double decay = 0.2;
    double decayCurve = 1.0;  // 1 a straight fall, higher falls faster at first
    double gain = 1.0;

    double tremoloDepth = 0.0;  // 0 .. 1
    double tremoloSpeed = 30.0;
    double ring = 0.0;   // a ring modulator's frequency, 0 for none
    double drive = 0.0;  // soft saturation before the filters, 0 for none

    double lowpass = 0.0;  // resonant low-pass cutoff, 0 for none
    double lowpassSweep = 0.0;
    double resonance = 0.0;  // 0 .. 0.95
    double highpass = 0.0;   // 0 for none
    double highpassSweep = 0.0;
    std::vector<double> formants;  // band-pass centres mixed in place of the plain voice
    double formantQ = 6.0;
    double formantSweep = 0.0;

    uint32_t seed = 0;

    double end() const { return delay + attack + sustain + decay; }
};

struct SoundEffect {
    std::vector<SoundVoice> voices;
    double echoDelay = 0.0;  // 0 for no echo
    double echoFeedback = 0.3;
    double echoMix = 0.3;
    // Well below full scale: effects play at the level they are stored at, and a fight starts several in
    // one instant over the music (see the content tests).
    double loudness = -26.0;  // dBFS: the RMS of the loudest tenth of a second
    double ceiling = -11.0;   // dBFS: no sample reaches above
    double fade = 0.004;      // seconds of fade at each end
    double loop = 0.0;        // seconds of a seamless loop (the voices then hold their level), 0 for none
};

// The effect a manifest line describes; raises ContentError naming the line for an unknown key, a bad value
// or an effect that would last too long.
SoundEffect parseSoundEffect(const ManifestLine& line);

// The samples of an effect in -1 .. 1 at kSoundRate: mixed, levelled, faded (or joined into a loop).
std::vector<float> renderSoundEffect(const SoundEffect& effect);

// A 16-bit PCM mono RIFF WAVE file at kSoundRate with the canonical 44-byte header.
std::vector<uint8_t> encodeWave(const std::vector<float>& samples);

}  // namespace ch::content
