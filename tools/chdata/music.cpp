#include "music.h"

#include <sys/stat.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "content.h"
#include "noise.h"

namespace ch::content {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kMusicRate;

// One cycle of a tone made of harmonics, read with linear interpolation. Few harmonics keep the tones
// below the Nyquist frequency over the notes the pieces use.
class Wavetable {
  public:
    explicit Wavetable(std::initializer_list<double> harmonics) : samples_(kSize + 1) {
        double peak = 0.0;
        for (int i = 0; i < kSize; ++i) {
            double value = 0.0;
            int n = 1;
            for (const double amplitude : harmonics) {
                value += amplitude * std::sin(2.0 * kPi * n * i / kSize);
                ++n;
            }
            samples_[static_cast<size_t>(i)] = value;
            peak = std::max(peak, std::abs(value));
        }
        for (double& sample : samples_) {
            sample /= peak;
        }
        samples_[kSize] = samples_[0];
    }

    // phase in cycles; only its fraction counts.
    double at(double phase) const {
        const double x = (phase - std::floor(phase)) * kSize;
        const auto i = static_cast<size_t>(x);
        const double f = x - static_cast<double>(i);
        return samples_[i] + (samples_[i + 1] - samples_[i]) * f;
    }

  private:
    static constexpr int kSize = 2048;
    std::vector<double> samples_;
};

// Attack, decay and sustain while the note is held, then a release that eases out to silence.
struct Envelope {
    double attack;
    double decay;
    double sustain;
    double release;

    double held(double t) const {
        if (t < attack) {
            return t / attack;
        }
        if (t < attack + decay) {
            return 1.0 - (1.0 - sustain) * (t - attack) / decay;
        }
        return sustain;
    }
    double at(double t, double length) const {
        if (t < length) {
            return held(t);
        }
        const double r = (t - length) / release;
        return r >= 1.0 ? 0.0 : held(length) * (1.0 - r) * (1.0 - r);
    }
};

// A two-pole state-variable filter; its band-pass output shapes noise into wind and ringing metal.
struct Resonator {
    double low = 0.0;
    double band = 0.0;

    double bandPass(double input, double frequency, double damping) {
        const double f = 2.0 * std::sin(kPi * std::min(frequency, kRate / 6.0) / kRate);
        low += f * band;
        const double high = input - low - damping * band;
        band += f * high;
        return band;
    }
};

// The seconds a drum of this kind sounds, and its level in the mix.
double drumDecay(char kind) {
    switch (kind) {
        case 'B':
            return 0.35;
        case 'P':
            return 0.8;
        case 'T':
            return 0.18;
        case 'K':
            return 0.16;
        case 'S':
            return 0.12;
        case 'M':
            return 0.04;
        case 'A':
            return 0.55;
        case 'C':
            return 0.1;
        case 'W':
            return 0.03;
        case 'X':
            return 0.9;
        default:
            return 0.035;
    }
}

double drumGain(char kind) {
    switch (kind) {
        case 'B':
        case 'P':
            return 0.5;
        case 'K':
            return 0.55;
        case 'T':
            return 0.3;
        case 'S':
            return 0.22;
        case 'M':
            return 0.07;
        case 'A':
            return 0.16;
        case 'C':
            return 0.14;
        case 'W':
            return 0.2;
        case 'X':
            return 0.1;
        default:
            return 0.06;
    }
}

// The instruments and the drums. Each adds one note into a buffer.
class Synth {
  public:
    Synth()
        : lead_({1.0, 0.42, 0.22, 0.12, 0.06, 0.03}),
          pad_({1.0, 0.3, 0.33, 0.12, 0.15, 0.05, 0.07}),
          bass_({1.0, 0.5, 0.22, 0.1, 0.05}),
          organ_({1.0, 0.55, 0.35, 0.3, 0.0, 0.15, 0.0, 0.12}),
          saw_({1.0, 0.5, 0.333, 0.25, 0.2, 0.167, 0.143, 0.125, 0.111}),
          flute_({1.0, 0.25, 0.08, 0.03}),
          // Bright enough to feed the vowel's upper formants; the choir sings low, so these stay below the
          // Nyquist frequency.
          choir_({1.0,   0.5,   0.333, 0.25,  0.2,   0.167, 0.143, 0.125, 0.111, 0.1,
                  0.091, 0.083, 0.077, 0.071, 0.067, 0.063, 0.059, 0.056, 0.053, 0.05}),
          sine_({1.0}) {}

    // Adds a note held for length seconds (its release follows) from start seconds on.
    void note(std::vector<double>& out, double start, Voice voice, int midi, double length, double gain,
              uint32_t seed) const {
        const double f = noteFrequency(midi);
        switch (voice) {
            case Voice::Lead:
                tone(out, start, length, gain, {0.035, 0.2, 0.7, 0.15}, [&](double t, double& phase) {
                    // The vibrato comes in only once the note has settled, as a player's would.
                    const double depth = 0.006 * std::clamp((t - 0.18) / 0.3, 0.0, 1.0);
                    phase += f * (1.0 + depth * std::sin(2.0 * kPi * 5.0 * t)) / kRate;
                    return lead_.at(phase);
                });
                break;
            case Voice::Pad:
                tone(out, start, length, gain, {0.6, 0.4, 0.85, 0.9}, [&](double t, double&) {
                    return 0.5 * (pad_.at(f * 1.003 * t) + pad_.at(f * 0.997 * t + 0.31));
                });
                break;
            case Voice::Bass:
                tone(out, start, length, gain, {0.01, 0.35, 0.55, 0.1},
                     [&](double t, double&) { return bass_.at(f * t); });
                break;
            case Voice::Pluck:
                pluck(out, start, f, length, gain, seed);
                break;
            case Voice::Organ:
                tone(out, start, length, gain, {0.07, 0.15, 0.85, 0.3}, [&](double t, double&) {
                    // A slow beat between two ranks of pipes.
                    return 0.6 * organ_.at(f * t) + 0.4 * organ_.at(f * 1.0015 * t + 0.2);
                });
                break;
            case Voice::Strings: {
                double smooth = 0.0;
                // Dark enough not to buzz: a one-pole low-pass a few harmonics above the note.
                const double pole = std::exp(-2.0 * kPi * std::min(f * 5.0, 3500.0) / kRate);
                tone(out, start, length, gain, {0.3, 0.3, 0.9, 0.45}, [&, pole](double t, double& phase) {
                    const double depth = 0.004 * std::clamp((t - 0.25) / 0.4, 0.0, 1.0);
                    phase += f * (1.0 + depth * std::sin(2.0 * kPi * 5.3 * t)) / kRate;
                    const double raw = 0.5 * (saw_.at(phase * 1.0025) + saw_.at(phase * 0.9975 + 0.37));
                    smooth = raw + (smooth - raw) * pole;
                    return smooth * 1.4;
                });
                break;
            }
            case Voice::Brass: {
                const Envelope envelope{0.06, 0.25, 0.8, 0.18};
                tone(out, start, length, gain, envelope, [&, envelope](double t, double& phase) {
                    // A lip's scoop up to the pitch, and a brightness that follows the loudness.
                    phase += f * (1.0 - 0.012 * std::exp(-t / 0.03)) / kRate;
                    const double index = 0.4 + 2.2 * envelope.at(t, length);
                    return sine_.at(phase + index * sine_.at(phase) / (2.0 * kPi));
                });
                break;
            }
            case Voice::Flute: {
                Resonator breath;
                tone(out, start, length, gain, {0.08, 0.2, 0.8, 0.15}, [&](double t, double& phase) {
                    const double depth = 0.005 * std::clamp((t - 0.3) / 0.4, 0.0, 1.0);
                    phase += f * (1.0 + depth * std::sin(2.0 * kPi * 4.6 * t)) / kRate;
                    const double air =
                        breath.bandPass(noise::white(static_cast<int64_t>(t * kRate), seed), f * 2.0, 0.5);
                    return flute_.at(phase) + 0.25 * air;
                });
                break;
            }
            case Voice::Bell:
                tone(out, start, length, gain, {0.003, 0.0, 1.0, 0.6}, [&](double t, double&) {
                    const double index = 0.4 + 2.0 * std::exp(-t / 0.6);
                    const double body = sine_.at(f * t + index * sine_.at(3.5 * f * t) / (2.0 * kPi));
                    return body * std::exp(-t / 2.2);
                });
                break;
            case Voice::Growl:
                tone(out, start, length, gain, {0.005, 0.3, 0.6, 0.06}, [&](double t, double&) {
                    const double index = 0.8 + 3.0 * std::exp(-t / 0.1);
                    return sine_.at(f * t + index * sine_.at(f * t) / (2.0 * kPi));
                });
                break;
            case Voice::Choir: {
                std::array<Resonator, 3> formants;
                tone(out, start, length, gain, {0.4, 0.3, 0.85, 0.8}, [&](double t, double& phase) {
                    // The section sways a little together; its singers stay a few cents apart, which makes
                    // the chorus.
                    const double depth = 0.003 * std::clamp((t - 0.3) / 0.6, 0.0, 1.0);
                    phase += f * (1.0 + depth * std::sin(2.0 * kPi * 4.7 * t)) / kRate;
                    const double voices = choir_.at(phase) + choir_.at(phase * 1.0025 + 0.27) +
                                          choir_.at(phase * 0.9975 + 0.61);
                    return 0.33 * (formants[0].bandPass(voices, 480.0, 0.3) +
                                   0.5 * formants[1].bandPass(voices, 820.0, 0.3) +
                                   0.2 * formants[2].bandPass(voices, 2600.0, 0.35));
                });
                break;
            }
        }
    }

