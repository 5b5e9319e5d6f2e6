#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ch {

class ErrorLog;

// The format record of a RIFF WAVE file, as stored after the "fmt " chunk's header.
struct WaveFormat {
    static constexpr uint16_t kPcm = 1;

    uint16_t tag = 0;  // 1: integer PCM
    uint16_t channels = 0;
    uint32_t rate = 0;  // sample frames per second
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;

    // Bytes of one sample frame (all channels).
    uint32_t frameBytes() const { return uint32_t{channels} * (bits / 8u); }
};

// The rates a wave may have. Every wave is resampled to the output's rate at load, so a rate far below
// what real waves use would make a small resource into gigabytes (40 KB at 2 Hz became 1.8 GB).
constexpr uint32_t kLowestWaveRate = 100;
constexpr uint32_t kHighestWaveRate = 192000;
// No sound may play longer than this: it bounds what one resource becomes once converted (at 22050 Hz,
// 16-bit mono, about 13 MB), whatever its rate.
constexpr uint32_t kLongestWaveSeconds = 300;

// A wave resource as the sound output takes it: its format and its samples, inside the resource's bytes.
struct WaveData {
    WaveFormat format;
    std::span<const uint8_t> samples;  // whole frames only

    // Length of the samples in sample frames.
    uint32_t frames() const { return static_cast<uint32_t>(samples.size() / format.frameBytes()); }
};

// Finds the format and the samples of wave bytes: "fmt " is looked for from 12 bytes in, one byte at a
// time, and the format record taken 8 bytes after it; then "data" is looked for the same way and the
// samples taken after its 32-bit size. Empty when the bytes are not a wave this game can play: a chunk
// missing, a record or a size reaching past the bytes, a format that is not 8- or 16-bit integer PCM
// with one or two channels at a rate from kLowestWaveRate to kHighestWaveRate, or samples lasting longer than
// kLongestWaveSeconds. A last partial sample frame is left out.
std::optional<WaveData> parseWave(std::span<const uint8_t> bytes);

// As parseWave, but a wave that cannot be played raises "\nDamaged resource <name>".
WaveData readWave(const ErrorLog& log, std::span<const uint8_t> bytes, std::string_view name);

}  // namespace ch
