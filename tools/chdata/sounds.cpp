/*
 * Turns one manifest line of key/value parameters into a sound effect, renders it as samples and
 * packs them into a WAV file. parseSoundEffect sends each key either to an effect-wide field or,
 * through the voiceKeys table, to one of up to kMaxVoices numbered voices. checkRanges then
 * rejects values that would give no sound or a broken one. renderSoundEffect mixes every voice
 * into one double buffer with renderVoice, adds the echo and a DC-blocking high-pass, then cuts
 * and crossfades a loop or trims and fades a one-shot. level brings the result to the loudness
 * target under a soft ceiling, encodeWave writes it as 16-bit mono PCM, and
 * registerSoundGenerators hooks the chain to the "sfx" generator.
 */
#include "sounds.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "base/little_endian.h"
#include "noise.h"

namespace ch::content {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Kept as a double so that every sample-to-seconds division below is done in floating point.
constexpr double kRate = kSoundRate;
// Voice prefixes are parsed as one digit (see parseSoundEffect), so this cannot go above 9 without
// changing that parsing.
constexpr int kMaxVoices = 8;
// A loop is rendered with this much before it (so filters and echoes have settled) and this much after it
// (faded into its head).
constexpr double kLoopLeadIn = 0.15;
constexpr double kLoopCrossfade = 0.12;
// Length in seconds of each RMS window that loudestWindow measures.
constexpr double kLoudnessWindow = 0.1;

double decibels(double linear) {
    // The floor of 1e-9 turns silence into -180 dB rather than minus infinity; level treats
    // anything below -150 dB as silent.
    return 20.0 * std::log10(std::max(linear, 1e-9));
}

double linear(double dB) {
    // The inverse of decibels, for example -6 dB gives about 0.501.
    return std::pow(10.0, dB / 20.0);
}

// The band-limiting correction of an oscillator's jump at phase 0 (a two-sample polynomial step), which keeps
// the square and saw from folding their upper harmonics back into the audible range.
double polyBlep(double phase, double step) {
    // x runs from 0 to 1 across the sample after the jump, giving -1 rising to 0; before the jump
    // x runs from -1 to 0, giving 0 rising to 1. Together they smooth a unit step over two
    // samples. step is the phase advance per sample, which renderVoice caps at 0.5 so the two
    // regions never overlap.
    if (phase < step) {
        const double x = phase / step;
        return x + x - x * x - 1.0;
    }
    if (phase > 1.0 - step) {
        const double x = (phase - 1.0) / step;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

// A state-variable filter in the trapezoidal form: stable however fast its cutoff moves, with low-, band- and
// high-pass outputs from one pair of states.
class StateVariableFilter {
  public:
    struct Outputs {
        double low;
        double band;
        double high;
    };
    // damping 2 is two real poles, smaller values ring at the cutoff.
    Outputs process(double input, double cutoff, double damping) {
        // The cutoff is clamped to 10 Hz .. 0.45 of the rate, which keeps tan finite and below its
        // pole at half the rate.
        const double g = std::tan(kPi * std::clamp(cutoff, 10.0, 0.45 * kRate) / kRate);
        const double a1 = 1.0 / (1.0 + g * (g + damping));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = input - ic2_;
        const double v1 = a1 * ic1_ + a2 * v3;
        const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
        // The states are advanced by trapezoidal integration, and the high-pass is whatever
        // remains of the input after the damped band and the low-pass are taken out.
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        return {v2, v1, input - damping * v1 - v2};
    }

  private:
    // The state carries over between calls, so each filter instance must see only one continuous
    // stream; renderVoice creates fresh ones for every voice.
    double ic1_ = 0.0;
    double ic2_ = 0.0;
};

// Attack, a sustain that starts with the punch, and a decay of the chosen curve. A looping voice holds.
double envelope(const SoundVoice& v, double t, bool hold) {
    // With attack 0 this test never passes because t is never negative, so there is no division by
    // zero.
    if (t < v.attack) {
        return t / v.attack;
    }
    t -= v.attack;
    // A held voice stays at full level after its attack and never decays; renderVoice also ignores
    // end() while holding.
    if (hold) {
        return 1.0;
    }
    if (t < v.sustain) {
        // Example: punch 0.5 gives 1.5 at the start of the sustain, falling linearly to 1.0 at its
        // end.
        return 1.0 + v.punch * (1.0 - t / v.sustain);
    }
    t -= v.sustain;
    if (t >= v.decay) {
        return 0.0;
    }
    // decayCurve shapes the fall, for example curve 2 gives 0.25 halfway through the decay.
    return std::pow(1.0 - t / v.decay, v.decayCurve);
}

// Mixes one voice into out from its delay on.
void renderVoice(const SoundVoice& v, bool hold, std::vector<double>& out) {
    // The delay in samples, rounded; the voice is added into out starting there.
    const auto first = static_cast<size_t>(std::lround(v.delay * kRate));
    StateVariableFilter lowpass;
    StateVariableFilter highpass;
    // One band-pass per formant, matched by index to v.formants.
    std::vector<StateVariableFilter> formants(v.formants.size());
    double phase = 0.0;
    double noisePosition = 0.0;
    double brown = 0.0;
    // Dividing by tanh(drive) keeps a full-scale input at full scale after the waveshaper.
    const double driveNorm = v.drive > 0.0 ? std::tanh(v.drive) : 1.0;
    // The voice is cut where the buffer ends, even if its envelope is still running.
    for (size_t i = 0; first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double level = envelope(v, t, hold);
        if (!hold && t >= v.end()) {
            break;
        }
        // The pitch: the slide and its own slide, clamped, then the arpeggio and the vibrato.
        const double octaves = v.slide * t + 0.5 * v.deltaSlide * t * t;
        // Example: slide 1 and deltaSlide 0 at t = 0.5 multiply the frequency by 2^0.5, about
        // 1.414. The clamp comes before the arpeggio and vibrato, so those can push f beyond
        // minfreq..maxfreq.
        double f = std::clamp(v.frequency * std::exp2(octaves), v.minFrequency, v.maxFrequency);
        if (!v.arpeggio.empty()) {
            // Arpeggio entries are semitone offsets, and the last one holds. Example: arp 0/4/7
            // with arpstep 0.1 at t = 0.25 uses index 2, so f is multiplied by 2^(7/12).
            const auto step = std::min(static_cast<size_t>(t / v.arpeggioStep), v.arpeggio.size() - 1);
            f *= std::exp2(v.arpeggio[step] / 12.0);
        }
        if (v.vibratoDepth > 0.0) {
            f *= std::exp2(v.vibratoDepth * std::sin(2.0 * kPi * v.vibratoSpeed * t) / 12.0);
        }
        // The cap of half a cycle per sample is also what keeps polyBlep's two regions apart.
        const double step = std::min(f / kRate, 0.5);
        phase += step;
        phase -= std::floor(phase);

        double value = 0.0;
        switch (v.wave) {
            case Waveform::Sine:
                value = std::sin(2.0 * kPi * phase);
                break;
            case Waveform::Square: {
                // The square rises at phase 0 and falls at duty. fall shifts the phase so that the
                // falling edge sits at 0, and its polyBlep correction is then subtracted.
                const double duty = std::clamp(v.duty + v.dutySweep * t, 0.05, 0.95);
                value = (phase < duty ? 1.0 : -1.0) + polyBlep(phase, step);
                double fall = phase + 1.0 - duty;
                fall -= std::floor(fall);
                value -= polyBlep(fall, step);
                break;
            }
            case Waveform::Saw:
                value = 2.0 * phase - 1.0 - polyBlep(phase, step);
                break;
            case Waveform::Triangle:
                value = 1.0 - 4.0 * std::abs(phase - 0.5);
                break;
            case Waveform::Noise:
            case Waveform::Brown: {
                // Fresh values come at the voice's frequency, joined by straight lines, so a falling
                // frequency makes the noise darker, as a rumble dying away.
                double white = 0.0;
                // At frequency 0 every sample is a new white value, keyed by sample index and
                // seed.
                if (v.frequency <= 0.0) {
                    white = noise::white(static_cast<int64_t>(i), v.seed);
                } else {
                    // noisePosition counts cycles of f. Values at whole positions come from the
                    // seeded noise and are interpolated in between. The choice of branch tests
                    // v.frequency, while the rate uses the slid and clamped f.
                    noisePosition += f / kRate;
                    const double at = std::floor(noisePosition);
                    const auto index = static_cast<int64_t>(at);
                    const double a = noise::white(index, v.seed);
                    value = a + (noise::white(index + 1, v.seed) - a) * (noisePosition - at);
                    white = value;
                }
                if (v.wave == Waveform::Brown) {
                    // Leaky integration: most of the energy in the lowest octaves, a rumble rather than a
                    // hiss.
                    brown = 0.996 * brown + 0.1 * white;
                    value = brown;
                } else {
                    value = white;
                }
                break;
            }
        }

        // Ring modulation multiplies the signal by a sine at ring Hz.
        if (v.ring > 0.0) {
            value *= std::sin(2.0 * kPi * v.ring * t);
        }
        if (v.drive > 0.0) {
            value = std::tanh(v.drive * value) / driveNorm;
        }
        if (!formants.empty()) {
            // Resonances of a throat: each band at unity gain at its centre, the higher ones softer.
            const double shift = std::exp2(v.formantSweep * t);
            double voiced = 0.0;
            double weight = 1.0;
            for (size_t k = 0; k < formants.size(); ++k) {
                // Damping 1/formantQ narrows each band as Q rises; the weights run 1, 0.6, 0.36
                // and so on.
                voiced += weight * formants[k].process(value, v.formants[k] * shift, 1.0 / v.formantQ).band;
                weight *= 0.6;
            }
            value = voiced;
        }
        if (v.lowpass > 0.0) {
            const double cutoff = v.lowpass * std::exp2(v.lowpassSweep * t);
            // Damping 2(1 - res) gives 2 at res 0 and 0.1 at res 0.95, the largest value
            // checkRanges allows, so the damping stays positive.
            value = lowpass.process(value, cutoff, 2.0 * (1.0 - v.resonance)).low;
        }
        if (v.highpass > 0.0) {
            // Damping of about √2 gives a maximally flat, Butterworth-like high-pass.
            value = highpass.process(value, v.highpass * std::exp2(v.highpassSweep * t), 1.4142).high;
        }
        if (v.tremoloDepth > 0.0) {
            // The gain swings between 1 and 1 - tremoloDepth.
            value *= 1.0 - v.tremoloDepth * (0.5 + 0.5 * std::sin(2.0 * kPi * v.tremoloSpeed * t));
        }
        // Added rather than assigned, since all voices share out.
        out[first + i] += v.gain * level * value;
    }
}

// The RMS level of the loudest window, stepping by half a window.
double loudestWindow(const std::vector<double>& samples) {
    const auto window = static_cast<size_t>(kLoudnessWindow * kRate);
    double best = 0.0;
    // The first window is always measured, even when samples is shorter than a window; after that,
    // windows start every half window.
    for (size_t start = 0; start == 0 || start + window <= samples.size(); start += window / 2) {
        double sum = 0.0;
        const size_t end = std::min(samples.size(), start + window);
        for (size_t i = start; i < end; ++i) {
            sum += samples[i] * samples[i];
        }
        // The sum is always divided by the full window length, so a short final window or a very
        // short sound counts its missing samples as silence.
        best = std::max(best, sum / static_cast<double>(window));
        if (end == samples.size()) {
            break;
        }
    }
    return decibels(std::sqrt(best));
}

// Peaks above the knee are bent smoothly towards the ceiling and never reach it.
double softLimit(double x, double ceiling) {
    // The knee sits half way to the ceiling. Example: ceiling 1 and x 0.8 gives 0.5 +
    // 0.5·tanh(0.6), about 0.768.
    const double knee = ceiling * 0.5;
    const double magnitude = std::abs(x);
    if (magnitude <= knee) {
        return x;
    }
    const double bent = knee + (ceiling - knee) * std::tanh((magnitude - knee) / (ceiling - knee));
    return x < 0.0 ? -bent : bent;
}

// Brought to the loudness target under the ceiling. Limiting takes a little loudness from the peakiest
// effects, so the gain is corrected a few times against the limited result.
std::vector<double> level(const std::vector<double>& dry, double loudness, double ceiling) {
    const double measured = loudestWindow(dry);
    // Effectively silent input is returned unchanged instead of being given an enormous gain.
    if (measured < -150.0) {
        return dry;
    }
    const double top = linear(ceiling);
    // Start from the gain that would reach the target if nothing were limited.
    double gain = linear(loudness - measured);
    std::vector<double> out(dry.size());
    for (int pass = 0; pass < 4; ++pass) {
        for (size_t i = 0; i < dry.size(); ++i) {
            out[i] = softLimit(dry[i] * gain, top);
        }
        // Each of the four passes measures the limited result and corrects the gain. Upward
        // corrections are capped at +6 dB per pass; downward ones are not capped.
        gain *= linear(std::min(loudness - loudestWindow(out), 6.0));
    }
    return out;
}

// The seconds of echo that follow the voices: until the repeats fall below about -34 dB.
double echoTail(const SoundEffect& effect) {
    if (effect.echoDelay <= 0.0) {
        return 0.0;
    }
    // repeats is the number of feedback steps until feedback^n falls to 0.02, plus the first echo.
    // Example: feedback 0.5 gives 1 + 5.64 = 6.64, so echo 0.2 adds about 1.33 s. The clamp avoids
    // log(0): feedback 0 counts as 0.01 and gives about 1.85 repeats.
    const double repeats = 1.0 + std::log(0.02) / std::log(std::clamp(effect.echoFeedback, 0.01, 0.9));
    return effect.echoDelay * repeats;
}

double parseNumber(const ManifestLine& line, const std::string& key, const std::string& text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    // The whole text must parse. Empty text, trailing characters, a leading '+' or whitespace
    // fail, and the isfinite test rejects "inf" and "nan", which from_chars itself accepts.
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end || !std::isfinite(value)) {
        throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": " + key +
                           " is not a number");
    }
    return value;
}

std::vector<double> parseList(const ManifestLine& line, const std::string& key, const std::string& text) {
    std::vector<double> values;
    size_t start = 0;
    while (true) {
        const size_t slash = text.find('/', start);
        // Example: "0/4/7" gives {0, 4, 7}. When no slash is left, substr takes the rest. An empty
        // piece, as in "1//2" or a trailing slash, throws.
        values.push_back(parseNumber(line, key, text.substr(start, slash - start)));
        if (slash == std::string::npos) {
            return values;
        }
        start = slash + 1;
    }
}

Waveform parseWave(const ManifestLine& line, const std::string& text) {
    static const std::map<std::string, Waveform> kWaves = {
        {"sine", Waveform::Sine},         {"square", Waveform::Square}, {"saw", Waveform::Saw},
        {"triangle", Waveform::Triangle}, {"noise", Waveform::Noise},   {"brown", Waveform::Brown}};
    const auto it = kWaves.find(text);
    if (it == kWaves.end()) {
        throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": no wave called " + text);
    }
    return it->second;
}

