#include "objects/factory.h"

#include "objects/actors.h"
#include "objects/items.h"
#include "objects/level_objects.h"

namespace ch {

namespace {

template <typename T>
std::unique_ptr<GameObject> make(LevelServices& services, ObjectDefinition& definition, std::istream& tail) {
    auto object = std::make_unique<T>(services, definition);
    object->readTail(tail);
    return object;
}

}  // namespace

std::unique_ptr<GameObject> createObject(LevelServices& services, ObjectDefinition& definition,
                                         std::istream& tail) {
    // Tail numbers may be written in hexadecimal or octal, so the stream must not force a base.
    tail.unsetf(std::ios_base::basefield);
    switch (static_cast<ObjectKind>(definition.kind)) {
        case ObjectKind::Cell:
            return make<CellObject>(services, definition, tail);
        case ObjectKind::Player:
            return make<PlayerObject>(services, definition, tail);
        case ObjectKind::Wall:
            return make<WallObject>(services, definition, tail);
        case ObjectKind::Item:
            return make<ItemObject>(services, definition, tail);
        case ObjectKind::Panel:
            return make<PanelObject>(services, definition, tail);
        case ObjectKind::Actor:
            return make<ActorObject>(services, definition, tail);
        case ObjectKind::Decoration:
            return make<DecorationObject>(services, definition, tail);
        case ObjectKind::Door:
            return make<DoorObject>(services, definition, tail);
        case ObjectKind::Projectile:
            return make<ProjectileObject>(services, definition, tail);
        case ObjectKind::Monster:
            return make<MonsterObject>(services, definition, tail);
        case ObjectKind::Weapon:
            return make<WeaponObject>(services, definition, tail);
        case ObjectKind::HazardFloor:
            return make<HazardFloorObject>(services, definition, tail);
        case ObjectKind::Trigger:
            return make<TriggerObject>(services, definition, tail);
        default:
            return nullptr;
    }
}

}  // namespace ch
