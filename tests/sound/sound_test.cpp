// The wave reader, the sound objects on the headless output, the sound system and the sound cache.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "base/memory.h"
#include "base/messages.h"
#include "formats/archive.h"
#include "sound/sound_system.h"
#include "sound/wave.h"
#include "support/errors.h"
#include "support/temp_dir.h"

namespace ch {
namespace {

using Event = HeadlessSoundOutput::Event;

void append(std::vector<uint8_t>& bytes, const char* id, uint32_t size) {
    bytes.insert(bytes.end(), id, id + 4);
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    putU32(bytes.data() + at, size);
}

struct WaveLayout {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint32_t sampleBytes = 200;
    std::string chunkBeforeFormat = {};  // e.g. a "LIST" chunk that pushes "fmt " away from offset 12
};

// A RIFF WAVE file: header, optional extra chunk, "fmt " with its 16-byte record, "data" and the samples
// (the bytes 0, 1, 2, ...).
std::vector<uint8_t> makeWave(const WaveLayout& layout) {
    std::vector<uint8_t> bytes;
    append(bytes, "RIFF", 0);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E'});
    if (!layout.chunkBeforeFormat.empty()) {
        append(bytes, "LIST", static_cast<uint32_t>(layout.chunkBeforeFormat.size()));
        bytes.insert(bytes.end(), layout.chunkBeforeFormat.begin(), layout.chunkBeforeFormat.end());
    }
    append(bytes, "fmt ", 16);
    const size_t record = bytes.size();
    bytes.resize(record + 16);
    const uint16_t block = static_cast<uint16_t>(layout.channels * layout.bits / 8);
    putU16(bytes.data() + record, layout.tag);
    putU16(bytes.data() + record + 2, layout.channels);
    putU32(bytes.data() + record + 4, layout.rate);
    putU32(bytes.data() + record + 8, layout.rate * block);
    putU16(bytes.data() + record + 12, block);
    putU16(bytes.data() + record + 14, layout.bits);
    append(bytes, "data", layout.sampleBytes);
    for (uint32_t i = 0; i < layout.sampleBytes; ++i) {
        bytes.push_back(static_cast<uint8_t>(i));
    }
    putU32(bytes.data() + 4, static_cast<uint32_t>(bytes.size() - 8));
    return bytes;
}

TEST(WaveTest, FindsTheChunksWhereverTheyStart) {
    for (const std::string& extra : {std::string(), std::string("INFOISFT\x05\0\0\0Ours\0\0", 18)}) {
        const std::vector<uint8_t> bytes = makeWave({.chunkBeforeFormat = extra});
        const std::optional<WaveData> wave = parseWave(bytes);
        ASSERT_TRUE(wave.has_value()) << extra.size();
        EXPECT_EQ(wave->format.channels, 1);
        EXPECT_EQ(wave->format.rate, 22050u);
        EXPECT_EQ(wave->format.bits, 16);
        ASSERT_EQ(wave->samples.size(), 200u);
        EXPECT_EQ(wave->samples.data(), bytes.data() + bytes.size() - 200);
        EXPECT_EQ(wave->frames(), 100u);
    }
    // A last partial frame is left out: 201 bytes of 16-bit stereo are 50 frames.
    const std::vector<uint8_t> odd = makeWave({.channels = 2, .sampleBytes = 201});
    ASSERT_TRUE(parseWave(odd).has_value());
    EXPECT_EQ(parseWave(odd)->samples.size(), 200u);
    EXPECT_EQ(parseWave(makeWave({.bits = 8}))->frames(), 200u);
}

TEST(WaveTest, RefusesWhatCannotBePlayedWithTheDamagedResourceError) {
    const std::vector<uint8_t> good = makeWave({});
    const size_t dataAt = good.size() - 200 - 8;
    auto without = [&](const char* id) {
        std::vector<uint8_t> bytes = good;
        for (size_t at = 12; at + 4 <= bytes.size(); ++at) {
            if (std::memcmp(bytes.data() + at, id, 4) == 0) {
                bytes[at] = 'x';
            }
        }
        return bytes;
    };
    auto sizedData = [&](uint32_t size) {
        std::vector<uint8_t> bytes = good;
        putU32(bytes.data() + dataAt + 4, size);
        return bytes;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 15)},
        {"cut in the format record", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"cut in the samples", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"no fmt", without("fmt ")},
        {"no data", without("data")},
        {"data size past the end", sizedData(201)},
        {"data size wrapping past the end", sizedData(0xFFFFFFF8u)},
        {"zero channels", makeWave({.channels = 0})},
        {"three channels", makeWave({.channels = 3})},
        {"zero rate", makeWave({.rate = 0})},
        // Resampled to 22050 Hz at load these would take gigabytes.
        {"two frames a second", makeWave({.rate = 2, .sampleBytes = 40000})},
        {"just below the lowest rate", makeWave({.rate = kLowestWaveRate - 1})},
        {"just above the highest rate", makeWave({.rate = kHighestWaveRate + 1})},
        {"one frame longer than the longest sound",
         makeWave(
             {.rate = kLowestWaveRate, .bits = 8, .sampleBytes = kLowestWaveRate * kLongestWaveSeconds + 1})},
        {"floating point", makeWave({.tag = 3, .bits = 32})},
        {"24-bit", makeWave({.bits = 24})},
        {"compressed", makeWave({.tag = 2})},
    };
    const ErrorLog log;
    for (const auto& c : cases) {
        EXPECT_FALSE(parseWave(c.bytes).has_value()) << c.what;
        EXPECT_EQ(test::raisedText([&] { readWave(log, c.bytes, "BANG"); }), "\nDamaged resource BANG")
            << c.what;
    }
}

