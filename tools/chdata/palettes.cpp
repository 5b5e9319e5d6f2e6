// Palettes and light tables. A palette is sixteen ramps of sixteen shades, each ramp running from near
// black through its base colour towards white, so every theme has dark and light versions of its colours
// for the fog and blend tables to choose from.
#include <cmath>
#include <sstream>

#include "base/memory.h"
#include "content.h"
#include "formats/file_stream.h"
#include "graphics/shading.h"

namespace ch::content {

namespace {

// Collects what the tables writer writes.
class MemoryStream final : public Stream {
  public:
    void Open(const std::string&, int16_t) override {}
    void Close() override {}
    size_t Read(void*, size_t) override { return 0; }
    void Write(const void* buffer, size_t count) override {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        data.insert(data.end(), bytes, bytes + count);
    }
    int64_t Seek(int64_t) override { return static_cast<int64_t>(data.size()); }
    int64_t Tell() override { return static_cast<int64_t>(data.size()); }
    int64_t Length() override { return static_cast<int64_t>(data.size()); }
    std::vector<uint8_t> data;
};

std::vector<uint32_t> parseColours(const ManifestLine& line) {
    std::vector<uint32_t> colours;
    std::stringstream list(line.text("ramps"));
    std::string item;
    while (std::getline(list, item, ',')) {
        colours.push_back(static_cast<uint32_t>(std::stoul(item, nullptr, 16)));
    }
    if (colours.empty() || colours.size() > 16) {
        throw ContentError("manifest line " + std::to_string(line.lineNumber) +
                           ": 1 to 16 ramp colours expected");
    }
    return colours;
}

}  // namespace

// 768 bytes, 8-bit values that are multiples of 4 (the game keeps 6 bits of each).
std::vector<uint8_t> makePalette(const std::vector<uint32_t>& ramps) {
    std::vector<uint8_t> palette(768, 0);
    for (int entry = 0; entry < 256; ++entry) {
        const uint32_t base = ramps[static_cast<size_t>(entry / 16) % ramps.size()];
        const double t = (entry % 16) / 15.0;
        for (int c = 0; c < 3; ++c) {
            const double v = ((base >> (16 - 8 * c)) & 0xFF) / 255.0;
            // Two thirds of the ramp darken towards black, the last third lightens towards white.
            const double shade =
                t < 0.7 ? v * (0.08 + 0.92 * t / 0.7) : v + (1.0 - v) * (t - 0.7) / 0.3 * 0.6;
            const int value = static_cast<int>(std::lround(shade * 252.0));
            palette[static_cast<size_t>(entry) * 3 + c] = static_cast<uint8_t>((value / 4) * 4);
        }
    }
    return palette;
}

// The light tables of a palette: fog towards black at full strength, and the 30/70 blend.
std::vector<uint8_t> makeLightTables(const std::vector<uint8_t>& storedPalette) {
    Palette palette{};
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<uint8_t>(storedPalette[i] >> 2);
    }
    const ErrorLog log;
    BlockAllocator blocks(log);
    ShadingTables tables(blocks, log);
    tables.BuildFogTables(palette, ColorRGB{0, 0, 0}, 100);
    tables.BuildBlendTable(palette);
    MemoryStream out;
    tables.WriteTables(out);
    return out.data;
}

void registerPaletteGenerators(GeneratorRegistry& registry) {
    registry.add("palette", [](const ManifestLine& line, const BuildOptions&, const ArchiveContent&) {
        return makePalette(parseColours(line));
    });
    registry.add("light", [](const ManifestLine& line, const BuildOptions&, const ArchiveContent& archive) {
        const std::vector<uint8_t>& palette = archive.get(line.text("palette"));
        if (palette.size() != 768) {
            throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": not a palette");
        }
        return makeLightTables(palette);
    });
}

}  // namespace ch::content
