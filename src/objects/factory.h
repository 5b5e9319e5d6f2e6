#pragma once

#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "world/game_object.h"
#include "world/object_factory.h"

namespace ch {

struct LevelServices;

// Makes the object of the definition's kind: constructs its class (common construction), then reads the
// kind's tail from the rest of the definition line. None for kind 11 and unknown kinds. A tail the object
// cannot use, or one with a field missing or unreadable, is raised as "<where>Object <code>: <why>"; the
// project reader's where names the file and the line.
std::unique_ptr<GameObject> createObject(LevelServices& services, ObjectDefinition& definition,
                                         std::istream& tail, std::string_view where = "\n");

// The factory the game's levels are built with: every kind of src/objects, and their places on the maps.
// It holds nothing, so any number may be made.
class LevelObjectFactory final : public ObjectFactory {
  public:
    std::unique_ptr<GameObject> create(LevelServices& services, ObjectDefinition& definition,
                                       std::istream& tail, std::string_view where) const override {
        return createObject(services, definition, tail, where);
    }
    // The player and the monsters move from the thing map into the actor layer at the middle of their
    // cells (a hidden monster waits off the map), triggers take their cells' middles, teleport targets must
    // have a place, and the monsters that triggers will spawn count towards the level's total already.
    void placeObjects(World& world, const std::string& path) const override;
};

}  // namespace ch
