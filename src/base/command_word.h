#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace ch {

// Bits of the command word, the one input the game logic sees.
namespace Command {
constexpr uint32_t TurnLeft = 0x00000004;
constexpr uint32_t TurnRight = 0x00000008;
constexpr uint32_t MouseForward = 0x00000010;
constexpr uint32_t Back = 0x00000020;
constexpr uint32_t Pause = 0x00000100;
constexpr uint32_t Fire = 0x00000200;
constexpr uint32_t Forward = 0x00000400;
constexpr uint32_t Use = 0x00000800;
constexpr uint32_t Run = 0x00002000;
constexpr uint32_t Escape = 0x00004000;
constexpr uint32_t Help = 0x00008000;
constexpr uint32_t ViewSmaller = 0x00010000;
constexpr uint32_t ViewLarger = 0x00020000;
constexpr uint32_t Hit = 0x00040000;
constexpr uint32_t StrafeLeft = 0x00080000;
constexpr uint32_t StrafeRight = 0x00100000;
constexpr uint32_t SelectWeapon = 0x00400000;  // plus the weapon number in the low bits
constexpr uint32_t MapView = 0x02000000;
constexpr uint32_t PitchUp = 0x08000000;
constexpr uint32_t PitchDown = 0x10000000;
constexpr uint32_t Recentre = 0x20000000;
constexpr uint32_t MouseActivity = 0x40000000;
constexpr uint32_t Restart = 0x80000000;
}  // namespace Command

// The input state kept between reads: the run state, the mouse movement values left for the player,
// the double-click flag and the edge state of the keys read on release.
struct InputState {
    int32_t runState = 0;  // 0 walking, 2 Shift held, 1 Caps Lock on
    int32_t mouseDX = 0;   // scaled cursor displacement, positive = left
    int32_t mouseDY = 0;   // positive = forward
    int32_t mouseTurn = 0;
    int32_t mouseSpeed = 0;
    int32_t rightDoubleClick = 0;
    int32_t lastRightReleaseTick = 0;
    std::array<uint8_t, 256> keySeenDown{};

    // What the keys reach beyond the word: the health cheat ("S" and "2") and the frame-rate display ("D").
    std::function<void()> onHealthCheat;
    std::function<void()> onFrameRateDisplay;
};

}  // namespace ch
