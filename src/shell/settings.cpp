#include "shell/settings.h"

#include <algorithm>

namespace ch {

namespace {
// Screen sizes by video mode 0..5.
constexpr std::array<std::array<int32_t, 2>, 6> kVideoModes = {
    {{320, 200}, {320, 240}, {640, 400}, {640, 480}, {800, 600}, {1024, 768}}};
}  // namespace

VideoMode decodeVideoMode(int32_t video) {
    VideoMode mode;
    mode.scale = 1;
    if (video > 10) {
        mode.scale = 2;
        video -= 10;
    }
    if (video < 0 || video >= static_cast<int32_t>(kVideoModes.size())) {
        return VideoMode{320, 240, 1};
    }
    mode.width = kVideoModes[static_cast<size_t>(video)][0];
    mode.height = kVideoModes[static_cast<size_t>(video)][1];
    return mode;
}

std::string Settings::fileSuffix() const { return quality == 0 ? std::string() : "-" + std::to_string(quality); }

Settings readSettings(const SettingsFile& file, uint64_t physicalMemoryBytes) {
    const auto read = [&file](std::string_view key, int32_t defaultValue) {
        return file.readInt(kSettingsSection, key, defaultValue);
    };
    Settings s;
    // Level and demo numbers are kept in 16 bits and counted up to these values, so a value beyond that
    // range is taken as the largest the numbering can reach; a negative one means none.
    s.maxLevel = std::clamp(read("MaxLevel", 0), 0, kLargestNumber);
    s.maxDemo = std::clamp(read("MaxDemo", 0), 0, kLargestNumber);
    s.quality = read("Quality", 1);
    if (physicalMemoryBytes / 1000000 < kMinimumMegabytesForQuality) {
        s.quality = 1;
    }
    s.dataFileName = s.quality == 0 ? "Ch.dat" : "Ch-" + std::to_string(s.quality) + ".dat";
    // Setup writes only 0..10; anything else is brought to the nearest end of the table.
    s.mouseSpeed = std::clamp(read("MouseSpeed", 5), 0, static_cast<int32_t>(kMouseFactors.size()) - 1);

    const VideoMode mode = decodeVideoMode(read("Video", 0));
    s.width = mode.width;
    s.height = mode.height;
    s.scale = mode.scale;
    // A window larger than the screen or of no size at all would draw past the screen or nothing.
    s.viewSize = std::clamp(read("Win", kDefaultViewSize), kDefaultViewSize, kLargestViewSize);

    s.debug = read("Debug", 0);
    s.mute = read("Mute", 0);
    s.volumeMusic = read("VolumeMusic", 0);
    return s;
}

std::string gamePath(std::string_view baseFolder, std::string_view relativeName) {
    std::string path(baseFolder.empty() ? "." : baseFolder);
    if (path.back() != '/') {
        path += '/';
    }
    size_t start = 0;
    while (start < relativeName.size() && (relativeName[start] == '\\' || relativeName[start] == '/')) {
        ++start;
    }
    for (size_t i = start; i < relativeName.size(); ++i) {
        char c = relativeName[i];
        if (c == '\\') {
            c = '/';
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        path += c;
    }
    return path;
}

std::string baseFolderOf(std::string_view executablePath) {
    const size_t slash = executablePath.find_last_of('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    return std::string(executablePath.substr(0, slash + 1));
}

Paths Paths::build(const std::string& baseFolder, std::string_view dataFileName) {
    Paths p;
    p.baseFolder = baseFolder;
    p.settingsFile = gamePath(baseFolder, "data\\Ch.ini");
    p.screenshotPrefix = gamePath(baseFolder, "\\BMP\\CH-");
    p.testLog = gamePath(baseFolder, "\\TEST\\TEST.TXT");
    p.errorLog = gamePath(baseFolder, "\\ERROR\\ERROR.TXT");
    p.savePrefix = gamePath(baseFolder, "\\SAVE\\CH");
    p.archive = gamePath(baseFolder, "DATA\\" + std::string(dataFileName));
    return p;
}

}  // namespace ch
