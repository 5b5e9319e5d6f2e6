/*
 * Builds level objects from their definitions and places them on a loaded world. createObject
 * picks a class by the definition's kind, and make constructs it, reads its tail through a
 * checking stream and raises any fault the object reports. placeObjects then makes three passes in
 * a fixed order. The first places actors and triggers and marks which codes got a place. The
 * second checks teleport targets against those marks, and the third adds monsters that triggers
 * spawn to the level's count.
 */
#include "objects/factory.h"

#include <array>

#include "base/messages.h"
#include "formats/images.h"
#include "objects/decorations.h"
#include "objects/door.h"
#include "objects/hazard_floor.h"
#include "objects/item.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "objects/projectile.h"
#include "objects/trigger.h"
#include "objects/weapon.h"
#include "world/definition_line.h"
#include "world/game_state.h"
#include "world/services.h"
#include "world/world.h"

namespace ch {

namespace {

template <typename T>
std::unique_ptr<GameObject> make(LevelServices& services, ObjectDefinition& definition, std::istream& tail,
                                 std::string_view where) {
    auto object = std::make_unique<T>(services, definition);
    // The checking stream reads through the same buffer as tail, so the caller's stream is
    // consumed. It gets the log, where and the object's code for reporting a bad field.
    TailStream checked(tail.rdbuf(), services.log, where, object->code);
    // Copying the flags carries over the base setting that createObject cleared.
    checked.flags(tail.flags());
    object->readTail(checked);
    // The tail is judged only after all of it has been read, and an empty fault means the object
    // is usable.
    if (const std::string fault = object->tailFault(); !fault.empty()) {
        raiseError(services.log, "%sObject %c: %s", where, static_cast<char>(object->code), fault);
    }
    return object;
}

// Every cell is checked for objects of both maps; the player and the monsters move into the actor layer
// at the centre of their cells and triggers take their cells' centres. The codes given a place are marked.
void placeActorsAndTriggers(World& world, std::array<bool, World::kCodes>& placed) {
    // half puts a placement in the middle of its cell. E.g. with cellSide 64, column j 2 and row i
    // 3 give x 2*64+32 = 160 and z 3*64+32 = 224.
    const int32_t half = world.cellSide / 2;
    for (int32_t i = 0; i < world.levelLength; ++i) {
        for (int32_t j = 0; j < world.levelWidth; ++j) {
            const int32_t k = world.cellIndex(j, i);
            GameObject* thing = world.objectAt(Layer::Thing, k);
            // Each cell must have made both a thing and a floor object. A missing one is reported
            // by the character its map holds in that cell.
            if (thing == nullptr) {
                raiseError(world.services.log, messageText(Msg::TmapObjectNotCreated),
                           static_cast<char>(world.layer(Layer::Thing)[k]));
            }
            const GameObject* floor = world.objectAt(Layer::Floor, k);
            if (floor == nullptr) {
                raiseError(world.services.log, messageText(Msg::FcmapObjectNotCreated),
                           static_cast<char>(world.layer(Layer::Floor)[k]));
            }
            const ObjectKind kind = thing->objectKind();
            if (kind == ObjectKind::Player || kind == ObjectKind::Monster) {
                // The player always occupies its cell. A monster occupies its cell only when not
                // hidden, and only then, and only if it is not stationary, does it add one to the
                // monster count.
                if (kind == ObjectKind::Player) {
                    world.occupy(k, thing->code);
                } else {
                    const auto* monster = static_cast<const MonsterObject*>(thing);
                    if (monster->hidden == 0) {
                        world.occupy(k, thing->code);
                        if (monster->stationary == 0) {
                            ++world.services.state.monsterCount;
                        }
                    }
                }
                // The thing map is cleared for hidden monsters too, so they get a placement but
                // occupy no cell.
                world.clearThing(k);
                thing->placement.x = j * world.cellSide + half;
                // E.g. an actor of height 40 on a floor object of height 8 gets y = -48.
                thing->placement.y = -(thing->height + floor->height);
                thing->placement.z = i * world.cellSide + half;
                placed[thing->code] = true;
                if (kind == ObjectKind::Player) {
                    // The player's placement is also the level's start; a monster keeps its
                    // placement as home.
                    world.startPlacement = thing->placement;
                    world.startObject = thing;
                } else {
                    static_cast<MonsterObject*>(thing)->homePlacement = thing->placement;
                }
            }
            // The floor object is read again: the steps above may have changed the cell.
            GameObject* cellFloor = world.objectAt(Layer::Floor, k);
            // Only triggers on the floor map are placed. A trigger's y is just its negated height,
            // because nothing lies under it.
            if (cellFloor != nullptr && cellFloor->objectKind() == ObjectKind::Trigger) {
                cellFloor->placement.x = j * world.cellSide + half;
                cellFloor->placement.y = -cellFloor->height;
                cellFloor->placement.z = i * world.cellSide + half;
                placed[cellFloor->code] = true;
            }
        }
    }
}

// A teleporter sends the player to its target's place. Only the objects placed above have one; any other
// target would put the player at the grid's origin, inside the corner wall, with no way out.
void checkTeleportTargets(const World& world, const std::array<bool, World::kCodes>& placed,
                          const std::string& path) {
    for (int code = 0; code < World::kCodes; ++code) {
        const auto* trigger = dynamic_cast<const TriggerObject*>(world.object(static_cast<uint8_t>(code)));
        // Only a teleporter on the map can be entered.
        if (trigger == nullptr || trigger->objectKind() != ObjectKind::Trigger ||
            trigger->value >= TriggerValue::SpawnOnly || !placed[trigger->code]) {
            continue;
        }
        // A target that names no object is harmless: the teleport does nothing.
        const GameObject* target = world.object(trigger->targetCode);
        // E.g. a placed teleporter whose target code names a wall raises the error, because walls
        // are never marked as placed. A code naming no object passes.
        if (target != nullptr && !placed[trigger->targetCode]) {
            raiseError(world.services.log,
                       "\nLevel %s: Object %c: teleport target %c has no place on the map",
                       filePathWithExtension(path, ".lv"), static_cast<char>(trigger->code),
                       static_cast<char>(trigger->targetCode));
        }
    }
}

// Monsters a trigger will spawn count towards the level's total already.
void countMonstersToSpawn(World& world) {
    for (int code = 0; code < World::kCodes - 1; ++code) {
        const GameObject* object = world.object(static_cast<uint8_t>(code));
        if (object == nullptr || object->objectKind() != ObjectKind::Trigger) {
            continue;
        }
        // Each character of the list is a code. A listed non-stationary monster adds one, so one
        // listed twice counts twice, and codes of other kinds add nothing. Triggers count whether
        // or not they were placed.
        for (const char spawn : static_cast<const TriggerObject*>(object)->spawnList) {
            const auto* spawned =
                dynamic_cast<const MonsterObject*>(world.object(static_cast<uint8_t>(spawn)));
            if (spawned != nullptr && spawned->objectKind() == ObjectKind::Monster &&
                spawned->stationary == 0) {
                ++world.services.state.monsterCount;
            }
        }
    }
}

}  // namespace

std::unique_ptr<GameObject> createObject(LevelServices& services, ObjectDefinition& definition,
                                         std::istream& tail, std::string_view where) {
    // Tail numbers may be written in hexadecimal or octal, so the stream must not force a base.
    tail.unsetf(std::ios_base::basefield);
    // Kinds with no case here give nullptr without reading the tail.
    switch (static_cast<ObjectKind>(definition.kind)) {
        case ObjectKind::Cell:
            return make<CellObject>(services, definition, tail, where);
        case ObjectKind::Player:
            return make<PlayerObject>(services, definition, tail, where);
        case ObjectKind::Wall:
            return make<WallObject>(services, definition, tail, where);
        case ObjectKind::Item:
            return make<ItemObject>(services, definition, tail, where);
        case ObjectKind::Panel:
            return make<PanelObject>(services, definition, tail, where);
        case ObjectKind::Actor:
            return make<ActorObject>(services, definition, tail, where);
        case ObjectKind::Decoration:
            return make<DecorationObject>(services, definition, tail, where);
        case ObjectKind::Door:
            return make<DoorObject>(services, definition, tail, where);
        case ObjectKind::Projectile:
            return make<ProjectileObject>(services, definition, tail, where);
        case ObjectKind::Monster:
            return make<MonsterObject>(services, definition, tail, where);
        case ObjectKind::Weapon:
            return make<WeaponObject>(services, definition, tail, where);
        case ObjectKind::HazardFloor:
            return make<HazardFloorObject>(services, definition, tail, where);
        case ObjectKind::Trigger:
            return make<TriggerObject>(services, definition, tail, where);
        default:
            return nullptr;
    }
}

void LevelObjectFactory::placeObjects(World& world, const std::string& path) const {
    // placed starts all false. The passes must stay in this order, because the target check reads
    // the marks made by the first pass.
    std::array<bool, World::kCodes> placed{};
    placeActorsAndTriggers(world, placed);
    checkTeleportTargets(world, placed, path);
    countMonstersToSpawn(world);
}

}  // namespace ch
