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

// The instruments and the drums. Each adds one note into a buffer.
class Synth {
  public:
    Synth()
        : lead_({1.0, 0.42, 0.22, 0.12, 0.06, 0.03}),
          pad_({1.0, 0.3, 0.33, 0.12, 0.15, 0.05, 0.07}),
          bass_({1.0, 0.5, 0.22, 0.1, 0.05}) {}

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
        }
    }

    // 'B' a low frame drum, 'T' a higher drum, 'h' a shaker.
    void drum(std::vector<double>& out, double start, char kind, double gain, uint32_t seed) const {
        const double decay = kind == 'B' ? 0.35 : kind == 'T' ? 0.18 : 0.035;
        const auto first = static_cast<size_t>(start * kRate);
        const auto count = static_cast<size_t>(decay * 6.0 * kRate);
        double phase = 0.0;
        double previous = 0.0;
        for (size_t i = 0; i < count && first + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double body = std::exp(-t / decay);
            double value = 0.0;
            if (kind == 'h') {
                // Differenced noise: the high part only, like beads in a gourd.
                const double n = noise::white(static_cast<int64_t>(i), seed);
                value = (n - previous) * 0.5 * body * std::min(1.0, t / 0.004);
                previous = n;
            } else {
                const double low = kind == 'B' ? 48.0 : 105.0;
                const double sweep = kind == 'B' ? 62.0 : 70.0;
                phase += (low + sweep * std::exp(-t / 0.04)) / kRate;
                const double click =
                    noise::white(static_cast<int64_t>(i), seed) * std::exp(-t / 0.004) * 0.25;
                value = (std::sin(2.0 * kPi * phase) + click) * body * std::min(1.0, t / 0.002);
            }
            out[first + i] += gain * value;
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
            const double fade = t < length ? 1.0 : std::max(0.0, 1.0 - (t - length) / kRelease);
            out[first + i] += gain * value * fade;
        }
    }

    Wavetable lead_;
    Wavetable pad_;
    Wavetable bass_;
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

// A piece as it is written: a chord per bar and a melody over eight bars, with the patterns the bass, the
// plucked string and the drums repeat in every bar.
struct Tune {
    const char* title;
    double bpm;
    int key;                   // pitch class of the tonic, 0 = C
    std::array<int, 7> scale;  // the mode's steps above the tonic
    const char* chords;        // eight chords, "Dm" minor, "Bb" major
    const char* melody;        // eight bars of "note:eighths" ("C#5:2", "r:2" a rest), bars split by '|'
    const char* bass;          // eight eighths: R root, F fifth, O octave, '-' hold, '.' rest
    const char* pluck;         // eight eighths: 0 root, 1 third, 2 fifth, 3 octave, '.' rest
    const char* drumsA;        // sixteen sixteenths: B low drum, T high drum, h shaker, '.' nothing
    const char* drumsB;        // the same for the second time through, fuller
};

constexpr std::array<int, 7> kMinor = {0, 2, 3, 5, 7, 8, 10};
constexpr std::array<int, 7> kPhrygian = {0, 1, 3, 5, 7, 8, 10};

