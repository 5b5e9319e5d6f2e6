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

std::string Settings::fileSuffix() const {
    return quality == 0 ? std::string() : "-" + std::to_string(quality);
}

Settings readSettings(const SettingsFile& file, uint64_t physicalMemoryBytes) {
    const auto read = [&file](const SettingKey& key) { return readGameSetting(file, key); };
    Settings s;
    // Values the arithmetic using them could not hold are kept within their keys' ranges: level and demo
    // numbers are 16-bit, the mouse speed indexes its table, a view window larger than the screen or of
    // no size at all would draw past the screen or nothing.
    s.maxLevel = read(SettingKeys::MaxLevel);
    s.maxDemo = read(SettingKeys::MaxDemo);
    s.quality = read(SettingKeys::Quality);
    if (physicalMemoryBytes / 1000000 < kMinimumMegabytesForQuality) {
        s.quality = 1;
    }
    s.dataFileName = s.quality == 0 ? "Ch.dat" : "Ch-" + std::to_string(s.quality) + ".dat";
    s.mouseSpeed = read(SettingKeys::MouseSpeed);

    const VideoMode mode = decodeVideoMode(read(SettingKeys::Video));
    s.width = mode.width;
    s.height = mode.height;
    s.scale = mode.scale;
    s.viewSize = read(SettingKeys::Win);

    s.debug = read(SettingKeys::Debug);
    s.mute = read(SettingKeys::Mute);
    s.volumeMusic = read(SettingKeys::VolumeMusic);
    s.windowed = read(SettingKeys::Windowed);
    s.smoothView = read(SettingKeys::SmoothView);
    s.panelIcons = read(SettingKeys::PanelIcons);
    s.hurtCue = read(SettingKeys::HurtCue);
    return s;
}

Paths Paths::build(const std::string& baseFolder, std::string_view dataFileName) {
    Paths p;
    p.baseFolder = baseFolder;
    p.settingsFile = settingsFilePath(baseFolder);
    p.screenshotPrefix = gamePath(baseFolder, "\\BMP\\CH-");
    p.testLog = gamePath(baseFolder, "\\TEST\\TEST.TXT");
    p.errorLog = gamePath(baseFolder, "\\ERROR\\ERROR.TXT");
    p.savePrefix = gamePath(baseFolder, "\\SAVE\\CH");
    p.archive = gamePath(baseFolder, "DATA\\" + std::string(dataFileName));
    return p;
}

}  // namespace ch