using VoiceSetter =
    std::function<void(SoundVoice&, const ManifestLine&, const std::string&, const std::string&)>;

// A setter of one number field.
VoiceSetter number(double SoundVoice::*field) {
    // The pointer to member lets one lambda serve any double field of a voice. Errors name the key
    // as written, including any v2. prefix.
    return [field](SoundVoice& v, const ManifestLine& line, const std::string& key, const std::string& text) {
        v.*field = parseNumber(line, key, text);
    };
}

VoiceSetter list(std::vector<double> SoundVoice::*field) {
    return [field](SoundVoice& v, const ManifestLine& line, const std::string& key, const std::string& text) {
        // Replaces the whole list rather than appending to it.
        v.*field = parseList(line, key, text);
    };
}

const std::map<std::string, VoiceSetter>& voiceKeys() {
    // Built once on first use; parseSoundEffect looks keys up here after stripping any voice
    // prefix.
    static const std::map<std::string, VoiceSetter> kKeys = {
        {"wave", [](SoundVoice& v, const ManifestLine& line, const std::string&,
                    const std::string& text) { v.wave = parseWave(line, text); }},
        {"freq", number(&SoundVoice::frequency)},
        {"slide", number(&SoundVoice::slide)},
        {"dslide", number(&SoundVoice::deltaSlide)},
        {"minfreq", number(&SoundVoice::minFrequency)},
        {"maxfreq", number(&SoundVoice::maxFrequency)},
        {"vib", number(&SoundVoice::vibratoDepth)},
        {"vibspeed", number(&SoundVoice::vibratoSpeed)},
        {"arp", list(&SoundVoice::arpeggio)},
        {"arpstep", number(&SoundVoice::arpeggioStep)},
        {"duty", number(&SoundVoice::duty)},
        {"dutysweep", number(&SoundVoice::dutySweep)},
        {"delay", number(&SoundVoice::delay)},
        {"attack", number(&SoundVoice::attack)},
        {"sustain", number(&SoundVoice::sustain)},
        {"punch", number(&SoundVoice::punch)},
        {"decay", number(&SoundVoice::decay)},
        {"curve", number(&SoundVoice::decayCurve)},
        {"gain", number(&SoundVoice::gain)},
        {"trem", number(&SoundVoice::tremoloDepth)},
        {"tremspeed", number(&SoundVoice::tremoloSpeed)},
        {"ring", number(&SoundVoice::ring)},
        {"drive", number(&SoundVoice::drive)},
        {"lowpass", number(&SoundVoice::lowpass)},
        {"lpsweep", number(&SoundVoice::lowpassSweep)},
        {"res", number(&SoundVoice::resonance)},
        {"highpass", number(&SoundVoice::highpass)},
        {"hpsweep", number(&SoundVoice::highpassSweep)},
        {"formants", list(&SoundVoice::formants)},
        {"formantq", number(&SoundVoice::formantQ)},
        {"formantsweep", number(&SoundVoice::formantSweep)},
        {"seed", [](SoundVoice& v, const ManifestLine&, const std::string&,
                    const std::string& text) { v.seed = noise::hashText(text); }},
    };
    return kKeys;
}

