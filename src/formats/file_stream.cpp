#include "formats/file_stream.h"

namespace ch {

FileStream::FileStream(const ErrorLog& log, const std::string& path, int16_t mode) : log_(log) {
    Open(path, mode);
}

FileStream::~FileStream() {
    if (mode_ != kClosed) {
        Close();
    }
}

void FileStream::Open(const std::string& path, int16_t mode) {
    if (mode_ != kClosed) {
        raiseError(log_, messageText(Msg::FileNotSave));
    }
    path_ = path;
    const bool opened = mode == kWrite ? file_.create(path) : file_.openRead(path);
    if (!opened) {
        raiseError(log_, messageText(Msg::FileOpenError), path);
    }
    mode_ = mode;
}

void FileStream::Close() {
    file_.close();
    mode_ = kClosed;
}

size_t FileStream::Read(void* buffer, size_t count) {
    if (mode_ != kRead) {
        raiseError(log_, messageText(Msg::ReadError));
    }
    auto* out = static_cast<uint8_t*>(buffer);
    size_t total = 0;
    for (size_t i = 0; i < count / kChunkSize; ++i) {
        ++transfers_;
        const int64_t n = file_.read(out, kChunkSize);
        if (n < 0) {
            raiseError(log_, messageText(Msg::ReadError));
        }
        total += static_cast<size_t>(n);
        out += kChunkSize;
    }
    ++transfers_;
    const int64_t n = file_.read(out, count % kChunkSize);
    if (n < 0) {
        raiseError(log_, messageText(Msg::FileReadError));
    }
    return total + static_cast<size_t>(n);
}

void FileStream::Write(const void* buffer, size_t count) {
    if (mode_ != kWrite) {
        raiseError(log_, messageText(Msg::WriteError));
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < count / kChunkSize; ++i) {
        ++transfers_;
        if (file_.write(in, kChunkSize) < 0) {
            raiseError(log_, messageText(Msg::WriteError));
        }
        in += kChunkSize;
    }
    ++transfers_;
    if (file_.write(in, count % kChunkSize) < 0) {
        raiseError(log_, messageText(Msg::FileWriteError));
    }
}

int64_t FileStream::Seek(int64_t offset) {
    file_.seek(offset > 0 ? static_cast<uint64_t>(offset) : 0);
    return file_.position();
}

int64_t FileStream::Tell() {
    return file_.position();
}

int64_t FileStream::Length() {
    return file_.length();
}

bool FileExists(const std::string& path) {
    PlatformFile file;
    return file.openRead(path);
}

}  // namespace ch
