#pragma once

#include <cstdint>

#include "base/timed_actions.h"

namespace ch {

struct Flic;
struct Image;
class MonsterObject;
class SoundClip;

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

}  // namespace ch