// The bounds themselves are playable: the lowest rate for the longest time, and the highest rate.
TEST(WaveTest, AcceptsTheLowestRateForTheLongestTimeAndTheHighestRate) {
    const std::vector<uint8_t> longest =
        makeWave({.rate = kLowestWaveRate, .bits = 8, .sampleBytes = kLowestWaveRate * kLongestWaveSeconds});
    ASSERT_TRUE(parseWave(longest).has_value());
    EXPECT_EQ(parseWave(longest)->frames(), kLowestWaveRate * kLongestWaveSeconds);
    const std::vector<uint8_t> fastest = makeWave({.channels = 2, .rate = kHighestWaveRate});
    ASSERT_TRUE(parseWave(fastest).has_value());
    EXPECT_EQ(parseWave(fastest)->format.rate, kHighestWaveRate);
}

// One output on a clock the test moves, opened.
struct HeadlessRig {
    uint32_t now = 1000;
    std::shared_ptr<HeadlessSoundOutput> output =
        std::make_shared<HeadlessSoundOutput>([this] { return now; });
    HeadlessRig() { output->open(); }

    // A sample of the given length at 22050 Hz.
    std::shared_ptr<SoundSample> sample(const std::string& name, uint32_t ms) {
        const std::vector<uint8_t> bytes = makeWave({.sampleBytes = 22050 * 2 * ms / 1000});
        return output->makeSample(*parseWave(bytes), name);
    }
};

TEST(SampleClipTest, PlaysOnceFromTheStartAndIsNotRestartedWhilePlaying) {
    HeadlessRig rig;
    SampleClip clip(rig.output, rig.sample("PING", 500));
    clip.play();
    EXPECT_TRUE(clip.isPlaying());
    rig.now += 200;
    clip.play();  // still playing: nothing happens
    EXPECT_EQ(rig.output->count(Event::Play, "PING"), 1);
    rig.now += 300;
    EXPECT_FALSE(clip.isPlaying());  // its 500 ms have passed
    clip.play();
    EXPECT_EQ(rig.output->count(Event::Play, "PING"), 2);

    clip.stop();
    EXPECT_FALSE(clip.isPlaying());
    clip.play();  // after stop it starts again from the beginning
    EXPECT_EQ(rig.output->count(Event::Play, "PING"), 3);
    rig.now += 499;
    EXPECT_TRUE(clip.isPlaying());
}

