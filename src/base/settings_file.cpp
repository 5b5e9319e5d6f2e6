/*
 * Reads, edits and writes INI-style settings text while keeping every other line as it was. The
 * text is held as lines, each with its own ending, so text() gives back the same bytes when
 * nothing changed. Section and key lookups ignore ASCII case and take the first match. setValue
 * edits a key in place or adds it to its section, and appends the section at the end when it is
 * missing. save writes a temporary file beside the target and renames it over; writeSettingsValue
 * chains load, edit and save, and skips the write when nothing changed.
 */
#include "base/settings_file.h"

#include "base/settings_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace ch {

namespace {

std::string_view trim(std::string_view s) {
    size_t begin = 0;
    size_t end = s.size();
    // Only spaces and tabs are trimmed.
    while (begin < end && (s[begin] == ' ' || s[begin] == '\t')) {
        ++begin;
    }
    while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t')) {
        --end;
    }
    return s.substr(begin, end - begin);
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        // Only ASCII letters are folded; other bytes, such as Windows-1251 letters, must match
        // exactly.
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// The name of a "[Section]" line, or nothing for any other line.
std::optional<std::string_view> sectionName(std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty() || t.front() != '[') {
        return std::nullopt;
    }
    // The name ends at the first ']' and anything after it is ignored; "[A" without one is no
    // section.
    const size_t close = t.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return trim(t.substr(1, close - 1));
}

// The key of a "Key=Value" line, or nothing for any other line.
std::optional<std::string_view> keyName(std::string_view line) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    return trim(line.substr(0, equals));
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

SettingsFile::SettingsFile(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            // A last line with no newline gets an empty ending, so text() adds none. Text ending
            // in '\n' makes no extra empty line, and empty text makes no lines.
            lines_.push_back({std::string(text.substr(start)), ""});
            break;
        }
        std::string_view content = text.substr(start, newline - start);
        std::string ending = "\n";
        if (!content.empty() && content.back() == '\r') {
            content.remove_suffix(1);
            // The '\r' moves into the ending, so names and values never contain it.
            ending = "\r\n";
        }
        lines_.push_back({std::string(content), ending});
        start = newline + 1;
    }
}

SettingsFile SettingsFile::load(const std::string& path) {
    // Any failure to read gives an empty file, so callers see defaults.
    return loadForUpdate(path).value_or(SettingsFile());
}

std::optional<SettingsFile> SettingsFile::loadForUpdate(const std::string& path) {
    // A folder of that name exists but cannot be read as a file (reading it would throw from the stream).
    struct stat info {};
    // A missing path fails stat, skips this check and is handled below.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Only a file that does not exist counts as empty. A file that exists but cannot be opened
        // gives nothing, so writeSettingsValue never overwrites it.
        if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) {
            return SettingsFile();
        }
        return std::nullopt;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // bad() marks a read error; reaching the end only sets eof and fail.
    if (in.bad()) {
        return std::nullopt;
    }
    return SettingsFile(text);
}

std::optional<std::pair<size_t, size_t>> SettingsFile::findSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        const auto name = sectionName(lines_[i].content);
        if (name && equalsIgnoreCase(*name, section)) {
            size_t end = i + 1;
            // The body runs up to the next section line or the end; lines that are not Key=Value
            // stay inside it.
            while (end < lines_.size() && !sectionName(lines_[end].content)) {
                ++end;
            }
            return std::make_pair(i + 1, end);
        }
    }
    return std::nullopt;
}