bool setEffectKey(SoundEffect& effect, const ManifestLine& line, const std::string& key,
                  const std::string& text) {
    // Effect keys are tried before voice keys, so "echo" always sets the effect, and "v1.echo" is
    // rejected because voiceKeys has no "echo".
    static const std::map<std::string, double SoundEffect::*> kKeys = {
        {"echo", &SoundEffect::echoDelay},  {"feedback", &SoundEffect::echoFeedback},
        {"echomix", &SoundEffect::echoMix}, {"loudness", &SoundEffect::loudness},
        {"ceiling", &SoundEffect::ceiling}, {"fade", &SoundEffect::fade},
        {"loop", &SoundEffect::loop}};
    const auto it = kKeys.find(key);
    if (it == kKeys.end()) {
        return false;
    }
    // Returning false sends the key on to the voice table.
    effect.*(it->second) = parseNumber(line, key, text);
    return true;
}

// A mistake in the values that would make no sound or a broken one.
void checkRanges(const SoundEffect& effect, const ManifestLine& line) {
    // fail throws, so only the first broken rule is reported.
    const auto fail = [&line](const std::string& what) {
        throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": " + what);
    };
    double longest = 0.0;
    for (size_t n = 0; n < effect.voices.size(); ++n) {
        const SoundVoice& v = effect.voices[n];
        const std::string voice = "voice " + std::to_string(n + 1) + ": ";
        if (v.attack < 0.0 || v.sustain < 0.0 || v.decay < 0.0 || v.delay < 0.0 || v.end() <= 0.0) {
            fail(voice + "times must not be negative and the voice must last");
        }
        // A frequency of 0 is allowed (per-sample noise), but minfreq must be positive because it
        // bounds the clamp in renderVoice.
        if (v.frequency < 0.0 || v.minFrequency <= 0.0 || v.maxFrequency < v.minFrequency) {
            fail(voice + "frequencies must be positive, minfreq below maxfreq");
        }
        if (v.arpeggioStep <= 0.0 || v.formantQ <= 0.0 || v.decayCurve <= 0.0) {
            fail(voice + "arpstep, formantq and curve must be positive");
        }
        if (v.resonance < 0.0 || v.resonance > 0.95 || v.tremoloDepth < 0.0 || v.tremoloDepth > 1.0) {
            fail(voice + "res must be within 0 .. 0.95 and trem within 0 .. 1");
        }
        for (const double f : v.formants) {
            if (f <= 0.0) {
                fail(voice + "formants must be positive");
            }
        }
        longest = std::max(longest, v.end());
    }
    // When looping, the loop length replaces the length of the voices.
    if (effect.loop > 0.0) {
        longest = effect.loop;
    }
    // The 0.05 s margin matches the cap that renderSoundEffect puts on one-shot length.
    if (effect.loop < 0.0 || longest + 0.05 > kSoundLimitSeconds) {
        fail("the effect must last less than " + std::to_string(kSoundLimitSeconds - 0.05) + " s");
    }
    if (effect.echoDelay < 0.0 || effect.echoFeedback < 0.0 || effect.echoFeedback > 0.9 ||
        effect.fade < 0.0 || effect.ceiling >= 0.0) {
        fail("echo and fade must not be negative, feedback at most 0.9, the ceiling below 0 dB");
    }
}

}  // namespace

