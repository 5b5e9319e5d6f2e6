#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ch {

constexpr size_t kPaletteEntries = 256;
constexpr size_t kPaletteBytes = kPaletteEntries * 3;

// A palette: 256 entries of red, green, blue bytes in that order, 768 bytes in all. The game's palettes
// hold 6-bit values 0..63 (the stored 8-bit values divided by 4 when loaded). Copying the array copies
// the palette entry by entry.
using Palette = std::array<uint8_t, kPaletteBytes>;

}  // namespace ch
