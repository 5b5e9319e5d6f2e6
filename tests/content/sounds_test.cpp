// The sound effects: the wave entries of the archives the build wrote, and the synthesiser that makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "base/memory.h"
#include "base/messages.h"
#include "content.h"
#include "formats/archive.h"
#include "music.h"
#include "sound/music_sdl.h"
#include "sounds.h"

namespace ch::content {
namespace {

// The names level files and the program play effects by.
const std::vector<std::string> kCatalogue = {"STEP",
                                             "HURT",
                                             "DEATH_CRY",
                                             "PICKUP_HEALTH",
                                             "PICKUP_ELIXIR",
                                             "PICKUP_KEY",
                                             "PICKUP_WEAPON",
                                             "PICKUP_AMMO",
                                             "LEVEL_EXIT",
                                             "DOOR_SLIDE",
                                             "DOOR_STOP",
                                             "DOOR_LOCKED",
                                             "SWITCH",
                                             "FIRE_POLEAXE",
                                             "FIRE_GUN",
                                             "FIRE_AXE",
                                             "FIRE_MACHINEGUN",
                                             "FIRE_STAFF",
                                             "SHOT_IMPACT",
                                             "EXPLOSION",
                                             "BRUTE_WAKE",
                                             "BRUTE_ATTACK",
                                             "BRUTE_PAIN",
                                             "BRUTE_DEATH",
                                             "CASTER_WAKE",
                                             "CASTER_ATTACK",
                                             "CASTER_PAIN",
                                             "CASTER_DEATH",
                                             "SKIRMISHER_WAKE",
                                             "SKIRMISHER_ATTACK",
                                             "SKIRMISHER_PAIN",
                                             "SKIRMISHER_DEATH",
                                             "GUARD_WAKE",
                                             "GUARD_ATTACK",
                                             "GUARD_PAIN",
                                             "GUARD_DEATH"};

// A wave file taken apart by walking its chunks; problem says what is wrong with it, if anything.
struct ParsedWave {
    std::string problem;
    uint16_t format = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
    std::vector<int16_t> samples;
};

ParsedWave parseWave(const std::vector<uint8_t>& bytes) {
    ParsedWave wave;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        wave.problem = "no RIFF WAVE header";
        return wave;
    }
    if (getU32(bytes.data() + 4) != bytes.size() - 8) {
        wave.problem = "the RIFF size disagrees with the bytes";
        return wave;
    }
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = getU32(bytes.data() + at + 4);
        if (size > bytes.size() - at - 8) {
            wave.problem = "a chunk runs past the end";
            return wave;
        }
        const uint8_t* body = bytes.data() + at + 8;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
            wave.format = getU16(body);
            wave.channels = getU16(body + 2);
            wave.rate = getU32(body + 4);
            wave.byteRate = getU32(body + 8);
            wave.blockAlign = getU16(body + 12);
            wave.bits = getU16(body + 14);
            haveFormat = true;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            if (!haveFormat || size % 2 != 0) {
                wave.problem = "samples without a format before them, or half a sample";
                return wave;
            }
            for (uint32_t i = 0; i < size; i += 2) {
                wave.samples.push_back(getS16(body + i));
            }
            if (at + 8 + size != bytes.size()) {
                wave.problem = "bytes after the samples";
            }
            return wave;
        }
        at += 8 + size + (size & 1);
    }
    wave.problem = "no data chunk";
    return wave;
}

double dBFS(double amplitude) {
    return 20.0 * std::log10(std::max(amplitude, 1e-9) / 32768.0);
}

