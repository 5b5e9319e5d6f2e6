#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "objects/actor.h"
#include "objects/monster_states.h"
#include "sound/sound_clip.h"

namespace ch {

// A monster (kind 9): an actor driven by a state machine of five states, whose target is the viewer.
class MonsterObject : public ActorObject {
  public:
    static constexpr size_t kTextLimit = 40;
    static constexpr uint32_t kTickMs = kEveryPassMs;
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
    // The frame the last think left, without thinking.
    Image* shownImage(int32_t x, int32_t z) override;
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
