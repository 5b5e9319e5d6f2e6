// Feeds arbitrary bytes to the flic builder, then asks for frames at every direction.
#include <cstddef>
#include <cstdint>

#include "formats/flic.h"

namespace {

void readFrame(const ch::FlicFrameView& view) {
    if (view.image == nullptr) {
        return;
    }
    volatile uint32_t sum = 0;
    for (int32_t i = 0; i < view.image->byteCount / 2; ++i) {
        sum = sum + view.image->pixels[i];
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ch::ErrorLog log;  // no path: entries are dropped
    ch::BlockAllocator blocks(log);
    try {
        ch::Flic* flic = ch::flicFromBytes(blocks, log, {data, size}, ch::DataSource::file("fuzz.fl"));
        for (int16_t angle = 0; angle < 360; angle += 15) {
            // The direction fields come from the input, so a frame may be missing: that is a GameError.
            for (const int16_t index : {int16_t{-2}, int16_t{-1}, int16_t{0}, int16_t{1}, int16_t{40}}) {
                try {
                    int16_t counter = index;
                    readFrame(ch::NextFrame(*flic, counter, angle));
                } catch (const ch::GameError&) {
                }
                try {
                    readFrame(ch::FrameAt(*flic, index, angle));
                } catch (const ch::GameError&) {
                }
                try {
                    readFrame(ch::FrameInfo(*flic, index, angle));
                } catch (const ch::GameError&) {
                }
            }
        }
        blocks.freeGame(flic);
    } catch (const ch::GameError&) {
        // Damaged input is expected to be refused this way.
    }
    if (blocks.liveBlocks() != 0) {
        __builtin_trap();  // a block leaked on an error path
    }
    return 0;
}