SoundEffect parseSoundEffect(const ManifestLine& line) {
    SoundEffect effect;
    // A map keeps voices ordered by number and makes gaps easy to find.
    std::map<int, SoundVoice> voices;
    for (const auto& [key, text] : line.params) {
        if (setEffectKey(effect, line, key, text)) {
            continue;
        }
        // "v2.wave" sets voice 2's wave; a key without a prefix is voice 1's.
        int index = 1;
        std::string field = key;
        // Example: "v3.freq" gives voice 3, field "freq". "v9.freq" or "v0.freq" fails this test,
        // is looked up whole, and is rejected. size > 3 ensures the field is not empty.
        if (key.size() > 3 && key[0] == 'v' && key[1] >= '1' && key[1] <= '0' + kMaxVoices && key[2] == '.') {
            index = key[1] - '0';
            field = key.substr(3);
        }
        const auto setter = voiceKeys().find(field);
        if (setter == voiceKeys().end()) {
            throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": no sound parameter " +
                               key);
        }
        if (voices.count(index) == 0) {
            // The default seed comes from the line's name and the voice number and is set only on
            // first touch, so an explicit seed key overrides it whatever its position.
            voices[index].seed = noise::hashText(line.name + "/" + std::to_string(index));
        }
        setter->second(voices[index], line, key, text);
    }
    if (voices.empty()) {
        throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": a sound needs a voice");
    }
    // Voices must be numbered 1 up to the highest with no gaps: v1 and v3 without v2 throws.
    for (int n = 1; n <= voices.rbegin()->first; ++n) {
        if (voices.count(n) == 0) {
            throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": voice " +
                               std::to_string(n) + " is missing");
        }
        effect.voices.push_back(voices[n]);
    }
    // Ranges are checked only after all keys are applied, since some rules, such as minfreq
    // against maxfreq, involve several keys.
    checkRanges(effect, line);
    return effect;
}