    // 'B' a low frame drum, 'P' a deeper, longer kettle drum, 'T' a higher drum, 'h' a shaker, 'K' a kick,
    // 'S' a snare, 'M' a metal tick, 'A' an anvil, 'C' a clank of metal on metal, 'W' a wood block, 'X' a
    // crash of a cymbal.
    void drum(std::vector<double>& out, double start, char kind, double gain, uint32_t seed) const {
        const double decay = drumDecay(kind);
        const auto first = static_cast<size_t>(start * kRate);
        const auto count = static_cast<size_t>(decay * 6.0 * kRate);
        // The last tenth fades to nothing, so no drum stops on a step.
        const double tail = 0.1 * static_cast<double>(count);
        double phase = 0.0;
        double previous = 0.0;
        Resonator ring;
        for (size_t i = 0; i < count && first + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double body = std::exp(-t / decay);
            const double n = noise::white(static_cast<int64_t>(i), seed);
            double value = 0.0;
            switch (kind) {
                case 'h':
                    // Differenced noise: the high part only, like beads in a gourd.
                    value = (n - previous) * 0.5 * body * std::min(1.0, t / 0.004);
                    previous = n;
                    break;
                case 'K':
                    phase += (45.0 + 110.0 * std::exp(-t / 0.03)) / kRate;
                    value = (std::sin(2.0 * kPi * phase) + n * std::exp(-t / 0.003) * 0.3) * body *
                            std::min(1.0, t / 0.001);
                    break;
                case 'S':
                    phase += 190.0 / kRate;
                    value = (0.5 * std::sin(2.0 * kPi * phase) * std::exp(-t / 0.05) +
                             ring.bandPass(n, 3000.0, 0.9) * 1.2) *
                            body * std::min(1.0, t / 0.001);
                    break;
                case 'M':
                    value = sine_.at(3100.0 * t + 2.0 * sine_.at(4371.0 * t) / (2.0 * kPi)) * body *
                            std::min(1.0, t / 0.0005);
                    break;
                case 'A': {
                    const double index = 0.5 + 3.0 * std::exp(-t / 0.04);
                    value = (sine_.at(1180.0 * t + index * sine_.at(3257.0 * t) / (2.0 * kPi)) +
                             0.5 * sine_.at(2490.0 * t) * std::exp(-t / 0.15)) *
                            body * std::min(1.0, t / 0.0005);
                    break;
                }
                case 'C':
                    value = (ring.bandPass(n, 1750.0, 0.08) * 0.6 +
                             0.4 * sine_.at(430.0 * t) * std::exp(-t / 0.05)) *
                            body * std::min(1.0, t / 0.0005);
                    break;
                case 'W':
                    phase += (820.0 + 200.0 * std::exp(-t / 0.005)) / kRate;
                    value = std::sin(2.0 * kPi * phase) * body * std::min(1.0, t / 0.0005);
                    break;
                case 'X':
                    // The hiss of the whole plate over the ring of its bell.
                    value = ((n - previous) * 0.5 + 0.5 * ring.bandPass(n, 3600.0, 0.25)) * body *
                            std::min(1.0, t / 0.001);
                    previous = n;
                    break;
                default: {
                    const double low = kind == 'T' ? 105.0 : kind == 'P' ? 41.0 : 48.0;
                    const double sweep = kind == 'T' ? 70.0 : kind == 'P' ? 30.0 : 62.0;
                    phase += (low + sweep * std::exp(-t / 0.04)) / kRate;
                    const double click = n * std::exp(-t / 0.004) * 0.25;
                    value = (std::sin(2.0 * kPi * phase) + click) * body * std::min(1.0, t / 0.002);
                    break;
                }
            }
            const double left = static_cast<double>(count - i);
            out[first + i] += gain * value * std::min(1.0, left / tail);
        }
    }

  private:
    // A tone from an oscillator function of (time, running phase) shaped by an envelope.
    template <typename Oscillator>
    static void tone(std::vector<double>& out, double start, double length, double gain, Envelope envelope,
                     Oscillator oscillator) {
        const auto first = static_cast<size_t>(start * kRate);
        const auto count = static_cast<size_t>((length + envelope.release) * kRate);
        double phase = 0.0;
        for (size_t i = 0; i < count && first + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            out[first + i] += gain * envelope.at(t, length) * oscillator(t, phase);
        }
    }

    // A plucked string: a burst of noise circulating in a delay line whose averaging filter makes the
    // string's decay and darkening; an allpass supplies the fraction of a sample the whole-sample line
    // cannot, which keeps high notes in tune.
    static void pluck(std::vector<double>& out, double start, double f, double length, double gain,
                      uint32_t seed) {
        // The loop delays by the line, half a sample in the averaging filter and the allpass's fraction,
        // kept between 0.1 and 1.1 samples where the allpass is smooth.
        const double loop = kRate / f - 0.5;
        const auto period = static_cast<size_t>(std::max(2.0, std::floor(loop - 0.1)));
        const double fraction = loop - static_cast<double>(period);
        const double allpass = (1.0 - fraction) / (1.0 + fraction);
        std::vector<double> line(period);
        double mean = 0.0;
        double smooth = 0.0;
        for (size_t i = 0; i < period; ++i) {
            // One pass of smoothing makes a softer pluck, more gut string than wire.
            smooth = 0.5 * smooth + 0.5 * noise::white(static_cast<int64_t>(i), seed);
            line[i] = smooth;
            mean += smooth;
        }
        mean /= static_cast<double>(period);
        for (double& v : line) {
            v -= mean;
        }
        constexpr double kRelease = 0.08;
        constexpr double kAttack = 0.001;
        const auto first = static_cast<size_t>(start * kRate);
        const auto count = static_cast<size_t>((length + kRelease) * kRate);
        size_t at = 0;
        double lastValue = 0.0;
        double allpassIn = 0.0;
        double allpassOut = 0.0;
        for (size_t i = 0; i < count && first + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double value = line[at];
            const double averaged = 0.5 * (value + lastValue);
            lastValue = value;
            allpassOut = allpass * averaged + allpassIn - allpass * allpassOut;
            allpassIn = averaged;
            line[at] = 0.996 * allpassOut;
            at = at + 1 == period ? 0 : at + 1;
            const double fade =
                t < length ? std::min(1.0, t / kAttack) : std::max(0.0, 1.0 - (t - length) / kRelease);
            out[first + i] += gain * value * fade;
        }
    }

