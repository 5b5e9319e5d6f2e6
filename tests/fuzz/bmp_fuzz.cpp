// Feeds arbitrary bytes to the 24-bit bitmap reader.
#include <cstddef>
#include <cstdint>

#include "formats/images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ch::ErrorLog log;  // no path: entries are dropped
    ch::BlockAllocator blocks(log);
    try {
        ch::Image* image = ch::bmpImageFromBytes(blocks, log, {data, size}, ch::DataSource::file("fuzz.bmp"));
        volatile uint32_t sum = 0;
        for (int32_t i = 0; i < image->byteCount / 2; ++i) {
            sum = sum + image->pixels[i];
        }
        ch::FreeImage(blocks, image);
    } catch (const ch::GameError&) {
        // Damaged or unsupported input is expected to be refused this way.
    }
    if (blocks.liveBlocks() != 0) {
        __builtin_trap();  // a block leaked on an error path
    }
    return 0;
}
