#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace ch {

class AngleTables;
class BlockAllocator;
class ErrorLog;
class ResourceArchive;
class ScreenCanvas;
class ShadingTables;
class SoundCache;
class SoundClip;
class TimedActionScheduler;
class PlayerObject;
class WeaponObject;
class World;
struct Camera;
struct FrameBuffer;
struct GameState;
struct InputState;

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

// What the objects report to the status panel of the running level. The panel implements it; the
// objects reach it through LevelServices::panel, which is empty while no panel exists.
class StatusPanelPort {
  public:
    virtual ~StatusPanelPort() = default;
    virtual void setMessage(std::string_view text) = 0;
    virtual void setHealth(int16_t value) = 0;
    virtual void setAmmo(int16_t value) = 0;
    virtual void setMaxHealth(int16_t value) = 0;
    virtual void setMaxAmmo(int16_t value) = 0;
    virtual void setKeys(int16_t value) = 0;
    // The two counters the panel keeps without showing them: the score and the weapon slot last taken.
    virtual void setFirstCounter(int16_t value) = 0;
    virtual void setSecondCounter(int16_t value) = 0;
    // A hit that hurt the player came from this world heading (degrees); only an extra shows it.
    virtual void hitFrom(int16_t /*heading*/) {}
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
    StatusPanelPort* panel = nullptr;
    // The mouse movement values the player's movement takes (and clears); empty in tools without input.
    InputState* input = nullptr;
    // Where the weapon in hand and the aiming mark are drawn: the canvas and the camera of the last
    // rendered frame. Empty outside a running level.
    ScreenCanvas* canvas = nullptr;
    const Camera* camera = nullptr;
    // Where the objects get their sound objects; empty in tools and tests that run levels without sound.
    SoundCache* sounds = nullptr;

    // A new sound object of the named sound, for the object that asks; none when the name is empty or the
    // level runs without a sound cache.
    std::unique_ptr<SoundClip> requestSound(std::string_view name) const;
};

}  // namespace ch