    Wavetable lead_;
    Wavetable pad_;
    Wavetable bass_;
    Wavetable organ_;
    Wavetable saw_;
    Wavetable flute_;
    Wavetable choir_;
    Wavetable sine_;
};

// A small hall: four damped feedback combs in parallel and two allpasses in series, the stone room the
// music is played in.
class Reverb {
  public:
    Reverb() {
        for (const size_t length : {557u, 593u, 641u, 677u}) {
            combs_.push_back({std::vector<double>(length), 0, 0.0});
        }
        for (const size_t length : {223u, 113u}) {
            allpasses_.push_back({std::vector<double>(length), 0, 0.0});
        }
    }

    double process(double input) {
        constexpr double kFeedback = 0.83;
        constexpr double kDamp = 0.3;
        double sum = 0.0;
        for (Line& comb : combs_) {
            const double y = comb.buffer[comb.at];
            comb.store = y * (1.0 - kDamp) + comb.store * kDamp;
            comb.buffer[comb.at] = input + comb.store * kFeedback;
            comb.at = comb.at + 1 == comb.buffer.size() ? 0 : comb.at + 1;
            sum += y;
        }
        for (Line& allpass : allpasses_) {
            const double delayed = allpass.buffer[allpass.at];
            allpass.buffer[allpass.at] = sum + delayed * 0.5;
            allpass.at = allpass.at + 1 == allpass.buffer.size() ? 0 : allpass.at + 1;
            sum = delayed - sum;
        }
        return sum * 0.25;
    }