double peakOf(const std::vector<int16_t>& s) {
    int peak = 0;
    for (const int16_t v : s) {
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak;
}

double rmsOf(const std::vector<int16_t>& s, size_t first, size_t count) {
    double sum = 0.0;
    for (size_t i = first; i < first + count && i < s.size(); ++i) {
        sum += static_cast<double>(s[i]) * s[i];
    }
    return std::sqrt(sum / static_cast<double>(count));
}

// How loud an effect sounds: the RMS of its loudest tenth of a second.
double loudnessOf(const std::vector<int16_t>& s) {
    const size_t window = kSoundRate / 10;
    double loudest = 0.0;
    for (size_t first = 0; first == 0 || first + window <= s.size(); first += window / 4) {
        loudest = std::max(loudest, rmsOf(s, first, window));
    }
    return dBFS(loudest);
}

std::map<std::string, std::vector<uint8_t>> archiveEntries(const std::string& file) {
    const ErrorLog log;
    BlockAllocator blocks(log);
    ResourceArchive archive(blocks, log, std::string(CH_BUILT_DATA_DIR) + "/" + file);
    std::map<std::string, std::vector<uint8_t>> entries;
    for (int32_t i = 0; i < archive.count(); ++i) {
        const ResourceEntry& entry = archive.entry(i);
        const auto* data = static_cast<const uint8_t*>(archive.Get(entry.name));
        entries[entry.name] = std::vector<uint8_t>(data, data + entry.size);
        archive.ReleaseAll();
    }
    return entries;
}

class BuiltSounds : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        entries_ = new std::map<std::string, std::vector<uint8_t>>(archiveEntries("ch.dat"));
        for (const std::string& name : kCatalogue) {
            if (entries_->count(name) != 0) {
                waves_[name] = parseWave(entries_->at(name));
            }
        }
    }
    static void TearDownTestSuite() {
        delete entries_;
        entries_ = nullptr;
        waves_.clear();
    }
    static std::map<std::string, std::vector<uint8_t>>* entries_;
    static std::map<std::string, ParsedWave> waves_;
};
std::map<std::string, std::vector<uint8_t>>* BuiltSounds::entries_ = nullptr;
std::map<std::string, ParsedWave> BuiltSounds::waves_;

TEST_F(BuiltSounds, EveryEffectIsInBothArchivesAsTheSameWellFormedWave) {
    const std::map<std::string, std::vector<uint8_t>> low = archiveEntries("ch-1.dat");
    for (const std::string& name : kCatalogue) {
        SCOPED_TRACE(name);
        ASSERT_EQ(entries_->count(name), 1u);
        ASSERT_EQ(low.count(name), 1u);
        EXPECT_TRUE(low.at(name) == entries_->at(name));
        const std::vector<uint8_t>& bytes = entries_->at(name);
        const ParsedWave& wave = waves_.at(name);
        EXPECT_EQ(wave.problem, "");
        EXPECT_EQ(wave.format, 1);
        EXPECT_EQ(wave.channels, 1);
        EXPECT_EQ(wave.rate, 22050u);
        EXPECT_EQ(wave.byteRate, 44100u);
        EXPECT_EQ(wave.blockAlign, 2);
        EXPECT_EQ(wave.bits, 16);
        // The canonical header: the samples start at byte 44.
        EXPECT_EQ(bytes.size(), 44 + wave.samples.size() * 2);
        EXPECT_GT(wave.samples.size(), kSoundRate / 20u);
        EXPECT_LT(wave.samples.size(), 2u * kSoundRate);
    }
}

// Loud enough to hear, never above their ceiling, and close to one another in loudness; footsteps sit a
// little below the rest, as they repeat all the time.
TEST_F(BuiltSounds, EffectsPeakBelowTheirCeilingAtACommonLoudness) {
    std::vector<double> levels;
    for (const auto& [name, wave] : waves_) {
        if (name != "STEP") {
            levels.push_back(loudnessOf(wave.samples));
        }
    }
    ASSERT_FALSE(levels.empty());
    std::sort(levels.begin(), levels.end());
    const double median = levels[levels.size() / 2];
    EXPECT_GT(median, -30.0);
    for (const auto& [name, wave] : waves_) {
        SCOPED_TRACE(name);
        const double peak = dBFS(peakOf(wave.samples));
        EXPECT_LE(peak, SoundEffect{}.ceiling + 0.1);
        EXPECT_GT(peak, -30.0);
        const double loudness = loudnessOf(wave.samples);
        if (name == "STEP") {
            EXPECT_LT(loudness, median - 3.0);
            EXPECT_GT(loudness, median - 12.0);
        } else {
            EXPECT_NEAR(loudness, median, 2.0);
        }
    }
}

