// The monsters: a tail of fighting values, and a behaviour of five states (idle, chase, melee, ranged,
// death), each with its own animation. A monster drives itself through the actor movement by setting
// the turn and forward bits of its command word; it attacks only by launching projectiles, and its
// target is always the viewer.
#include "objects/actors.h"

#include <algorithm>
#include <cstdlib>

#include "base/command_word.h"
#include "base/messages.h"
#include "formats/flic.h"
#include "formats/loaders.h"
#include "graphics/angles.h"
#include "graphics/frame_buffer.h"
#include "objects/items.h"
#include "objects/level_objects.h"
#include "sound/sound_clip.h"
#include "world/game_state.h"
#include "world/services.h"
#include "world/world.h"

namespace ch {

namespace {

// Runs monsters as actors steered by five behaviour states, each with its own timed flic
// animation. A monster thinks whenever it is drawn and, once woken, on every tick. The current
// state's think reads measures against the viewer (distance, bearing, facing, sight) and moves the
// monster by setting turn and forward bits before the actor movement runs, or hands over through
// switchState, which leaves the old state before entering the new. Fighting is done only with
// projectiles; damage arrives through act and can force the death state, whose last frame calls
// die. The monster's code in the world's actor layer is cleared and rewritten by walk, die and
// spawn.
constexpr int32_t kStateActions = 4;
constexpr int16_t kPlayerKind = 1;  // what monsters aim at
constexpr uint8_t kKeyAttribute = 10;
// Pause and pause ticks: seconds are counted in thinks, 24 to the second.
constexpr int32_t kThinksPerSecond = 24;

// Difference a minus b, normalised; callers fold results over 180 into the other direction.
int16_t angleDifference(int32_t a, int32_t b) {
    return normalizeAngle(static_cast<int16_t>(a - b));
}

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
    // step advances before it shows, so start(from) makes frame from the next one shown: start(1)
    // shows 0 now and 1 next.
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
        // Negative frame delays are clamped to 0.
        addAction(&StateAnimation::step, static_cast<uint32_t>(std::max<int16_t>(first.delay, 0)));
    }
}

void StateAnimation::step() {
    // finish only sets a flag; the action ends here on its next step, and start clears the flag
    // again.
    if (finished != 0 || flic == nullptr || flic->framesPerDirection <= 0) {
        endCurrentAction();
        return;
    }
    // Wraps round, so the flic loops: with 4 frames, 3 goes to 0.
    frameIndex = static_cast<int16_t>((frameIndex + 1) % flic->framesPerDirection);
    const FlicFrameView frame = FrameAt(*flic, frameIndex, direction);
    currentImage = frame.image;
    scheduler().setCurrentPeriod(static_cast<uint32_t>(std::max<int16_t>(frame.delay, 0)));
}

bool StateAnimation::atLastFrame() const {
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
    // inRange clears alerted; seesTarget is asked only when it fails.
    if (owner.inRange() || owner.seesTarget()) {
        owner.switchState(owner.chaseState);
    }
}

void IdleState::leave() {
    play();
    owner.wake();
}

void ChaseState::enter() {
    // The chase turn rate stays set after the chase ends.
    owner.placement.turnRate = kChaseTurnRate;
    start(0);
    owner.turnToTarget();
    done = 1;
}

void ChaseState::attack() {
    // Melee first; with neither melee range nor a shot ready the chase goes on.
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
    // Moving monsters probe, then walk or turn, then reload, once per think.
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
    // The patrol heading is reversed each time the monster comes to face the viewer.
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
    // walkCounter is 0 right after a way check, so every patrol stretch ends in a turn to the
    // viewer.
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
    // More than 45 degrees off, it turns on the spot instead of walking.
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
    // done is cleared mid-animation so one blow lands per cycle, at its last frame.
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
        owner.fire(owner.projectileCode, kPlayerKind);
        done = 1;
    }
}

void RangedState::enter() {
    start(0);
    play();
}

