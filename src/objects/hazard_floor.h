#pragma once

#include <cstdint>
#include <istream>

#include "world/cell_object.h"

namespace ch {

// A floor that hurts (or ends the level) while the player wades in it (kind 12). It shows the
// definition's picture as its floor.
class HazardFloorObject : public CellObject {
  public:
    // Frame index 30, frame delay 0.
    HazardFloorObject(LevelServices& services, ObjectDefinition& definition);

    // Tail: the cell tail, then attribute (int16) and amount per second (int16).
    void readTail(std::istream& tail) override;
    Image* floorImage() override { return currentImageField; }
    // Entered by the player: always 0.
    int32_t activate();

    int16_t attribute = 0;
    int16_t amountPerSecond = 0;

  private:
    // The flowing surface: every run one of 30 scroll steps further.
    void flow();
};

}  // namespace ch
