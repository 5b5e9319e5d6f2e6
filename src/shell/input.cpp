/*
 * Turns the keyboard and mouse into the command word a level tick acts on. readMouseMovement
 * stores the scaled cursor displacement in the input state, and the next readCommand turns it into
 * turn, strafe, move and pitch bits before adding the keys. The same state carries the run mode,
 * which changes what the right button does, the per-key release flags and the right double-click
 * flag.
 */
#include "shell/input.h"

#include <algorithm>
#include <cstdlib>

#include "base/keys.h"
#include "shell/game.h"
#include "shell/window.h"

namespace ch {

namespace {

constexpr uint32_t kSystemTickMs = 55;
constexpr uint32_t kWaitForReleaseMs = 3000;

double scaleX(const Game& game) {
    return game.canvas ? game.canvas->ScaleX : 1.0;
}
double scaleY(const Game& game) {
    return game.canvas ? game.canvas->ScaleY : 1.0;
}

// The mouse part of the command word.
uint32_t mouseCommand(Game& game) {
    Platform& platform = game.platform;
    InputState& in = game.input;
    uint32_t bits = 0;
    // Clamped to ±256 before narrowing, so the int16 values cannot wrap.
    auto a = static_cast<int16_t>(std::clamp(in.mouseDX, -256, 256));
    auto b = static_cast<int16_t>(std::clamp(in.mouseDY, -256, 256));
    const bool left = platform.asyncKeyState(Key::LeftButton);
    const bool right = platform.asyncKeyState(Key::RightButton);
    const bool alt = platform.asyncKeyState(Key::Alt);

    // Alt strafes; the right button while walking pitches when vertical movement is larger, and
    // otherwise, without Alt, sets no turn or strafe bit.
    if (alt || (in.runState == 0 && right)) {
        if (std::abs(a) < std::abs(b) && in.runState == 0 && right) {
            // The right button held while walking turns vertical mouse movement into view pitch.
            if (b > 0) {
                game.state.pitchUp(b);
            } else if (b < 0) {
                game.state.pitchDown(static_cast<int16_t>(-b));
            }
            a = 0;
            b = 0;
        } else if (alt) {
            if (a > 0) {
                bits |= Command::StrafeLeft;
            } else if (a < 0) {
                bits |= Command::StrafeRight;
            }
            // Speed is eight per unit up to 270: a of 20 gives 160.
            in.mouseSpeed = std::min(static_cast<int32_t>(std::abs(a) * 8.0), 270);
        }
    } else {
        if (a > 0) {
            bits |= Command::TurnLeft;
        } else if (a < 0) {
            bits |= Command::TurnRight;
        }
        int32_t t = std::abs(a);
        if (t != 0) {
            // A quarter of the movement, rounded: a of 10 gives 3; anything from 70 up reaches the
            // cap of 18.
            t = static_cast<int32_t>(t / 4.0 + 0.5);
        }
        t = std::min(t, 18);
        in.mouseTurn = t;
        // The turn amount replaces a, so a horizontal movement that rounds to 0 sets no activity
        // by itself.
        a = static_cast<int16_t>(t);
        if (b > 0) {
            bits |= Command::MouseForward;
        } else if (b < 0) {
            bits |= Command::Back;
        }
        in.mouseSpeed = std::min(static_cast<int32_t>(std::abs(b) * 8.0), 470);
    }
    if (left) {
        bits |= Command::Fire;
    }
    // Running with the right button held moves forward at the fixed speed 150, over any speed set
    // above.
    if (right && in.runState != 0) {
        bits |= Command::MouseForward;
        in.mouseSpeed = 150;
    }
    if (a != 0 || b != 0 || right) {
        bits |= Command::MouseActivity;
    }
    if (in.rightDoubleClick != 0) {
        in.rightDoubleClick = 0;
        bits |= Command::Recentre;
    }
    return bits;
}

}  // namespace

RawMouseMovement readMouseMovement(Game& game, int32_t cx, int32_t cy) {
    Platform& platform = game.platform;
    InputState& in = game.input;
    const CursorPoint p = platform.cursorPos();
    const double factor = game.settings.mouseFactor();

    // Nonzero movement is divided by the canvas scale and pushed away from zero by 5.5
    // horizontally and 1 vertically, then truncated: hx 10 at scale 2 gives 10; vy -4 at scale 2
    // gives -3.
    const auto hx = static_cast<int32_t>((cx - p.x) * factor);
    if (hx < 0) {
        in.mouseDX = static_cast<int32_t>(hx / scaleX(game) - 0.5 - 5.0);
    } else if (hx > 0) {
        in.mouseDX = static_cast<int32_t>(hx / scaleX(game) + 0.5 + 5.0);
    } else {
        in.mouseDX = 0;
    }
    const auto vy = static_cast<int32_t>((cy - p.y) * factor);
    if (vy < 0) {
        in.mouseDY = static_cast<int32_t>(vy / scaleY(game) - 1.0);
    } else if (vy > 0) {
        in.mouseDY = static_cast<int32_t>(vy / scaleY(game) + 1.0);
    } else {
        in.mouseDY = 0;
    }
    // Putting the cursor back makes each read measure only the movement since the previous one.
    platform.setCursorPos(cx, cy);
    return {hx, vy};
}

uint32_t readCommand(Game& game) {
    Platform& platform = game.platform;
    InputState& in = game.input;
    uint32_t word = mouseCommand(game);

    const bool s = platform.asyncKeyState(Key::letter('S'));
    // Digits are checked from 0 up, so the lowest one held wins. Without S the selection is
    // returned alone, dropping the mouse bits; with S, 2 calls the health callback and only the
    // mouse bits come back.
    for (int n = 0; n <= 9; ++n) {
        if (platform.asyncKeyState(Key::digit(n))) {
            if (!s) {
                return Command::SelectWeapon + static_cast<uint32_t>(n);
            }
            if (n == 2 && in.onHealthCheat) {
                in.onHealthCheat();
            }
            return word;
        }
    }
    if (platform.asyncKeyState(Key::Comma)) {
        word |= Command::StrafeLeft;
    }
    if (platform.asyncKeyState(Key::Period)) {
        word |= Command::StrafeRight;
    }
    if (platform.asyncKeyState(Key::Alt)) {
        if (platform.asyncKeyState(Key::Left)) {
            word |= Command::StrafeLeft;
        }
        if (platform.asyncKeyState(Key::Right)) {
            word |= Command::StrafeRight;
        }
    } else {
        if (platform.asyncKeyState(Key::Left)) {
            word |= Command::TurnLeft;
        }
        if (platform.asyncKeyState(Key::Right)) {
            word |= Command::TurnRight;
        }
    }
    if (platform.asyncKeyState(Key::Up)) {
        word |= Command::Forward;
    }
    if (platform.asyncKeyState(Key::Down)) {
        word |= Command::Back;
    }
    if (platform.asyncKeyState(Key::Control)) {
        word |= Command::Fire;
    }
    if (platform.keyActive(Key::Enter)) {
        word |= Command::Use;
    }
    if (platform.asyncKeyState(Key::PageUp)) {
        word |= Command::PitchUp;
    }
    if (platform.asyncKeyState(Key::PageDown)) {
        word |= Command::PitchDown;
    }
    if (platform.asyncKeyState(Key::Home)) {
        word |= Command::Recentre;
    }
    // Shift sets runState 2 and CapsLock 1, CapsLock winning when both are active; otherwise
    // runState goes back to 0, the walking mode mouseCommand reads.
    if (platform.asyncKeyState(Key::Shift) || platform.keyActive(Key::CapsLock)) {
        word |= Command::Run;
        if (platform.keyActive(Key::Shift)) {
            in.runState = 2;
        }
        if (platform.keyActive(Key::CapsLock)) {
            in.runState = 1;
        }
    } else {
        in.runState = 0;
    }
    if (platform.keyActive(Key::Escape)) {
        word |= Command::Escape;
    }
    if (keyReleased(game, Key::NumpadAdd) == 1 || keyReleased(game, Key::EqualsPlus) == 1) {
        word |= Command::ViewLarger;
    }
    if (keyReleased(game, Key::NumpadSubtract) == 1 || keyReleased(game, Key::Minus) == 1) {
        word |= Command::ViewSmaller;
    }
    if (platform.asyncKeyState(Key::letter('D')) && in.onFrameRateDisplay) {
        in.onFrameRateDisplay();
    }
    if (platform.asyncKeyState(Key::letter('R'))) {
        word |= Command::Restart;
    }
    if (platform.asyncKeyState(Key::F1)) {
        word |= Command::Help;
    }
    if (platform.asyncKeyState(Key::letter('P'))) {
        word |= Command::Pause;
    }
    return word;
}

int32_t keyReleased(Game& game, uint8_t key) {
    // One flag per key: calls with the key down, down, up give 0, 0, 1, and a further up call
    // gives 0.
    uint8_t& seen = game.input.keySeenDown[key];
    if (game.platform.asyncKeyState(key)) {
        seen = 1;
        return 0;
    }
    if (seen != 0) {
        seen = 0;
        return 1;
    }
    return 0;
}

uint32_t waitForRelease(Game& game) {
    Platform& platform = game.platform;
    platform.clearKeyboardState();
    // A quit command arriving while this wait pumps messages is only noted; the main loop carries it out.
    GameApp* app = game.app;
    // The previous flag is restored afterwards, so a wait inside a step leaves the step still
    // marked.
    const bool wasInside = app != nullptr && app->insideStep();
    if (app != nullptr) {
        app->setInsideStep(true);
    }
    Stopwatch watch;
    watch.start(platform);
    uint32_t seen = 0;
    for (;;) {
        const uint32_t word = readCommand(game);
        seen |= word;
        // A digit held makes readCommand return a nonzero selection word, so it keeps the wait
        // going like any other key.
        if (word == 0 || (word & Command::MouseActivity) != 0) {
            break;
        }
        Message message;
        if (platform.peekMessage(message, true)) {
            platform.dispatchMessage(message);
        }
        if (watch.elapsedMs(platform) > kWaitForReleaseMs) {
            break;
        }
    }
    watch.stop(platform);
    if (app != nullptr) {
        app->setInsideStep(wasInside);
    }
    return seen;
}

void rightButtonReleased(Game& game) {
    InputState& in = game.input;
    const auto tick = static_cast<int32_t>(game.platform.upTimeMs() / kSystemTickMs);
    // Releases at 1000 and 2000 ms fall on ticks 18 and 36, 18 apart, a double click; at 1000 and
    // 2200 ms, ticks 18 and 40, they are not.
    if (tick - in.lastRightReleaseTick < 20) {
        in.rightDoubleClick = 1;
    }
    in.lastRightReleaseTick = tick;
}

}  // namespace ch
