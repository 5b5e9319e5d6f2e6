// Typed loaders on the resource archive: each resource is turned into its in-memory form once and stays
// resident in the archive as that form until the archive releases it.
#pragma once

#include <cstdint>
#include <string_view>

#include "formats/archive.h"
#include "formats/flic.h"
#include "pixels/image.h"
#include "pixels/pixel_format.h"

namespace ch {

// The palette entry as 256 red, green, blue triples of 6-bit components (the stored 8-bit values shifted
// right by 2 when the entry is loaded). The returned block is the resident entry.
uint8_t* LoadPalette(ResourceArchive& archive, std::string_view name);
// The picture entry as a resident Image, converted to 5-5-5 when the display is not 5-6-5.
Image* LoadSprite(ResourceArchive& archive, PixelFormat format, std::string_view name);
// The flic entry as a resident Flic (one block), its frames converted to 5-5-5 when the display is not
// 5-6-5.
Flic* LoadFlic(ResourceArchive& archive, PixelFormat format, std::string_view name);

}  // namespace ch