std::optional<size_t> SettingsFile::findKey(std::string_view section, std::string_view key) const {
    const auto body = findSection(section);
    if (!body) {
        return std::nullopt;
    }
    for (size_t i = body->first; i < body->second; ++i) {
        const auto name = keyName(lines_[i].content);
        if (name && equalsIgnoreCase(*name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> SettingsFile::value(std::string_view section, std::string_view key) const {
    const auto line = findKey(section, key);
    if (!line) {
        return std::nullopt;
    }
    const std::string& content = lines_[*line].content;
    // findKey matched this line by its '=', so the find cannot miss; the value is everything after
    // the first '=', trimmed.
    return std::string(trim(std::string_view(content).substr(content.find('=') + 1)));
}

int32_t SettingsFile::readInt(std::string_view section, std::string_view key, int32_t defaultValue) const {
    // parseLeadingInt gets nothing when the key is absent and then gives defaultValue.
    return parseLeadingInt(value(section, key), defaultValue);
}

std::string SettingsFile::newLineEnding() const {
    // New lines follow the file's own style, so a file written on Windows stays a Windows file.
    for (const Line& line : lines_) {
        if (!line.ending.empty()) {
            return line.ending;
        }
    }
    return "\n";
}

void SettingsFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    if (const auto line = findKey(section, key)) {
        std::string& content = lines_[*line].content;
        size_t valueStart = content.find('=') + 1;
        // Whitespace after '=' is kept and the rest is replaced, so setting "Volume = 5" to 7
        // gives "Volume = 7".
        while (valueStart < content.size() && (content[valueStart] == ' ' || content[valueStart] == '\t')) {
            ++valueStart;
        }
        content.replace(valueStart, std::string::npos, value);
        return;
    }
    const std::string ending = newLineEnding();
    std::string newLine = std::string(key) + "=" + std::string(value);
    size_t insertAt = lines_.size();
    if (const auto body = findSection(section)) {
        // After the section's last non-blank line, so the blank line before the next section stays there.
        insertAt = body->second;
        while (insertAt > body->first && trim(lines_[insertAt - 1].content).empty()) {
            --insertAt;
        }
        // Otherwise a previous last line without a newline would run into the inserted one.
        if (insertAt > 0 && lines_[insertAt - 1].ending.empty()) {
            lines_[insertAt - 1].ending = ending;
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), Line{newLine, ending});
        return;
    }
    if (!lines_.empty() && lines_.back().ending.empty()) {
        lines_.back().ending = ending;
    }
    // A missing section is added at the end, together with its key.
    lines_.push_back({"[" + std::string(section) + "]", ending});
    lines_.push_back({newLine, ending});
}

std::string SettingsFile::text() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.content;
        out += line.ending;
    }
    return out;
}

bool SettingsFile::mayReplace(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return true;
    }
    // A file with no write bits is left alone even where access would allow writing, as it does
    // for the superuser.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return false;
    }
    return access(path.c_str(), W_OK) == 0;
}

bool SettingsFile::save(const std::string& path) const {
    if (!mayReplace(path)) {
        return false;
    }
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The temporary file sits in the same folder, so the rename replaces the target in one step on
    // one file system; the leading dot hides it.
    std::string temporary = folder + "." + name + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    // Keep the permissions the file had; a new file gets the usual ones.
    struct stat old {};
    // mkstemp makes the file with mode 0600, so the wanted mode is set before the rename.
    const mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    bool ok = writeAll(fd, text());
    ok = ok && fchmod(fd, mode) == 0;
    ok = ok && fsync(fd) == 0;
    // close runs even after an earlier failure, so the descriptor is never left open.
    ok = (close(fd) == 0) && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    // On any failure the target keeps its old contents and the temporary file is removed.
    if (!ok) {
        unlink(temporary.c_str());
    }
    return ok;
}

bool writeSettingsValue(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    std::optional<SettingsFile> file = SettingsFile::loadForUpdate(path);
    // An existing file that cannot be read is never replaced.
    if (!file) {
        return false;
    }
    const std::string before = file->text();
    file->setValue(section, key, value);
    // Unchanged text needs no write, so setting a value the file already has succeeds even on a
    // read-only file.
    if (file->text() == before) {
        return true;
    }
    return file->save(path);
}

}  // namespace ch
