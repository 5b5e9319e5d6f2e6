#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "objects/monster.h"
#include "objects/player.h"

namespace ch {

class Game;

// The saved game: the level to play next and what the player carries into it. On disk 140 bytes,
// little-endian, no header.
struct SaveRecord {
    static constexpr size_t kBytes = 140;

    int32_t levelNumber = 0;
    int32_t sublevel = 0;
    CarryOver carry;

    std::array<uint8_t, kBytes> toBytes() const;
    // Fills the record from the first count bytes; the fields beyond them keep their values.
    void fromBytes(const uint8_t* bytes, size_t count);
};

// The save file's path, and whether it can be opened for reading.
std::string savePath(const Game& game);
bool saveExists(const Game& game);

// Writes the checkpoint for the level and sublevel, with the equipment of the player when one exists.
// The file is replaced whole, so a failure never leaves a damaged file in place of the last checkpoint;
// it is raised as the write error naming the file.
void saveCheckpoint(Game& game, int32_t levelNumber, int32_t sublevel);
// Reads the checkpoint: 1 with the numbers set (and the player, when one exists, given the equipment),
// 0 when there is no save file. A short file is read as far as it goes; one without a level number of 1
// or more is raised as damaged.
int32_t loadCheckpoint(Game& game, int16_t& levelNumber, int16_t& sublevel);

}  // namespace ch