// The game has no volume control for effects, so the levels they are stored at must leave room for a fight
// whose sounds start in one instant: two monsters of a kind waking together, any weapon fired, its impact
// and the player hurt, all from their first sample, over the music at its loudest, stay below full scale.
TEST_F(BuiltSounds, AFightStartedInOneInstantDoesNotClipTheMix) {
    // The music's highest sample as the mixer plays it (SDL_mixer's full volume is 128).
    const double music = kMusicPeakDecoded * SdlMusicDevice::kVolume / 128.0 * 32768.0;
    const std::vector<std::string> fires = {"FIRE_POLEAXE", "FIRE_GUN", "FIRE_AXE", "FIRE_MACHINEGUN",
                                            "FIRE_STAFF"};
    double loudest = 0.0;
    for (const std::string monster : {"BRUTE", "CASTER", "SKIRMISHER", "GUARD"}) {
        for (const std::string& fire : fires) {
            std::vector<double> mix;
            for (const std::string& name : {monster + "_WAKE", monster + "_WAKE", fire,
                                            std::string("SHOT_IMPACT"), std::string("HURT")}) {
                ASSERT_EQ(waves_.count(name), 1u) << name;
                const std::vector<int16_t>& samples = waves_.at(name).samples;
                mix.resize(std::max(mix.size(), samples.size()), 0.0);
                for (size_t i = 0; i < samples.size(); ++i) {
                    mix[i] += samples[i];
                }
            }
            double peak = 0.0;
            for (const double v : mix) {
                peak = std::max(peak, std::abs(v));
            }
            EXPECT_LT(peak + music, 32767.0) << monster << " with " << fire;
            loudest = std::max(loudest, peak + music);
        }
    }
    RecordProperty("loudest_fight_dBFS", std::to_string(dBFS(loudest)));
}

// A played effect starts and ends near silence, so it does not click; the door's loop instead joins its end
// to its start as if it went on, with no jump in level across the join.
TEST_F(BuiltSounds, EffectsFadeAtTheirEndsAndTheDoorLoopIsSeamless) {
    for (const auto& [name, wave] : waves_) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(wave.samples.empty());
        if (name == "DOOR_SLIDE") {
            continue;
        }
        EXPECT_LT(std::abs(wave.samples.front()), 100);
        EXPECT_LT(std::abs(wave.samples.back()), 100);
    }
    const std::vector<int16_t>& loop = waves_.at("DOOR_SLIDE").samples;
    ASSERT_GT(loop.size(), static_cast<size_t>(kSoundRate / 2));
    std::vector<int> steps;
    for (size_t i = 1; i < loop.size(); ++i) {
        steps.push_back(std::abs(loop[i] - loop[i - 1]));
    }
    std::sort(steps.begin(), steps.end());
    const int typical = steps[steps.size() * 9 / 10];
    EXPECT_LE(std::abs(loop.front() - loop.back()), typical);
    // Not a fade to silence that happens to meet itself: the loop sounds at both ends.
    const size_t edge = kSoundRate / 20;
    const double head = dBFS(rmsOf(loop, 0, edge));
    const double tail = dBFS(rmsOf(loop, loop.size() - edge, edge));
    // (within 14 dB of the loudness effects are brought to)
    EXPECT_GT(std::min(head, tail), SoundEffect{}.loudness - 14.0);
    EXPECT_NEAR(head, tail, 3.0);
}

