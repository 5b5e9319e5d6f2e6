/*
 * Wraps C stdio and POSIX calls into the game's binary file type and a few path helpers. A
 * PlatformFile holds at most one stream: openRead, create and createReplacement each close what
 * was open first, and the other members act on that stream until commit or close ends it. For a
 * replacement, temporary_ and target_ are set together and stay non-empty until commit renames the
 * written file over the target or close removes it, so a non-empty temporary_ marks a replacement
 * still pending.
 */
#include "base/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace ch {

bool PlatformFile::openRead(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "rb");
    return file_ != nullptr;
}

bool PlatformFile::create(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    return file_ != nullptr;
}

bool PlatformFile::createReplacement(const std::string& path) {
    close();
    std::string target = path;
    struct stat info {};
    // lstat does not follow links, so S_ISLNK is true only for a symbolic link; realpath resolves
    // it and the new file is then written beside the link's target. When realpath fails, the
    // link's own path is kept.
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    // stat follows links, so info now describes the resolved target; a missing target leaves
    // exists false.
    const bool exists = stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        return false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or pipe is opened with plain truncating create; temporary_ stays empty, so
        // commit only flushes and closes it.
        return create(target);
    }
    // The rename would replace a file we may not write, and root passes any access check, so the mode
    // bits are looked at too.
    if (exists &&
        ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(target.c_str(), W_OK) != 0)) {
        return false;
    }
    // For a target "save.dat" the bytes go to "save.dat.new" in the same folder, so the later
    // rename stays within one file system.
    const std::string temporary = target + ".new";
    file_ = std::fopen(temporary.c_str(), "wb");
    if (file_ == nullptr) {
        return false;
    }
    if (exists) {
        // The mask 07777 copies the old file's permission and special bits, so the replacement
        // keeps the old file's mode.
        fchmod(fileno(file_), info.st_mode & 07777);
    }
    target_ = target;
    temporary_ = temporary;
    return true;
}

bool PlatformFile::commit() {
    if (file_ == nullptr) {
        return false;
    }
    bool ok = std::fflush(file_) == 0;
    // The data must be on the disk before the name points at it, or a crash could leave an empty file.
    ok = ok && (temporary_.empty() || fsync(fileno(file_)) == 0);
    // fclose is called first in this expression, so the stream is closed even after a failed flush
    // or fsync.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!temporary_.empty()) {
        ok = ok && std::rename(temporary_.c_str(), target_.c_str()) == 0;
        if (!ok) {
            // On any failure the temporary file is deleted and the target keeps its old bytes.
            std::remove(temporary_.c_str());
        }
        temporary_.clear();
        target_.clear();
    }
    return ok;
}

int64_t PlatformFile::read(void* buffer, size_t size) {
    if (file_ == nullptr) {
        return -1;
    }
    if (size == 0) {
        return 0;
    }
    const size_t n = std::fread(buffer, 1, size, file_);
    // A short count with no error flag is the end of the file and is returned as is; clearerr lets
    // later reads try again after a failure.
    if (n < size && std::ferror(file_)) {
        std::clearerr(file_);
        return -1;
    }
    return static_cast<int64_t>(n);
}

int64_t PlatformFile::write(const void* buffer, size_t size) {
    if (file_ == nullptr) {
        return -1;
    }
    if (size == 0) {
        return 0;
    }
    const size_t n = std::fwrite(buffer, 1, size, file_);
    return n < size ? -1 : static_cast<int64_t>(n);
}

bool PlatformFile::seek(uint64_t offsetFromStart) {
    return file_ != nullptr && std::fseek(file_, static_cast<long>(offsetFromStart), SEEK_SET) == 0;
}

int64_t PlatformFile::position() {
    return file_ != nullptr ? std::ftell(file_) : -1;
}

int64_t PlatformFile::length() {
    if (file_ == nullptr) {
        return -1;
    }
    const long here = std::ftell(file_);
    // The current position is saved, the end is measured, and the old position is restored, so a
    // caller's position is unchanged.
    if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) {
        return -1;
    }
    const long end = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return end;
}

void PlatformFile::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // A replacement that was never committed is dropped here, including from the destructor, and
    // the target is left untouched.
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
        temporary_.clear();
        target_.clear();
    }
}

bool appendText(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

bool makeFolder(const std::string& path) {
    return mkdir(path.c_str(), 0755) == 0;
}

bool fileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace ch
