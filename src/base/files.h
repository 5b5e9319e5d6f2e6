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
    bool isOpen() const { return file_ != nullptr; }
    // Number of bytes read (fewer than asked at the end of the file), or -1 when the system fails.
    int64_t read(void* buffer, size_t size);
    // Number of bytes written, or -1 when the system fails.
    int64_t write(const void* buffer, size_t size);
    bool seek(uint64_t offsetFromStart);
    int64_t position();
    int64_t length();
    void close();

  private:
    std::FILE* file_ = nullptr;
};

// Appends text to a file, creating it if needed; false when the file cannot be opened or written.
bool appendText(const std::string& path, const std::string& text);
// Creates a folder; an existing folder or a failure is harmless to the caller, who may ignore the result.
bool makeFolder(const std::string& path);
bool fileExists(const std::string& path);

}  // namespace ch
