/*
 * Reads whole numbers from settings text in the two ways the game and Setup differ on, holds each
 * key to its range, and builds the lower-cased, slash-separated paths where both programs look for
 * files. parseLeadingInt and parseSettingInt give a raw number or the caller's default, and
 * readGameSetting and readSetupSetting pass that through the key's clamp. runningProgramFolder,
 * baseFolderOf and gamePath together place the settings file under the running program's folder.
 */
#include "base/settings_table.h"

#include <unistd.h>

#include <vector>

namespace ch {

namespace {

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

// Digits add up in 64 bits and fail once past 32 bits. So "FFFFFFFF" gives the pattern -1,
// "100000000" gives nothing, and one non-hex character fails the whole text.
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
        // The magnitude may reach 2147483648 so that "-2147483648" parses, and the positive check
        // after the sign then rejects "2147483648".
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

}  // namespace

int32_t parseLeadingInt(const std::optional<std::string>& text, int32_t defaultValue) {
    if (!text) {
        return defaultValue;
    }
    size_t i = 0;
    bool negative = false;
    if (i < text->size() && ((*text)[i] == '-' || (*text)[i] == '+')) {
        negative = (*text)[i] == '-';
        ++i;
    }
    if (i >= text->size() || (*text)[i] < '0' || (*text)[i] > '9') {
        return defaultValue;
    }
    long long number = 0;
    for (; i < text->size() && (*text)[i] >= '0' && (*text)[i] <= '9'; ++i) {
        number = number * 10 + ((*text)[i] - '0');
        // Here the magnitude saturates at 2147483648 instead of failing. "-99999999999" gives
        // INT_MIN, and "99999999999" is cut to INT_MAX below.
        if (number > static_cast<long long>(INT_MAX) + 1) {
            number = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        number = -number;
    }
    if (number > INT_MAX) {
        number = INT_MAX;
    }
    return static_cast<int32_t>(number);
}

int32_t parseSettingInt(const std::optional<std::string>& text, int32_t defaultValue) {
    if (!text) {
        return defaultValue;
    }
    const std::string_view value = *text;
    std::optional<int32_t> number;
    // "0x" alone is not taken as hexadecimal: it falls to parseDecimal, fails, and gives the
    // default.
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        number = parseHex(value.substr(2));
    } else {
        number = parseDecimal(value);
    }
    return number.value_or(defaultValue);
}

int32_t readGameSetting(const SettingsFile& file, const SettingKey& key) {
    // For Win, "40" clamps to 32, and "7x" reads 7 here while Setup's reading gives its default 6.
    return key.clamp(parseLeadingInt(file.value(kSettingsSection, key.name), key.gameDefault));
}

int32_t readSetupSetting(const SettingsFile& file, const SettingKey& key) {
    return key.clamp(parseSettingInt(file.value(kSettingsSection, key.name), key.setupDefault));
}

std::string gamePath(std::string_view baseFolder, std::string_view relativeName) {
    // An empty base folder means the current folder, and a separator is added only when missing:
    // "/opt/ch" with "data\Ch.ini" gives "/opt/ch/data/ch.ini".
    std::string path(baseFolder.empty() ? "." : baseFolder);
    if (path.back() != '/') {
        path += '/';
    }
    size_t start = 0;
    // Leading separators are dropped so no doubled separator follows the base folder.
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
    // The kept prefix ends with the slash: "/usr/games/ch" gives "/usr/games/".
    return std::string(executablePath.substr(0, slash + 1));
}

std::string runningProgramFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        // readlink writes no terminator and returns the bytes it stored, so a length equal to the
        // buffer size cannot be told from a cut path; the buffer doubles from 4096 until the path
        // fits.
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return ".";
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            return baseFolderOf(std::string_view(buffer.data(), static_cast<size_t>(length)));
        }
        // The path filled the buffer and may have been cut: try again with more room.
        buffer.resize(buffer.size() * 2);
    }
}

std::string settingsFilePath(std::string_view baseFolder) {
    return gamePath(baseFolder, "data\\Ch.ini");
}

}  // namespace ch
