#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace ch {

class AngleTables;
class BlockAllocator;
class ErrorLog;
class ResourceArchive;
class ShadingTables;
class TimedActionScheduler;
class PlayerObject;
class WeaponObject;
class World;
struct FrameBuffer;
struct GameState;

// The view settings a level may override in its "Game Ini" section; the world resets them before reading.
struct ViewSettings {
    int32_t maxLenTrace = 64;  // longest ray of the visibility pass, in cells
    int32_t lightEdge = 512;   // depth up to which faces are fully lit
    int32_t lightStep = 384;   // depth per light level beyond it
};

// Where the next launched projectile's aim wobbles: pitch cycles -1, 0, 1 and heading -1, 0, 1, 0.
struct ProjectileJitter {
    int16_t pitchIndex = 0;    // modulo 3
    int16_t headingIndex = 0;  // modulo 4
};

// The status panel's number displays as the objects reach them; empty until a panel is attached.
struct StatusPanelHooks {
    std::function<void(int16_t health)> setHealth;
    std::function<void(int16_t ammo)> setAmmo;
};

// What the level and its objects reach of the running game: the game context hands this out so that the
// world and the objects depend on these pieces only, not on the whole game.
struct LevelServices {
    TimedActionScheduler& scheduler;
    const AngleTables& angles;
    const ErrorLog& log;
    BlockAllocator& blocks;
    FrameBuffer& frame;  // the display's pixel format, for pictures loaded during play
    GameState& state;    // monster count, kill count, the last-level flag
    ResourceArchive* archive = nullptr;
    ShadingTables* shading = nullptr;
    World* world = nullptr;  // the current world while a level runs
    ViewSettings view{};
    // The weapon of each weapon slot, entered by the weapon objects as they are created.
    std::array<WeaponObject*, 10> weapons{};
    PlayerObject* player = nullptr;  // the player of the running level, registered at its construction
    ProjectileJitter jitter{};
    StatusPanelHooks statusPanel{};
};

}  // namespace ch
