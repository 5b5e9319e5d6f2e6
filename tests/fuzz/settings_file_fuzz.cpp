// Feeds arbitrary bytes to the settings file as a file on disk: loading it, reading the game's settings
// from it, setting "Win" and saving. Setup shares the file, so every byte the game does not change must
// come back exactly, and the values read must stay inside the ranges the game indexes and divides with.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "base/settings_file.h"
#include "fuzz_support.h"
#include "shell/settings.h"

namespace {

// One folder per process, reused by every input.
const std::filesystem::path& folder() {
    static const std::filesystem::path path = ch::fuzz::makeProcessFolder("ch_settings_file_fuzz");
    return path;
}

void writeBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using ch::fuzz::check;

void checkSettings(const ch::Settings& s, uint64_t memory) {
    check(s.maxLevel >= 0 && s.maxLevel <= ch::kLargestNumber);
    check(s.maxDemo >= 0 && s.maxDemo <= ch::kLargestNumber);
    check(s.mouseSpeed >= 0 && static_cast<size_t>(s.mouseSpeed) < ch::kMouseFactors.size());
    check(s.mouseFactor() > 0.0);
    check(s.viewSize >= ch::kDefaultViewSize && s.viewSize <= ch::kLargestViewSize);
    check(s.scale == 1 || s.scale == 2);
    check(s.canvasWidth() >= 160 && s.canvasHeight() >= 100);
    if (memory / 1000000 < ch::kMinimumMegabytesForQuality) {
        check(s.quality == 1);
    }
    check(s.dataFileName == (s.quality == 0 ? "Ch.dat" : "Ch" + s.fileSuffix() + ".dat"));
}

// The game's keys, to show that writing one of them leaves the others as they read.
constexpr std::string_view kOtherKeys[] = {"Install", "MaxLevel", "MaxDemo", "Quality",    "MouseSpeed",
                                           "Video",   "Debug",    "Mute",    "VolumeMusic"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string path = (folder() / "ch.ini").string();
    writeBytes(path, input);

    const ch::SettingsFile file = ch::SettingsFile::load(path);
    check(file.text() == input);

    for (const uint64_t memory : {uint64_t{1} << 30, uint64_t{59999999}}) {
        checkSettings(ch::readSettings(file, memory), memory);
    }

    // The game writes back the view size it ran with: any value of the clamped range.
    const int32_t viewSize = ch::kSmallestViewSize + static_cast<int32_t>(size % 25);
    ch::SettingsFile changed = file;
    changed.setInt(ch::kSettingsSection, "Win", viewSize);
    check(changed.readInt(ch::kSettingsSection, "Win", -1) == viewSize);
    for (const std::string_view key : kOtherKeys) {
        check(changed.value(ch::kSettingsSection, key) == file.value(ch::kSettingsSection, key));
    }

    // Writing the key into the file on disk gives the same text, and loading it back keeps every byte.
    check(ch::writeSettingsValue(path, ch::kSettingsSection, "Win", std::to_string(viewSize)));
    check(readBytes(path) == changed.text());
    check(ch::SettingsFile::load(path).text() == changed.text());
    return 0;
}
