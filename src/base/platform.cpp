/*
 * Shared Platform behaviour that every back-end inherits: a message queue, key and cursor state, a
 * show/hide counter for the cursor and a per-user lock file held through an open descriptor.
 * Back-ends call inputKey, inputMouseMotion and inputButton from their pumpEvents; these update
 * keyboard_ and cursor_ and post messages. peekMessage and getMessage then hand those messages to
 * the game for dispatchMessage. Every state query pumps first, so it sees input that arrived since
 * the previous call.
 */
#include "base/platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/keys.h"

namespace ch {

Platform::~Platform() {
    // Closing the descriptor releases the flock taken in acquireSingleInstance, so the next copy
    // can start.
    if (instanceLockFd_ >= 0) {
        close(instanceLockFd_);
    }
}

bool Platform::peekMessage(Message& out, bool remove) {
    pumpEvents();
    if (queue_.empty()) {
        return false;
    }
    out = queue_.front();
    if (remove) {
        queue_.pop_front();
    }
    return true;
}

void Platform::getMessage(Message& out) {
    // Each round blocks in the back-end until something may be new, then pumps again through
    // peekMessage; it returns only once a message has been taken.
    while (!peekMessage(out, true)) {
        waitForEvents();
    }
}

void Platform::postMessage(const Message& message) {
    queue_.push_back(message);
}

int32_t Platform::dispatchMessage(const Message& message) {
    return handler_ != nullptr ? handler_->windowProc(message) : 0;
}

bool Platform::asyncKeyState(uint8_t key) {
    pumpEvents();
    return keyboard_.asyncKeyState(key);
}

bool Platform::keyActive(uint8_t key) {
    pumpEvents();
    return keyboard_.isActive(key);
}

CursorPoint Platform::cursorPos() {
    pumpEvents();
    return cursor_;
}

int32_t Platform::showCursor(bool show) {
    // Only a crossing of zero reaches the back-end. From 0, hide gives -1 and hides the cursor; a
    // second hide gives -2 with no call; one show then gives -1, and the cursor is still hidden.
    const bool wasVisible = cursorVisible();
    cursorCounter_ += show ? 1 : -1;
    if (cursorVisible() != wasVisible) {
        cursorVisibilityChanged(cursorVisible());
    }
    return cursorCounter_;
}

void Platform::setMouseCapture(bool captured) {
    if (captured != mouseCaptured_) {
        mouseCaptured_ = captured;
        mouseCaptureChanged(captured);
    }
}

std::string Platform::userRuntimeFolder() {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    // Only an absolute path to an existing folder counts; a relative or stale value falls back to
    // the per-user /tmp name.
    if (folder == nullptr || folder[0] != '/' || stat(folder, &info) != 0 || !S_ISDIR(info.st_mode)) {
        return {};
    }
    return folder;
}

std::string Platform::instanceLockPath() {
    std::string folder = userRuntimeFolder();
    if (folder.empty()) {
        return "/tmp/cinderhold-" + std::to_string(getuid()) + ".lock";
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder + "cinderhold.lock";
}

bool Platform::acquireSingleInstance() {
    // A second call while the lock is held succeeds without opening the file again.
    if (instanceLockFd_ >= 0) {
        return true;
    }
    // Never through a link: in a shared folder such as /tmp the name could point anywhere.
    const std::string lockPath = instanceLockPath();
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // Without a lock file (a read-only folder) there is nothing to coordinate on; let this copy run.
        return true;
    }
    // Non-blocking, so a held lock fails at once instead of waiting for the other copy to exit; on
    // success the descriptor kept open holds the lock.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    instanceLockFd_ = fd;
    return true;
}

uint64_t Platform::totalPhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 when it cannot tell, and 0 then stands for an unknown size.
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

void Platform::inputKey(uint8_t key, bool down, bool repeat) {
    // Keys pressed with Alt held arrive as system keys, so Alt shortcuts never reach the game's keys.
    const bool system = key == Key::Alt || keyboard_.isDown(Key::Alt);
    if (down) {
        keyboard_.keyDown(key, repeat);
        postMessage(system ? MessageType::SysKeyDown : MessageType::KeyDown, key);
    } else {
        keyboard_.keyUp(key);
        postMessage(system ? MessageType::SysKeyUp : MessageType::KeyUp, key);
    }
}

void Platform::inputMouseMotion(int32_t dx, int32_t dy) {
    // The cursor is the plain sum of relative motions, with no clamp to any window size.
    cursor_.x += dx;
    cursor_.y += dy;
    postMessage(MessageType::MouseMove);
}

void Platform::inputButton(bool left, bool down) {
    const uint8_t key = left ? Key::LeftButton : Key::RightButton;
    if (down) {
        // Buttons are kept as keys, so asyncKeyState and keyActive answer for them too.
        keyboard_.keyDown(key);
    } else {
        keyboard_.keyUp(key);
    }
    const MessageType type = left ? (down ? MessageType::LeftDown : MessageType::LeftUp)
                                  : (down ? MessageType::RightDown : MessageType::RightUp);
    postMessage(type);
}

}  // namespace ch
