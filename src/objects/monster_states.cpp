// The behaviour of a monster: five states (idle, chase, melee, ranged, death), each with its own animation.
#include "objects/monster_states.h"

#include <algorithm>

#include "formats/flic.h"
#include "graphics/angles.h"
#include "objects/monster.h"
#include "sound/sound_clip.h"
#include "world/services.h"

namespace ch {

namespace {

// Steps each monster state's flic on the scheduler and decides the moves between states. Animation
// runs apart from thinking: start shows frame 0 and queues step, step advances frameIndex at each
// frame's own delay, and finish makes the next step end the action. Each think reads its owner's
// measures and moves on through owner.switchState, which leaves the old state and enters the new
// one. done carries each state's flag from one think to the next.
constexpr int32_t kStateActions = 4;

}  // namespace

// ---- StateAnimation ----

StateAnimation::StateAnimation(TimedActionScheduler& scheduler) : TimedActionList(scheduler, kStateActions) {}

StateAnimation::~StateAnimation() {
    finish();
    if (sound != nullptr) {
        sound->stop();
    }
}

void StateAnimation::leave() {
    finish();
    if (sound != nullptr) {
        sound->stop();
    }
}

void StateAnimation::start(int16_t from) {
    // step advances before it shows, so start(0) shows frame 0 next and start(1) shows frame 1
    // next.
    frameIndex = static_cast<int16_t>(from - 1);
    finished = 0;
    if (flic == nullptr) {
        currentImage = nullptr;
        return;
    }
    const FlicFrameView first = FrameAt(*flic, 0, direction);
    currentImage = first.image;
    // The list holds only this action: a state left and entered again before its animation noticed keeps
    // the one that runs rather than starting a second at twice the pace.
    if (count() == 0) {
        // Negative delays are clamped to 0.
        addAction(&StateAnimation::step, static_cast<uint32_t>(std::max<int16_t>(first.delay, 0)));
    }
}

void StateAnimation::step() {
    if (finished != 0 || flic == nullptr || flic->framesPerDirection <= 0) {
        endCurrentAction();
        return;
    }
    // Wraps round: with 4 frames, 3 goes to 0, so the flic loops until finish.
    frameIndex = static_cast<int16_t>((frameIndex + 1) % flic->framesPerDirection);
    const FlicFrameView frame = FrameAt(*flic, frameIndex, direction);
    currentImage = frame.image;
    scheduler().setCurrentPeriod(static_cast<uint32_t>(std::max<int16_t>(frame.delay, 0)));
}

bool StateAnimation::atLastFrame() const {
    // With 6 frames this holds only while frame 5 shows.
    return flic == nullptr || frameIndex + 1 == flic->framesPerDirection;
}

void StateAnimation::play() {
    if (sound != nullptr) {
        sound->play();
    }
}

void StateAnimation::finish() {
    if (flic != nullptr) {
        finished = 1;
    }
}

Image* StateAnimation::currentFrame() {
    currentImage = flic != nullptr ? FrameAt(*flic, frameIndex, direction).image : nullptr;
    return currentImage;
}

// ---- The states ----

void IdleState::think() {
    // inRange runs first and clears alerted; seesTarget is asked only when it fails.
    if (owner.inRange() || owner.seesTarget()) {
        owner.switchState(owner.chaseState);
    }
}

void IdleState::leave() {
    play();
    owner.wake();
}

void ChaseState::enter() {
    // The chase turn rate is set on entry and never put back.
    owner.placement.turnRate = kChaseTurnRate;
    start(0);
    owner.turnToTarget();
    done = 1;
}

void ChaseState::attack() {
    // Melee wins; with neither melee range nor a shot the chase goes on.
    if (owner.inMeleeRange()) {
        owner.switchState(owner.meleeState);
    } else if (owner.hasShots()) {
        owner.switchState(owner.rangedState);
    }
}

void ChaseState::think() {
    if (owner.stationary != 0) {
        thinkStationary();
        return;
    }
    owner.probe();
    if (patrol != 0) {
        thinkPatrolling();
    } else {
        thinkChasing();
    }
    owner.reload();
}

void ChaseState::thinkStationary() {
    owner.turnToTarget();
    if (!owner.facing()) {
        return;
    }
    patrolTurn = 0;
    patrolHeading = normalizeAngle(static_cast<int16_t>(patrolHeading + 180));
    if (owner.seesTarget()) {
        attack();
    }
    // A monster that cannot move reloads too, or its volley would never be ready.
    owner.reload();
}

void ChaseState::thinkPatrolling() {
    if (patrolTurn != 0) {
        if (owner.facing()) {
            patrolTurn = 0;
            patrolHeading = normalizeAngle(static_cast<int16_t>(patrolHeading + 180));
            if (owner.seesTarget()) {
                attack();
            }
        } else {
            owner.turnToTarget();
        }
        return;
    }
    owner.turnTowards(patrolHeading);
    done = owner.walk();
    // walkCounter is 0 right after a way check, so each patrol stretch ends in a turn to the
    // viewer and a reversed heading.
    patrolTurn = owner.walkCounter == 0 ? 1 : 0;
}

void ChaseState::thinkChasing() {
    // The rest of the think runs even when the monster has just turned to attack.
    if (owner.facing() && owner.seesTarget()) {
        attack();
    }
    if (atLastFrame()) {
        owner.turnToTarget();
    }
    if (owner.targetOffToSide()) {
        owner.turnToTarget();
    } else {
        done = owner.walk();
    }
}

void MeleeState::enter() {
    start(0);
    play();
    done = 0;
}

void MeleeState::think() {
    // done is cleared during the animation so one blow is struck per cycle, at its last frame.
    if (!atLastFrame()) {
        done = 0;
        return;
    }
    if (owner.stationary != 0) {
        play();
    }
    if (!owner.inMeleeRange() || !owner.seesTarget()) {
        owner.switchState(owner.chaseState);
    } else if (done == 0) {
        owner.fire(owner.projectileCode, ObjectKind::Player);
        done = 1;
    }
}

void RangedState::enter() {
    start(0);
    play();
}

void RangedState::think() {
    // One shot per pass of the fire frame: done blocks repeats and is cleared on any other frame.
    if (frameIndex == owner.fireFrame) {
        if (owner.facing() && owner.seesTarget() && owner.hasShots() && done == 0) {
            owner.fireOnce();
            done = 1;
        }
        return;
    }
    // At the last frame the attack ends unless the monster can still face, see and shoot.
    if (atLastFrame() && !(owner.facing() && owner.seesTarget() && owner.hasShots())) {
        owner.switchState(owner.chaseState);
    }
    done = 0;
}

void DeathState::enter() {
    done = 1;
    // Frame 0 shows now and frame 1 next.
    start(1);
    play();
    for (MonsterState* attacking :
         {static_cast<MonsterState*>(&owner.meleeState), static_cast<MonsterState*>(&owner.rangedState)}) {
        if (attacking->sound != nullptr) {
            attacking->sound->stop();
        }
    }
    if (owner.stationary != 0) {
        for (int shot = 0; shot < kBurstShots; ++shot) {
            // Twelve shots 30 degrees apart: 0, 30, up to 330.
            owner.burstFire(owner.projectileCode, static_cast<int16_t>(shot * (360 / kBurstShots)));
        }
    }
}

void DeathState::think() {
    // Clearing done lets die run only once.
    if (done != 0 && atLastFrame()) {
        done = 0;
        finish();
        owner.die();
    }
}

}  // namespace ch
