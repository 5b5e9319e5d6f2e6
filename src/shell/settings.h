#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/settings_file.h"

namespace ch {

// The section of the settings file that holds every key of the game and of Setup.
constexpr std::string_view kSettingsSection = "Ch";
// The "Install" value that marks a configured installation.
constexpr int32_t kInstalledMark = 12;

struct VideoMode {
    int32_t width = 320;
    int32_t height = 240;
    int32_t scale = 1;
};

// The "Video" value as screen size and scale: above 10 means the same mode drawn at half resolution.
VideoMode decodeVideoMode(int32_t video);

// Mouse movement factors by "MouseSpeed"; index 5 leaves the movement as it is.
constexpr std::array<double, 11> kMouseFactors = {0.25, 0.40, 0.55, 0.70, 0.85, 1.0,
                                                  1.6,  2.2,  2.8,  3.4,  4.0};

// The view window's size range for "+" and "-", in thirty-seconds of the screen. The default is below
// it, so the file may hold sizes from the default up.
constexpr int32_t kSmallestViewSize = 8;
constexpr int32_t kLargestViewSize = 32;
constexpr int32_t kDefaultViewSize = 6;

// Everything the game takes from the settings file, read once at start.
struct Settings {
    int32_t maxLevel = 0;
    int32_t maxDemo = 0;
    int32_t quality = 1;
    std::string dataFileName = "Ch-1.dat";
    int32_t mouseSpeed = 5;
    int32_t viewSize = kDefaultViewSize;
    int32_t debug = 0;
    int32_t mute = 0;
    int32_t volumeMusic = 0;
    int32_t width = 320;
    int32_t height = 240;
    int32_t scale = 1;

    // "" for quality 0, otherwise "-" and the quality: the suffix of level, test and demo file names.
    std::string fileSuffix() const;
    double mouseFactor() const { return kMouseFactors[static_cast<size_t>(mouseSpeed)]; }
    int32_t canvasWidth() const { return width / scale; }
    int32_t canvasHeight() const { return height / scale; }
};

// The largest "MaxLevel" and "MaxDemo": level and demo numbers are 16-bit.
constexpr int32_t kLargestNumber = 32767;

// Machines with less memory than this (in millions of bytes) always use the small data variant.
constexpr uint64_t kMinimumMegabytesForQuality = 60;

// Reads the game's keys in their order: "MaxLevel", "MaxDemo", "Quality" (with the memory rule and the
// data file name), "MouseSpeed"; "Video", "Win"; "Debug", "Mute", "VolumeMusic".
Settings readSettings(const SettingsFile& file, uint64_t physicalMemoryBytes);

// Turns one of the game's relative names ("data\Ch.ini", "\BMP\CH-") into a path under the base folder:
// backslashes become slashes and the name is lower-cased; the base folder is kept exactly as it is.
std::string gamePath(std::string_view baseFolder, std::string_view relativeName);

// The folder that holds the program, ending with a separator; "." when the program's path is unknown.
std::string baseFolderOf(std::string_view executablePath);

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
