#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "world/cell_object.h"

namespace ch {

// What a trigger's value makes it do: from 1 up it sends the value as a command word, at 0 it only spawns,
// below 0 it teleports the player (one value lighting the level up fully as well, one at once instead of
// sinking and rising).
namespace TriggerValue {
constexpr int32_t SpawnOnly = 0;
constexpr int32_t FirstCommandWord = 1;
constexpr int32_t TeleportLightingUp = -2;
constexpr int32_t TeleportAtOnce = -3;
}  // namespace TriggerValue

// A floor cell that spawns monsters, sends a command word to another object or teleports the player
// (kind 13).
class TriggerObject : public CellObject {
  public:
    static constexpr size_t kSpawnLimit = 254;

    using CellObject::CellObject;

    // Tail: the cell tail, the target code (one character), the value (int32), then the rest of the line
    // without its spaces as the spawn list.
    void readTail(std::istream& tail) override;
    // Spawns its monsters, sends its command word or teleports the player, by its value.
    void activate();

    uint8_t targetCode = 0;
    int32_t value = TriggerValue::SpawnOnly;
    std::string spawnList;  // codes of the monsters it spawns
};

}  // namespace ch
