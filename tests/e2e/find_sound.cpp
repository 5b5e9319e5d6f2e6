// Looks for a sound effect in what the game played: a raw capture of SDL's disk audio driver (signed
// 16-bit little-endian mono at 22050 Hz) and a wave entry. The capture is silent until the first effect
// (the e2e run switches the music off); the effect is found where the capture first sounds, allowing for
// the quiet start of the wave. Prints where it starts and how loud each is; exits 0 when found.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "base/little_endian.h"
#include "sound/sound_output.h"
#include "sound/wave.h"

namespace {

std::vector<uint8_t> readBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<double> samplesOf(const uint8_t* bytes, size_t count) {
    std::vector<double> samples(count);
    for (size_t i = 0; i < count; ++i) {
        samples[i] = ch::getS16(bytes + i * 2) / 32768.0;
    }
    return samples;
}

double peakOf(const std::vector<double>& s, size_t from, size_t count) {
    double peak = 0.0;
    for (size_t i = from; i < from + count && i < s.size(); ++i) {
        peak = std::max(peak, std::abs(s[i]));
    }
    return peak;
}

double rmsOf(const std::vector<double>& s, size_t from, size_t count) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = from; i < from + count && i < s.size(); ++i, ++n) {
        sum += s[i] * s[i];
    }
    return n > 0 ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

double decibels(double level) {
    return 20.0 * std::log10(std::max(level, 1e-9));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: find_sound <capture.raw> <sound.wav>\n");
        return 2;
    }
    const std::vector<uint8_t> captureBytes = readBytes(argv[1]);
    const std::vector<uint8_t> waveBytes = readBytes(argv[2]);
    const std::optional<ch::WaveData> wave = ch::parseWave(waveBytes);
    if (!wave || wave->format.bits != 16 || wave->format.channels != 1 ||
        wave->format.rate != ch::kSoundRate) {
        std::fprintf(stderr, "%s is not a 16-bit mono wave at %d Hz\n", argv[2], ch::kSoundRate);
        return 2;
    }
    const std::vector<double> capture = samplesOf(captureBytes.data(), captureBytes.size() / 2);
    const std::vector<double> sound = samplesOf(wave->samples.data(), wave->samples.size() / 2);
    std::printf("capture: %.2f s, peak %.1f dBFS\n", capture.size() / double(ch::kSoundRate),
                decibels(peakOf(capture, 0, capture.size())));

    constexpr double kSilence = 1.0 / 4096;
    const auto firstLoud = [](const std::vector<double>& s) {
        return static_cast<size_t>(
            std::find_if(s.begin(), s.end(), [](double v) { return std::abs(v) > kSilence; }) - s.begin());
    };
    const size_t captureOnset = firstLoud(capture);
    const size_t soundOnset = firstLoud(sound);
    if (captureOnset >= capture.size() || soundOnset >= sound.size()) {
        std::printf("the capture is silent\n");
        return 1;
    }
    // Compare the wave with the capture at every start near the onset; the best match must be close.
    const size_t length = std::min<size_t>(sound.size(), 8192);
    double best = -1.0;
    size_t bestStart = 0;
    const size_t lowest = captureOnset > soundOnset + 64 ? captureOnset - soundOnset - 64 : 0;
    for (size_t start = lowest; start <= captureOnset + 64 && start + length <= capture.size(); ++start) {
        double dot = 0.0;
        double energyA = 0.0;
        double energyB = 0.0;
        for (size_t i = 0; i < length; ++i) {
            dot += capture[start + i] * sound[i];
            energyA += capture[start + i] * capture[start + i];
            energyB += sound[i] * sound[i];
        }
        const double match = dot / std::sqrt(std::max(energyA * energyB, 1e-30));
        if (match > best) {
            best = match;
            bestStart = start;
        }
    }
    std::printf(
        "sound starts at %.3f s; match %.4f; capture there: peak %.1f dBFS, rms %.1f dBFS; "
        "wave: peak %.1f dBFS, rms %.1f dBFS\n",
        bestStart / double(ch::kSoundRate), best, decibels(peakOf(capture, bestStart, sound.size())),
        decibels(rmsOf(capture, bestStart, sound.size())), decibels(peakOf(sound, 0, sound.size())),
        decibels(rmsOf(sound, 0, sound.size())));
    return best >= 0.99 ? 0 : 1;
}