  private:
    struct Line {
        std::vector<double> buffer;
        size_t at;
        double store;
    };
    std::vector<Line> combs_;
    std::vector<Line> allpasses_;
};

// ---- How the pieces are written ----
//
// A piece has a home key, a tempo, two four-bar phrases (a theme and its answer) written as scale degrees,
// and a list of sections. Each section picks a key and mode, the chords of its bars, which layers play, how
// busy the drums and bass are, how the phrases are treated (as they are, inverted, ornamented, broken into a
// rising sequence, slowed to half speed) and how loud it is. Writing the phrases in degrees lets one motif
// return in every key and mode the piece visits.

using Scale = std::array<int, 7>;
constexpr Scale kAeolian = {0, 2, 3, 5, 7, 8, 10};
constexpr Scale kDorian = {0, 2, 3, 5, 7, 9, 10};
constexpr Scale kPhrygian = {0, 1, 3, 5, 7, 8, 10};
constexpr Scale kHarmonic = {0, 2, 3, 5, 7, 8, 11};
constexpr Scale kIonian = {0, 2, 4, 5, 7, 9, 11};
constexpr Scale kLydian = {0, 2, 4, 6, 7, 9, 11};

enum Layer : unsigned {
    kDrone = 1u << 0,    // the key's root and fifth held under the whole section
    kPad = 1u << 1,      // the chords, held
    kBass = 1u << 2,     // the piece's bass figure
    kArp = 1u << 3,      // the piece's broken-chord figure
    kDrums = 1u << 4,    // the piece's drum patterns
    kMelody = 1u << 5,   // the phrases
    kCounter = 1u << 6,  // the phrases a third below
    kCanon = 1u << 7,    // the phrases again two beats later and an octave lower
    kBells = 1u << 8,    // a bell on the root every other bar
    kWind = 1u << 9,     // wind through the rafters or steam from the works
    kStabs = 1u << 10,   // the chord struck short and hard by the brass, in the piece's rhythm
};

enum class Treatment {
    Both,        // theme, answer, theme, ...
    Answer,      // the answer alone, which ends on the tonic
    Inverted,    // the theme upside down, then the answer
    Ornamented,  // theme and answer with turns on the long notes
    Sequence,    // the theme's first bar climbing a step a bar, four bars at a time
    Augmented,   // theme and answer at half speed
    Recall,      // a theme from another piece, then this one's answer
};

struct Section {
    int bars;
    int shift;  // semitones above the home key
    const Scale* scale;
    const char* chords;  // a degree 1..7 per bar, "M" or "m" after it forcing the third; cycled
    unsigned layers;
    Treatment treatment;
    Voice lead;
    int octave;         // of the melody: 0 puts the tonic two octaves above the home key
    int density;        // 0..3: which bass and drum patterns
    double from;        // loudness over the first bar ..
    double to;          // .. and the last
    double wind;        // the wind's level while this section plays
    double pace = 1.0;  // the section's tempo against the piece's
};

struct Style {
    const char* title;
    double bpm;
    int key;  // MIDI note of the tonic at the bass's octave
    Voice drone;
    Voice pad;
    Voice counter;
    Voice arp;
    Voice bass;
    double reverb;      // wet level of the hall
    double echoBeats;   // a repeat this many beats later, 0 none
    const char* theme;  // four bars of "degree:beats", '+'/'-' after a degree raise or lower it, "r" a rest
    const char* answer;
    std::array<const char*, 4> bassFigures;  // 16 sixteenths: R root, F fifth, O octave, T third, '-', '.'
    std::array<const char*, 2> arpFigures;   // 16 sixteenths: 0 root, 1 third, 2 fifth, 3 octave, '.' rest
    std::array<const char*, 4> drumFigures;  // 16 sixteenths of drum letters (see Synth::drum), '.' nothing
    const char* fill;                        // the drums of a section's last bar when they are busy
    std::vector<Section> sections;
    double drums = 1.0;            // the drums' level in the mix
    int bell = 36;                 // the bell's note above the key
    const char* stabs = nullptr;   // 16 sixteenths, 'x' a stab of the brass
    const char* recall = nullptr;  // another piece's theme, for Treatment::Recall
    bool crash = false;            // a cymbal opens each busy section
};

// ---- The pieces ----

// The menu's theme, which the last level's music brings back.
constexpr const char* kAshenTheme = "0:2 4:1 3:1 | 2:3 1:1 | 0:1 -1:1 0:1 2:1 | 1:4";

// Disc track 1, the menu: a dark, stately procession in D minor, a horn over an organ, a bell tolling.
Style ashenGate() {
    constexpr unsigned kFull = kDrone | kPad | kBass | kMelody | kDrums;
    return {"The Ashen Gate",
            60,
            38,
            Voice::Organ,
            Voice::Organ,
            Voice::Strings,
            Voice::Pluck,
            Voice::Bass,
            0.3,
            0,
            kAshenTheme,
            "2:2 3:1 4:1 | 5:3 4:1 | 3:1 2:1 1:1 -1+:1 | 0:4",
            {"R---------------", "R-------F-------", "R-----R-F---O---", "R--R--R-F--F-O-F"},
            {"0...2...3...2...", "0.2.3.2.1.2.3.2."},
            {"P...............", "P.......T.......", "P.......T...T...", "P.....T.P...T.T."},
            "P...T...T.T.TTTT",
            {
                {4, 0, &kAeolian, "1 1 6 5M", kDrone | kBells | kWind | kPad, Treatment::Both, Voice::Brass,
                 -1, 0, 0.75, 0.85, 0.6},
                {8, 0, &kAeolian, "1 6 4 5M 6 4 5M 1", kDrone | kBass | kMelody | kDrums, Treatment::Both,
                 Voice::Brass, -1, 0, 0.75, 0.8, 0.15},
                {8, 0, &kAeolian, "1 6 4 5M 6 4 5M 1", kFull | kCounter, Treatment::Both, Voice::Strings, 0,
                 1, 0.75, 0.8, 0},
                {8, 3, &kIonian, "1 4 6 5 1 4 5 1", kPad | kBass | kArp | kMelody, Treatment::Inverted,
                 Voice::Flute, 0, 1, 0.6, 0.65, 0},
                {8, 5, &kAeolian, "1 6 4 5M 6 4 5M 1", kFull | kArp | kCanon, Treatment::Ornamented,
                 Voice::Lead, 0, 2, 0.75, 0.85, 0},
                {8, -4, &kLydian, "1 2 1 5 1 2 6 5", kDrone | kPad | kBells | kWind | kMelody,
                 Treatment::Augmented, Voice::Strings, 0, 0, 0.75, 0.9, 0.6},
                {8, 0, &kAeolian, "1 6 4 5M 6 4 5M 1", kFull | kCounter | kArp | kBells, Treatment::Both,
                 Voice::Brass, 0, 3, 0.95, 1.0, 0},
                {4, 0, &kAeolian, "6 4 5M 1", kDrone | kPad | kBass | kMelody | kDrums | kBells,
                 Treatment::Answer, Voice::Brass, 0, 0, 0.8, 0.55, 0.3},
            }};
}

// Disc track 2, level 1, the stone keep: brooding and old, a shawm and a recorder over a drone, low strings
// and a slow frame drum, with a lute.
Style stoneKeep() {
    constexpr unsigned kBase = kDrone | kPad | kMelody | kDrums;
    return {
        "Halls of the Stone Keep",
        64,
        40,
        Voice::Organ,
        Voice::Strings,
        Voice::Flute,
        Voice::Pluck,
        Voice::Bass,
        0.35,
        0,
        "0:1 1:1 2:2 | 1:1 0:1 -2:2 | 0:1 2:1 3:1 4:1 | 3:2 2:2",
        "4:2 5:1 4:1 | 3:1 2:1 1:2 | 2:1 1:1 0:1 -1:1 | 0:4",
        {"R---------------", "R-------R---F---", "R-----R-F---R---", "R--R--F-R---F-O-"},
        {"0...2...3...2...", "0.2.3...1.2.3..."},
        {"B...............", "B.......T.....h.", "B.....h.T...B.h.", "B..hB.h.T..hB.hT"},
        "B...T...B.T.TTTT",
        {
            {4, 0, &kDorian, "1 1 7 1", kDrone | kPad | kWind | kDrums, Treatment::Both, Voice::Lead, 0, 0,
             0.75, 0.85, 0.7},
            {8, 0, &kDorian, "1 4 1 7 5m 7 3 1", kBase, Treatment::Both, Voice::Lead, 0, 0, 0.65, 0.7, 0.2},
            {8, 0, &kDorian, "1 4 1 7 5m 7 3 1", kBase | kBass | kArp | kCounter, Treatment::Both,
             Voice::Flute, 1, 1, 0.75, 0.8, 0},
            {8, 0, &kPhrygian, "1 2 1 7 6 7 1 1", kDrone | kPad | kBass | kDrums | kMelody,
             Treatment::Sequence, Voice::Lead, 0, 2, 0.8, 0.95, 0.2},
            {8, 5, &kDorian, "1 4 1 7 5m 7 3 1", kPad | kBass | kArp | kMelody | kDrums, Treatment::Inverted,
             Voice::Strings, 0, 1, 0.75, 0.8, 0},
            {8, -2, &kDorian, "1 7 1 4 1 7 5m 1", kDrone | kPad | kWind | kMelody | kBells,
             Treatment::Augmented, Voice::Organ, 0, 0, 0.75, 0.9, 0.7},
            {8, 0, &kDorian, "1 4 1 7 5m 7 3 1", kBase | kBass | kArp | kCanon, Treatment::Ornamented,
             Voice::Lead, 0, 3, 0.95, 1.0, 0},
            {4, 0, &kDorian, "5m 7 5M 1", kDrone | kPad | kMelody | kDrums | kBass, Treatment::Answer,
             Voice::Flute, 1, 0, 0.8, 0.55, 0.4},
        }};
}

// Disc track 3, level 2, the metal works: industrial and driving, a biting bass ostinato, struck metal and
// anvils, steam, a horn riff.
Style metalWorks() {
    constexpr unsigned kGroove = kBass | kDrums | kPad;
    return {
        "The Metal Works",
        120,
        36,
        Voice::Pad,
        Voice::Pad,
        Voice::Strings,
        Voice::Bell,
        Voice::Growl,
        0.2,
        0.75,
        "0:0.5 0:0.5 1:0.5 0:0.5 3:1 2:1 | 0:0.5 0:0.5 1:0.5 0:0.5 -2:2 | 0:0.5 0:0.5 1:0.5 0:0.5 3:1 4:1 |"
        " 5:1 4:1 1:2",
        "4:1.5 5:0.5 4:1 3:1 | 2:1 3:1 1:2 | 4:1.5 5:0.5 7:1 5:1 | 1:2 0:2",
        {"R.R.R.R.R.R.R.R.", "R.RRO.R.R.RRF.R.", "RRORRROR.RRORF.O", "RRORRRORRROR.FRO"},
        {"0.......3.......", "0...2...3...2..."},
        {"K.......K.M.....", "K.M.A.M.K.M.S.M.", "K.MSK.MAK.MSK.MC", "KMMSKMASKMMSKMCA"},
        "K.S.K.S.SSSSSSSS",
        {
            {8, 0, &kPhrygian, "1", kDrums | kDrone | kWind, Treatment::Both, Voice::Brass, 0, 0, 0.8, 0.9,
             0.6},
            {8, 0, &kPhrygian, "1 1 6 2 1 2 1 7", kGroove, Treatment::Both, Voice::Brass, 0, 1, 0.8, 0.8,
             0.2},
            {16, 0, &kPhrygian, "1 1 6 2 1 2 1 7", kGroove | kMelody, Treatment::Both, Voice::Brass, 0, 2,
             0.9, 0.9, 0},
            {16, 2, &kPhrygian, "1 1 6 2 1 2 1 7", kGroove | kMelody | kCounter | kArp, Treatment::Both,
             Voice::Strings, 0, 3, 0.95, 1.0, 0},
            {16, 5, &kAeolian, "1 1 1 1 6 6 4 4 1 1 4 4 1 1 5M 5M",
             kDrone | kPad | kWind | kMelody | kBells | kDrums, Treatment::Augmented, Voice::Organ, 0, 0, 0.6,
             0.8, 0.7},
            {16, 0, &kPhrygian, "1 1 6 2 1 2 1 7", kGroove | kMelody | kCanon, Treatment::Sequence,
             Voice::Brass, 0, 2, 0.85, 1.0, 0.1},
            {8, 0, &kPhrygian, "1 2 1 2 1 7 2 1", kBass | kDrums | kWind, Treatment::Both, Voice::Brass, 0, 3,
             0.9, 0.95, 0.4},
            {16, 0, &kPhrygian, "1 1 6 2 1 2 1 7", kGroove | kMelody | kCounter | kArp, Treatment::Ornamented,
             Voice::Brass, 0, 3, 1.0, 1.0, 0},
            {8, 0, &kPhrygian, "1 1 6 2 1 2 7 1", kGroove | kMelody | kDrone, Treatment::Both, Voice::Brass,
             0, 1, 0.85, 0.6, 0.3},
        }};
}

// Disc track 4, level 3, the timber lodge and the mine: tense and earthy, a plucked ostinato, low brass,
// wind, wood and skin drums, building to a climax in a higher key before it settles.
Style timberLodge() {
    constexpr unsigned kBase = kArp | kMelody | kDrums | kBass;
    return {"Lodge of the Deep Seam",
            88,
            45,
            Voice::Strings,
            Voice::Strings,
            Voice::Brass,
            Voice::Pluck,
            Voice::Bass,
            0.25,
            0,
            "0:1.5 1:0.5 2:1 1:1 | 0:2 -1+:2 | 0:1 2:1 4:1.5 3:0.5 | 2:4",
            "4:1 5:1 4:1 2:1 | 3:1.5 2:0.5 1:2 | 2:1 1:1 0:1 -1+:1 | 0:4",
            {"R.......R.......", "R..R..R.R..R..F.", "R.RR.RF.R.RR.FO.", "RRR.RRF.RRR.OFRF"},
            {"0.0.2.0.3.0.2.1.", "0.2.3.2.0.2.3.1."},
            {"B.......W.......", "B.....W.B...W.h.", "B..WB.W.B..WT.h.", "B.hWBTh.B.hWTThT"},
            "B.W.T.W.T.T.TTTT",
            {
                {8, 0, &kHarmonic, "1 1 6 5M", kArp | kDrone | kWind, Treatment::Both, Voice::Brass, -1, 0,
                 0.75, 0.85, 0.9},
                {8, 0, &kHarmonic, "1 5M 1 6 3 4 5M 1", kBase | kDrone, Treatment::Both, Voice::Brass, -1, 0,
                 0.6, 0.7, 0.4},
                {8, 0, &kHarmonic, "1 5M 1 6 3 4 5M 1", kBase | kPad | kCanon, Treatment::Both,
                 Voice::Strings, 0, 1, 0.75, 0.75, 0.2},
                {8, 7, &kPhrygian, "1 2 1 7 6 7 2 1", kArp | kDrums | kMelody | kWind | kDrone,
                 Treatment::Sequence, Voice::Flute, 0, 1, 0.7, 0.8, 0.5},
                {8, 5, &kHarmonic, "1 5M 1 6 3 4 5M 1", kBase | kPad | kCounter, Treatment::Inverted,
                 Voice::Lead, 0, 2, 0.8, 0.85, 0},
                {8, 0, &kHarmonic, "1 6 1 6 4 6 5M 5M", kDrone | kWind | kMelody | kDrums,
                 Treatment::Augmented, Voice::Brass, -1, 0, 0.65, 0.85, 0.9},
                {8, 0, &kHarmonic, "1 1 6 6 4 4 5M 5M", kBase | kPad | kDrone, Treatment::Sequence,
                 Voice::Strings, 0, 2, 0.8, 1.0, 0.3},
                {16, 2, &kHarmonic, "1 5M 1 6 3 4 5M 1", kBase | kPad | kCounter | kBells,
                 Treatment::Ornamented, Voice::Brass, 0, 3, 1.0, 1.0, 0},
                {8, 0, &kHarmonic, "1 5M 1 6 3 4 5M 1", kArp | kMelody | kPad | kDrone | kDrums,
                 Treatment::Both, Voice::Strings, 0, 1, 0.8, 0.5, 0.6},
            }};
}

// Disc track 5, level 4, the ember caverns: slow and heavy, low drones in a minor mode, a kettle drum and a
// frame drum like distant rock falls, a growling bass, bells struck deep in the caves, a low horn's lament.
Style emberDeep() {
    constexpr unsigned kDeep = kDrone | kPad | kBass | kDrums;
    return {"The Ember Deep",
            54,
            33,
            Voice::Organ,
            Voice::Pad,
            Voice::Strings,
            Voice::Bell,
            Voice::Growl,
            0.4,
            1.5,
            "0:3 1:1 | 0:2 -2:2 | 0:1 1:1 2:1 4:1 | 3:2 1:2",
            "4:2 3:1 1:1 | 2:2 1:1 0:1 | -1:1 0:1 1:1 -2:1 | 0:4",
            {"R---------------", "R-------R-------", "R-----R-F-------", "R--R----F--R--O-"},
            {"0.......2.......", "0...2...3...2..."},
            {"P...............", "P.......B.......", "P.....B.P...B...", "P..BP.B.P..BT.B."},
            "P...P...B.B.TTTT",
            {
                {4, 0, &kPhrygian, "1 1 2 1", kDrone | kPad | kBass | kWind | kBells, Treatment::Both,
                 Voice::Brass, -1, 0, 0.8, 0.85, 0.8},
                {8, 0, &kPhrygian, "1 2 1 7 6 7 2 1", kDeep | kMelody, Treatment::Both, Voice::Brass, -1, 0,
                 0.7, 0.75, 0.4},
                {8, 0, &kPhrygian, "1 2 1 7 6 7 2 1", kDeep | kMelody | kArp, Treatment::Both, Voice::Strings,
                 0, 1, 0.75, 0.8, 0.2},
                {8, 5, &kAeolian, "1 6 4 5M 1 6 4 5M", kDeep | kMelody | kCounter, Treatment::Augmented,
                 Voice::Brass, -1, 1, 0.7, 0.85, 0.3},
                {8, 0, &kHarmonic, "1 6 1 5M 4 6 5M 1", kDrone | kPad | kBass | kWind | kMelody | kBells,
                 Treatment::Inverted, Voice::Organ, 0, 0, 0.75, 0.8, 0.9},
                {8, 0, &kPhrygian, "1 2 1 7 6 7 2 1", kDeep | kMelody | kCanon | kArp, Treatment::Ornamented,
                 Voice::Brass, 0, 3, 0.9, 1.0, 0.1},
                {8, 0, &kPhrygian, "1 2 7 1 6 2 7 1", kDeep | kMelody | kCounter | kBells, Treatment::Both,
                 Voice::Strings, 0, 2, 0.95, 1.0, 0},
                {4, 0, &kPhrygian, "6 7 2 1", kDrone | kPad | kMelody | kDrums | kWind, Treatment::Answer,
                 Voice::Brass, -1, 0, 0.75, 0.5, 0.7},
            }};
}

// Disc track 6, level 5, the citadel and the crypt at the mountain's heart: a crypt's dread (low voices, a
// tolling bell, a distant kettle drum) wakes into a battle of war drums, a biting bass and brass stabs; a
// quiet bridge, then the menu's theme returns as a battle cry and at last, broad and in the major, ends it.
Style cinderThrone() {
    constexpr unsigned kCrypt = kDrone | kPad | kBells | kDrums;
    constexpr unsigned kBattle = kBass | kDrums | kPad | kMelody | kStabs;
    Style style{
        "The Cinder Throne",
        132,
        38,
        Voice::Organ,
        Voice::Choir,
        Voice::Strings,
        Voice::Pluck,
        Voice::Growl,
        0.35,
        0,
        "0:1.5 0:0.5 1:1 -2:1 | 0:3 r:1 | 4:1.5 3:0.5 1:1 2:1 | 0:4",
        "3:2 4:1 5:1 | 4:1.5 3:0.5 1:2 | 2:1 1:1 0:1 -1:1 | 0:4",
        {"R---------------", "R-------R---F---", "R.R.R.RRR.R.F.RO", "RRORRRORRRORFROF"},
        {"0...2...3...2...", "0.2.3.2.1.2.3.2."},
        {"P...............", "P.......P...T.T.", "K..TS..TK.KTS..T", "P.TSK.TSKKTSP.TS"},
        "P..T..T.TTSSTSSS",
        {
            {6, 0, &kPhrygian, "1 1 2 1 7 2", kCrypt | kWind, Treatment::Both, Voice::Choir, -1, 0, 0.6, 0.75,
             0.8, 0.5},
            {8, 0, &kPhrygian, "1 1 7 1 4 2 6 1", kCrypt | kBass | kMelody, Treatment::Both, Voice::Choir, -1,
             0, 0.7, 0.8, 0.5, 0.5},
            {8, 0, &kHarmonic, "1 6 4 5M 1 6 4 5M", kDrone | kPad | kBass | kDrums | kMelody | kCounter,
             Treatment::Sequence, Voice::Strings, 0, 1, 0.6, 0.95, 0.3},
            {16, 0, &kPhrygian, "1 1 7 1 4 2 6 1", kBattle, Treatment::Both, Voice::Brass, 0, 3, 0.95, 1.0,
             0},
            {16, 5, &kHarmonic, "1 1 5M 1 4 5M 1 1", kBattle | kCanon | kArp, Treatment::Inverted,
             Voice::Strings, 0, 2, 0.9, 0.95, 0},
            {8, 1, &kLydian, "1 2 1 7 1 2 6 5", kDrone | kPad | kBass | kArp | kMelody | kBells,
             Treatment::Augmented, Voice::Organ, 0, 0, 0.75, 0.85, 0.6, 0.75},
            {8, 0, &kHarmonic, "1 1 6 6 4 4 5M 5M", kDrone | kBattle | kCounter, Treatment::Sequence,
             Voice::Brass, 0, 2, 0.7, 1.0, 0.2},
            {16, 0, &kHarmonic, "1 6 4 5M 6 4 5M 1", kDrone | kBattle | kCounter | kBells, Treatment::Recall,
             Voice::Brass, 0, 3, 1.0, 1.0, 0},
            {4, 0, &kIonian, "1 6 1 5", kDrone | kPad | kBass | kArp | kMelody | kCounter | kBells | kDrums,
             Treatment::Recall, Voice::Brass, 0, 1, 0.9, 0.95, 0, 0.5},
            {4, 0, &kIonian, "4 5 5 1", kDrone | kPad | kMelody | kCounter | kDrums | kBells | kStabs,
             Treatment::Answer, Voice::Brass, 0, 0, 0.9, 0.7, 0.2, 0.5},
        }};
    // War drums, but under the voices and the horns rather than over them.
    style.drums = 0.6;
    style.bell = 24;
    style.stabs = "x..x..x...x.x...";
    style.recall = kAshenTheme;
    style.crash = true;
    return style;
}

// ---- Arranging ----

struct Step {
    int degree = 0;
    int alter = 0;  // semitones
    bool rest = false;
    double beats = 0.0;
};

std::vector<Step> parsePhrase(const char* title, const char* text) {
    std::vector<Step> steps;
    std::istringstream words(text);
    std::string word;
    double total = 0.0;
    while (words >> word) {
        if (word == "|") {
            continue;
        }
        const size_t colon = word.find(':');
        if (colon == std::string::npos || colon == 0) {
            throw ContentError(std::string(title) + ": no note and length in " + word);
        }
        Step step;
        std::string pitch = word.substr(0, colon);
        step.beats = std::stod(word.substr(colon + 1));
        if (pitch == "r") {
            step.rest = true;
        } else {
            while (!pitch.empty() && (pitch.back() == '+' || pitch.back() == '-') && pitch.size() > 1) {
                step.alter += pitch.back() == '+' ? 1 : -1;
                pitch.pop_back();
            }
            step.degree = std::stoi(pitch);
        }
        total += step.beats;
        steps.push_back(step);
    }
    if (std::abs(total - 16.0) > 1e-9) {
        throw ContentError(std::string(title) + ": a phrase must fill four bars");
    }
    return steps;
}

// A degree of a scale in any octave: 7 is the octave above degree 0, -1 the seventh below.
int degreeSemitones(const Scale& scale, int degree) {
    const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    return 12 * octave + scale[static_cast<size_t>(degree - 7 * octave)];
}

int placeAbove(int pc, int low) {
    return low + ((pc - low) % 12 + 12) % 12;
}

struct Chord {
    int root = 0;                // semitones above the section's tonic, 0..11
    std::array<int, 3> tones{};  // pitch classes relative to the section's tonic
};

std::vector<Chord> parseChords(const char* title, const Section& section) {
    std::vector<Chord> chords;
    std::istringstream words(section.chords);
    std::string word;
    while (words >> word) {
        const int degree = word[0] - '1';
        if (degree < 0 || degree > 6 || word.size() > 2) {
            throw ContentError(std::string(title) + ": no chord " + word);
        }
        Chord chord;
        const Scale& scale = *section.scale;
        chord.root = scale[static_cast<size_t>(degree)];
        const int fifth = degreeSemitones(scale, degree + 4) % 12;
        int third = degreeSemitones(scale, degree + 2) % 12;
        if (word.size() == 2) {
            third = (chord.root + (word[1] == 'M' ? 4 : 3)) % 12;
        }
        chord.tones = {chord.root, third, fifth};
        chords.push_back(chord);
    }
    if (chords.empty()) {
        throw ContentError(std::string(title) + ": a section without chords");
    }
    return chords;
}

// The melody of a section as steps from its first beat, filling its bars.
std::vector<Step> melodyOf(const Style& style, const Section& section) {
    const std::vector<Step> theme = parsePhrase(style.title, style.theme);
    const std::vector<Step> answer = parsePhrase(style.title, style.answer);
    if (section.treatment == Treatment::Recall && style.recall == nullptr) {
        throw ContentError(std::string(style.title) + ": nothing to recall");
    }
    const std::vector<Step> recalled =
        section.treatment == Treatment::Recall ? parsePhrase(style.title, style.recall) : theme;
    std::vector<Step> phrases;
    const auto append = [&phrases](const std::vector<Step>& steps) {
        phrases.insert(phrases.end(), steps.begin(), steps.end());
    };
    const double wanted = section.bars * 4.0;
    double total = 0.0;
    switch (section.treatment) {
        case Treatment::Both:
        case Treatment::Ornamented:
        case Treatment::Augmented:
        case Treatment::Answer:
        case Treatment::Inverted:
        case Treatment::Recall:
            for (int n = 0; total < wanted; ++n) {
                std::vector<Step> phrase =
                    n % 2 == 0 && section.treatment != Treatment::Answer ? recalled : answer;
                if (section.treatment == Treatment::Inverted && n % 2 == 0) {
                    for (Step& step : phrase) {
                        step.degree = 2 * theme[0].degree - step.degree;
                        step.alter = -step.alter;
                    }
                }
                if (section.treatment == Treatment::Augmented) {
                    for (Step& step : phrase) {
                        step.beats *= 2.0;
                    }
                }
                if (section.treatment == Treatment::Ornamented) {
                    // A turn through the note above fills the last beat of every long note.
                    std::vector<Step> turned;
                    for (const Step& step : phrase) {
                        if (step.rest || step.beats < 2.0) {
                            turned.push_back(step);
                            continue;
                        }
                        Step held = step;
                        held.beats -= 1.0;
                        Step upper = step;
                        upper.degree += 1;
                        upper.alter = 0;
                        upper.beats = 0.5;
                        Step back = step;
                        back.beats = 0.5;
                        turned.insert(turned.end(), {held, upper, back});
                    }
                    phrase = turned;
                }
                for (const Step& step : phrase) {
                    total += step.beats;
                }
                append(phrase);
            }
            break;
        case Treatment::Sequence: {
            std::vector<Step> cell;
            double beats = 0.0;
            for (const Step& step : theme) {
                if (beats >= 4.0) {
                    break;
                }
                cell.push_back(step);
                beats += step.beats;
            }
            for (int bar = 0; total < wanted; ++bar) {
                for (Step step : cell) {
                    step.degree += bar % 4;
                    phrases.push_back(step);
                    total += step.beats;
                }
            }
            break;
        }
    }
    return phrases;
}

// Writes one piece into a buffer of dry samples, section after section.
class Arranger {
  public:
    explicit Arranger(const Style& style)
        : style_(style), beat_(60.0 / style.bpm), seed_(noise::hashText(style.title)) {
        double seconds = kTail;
        for (const Section& section : style.sections) {
            seconds += section.bars * 4.0 * beatOf(section);
        }
        out_.assign(static_cast<size_t>(seconds * kRate), 0.0);
        wind_.assign(out_.size(), 0.0);
    }

