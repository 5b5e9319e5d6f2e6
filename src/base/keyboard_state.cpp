/*
 * Turns key events into four 256-entry byte tables indexed by key number, which the query members
 * read. A query of the asynchronous view consumes the remembered press.
 */
#include "base/keyboard_state.h"

#include <algorithm>

namespace ch {

void KeyboardState::keyDown(uint8_t key, bool repeat) {
    threadDown_[key] = 1;
    // An auto-repeat of a key already held refreshes only threadDown_, so it is neither a new
    // press nor a flip of the toggle.
    if (repeat && down_[key]) {
        return;
    }
    down_[key] = 1;
    pressedSinceQuery_[key] = 1;
    toggled_[key] ^= 1;
}

void KeyboardState::keyUp(uint8_t key) {
    down_[key] = 0;
    threadDown_[key] = 0;
}

bool KeyboardState::asyncKeyState(uint8_t key) {
    const bool result = down_[key] != 0 || pressedSinceQuery_[key] != 0;
    pressedSinceQuery_[key] = 0;
    return result;
}

void KeyboardState::clearThreadState() {
    threadDown_.fill(0);
    toggled_.fill(0);
}

void KeyboardState::releaseAll() {
    down_.fill(0);
    pressedSinceQuery_.fill(0);
    threadDown_.fill(0);
}

bool KeyboardState::anyDown() const {
    return std::any_of(down_.begin(), down_.end(), [](uint8_t v) { return v != 0; });
}

}  // namespace ch
