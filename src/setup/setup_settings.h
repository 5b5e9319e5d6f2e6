#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ch {

// What the Setup dialog shows and writes back: the values of its controls and the "TypeMixing" value it
// holds without a control. The defaults are what a missing file or key gives.
struct SetupValues {
    int32_t video = 3;        // index of the selected video mode, -1 when none is selected
    bool highQuality = true;  // the hidden "High quality" box: ticked for "Quality" 0
    bool mute = false;        // "Sound off"
    int32_t typeMixing = 16;  // held and written back unchanged
    int32_t mouseSpeed = 5;   // the track bar's position

    bool operator==(const SetupValues&) const = default;
};

constexpr int32_t kSetupVideoModeCount = 6;
constexpr int32_t kSetupMouseSpeedMax = 10;

// The folder of an executable's full path, cut after the last separator (which it keeps).
std::string programFolderOf(std::string_view executablePath);
// The folder of the running program, found through /proc/self/exe; empty when it cannot be found.
std::string runningProgramFolder();
// The game's settings file, which both programs address relative to their own folder.
std::string setupSettingsPath(const std::string& programFolder);

// An integer setting as the dialog reads it: the whole text is a decimal integer, or "0x"/"0X" followed
// by hexadecimal digits (taken as a 32-bit pattern, so "0xFFFFFFFF" is -1); anything else, a number
// beyond 32 bits or a missing key gives defaultValue.
int32_t parseSettingInt(const std::optional<std::string>& text, int32_t defaultValue);

// Reads the five keys of section "Ch" in their written order, clamped to what the controls can show.
// A missing or unreadable file gives the defaults.
SetupValues loadSetupValues(const std::string& path);

// Writes the five keys into section "Ch" of the file as it is on disk now, keeping every other byte,
// and replaces the file in one step. Throws GameError "Unable to write to <path>" when the file cannot
// be written; the file is then left as it was.
void saveSetupValues(const std::string& path, const SetupValues& values);

}  // namespace ch