    std::vector<double> play() {
        double start = 0.0;
        for (size_t s = 0; s < style_.sections.size(); ++s) {
            const bool ending = s + 1 == style_.sections.size();
            section(style_.sections[s], start, ending);
            start += style_.sections[s].bars * 4.0 * beatOf(style_.sections[s]);
        }
        blowWind();
        return out_;
    }

    // The seconds a piece's final chord rings after its last bar.
    static constexpr double kTail = 7.0;

  private:
    uint32_t nextSeed() { return seed_ = noise::mix(seed_ + 0x9E3779B9u); }

    double beatOf(const Section& section) const { return beat_ / section.pace; }

    void section(const Section& section, double start, bool ending) {
        const std::vector<Chord> chords = parseChords(style_.title, section);
        const int tonic = style_.key + section.shift;
        const double bar = 4.0 * beatOf(section);
        const double sixteenth = beatOf(section) / 4.0;
        const auto loudness = [&section](double b) {
            return section.bars > 1 ? section.from + (section.to - section.from) * b / (section.bars - 1)
                                    : section.from;
        };
        // The wind follows the sections smoothly: its level is set here and eased in blowWind.
        for (auto i = static_cast<size_t>(start * kRate);
             i < std::min(out_.size(), static_cast<size_t>((start + section.bars * bar) * kRate)); ++i) {
            wind_[i] = section.wind;
        }
        if (ending) {
            for (auto i = static_cast<size_t>((start + section.bars * bar) * kRate); i < out_.size(); ++i) {
                wind_[i] = 0.0;
            }
        }
        const double ring = ending ? kTail - 1.0 : 0.0;

        if (section.layers & kDrone) {
            const double length = section.bars * bar + ring - 0.5;
            const double gain = 0.1 * 0.5 * (section.from + section.to);
            synth_.note(out_, start, style_.drone, tonic, length, gain, 0);
            synth_.note(out_, start, style_.drone, tonic + 7, length, gain * 0.7, 0);
        }

        for (int b = 0; b < section.bars; ++b) {
            const Chord& chord = chords[static_cast<size_t>(b) % chords.size()];
            const double at = start + b * bar;
            const double level = loudness(b);
            const bool last = ending && b + 1 == section.bars;
            const int root = placeAbove((tonic + chord.root) % 12, style_.key - 2);

            if (section.layers & kPad) {
                // A chord held on over the bars it repeats in, so it is not struck again.
                const bool sameAsBefore =
                    b > 0 && chords[static_cast<size_t>(b - 1) % chords.size()].root == chord.root &&
                    chords[static_cast<size_t>(b - 1) % chords.size()].tones == chord.tones;
                if (!sameAsBefore) {
                    int span = 1;
                    while (b + span < section.bars &&
                           chords[static_cast<size_t>(b + span) % chords.size()].tones == chord.tones) {
                        ++span;
                    }
                    const double hold = span * bar - 0.05 + (b + span == section.bars ? ring : 0.0);
                    for (const int tone : chord.tones) {
                        synth_.note(out_, at, style_.pad, placeAbove((tonic + tone) % 12, style_.key + 17),
                                    hold, 0.07 * level, 0);
                    }
                }
            }

            if (section.layers & kBass) {
                const std::string figure =
                    last ? "R" : style_.bassFigures[static_cast<size_t>(section.density)];
                for (size_t step = 0; step < figure.size(); ++step) {
                    const char c = figure[step];
                    if (c == '-' || c == '.') {
                        continue;
                    }
                    size_t length = 1;
                    while (step + length < figure.size() && figure[step + length] == '-') {
                        ++length;
                    }
                    const int midi = c == 'F'   ? root + 7
                                     : c == 'O' ? root + 12
                                     : c == 'T' ? root + (chord.tones[1] - chord.tones[0] + 12) % 12
                                                : root;
                    const double held = last ? bar + ring : static_cast<double>(length) * sixteenth * 0.9;
                    synth_.note(out_, at + static_cast<double>(step) * sixteenth, style_.bass, midi, held,
                                0.26 * level, nextSeed());
                }
            }

            if (section.layers & kArp) {
                const char* figure = style_.arpFigures[section.density >= 2 ? 1 : 0];
                const int low = style_.key + 19;
                for (size_t step = 0; step < 16; ++step) {
                    const char c = figure[step];
                    if (c < '0' || c > '3' || (last && step > 0)) {
                        continue;
                    }
                    const int index = c - '0';
                    const int midi =
                        index == 3 ? placeAbove((tonic + chord.tones[0]) % 12, low) + 12
                                   : placeAbove((tonic + chord.tones[static_cast<size_t>(index)]) % 12, low);
                    const double held = last ? bar + ring : sixteenth * 3.5;
                    synth_.note(out_, at + static_cast<double>(step) * sixteenth, style_.arp, midi, held,
                                (style_.arp == Voice::Bell ? 0.12 : 0.28) * level, nextSeed());
                }
            }

            if ((section.layers & kBells) && b % 2 == 0) {
                synth_.note(out_, at, Voice::Bell, tonic + style_.bell, last ? bar + ring : bar * 1.8,
                            0.12 * level, 0);
            }

            if (section.layers & kDrums) {
                const bool fill = !ending && b + 1 == section.bars && section.density >= 2;
                const std::string figure = last   ? "P"
                                           : fill ? style_.fill
                                                  : style_.drumFigures[static_cast<size_t>(section.density)];
                for (size_t step = 0; step < figure.size(); ++step) {
                    const char c = figure[step];
                    if (c == '.') {
                        continue;
                    }
                    // A fill grows louder to the next section's first beat.
                    const double swell = fill ? 0.6 + 0.4 * static_cast<double>(step) / 15.0 : 1.0;
                    synth_.drum(out_, at + static_cast<double>(step) * sixteenth, c,
                                drumGain(c) * level * swell * style_.drums, nextSeed());
                }
                if (style_.crash && b == 0 && section.density >= 2) {
                    synth_.drum(out_, at, 'X', drumGain('X') * level * style_.drums, nextSeed());
                }
            }

            if ((section.layers & kStabs) && style_.stabs != nullptr) {
                // Close chords in the horn's middle register, short and hard; the last bar holds its first.
                for (size_t step = 0; step < 16 && style_.stabs[step] != '\0'; ++step) {
                    if (style_.stabs[step] != 'x' || (last && step > 0)) {
                        continue;
                    }
                    const double held = last ? bar + ring : sixteenth * 1.6;
                    for (const int tone : chord.tones) {
                        synth_.note(out_, at + static_cast<double>(step) * sixteenth, Voice::Brass,
                                    placeAbove((tonic + tone) % 12, style_.key + 22), held, 0.075 * level,
                                    nextSeed());
                    }
                }
            }
        }

        if (section.layers & kMelody) {
            melody(section, start, ending);
        }
    }

