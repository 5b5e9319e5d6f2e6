// The music device over SDL2_mixer on SDL's dummy audio driver, and the music the content builder writes.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "base/platform_headless.h"
#include "music.h"
#include "sound/music.h"
#include "sound/music_sdl.h"
#include "sound/sound_sdl.h"
#include "sound/sound_system.h"
#include "support/temp_dir.h"

namespace ch {
namespace {

using content::kMusicRate;

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    test::writeFile(path, std::string(bytes.begin(), bytes.end()));
}

// A quiet tone of the given length as Ogg Vorbis.
std::vector<uint8_t> toneOgg(double seconds) {
    std::vector<float> samples(static_cast<size_t>(seconds * kMusicRate));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.2f * static_cast<float>(std::sin(2.0 * 3.14159265 * 330.0 * i / kMusicRate));
    }
    return content::encodeOggVorbis(samples, kMusicRate, "test tone");
}

// A quiet tone of the given length as a 16-bit mono WAV file.
std::vector<uint8_t> toneWav(double seconds) {
    const auto count = static_cast<uint32_t>(seconds * kMusicRate);
    std::vector<uint8_t> bytes(44 + count * 2);
    const auto put32 = [&bytes](size_t at, uint32_t v) { putU32(bytes.data() + at, v); };
    const auto put16 = [&bytes](size_t at, uint16_t v) { putU16(bytes.data() + at, v); };
    std::copy_n("RIFF", 4, bytes.begin());
    put32(4, 36 + count * 2);
    std::copy_n("WAVEfmt ", 8, bytes.begin() + 8);
    put32(16, 16);
    put16(20, 1);  // PCM
    put16(22, 1);  // mono
    put32(24, kMusicRate);
    put32(28, kMusicRate * 2);
    put16(32, 2);
    put16(34, 16);
    std::copy_n("data", 4, bytes.begin() + 36);
    put32(40, count * 2);
    for (uint32_t i = 0; i < count; ++i) {
        put16(44 + i * 2, static_cast<uint16_t>(static_cast<int16_t>(
                              6000 * std::sin(2.0 * 3.14159265 * 440.0 * i / kMusicRate))));
    }
    return bytes;
}

class SdlMusicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Sound is mixed and thrown away: no sound card is needed.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::filesystem::create_directories(dir.file("music"));
    }

    std::string trackPath(const std::string& name) const { return dir.file("music/" + name); }

    // Polls the device as the main loop would until nothing plays; the limit only guards against a hang.
    std::vector<int> pollUntilSilent(SdlMusicDevice& device, int32_t& firstError) const {
        std::vector<int> tracks;
        firstError = 0;
        const uint64_t limit = SDL_GetTicks64() + 10000;
        while (device.currentTrack() != 0 && SDL_GetTicks64() < limit) {
            if (tracks.empty() || tracks.back() != device.currentTrack()) {
                tracks.push_back(device.currentTrack());
            }
            const int32_t code = device.update();
            if (code != 0 && firstError == 0) {
                firstError = code;
            }
            SDL_Delay(5);
        }
        return tracks;
    }

    test::TempDir dir;
};

TEST_F(SdlMusicTest, PlaysFromTheStartTrackThroughTheNextFilesAndStops) {
    writeBytes(trackPath("track01.ogg"), toneOgg(0.3));
    writeBytes(trackPath("track02.wav"), toneWav(0.3));
    SdlMusicDevice device(dir.path());
    ASSERT_EQ(device.open(), 0) << device.errorText(MusicError::NoDevice);
    ASSERT_EQ(device.setTimeFormat(), 0);
    // Track 3 at 0:00 is where the stretch ends, so its file is not needed.
    ASSERT_EQ(device.play({1, 0, 0, 0}, {3, 0, 0, 0}), 0) << device.errorText(MusicError::NoTrack);
    EXPECT_EQ(device.currentTrack(), 1);
    int32_t error = 0;
    EXPECT_EQ(pollUntilSilent(device, error), (std::vector<int>{1, 2}));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(device.currentTrack(), 0) << "the music is not repeated";
    EXPECT_EQ(device.close(), 0);
}

TEST_F(SdlMusicTest, StartsAndStopsAtTheSecondsTheEntryNames) {
    // Far longer than the poll allows: only a stop at the end position ends the poll.
    writeBytes(trackPath("track01.ogg"), toneOgg(40.0));
    SdlMusicDevice device(dir.path());
    ASSERT_EQ(device.open(), 0) << device.errorText(MusicError::NoDevice);
    ASSERT_EQ(device.play({1, 0, 1, 0}, {1, 0, 2, 0}), 0) << device.errorText(MusicError::PlayFailed);
    EXPECT_GE(device.position(), 1.0);
    int32_t error = 0;
    pollUntilSilent(device, error);
    EXPECT_EQ(device.currentTrack(), 0);
    EXPECT_EQ(error, 0);
}

