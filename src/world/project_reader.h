// The level project file (".lv"): a Windows-1251 text with the level's values, the names of its palette
// and light tables, one definition line per object and the three maps of object codes.
#pragma once

#include <string>

#include "world/level_description.h"
#include "world/object_factory.h"
#include "world/services.h"

namespace ch {

// Reads the project file of the level at path into description. The file read is path with its
// extension replaced by ".lv" (the file-name part lower-cased). Besides the description it sets the view
// settings and the last-level flag in services, loads a "Light" entry into services.shading, leaves the
// named archive entries resident, and creates every defined object through the factory (owned by
// description.objectTable).
// A damaged or hand-made file that the level cannot be built from is raised through the error log,
// naming the file and the line.
void readProject(LevelServices& services, const ObjectFactory& factory, const std::string& path,
                 LevelDescription& description);

}  // namespace ch