    void melody(const Section& section, double start, bool ending) {
        const std::vector<Step> steps = melodyOf(style_, section);
        const double beat = beatOf(section);
        const int tonic = style_.key + 24 + 12 * section.octave + section.shift;
        const double end = start + section.bars * 4.0 * beat;
        const double legato = section.lead == Voice::Strings || section.lead == Voice::Organ ? 0.98 : 0.9;
        const double gain = section.lead == Voice::Organ ? 0.16 : section.lead == Voice::Strings ? 0.2 : 0.24;
        double at = start;
        for (size_t i = 0; i < steps.size() && at < end - 1e-6; ++i) {
            const Step& step = steps[i];
            const double beats = std::min(step.beats, (end - at) / beat);
            if (!step.rest) {
                const double position = (at - start) / (end - start);
                const double level = section.from + (section.to - section.from) * position;
                const bool final = ending && at + beats * beat >= end - 1e-6;
                const double length = final ? beats * beat + kTail - 2.0 : beats * beat * legato;
                const int midi = tonic + degreeSemitones(*section.scale, step.degree) + step.alter;
                synth_.note(out_, at, section.lead, midi, length, gain * level, nextSeed());
                if (section.layers & kCounter) {
                    const int below = tonic + degreeSemitones(*section.scale, step.degree - 2);
                    synth_.note(out_, at, style_.counter, below, length, 0.6 * gain * level, nextSeed());
                }
                if ((section.layers & kCanon) && !final) {
                    synth_.note(out_, at + 2.0 * beat, style_.counter, midi - 12, length, 0.55 * gain * level,
                                nextSeed());
                }
            }
            at += beats * beat;
        }
    }