// The menu's slow lament, and three level pieces: a march, a dark phrygian crawl and a pressing gallop.
const std::array<Tune, kMusicTracks> kTunes = {{
    {"The Ashen Gate", 72, 2, kMinor, "Dm C Bb Am Dm Gm A Dm",
     "D5:2 A4:2 D5:1 E5:1 F5:2 | E5:3 D5:1 C5:2 E5:2 | D5:4 Bb4:2 C5:2 | A4:6 r:2 |"
     "F5:2 G5:1 F5:1 E5:2 D5:2 | Bb4:2 D5:2 G5:3 F5:1 | E5:4 C#5:2 E5:2 | D5:8",
     "R---F---", "01232123", "B...............", "B.......T......."},
    {"Halls of Embers", 96, 9, kMinor, "Am G F E Am C Dm E",
     "E5:2 A4:1 B4:1 C5:2 E5:2 | D5:3 C5:1 B4:2 G4:2 | A4:2 C5:2 F5:3 E5:1 | E5:4 G#4:2 B4:2 |"
     "A4:2 C5:1 E5:1 A5:3 G5:1 | G5:2 E5:2 C5:2 E5:2 | F5:3 E5:1 D5:2 A4:2 | B4:4 G#4:2 E4:2",
     "RRORRROR", "02320232", "B.......B.....T.", "B...h.T.B.B.h.T."},
    {"The Sunken Crypt", 84, 4, kPhrygian, "Em F G F Em Am F Em",
     "E4:2 F4:1 G4:1 B4:4 | A4:2 C5:2 A4:2 F4:2 | G4:3 A4:1 B4:2 D5:2 | C5:4 A4:2 F4:2 |"
     "E5:3 D5:1 B4:2 G4:2 | A4:2 C5:2 E5:2 C5:2 | F5:2 E5:1 D5:1 C5:2 A4:2 | B4:2 F4:2 E4:4",
     "R--R--F-", "0..2..3.", "B.....B.....T...", "B..h..B..h..T.h."},
    {"Cinder Keep", 92, 0, kMinor, "Cm Ab Bb G Cm Fm G Cm",
     "C5:2 Eb5:2 G5:3 F5:1 | Eb5:2 C5:2 Ab4:4 | Bb4:2 D5:1 Eb5:1 F5:2 D5:2 | B4:4 D5:2 G4:2 |"
     "G5:3 F5:1 Eb5:2 D5:1 C5:1 | C5:2 F5:2 Ab5:2 F5:2 | G5:2 F5:1 Eb5:1 D5:2 B4:2 | C5:8",
     "R.RRO.RF", "02120212", "B.......B.T.....", "B.h.T.h.B.BhT.hh"},
}};

struct Chord {
    int root = 0;  // pitch class
    bool minor = false;
    std::array<int, 3> tones() const { return {root, (root + (minor ? 3 : 4)) % 12, (root + 7) % 12}; }
};

struct Note {
    int midi = -1;  // -1 a rest
    int eighths = 0;
};

int pitchClass(char letter) {
    switch (letter) {
        case 'C':
            return 0;
        case 'D':
            return 2;
        case 'E':
            return 4;
        case 'F':
            return 5;
        case 'G':
            return 7;
        case 'A':
            return 9;
        case 'B':
            return 11;
        default:
            throw ContentError(std::string("music: no note ") + letter);
    }
}

// "Bb" -> root and the rest of the text after the accidental.
int parseRoot(const std::string& text, size_t& at) {
    int pc = pitchClass(text.at(0));
    at = 1;
    if (at < text.size() && (text[at] == '#' || text[at] == 'b')) {
        pc += text[at] == '#' ? 1 : -1;
        ++at;
    }
    return (pc + 12) % 12;
}

std::vector<Chord> parseChords(const Tune& tune) {
    std::istringstream words(tune.chords);
    std::vector<Chord> chords;
    std::string word;
    while (words >> word) {
        size_t at = 0;
        Chord chord;
        chord.root = parseRoot(word, at);
        chord.minor = word.substr(at) == "m";
        if (!chord.minor && at != word.size()) {
            throw ContentError(std::string(tune.title) + ": unknown chord " + word);
        }
        chords.push_back(chord);
    }
    if (chords.size() != 8) {
        throw ContentError(std::string(tune.title) + ": eight chords expected");
    }
    return chords;
}

