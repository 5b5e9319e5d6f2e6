/*
 * Test back-end with a virtual clock, a time-ordered script of input events and captured message
 * boxes. Reading the clock moves it by clockStep_ and sleeping moves it by the asked time.
 * pumpEvents applies every scripted event whose time has come through the base class's input
 * helpers, so messages appear only as virtual time passes. When getMessage finds nothing,
 * waitForEvents jumps the clock to the next scripted event.
 */
#include "base/platform_headless.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace ch {

std::string HeadlessPlatform::userRuntimeFolder() {
    if (runtimeFolder_) {
        return *runtimeFolder_;
    }
    const size_t slash = executablePath_.find_last_of('/');
    // With no slash the current folder stands in; otherwise the folder keeps its trailing slash,
    // so "/opt/game/bin" gives "/opt/game/".
    return slash == std::string::npos ? "." : executablePath_.substr(0, slash + 1);
}

HeadlessPlatform::HeadlessPlatform(std::string executablePath, uint64_t physicalMemory)
    : executablePath_(std::move(executablePath)), physicalMemory_(physicalMemory) {}

uint32_t HeadlessPlatform::clockMs() {
    now_ += clockStep_;
    return now_;
}

uint32_t HeadlessPlatform::upTimeMs() {
    // Both clocks read the same counter, so every up-time read also moves clockMs.
    return clockMs();
}

void HeadlessPlatform::sleepMs(uint32_t ms) {
    now_ += ms;
}

void HeadlessPlatform::messageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon,
                                  bool ownedByWindow) {
    boxes_.push_back({text, caption, icon, ownedByWindow});
}

bool HeadlessPlatform::createWindow(const std::string& title, MessageHandler* handler) {
    if (refuseWindows_) {
        return false;
    }
    window_ = true;
    windowTitle_ = title;
    setMessageHandler(handler);
    // Dispatched at once while the handler is set; FocusGained only waits in the queue.
    dispatchMessage({MessageType::Create, 0, 0});
    // A new window on a desktop without other programs gets the focus at once.
    postMessage(MessageType::FocusGained);
    return true;
}

void HeadlessPlatform::destroyWindow() {
    if (!window_) {
        return;
    }
    // The handler still receives Destroy before it is unregistered.
    dispatchMessage({MessageType::Destroy, 0, 0});
    window_ = false;
    setMouseCapture(false);
    setMessageHandler(nullptr);
}

void HeadlessPlatform::schedule(uint32_t atMs, const InputEvent& event) {
    // upper_bound places the new event after any already scheduled for the same time, so equal
    // times keep their scheduling order.
    const auto at = std::upper_bound(script_.begin(), script_.end(), atMs,
                                     [](uint32_t t, const Scheduled& s) { return t < s.atMs; });
    script_.insert(at, Scheduled{atMs, event});
}

void HeadlessPlatform::pumpEvents() {
    size_t due = 0;
    while (due < script_.size() && script_[due].atMs <= now_) {
        apply(script_[due].event);
        ++due;
    }
    // Erasing once after the loop keeps the indices stable while the due events are applied.
    script_.erase(script_.begin(), script_.begin() + static_cast<std::ptrdiff_t>(due));
}

void HeadlessPlatform::waitForEvents() {
    if (script_.empty()) {
        // Without this, getMessage would loop forever on an empty script.
        throw std::logic_error("headless platform: waiting for a message that the script never sends");
    }
    // std::max keeps the clock from moving back when the first event is already due.
    now_ = std::max(now_, script_.front().atMs);
}

void HeadlessPlatform::apply(const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::Kind::KeyDown:
            inputKey(event.key, true);
            break;
        case InputEvent::Kind::KeyUp:
            inputKey(event.key, false);
            break;
        case InputEvent::Kind::MouseMotion:
            inputMouseMotion(event.dx, event.dy);
            break;
        case InputEvent::Kind::ButtonDown:
            inputButton(event.left, true);
            break;
        case InputEvent::Kind::ButtonUp:
            inputButton(event.left, false);
            break;
        case InputEvent::Kind::FocusLost:
            keyboard_.releaseAll();
            postMessage(MessageType::FocusLost);
            break;
        case InputEvent::Kind::FocusGained:
            postMessage(MessageType::FocusGained);
            break;
        case InputEvent::Kind::Close:
            // Closing the window asks for the same quit command as F12.
            postMessage(MessageType::Command, 1);
            break;
    }
}

}  // namespace ch
