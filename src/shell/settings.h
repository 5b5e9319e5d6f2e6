#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/settings_file.h"
#include "base/settings_table.h"

namespace ch {

struct VideoMode {
    int32_t width = 320;
    int32_t height = 240;
    int32_t scale = 1;
};

// The "Video" value as screen size and scale: above 10 means the same mode drawn at half resolution.
VideoMode decodeVideoMode(int32_t video);

// Mouse movement factors by "MouseSpeed"; index 5 leaves the movement as it is.
constexpr std::array<double, kFastestMouse + 1> kMouseFactors = {0.25, 0.40, 0.55, 0.70, 0.85, 1.0,
                                                                 1.6,  2.2,  2.8,  3.4,  4.0};

// Everything the game takes from the settings file, read once at start.
struct Settings {
    int32_t maxLevel = SettingKeys::MaxLevel.gameDefault;
    int32_t maxDemo = SettingKeys::MaxDemo.gameDefault;
    int32_t quality = SettingKeys::Quality.gameDefault;
    std::string dataFileName = "Ch-1.dat";
    int32_t mouseSpeed = SettingKeys::MouseSpeed.gameDefault;
    int32_t viewSize = SettingKeys::Win.gameDefault;
    int32_t debug = SettingKeys::Debug.gameDefault;
    int32_t mute = SettingKeys::Mute.gameDefault;
    int32_t volumeMusic = SettingKeys::VolumeMusic.gameDefault;
    // The extras, each off unless its key is 1.
    int32_t windowed = SettingKeys::Windowed.gameDefault;      // play in a window
    int32_t smoothView = SettingKeys::SmoothView.gameDefault;  // pictures between the ticks
    int32_t panelIcons = SettingKeys::PanelIcons.gameDefault;  // the keys and weapons carried on the panel
    int32_t hurtCue = SettingKeys::HurtCue.gameDefault;        // a mark at the side a hit came from
    int32_t width = 320;
    int32_t height = 240;
    int32_t scale = 1;

    // "" for quality 0, otherwise "-" and the quality: the suffix of level, test and demo file names.
    std::string fileSuffix() const;
    double mouseFactor() const { return kMouseFactors[static_cast<size_t>(mouseSpeed)]; }
    int32_t canvasWidth() const { return width / scale; }
    int32_t canvasHeight() const { return height / scale; }
};

// Machines with less memory than this (in millions of bytes) always use the small data variant.
constexpr uint64_t kMinimumMegabytesForQuality = 60;

// Reads the game's keys in their order: "MaxLevel", "MaxDemo", "Quality" (with the memory rule and the
// data file name), "MouseSpeed"; "Video", "Win"; "Debug", "Mute", "VolumeMusic"; then the extras' switches.
Settings readSettings(const SettingsFile& file, uint64_t physicalMemoryBytes);

// The paths the game builds once at start.
struct Paths {
    std::string baseFolder = ".";
    std::string settingsFile;
    std::string screenshotPrefix;
    std::string testLog;
    std::string errorLog;
    std::string savePrefix;
    std::string archive;

    static Paths build(const std::string& baseFolder, std::string_view dataFileName);
};

}  // namespace ch