void RangedState::think() {
    // At the fire frame at most one shot leaves per pass; done is cleared on every other frame.
    if (frameIndex == owner.fireFrame) {
        if (owner.facing() && owner.seesTarget() && owner.hasShots() && done == 0) {
            owner.fireOnce();
            done = 1;
        }
        return;
    }
    // The attack ends at its last frame unless the monster can still face, see and shoot.
    if (atLastFrame() && !(owner.facing() && owner.seesTarget() && owner.hasShots())) {
        owner.switchState(owner.chaseState);
    }
    done = 0;
}

void DeathState::enter() {
    // done marks the death animation as running until think calls die.
    done = 1;
    start(1);
    play();
    for (MonsterState* attacking :
         {static_cast<MonsterState*>(&owner.meleeState), static_cast<MonsterState*>(&owner.rangedState)}) {
        if (attacking->sound != nullptr) {
            attacking->sound->stop();
        }
    }
    if (owner.stationary != 0) {
        // Twelve shots 30 degrees apart: 0, 30, up to 330.
        for (int shot = 0; shot < kBurstShots; ++shot) {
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

// ---- MonsterObject ----

MonsterObject::MonsterObject(LevelServices& levelServices, ObjectDefinition& definition)
    : ActorObject(levelServices, definition),
      idleState(levelServices.scheduler, *this),
      chaseState(levelServices.scheduler, *this),
      meleeState(levelServices.scheduler, *this),
      rangedState(levelServices.scheduler, *this),
      deathState(levelServices.scheduler, *this) {
    // probe overwrites this with the viewer's keys before each use.
    attributes[Attribute::Keys] = 0;
    stationary = 0;
    hidden = 0;
    inactive = 1;
    state = static_cast<MonsterState*>(&idleState);
    services.state.kills = 0;
    services.jitter = ProjectileJitter{};
}

void MonsterObject::readTail(std::istream& tail) {
    // The actor's fields lead the tail; the monster's follow in this fixed order.
    ActorObject::readTail(tail);
    ResourceArchive& archive = *services.archive;
    const PixelFormat format = services.frame.format;
    attackFlic = LoadFlic(archive, format, readName(tail));
    deathFlic = LoadFlic(archive, format, readName(tail));
    attackSoundName = readName(tail);
    deathSoundName = readName(tail);
    attackSound = services.requestSound(attackSoundName);
    deathSound = services.requestSound(deathSoundName);
    const int16_t healthRead = readInt16(tail);
    // A negative health read marks the monster hidden; walk steps mark patrol the same way.
    hidden = healthRead < 0 ? 1 : 0;
    health = tailMagnitude(healthRead);
    sightRange = readInt32(tail);
    projectileCode = readCode(tail);
    volley = readInt16(tail);
    pause = readInt16(tail);
    const int16_t walkRead = readInt16(tail);
    walkSteps = tailMagnitude(walkRead);
    dropCode = readCode(tail);
    weaponHeightOffset = readInt16(tail);
    fireFrame = readInt16(tail);
    text = readRestOfLine(tail, kTextLimit);

    // Move speed 0 makes the monster stationary: no walking or probing, and die neither counts it
    // nor lays a non-key drop.
    stationary = placement.moveSpeed == 0 ? 1 : 0;
    initialHealth = health;
    // Patrol starts with patrolTurn set, so the first chase think turns to the viewer before
    // walking.
    if (walkRead < 0) {
        chaseState.patrol = 1;
        chaseState.patrolTurn = 1;
        chaseState.patrolHeading = placement.heading;
    }

    // Idle and chase share the definition's flic; melee and ranged share the attack flic and
    // sound.
    idleState.flic = flic;
    idleState.sound = sound.get();
    idleState.direction = normalizeAngle(placement.heading);
    chaseState.flic = flic;
    meleeState.flic = attackFlic;
    meleeState.sound = attackSound.get();
    rangedState.flic = attackFlic;
    rangedState.sound = attackSound.get();
    deathState.flic = deathFlic;
    deathState.sound = deathSound.get();

    state = static_cast<MonsterState*>(&idleState);
    // Without a flic of its own the monster keeps the definition's picture.
    if (Image* frame = idleState.currentFrame()) {
        currentImageField = frame;
    }
}

const GameObject* MonsterObject::viewer() const {
    const World* world = services.world;
    return world != nullptr ? world->viewer : nullptr;
}

void MonsterObject::lookTowardsViewer() {
    MonsterState* current = currentState();
    // A flic without directions keeps the direction it has.
    if (current != nullptr && current->flic != nullptr && current->flic->degreesPerDirection != 0) {
        current->direction = directionTowardsViewer(current->flic);
    }
}

void MonsterObject::think() {
    MonsterState* current = currentState();
    // Re-entry from inside a think returns at once, and without a viewer nothing thinks, so the
    // measures never read a null viewer.
    if (current == nullptr || thinking_ || viewer() == nullptr) {
        return;
    }
    thinking_ = true;
    current->think();
    thinking_ = false;
}

Image* MonsterObject::currentImage() {
    if (currentState() != nullptr) {
        lookTowardsViewer();
        think();
        // The state may have changed while thinking: the frame is the one now current.
        if (Image* frame = currentState()->currentFrame()) {
            currentImageField = frame;
        }
    }
    if (currentImageField == nullptr) {
        // Without any picture an ObjectNotCreated message is reported through raiseError, with the
        // object's code as a character.
        raiseError(services.log, messageText(Msg::ObjectNotCreated), static_cast<char>(code));
    }
    // Radius is half the drawn width times the scale: scale 2 and width 64 give 64.
    placement.radius = int32_t{scale} * currentImageField->width / 2;
    Image& picture = *currentImageField;
    // Bits 0x9 of the image's flags are replaced by the same bits of the monster's flags before
    // drawing.
    picture.flags = static_cast<uint16_t>((picture.flags & ~uint16_t{0x9}) | (flags & 0x9));
    return currentImageField;
}

void MonsterObject::act(uint32_t& word, GameObject* actor) {
    // At health 0 the monster is dead and later hits are ignored.
    if ((word & Command::Hit) == 0 || health == 0) {
        return;
    }
    word &= ~Command::Hit;
    // Only a projectile carries damage: a hit sent by a trigger wakes the monster without harming it.
    if (const auto* shot = dynamic_cast<const ProjectileObject*>(actor)) {
        // Subtracting in 32 bits and clamping stops wrap-around: -30000 minus 5000 is -35000,
        // clamped to -32768.
        health = static_cast<int16_t>(std::max<int32_t>(int32_t{health} - shot->damage, INT16_MIN));
    }
    // The next inRange answers true at any distance, so a shot from afar wakes the monster.
    alerted = 1;
    // Without a ranged attack a hit ends the patrol and primes walkCounter for an immediate way
    // check.
    if (volley == 0) {
        chaseState.patrol = 0;
        walkCounter = walkSteps;
    }
    if (health <= 0) {
        health = 0;
        switchState(deathState);
    }
}

void MonsterObject::switchState(MonsterState& next) {
    if (MonsterState* old = currentState()) {
        // leave runs while the old state is still current, so IdleState::leave can wake the
        // monster.
        old->leave();
    }
    state = static_cast<MonsterState*>(&next);
    next.enter();
}

void MonsterObject::tick() {
    if (inactive == 0) {
        lookTowardsViewer();
        think();
    }
    // die, reached from the think, sets inactive; the action then ends this same tick and ticking_
    // is cleared for a later wake.
    if (inactive != 0) {
        ticking_ = false;
        endCurrentAction();
    }
}

void MonsterObject::wake() {
    // Pause in thinks: pause 2 gives 48; no shot is ready until reload counts it down.
    pauseTicks = int32_t{pause} * kThinksPerSecond;
    shotsLeft = 0;
    walkCounter = walkSteps;
    inactive = 0;
    if (!ticking_) {
        ticking_ = true;
        addAction(&MonsterObject::tick, kTickMs);
    }
}

int32_t MonsterObject::distance() const {
    const Placement& v = viewer()->placement;
    // The larger of the x and z gaps: 300 and 100 give 300.
    return std::max(std::abs(v.x - placement.x), std::abs(v.z - placement.z));
}

int16_t MonsterObject::bearing() const {
    const Placement& v = viewer()->placement;
    return normalizeAngle(
        static_cast<int16_t>(360 - services.angles.angleOfVector(v.z - placement.z, v.x - placement.x)));
}

bool MonsterObject::targetDown() const {
    const auto* player = dynamic_cast<const PlayerObject*>(viewer());
    return player != nullptr && player->isDead();
}

bool MonsterObject::inRange() {
    const bool result = (distance() < sightRange || alerted != 0) && !targetDown();
    alerted = 0;
    return result;
}

bool MonsterObject::facing() {
    const int16_t b = bearing();
    int32_t d = angleDifference(b, placement.heading);
    // Folds the difference into 0 to 180: 340 becomes 20, within the 22-degree snap.
    if (d > 180) {
        d = 360 - d;
    }
    if (d <= kFacingSnap) {
        placement.heading = b;
        return true;
    }
    return false;
}

bool MonsterObject::seesTarget() const {
    World* world = services.world;
    const GameObject* v = viewer();
    // The scan runs along the heading, so callers test facing first to snap it onto the bearing.
    return world != nullptr && v != nullptr && !targetDown() &&
           world->lineScan(*this, placement.heading, [v](const GameObject& o) { return &o == v; }) != nullptr;
}

bool MonsterObject::inMeleeRange() const {
    // The smaller of sight range and one and a half cells: cellSide 64 gives 96.
    const int32_t reach = std::min(sightRange, int32_t{services.world->cellSide} * 3 / 2);
    return reach >= distance();
}

bool MonsterObject::targetOffToSide() const {
    const int16_t d = angleDifference(placement.heading, bearing());
    return d >= 46 && d <= 314;
}

void MonsterObject::turnTowards(int16_t a) {
    const int16_t d = angleDifference(placement.heading, a);
    // Within the turn rate the heading is taken at once; otherwise a turn bit waits for
    // moveByCommand.
    if (d < placement.turnRate) {
        placement.heading = normalizeAngle(a);
    } else if (d > 180) {
        commandWord |= Command::TurnLeft;
    } else {
        commandWord |= Command::TurnRight;
    }
}

void MonsterObject::turnToTarget() {
    turnTowards(bearing());
    moveByCommand();
}

int32_t MonsterObject::walk() {
    int32_t result = 1;
    const int16_t before = walkCounter;
    walkCounter = static_cast<int16_t>(walkCounter + 1);
    // Checks when the counter had reached walkSteps: walkSteps 3 checks every fourth call,
    // counting 3, 0, 1, 2, 3.
    if (before >= walkSteps) {
        walkCounter = 0;
        World& world = *services.world;
        const int32_t index = world.cellIndexAt(placement.x, placement.z);
        // The monster's cell is cleared for the trial step so it does not block itself, and
        // rewritten with ownCode after.
        world.actorLayer[static_cast<size_t>(index)] = kSpaceCode;
        Placement ahead = placement;
        ahead.step = -(world.cellSide / 4);
        world.walk(ahead, false, kWalkClimbLimit);
        // Ending the trial still in this cell means the way is blocked, so walk returns 0.
        if (world.cellIndexAt(ahead.x, ahead.z) == index) {
            // Still in this cell: take the direction the way slid to (unchanged when nothing moved).
            if (ahead.x != placement.x || ahead.z != placement.z) {
                placement.heading = normalizeAngle(static_cast<int16_t>(
                    360 - services.angles.angleOfVector(ahead.z - placement.z, ahead.x - placement.x)));
            }
            result = 0;
        }
        world.actorLayer[static_cast<size_t>(index)] = ownCode;
    }
    commandWord |= Command::MouseForward;
    moveByCommand();
    return result;
}

void MonsterObject::probe() {
    if (const auto* holder = dynamic_cast<const ActorObject*>(viewer())) {
        attributes[Attribute::Keys] = holder->attributes[Attribute::Keys];
    }
    World& world = *services.world;
    Placement ahead = placement;
    ahead.step = -world.cellSide;
    if (GameObject* thing = world.stepAndLook(ahead, Layer::Thing, false)) {
        uint32_t word = Command::Use;
        thing->act(word, this);
    }
}

void MonsterObject::reload() {
    const int32_t before = pauseTicks;
    pauseTicks -= 1;
    // Tested before the decrement: pause 1 gives 24, so the volley is ready on the 25th call and
    // refilled on each call after until a shot.
    if (before <= 0) {
        shotsLeft = volley;
    }
}

void MonsterObject::fireOnce() {
    if (shotsLeft <= 0) {
        return;
    }
    shotsLeft = static_cast<int16_t>(shotsLeft - 1);
    fire(projectileCode, kPlayerKind);
    pauseTicks = int32_t{pause} * kThinksPerSecond;
}

void MonsterObject::die() {
    World& world = *services.world;
    const int32_t index = world.cellIndexAt(placement.x, placement.z);
    const auto cell = static_cast<size_t>(index);
    world.actorLayer[cell] = kSpaceCode;

    // What it leaves behind: a key wherever it dies; anything else only on an empty cell that is not a
    // hazard floor, and only by a monster that can move. A code that names nothing drops nothing.
    const GameObject* drop = world.object(dropCode);
    const auto* dropItem = dynamic_cast<const ItemObject*>(drop);
    // A key is laid whatever the monster or the cell holds.
    if (dropItem != nullptr && dropItem->attribute == kKeyAttribute) {
        world.thingLayer[cell] = dropCode;
    }
    if (stationary == 0) {
        GameObject* thing = world.objectAt(Layer::Thing, index);
        const GameObject* floor = world.objectAt(Layer::Floor, index);
        if (auto* door = dynamic_cast<DoorObject*>(thing)) {
            // On a door only its occupancy drops, never below 0.
            if (door->occupancy > 0) {
                door->occupancy = static_cast<int16_t>(door->occupancy - 1);
            }
        } else if (thing != nullptr && thing->objectKind() == ObjectKind::Cell && drop != nullptr &&
                   (floor == nullptr || floor->objectKind() != ObjectKind::HazardFloor)) {
            world.thingLayer[cell] = dropCode;
        }
        services.state.kills += 1;
    }
    // With inactive set the next tick ends the tick action.
    flags |= ObjectFlag::Passable;
    inactive = 1;
}

void MonsterObject::spawn() {
    if (currentState() == nullptr) {
        return;
    }
    // Only a living, movable monster spawned before stays where it is.
    if (spawnCount != 0 && currentState() != &deathState && stationary == 0) {
        services.state.kills += 1;
        return;
    }
    World& world = *services.world;
    // A monster standing elsewhere on the map leaves its cell, so it is never drawn twice.
    const int32_t from = world.cellIndexAt(placement.x, placement.z);
    // Cleared only if it holds this monster's code, so another occupant stays.
    if (world.actorLayer[static_cast<size_t>(from)] == ownCode) {
        world.actorLayer[static_cast<size_t>(from)] = kSpaceCode;
    }
    placement = homePlacement;
    spawnCount += 1;
    const int32_t home = world.cellIndexAt(placement.x, placement.z);
    const GameObject* there = world.objectAt(Layer::Actor, home);
    // The home cell takes the monster only when the actor-layer object there is of kind Cell.
    if (there != nullptr && there->objectKind() == ObjectKind::Cell) {
        world.actorLayer[static_cast<size_t>(home)] = ownCode;
    }
    health = initialHealth;
    // Set directly: no leave or enter runs, and inactive keeps its value.
    state = static_cast<MonsterState*>(&idleState);
}

}  // namespace ch
