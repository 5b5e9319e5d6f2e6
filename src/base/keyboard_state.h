#pragma once

#include <array>
#include <cstdint>

namespace ch {

// The two views of the keyboard the game reads, kept from key events by either platform back-end.
//
// The asynchronous view answers "down now, or pressed since this key was last asked about", so a tap
// shorter than a frame is never lost. The per-thread view answers "down, or toggled on", where the
// toggle of a key flips at every press; clearing it zeroes every key and every toggle, which is how the
// game forgets Enter and Esc after acting on them.
class KeyboardState {
  public:
    // A key went down. Repeats of a held key refresh the per-thread down state but are not presses.
    void keyDown(uint8_t key, bool repeat = false);
    void keyUp(uint8_t key);

    // Down now or pressed since the previous query of this key; the query forgets the press.
    bool asyncKeyState(uint8_t key);
    // Down now, without touching the remembered press.
    bool isDown(uint8_t key) const { return down_[key] != 0; }
    // Down (as the per-thread state saw it) or toggled on.
    bool isActive(uint8_t key) const { return threadDown_[key] != 0 || toggled_[key] != 0; }
    bool isToggled(uint8_t key) const { return toggled_[key] != 0; }
    // Zeroes all 256 per-thread key states and toggles.
    void clearThreadState();
    // Forgets everything, as when the window loses the keyboard.
    void releaseAll();
    bool anyDown() const;

  private:
    std::array<uint8_t, 256> down_{};
    std::array<uint8_t, 256> pressedSinceQuery_{};
    std::array<uint8_t, 256> threadDown_{};
    std::array<uint8_t, 256> toggled_{};
};

}  // namespace ch
