#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "world/game_object.h"

namespace ch {

// Attribute slots of an actor that the game names.
namespace Attribute {
constexpr int16_t Health = 0;
constexpr int16_t SecondCounter = 1;
constexpr int16_t MaxHealth = 2;
constexpr int16_t SecondMax = 3;
constexpr int16_t Keys = 10;
constexpr size_t kSlots = 15;
}  // namespace Attribute

// Attribute numbers that the player's give takes for something other than an attribute slot.
namespace Give {
constexpr int16_t GainWeapon = 50;
constexpr int16_t Ammunition = 60;
constexpr int16_t Score = 99;
constexpr int16_t ShiftX = 100;
constexpr int16_t ShiftXToo = 101;
constexpr int16_t ShiftZ = 102;
constexpr int16_t LevelExit = 1000;  // ends the level instead of changing the player
}  // namespace Give

// An object that moves with the actor movement (kind 5): the base of the player and the monsters. An
// object of this kind by itself is not moved by the level build and ignores act.
class ActorObject : public GameObject {
  public:
    // Radius 238, step 0, command word 0 and the placement's actor mark 3.
    ActorObject(LevelServices& services, ObjectDefinition& definition);

    // Tail: move speed (int32), heading (int16, brought into 0..359), turn rate (int16).
    void readTail(std::istream& tail) override;
    // A turn rate outside 0..359 degrees per tick.
    std::string tailFault() const override;
    void act(uint32_t& /*word*/, GameObject* /*actor*/) override {}
    // Launches a clone of the projectile with code projectileCode, aimed at the first object of the target
    // kind ahead; its damage, or 0 when nothing was launched.
    virtual int16_t fire(uint8_t projectileCode, ObjectKind target);
    // Launches a clone of the projectile at the heading with pitch 0, unaimed and without jitter (the
    // burst of a dying stationary monster).
    void burstFire(uint8_t projectileCode, int16_t heading);
    // Where shots leave from: the placement, raised by the weapon height offset.
    Placement launchRecord() const;

    // One tick of movement by the command word, whose movement bits it clears: bobbing, the turn and move
    // ramps, turning, drifting in the last direction and the sub-stepped moves. True when x or z changed.
    bool moveByCommand();

    std::array<int16_t, 3> unusedActorFields{};
    int16_t isPlayer = 0;      // selects the footprint and the climbing limit
    int16_t bobAmplitude = 0;  // player 20
    std::array<int16_t, Attribute::kSlots> attributes{};
    int16_t turnAmount = 0;  // degrees turned this tick
    int16_t moveAmount = 0;  // distance moved this tick
    int16_t bobPhase = 1;
    std::array<int16_t, 2> clearedMoveFields{};
    int32_t moveRamp = 0;  // 0..250
    int32_t turnRamp = 0;  // 0..250
    int16_t rampMark = 1;
    uint32_t lastMovingCommand = 0;
    int32_t aimCone = 90;  // degrees; the player 30
    uint8_t ownCode = 0;   // written into the actor layer where the actor stands
    uint8_t spaceMark = kSpaceCode;
    std::array<int16_t, 2> buildFields{};  // written by the level build, not read
    int16_t weaponHeightOffset = 0;        // the player -100

    // The actor's cell of the actor layer, where it stands now: given up, and taken under its own code.
    void vacateCell();
    void occupyCell();

  protected:
    // One move with collision straight to (x, z), with the bookkeeping of one sub-step.
    void moveToPoint(int32_t x, int32_t z);

  private:
    // Three steps of a quarter of m each along the heading (sideways: at right angles to it).
    void subSteppedMove(int32_t m, bool sideways);
    // Where the eyes rest at the current position: -(highest floor under the footprint) - eye allowance.
    int32_t standingLevel() const;
    // How high the eyes are above the floor: the height, or a quarter of it when wading or crouching.
    int32_t eyeAllowance() const;
    int32_t climbLimit() const;
    // The halves of a sub-step around the move itself: leaving the cell, then entering the new one,
    // falling towards its standing level (levelBefore is the level before the move).
    void leaveCell();
    void enterCell(int32_t levelBefore);
};

}  // namespace ch