    // Band-passed noise whose colour and strength drift slowly, eased between the sections' levels.
    void blowWind() {
        Resonator resonator;
        double level = 0.0;
        const double ease = 1.0 - std::exp(-1.0 / (1.5 * kRate));
        const uint32_t seed = nextSeed();
        for (size_t i = 0; i < out_.size(); ++i) {
            level += (wind_[i] - level) * ease;
            if (level < 1e-5 && wind_[i] == 0.0) {
                continue;
            }
            const double t = static_cast<double>(i) / kRate;
            const double centre = 420.0 + 260.0 * std::sin(2.0 * kPi * 0.045 * t) +
                                  140.0 * std::sin(2.0 * kPi * 0.13 * t + 1.0);
            const double gust = 0.65 + 0.35 * std::sin(2.0 * kPi * 0.07 * t + 2.0);
            out_[i] += 0.12 * level * gust *
                       resonator.bandPass(noise::white(static_cast<int64_t>(i), seed), centre, 0.35);
        }
    }

    const Style& style_;
    const double beat_;
    uint32_t seed_;
    const Synth synth_;
    std::vector<double> out_;
    std::vector<double> wind_;
};

// The hall, an echo where the piece wants one, a high-pass against any offset, a fade over the last
// seconds, and the level: the loudest sample at kMusicPeak.
std::vector<float> master(const std::vector<double>& dry, const Style& style) {
    Reverb reverb;
    std::vector<double> wet(dry.size());
    const auto echoDelay = static_cast<size_t>(style.echoBeats * 60.0 / style.bpm * kRate);
    double previousIn = 0.0;
    double previousOut = 0.0;
    for (size_t i = 0; i < dry.size(); ++i) {
        double mixed = dry[i] + style.reverb * reverb.process(dry[i]);
        if (echoDelay > 0 && i >= echoDelay) {
            mixed += 0.22 * wet[i - echoDelay];
        }
        // A one-pole high-pass at about 10 Hz.
        previousOut = mixed - previousIn + 0.997 * previousOut;
        previousIn = mixed;
        wet[i] = previousOut;
    }
    const auto fade = static_cast<size_t>(3.0 * kRate);
    for (size_t i = 0; i < std::min(fade, wet.size()); ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(fade);
        wet[wet.size() - 1 - i] *= x * x;
    }
    double peak = 0.0;
    for (const double v : wet) {
        peak = std::max(peak, std::abs(v));
    }
    const double scale = peak > 0.0 ? kMusicPeak / peak : 1.0;
    std::vector<float> samples(wet.size());
    for (size_t i = 0; i < wet.size(); ++i) {
        samples[i] = static_cast<float>(wet[i] * scale);
    }
    return samples;
}

Style styleOf(int track) {
    switch (track) {
        case 1:
            return ashenGate();
        case 2:
            return stoneKeep();
        case 3:
            return metalWorks();
        case 4:
            return timberLodge();
        case 5:
            return emberDeep();
        default:
            return cinderThrone();
    }
}

}  // namespace