std::vector<float> renderSoundEffect(const SoundEffect& effect) {
    const bool looping = effect.loop > 0.0;
    double seconds = 0.0;
    for (const SoundVoice& v : effect.voices) {
        seconds = std::max(seconds, v.end());
    }
    if (looping) {
        // A loop is rendered with held voices, so the voices' own lengths do not matter here.
        seconds = kLoopLeadIn + effect.loop + kLoopCrossfade;
    } else {
        seconds = std::min(seconds + echoTail(effect), kSoundLimitSeconds - 0.05);
    }
    // Truncated to whole samples.
    std::vector<double> dry(static_cast<size_t>(seconds * kRate));
    for (const SoundVoice& v : effect.voices) {
        renderVoice(v, looping, dry);
    }

    // The echo, then a high-pass at about 20 Hz against any offset the noise and the shaping leave.
    const auto echoSamples = static_cast<size_t>(std::lround(effect.echoDelay * kRate));
    std::vector<double> echoes(dry.size(), 0.0);
    std::vector<double> mixed(dry.size());
    double previousIn = 0.0;
    double previousOut = 0.0;
    for (size_t i = 0; i < dry.size(); ++i) {
        // echoSamples of 0 turns the echo off. Each echo adds feedback times the echo one delay
        // earlier, so the repeats decay geometrically.
        if (echoSamples > 0 && i >= echoSamples) {
            echoes[i] = dry[i - echoSamples] + effect.echoFeedback * echoes[i - echoSamples];
        }
        const double wet = dry[i] + effect.echoMix * echoes[i];
        // A one-pole DC blocker: the difference of successive inputs plus a leaky copy of the
        // previous output.
        previousOut = wet - previousIn + 0.9943 * previousOut;
        previousIn = wet;
        mixed[i] = previousOut;
    }

    std::vector<double> shaped;
    if (looping) {
        // The rendering after the loop is faded into its head, so that the loop's last sample is followed
        // by the very sample that followed it when rendered: no click and no jump in level where it joins.
        const auto lead = static_cast<size_t>(kLoopLeadIn * kRate);
        const auto length = static_cast<size_t>(std::lround(effect.loop * kRate));
        const auto cross = static_cast<size_t>(kLoopCrossfade * kRate);
        // The loop body starts after the lead-in, when filters and echoes have settled.
        shaped.assign(mixed.begin() + static_cast<std::ptrdiff_t>(lead),
                      mixed.begin() + static_cast<std::ptrdiff_t>(lead + length));
        for (size_t i = 0; i < cross && lead + length + i < mixed.size(); ++i) {
            // Equal power, as the voices that loop are mostly noise, uncorrelated between head and tail.
            const double x = static_cast<double>(i) / static_cast<double>(cross);
            // Over the first cross samples the head fades in by sine while the rendering after the
            // loop fades out by cosine; their squares sum to 1, for example both about 0.707 at x
            // = 0.5.
            shaped[i] =
                shaped[i] * std::sin(0.5 * kPi * x) + mixed[lead + length + i] * std::cos(0.5 * kPi * x);
        }
    } else {
        shaped = std::move(mixed);
    }

    // Levelled after the loop is cut, so loudness is measured on the samples that are actually
    // kept.
    std::vector<double> out = level(shaped, effect.loudness, effect.ceiling);
    if (!looping) {
        // The tail of an echo or a slow decay that has fallen below -60 dBFS is dropped.
        const double quiet = linear(-60.0);
        size_t last = out.size();
        // Scans back to the last sample at or above -60 dBFS and keeps 10 ms after it.
        while (last > 0 && std::abs(out[last - 1]) < quiet) {
            --last;
        }
        out.resize(std::min(out.size(), last + static_cast<size_t>(0.01 * kRate)));
        // No fade-in when fade is 0, but the fade-out is always at least 10 ms, so the cut end
        // does not click.
        const auto fadeIn = std::min(out.size(), static_cast<size_t>(effect.fade * kRate));
        const auto fadeOut = std::min(out.size(), static_cast<size_t>(std::max(effect.fade, 0.01) * kRate));
        for (size_t i = 0; i < fadeIn; ++i) {
            out[i] *= static_cast<double>(i) / static_cast<double>(fadeIn);
        }
        for (size_t i = 0; i < fadeOut; ++i) {
            // The last sample is scaled by 0 and the ramp rises towards the start of the fade.
            out[out.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fadeOut);
        }
    }
    // Narrowed to float only after all processing in double.
    return std::vector<float>(out.begin(), out.end());
}

