#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/files.h"
#include "base/messages.h"

namespace ch {

// The binary stream interface every file of the game is read and written through.
class Stream {
  public:
    virtual ~Stream() = default;
    virtual void Open(const std::string& path, int16_t mode) = 0;
    virtual void Close() = 0;
    // Reads count bytes; returns how many arrived (fewer at the end of the file).
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual void Write(const void* buffer, size_t count) = 0;
    virtual int64_t Seek(int64_t offset) = 0;
    virtual int64_t Tell() = 0;
    virtual int64_t Length() = 0;
};

// A file opened for reading (mode 1) or writing (mode 2, created or replaced). Transfers go to the
// system in pieces of 16,384 bytes. Every failure is raised with its message from the table. A written
// file takes the place of the old one at Close, and only when every byte reached it: a failed write
// raises the write error with the path and leaves the old file as it was.
class FileStream final : public Stream {
  public:
    static constexpr int16_t kClosed = 0;
    static constexpr int16_t kRead = 1;
    static constexpr int16_t kWrite = 2;
    static constexpr size_t kChunkSize = 16384;

    explicit FileStream(const ErrorLog& log) : log_(log) {}
    FileStream(const ErrorLog& log, const std::string& path, int16_t mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    void Open(const std::string& path, int16_t mode) override;
    void Close() override;
    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset) override;
    int64_t Tell() override;
    int64_t Length() override;

    int16_t mode() const { return mode_; }
    const std::string& path() const { return path_; }
    // The number of system transfers made so far (each chunk and each remainder counts once).
    uint64_t transfers() const { return transfers_; }

  private:
    [[noreturn]] void raiseWriteFailure(uint32_t message);

    const ErrorLog& log_;
    int16_t mode_ = kClosed;
    int exceptionsAtOpen_ = 0;
    PlatformFile file_;
    std::string path_;
    uint64_t transfers_ = 0;
};

// True when the file can be opened for reading. Never raises.
bool FileExists(const std::string& path);

}  // namespace ch