// The melody's notes; every bar must fill its eight eighths.
std::vector<Note> parseMelody(const Tune& tune) {
    std::vector<Note> notes;
    std::istringstream bars(tune.melody);
    std::string bar;
    int barCount = 0;
    while (std::getline(bars, bar, '|')) {
        std::istringstream words(bar);
        std::string word;
        int filled = 0;
        while (words >> word) {
            const size_t colon = word.find(':');
            if (colon == std::string::npos) {
                throw ContentError(std::string(tune.title) + ": note without length " + word);
            }
            Note note;
            note.eighths = std::stoi(word.substr(colon + 1));
            if (word[0] != 'r') {
                size_t at = 0;
                const int pc = parseRoot(word.substr(0, colon), at);
                const int octave = std::stoi(word.substr(at, colon - at));
                // B#, Cb and the like cross the octave line; the letter's octave is meant.
                const int letterPc = pitchClass(word[0]);
                note.midi = 12 * (octave + 1) + letterPc + (pc - letterPc + 18) % 12 - 6;
            }
            filled += note.eighths;
            notes.push_back(note);
        }
        if (filled != 8) {
            throw ContentError(std::string(tune.title) + ": bar " + std::to_string(barCount + 1) + " holds " +
                               std::to_string(filled) + " eighths");
        }
        ++barCount;
    }
    if (barCount != 8) {
        throw ContentError(std::string(tune.title) + ": eight bars of melody expected");
    }
    return notes;
}

// A pitch class placed in the octave that starts at low.
int placeAbove(int pc, int low) {
    return low + ((pc - low) % 12 + 12) % 12;
}

// The note a scale third below a melody note, moved onto the chord where it would rub against it.
int harmonyBelow(const Tune& tune, const Chord& chord, int midi) {
    const int relative = ((midi - tune.key) % 12 + 12) % 12;
    int degree = 0;
    for (int d = 0; d < 7; ++d) {
        if (tune.scale[static_cast<size_t>(d)] <= relative) {
            degree = d;
        }
    }
    const int octaveBase = midi - relative;
    const int target = degree - 2;
    const int wrapped = (target + 7) % 7;
    int harmony = octaveBase + tune.scale[static_cast<size_t>(wrapped)] - (target < 0 ? 12 : 0);
    for (const int tone : chord.tones()) {
        const int distance = ((harmony - tone) % 12 + 12) % 12;
        if (distance == 1) {
            harmony -= 1;
        } else if (distance == 11) {
            harmony += 1;
        }
    }
    return harmony;
}

