#include "objects/factory.h"

#include "base/messages.h"
#include "objects/actors.h"
#include "objects/items.h"
#include "objects/level_objects.h"
#include "world/services.h"

namespace ch {

namespace {

template <typename T>
std::unique_ptr<GameObject> make(LevelServices& services, ObjectDefinition& definition, std::istream& tail,
                                 std::string_view where) {
    auto object = std::make_unique<T>(services, definition);
    TailStream checked(tail.rdbuf(), services.log, where, object->code);
    checked.flags(tail.flags());
    object->readTail(checked);
    if (const std::string fault = object->tailFault(); !fault.empty()) {
        raiseError(services.log, "%sObject %c: %s", where, static_cast<char>(object->code), fault);
    }
    return object;
}

}  // namespace

std::unique_ptr<GameObject> createObject(LevelServices& services, ObjectDefinition& definition,
                                         std::istream& tail, std::string_view where) {
    // Tail numbers may be written in hexadecimal or octal, so the stream must not force a base.
    tail.unsetf(std::ios_base::basefield);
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

}  // namespace ch
