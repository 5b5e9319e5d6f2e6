#include "objects/factory.h"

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

std::unique_ptr<GameObject> createObject(LevelServices& services, ObjectDefinition& definition, std::istream& tail) {
    switch (static_cast<ObjectKind>(definition.kind)) {
        case ObjectKind::Cell:
            return make<CellObject>(services, definition, tail);
        case ObjectKind::Wall:
            return make<WallObject>(services, definition, tail);
        case ObjectKind::Panel:
            return make<PanelObject>(services, definition, tail);
        case ObjectKind::Decoration:
            return make<DecorationObject>(services, definition, tail);
        default:
            return nullptr;
    }
}

}  // namespace ch
