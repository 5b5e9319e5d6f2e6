#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "objects/game_object.h"
#include "objects/level_objects.h"
#include "pixels/image.h"

namespace ch {

class World;

// Something the player picks up from the thing layer (kind 3): an attribute number and an amount for the
// player's give, and the message shown when it is taken.
class ItemObject : public GameObject {
  public:
    static constexpr size_t kMessageLimit = 39;

    using GameObject::GameObject;

    // Tail: attribute (int16), amount (int16), then the rest of the line as the message.
    void readTail(std::istream& tail) override;
    // Taken by the player: shows the message and plays the sound; non-zero when the item leaves the map.
    virtual int32_t pickUp();
    // A shot passing through: a harmful item lying low is destroyed and stops it; anything else lets it
    // pass.
    void act(uint32_t& word, GameObject* actor) override;

    int16_t attribute = 0;
    int16_t amount = 0;
    std::string message;
};

namespace WeaponState {
constexpr int16_t Hidden = 0;
constexpr int16_t Ready = 1;
constexpr int16_t Raising = 2;
constexpr int16_t Lowering = 3;
constexpr int16_t Firing = 4;
}  // namespace WeaponState

// A weapon the player can carry (kind 10): its flic is the weapon in the player's hands, its sound the
// firing sound, and it launches the projectile whose code is '0' plus its slot.
class WeaponObject : public ItemObject {
  public:
    static constexpr int16_t kSlots = 10;

    using ItemObject::ItemObject;
    ~WeaponObject() override;

    // Tail: weapon slot (int16, 0..9), fire frame (int16), then the item tail. The weapon then enters
    // itself in the weapon table at its slot.
    void readTail(std::istream& tail) override;
    // A weapon slot outside 0..9.
    std::string tailFault() const override;
    // The weapon in hand and the aiming mark, drawn over the view on drawing ticks.
    void drawOverlay() override;

    void raise();
    void lower();
    // Starts firing when ready; false otherwise.
    bool trigger();

    int16_t weaponSlot = 0;
    int16_t fireFrame = 0;  // frame of the flic at which the projectile leaves
    int16_t weaponState = WeaponState::Hidden;
    int16_t raiseCounter = 0;
    int16_t drawOffsetX = 0;
    int16_t drawOffsetY = 0;

  private:
    // Raising, lowering and firing, one step per run.
    void animationAction();
    void startAnimation();
    void stopAnimation();
    // Shows the current frame of the flic with its offsets and keeps it for the frame's delay.
    void showFrame();
    // Launches the shot through the player, who spends the round.
    void shoot();

    bool animating_ = false;  // the animation action is running
};

namespace DoorState {
constexpr uint8_t Open = 1;
constexpr uint8_t Closed = 2;
constexpr uint8_t Broken = 3;
}  // namespace DoorState

namespace DoorMode {
constexpr int16_t ClosesBySelf = 1;
constexpr int16_t Breakable = 10;
}  // namespace DoorMode

// A door across its cell (kind 7), opened by an acting object's use bit and locked by a key mask. It draws
// from a private copy of its picture's header so that how far it is open does not show on other objects
// that share the picture. The step counter is frameIndex (0 closed), the step period frameDelay.
class DoorObject : public GameObject {
  public:
    // Closed, one opening step, the definition's flags saved; not passable nor see-through, and blocking
    // sight unless the definition made it see-through.
    DoorObject(LevelServices& services, ObjectDefinition& definition);

    static constexpr int16_t kOpeningSteps = 12;  // from the first use on
    static constexpr uint32_t kStepMs = 41;
    static constexpr int16_t kBrokenScroll = 20;  // how far a broken door's picture drops, in 20ths
    static constexpr int16_t kLargestKeyMask = 15;

    // Tail: key mask (int16), door mode (int16), auto-close delay (int32, milliseconds).
    void readTail(std::istream& tail) override;
    // A key mask outside 0..15 or a negative delay. (Any picture will do: one shorter than 12 rows opens
    // without showing the slide.)
    std::string tailFault() const override;
    // The private picture, scrolled to the step counter unless the door is breakable.
    Image* currentImage() override;
    // A shot (hit bit) stops here unless the door is open, and breaks a breakable door, which then stays
    // open for good; the use bit opens the door when the acting object holds one of its keys (a trigger
    // holds them all).
    void act(uint32_t& word, GameObject* actor) override;

    // The door's three timed actions.
    void openStep();
    void waitToClose();
    void closeStep();
    // The message for a holder without the keys, chosen by the whole mask.
    static const char* keyMessage(int16_t mask);

    uint8_t doorState = DoorState::Closed;
    int32_t runningActions = 0;  // the door's own timed actions now running
    int16_t occupancy = 0;       // actors standing in the door's cell
    std::array<int16_t, 2> clearedDoorFields{};
    int16_t keyMask = 0;
    int16_t doorMode = 0;  // DoorMode; any other value stays open once opened
    int16_t steps = 1;     // opening steps; 12 from the first use on
    const char* lastKeyMessage = nullptr;
    int32_t autoCloseDelay = 0;  // milliseconds
    uint16_t savedFlags = 0;
    Image imageCopy;  // shares the pixels of the definition's picture
};

// A projectile prototype (kind 8): firing clones it into a free code. Its flic is the flight animation,
// its sound the explosion, and its placement's step the speed per tick (negative: forwards).
class ProjectileObject : public GameObject {
  public:
    using GameObject::GameObject;

    static constexpr uint32_t kFlightMs = 41;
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
    uint8_t spaceMark = 32;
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

// A floor that hurts (or ends the level) while the player wades in it (kind 12). It shows the
// definition's picture as its floor.
class HazardFloorObject : public CellObject {
  public:
    // Frame index 30, frame delay 0.
    HazardFloorObject(LevelServices& services, ObjectDefinition& definition);

    // Tail: the cell tail, then attribute (int16) and amount per second (int16).
    void readTail(std::istream& tail) override;
    Image* floorImage() override { return currentImageField; }
    // Entered by the player: always 0.
    int32_t activate();

    int16_t attribute = 0;
    int16_t amountPerSecond = 0;

  private:
    // The flowing surface: every run one of 30 scroll steps further.
    void flow();
};

// A floor cell that spawns monsters, sends a command word to another object or teleports the player
// (kind 13).
class TriggerObject : public CellObject {
  public:
    static constexpr size_t kSpawnLimit = 254;

    using CellObject::CellObject;

    // Tail: the cell tail, the target code (one character), the value (int32), then the rest of the line
    // without its spaces as the spawn list.
    void readTail(std::istream& tail) override;
    // Spawns its monsters, sends its command word or teleports the player, by its value.
    void activate();

    uint8_t targetCode = 0;
    int32_t value = 0;      // >= 1 a command word, 0 spawn only, negative a teleport
    std::string spawnList;  // codes of the monsters it spawns
};

}  // namespace ch
