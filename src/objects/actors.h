#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "base/timed_actions.h"
#include "objects/game_object.h"
#include "sound/sound_clip.h"

namespace ch {

class MonsterObject;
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

// Readers of the fields of a definition line's tail. Numbers are read as a stream extractor reads them
// with no base set ("0x" hexadecimal, a leading "0" octal); a field the line lacks reads as 0.
int16_t readInt16(std::istream& tail);
int32_t readInt32(std::istream& tail);
// The size of a tail number whose sign switches a feature on (-32768 counts as 32767).
int16_t tailMagnitude(int16_t value);
// A one-character code: the next character that is not white space.
uint8_t readCode(std::istream& tail);
// The rest of the line after its single separator, cut to limit characters (a line feed ends it, and the
// carriage return of a DOS line is dropped).
std::string readRestOfLine(std::istream& tail, size_t limit);

// The code of an empty map cell.
constexpr uint8_t kSpaceCode = 32;

// Attribute slots of an actor that the game names.
namespace Attribute {
constexpr int16_t Health = 0;
constexpr int16_t SecondCounter = 1;
constexpr int16_t MaxHealth = 2;
constexpr int16_t SecondMax = 3;
constexpr int16_t Keys = 10;
constexpr size_t kSlots = 15;
}  // namespace Attribute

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
    // Launches a clone of the projectile with code projectileCode, aimed at the first object of kind
    // targetKind ahead; its damage, or 0 when nothing was launched.
    virtual int16_t fire(uint8_t projectileCode, int16_t targetKind);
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

// The player's dying: alive, lying dead and waiting for the use bit, going on.
enum class DyingState : uint8_t { Alive = 0, Dying = 1, Continue = 2 };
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
    // Asked by the frame tick every tick: 0 playing, 1 restarted after a death, 2 no lives left,
    // 3 level exit reached.
    int32_t perTickStatus();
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
    int16_t fire(uint8_t projectileCode, int16_t targetKind) override;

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

    bool switching_ = false;  // the switch action is running
};

// The animation of a monster's behaviour state: its own action list (which holds only the animation
// action), flic, sound and frame position. The behaviour states derive from it.
class StateAnimation : public TimedActionList {
  public:
    explicit StateAnimation(TimedActionScheduler& scheduler);
    // Finishes the animation and stops the sound; the list is released after.
    virtual ~StateAnimation();
    StateAnimation(const StateAnimation&) = delete;
    StateAnimation& operator=(const StateAnimation&) = delete;

    // One step of the state's behaviour, called by the monster.
    virtual void think() {}
    virtual void enter() {}
    // Finishes the animation and stops the sound.
    virtual void leave();

    // Shows frame 0 of the current direction and runs the animation so that frame `from` comes next.
    void start(int16_t from);
    // The frame index is the direction's last frame (always true without a flic: nothing to wait for).
    bool atLastFrame() const;
    // Starts the state's sound once.
    void play();
    // The animation stops at its next step.
    void finish();
    // Frame frameIndex (clamped into the direction) of the current direction, kept as the current image;
    // none without a flic.
    Image* currentFrame();

    SoundClip* sound = nullptr;  // not owned
    Flic* flic = nullptr;
    Image* currentImage = nullptr;
    int32_t finished = 0;
    int16_t frameIndex = 0;
    int16_t direction = 0;  // angle towards the viewer, for directional flics

  private:
    // The animation action: the next frame of the direction, kept for its own delay.
    void step();
};

// A state of a monster's behaviour. `done` means what each state makes of it: the chase's last walk, the
// melee's blow of this cycle, the ranged attack's shot of this frame, the death's animation still running.
class MonsterState : public StateAnimation {
  public:
    MonsterState(TimedActionScheduler& scheduler, MonsterObject& monster)
        : StateAnimation(scheduler), owner(monster) {}

    MonsterObject& owner;
    int32_t done = 0;
};

// Waiting where it stands, thinking only when drawn, until the viewer comes in range or into sight.
class IdleState : public MonsterState {
  public:
    using MonsterState::MonsterState;
    void think() override;
    // Nothing: the monster starts idle without entering.
    void enter() override {}
    // The wake-up sound, and the monster wakes.
    void leave() override;
};

// Going for the viewer (or patrolling, or for a monster that cannot move, turning to it) until it can
// attack.
class ChaseState : public MonsterState {
  public:
    static constexpr int16_t kChaseTurnRate = 23;

    using MonsterState::MonsterState;
    void think() override;
    void enter() override;
    void leave() override { finish(); }

    int32_t patrol = 0;
    int32_t patrolTurn = 0;
    int16_t patrolHeading = 0;

  private:
    // To melee when in melee range, else to ranged when a shot is left.
    void attack();
    void thinkStationary();
    void thinkPatrolling();
    void thinkChasing();
};

// One blow (a short-range projectile) per cycle of the attack animation.
class MeleeState : public MonsterState {
  public:
    using MonsterState::MonsterState;
    void think() override;
    void enter() override;
    void leave() override { finish(); }
};

