#include "formats/file_stream.h"

#include <exception>

namespace ch {

FileStream::FileStream(const ErrorLog& log, const std::string& path, int16_t mode) : log_(log) {
    Open(path, mode);
}

FileStream::~FileStream() {
    // A destructor cannot raise, so a file being written is put in place only when its writer was not
    // interrupted by an error; a writer that must hear of a failed write calls Close.
    if (mode_ == kWrite && std::uncaught_exceptions() <= exceptionsAtOpen_) {
        file_.commit();
    }
    file_.close();
}

void FileStream::Open(const std::string& path, int16_t mode) {
    if (mode_ != kClosed) {
        raiseError(log_, messageText(Msg::FileNotSave));
    }
    path_ = path;
    // A written file replaces the old one only once it is complete, so a failed write keeps the old one.
    const bool opened = mode == kWrite ? file_.createReplacement(path) : file_.openRead(path);
    if (!opened) {
        raiseError(log_, messageText(Msg::FileOpenError), path);
    }
    mode_ = mode;
    exceptionsAtOpen_ = std::uncaught_exceptions();
}

void FileStream::Close() {
    const bool writing = mode_ == kWrite;
    const bool written = writing ? file_.commit() : true;
    file_.close();
    mode_ = kClosed;
    if (!written) {
        raiseWriteFailure(Msg::FileWriteError);
    }
}

void FileStream::raiseWriteFailure(uint32_t message) {
    // What was written is thrown away, so no partial file is left behind; the message names the file.
    file_.close();
    mode_ = kClosed;
    raiseError(log_, std::string(messageText(message)) + " %s", path_);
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
            raiseWriteFailure(Msg::WriteError);
        }
        in += kChunkSize;
    }
    ++transfers_;
    if (file_.write(in, count % kChunkSize) < 0) {
        raiseWriteFailure(Msg::FileWriteError);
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
