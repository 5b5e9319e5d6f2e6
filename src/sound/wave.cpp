/*
 * Checks a RIFF WAVE resource and finds its PCM format and samples without copying them. Both
 * chunks are found by a byte-wise search, and the format is read little-endian and refused unless
 * playable. The data size is bounded by the bytes present and by the longest duration allowed.
 * readWave turns any refusal into a damaged-resource error.
 */
#include "sound/wave.h"

#include <cstring>

#include "base/little_endian.h"
#include "base/messages.h"

namespace ch {

namespace {

constexpr size_t kFirstChunkOffset = 12;  // after "RIFF", the file size and "WAVE"
constexpr size_t kChunkHeader = 8;        // four characters and a 32-bit size
constexpr size_t kFormatRecord = 16;

// Offset of the first place from kFirstChunkOffset on where the four characters stand, with room for a
// chunk header after them; empty when there is none.
std::optional<size_t> findChunk(std::span<const uint8_t> bytes, const char (&id)[5]) {
    // Under 20 bytes there is no room for even one chunk header after the RIFF header.
    if (bytes.size() < kFirstChunkOffset + kChunkHeader) {
        return std::nullopt;
    }
    for (size_t at = kFirstChunkOffset; at + kChunkHeader <= bytes.size(); ++at) {
        if (std::memcmp(bytes.data() + at, id, 4) == 0) {
            return at;
        }
    }
    return std::nullopt;
}

bool playable(const WaveFormat& f) {
    // These bounds keep frameBytes between 1 and 4, so the divisions in parseWave and frames never
    // divide by 0.
    return f.tag == WaveFormat::kPcm && (f.channels == 1 || f.channels == 2) &&
           (f.bits == 8 || f.bits == 16) && f.rate >= kLowestWaveRate && f.rate <= kHighestWaveRate;
}

}  // namespace

std::optional<WaveData> parseWave(std::span<const uint8_t> bytes) {
    const std::optional<size_t> fmt = findChunk(bytes, "fmt ");
    if (!fmt || *fmt + kChunkHeader + kFormatRecord > bytes.size()) {
        return std::nullopt;
    }
    const uint8_t* record = bytes.data() + *fmt + kChunkHeader;
    WaveData wave;
    wave.format.tag = getU16(record);
    wave.format.channels = getU16(record + 2);
    wave.format.rate = getU32(record + 4);
    wave.format.bytesPerSecond = getU32(record + 8);
    wave.format.blockAlign = getU16(record + 12);
    wave.format.bits = getU16(record + 14);
    if (!playable(wave.format)) {
        return std::nullopt;
    }

    const std::optional<size_t> data = findChunk(bytes, "data");
    if (!data) {
        return std::nullopt;
    }
    const size_t start = *data + kChunkHeader;
    const uint32_t size = getU32(bytes.data() + *data + 4);
    // findChunk left room for the header, so start is at most bytes.size() and this subtraction
    // cannot wrap.
    if (size > bytes.size() - start) {
        return std::nullopt;
    }
    // Example: 16-bit stereo has 4-byte frames, so a size of 1003 keeps 1000 bytes.
    const size_t whole = size - size % wave.format.frameBytes();
    wave.samples = bytes.subspan(start, whole);
    if (wave.frames() > uint64_t{wave.format.rate} * kLongestWaveSeconds) {
        return std::nullopt;
    }
    return wave;
}

WaveData readWave(const ErrorLog& log, std::span<const uint8_t> bytes, std::string_view name) {
    const std::optional<WaveData> wave = parseWave(bytes);
    if (!wave) {
        raiseError(log, "\nDamaged resource %s", name);
    }
    return *wave;
}

}  // namespace ch
