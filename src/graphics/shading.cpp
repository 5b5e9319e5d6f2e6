/*
 * Builds, loads and saves the lookup tables a palette-indexed renderer shades with, one row per
 * light level. The constructor takes the remap table from an allocator block, aligned to a row
 * boundary, and the destructor frees that block. LoadLight and ReadTables both go through
 * setFromLight, which expects the layout WriteTables emits: remap bytes, then colors16 as
 * little-endian pairs, then blend. The Build methods compute the same tables from a palette
 * instead.
 */
#include "graphics/shading.h"

#include <algorithm>
#include <cstring>

namespace ch {

namespace {

constexpr size_t kRowAlignment = 256;
constexpr uint8_t kMaxSixBit = 63;

// Palette components are 6-bit, so anything larger counts as the maximum; this keeps the shifts
// below from spilling into a neighbouring field.
constexpr uint32_t sixBit(uint8_t v) {
    return v > kMaxSixBit ? kMaxSixBit : v;
}

// One level's 16-bit pixel for 6-bit components, the darkening factor being 32 - level.
uint16_t shadedPixel(uint32_t r, uint32_t g, uint32_t b, uint32_t factor, PixelFormat format) {
    // Scaling by factor/32 keeps a 6-bit value, and the extra shift drops it to 5 bits. For r = 63
    // at level 0, 63 * 32 >> 5 = 63, which becomes 31. At level 31 the factor is 1, so 63 >> 5 =
    // 1, which becomes 0.
    const uint32_t red = ((r * factor) >> 5) >> 1;
    const uint32_t blue = ((b * factor) >> 5) >> 1;
    // In 5-6-5, green keeps its full six bits; in 5-5-5 it is halved like red and blue.
    if (format == PixelFormat::Rgb565) {
        return static_cast<uint16_t>(red << 11 | ((g * factor) >> 5) << 5 | blue);
    }
    return static_cast<uint16_t>(red << 10 | (((g * factor) >> 5) >> 1) << 5 | blue);
}

}  // namespace

ShadingTables::ShadingTables(BlockAllocator& blocks, const ErrorLog& log)
    : blocks_(blocks),
      log_(log),
      colors16_(kColors16Count, 0),
      colors24_(kColors24Bytes, 0),
      blend_(kBlendBytes, 0) {
    remapBlock_ = blocks_.mallocGame(kRemapBlockSize);
    // Rounding down to a row boundary and stepping one row on keeps all 32 rows inside the block.
    const auto address = reinterpret_cast<uintptr_t>(remapBlock_);
    // An address ending in 0x10 moves 240 bytes on, while one ending in 0x00 moves a full 256.
    remap_ = static_cast<uint8_t*>(remapBlock_) + (kRowAlignment - address % kRowAlignment);
    for (size_t level = 0; level < kLevels; ++level) {
        for (size_t i = 0; i < kPaletteEntries; ++i) {
            remap_[level * kPaletteEntries + i] = static_cast<uint8_t>(i);
        }
    }
}

ShadingTables::~ShadingTables() {
    blocks_.freeGame(remapBlock_);
}

void ShadingTables::BuildColors16(const Palette& palette, PixelFormat format) {
    for (size_t level = 0; level < kLevels; ++level) {
        const auto factor = static_cast<uint32_t>(32 - level);
        for (size_t i = 0; i < kPaletteEntries; ++i) {
            colors16_[level * kPaletteEntries + i] =
                shadedPixel(sixBit(palette[i * 3]), sixBit(palette[i * 3 + 1]), sixBit(palette[i * 3 + 2]),
                            factor, format);
        }
    }
}

void ShadingTables::setFromLight(const uint8_t* bytes) {
    std::memcpy(remap_, bytes, kRemapBytes);
    const uint8_t* colours = bytes + kColors16Offset;
    for (size_t i = 0; i < kColors16Count; ++i) {
        // The low byte comes first, the same order WriteTables writes.
        colors16_[i] = static_cast<uint16_t>(colours[i * 2] | colours[i * 2 + 1] << 8);
    }
    std::memcpy(blend_.data(), bytes + kBlendOffset, kBlendBytes);
}

void ShadingTables::LoadLight(std::span<const uint8_t> bytes, std::string_view name) {
    if (bytes.size() < kLightBytes) {
        raiseError(log_, "\nDamaged resource %s: light tables need %ld bytes, it has %ld", name,
                   static_cast<long>(kLightBytes), static_cast<long>(bytes.size()));
    }
    setFromLight(bytes.data());
}

void ShadingTables::WriteTables(Stream& stream) const {
    stream.Write(remap_, kRemapBytes);
    std::vector<uint8_t> colours(kColors16Count * 2);
    for (size_t i = 0; i < kColors16Count; ++i) {
        colours[i * 2] = static_cast<uint8_t>(colors16_[i]);
        colours[i * 2 + 1] = static_cast<uint8_t>(colors16_[i] >> 8);
    }
    stream.Write(colours.data(), colours.size());
    stream.Write(blend_.data(), kBlendBytes);
}

void ShadingTables::ReadTables(Stream& stream, std::string_view name) {
    // Read everything first so a short file leaves the tables as they were.
    std::vector<uint8_t> bytes(kLightBytes);
    const size_t got = stream.Read(bytes.data(), bytes.size());
    if (got < kLightBytes) {
        raiseError(log_, "\nDamaged file %s: light tables need %ld bytes, it has %ld", name,
                   static_cast<long>(kLightBytes), static_cast<long>(got));
    }
    setFromLight(bytes.data());
}

void ShadingTables::BuildFogTables(const Palette& palette, ColorRGB fog, int percent) {
    const PaletteColors colours = paletteColors(palette);
    for (size_t i = 0; i < kPaletteEntries; ++i) {
        remap_[i] = static_cast<uint8_t>(i);
    }
    for (size_t i = 0; i < kPaletteEntries; ++i) {
        // Level 0 keeps the identity written above. For percent 64 at level 16, the share is 64 *
        // 16 / 32 = 32, so the colour is 68 % its own and 32 % fog. The 64-bit product keeps large
        // percents from overflowing before the clamp.
        for (size_t level = 1; level < kLevels; ++level) {
            // MixPercent would clamp shares past 0..100 anyway; clamping first keeps 100 - share in range.
            const auto share = static_cast<int>(std::clamp<int64_t>(
                static_cast<int64_t>(percent) * static_cast<int64_t>(level) / 32, 0, 100));
            remap_[level * kPaletteEntries + i] =
                NearestIndex(colours, MixPercent(colours[i], 100 - share, fog, share));
        }
    }
    BuildColors16(palette, PixelFormat::Rgb555);
    for (size_t level = 0; level < kLevels; ++level) {
        const auto factor = static_cast<uint32_t>(32 - level);
        for (size_t i = 0; i < kPaletteBytes; ++i) {
            // For component 63 at level 0, (32 * 63 >> 5) << 2 = 252, the top of the 0..252 range.
            colors24_[level * kPaletteBytes + i] =
                static_cast<uint8_t>(((factor * sixBit(palette[i])) >> 5) << 2);
        }
    }
}

void ShadingTables::BuildBlendTable(const Palette& palette) {
    const PaletteColors colours = paletteColors(palette);
    for (size_t row = 0; row < kPaletteEntries; ++row) {
        for (size_t column = 0; column < kPaletteEntries; ++column) {
            // Row weighs 30 % and column 70 %, so blend is not symmetric. Each of the 65,536
            // entries runs its own nearest-colour search.
            blend_[row * kPaletteEntries + column] =
                NearestIndex(colours, MixPercent(colours[row], 30, colours[column], 70));
        }
    }
}

}  // namespace ch
