#pragma once

#include <istream>
#include <memory>
#include <string_view>

#include "objects/game_object.h"

namespace ch {

struct LevelServices;

// Makes the object of the definition's kind: constructs its class (common construction), then reads the
// kind's tail from the rest of the definition line. None for kind 11 and unknown kinds. A tail the object
// cannot use, or one with a field missing or unreadable, is raised as "<where>Object <code>: <why>"; the
// project reader's where names the file and the line.
std::unique_ptr<GameObject> createObject(LevelServices& services, ObjectDefinition& definition,
                                         std::istream& tail, std::string_view where = "\n");

}  // namespace ch