double noteFrequency(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

std::vector<float> renderNote(Voice voice, int midi, double seconds) {
    std::vector<double> out(static_cast<size_t>((seconds + 1.0) * kRate));
    const Synth synth;
    synth.note(out, 0.0, voice, midi, seconds, 1.0, noise::hashText("note"));
    return std::vector<float>(out.begin(), out.end());
}

std::vector<float> renderTrack(int track) {
    if (track < 1 || track > kMusicTracks) {
        throw ContentError("music: no track " + std::to_string(track));
    }
    const Style style = styleOf(track);
    return master(Arranger(style).play(), style);
}

std::vector<uint8_t> encodeOggVorbis(const std::vector<float>& samples, int rate, const std::string& title) {
    // Any fixed number would do; it only has to be the same on every build.
    constexpr int kSerial = 0x43484D55;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, rate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        throw ContentError("music: the Vorbis encoder does not take " + std::to_string(rate) + " Hz");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", title.c_str());
    vorbis_comment_add_tag(&comment, "ALBUM", "Cinderhold");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, kSerial);

    std::vector<uint8_t> bytes;
    ogg_page page;
    const auto append = [&bytes](const ogg_page& p) {
        bytes.insert(bytes.end(), p.header, p.header + p.header_len);
        bytes.insert(bytes.end(), p.body, p.body + p.body_len);
    };
    ogg_packet identification;
    ogg_packet comments;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    // The audio starts on a page of its own, as decoders expect.
    while (ogg_stream_flush(&stream, &page) != 0) {
        append(page);
    }

    constexpr size_t kChunk = 1024;
    size_t at = 0;
    bool ended = false;
    while (!ended) {
        const size_t count = std::min(kChunk, samples.size() - at);
        if (count == 0) {
            vorbis_analysis_wrote(&dsp, 0);
            ended = true;
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            std::copy(samples.begin() + static_cast<std::ptrdiff_t>(at),
                      samples.begin() + static_cast<std::ptrdiff_t>(at + count), buffer[0]);
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            at += count;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append(page);
                }
            }
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) {
        append(page);
    }

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return bytes;
}

std::string musicTrackName(int track) {
    char name[32];
    std::snprintf(name, sizeof name, "music/track%02d.ogg", track);
    return name;
}

std::vector<std::string> writeMusicTracks(const std::string& baseFolder) {
    const std::string folder = baseFolder.empty() || baseFolder.back() == '/' ? baseFolder : baseFolder + "/";
    mkdir((folder + "music").c_str(), 0755);
    std::vector<std::string> written;
    for (int track = 1; track <= kMusicTracks; ++track) {
        const std::vector<uint8_t> bytes =
            encodeOggVorbis(renderTrack(track), kMusicRate, styleOf(track).title);
        const std::string path = folder + musicTrackName(track);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            throw ContentError("cannot write " + path);
        }
        written.push_back(path);
    }
    return written;
}

}  // namespace ch::content