TEST(SampleClipTest, LoopsUntilStoppedAndClonesPlayOnTheirOwn) {
    HeadlessRig rig;
    SampleClip door(rig.output, rig.sample("SLIDE", 100));
    door.playLooping();
    rig.now += 10000;
    EXPECT_TRUE(door.isPlaying());

    // A clone shares the samples (nothing made again) and sounds on a channel of its own.
    const std::unique_ptr<SoundClip> other = door.clone();
    EXPECT_EQ(rig.output->count(Event::MakeSample, "SLIDE"), 1);
    EXPECT_FALSE(other->isPlaying());
    other->playLooping();
    EXPECT_EQ(rig.output->playingCount(), 2);
    door.stop();
    EXPECT_FALSE(door.isPlaying());
    EXPECT_TRUE(other->isPlaying());
    EXPECT_EQ(rig.output->count(Event::Stop, "SLIDE"), 1);

    // A channel given to a later sound is not this clip's any more: its stop leaves that sound alone.
    SampleClip shot(rig.output, rig.sample("SHOT", 100));
    shot.play();
    door.stop();
    EXPECT_TRUE(shot.isPlaying());
}

TEST(SampleClipTest, ASilentClipDoesNothing) {
    SampleClip silent;
    silent.play();
    silent.playLooping();
    EXPECT_FALSE(silent.isPlaying());
    EXPECT_FALSE(silent.clone()->isPlaying());
    // A wave without samples makes a silent clip too.
    HeadlessRig rig;
    SampleClip empty(rig.output, rig.sample("NOTHING", 0));
    empty.play();
    EXPECT_TRUE(empty.silent());
    EXPECT_EQ(rig.output->count(Event::Play, "NOTHING"), 0);
}

// An archive of the named waves, and a cache over a system with a headless output.
struct CacheRig {
    test::TempDir dir;
    ErrorLog log;
    BlockAllocator blocks{log};
    std::unique_ptr<ResourceArchive> archive;
    HeadlessSoundOutput* output = nullptr;
    int outputsMade = 0;
    SoundSystem system;
    SoundCache cache;
    int32_t directoryBlocks = 0;  // the archive's own

    explicit CacheRig(std::vector<ArchiveItem> items, bool mute = false, bool failOpen = false) {
        WriteArchive(log, dir.file("sounds.dat"), items);
        archive = std::make_unique<ResourceArchive>(blocks, log, dir.file("sounds.dat"));
        directoryBlocks = blocks.liveBlocks();
        if (mute) {
            system.disable();
        }
        system.open([&]() -> std::unique_ptr<SoundOutput> {
            ++outputsMade;
            auto made = std::make_unique<HeadlessSoundOutput>([] { return 0u; });
            if (failOpen) {
                made->failOpen();
            }
            output = made.get();
            return made;
        });
        cache.attach(&system);
    }
};

TEST(SoundCacheTest, LoadsANameOnceAndHandsOutIndependentObjects) {
    CacheRig rig({{"STEP", makeWave({})}, {"step", makeWave({.bits = 8})}});
    const std::unique_ptr<SoundClip> first = rig.cache.request(*rig.archive, "STEP");
    const std::unique_ptr<SoundClip> second = rig.cache.request(*rig.archive, "STEP");
    EXPECT_EQ(rig.output->count(Event::MakeSample, "STEP"), 1);
    EXPECT_EQ(rig.cache.count(), 1u);
    EXPECT_EQ(rig.blocks.liveBlocks(), rig.directoryBlocks);  // the archive's copy of the wave is released

    // Two objects of the same name play independently.
    first->play();
    second->play();
    EXPECT_EQ(rig.output->playingCount(), 2);
    first->stop();
    EXPECT_FALSE(first->isPlaying());
    EXPECT_TRUE(second->isPlaying());

    // Names are compared case-sensitively.
    rig.cache.request(*rig.archive, "step");
    EXPECT_EQ(rig.output->count(Event::MakeSample, "step"), 1);
    EXPECT_EQ(rig.cache.count(), 2u);

    // Cleared (at level start and end), the next request reads the name again; the objects made before
    // still play.
    rig.cache.clear();
    EXPECT_EQ(rig.cache.count(), 0u);
    rig.cache.request(*rig.archive, "STEP");
    EXPECT_EQ(rig.output->count(Event::MakeSample, "STEP"), 2);
    second->stop();
    second->play();
    EXPECT_TRUE(second->isPlaying());
}

