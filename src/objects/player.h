#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "objects/actor.h"
#include "sound/sound_clip.h"

namespace ch {

class StatusPanelPort;
class WeaponObject;

// What the player carries from one level to the next (the player's part of the saved game).
struct CarryOver {
    int32_t health = 0;  // written; the import starts every level at 100
    int32_t maxHealth = 0;
    std::array<int32_t, 10> carried{};  // 1 when the weapon of the slot is carried
    std::array<int32_t, 10> maxAmmo{};  // kept as they were for slots not carried
    std::array<int32_t, 10> ammo{};
    int32_t currentSlot = 0;
};

// The player's dying: alive, lying dead and waiting for the use bit, going on.
enum class DyingState : uint8_t { Alive = 0, Dying = 1, Continue = 2 };
// What the frame tick learns from the player every tick.
enum class PlayerStatus : int32_t { Playing = 0, Restarted = 1, NoLivesLeft = 2, ExitReached = 3 };
// The sinking-and-rising teleport.
enum class TeleportState : int32_t { Sinking = -1, None = 0, Sunk = 1, Rising = 2 };

// The player (kind 1). Registers itself with the services as the level's player and starts its tick.
class PlayerObject : public ActorObject {
  public:
    static constexpr int kWeaponSlots = 10;

    PlayerObject(LevelServices& services, ObjectDefinition& definition);
    ~PlayerObject() override;

    // Tail: the actor tail, attribute slots 0..10, the first and the hurt sound's names, attribute slots
    // 12..14; then the status panel shows the health and the ammunition of weapon slot 0.
    void readTail(std::istream& tail) override;

    // The command handler: the frame tick passes the command word (no actor); others pass the hit bit
    // and themselves.
    void act(uint32_t& word, GameObject* actor) override;
    // Changes attribute a by amount; 1 when accepted, 0 when refused.
    int16_t give(int16_t a, int16_t amount);
    // Asked by the frame tick every tick: playing, started again after a death, no lives left, or the
    // level's exit reached.
    PlayerStatus perTickStatus();
    // Lying dead and waiting for the use bit to go on.
    bool waitingForUse() const { return dyingState == DyingState::Dying; }
    // No health left: from the hit that killed him until he starts again.
    bool isDead() const { return attributes[Attribute::Health] == 0; }
    // The one-shot hurt flag, cleared by reading it.
    uint8_t takeHurtFlag();
    void teleportToCode(uint8_t c);
    void healthCheat() { give(Attribute::MaxHealth, 999); }
    void exportCarryOver(CarryOver& record) const;
    void importCarryOver(const CarryOver& record);

    // Weapons in hand: select a slot (not while dead), take a weapon walked over, fall back when a slot
    // runs dry.
    void select(int16_t slot);
    void addWeapon(WeaponObject& weapon);
    void runDry();
    // Fired by the weapon in hand at its fire frame: the projectile, then one round less; a dead player's
    // weapon fires nothing.
    int16_t fire(uint8_t projectileCode, ObjectKind target) override;

    // The sounds named in the tail, and their sound objects from the sound cache (none without one).
    std::string firstSoundName;
    std::unique_ptr<SoundClip> firstSound;
    std::string hurtSoundName;
    std::unique_ptr<SoundClip> hurtSound;
    std::array<WeaponObject*, kWeaponSlots> weapons{};  // entry i: the carried weapon of slot i
    std::array<int16_t, kWeaponSlots> maxAmmo{};
    std::array<int16_t, kWeaponSlots> ammo{};
    int16_t currentWeaponSlot = 0;
    int16_t nextWeaponSlot = 0;
    std::array<int16_t, 2> unusedPlayerFields{};
    int16_t livesLeft = 0;
    int16_t score = 0;
    int16_t weaponPending = 1;
    int16_t teleportTargetHeight = 0;
    GameObject* lastFloorObject = nullptr;  // the floor-layer object under the player at the last tick
    uint8_t hurtFlag = 0;                   // one-shot, read by the frame tick
    DyingState dyingState = DyingState::Alive;
    uint8_t currentTriggerCode = 0;
    GameObject* teleportTrigger = nullptr;
    TeleportState teleportState = TeleportState::None;
    int32_t savedHeight = 0;

  private:
    // The player tick, every 41 ms: teleport height, what lies under the player, then the movement.
    void tick();
    // What lies under the player in the thing and the floor layer at the cell index.
    void takeThings(int32_t index);
    void standOnFloor(int32_t index);
    // Trigger activation and the teleport steps for the floor-layer object q under the player.
    void triggersAndTeleports(GameObject* q);
    // Sends the use bit to the thing one cell ahead, as every tick does.
    void probeAhead(uint32_t& word);
    // Waits for the weapon in hand to be lowered, then raises the next one.
    void switchAction();
    void startSwitch();
    // The weapon of a slot, none outside 0..9.
    WeaponObject* weaponIn(int32_t slot) const;
    // After the ammunition of slot i changed: take, select or give up weapons.
    void ammunitionChanged(int32_t i);
    void show(void (StatusPanelPort::*setter)(int16_t), int16_t value) const;
    // The world heading a hit that hurt the player came from.
    int16_t headingOfHit(const GameObject& actor) const;

    bool switching_ = false;  // the switch action is running
};

}  // namespace ch
