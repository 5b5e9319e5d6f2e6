// Shots: firing clones a projectile prototype into a free code, aims it and lets it fly in eighths of a
// cell until it hits a floor, a ceiling, a thing or an actor; then its end flic plays where it stopped.
#include "objects/projectile.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "base/command_word.h"
#include "formats/flic.h"
#include "formats/loaders.h"
#include "graphics/angles.h"
#include "graphics/frame_buffer.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "sound/sound_clip.h"
#include "world/cell_object.h"
#include "world/definition_line.h"
#include "world/services.h"
#include "world/world.h"

namespace ch {

namespace {

constexpr int32_t kPlayerHeightAllowance = 220;  // a shot reaches the player's whole height
constexpr int32_t kActorProbe = 64;              // the four points round a shot where actors are looked for
constexpr std::array<int16_t, 3> kPitchJitter = {-1, 0, 1};
constexpr std::array<int16_t, 4> kHeadingJitter = {-1, 0, 1, 0};

// The floor height one cell step ahead of a placement, as a target stands.
int32_t floorAhead(World& world, const Placement& at) {
    Placement ahead = at;
    const GameObject* floor = world.stepAndLook(ahead, Layer::Floor, false);
    return floor != nullptr ? floor->height : 0;
}

// The level's projectile with the code. A shot in flight under that code is no prototype: cloning it
// could hand its own code out again and destroy it while it is being copied.
const ProjectileObject* prototypeAt(const World& world, uint8_t code) {
    return world.dynamicCode(code) ? nullptr : dynamic_cast<const ProjectileObject*>(world.object(code));
}

// A clone of the level's projectile with the code, in a free code and ready to launch; none when the code
// names no prototype or every code is taken.
ProjectileObject* newShot(const LevelServices& services, uint8_t code) {
    World* world = services.world;
    const ProjectileObject* prototype = world != nullptr ? prototypeAt(*world, code) : nullptr;
    return prototype != nullptr ? prototype->cloneIntoFreeCode(*world) : nullptr;
}

// An angle folded into 0..90: how far two directions are apart, whichever way round.
int32_t foldedDifference(int32_t d) {
    if (d > 270) {
        d = 360 - d;
    }
    if (d > 180) {
        d -= 180;
    }
    if (d > 90) {
        d = 180 - d;
    }
    return d;
}

}  // namespace

Placement ActorObject::launchRecord() const {
    Placement record = placement;
    record.y -= weaponHeightOffset;
    return record;
}

int16_t ActorObject::fire(uint8_t projectileCode, ObjectKind targetKind) {
    ProjectileObject* shot = newShot(services, projectileCode);
    if (shot == nullptr) {
        return 0;
    }
    World& world = *services.world;
    Placement record = launchRecord();
    const int64_t range =
        shot->hasFlag(ObjectFlag::EndsSilently) ? shot->speed() : ProjectileObject::kLongRange;

    // Aim: the first object of the target kind straight ahead, when it is in range and the shot as it
    // stands would pass over or under it, and the pitch to its middle lies inside the aim cone.
    const AngleTables& angles = services.angles;
    if (GameObject* target = world.lineScan(*this, record.heading, [targetKind](const GameObject& o) {
            return o.objectKind() == targetKind;
        })) {
        const int64_t dx = target->placement.x - record.x;
        const int64_t dz = target->placement.z - record.z;
        if (dx * dx + dz * dz <= range * range) {
            const auto h = static_cast<int32_t>(std::sqrt(static_cast<double>(dx * dx + dz * dz)));
            const int32_t f = floorAhead(world, target->placement);
            int64_t l = -1;
            const int pitch = normalizeAngle(static_cast<int16_t>(record.pitch));
            if (targetKind != ObjectKind::Player) {
                const int32_t cosine = angles.cosine(pitch);
                // Straight up or down a shot never comes level with the target: aim it.
                l = cosine != 0 ? int64_t{angles.sine(pitch)} * h / cosine - record.y - f : -1;
            }
            const int32_t visual = target->visualHeight();
            if (l >= visual || l <= 0) {
                const int16_t a = normalizeAngle(
                    static_cast<int16_t>(360 - angles.angleOfVector(h, -(visual / 2) - f - record.y)));
                const int32_t d = foldedDifference(normalizeAngle(static_cast<int16_t>(a - pitch)));
                if (d < aimCone) {
                    record.pitch = a;
                }
            }
        }
    }

    ProjectileJitter& jitter = services.jitter;
    record.pitch += kPitchJitter[static_cast<size_t>(jitter.pitchIndex)];
    record.heading =
        static_cast<int16_t>(record.heading + kHeadingJitter[static_cast<size_t>(jitter.headingIndex)]);
    jitter.pitchIndex = static_cast<int16_t>((jitter.pitchIndex + 1) % kPitchJitter.size());
    jitter.headingIndex = static_cast<int16_t>((jitter.headingIndex + 1) % kHeadingJitter.size());

    shot->launch(record, this);
    return shot->damage;
}

void ActorObject::burstFire(uint8_t projectileCode, int16_t heading) {
    if (ProjectileObject* shot = newShot(services, projectileCode)) {
        Placement record = launchRecord();
        record.heading = heading;
        record.pitch = 0;
        shot->launch(record, this);
    }
}

ProjectileObject* ProjectileObject::cloneIntoFreeCode(World& world) const {
    const int32_t code = world.allocateCode();
    if (code < 0) {
        return nullptr;
    }
    ObjectDefinition definition;
    definition.kind = kind;
    definition.code = static_cast<uint8_t>(code);
    // Not animated by the common animation: the flight steps the flic itself. A clone lives until its flight
    // ends, whatever the prototype's line says.
    definition.flags = static_cast<uint16_t>(flags & ~(ObjectFlag::Animated | ObjectFlag::Dead));
    definition.scale = scale;
    definition.height = height;
    definition.mapValue = mapValue;
    definition.image = currentImageField;
    definition.flic = flic;
    definition.sound = sound != nullptr ? sound->clone() : nullptr;
    auto clone = std::make_unique<ProjectileObject>(services, definition);
    clone->placement = placement;
    clone->flightOffsetX = flightOffsetX;
    clone->flightOffsetY = flightOffsetY;
    clone->unusedTailValue = unusedTailValue;
    clone->damage = damage;
    clone->halfDamage = halfDamage;
    clone->bloodFlic = bloodFlic;
    clone->explosionFlic = explosionFlic;
    clone->hitsOwnKind = hitsOwnKind;
    clone->frameIndex = -1;
    if (flic != nullptr && flic->frameCount > 0) {
        clone->currentImageField = FrameAt(*flic, 0, clone->directionTowardsViewer()).image;
    }
    ProjectileObject* placed = clone.get();
    world.placeCode(code, std::move(clone));
    return placed;
}

void ProjectileObject::launch(const Placement& record, GameObject* by) {
    shooter = by;
    flags |= ObjectFlag::InFlight;
    placement.x = record.x;
    placement.y = record.y;
    placement.z = record.z;
    placement.heading = normalizeAngle(record.heading);
    placement.pitch = normalizeAngle(static_cast<int16_t>(record.pitch));
    if (flic != nullptr && flic->frameCount > 0) {
        const FlicFrameView frame = NextFrame(*flic, frameIndex, directionTowardsViewer());
        if (frame.image != nullptr) {
            takeFrame(frame);
        }
    }
    addAction(&ProjectileObject::fly, kFlightMs);
}

void ProjectileObject::explode() {
    endFlic = explosionFlic;
    frameIndex = -1;
    if (sound != nullptr) {
        sound->play();
    }
    exploded = 1;
}

void ProjectileObject::vanish() {
    flags = static_cast<uint16_t>((flags | ObjectFlag::Dead) & ~ObjectFlag::InFlight);
    if (World* world = services.world) {
        world->liveDynamicCount = static_cast<int16_t>(world->liveDynamicCount - 1);
    }
    endCurrentAction();
}

bool ProjectileObject::hitActors(const Placement& at, const GameObject& floor) {
    World& world = *services.world;
    const std::array<std::array<int32_t, 2>, 5> points = {
        {{0, 0}, {kActorProbe, 0}, {-kActorProbe, 0}, {0, kActorProbe}, {0, -kActorProbe}}};
    for (const auto& point : points) {
        GameObject* k = world.objectAt(Layer::Actor, world.cellIndexAt(at.x + point[0], at.z + point[1]));
        if (k == nullptr || k->kind == static_cast<int16_t>(ObjectKind::Cell) ||
            k->kind == static_cast<int16_t>(ObjectKind::Projectile) || k == shooter) {
            continue;
        }
        if (hitsOwnKind == 0 && shooter != nullptr && k->kind == shooter->kind) {
            continue;
        }
        const bool isPlayer = k == services.player;
        const auto reach = static_cast<int16_t>(k->visualHeight() + floor.height + at.y +
                                                (isPlayer ? kPlayerHeightAllowance : 0));
        if (reach <= 0) {
            continue;
        }
        uint32_t word = Command::Hit;
        k->act(word, this);
        if ((word & Command::Hit) != 0) {
            continue;
        }
        const auto* monster = dynamic_cast<const MonsterObject*>(k);
        if (isPlayer || (monster != nullptr && monster->stationary == 0)) {
            endFlic = bloodFlic;
        } else {
            endFlic = explosionFlic;
            if (sound != nullptr) {
                sound->play();
            }
        }
        frameIndex = -1;
        exploded = 1;
        return true;
    }
    return false;
}

void ProjectileObject::fly() {
    World* world = services.world;
    if (world == nullptr) {
        return;
    }
    if (currentImageField != nullptr) {
        placement.radius = scale * currentImageField->width / 2;
    }
    const int16_t towardsViewer = directionTowardsViewer();

    if (exploded == 1) {
        if (frameDelay == 0) {
            const FlicFrameView frame =
                endFlic != nullptr ? NextFrame(*endFlic, frameIndex, towardsViewer) : FlicFrameView{};
            if (frame.image == nullptr) {
                if (sound != nullptr) {
                    sound->stop();
                }
                vanish();
                return;
            }
            takeTimedFrame(frame);
        }
        frameDelay = static_cast<int16_t>(std::max(0, frameDelay - static_cast<int32_t>(kFlightMs)));
        return;
    }

    // Sub-steps of an eighth of a cell, the remainder first.
    const int32_t speedStep = placement.step;
    const int32_t unit = -(world->cellSide >> 3);
    int32_t steps = unit != 0 ? speedStep / unit : 0;
    Placement work = placement;
    work.step = unit != 0 ? speedStep % unit : 0;
    if (work.step != 0) {
        ++steps;
    } else {
        work.step = unit;
    }
    if (steps == 0 && hasFlag(ObjectFlag::EndsSilently)) {
        vanish();  // a short-range shot without speed ends at once
        return;
    }
    for (int32_t i = 0; i < steps; ++i) {
        const GameObject* floor = world->stepAndLook(work, Layer::Floor, true);
        work.step = unit;
        const auto* cell = dynamic_cast<const CellObject*>(floor);
        const int32_t above = floor != nullptr ? -work.y - floor->height : 0;
        if (floor == nullptr || above < 1 || (cell != nullptr && above > cell->ceilingHeight)) {
            explode();
            break;
        }
        if (GameObject* thing = world->objectAt(Layer::Thing, world->cellIndexAt(work.x, work.z))) {
            const Placement kept = placement;
            placement = work;
            uint32_t word = Command::Hit;
            thing->act(word, this);
            placement = kept;
            if ((word & Command::Hit) == 0) {
                explode();
                break;
            }
        }
        if (i == steps - 1 && hasFlag(ObjectFlag::EndsSilently)) {
            vanish();
            return;
        }
        if (hitActors(work, *floor)) {
            break;
        }
        placement = work;
    }

    placement.step = speedStep;
    if (frameDelay == 0 && flic != nullptr && flic->frameCount > 0) {
        FlicFrameView frame = NextFrame(*flic, frameIndex, towardsViewer);
        if (frame.image == nullptr) {
            frame = NextFrame(*flic, frameIndex, towardsViewer);
        }
        if (frame.image != nullptr) {
            takeTimedFrame(frame);
        }
    }
    if (exploded == 1 && hasFlag(ObjectFlag::EndsSilently) && endFlic != nullptr) {
        const FlicFrameView frame = NextFrame(*endFlic, frameIndex, towardsViewer);
        if (frame.image != nullptr) {
            takeFrame(frame);
        }
    }
    frameDelay = static_cast<int16_t>(std::max(0, frameDelay - static_cast<int32_t>(kFlightMs)));
}

void ProjectileObject::readTail(std::istream& tail) {
    // Negated in 64 bits: the placement's step is negative for forwards, and -INT32_MIN must not overflow.
    placement.step = static_cast<int32_t>(-int64_t{readInt32(tail)});
    unusedTailValue = readInt16(tail);
    ResourceArchive& archive = *services.archive;
    const PixelFormat format = services.frame.format;
    bloodFlic = LoadFlic(archive, format, readName(tail));
    const int16_t damageRead = readInt16(tail);
    hitsOwnKind = damageRead < 0 ? 1u : 0u;
    damage = tailMagnitude(damageRead);
    halfDamage = static_cast<int16_t>(damage / 2);
    explosionFlic = LoadFlic(archive, format, readName(tail));
}

}  // namespace ch