TEST(SoundCacheTest, StopsGrowingAt512Names) {
    std::vector<ArchiveItem> items;
    for (int i = 0; i <= 512; ++i) {
        items.push_back({"S" + std::to_string(i), makeWave({.sampleBytes = 2})});
    }
    CacheRig rig(items);
    for (int i = 0; i <= 512; ++i) {
        rig.cache.request(*rig.archive, "S" + std::to_string(i));
    }
    EXPECT_EQ(rig.cache.count(), 512u);
    rig.cache.request(*rig.archive, "S511");
    rig.cache.request(*rig.archive, "S512");
    EXPECT_EQ(rig.output->count(Event::MakeSample, "S511"), 1);
    EXPECT_EQ(rig.output->count(Event::MakeSample, "S512"), 2);  // read again on every request
    EXPECT_TRUE(rig.cache.request(*rig.archive, "S512")->clone() != nullptr);
}

TEST(SoundCacheTest, RefusesMissingAndDamagedSounds) {
    std::vector<uint8_t> damaged = makeWave({});
    damaged.resize(damaged.size() - 10);
    CacheRig rig({{"GOOD", makeWave({})}, {"BAD", damaged}});
    EXPECT_EQ(test::raisedText([&] { rig.cache.request(*rig.archive, "GONE"); }),
              "\nError resource GONE not found");
    EXPECT_EQ(test::raisedText([&] { rig.cache.request(*rig.archive, "BAD"); }), "\nDamaged resource BAD");
    EXPECT_EQ(rig.blocks.liveBlocks(), rig.directoryBlocks);
    EXPECT_EQ(rig.cache.count(), 0u);
}

TEST(SoundSystemTest, MuteOrNoOutputLeavesEverySoundSilent) {
    const std::vector<ArchiveItem> items = {{"STEP", makeWave({})}};
    {
        CacheRig muted(items, /*mute=*/true);
        EXPECT_EQ(muted.outputsMade, 0);  // no output is even made
        EXPECT_FALSE(muted.system.isEnabled());
        const std::unique_ptr<SoundClip> clip = muted.cache.request(*muted.archive, "GONE");  // not read
        clip->play();
        EXPECT_FALSE(clip->isPlaying());
    }
    {
        CacheRig failing(items, false, /*failOpen=*/true);
        EXPECT_EQ(failing.outputsMade, 1);
        EXPECT_FALSE(failing.system.isEnabled());
        EXPECT_EQ(failing.system.output(), nullptr);
        const std::unique_ptr<SoundClip> clip = failing.cache.request(*failing.archive, "STEP");
        clip->play();
        EXPECT_FALSE(clip->isPlaying());
    }
    {
        CacheRig open(items);
        EXPECT_TRUE(open.system.isEnabled());
        const std::unique_ptr<SoundClip> clip = open.cache.request(*open.archive, "STEP");
        // Closed while an object still holds a sound: the object keeps its output alive and can stop.
        clip->playLooping();
        open.system.close();
        EXPECT_TRUE(clip->isPlaying());
        clip->stop();
        EXPECT_FALSE(clip->isPlaying());
    }
}

}  // namespace
}  // namespace ch