// A volley of shots, one at each pass of the attack animation's fire frame.
class RangedState : public MonsterState {
  public:
    using MonsterState::MonsterState;
    void think() override;
    void enter() override;
    void leave() override { finish(); }
};

// The death animation in place; at its end the monster dies.
class DeathState : public MonsterState {
  public:
    static constexpr int kBurstShots = 12;

    using MonsterState::MonsterState;
    void think() override;
    void enter() override;
};

// A monster (kind 9): an actor driven by a state machine of five states, whose target is the viewer.
class MonsterObject : public ActorObject {
  public:
    static constexpr size_t kTextLimit = 40;
    static constexpr uint32_t kTickMs = 41;
    static constexpr int32_t kWalkClimbLimit = 10000;
    static constexpr int16_t kFacingSnap = 22;

    // Inactive and idle; resets the game's kill count and the projectile jitter.
    MonsterObject(LevelServices& services, ObjectDefinition& definition);

    // Tail: the actor tail, attack and death flics, attack and death sound names, health (negative:
    // hidden), sight range, projectile code, volley, pause, walk steps (negative: patrol), drop code,
    // weapon height offset, fire frame, and the rest of the line as text. The states then get their
    // resources and the monster shows the idle state's current frame.
    void readTail(std::istream& tail) override;

    // The current state looks towards the viewer and thinks, and its frame is drawn: a monster thinks
    // whenever it is drawn, which is all an idle one ever does.
    Image* currentImage() override;
    // A hit (while alive) costs the shot's damage, alerts the monster and, without a ranged attack, ends
    // its patrol; at no health left it dies. Anything else is ignored.
    void act(uint32_t& word, GameObject* actor) override;

    // Placed by a trigger: back at home, idle and whole. A living monster spawned before is not moved but
    // counted as killed, which balances its second listing in the monster count.
    void spawn();
    void switchState(MonsterState& next);
    MonsterState* currentState() const { return static_cast<MonsterState*>(state); }

    // The behaviour's measures, all against the viewer.
    int32_t distance() const;
    int16_t bearing() const;
    // A dead player is no target: he is neither in range nor seen, so nothing wakes for him or attacks him.
    bool targetDown() const;
    // Within the sight range, or alerted; the test clears alerted.
    bool inRange();
    // Facing the viewer within 22 degrees; then the heading snaps to it.
    bool facing();
    bool seesTarget() const;
    bool inMeleeRange() const;
    bool hasShots() const { return shotsLeft > 0; }
    bool targetOffToSide() const;
    // Sets a turn bit towards angle a, or takes it at once when it is closer than the turn rate.
    void turnTowards(int16_t a);
    // Turns towards the viewer and runs the actor movement once.
    void turnToTarget();
    // Forward one tick; every walkSteps ticks it checks the way a quarter cell ahead first and slides
    // along what blocks it. 0 when that check found the way blocked.
    int32_t walk();
    // Sends the use bit to the thing a cell ahead, holding the viewer's keys.
    void probe();
    // Counts the pause down; when it has run out, a new volley is ready.
    void reload();
    void fireOnce();
    // Leaves idle: the pause starts, no shot is ready and the monster tick runs.
    void wake();
    // The end of the death animation: out of the actor layer, what it drops left behind, counted.
    void die();

    Placement homePlacement;  // where a trigger brings the monster back; set by the level build
    int32_t spawnCount = 0;
    int16_t fireFrame = 0;   // frame of the ranged animation at which the shot leaves
    int16_t hidden = 0;      // held back by the level build until a trigger spawns it
    int16_t stationary = 0;  // move speed 0: not counted in the monster count nor the kills
    uint8_t alerted = 0;
    Flic* attackFlic = nullptr;
    Flic* deathFlic = nullptr;
    // The sounds named in the tail, and their sound objects from the sound cache (none without one).
    std::string attackSoundName;
    std::string deathSoundName;
    std::unique_ptr<SoundClip> attackSound;
    std::unique_ptr<SoundClip> deathSound;
    uint8_t dropCode = 0;  // object left behind at death
    int16_t walkCounter = 0;
    int16_t walkSteps = 0;  // ticks between wall checks
    IdleState idleState;
    ChaseState chaseState;
    MeleeState meleeState;
    RangedState rangedState;
    DeathState deathState;
    int16_t health = 0;
    int16_t initialHealth = 0;
    int16_t volley = 0;  // shots before a pause; 0: no ranged attack
    int16_t pause = 0;   // seconds
    int16_t shotsLeft = 0;
    int32_t pauseTicks = 0;
    int32_t sightRange = 0;  // world units
    std::string text;
    uint8_t projectileCode = 0;
    int32_t inactive = 1;  // until woken; again once dead

  private:
    // Every 41 ms from waking: the current state looks towards the viewer and thinks.
    void tick();
    // The current state's direction towards the viewer, when its flic has directions.
    void lookTowardsViewer();
    // The state's think, never re-entered while it runs (a shot fired while thinking may ask this monster
    // for its picture).
    void think();
    const GameObject* viewer() const;

    bool ticking_ = false;
    bool thinking_ = false;
};

}  // namespace ch