std::vector<uint8_t> encodeWave(const std::vector<float>& samples) {
    // Two bytes per 16-bit mono sample, after a 44-byte header.
    const auto dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> bytes(44 + dataSize);
    uint8_t* p = bytes.data();
    const auto tag = [&p](const char* text) {
        std::copy(text, text + 4, p);
        p += 4;
    };
    const auto u32 = [&p](uint32_t v) {
        putU32(p, v);
        p += 4;
    };
    const auto u16 = [&p](uint16_t v) {
        putU16(p, v);
        p += 2;
    };
    tag("RIFF");
    // The RIFF size counts everything after its own eight bytes of tag and size.
    u32(36 + dataSize);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kSoundRate);
    // Byte rate and block align for 16-bit mono: two bytes per frame.
    u32(kSoundRate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataSize);
    for (const float sample : samples) {
        // Clamped to -1..1, scaled to ±32767 and rounded half up, so -1 maps to -32767, not
        // -32768.
        const double scaled = std::floor(std::clamp(static_cast<double>(sample), -1.0, 1.0) * 32767.0 + 0.5);
        // Passing through int16_t writes negative samples as their two's complement bit pattern,
        // using the little-endian putU16 helper.
        u16(static_cast<uint16_t>(static_cast<int16_t>(scaled)));
    }
    return bytes;
}

void registerSoundGenerators(GeneratorRegistry& registry) {
    // The generator uses only the manifest line; build options and archive content are ignored.
    registry.add("sfx", [](const ManifestLine& line, const BuildOptions&, const ArchiveContent&) {
        if (line.kind != "sound") {
            throw ContentError("manifest line " + std::to_string(line.lineNumber) +
                               ": an effect is made as a sound, not as " + line.kind);
        }
        return encodeWave(renderSoundEffect(parseSoundEffect(line)));
    });
}

}  // namespace ch::content
