#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace ch {

// Binary files as the game uses them: open for reading, create or truncate for writing, read, write,
// seek from the start, position, length, close. Every operation reports failure by its result.
class PlatformFile {
  public:
    PlatformFile() = default;
    ~PlatformFile() { close(); }
    PlatformFile(const PlatformFile&) = delete;
    PlatformFile& operator=(const PlatformFile&) = delete;

    bool openRead(const std::string& path);
    bool create(const std::string& path);
    // Opens for writing a file that replaces path only when commit succeeds: the bytes go to a temporary
    // file beside it, so a full disk or a crash never leaves a truncated file where a whole one was. A
    // symbolic link keeps pointing at its target, which is replaced. A device or pipe cannot be replaced
    // and is written directly. False, with nothing changed, when path is a folder or a file that may not
    // be written.
    bool createReplacement(const std::string& path);
    // Flushes and closes the file and, for a replacement, puts it in place of the old one. False when any
    // byte may not have reached the file; a replacement is then removed and the old file stays.
    bool commit();
    bool isOpen() const { return file_ != nullptr; }
    // Number of bytes read (fewer than asked at the end of the file), or -1 when the system fails.
    int64_t read(void* buffer, size_t size);
    // Number of bytes written, or -1 when the system fails.
    int64_t write(const void* buffer, size_t size);
    bool seek(uint64_t offsetFromStart);
    int64_t position();
    int64_t length();
    // Closes the file; a replacement that was not committed is thrown away.
    void close();

  private:
    std::FILE* file_ = nullptr;
    std::string target_;     // the file a replacement takes the place of
    std::string temporary_;  // where a replacement is written, empty for a file written directly
};

// Appends text to a file, creating it if needed; false when the file cannot be opened or written.
bool appendText(const std::string& path, const std::string& text);
// Creates a folder; an existing folder or a failure is harmless to the caller, who may ignore the result.
bool makeFolder(const std::string& path);
bool fileExists(const std::string& path);

}  // namespace ch
