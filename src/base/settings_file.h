#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ch {

// The settings file in its usual text form: "[Section]" lines and "Key=Value" lines. Section and key
// names match without regard to case, and the first occurrence of a section or a key wins. A change
// touches only the value it sets: every other byte (unknown sections and keys, comments, blank lines,
// line order, line endings) is kept, because the game and Setup both edit the same file.
class SettingsFile {
  public:
    SettingsFile() = default;
    explicit SettingsFile(std::string_view text);
    // A missing or unreadable file reads as an empty one.
    static SettingsFile load(const std::string& path);
    // Like load, but a file that exists and cannot be read gives nothing, so that it is never overwritten.
    static std::optional<SettingsFile> loadForUpdate(const std::string& path);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // The decimal integer of a key, or defaultValue when the key is missing or holds no number.
    // Values beyond the 32-bit range are clamped to it.
    int32_t readInt(std::string_view section, std::string_view key, int32_t defaultValue) const;

    // Sets a key, adding it (and its section) when missing.
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    void setInt(std::string_view section, std::string_view key, int32_t value) {
        setValue(section, key, std::to_string(value));
    }

    std::string text() const;
    // Replaces the file with this text atomically: a temporary file in the same folder, then a rename,
    // so a failure or a crash leaves the old file as it was. False when the file could not be written,
    // and when its owner made it read-only (see mayReplace).
    bool save(const std::string& path) const;
    // False for a file that exists and may not be written: one the system would not let us write, or one
    // whose mode has no write bit at all. The rename would replace either, and root passes any access
    // check, so the mode is looked at too.
    static bool mayReplace(const std::string& path);

  private:
    struct Line {
        std::string content;  // without its line ending
        std::string ending;   // "\n", "\r\n" or "" for a last line without one
    };
    // First line of the section's body and the end of its body, or nothing when there is no such section.
    std::optional<std::pair<size_t, size_t>> findSection(std::string_view section) const;
    std::optional<size_t> findKey(std::string_view section, std::string_view key) const;
    std::string newLineEnding() const;

    std::vector<Line> lines_;
};

// Writes one key into the settings file at path, keeping the rest of the file as it is on disk now.
bool writeSettingsValue(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace ch
