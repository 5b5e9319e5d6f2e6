#pragma once

// The one table of the settings file's keys, shared by the game and Setup: the section, each key's name,
// the value a missing or unusable entry gives each program and the range its value is kept in; the two
// ways the programs read a whole number; and where both find the file.

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/settings_file.h"

namespace ch {

// The section of the settings file that holds every key of the game and of Setup.
constexpr std::string_view kSettingsSection = "Ch";
// The "Install" value that marks a configured installation.
constexpr int32_t kInstalledMark = 12;

struct SettingKey {
    std::string_view name;
    int32_t gameDefault;
    int32_t setupDefault;
    int32_t lowest = INT32_MIN;
    int32_t highest = INT32_MAX;
    // A switch of the extras is on only at 1: any other value, like a missing key, leaves it off.
    bool isSwitch = false;

    int32_t clamp(int32_t value) const {
        if (isSwitch) {
            return value == 1 ? 1 : 0;
        }
        return value < lowest ? lowest : value > highest ? highest : value;
    }
};

// The view window's size in thirty-seconds of the screen: "+" and "-" keep it within 8..32, and the
// default is below that, so the file may hold sizes from the default up.
constexpr int32_t kSmallestViewSize = 8;
constexpr int32_t kLargestViewSize = 32;
constexpr int32_t kDefaultViewSize = 6;
// Level and demo numbers are 16-bit and counted up to "MaxLevel" and "MaxDemo".
constexpr int32_t kLargestNumber = 32767;
// "MouseSpeed" indexes the mouse factor table.
constexpr int32_t kFastestMouse = 10;

namespace SettingKeys {
inline constexpr SettingKey Install{"Install", 0, 0};
inline constexpr SettingKey MaxLevel{"MaxLevel", 0, 0, 0, kLargestNumber};
inline constexpr SettingKey MaxDemo{"MaxDemo", 0, 0, 0, kLargestNumber};
inline constexpr SettingKey Quality{"Quality", 1, 0};
inline constexpr SettingKey MouseSpeed{"MouseSpeed", 5, 5, 0, kFastestMouse};
inline constexpr SettingKey Video{"Video", 0, 3};
inline constexpr SettingKey Win{"Win", kDefaultViewSize, kDefaultViewSize, kDefaultViewSize,
                                kLargestViewSize};
inline constexpr SettingKey Debug{"Debug", 0, 0};
inline constexpr SettingKey Mute{"Mute", 0, 0};
inline constexpr SettingKey VolumeMusic{"VolumeMusic", 0, 0};
inline constexpr SettingKey TypeMixing{"TypeMixing", 0, 16};
// The extras beside the specified game that change what it shows: off unless set to 1.
inline constexpr SettingKey Windowed{"Windowed", 0, 0, 0, 1, true};
inline constexpr SettingKey SmoothView{"SmoothView", 0, 0, 0, 1, true};
inline constexpr SettingKey PanelIcons{"PanelIcons", 0, 0, 0, 1, true};
inline constexpr SettingKey HurtCue{"HurtCue", 0, 0, 0, 1, true};
}  // namespace SettingKeys

// The game's reading of a number: an optional sign and the digits that follow, whatever comes after them
// ("12abc" is 12), held to 32 bits; no digits at all, or no entry, gives defaultValue.
int32_t parseLeadingInt(const std::optional<std::string>& text, int32_t defaultValue);
// Setup's reading: the whole text is a decimal number, or "0x"/"0X" and hexadecimal digits (a 32-bit
// pattern, so "0xFFFFFFFF" is -1); anything else, a number beyond 32 bits or no entry gives defaultValue.
int32_t parseSettingInt(const std::optional<std::string>& text, int32_t defaultValue);

// A key of section "Ch" as each program reads it, kept within the key's range.
int32_t readGameSetting(const SettingsFile& file, const SettingKey& key);
int32_t readSetupSetting(const SettingsFile& file, const SettingKey& key);

// Turns one of the game's relative names ("data\Ch.ini", "\BMP\CH-") into a path under the base folder:
// backslashes become slashes and the name is lower-cased; the base folder is kept exactly as it is.
std::string gamePath(std::string_view baseFolder, std::string_view relativeName);
// The folder that holds the program, ending with a separator; "." when the program's path is unknown.
std::string baseFolderOf(std::string_view executablePath);
// The folder of the running program, found through /proc/self/exe; "." when it cannot be found.
std::string runningProgramFolder();
// The settings file under a base folder; both programs find it there.
std::string settingsFilePath(std::string_view baseFolder);

}  // namespace ch
