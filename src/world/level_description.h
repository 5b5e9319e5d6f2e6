#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "world/game_object.h"

namespace ch {

// Storage of one map grid: 66 x 66 cells.
constexpr int kMapStride = 66;
constexpr size_t kMapBytes = kMapStride * kMapStride;

// A level project file as read: the level values, the palette, the objects created from the definition
// lines (owned here until the world takes them over) and the three maps.
struct LevelDescription {
    int16_t levelWidth = 0;
    int16_t levelHeight = 0;
    int16_t levelLength = 0;
    int16_t cellSide = 0;
    int16_t cellHeight = 0;
    int16_t floorColor = 0;
    int16_t ceilingColor = 0;
    int16_t minDistance = 0;
    std::array<uint8_t, 768> palette{};
    std::array<char, 32> paletteName{};
    std::array<char, 32> lightName{};
    std::array<std::unique_ptr<GameObject>, 256> objectTable;
    std::array<uint8_t, kMapBytes> mMap{};
    std::array<uint8_t, kMapBytes> tMap{};
    std::array<uint8_t, kMapBytes> fcMap{};
    // Map rows read so far, per map, so that rows beyond the storage are refused.
    int16_t mMapRows = 0;
    int16_t tMapRows = 0;
    int16_t fcMapRows = 0;
};

}  // namespace ch
