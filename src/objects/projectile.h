#pragma once

#include <cstdint>
#include <istream>

#include "world/game_object.h"

namespace ch {

class World;

// A projectile prototype (kind 8): firing clones it into a free code. Its flic is the flight animation,
// its sound the explosion, and its placement's step the speed per tick (negative: forwards).
class ProjectileObject : public GameObject {
  public:
    using GameObject::GameObject;

    static constexpr uint32_t kFlightMs = kEveryPassMs;
    static constexpr int32_t kLongRange = 32000;

    // Tail: speed (int32, kept negated), an unused int16, blood flic, damage (int16; negative: it may
    // hit actors of the shooter's kind, kept positive), explosion flic.
    void readTail(std::istream& tail) override;
    void act(uint32_t& /*word*/, GameObject* /*actor*/) override {}

    // A flying copy of this prototype in a free code of the world, not yet launched; null when every code
    // is taken. It shares the prototype's pictures and plays a duplicate of its sound.
    ProjectileObject* cloneIntoFreeCode(World& world) const;
    // Sends the clone off from the record's position, heading and pitch, fired by the shooter.
    void launch(const Placement& record, GameObject* shooter);
    // One run of the flight: up to speed / (cell side / 8) sub-steps, or one frame of the end flic.
    void fly();
    // The speed per tick, in world units.
    int32_t speed() const { return -placement.step; }

    int16_t flightOffsetX = 0;
    int16_t flightOffsetY = 0;
    int16_t exploded = 0;  // 0 flying, 1 ending
    int16_t unusedTailValue = 0;
    int16_t damage = 0;
    int16_t halfDamage = 0;
    uint8_t spaceMark = kSpaceCode;
    GameObject* shooter = nullptr;
    Flic* bloodFlic = nullptr;      // on hitting the player or a monster that can be killed
    Flic* explosionFlic = nullptr;  // on hitting anything else
    Flic* endFlic = nullptr;        // the one of the two being played
    uint32_t hitsOwnKind = 0;

  private:
    // The shot ends where it is: the explosion flic plays with the sound.
    void explode();
    // The clone is done: its code may be taken again.
    void vanish();
    // The actors at the position and four points around it; true when one took the hit.
    bool hitActors(const Placement& at, const GameObject& floor);
};

}  // namespace ch