TEST_F(SdlMusicTest, MissingOrDamagedTracksFailThePlayAndSilenceTheMusic) {
    writeBytes(trackPath("track01.ogg"), toneOgg(0.3));
    test::writeFile(trackPath("track04.ogg"), "OggS but nothing a decoder could read");
    struct Case {
        DiscPosition from;
        DiscPosition to;
        int32_t error;
        const char* textPart;
    };
    const Case cases[] = {
        {{2, 0, 0, 0}, {3, 0, 0, 0}, MusicError::NoTrack, "track 2"},
        // Track 1 exists, but the stretch goes on into the missing track 2.
        {{1, 0, 0, 0}, {2, 0, 10, 0}, MusicError::NoTrack, "track 2"},
        {{4, 0, 0, 0}, {5, 0, 0, 0}, MusicError::NoTrack, "track04.ogg"},
        {{1, 0, 5, 0}, {1, 0, 5, 0}, MusicError::BadRange, "ends before"},
    };
    for (const Case& c : cases) {
        HeadlessPlatform platform("/game/Ch");
        MusicState music;
        music.device = std::make_unique<SdlMusicDevice>(dir.path());
        auto* device = static_cast<SdlMusicDevice*>(music.device.get());
        music.table.entries[1] = {c.from.track, c.from.minute, c.from.second,
                                  c.to.track,   c.to.minute,   c.to.second};
        music.open(platform, true);
        ASSERT_EQ(music.error, 0) << device->errorText(MusicError::NoDevice);
        music.playEntry(platform, true, 1);
        EXPECT_EQ(music.error, c.error) << c.textPart;
        EXPECT_EQ(device->currentTrack(), 0);
        ASSERT_EQ(platform.messageBoxes().size(), 1u);
        EXPECT_EQ(platform.messageBoxes()[0].caption, "MCI_PLAY");
        EXPECT_NE(platform.messageBoxes()[0].text.find(c.textPart), std::string::npos)
            << platform.messageBoxes()[0].text;
    }
}

// The effects share the music's mixer: a sound in another format is converted, plays once or looping,
// stops on its own channel, and closing the effects leaves the music playing.
TEST_F(SdlMusicTest, SoundEffectsPlayBesideTheMusicOnTheSameMixer) {
    writeBytes(trackPath("track01.wav"), toneWav(3.0));
    SdlMusicDevice music(dir.path());
    ASSERT_EQ(music.open(), 0) << music.errorText(MusicError::NoDevice);
    ASSERT_EQ(music.play({1, 0, 0, 0}, {2, 0, 0, 0}), 0);

    auto output = std::make_shared<SdlSoundOutput>();
    ASSERT_TRUE(output->open()) << SDL_GetError();
    // Half a second of 8-bit stereo at 11025 Hz: a square wave.
    std::vector<uint8_t> bytes(11025 / 2 * 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = (i / 2 / 25) % 2 != 0 ? 0xA0 : 0x60;
    }
    WaveFormat format{WaveFormat::kPcm, 2, 11025, 11025 * 2, 2, 8};
    std::shared_ptr<SoundSample> sample = output->makeSample(WaveData{format, bytes}, "SQUARE");
    ASSERT_NE(sample, nullptr);
    format.bits = 16;
    format.blockAlign = 4;
    EXPECT_EQ(output->makeSample(WaveData{format, std::span<const uint8_t>()}, "EMPTY"), nullptr);

    SampleClip once(output, sample);
    const std::unique_ptr<SoundClip> loop = once.clone();
    once.play();
    loop->playLooping();
    EXPECT_TRUE(once.isPlaying());
    EXPECT_TRUE(loop->isPlaying());
    const uint64_t limit = SDL_GetTicks64() + 5000;
    while (once.isPlaying() && SDL_GetTicks64() < limit) {
        SDL_Delay(10);
    }
    EXPECT_FALSE(once.isPlaying()) << "a sound played once ends";
    EXPECT_TRUE(loop->isPlaying()) << "a looping sound goes on";
    loop->stop();
    EXPECT_FALSE(loop->isPlaying());

    output.reset();
    EXPECT_EQ(music.currentTrack(), 1) << "the music plays on after the effects close";
    int rate = 0;
    uint16_t mixerFormat = 0;
    int channels = 0;
    EXPECT_NE(Mix_QuerySpec(&rate, &mixerFormat, &channels), 0);
    EXPECT_EQ(music.close(), 0);
}

