// Feeds arbitrary bytes to both CEL readers.
#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/images.h"

namespace {

void readAll(const ch::Image& image) {
    volatile uint32_t sum = 0;
    for (int32_t i = 0; i < image.byteCount; ++i) {
        sum = sum + image.bytes()[i];
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ch::ErrorLog log;  // no path: entries are dropped
    ch::BlockAllocator blocks(log);
    const ch::DataSource source = ch::DataSource::file("fuzz.cel");
    try {
        ch::Image* image = ch::celImageFromBytes(blocks, log, {data, size}, source);
        readAll(*image);
        ch::FreeImage(blocks, image);
    } catch (const ch::GameError&) {
        // Damaged or foreign input is expected to be refused this way.
    }
    try {
        std::array<uint8_t, ch::kPaletteBytes> palette{};
        uint8_t* block = ch::celBlockFromBytes(blocks, log, {data, size}, source, palette);
        ch::Image* image = ch::CelToImage(blocks, block);
        readAll(*image);
        ch::FreeImage(blocks, image);
    } catch (const ch::GameError&) {
    }
    if (blocks.liveBlocks() != 0) {
        __builtin_trap();  // a block leaked on an error path
    }
    return 0;
}