// The four sections of every piece: an introduction on the first four chords, the melody twice (the second
// time with a harmony and fuller drums), and a close on the last four chords that rings out on the tonic.
std::vector<double> arrange(const Tune& tune) {
    const std::vector<Chord> chords = parseChords(tune);
    const std::vector<Note> melody = parseMelody(tune);
    const double beat = 60.0 / tune.bpm;
    const double eighth = beat / 2.0;
    const double bar = beat * 4.0;
    constexpr int kIntro = 4;
    constexpr int kBars = 24;
    constexpr double kTail = 3.0;
    std::vector<double> out(static_cast<size_t>((kBars * bar + kTail) * kRate));
    const Synth synth;
    uint32_t seed = noise::hashText(tune.title);
    const auto nextSeed = [&seed] { return seed = noise::mix(seed + 0x9E3779B9u); };

    for (int b = 0; b < kBars; ++b) {
        const bool intro = b < kIntro;
        const bool outro = b >= kIntro + 16;
        const bool last = b == kBars - 1;
        const bool second = b >= kIntro + 8 && !outro;
        const int chordIndex = intro ? b : outro ? b - kIntro - 16 + 4 : (b - kIntro) % 8;
        const Chord& chord = chords[static_cast<size_t>(chordIndex)];
        const double start = b * bar;
        // The last chord is held over the tail.
        const double hold = last ? bar + 1.0 : bar;

        // Pad: the chord closed in the octave from F3, so neighbouring chords move by small steps.
        for (const int tone : chord.tones()) {
            synth.note(out, start, Voice::Pad, placeAbove(tone, 53), hold, 0.09, 0);
        }

        // Bass: whole notes in the introduction and the final bar, the tune's pattern elsewhere.
        const int root = placeAbove(chord.root, 36);
        const std::string pattern = intro || last ? "R-------" : tune.bass;
        for (size_t step = 0; step < 8; ++step) {
            const char c = pattern[step];
            if (c == '-' || c == '.') {
                continue;
            }
            size_t length = 1;
            while (step + length < 8 && pattern[step + length] == '-') {
                ++length;
            }
            const int midi = c == 'F' ? root + 7 : c == 'O' ? root + 12 : root;
            const double held = last ? hold : static_cast<double>(length) * eighth * 0.92;
            synth.note(out, start + static_cast<double>(step) * eighth, Voice::Bass, midi, held, 0.28, 0);
        }

        // The plucked string: an arpeggio from the third bar on, softer under the harmony of the second
        // time; the last bar strums the chord once.
        if (b >= 2) {
            const std::array<int, 3> tones = chord.tones();
            constexpr int low = 57;
            if (last) {
                for (size_t t = 0; t < 3; ++t) {
                    synth.note(out, start + 0.03 * static_cast<double>(t), Voice::Pluck,
                               placeAbove(tones[t], low), hold, 0.4, nextSeed());
                }
            } else {
                for (size_t step = 0; step < 8; ++step) {
                    const char c = tune.pluck[step];
                    if (c < '0' || c > '3') {
                        continue;
                    }
                    const int index = c - '0';
                    const int midi = index == 3 ? placeAbove(tones[0], low) + 12
                                                : placeAbove(tones[static_cast<size_t>(index)], low);
                    synth.note(out, start + static_cast<double>(step) * eighth, Voice::Pluck, midi,
                               eighth * 1.8, second ? 0.3 : 0.4, nextSeed());
                }
            }
        }

        // Drums: a single beat marks the bars of the introduction and the close.
        const std::string drums = second ? tune.drumsB : tune.drumsA;
        for (size_t step = 0; step < 16; ++step) {
            const char c = drums[step];
            if (c == '.' || ((intro || outro) && (step != 0 || b < 2))) {
                continue;
            }
            const double gain = c == 'B' ? 0.5 : c == 'T' ? 0.3 : 0.06;
            synth.drum(out, start + static_cast<double>(step) * eighth / 2.0, c, gain, nextSeed());
        }
    }

    // The melody, twice.
    for (int pass = 0; pass < 2; ++pass) {
        double at = (kIntro + pass * 8) * bar;
        int eighths = 0;
        for (const Note& note : melody) {
            if (note.midi >= 0) {
                const double length = note.eighths * eighth * 0.94;
                synth.note(out, at, Voice::Lead, note.midi, length, 0.3, 0);
                if (pass == 1) {
                    const Chord& chord = chords[static_cast<size_t>(eighths / 8)];
                    synth.note(out, at, Voice::Lead, harmonyBelow(tune, chord, note.midi), length, 0.17, 0);
                }
            }
            at += note.eighths * eighth;
            eighths += note.eighths;
        }
    }
    return out;
}

// The hall, a high-pass against any offset, a short fade at the very end and a level with headroom for
// the encoder and for the effects mixed over it.
std::vector<float> master(const std::vector<double>& dry) {
    Reverb reverb;
    std::vector<double> wet(dry.size());
    double previousIn = 0.0;
    double previousOut = 0.0;
    for (size_t i = 0; i < dry.size(); ++i) {
        const double mixed = dry[i] + 0.22 * reverb.process(dry[i]);
        // A one-pole high-pass at about 10 Hz.
        previousOut = mixed - previousIn + 0.997 * previousOut;
        previousIn = mixed;
        wet[i] = previousOut;
    }
    const auto fade = static_cast<size_t>(0.5 * kRate);
    for (size_t i = 0; i < std::min(fade, wet.size()); ++i) {
        wet[wet.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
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
    return master(arrange(kTunes[static_cast<size_t>(track - 1)]));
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
            encodeOggVorbis(renderTrack(track), kMusicRate, kTunes[static_cast<size_t>(track - 1)].title);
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
