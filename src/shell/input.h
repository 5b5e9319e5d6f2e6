#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "base/command_word.h"

namespace ch {

class Game;

// The raw mouse movement of one read: the cursor's distance from the window centre times the mouse factor.
struct RawMouseMovement {
    int32_t horizontal = 0;
    int32_t vertical = 0;
};

// Reads the cursor's displacement from the window centre (cx, cy) into mouseDX and mouseDY, puts the
// cursor back to the centre and returns the raw movement.
RawMouseMovement readMouseMovement(Game& game, int32_t cx, int32_t cy);
// Builds the command word from the keyboard and the last mouse movement.
uint32_t readCommand(Game& game);
// 1 once when the key has gone from down to up since the previous call, else 0.
int32_t keyReleased(Game& game, uint8_t key);
// Waits until no key or button is held (mouse movement ends the wait at once), at most 3000 ms, pumping
// window messages meanwhile. Returns every command bit seen while waiting (the menu reads Shift held on
// after Enter from it).
uint32_t waitForRelease(Game& game);
// Called by the window on every release of the right button: two releases less than 20 system ticks
// apart ask for the view to be re-centred.
void rightButtonReleased(Game& game);

}  // namespace ch
