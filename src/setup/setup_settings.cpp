#include "setup/setup_settings.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <vector>

#include "base/messages.h"
#include "base/settings_file.h"
#include "base/settings_table.h"

namespace ch {

namespace {

// The file as it is on disk for an update, or nothing when it exists and cannot be read. A stream error
// (a folder in the file's place, say) counts as unreadable rather than escaping as an exception.
std::optional<SettingsFile> readForUpdate(const std::string& path) {
    try {
        return SettingsFile::loadForUpdate(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

SetupValues loadSetupValues(const std::string& path) {
    const SettingsFile file = readForUpdate(path).value_or(SettingsFile());
    SetupValues values;
    // The video list has no entry beyond its last mode; -1 leaves it without a selection.
    values.video = std::clamp(readSetupSetting(file, SettingKeys::Video), -1, kSetupVideoModeCount - 1);
    values.highQuality = readSetupSetting(file, SettingKeys::Quality) == 0;
    values.mute = readSetupSetting(file, SettingKeys::Mute) != 0;
    values.typeMixing = readSetupSetting(file, SettingKeys::TypeMixing);
    values.mouseSpeed = readSetupSetting(file, SettingKeys::MouseSpeed);
    values.windowed = readSetupSetting(file, SettingKeys::Windowed) != 0;
    values.smoothView = readSetupSetting(file, SettingKeys::SmoothView) != 0;
    values.panelIcons = readSetupSetting(file, SettingKeys::PanelIcons) != 0;
    values.hurtCue = readSetupSetting(file, SettingKeys::HurtCue) != 0;
    return values;
}

void saveSetupValues(const std::string& path, const SetupValues& values) {
    const std::string failure = "Unable to write to " + path;
    // A file that exists but cannot be read must not be replaced by one holding only our keys.
    std::optional<SettingsFile> file = readForUpdate(path);
    if (!file) {
        throw GameError(failure);
    }
    file->setInt(kSettingsSection, SettingKeys::Video.name, values.video);
    file->setInt(kSettingsSection, SettingKeys::Quality.name, values.highQuality ? 0 : 1);
    file->setInt(kSettingsSection, SettingKeys::Mute.name, values.mute ? 1 : 0);
    file->setInt(kSettingsSection, SettingKeys::TypeMixing.name, values.typeMixing);
    file->setInt(kSettingsSection, SettingKeys::MouseSpeed.name, values.mouseSpeed);
    file->setInt(kSettingsSection, SettingKeys::Windowed.name, values.windowed ? 1 : 0);
    file->setInt(kSettingsSection, SettingKeys::PanelIcons.name, values.panelIcons ? 1 : 0);
    file->setInt(kSettingsSection, SettingKeys::HurtCue.name, values.hurtCue ? 1 : 0);
    file->setInt(kSettingsSection, SettingKeys::SmoothView.name, values.smoothView ? 1 : 0);
    if (!file->save(path)) {
        throw GameError(failure);
    }
}

}  // namespace ch
