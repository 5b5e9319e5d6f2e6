#pragma once

#include <istream>
#include <memory>

#include "objects/game_object.h"

namespace ch {

struct LevelServices;

// Makes the object of the definition's kind: constructs its class (common construction), then reads the
// kind's tail from the rest of the definition line. None for kind 11 and unknown kinds.
std::unique_ptr<GameObject> createObject(LevelServices& services, ObjectDefinition& definition, std::istream& tail);

}  // namespace ch
