// The actor movement shared by the player and the monsters: the actor's tail, and one tick of movement by
// the command word with its ramps, bobbing, sub-steps, sliding, climbing and falling.
#include "objects/actor.h"

#include <algorithm>
#include <climits>

#include "base/command_word.h"
#include "base/messages.h"
#include "graphics/angles.h"
#include "objects/door.h"
#include "world/cell_object.h"
#include "world/definition_line.h"
#include "world/services.h"
#include "world/world.h"

namespace ch {

namespace {

constexpr int32_t kActorRadius = 238;
constexpr int16_t kLargestTurnRate = 359;

// The command word keeps every bit but the movement ones once the movement has taken them.
constexpr uint32_t kKeptAfterMovement = 0xBBE7DBC3u;
constexpr uint32_t kBobbingBits = Command::Forward | Command::MouseForward | Command::Back;
constexpr uint32_t kTurnBits = Command::TurnLeft | Command::TurnRight;
constexpr uint32_t kMovingBits =
    Command::Forward | Command::MouseForward | Command::Back | Command::StrafeRight | Command::StrafeLeft;
constexpr uint32_t kForwardBits = Command::Forward | Command::MouseForward;

constexpr int32_t kRampStep = 41;
constexpr int32_t kRampTop = 250;
constexpr int kSubSteps = 3;
constexpr int32_t kFallPerSubStep = 75;
constexpr int32_t kPlayerFootprint = 170;
constexpr int32_t kActorFootprint = 100;
constexpr int32_t kSampleOffset = 160;
constexpr int32_t kHeadClearance = 110;
constexpr int32_t kPlayerClimbLimit = 30000;

int16_t narrow(int32_t value) {
    return static_cast<int16_t>(value);
}

// Any whole number of degrees as the same direction in 0..359.
int16_t wrapDegrees(int32_t degrees) {
    const int32_t r = degrees % 360;
    return narrow(r < 0 ? r + 360 : r);
}

}  // namespace

ActorObject::ActorObject(LevelServices& levelServices, ObjectDefinition& definition)
    : GameObject(levelServices, definition) {
    placement.radius = kActorRadius;
    placement.step = 0;
    placement.actorMark = 3;
    commandWord = 0;
    ownCode = code;
}

void ActorObject::readTail(std::istream& tail) {
    placement.moveSpeed = readInt32(tail);
    // Every sine and cosine of the heading is a table lookup, so it must be a direction in 0..359; any
    // whole number of degrees names one.
    placement.heading = normalizeAngle(readInt16(tail));
    placement.turnRate = readInt16(tail);
}

std::string ActorObject::tailFault() const {
    // Unlike a heading, a rate has no wrap that would keep its meaning: 400 is not 40 degrees a tick.
    if (placement.turnRate < 0 || placement.turnRate > kLargestTurnRate) {
        return formatMessage("turn rate %d is not 0..%d", {placement.turnRate, kLargestTurnRate});
    }
    return {};
}

// ---- Actor movement ----

bool ActorObject::moveByCommand() {
    const uint32_t w = commandWord;
    commandWord &= kKeptAfterMovement;

    if ((w & kBobbingBits) != 0) {
        if (bobPhase > 0) {
            height = narrow(height + bobAmplitude);
            bobPhase = narrow(bobPhase + 1);
            if (bobPhase == 9) {
                bobPhase = -1;
            }
        } else {
            height = narrow(height - bobAmplitude);
            bobPhase = narrow(bobPhase - 1);
            if (bobPhase == -9) {
                bobPhase = 1;
            }
        }
    }

    turnRamp = (w & kTurnBits) != 0 ? std::min(turnRamp + kRampStep, kRampTop) : 0;
    if ((w & kMovingBits) != 0) {
        moveRamp = std::min(moveRamp + kRampStep, kRampTop);
        lastMovingCommand = w;
    } else {
        moveRamp = std::max(moveRamp - kRampStep, 0);
    }

    if ((w & Command::MouseActivity) != 0) {
        InputState* input = services.input;
        turnAmount = input != nullptr ? narrow(input->mouseTurn) : int16_t{0};
        moveAmount = input != nullptr ? narrow(input->mouseSpeed) : int16_t{0};
        if (input != nullptr) {
            input->mouseTurn = 0;
            input->mouseSpeed = 0;
        }
        moveRamp = 0;
    } else {
        turnAmount = narrow(int32_t{placement.turnRate} * turnRamp / kRampTop + 1);
        moveAmount = narrow(static_cast<int32_t>(int64_t{placement.moveSpeed} * moveRamp / kRampTop));
    }
    if ((w & Command::Run) != 0) {
        moveAmount = narrow(moveAmount * 2);
    }

    // The heading stays in 0..359 whatever the turn, since walking looks its sine and cosine up.
    if ((w & Command::TurnLeft) != 0) {
        placement.heading = wrapDegrees(int32_t{placement.heading} + turnAmount);
    } else if ((w & Command::TurnRight) != 0) {
        placement.heading = wrapDegrees(int32_t{placement.heading} - turnAmount);
    } else {
        turnAmount = 0;
    }

    // With the keys released the actor drifts on in its last direction while the ramp runs down.
    const uint32_t others = Command::Back | Command::StrafeRight | Command::StrafeLeft | Command::Forward;
    const uint32_t d = (w & Command::MouseForward) != 0 && (w & others) == 0 ? w : lastMovingCommand;

    const int32_t x0 = placement.x;
    const int32_t z0 = placement.z;
    const int32_t m = moveAmount;
    if ((d & kForwardBits) != 0) {
        subSteppedMove(-m, false);
    }
    if ((d & Command::Back) != 0) {
        subSteppedMove(m, false);
    }
    if ((d & Command::StrafeLeft) != 0) {
        subSteppedMove(-m, true);
    }
    if ((d & Command::StrafeRight) != 0) {
        subSteppedMove(m, true);
    }
    return placement.x != x0 || placement.z != z0;
}

void ActorObject::subSteppedMove(int32_t m, bool sideways) {
    World* world = services.world;
    if (world == nullptr) {
        return;
    }
    placement.step = m >> 2;
    // Three quarters, not four: the last quarter of every move is never taken.
    for (int i = 0; i < kSubSteps; ++i) {
        const int32_t before = standingLevel();
        leaveCell();
        world->walk(placement, sideways, climbLimit());
        enterCell(before);
    }
    placement.step = m;
}

void ActorObject::moveToPoint(int32_t x, int32_t z) {
    World* world = services.world;
    if (world == nullptr) {
        return;
    }
    const int32_t before = standingLevel();
    leaveCell();
    world->slideMove(placement.x, placement.z, x, z, placement.y, climbLimit(), placement.radius);
    enterCell(before);
}

void ActorObject::leaveCell() {
    World& world = *services.world;
    const int32_t index = world.cellIndexAt(placement.x, placement.z);
    if (auto* door = dynamic_cast<DoorObject*>(world.objectAt(Layer::Thing, index))) {
        if (door->occupancy > 0) {
            door->occupancy = narrow(door->occupancy - 1);
        }
    }
    world.vacate(index);
}

void ActorObject::enterCell(int32_t levelBefore) {
    World& world = *services.world;
    const int32_t index = world.cellIndexAt(placement.x, placement.z);
    if (auto* door = dynamic_cast<DoorObject*>(world.objectAt(Layer::Thing, index))) {
        door->occupancy = narrow(door->occupancy + 1);
    }
    // Steps up are taken at once; steps down are fallen a little per sub-step.
    const int32_t level = standingLevel();
    placement.y += kFallPerSubStep;
    if (std::min(placement.y, levelBefore) >= level) {
        placement.y = level;
    }
    world.occupy(index, ownCode);
}

void ActorObject::vacateCell() {
    World& world = *services.world;
    world.vacate(world.cellIndexAt(placement.x, placement.z));
}

void ActorObject::occupyCell() {
    World& world = *services.world;
    world.occupy(world.cellIndexAt(placement.x, placement.z), ownCode);
}

int32_t ActorObject::standingLevel() const {
    const World& world = *services.world;
    const int32_t footprint = isPlayer != 0 ? kPlayerFootprint : kActorFootprint;
    return -int32_t{world.floorUnder(placement.x, placement.z, footprint)} - eyeAllowance();
}

int32_t ActorObject::eyeAllowance() const {
    const World& world = *services.world;
    const int32_t x = placement.x;
    const int32_t z = placement.z;
    const int32_t o = kSampleOffset;
    const int32_t samples[5][2] = {{x, z}, {x - o, z - o}, {x - o, z + o}, {x + o, z - o}, {x + o, z + o}};
    bool wading = true;
    int32_t lowestCeiling = INT32_MAX;
    for (const auto& sample : samples) {
        const GameObject* floor = world.objectAt(Layer::Floor, world.cellIndexAt(sample[0], sample[1]));
        if (floor == nullptr || floor->objectKind() != ObjectKind::HazardFloor) {
            wading = false;
        }
        if (const auto* cell = dynamic_cast<const CellObject*>(floor)) {
            lowestCeiling = std::min<int32_t>(lowestCeiling, cell->ceilingHeight);
        }
    }
    if (wading) {
        return height / 4;
    }
    // Under a ceiling too low for the eyes the actor crouches.
    return lowestCeiling >= int32_t{height} + kHeadClearance ? int32_t{height} : height / 4;
}

int32_t ActorObject::climbLimit() const {
    return isPlayer != 0 ? kPlayerClimbLimit : int32_t{height};
}

}  // namespace ch
