#pragma once

#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "world/game_object.h"

namespace ch {

class World;
struct LevelServices;

// How a level gets its objects: the world reads the project file and the maps, and hands every definition
// line and the finished maps to the kinds it does not know. The objects library implements it.
class ObjectFactory {
  public:
    virtual ~ObjectFactory() = default;

    // The object of the definition's kind, its tail read from the rest of the line; none for a kind that
    // makes no object. A tail the object cannot use is raised as "<where>Object <code>: <why>".
    virtual std::unique_ptr<GameObject> create(LevelServices& services, ObjectDefinition& definition,
                                               std::istream& tail, std::string_view where) const = 0;
    // Once the maps are read and turned the right way up, before the faces are built: puts the player,
    // the monsters and the triggers in their places, and checks what only the kinds can check. path is
    // the level's file, for messages.
    virtual void placeObjects(World& world, const std::string& path) const = 0;
};

}  // namespace ch
