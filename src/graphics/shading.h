#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/memory.h"
#include "base/messages.h"
#include "formats/file_stream.h"
#include "graphics/palette.h"
#include "pixels/pixel_format.h"

namespace ch {

// The lookup tables the 3D view draws palette-indexed pictures with, by light level (0 full brightness,
// 31 darkest): an index remapping for darkening and fog, a 16-bit pixel per index and level, the same as
// bytes for the fog tool, and a translucency table mixing two indices. At run time they are only filled
// (from a level's light resource and the game palette); the Build operations compute them ahead of time.
class ShadingTables {
  public:
    static constexpr size_t kLevels = 32;
    static constexpr size_t kRemapBytes = kLevels * kPaletteEntries;          // 8,192
    static constexpr size_t kColors16Count = kLevels * kPaletteEntries;       // 8,192 values
    static constexpr size_t kColors24Bytes = kLevels * kPaletteEntries * 3;   // 24,576
    static constexpr size_t kBlendBytes = kPaletteEntries * kPaletteEntries;  // 65,536
    static constexpr size_t kRemapBlockSize = kRemapBytes + 256;              // 8,448
    // The light resource (and the tables file): remap, colors16 little-endian, blend.
    static constexpr size_t kColors16Offset = kRemapBytes;                        // 8,192
    static constexpr size_t kBlendOffset = kColors16Offset + kColors16Count * 2;  // 24,576
    static constexpr size_t kLightBytes = kBlendOffset + kBlendBytes;             // 90,112

    // Allocates the remap block and fills every level with the identity; the other tables start zeroed.
    ShadingTables(BlockAllocator& blocks, const ErrorLog& log);
    ~ShadingTables();
    ShadingTables(const ShadingTables&) = delete;
    ShadingTables& operator=(const ShadingTables&) = delete;

    // The remap table, 32 rows of 256 indices. Each row starts on a 256-byte boundary so the renderer can
    // form an entry's address by putting the palette index into the low byte of the row's address.
    uint8_t* remap() { return remap_; }
    const uint8_t* remap() const { return remap_; }
    const uint8_t* remapRow(size_t level) const { return remap_ + level * kPaletteEntries; }
    // The counted block the remap table lies in.
    const void* remapBlock() const { return remapBlock_; }
    // level * 256 + index: the pixel in the current format.
    const std::vector<uint16_t>& colors16() const { return colors16_; }
    // (level * 256 + index) * 3: red, green, blue 0..252; filled only by BuildFogTables.
    const std::vector<uint8_t>& colors24() const { return colors24_; }
    // row * 256 + column: the index nearest to 30 % of row plus 70 % of column.
    const std::vector<uint8_t>& blend() const { return blend_; }

    // Fills colors16 from a 6-bit palette for the display's pixel format (values above 63 count as 63).
    void BuildColors16(const Palette& palette, PixelFormat format);
    // Copies remap, colors16 and blend from a light resource; one shorter than kLightBytes raises an error
    // naming the resource, with the tables unchanged.
    void LoadLight(std::span<const uint8_t> bytes, std::string_view name);
    // The tables in the light resource layout.
    void WriteTables(Stream& stream) const;
    // Reads the tables in the light resource layout; a short file raises an error naming it, with the
    // tables unchanged.
    void ReadTables(Stream& stream, std::string_view name);

    // Data preparation. Remap rows 1..31 move each colour toward fog by percent * level / 32 percent
    // (row 0 stays the identity); colors16 (always 5-5-5) and colors24 darken linearly with the level.
    void BuildFogTables(const Palette& palette, ColorRGB fog, int percent);
    // blend[r * 256 + c] = the index nearest to 30 % of colour r plus 70 % of colour c.
    void BuildBlendTable(const Palette& palette);

  private:
    void setFromLight(const uint8_t* bytes);

    BlockAllocator& blocks_;
    const ErrorLog& log_;
    void* remapBlock_ = nullptr;
    uint8_t* remap_ = nullptr;  // inside remapBlock_, 256-byte aligned
    std::vector<uint16_t> colors16_;
    std::vector<uint8_t> colors24_;
    std::vector<uint8_t> blend_;
};

}  // namespace ch