TEST_F(SdlMusicTest, CommandsBeforeOpenFail) {
    SdlMusicDevice device(dir.path());
    EXPECT_EQ(device.play({1, 0, 0, 0}, {2, 0, 0, 0}), MusicError::NotOpen);
    EXPECT_EQ(device.setTimeFormat(), MusicError::NotOpen);
    EXPECT_FALSE(device.errorText(MusicError::NotOpen).empty());
    EXPECT_EQ(device.close(), 0);
}

// Decoded samples of an Ogg Vorbis file, read back with libvorbisfile.
struct Decoded {
    int channels = 0;
    long rate = 0;
    std::vector<float> samples;
};

Decoded decode(const std::string& path) {
    Decoded decoded;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0) {
        ADD_FAILURE() << "libvorbisfile cannot open " << path;
        return decoded;
    }
    const vorbis_info* info = ov_info(&file, -1);
    decoded.channels = info->channels;
    decoded.rate = info->rate;
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        const long count = ov_read_float(&file, &pcm, 4096, &section);
        if (count <= 0) {
            EXPECT_EQ(count, 0) << "a damaged stream in " << path;
            break;
        }
        decoded.samples.insert(decoded.samples.end(), pcm[0], pcm[0] + count);
    }
    ov_clear(&file);
    return decoded;
}

double rmsOf(const std::vector<float>& samples, size_t from, size_t count) {
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return std::sqrt(sum / static_cast<double>(count));
}

double decibels(double level) {
    return 20.0 * std::log10(level);
}

// The music files the game build wrote are what the builder makes again now, and they sound like music a
// level can last on: at least three minutes, peaking at the music's level with no clipping, no offset, a
// sensible loudness, no silent holes, and louder and quieter passages rather than one level throughout.
TEST(MusicContentTest, TheBuiltTracksAreTheSameBytesAgainAndDecodeToSensibleSound) {
    test::TempDir dir;
    const std::vector<std::string> written = content::writeMusicTracks(dir.path());
    ASSERT_EQ(written.size(), static_cast<size_t>(content::kMusicTracks));
    for (int track = 1; track <= content::kMusicTracks; ++track) {
        SCOPED_TRACE("track " + std::to_string(track));
        const std::string name = content::musicTrackName(track);
        const std::string fresh = test::readFile(dir.file(name));
        const std::string built = test::readFile(std::string(CH_BUILT_BASE_DIR) + "/" + name);
        ASSERT_FALSE(built.empty()) << "the game build has no " << name;
        EXPECT_TRUE(fresh == built) << "the same sources gave other bytes";

        const Decoded decoded = decode(dir.file(name));
        EXPECT_EQ(decoded.channels, 1);
        EXPECT_EQ(decoded.rate, kMusicRate);
        const double seconds = static_cast<double>(decoded.samples.size()) / kMusicRate;
        EXPECT_GE(seconds, 180.0);
        EXPECT_LE(seconds, 300.0);
        if (seconds < 10.0) {
            continue;
        }
        double peak = 0.0;
        double sum = 0.0;
        for (const float v : decoded.samples) {
            peak = std::max(peak, static_cast<double>(std::abs(v)));
            sum += v;
        }
        // The encoder may overshoot the level it was given by a little, never by a decibel.
        EXPECT_LT(peak, content::kMusicPeak * 1.12) << "louder than the music's level";
        EXPECT_LE(peak, content::kMusicPeakDecoded) << "no room left for the effects";
        EXPECT_GT(peak, content::kMusicPeak * 0.9) << "not brought up to the music's level";
        EXPECT_LT(std::abs(sum / static_cast<double>(decoded.samples.size())), 0.002) << "an offset";
        const double level = decibels(rmsOf(decoded.samples, 0, decoded.samples.size()));
        EXPECT_GT(level, -30.0);
        EXPECT_LT(level, -14.0);
        // Two-second windows from the first few seconds, where the music comes in, to the last, where it
        // fades.
        const size_t window = 2 * kMusicRate;
        double quietest = 0.0;
        double loudest = -200.0;
        for (size_t at = 2 * kMusicRate; at + window + 6 * kMusicRate <= decoded.samples.size();
             at += window) {
            const double windowLevel = decibels(rmsOf(decoded.samples, at, window));
            EXPECT_GT(windowLevel, -40.0) << "a silent hole at " << at / kMusicRate << " s";
            quietest = std::min(quietest, windowLevel);
            loudest = std::max(loudest, windowLevel);
        }
        EXPECT_GT(loudest - quietest, 6.0) << "no quieter and louder sections";
        // The end fades out to silence rather than stopping.
        EXPECT_LT(decibels(rmsOf(decoded.samples, decoded.samples.size() - kMusicRate / 10, kMusicRate / 10)),
                  -60.0);
    }
}

