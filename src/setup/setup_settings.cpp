#include "setup/setup_settings.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <vector>

#include "base/messages.h"
#include "base/settings_file.h"

namespace ch {

namespace {

constexpr std::string_view kSection = "Ch";

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<int32_t> parseHex(std::string_view digits) {
    uint64_t number = 0;
    for (const char c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0) {
            return std::nullopt;
        }
        number = number * 16 + static_cast<uint64_t>(digit);
        if (number > UINT32_MAX) {
            return std::nullopt;
        }
    }
    return static_cast<int32_t>(static_cast<uint32_t>(number));
}

std::optional<int32_t> parseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    int64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
        if (number > static_cast<int64_t>(INT32_MAX) + 1) {
            return std::nullopt;
        }
    }
    number = negative ? -number : number;
    if (number > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(number);
}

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

std::string programFolderOf(std::string_view executablePath) {
    const size_t slash = executablePath.find_last_of('/');
    if (slash == std::string_view::npos) {
        return std::string();
    }
    return std::string(executablePath.substr(0, slash + 1));
}

std::string runningProgramFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return std::string();
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            return programFolderOf(std::string_view(buffer.data(), static_cast<size_t>(length)));
        }
        // The path filled the buffer and may have been cut: try again with more room.
        buffer.resize(buffer.size() * 2);
    }
}

std::string setupSettingsPath(const std::string& programFolder) {
    return programFolder + "data/ch.ini";
}

int32_t parseSettingInt(const std::optional<std::string>& text, int32_t defaultValue) {
    if (!text) {
        return defaultValue;
    }
    const std::string_view value = *text;
    std::optional<int32_t> number;
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        number = parseHex(value.substr(2));
    } else {
        number = parseDecimal(value);
    }
    return number.value_or(defaultValue);
}

SetupValues loadSetupValues(const std::string& path) {
    const SettingsFile file = readForUpdate(path).value_or(SettingsFile());
    const SetupValues defaults;
    SetupValues values;
    values.video = std::clamp(parseSettingInt(file.value(kSection, "Video"), defaults.video), -1,
                              kSetupVideoModeCount - 1);
    values.highQuality = parseSettingInt(file.value(kSection, "Quality"), 0) == 0;
    values.mute = parseSettingInt(file.value(kSection, "Mute"), 0) != 0;
    values.typeMixing = parseSettingInt(file.value(kSection, "TypeMixing"), defaults.typeMixing);
    values.mouseSpeed = std::clamp(parseSettingInt(file.value(kSection, "MouseSpeed"), defaults.mouseSpeed),
                                   0, kSetupMouseSpeedMax);
    return values;
}

void saveSetupValues(const std::string& path, const SetupValues& values) {
    const std::string failure = "Unable to write to " + path;
    // A file that exists but cannot be read must not be replaced by one holding only our keys.
    std::optional<SettingsFile> file = readForUpdate(path);
    if (!file) {
        throw GameError(failure);
    }
    file->setInt(kSection, "Video", values.video);
    file->setInt(kSection, "Quality", values.highQuality ? 0 : 1);
    file->setInt(kSection, "Mute", values.mute ? 1 : 0);
    file->setInt(kSection, "TypeMixing", values.typeMixing);
    file->setInt(kSection, "MouseSpeed", values.mouseSpeed);
    if (!file->save(path)) {
        throw GameError(failure);
    }
}

}  // namespace ch
