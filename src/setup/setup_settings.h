#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/settings_table.h"

namespace ch {

// What the Setup dialog shows and writes back: the values of its controls and the "TypeMixing" value it
// holds without a control. The defaults are what a missing file or key gives.
struct SetupValues {
    int32_t video = SettingKeys::Video.setupDefault;  // the selected video mode, -1 when none is selected
    bool highQuality = SettingKeys::Quality.setupDefault == 0;  // the hidden "High quality" box: "Quality" 0
    bool mute = SettingKeys::Mute.setupDefault != 0;            // "Sound off"
    int32_t typeMixing = SettingKeys::TypeMixing.setupDefault;  // held and written back unchanged
    int32_t mouseSpeed = SettingKeys::MouseSpeed.setupDefault;  // the track bar's position
    bool windowed = SettingKeys::Windowed.setupDefault != 0;    // "Extras": "Play in a window"
    bool panelIcons = SettingKeys::PanelIcons.setupDefault != 0;  // "Extras": "Panel icons"
    bool hurtCue = SettingKeys::HurtCue.setupDefault != 0;        // "Extras": "Show where hits come from"
    bool smoothView = SettingKeys::SmoothView.setupDefault != 0;  // "Extras": "Smooth view"

    bool operator==(const SetupValues&) const = default;
};

constexpr int32_t kSetupVideoModeCount = 6;
constexpr int32_t kSetupMouseSpeedMax = kFastestMouse;

// Reads the keys of section "Ch" in their written order, clamped to what the controls can show.
// A missing or unreadable file gives the defaults.
SetupValues loadSetupValues(const std::string& path);

// Writes the keys into section "Ch" of the file as it is on disk now (the five of the game's settings, then
// the extras' switches), keeping every other byte,
// and replaces the file in one step. Throws GameError "Unable to write to <path>" when the file cannot
// be written; the file is then left as it was.
void saveSetupValues(const std::string& path, const SetupValues& values);

}  // namespace ch