// The pitch of a tone from its autocorrelation: the shortest lag whose correlation comes near the best one,
// so that a tone an octave off is not taken for the right one.
double pitchOf(const std::vector<float>& samples, size_t from, size_t length) {
    const int minLag = kMusicRate / 2000;
    const int maxLag = kMusicRate / 30;
    std::vector<double> r(static_cast<size_t>(maxLag) + 2);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double ab = 0.0;
        double aa = 0.0;
        double bb = 0.0;
        for (size_t i = from; i < from + length; ++i) {
            const double a = samples[i];
            const double b = samples[i + static_cast<size_t>(lag)];
            ab += a * b;
            aa += a * a;
            bb += b * b;
        }
        r[static_cast<size_t>(lag)] = ab / std::sqrt(aa * bb + 1e-30);
    }
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        best = std::max(best, r[static_cast<size_t>(lag)]);
    }
    for (auto lag = static_cast<size_t>(minLag); lag <= static_cast<size_t>(maxLag); ++lag) {
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            const double shift = (r[lag - 1] - r[lag + 1]) / (2.0 * (r[lag - 1] - 2.0 * r[lag] + r[lag + 1]));
            return kMusicRate / (static_cast<double>(lag) + shift);
        }
    }
    return 0.0;
}

TEST(MusicContentTest, EveryVoicePlaysItsNotesInTune) {
    struct Case {
        content::Voice voice;
        const char* name;
        int midi;
    };
    const Case cases[] = {
        {content::Voice::Bass, "bass", 36},       {content::Voice::Bass, "bass", 45},
        {content::Voice::Pad, "pad", 57},         {content::Voice::Pad, "pad", 64},
        {content::Voice::Lead, "lead", 69},       {content::Voice::Lead, "lead", 81},
        {content::Voice::Pluck, "pluck", 57},     {content::Voice::Pluck, "pluck", 68},
        {content::Voice::Pluck, "pluck", 80},     {content::Voice::Organ, "organ", 50},
        {content::Voice::Organ, "organ", 74},     {content::Voice::Strings, "strings", 55},
        {content::Voice::Strings, "strings", 79}, {content::Voice::Brass, "brass", 50},
        {content::Voice::Brass, "brass", 67},     {content::Voice::Flute, "flute", 72},
        {content::Voice::Flute, "flute", 84},     {content::Voice::Growl, "growl", 36},
        {content::Voice::Growl, "growl", 48},     {content::Voice::Choir, "choir", 50},
        {content::Voice::Choir, "choir", 62},
    };
    for (const Case& c : cases) {
        const std::vector<float> note = content::renderNote(c.voice, c.midi, 0.6);
        const double pitch = pitchOf(note, kMusicRate / 5, 2048);
        const double cents = 1200.0 * std::log2(pitch / content::noteFrequency(c.midi));
        EXPECT_LT(std::abs(cents), 5.0) << c.name << " note " << c.midi << " sounds at " << pitch << " Hz";
    }
}

// A note may not start or stop on a step, which would be heard as a click: every voice begins from
// silence and has faded to nothing before it falls silent.
TEST(MusicContentTest, EveryVoiceStartsAndEndsWithoutAStep) {
    const content::Voice voices[] = {content::Voice::Lead,  content::Voice::Pad,   content::Voice::Bass,
                                     content::Voice::Pluck, content::Voice::Organ, content::Voice::Strings,
                                     content::Voice::Brass, content::Voice::Flute, content::Voice::Bell,
                                     content::Voice::Growl, content::Voice::Choir};
    for (const content::Voice voice : voices) {
        for (const int midi : {40, 64, 88}) {
            SCOPED_TRACE("voice " + std::to_string(static_cast<int>(voice)) + " note " +
                         std::to_string(midi));
            const std::vector<float> note = content::renderNote(voice, midi, 0.4);
            float peak = 0.0f;
            size_t first = note.size();
            size_t last = 0;
            for (size_t i = 0; i < note.size(); ++i) {
                peak = std::max(peak, std::abs(note[i]));
                if (note[i] != 0.0f) {
                    first = std::min(first, i);
                    last = i;
                }
            }
            ASSERT_GT(peak, 0.05f) << "no sound";
            EXPECT_LT(std::abs(note[first]), 0.05f * peak) << "starts on a step";
            EXPECT_LT(std::abs(note[last]), 0.01f * peak) << "stops on a step";
            EXPECT_LT(last + 1, note.size()) << "still sounding a second after its release began";
        }
    }
}

}  // namespace
}  // namespace ch
