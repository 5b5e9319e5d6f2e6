// Feeds arbitrary bytes to the sprite reader, then scrolls the picture it made.
#include <cstddef>
#include <cstdint>

#include "formats/images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ch::ErrorLog log;  // no path: entries are dropped
    ch::BlockAllocator blocks(log);
    try {
        ch::ScrollCache cache(blocks);
        ch::Image* image = ch::spriteFromBytes(blocks, log, {data, size}, ch::DataSource::resource("fuzz"));
        // Reading every pixel makes a wrong size show under the address sanitizer.
        volatile uint32_t sum = 0;
        for (int32_t i = 0; i < image->byteCount; ++i) {
            sum = sum + image->bytes()[i];
        }
        // The stored flags may hold any scroll bits; every step of a few step counts is tried.
        for (int16_t steps = 1; steps <= 3; ++steps) {
            for (int16_t step = 0; step <= steps; ++step) {
                ch::SetScroll(*image, 0, steps, step);
                const uint16_t* pixels = cache.ScrolledPixels(*image);
                for (int32_t i = 0; i < image->byteCount / 2; ++i) {
                    sum = sum + pixels[i];
                }
            }
        }
        ch::FreeImage(blocks, image);
    } catch (const ch::GameError&) {
        // Damaged input is expected to be refused this way.
    }
    if (blocks.liveBlocks() != 0) {
        __builtin_trap();  // a block leaked on an error path
    }
    return 0;
}
