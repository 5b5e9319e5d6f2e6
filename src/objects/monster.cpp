// The monsters: a tail of fighting values, and a behaviour of five states (idle, chase, melee, ranged,
// death), each with its own animation. A monster drives itself through the actor movement by setting
// the turn and forward bits of its command word; it attacks only by launching projectiles, and its
// target is always the viewer.
#include "objects/monster.h"

#include <algorithm>
#include <cstdlib>

#include "base/command_word.h"
#include "base/messages.h"
#include "formats/flic.h"
#include "formats/loaders.h"
#include "graphics/angles.h"
#include "graphics/frame_buffer.h"
#include "objects/door.h"
#include "objects/item.h"
#include "objects/player.h"
#include "objects/projectile.h"
#include "sound/sound_clip.h"
#include "world/definition_line.h"
#include "world/game_state.h"
#include "world/services.h"
#include "world/world.h"

namespace ch {

namespace {

// Pause and pause ticks: seconds are counted in thinks, 24 to the second.
constexpr int32_t kThinksPerSecond = 24;

// Runs a monster as an actor steered by five behaviour states. readTail loads its fighting values
// and gives each state its flic and sound. From then on, each drawing through currentImage makes
// the current state think, and so does each scheduled tick once the monster is woken. The states
// call back into the measuring and moving helpers here, which compare the monster's placement with
// the viewer's and set turn or forward bits before the actor movement runs. act can force the
// death state, die clears the monster's cell and leaves its drop, and spawn puts it back at home;
// health, pauseTicks, shotsLeft, walkCounter and inactive are shared by these paths.
int16_t angleDifference(int32_t a, int32_t b) {
    return normalizeAngle(static_cast<int16_t>(a - b));
}

}  // namespace

// ---- MonsterObject ----

MonsterObject::MonsterObject(LevelServices& levelServices, ObjectDefinition& definition)
    : ActorObject(levelServices, definition),
      idleState(levelServices.scheduler, *this),
      chaseState(levelServices.scheduler, *this),
      meleeState(levelServices.scheduler, *this),
      rangedState(levelServices.scheduler, *this),
      deathState(levelServices.scheduler, *this) {
    // probe overwrites this with the viewer's key count before each use it sends.
    attributes[Attribute::Keys] = 0;
    stationary = 0;
    hidden = 0;
    // Until wake clears this no tick runs, so the monster thinks only when it is drawn.
    inactive = 1;
    state = static_cast<MonsterState*>(&idleState);
    // Each monster built resets the game-wide kill count and the projectile jitter.
    services.state.kills = 0;
    services.jitter = ProjectileJitter{};
}

void MonsterObject::readTail(std::istream& tail) {
    // The actor's fields lead the tail and the monster's follow in this fixed order.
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
    // A negative health read marks the monster hidden; walk steps use their sign the same way to
    // mark patrol.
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

    // Move speed 0 makes the monster stationary: it never walks or probes, and die neither counts
    // it nor lays a non-key drop.
    stationary = placement.moveSpeed == 0 ? 1 : 0;
    initialHealth = health;
    // Patrol starts with patrolTurn set, so the first chase think turns to the viewer before any
    // walking.
    if (walkRead < 0) {
        chaseState.patrol = 1;
        chaseState.patrolTurn = 1;
        chaseState.patrolHeading = placement.heading;
    }

    // Idle and chase share the definition's flic; melee and ranged share the attack flic and
    // sound; chase has no sound.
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
    // thinking_ is set only around the state's think, so a nested call returns at once; with no
    // viewer nothing thinks, so the states' measures never read a null viewer.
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
    Image* picture = withDrawingModes(currentImageField);
    // Half the drawn width times the scale: scale 2 and width 64 give 64.
    placement.radius = int32_t{scale} * picture->width / 2;
    return picture;
}

Image* MonsterObject::shownImage(int32_t /*x*/, int32_t /*z*/) {
    return withDrawingModes(currentImageField);
}

void MonsterObject::act(uint32_t& word, GameObject* actor) {
    // Health 0 means dead: later hits are ignored, so later shots do not re-enter the death state.
    if ((word & Command::Hit) == 0 || health == 0) {
        return;
    }
    word &= ~Command::Hit;
    // Only a projectile carries damage: a hit sent by a trigger wakes the monster without harming it.
    if (const auto* shot = dynamic_cast<const ProjectileObject*>(actor)) {
        // Subtracting in 32 bits and clamping keeps big damage from wrapping: -30000 minus 5000 is
        // -35000, clamped to -32768.
        health = static_cast<int16_t>(std::max<int32_t>(int32_t{health} - shot->damage, INT16_MIN));
    }
    // The next inRange answers true whatever the distance, so a monster shot from afar wakes.
    alerted = 1;
    // Without a ranged attack a hit ends the patrol and primes walkCounter, so the next walk
    // checks the way at once.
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
    // leave runs while the old state is still current and enter after the new one is, so
    // IdleState::leave can wake the monster from here.
    if (MonsterState* old = currentState()) {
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
    // The think may end in die, which sets inactive; this second test ends the action in the same
    // tick and clears ticking_ for a later wake.
    if (inactive != 0) {
        ticking_ = false;
        endCurrentAction();
    }
}

void MonsterObject::wake() {
    // Seconds to thinks: pause 2 gives 48, and the first volley waits for reload to count it down.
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
    // The larger of the x and z gaps: gaps of 300 and 100 give 300.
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
    // Cleared whatever the result, so one hit buys one true answer.
    const bool result = (distance() < sightRange || alerted != 0) && !targetDown();
    alerted = 0;
    return result;
}

bool MonsterObject::facing() {
    const int16_t b = bearing();
    int32_t d = angleDifference(b, placement.heading);
    // Folds the difference into 0 to 180: 340 becomes 20, within the snap.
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
    // The scan follows the heading, which facing snaps onto the bearing first.
    return world != nullptr && v != nullptr && !targetDown() &&
           world->lineScan(*this, placement.heading, [v](const GameObject& o) { return &o == v; }) != nullptr;
}

bool MonsterObject::inMeleeRange() const {
    // The smaller of sight range and one and a half cells: cellSide 64 gives 96, and a sight range
    // of 80 gives 80.
    const int32_t reach = std::min(sightRange, int32_t{services.world->cellSide} * 3 / 2);
    return reach >= distance();
}

bool MonsterObject::targetOffToSide() const {
    const int16_t d = angleDifference(placement.heading, bearing());
    return d >= 46 && d <= 314;
}

void MonsterObject::turnTowards(int16_t a) {
    const int16_t d = angleDifference(placement.heading, a);
    // Inside the turn rate the heading is set at once; otherwise a turn bit waits for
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
    // A check runs when the counter had reached walkSteps: with walkSteps 3 it runs on every
    // fourth call (3 checks and resets, then 1, 2, 3).
    if (before >= walkSteps) {
        walkCounter = 0;
        World& world = *services.world;
        const int32_t index = world.cellIndexAt(placement.x, placement.z);
        // Vacated for the trial walk so the monster does not block itself, then occupied again
        // before the real move.
        world.vacate(index);
        Placement ahead = placement;
        ahead.step = -(world.cellSide / 4);
        world.walk(ahead, false, kWalkClimbLimit);
        // Still in the same cell after the trial step means blocked, so walk returns 0.
        if (world.cellIndexAt(ahead.x, ahead.z) == index) {
            // Still in this cell: take the direction the way slid to (unchanged when nothing moved).
            if (ahead.x != placement.x || ahead.z != placement.z) {
                placement.heading = normalizeAngle(static_cast<int16_t>(
                    360 - services.angles.angleOfVector(ahead.z - placement.z, ahead.x - placement.x)));
            }
            result = 0;
        }
        world.occupy(index, ownCode);
    }
    // The forward bit is set on every call, blocked or not.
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
    // refilled on each call after until a shot restarts the pause.
    if (before <= 0) {
        shotsLeft = volley;
    }
}

void MonsterObject::fireOnce() {
    if (shotsLeft <= 0) {
        return;
    }
    shotsLeft = static_cast<int16_t>(shotsLeft - 1);
    fire(projectileCode, ObjectKind::Player);
    pauseTicks = int32_t{pause} * kThinksPerSecond;
}

void MonsterObject::die() {
    World& world = *services.world;
    const int32_t index = world.cellIndexAt(placement.x, placement.z);
    world.vacate(index);

    // What it leaves behind: a key wherever it dies; anything else only on an empty cell that is not a
    // hazard floor, and only by a monster that can move. A code that names nothing drops nothing.
    const GameObject* drop = world.object(dropCode);
    const auto* dropItem = dynamic_cast<const ItemObject*>(drop);
    // A key is laid whatever the monster or the cell holds.
    if (dropItem != nullptr && dropItem->attribute == Attribute::Keys) {
        world.layThing(index, dropCode);
    }
    if (stationary == 0) {
        GameObject* thing = world.objectAt(Layer::Thing, index);
        const GameObject* floor = world.objectAt(Layer::Floor, index);
        if (auto* door = dynamic_cast<DoorObject*>(thing)) {
            // On a door only the door's occupancy drops, never below 0.
            if (door->occupancy > 0) {
                door->occupancy = static_cast<int16_t>(door->occupancy - 1);
            }
        } else if (thing != nullptr && thing->objectKind() == ObjectKind::Cell && drop != nullptr &&
                   (floor == nullptr || floor->objectKind() != ObjectKind::HazardFloor)) {
            world.layThing(index, dropCode);
        }
        services.state.kills += 1;
    }
    flags |= ObjectFlag::Passable;
    inactive = 1;
}

void MonsterObject::spawn() {
    if (currentState() == nullptr) {
        return;
    }
    if (spawnCount != 0 && currentState() != &deathState && stationary == 0) {
        services.state.kills += 1;
        return;
    }
    World& world = *services.world;
    // A monster standing elsewhere on the map leaves its cell, so it is never drawn twice.
    const int32_t from = world.cellIndexAt(placement.x, placement.z);
    // Cleared only if it holds this monster's code, so another occupant stays.
    if (world.occupant(from) == ownCode) {
        world.vacate(from);
    }
    placement = homePlacement;
    spawnCount += 1;
    const int32_t home = world.cellIndexAt(placement.x, placement.z);
    const GameObject* there = world.objectAt(Layer::Actor, home);
    if (there != nullptr && there->objectKind() == ObjectKind::Cell) {
        world.occupy(home, ownCode);
    }
    health = initialHealth;
    // Set directly: no leave or enter runs, and inactive keeps its value.
    state = static_cast<MonsterState*>(&idleState);
}

}  // namespace ch
