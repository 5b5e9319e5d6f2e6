/*
 * Images live in one block from the game allocator: the Image object first and its pixels directly
 * after it, so a single free releases both. The file also runs an image's pixels through to555 in
 * place and moves the header to and from a little-endian byte layout.
 */
#include "graphics/image.h"

#include <new>

#include "graphics/pixel_format.h"
#include "shell/memory.h"

namespace ch {

Image* CreateImageBytes(BlockAllocator& blocks, int16_t w, int16_t h, uint16_t flags, int32_t byteCount) {
    // A negative byteCount reserves no pixel bytes.
    const size_t pixelBytes = byteCount > 0 ? static_cast<size_t>(byteCount) : 0;
    void* block = blocks.mallocGame(sizeof(Image) + pixelBytes);
    // Constructed with placement new, which is why FreeImage calls the destructor before handing
    // the block back.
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
    // Negative sizes count as 0; 320 x 200 gives 128000 bytes.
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
    const int32_t count = image.byteCount / 2;
    for (int32_t i = 0; i < count; ++i) {
        image.pixels[i] = to555(image.pixels[i]);
    }
}

namespace {
int16_t get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
int32_t get32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                                (uint32_t{p[3]} << 24));
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}
}  // namespace

// Fields sit at byte offsets 0, 2, 4, 6 and 8 as 16 bits and at 10 as 32 bits, all little-endian;
// a 16-bit value of 0x8000 or more reads back negative.
void readImageHeader(const uint8_t* bytes, Image& image) {
    image.width = get16(bytes);
    image.height = get16(bytes + 2);
    image.flags = static_cast<uint16_t>(get16(bytes + 4));
    image.scrollSteps = get16(bytes + 6);
    image.scrollStep = get16(bytes + 8);
    image.byteCount = get32(bytes + 10);
}

void writeImageHeader(const Image& image, uint8_t* bytes) {
    put16(bytes, static_cast<uint16_t>(image.width));
    put16(bytes + 2, static_cast<uint16_t>(image.height));
    put16(bytes + 4, image.flags);
    put16(bytes + 6, static_cast<uint16_t>(image.scrollSteps));
    put16(bytes + 8, static_cast<uint16_t>(image.scrollStep));
    put32(bytes + 10, static_cast<uint32_t>(image.byteCount));
    // Four zero bytes follow, so a written header fills 18 bytes while readImageHeader reads 14.
    put32(bytes + 14, 0);
}

}  // namespace ch
