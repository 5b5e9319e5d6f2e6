/*
 * Pictures are created, freed, converted and given file headers here. A picture is one counted
 * block from the game allocator, with the Image record at its start and the pixel data right after
 * it, so the pointer set at creation stays valid as long as the block. Headers go to and from
 * 18-byte little-endian file records.
 */
#include "pixels/image.h"

#include <new>

#include "base/little_endian.h"
#include "base/memory.h"
#include "pixels/pixel_format.h"

namespace ch {

Image* CreateImageBytes(BlockAllocator& blocks, int16_t w, int16_t h, uint16_t flags, int32_t byteCount) {
    // A negative byte count gets no room for pixels, though the record still keeps the count as
    // given.
    const size_t pixelBytes = byteCount > 0 ? static_cast<size_t>(byteCount) : 0;
    void* block = blocks.mallocGame(sizeof(Image) + pixelBytes);
    // The record is built in place at the start of the block, and the pixels follow at offset
    // sizeof(Image).
    Image* image = new (block) Image;
    image->width = w;
    image->height = h;
    image->flags = flags;
    image->scrollSteps = 1;
    image->scrollStep = 0;
    image->byteCount = byteCount;
    image->pixels = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(block) + sizeof(Image));
    return image;
}

Image* CreateImage(BlockAllocator& blocks, int16_t w, int16_t h, uint16_t flags) {
    // Two bytes a pixel, with a negative side counted as 0: 64 x 32 gives 4096 bytes.
    const int32_t count = int32_t{w > 0 ? w : int16_t{0}} * int32_t{h > 0 ? h : int16_t{0}} * 2;
    return CreateImageBytes(blocks, w, h, flags, count);
}

void FreeImage(BlockAllocator& blocks, Image* image) {
    if (image != nullptr) {
        image->~Image();
    }
    blocks.freeGame(image);
}

void ConvertImageTo555(Image& image) {
    // The pixel count is half the byte count, so an odd last byte is left as it is.
    const int32_t count = image.byteCount / 2;
    for (int32_t i = 0; i < count; ++i) {
        image.pixels[i] = to555(image.pixels[i]);
    }
}

void readImageHeader(const uint8_t* bytes, Image& image) {
    // The offsets are 0 width, 2 height, 4 flags, 6 scroll steps, 8 scroll step and 10 the
    // four-byte byte count; the pointer slot at 14 is not read.
    image.width = getS16(bytes);
    image.height = getS16(bytes + 2);
    image.flags = static_cast<uint16_t>(getS16(bytes + 4));
    image.scrollSteps = getS16(bytes + 6);
    image.scrollStep = getS16(bytes + 8);
    image.byteCount = getS32(bytes + 10);
}

void writeImageHeader(const Image& image, uint8_t* bytes) {
    putU16(bytes, static_cast<uint16_t>(image.width));
    putU16(bytes + 2, static_cast<uint16_t>(image.height));
    putU16(bytes + 4, image.flags);
    putU16(bytes + 6, static_cast<uint16_t>(image.scrollSteps));
    putU16(bytes + 8, static_cast<uint16_t>(image.scrollStep));
    putU32(bytes + 10, static_cast<uint32_t>(image.byteCount));
    putU32(bytes + 14, 0);
}

}  // namespace ch
