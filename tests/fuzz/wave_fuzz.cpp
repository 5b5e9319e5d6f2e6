// Feeds arbitrary bytes to the wave reader. A wave it accepts must lie wholly inside the bytes, in a format
// the output can play and short enough that converting it cannot take gigabytes; anything else must be
// refused with the damaged-resource error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/messages.h"
#include "fuzz_support.h"
#include "sound/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ch::ErrorLog log;  // no path: entries are dropped
    const std::span<const uint8_t> bytes(data, size);
    const std::optional<ch::WaveData> wave = ch::parseWave(bytes);
    if (wave) {
        const ch::WaveFormat& f = wave->format;
        ch::fuzz::check(f.tag == ch::WaveFormat::kPcm && (f.channels == 1 || f.channels == 2) &&
                        (f.bits == 8 || f.bits == 16) && f.rate >= ch::kLowestWaveRate &&
                        f.rate <= ch::kHighestWaveRate);
        // What the wave becomes at load is bounded by its playing time, whatever the rate.
        ch::fuzz::check(wave->frames() <= uint64_t{f.rate} * ch::kLongestWaveSeconds);
        ch::fuzz::check(wave->samples.data() >= data &&
                        wave->samples.data() + wave->samples.size() <= data + size);
        ch::fuzz::check(wave->samples.size() % f.frameBytes() == 0);
        // Reading every sample makes a wrong span show under the address sanitizer.
        volatile uint32_t sum = 0;
        for (const uint8_t byte : wave->samples) {
            sum = sum + byte;
        }
    }
    try {
        const ch::WaveData read = ch::readWave(log, bytes, "fuzz");
        ch::fuzz::check(wave.has_value() && read.samples.size() == wave->samples.size());
    } catch (const ch::GameError& error) {
        ch::fuzz::check(!wave.has_value() && std::string(error.what()) == "\nDamaged resource fuzz");
    }
    return 0;
}