std::vector<ManifestLine> soundLines() {
    std::vector<ManifestLine> lines;
    for (ManifestLine& line : readManifest(std::string(CH_CONTENT_DIR) + "/manifest.txt")) {
        if (line.generator == "sfx") {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::vector<uint8_t> generate(const ManifestLine& line) {
    GeneratorRegistry registry;
    registerSoundGenerators(registry);
    const ArchiveContent none;
    return registry.find(line.generator, line.lineNumber)(line, BuildOptions{}, none);
}

// Rendering is deterministic: twice here, and once by the build, give the same bytes.
TEST_F(BuiltSounds, RenderingAgainGivesTheArchivedBytes) {
    const std::vector<ManifestLine> lines = soundLines();
    ASSERT_EQ(lines.size(), kCatalogue.size());
    for (const ManifestLine& line : lines) {
        SCOPED_TRACE(line.name);
        const std::vector<uint8_t> first = generate(line);
        EXPECT_TRUE(first == generate(line));
        ASSERT_EQ(entries_->count(line.name), 1u);
        EXPECT_TRUE(first == entries_->at(line.name));
    }
}

ManifestLine soundLine(std::map<std::string, std::string> params, const std::string& kind = "sound") {
    ManifestLine line;
    line.name = "TEST";
    line.kind = kind;
    line.generator = "sfx";
    line.params = std::move(params);
    line.lineNumber = 7;
    return line;
}

// The pitch over a stretch of samples, from the upward zero crossings.
double frequencyOf(const std::vector<float>& s, double from, double to) {
    const auto first = static_cast<size_t>(from * kSoundRate);
    const auto last = static_cast<size_t>(to * kSoundRate);
    size_t firstCrossing = 0;
    size_t lastCrossing = 0;
    int crossings = 0;
    for (size_t i = first + 1; i < last; ++i) {
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
            if (crossings == 0) {
                firstCrossing = i;
            }
            lastCrossing = i;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0
                         : (crossings - 1) * static_cast<double>(kSoundRate) / (lastCrossing - firstCrossing);
}

TEST(SoundSynthesiser, VoicesSoundAtTheirPitch) {
    struct Case {
        std::map<std::string, std::string> params;
        double from, to, expected;
    };
    const std::vector<Case> cases = {
        {{{"wave", "sine"}, {"freq", "440"}, {"sustain", "0.5"}}, 0.1, 0.4, 440.0},
        {{{"wave", "square"}, {"freq", "440"}, {"duty", "0.3"}, {"sustain", "0.5"}}, 0.1, 0.4, 440.0},
        {{{"wave", "saw"}, {"freq", "330"}, {"sustain", "0.5"}}, 0.1, 0.4, 330.0},
        {{{"wave", "triangle"}, {"freq", "220"}, {"sustain", "0.5"}}, 0.1, 0.4, 220.0},
        // A rising octave a second: a tenth of a second around 0.5 s is half an octave up.
        {{{"wave", "sine"}, {"freq", "400"}, {"slide", "1"}, {"sustain", "0.8"}},
         0.45,
         0.55,
         400.0 * std::sqrt(2.0)},
        // The arpeggio's second step an octave up, and a voice that waits for its delay.
        {{{"wave", "sine"}, {"freq", "300"}, {"arp", "0/12"}, {"arpstep", "0.3"}, {"sustain", "0.6"}},
         0.35,
         0.55,
         600.0},
        {{{"wave", "sine"},
          {"freq", "300"},
          {"v2.wave", "sine"},
          {"v2.freq", "900"},
          {"v2.delay", "0.5"},
          {"gain", "0"},
          {"v2.sustain", "0.3"}},
         0.55,
         0.75,
         900.0},
    };
    for (const Case& c : cases) {
        const std::vector<float> samples = renderSoundEffect(parseSoundEffect(soundLine(c.params)));
        EXPECT_NEAR(frequencyOf(samples, c.from, c.to), c.expected, c.expected * 0.02)
            << testing::PrintToString(c.params);
    }
}

// The filters keep the side of the spectrum they are named for: noise through a low-pass crosses zero far
// less often than through a high-pass, and a swept low-pass darkens as it falls.
TEST(SoundSynthesiser, FiltersShapeNoise) {
    const auto render = [](std::map<std::string, std::string> params) {
        params["wave"] = "noise";
        params["freq"] = "0";
        params["sustain"] = "0.6";
        return renderSoundEffect(parseSoundEffect(soundLine(params)));
    };
    const std::vector<float> low = render({{"lowpass", "400"}});
    const std::vector<float> high = render({{"highpass", "4000"}});
    EXPECT_LT(frequencyOf(low, 0.05, 0.55) * 4.0, frequencyOf(high, 0.05, 0.55));
    const std::vector<float> falling = render({{"lowpass", "6000"}, {"lpsweep", "-5"}});
    EXPECT_LT(frequencyOf(falling, 0.45, 0.55) * 2.0, frequencyOf(falling, 0.0, 0.1));
}

TEST(SoundSynthesiser, MistakesNameTheManifestLine) {
    const std::vector<std::map<std::string, std::string>> mistakes = {
        {{"wobble", "1"}},
        {{"v9.freq", "100"}},
        {{"wave", "organ"}},
        {{"freq", "loud"}},
        {{"freq", "100"}, {"v3.freq", "200"}},  // voice 2 missing
        {{"sustain", "2.5"}},                   // too long for an effect
        {{"loop", "3"}},
        {{"res", "1.2"}},
        {{"decay", "-0.1"}},
        {{"formants", "500/x"}},
        {{"ceiling", "0"}},
    };
    for (const auto& params : mistakes) {
        try {
            parseSoundEffect(soundLine(params));
            ADD_FAILURE() << "accepted " << testing::PrintToString(params);
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find("manifest line 7"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(generate(soundLine({{"freq", "100"}}, "sprite")), ContentError);
}

}  // namespace
}  // namespace ch::content
