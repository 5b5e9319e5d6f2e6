#pragma once

#include <cstddef>
#include <cstdint>

namespace ch {

class BlockAllocator;

// The picture record every drawing and loading operation shares. In files it is an 18-byte header
// (width, height, flags, scroll steps, scroll step, byte count, a pointer slot) followed by the pixels;
// in memory it is this header followed, in the same counted block, by the pixel data.
struct Image {
    int16_t width = 0;
    int16_t height = 0;
    uint16_t flags = 0;       // 8: pixels of value 0 are transparent; other bits: 3D view modes, scrolling
    int16_t scrollSteps = 1;  // steps of an animated wall picture, 1 otherwise
    int16_t scrollStep = 0;   // current scroll step
    int32_t byteCount = 0;    // size of the pixel data in bytes
    uint16_t* pixels = nullptr;

    // Pixel data seen as bytes (8-bit pictures keep one palette index per byte).
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(pixels); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(pixels); }
};

// Size of the picture header in files.
constexpr size_t kImageFileHeaderSize = 18;
// Flags value that makes pixels of value 0 transparent for DrawImage.
constexpr uint16_t kImageTransparent = 8;

// A picture of w x h 16-bit pixels in one counted block; the pixel data is left as allocated.
Image* CreateImage(BlockAllocator& blocks, int16_t w, int16_t h, uint16_t flags);
// A picture block with room for byteCount bytes of pixel data, header filled (width and height as given).
Image* CreateImageBytes(BlockAllocator& blocks, int16_t w, int16_t h, uint16_t flags, int32_t byteCount);
void FreeImage(BlockAllocator& blocks, Image* image);
// Rewrites every 5-6-5 pixel as 5-5-5.
void ConvertImageTo555(Image& image);

// Reads an 18-byte file header (little-endian) into an image record; the pixel pointer is not touched.
void readImageHeader(const uint8_t* bytes, Image& image);
// Writes the 18-byte file header of an image (the pointer slot is written as 0).
void writeImageHeader(const Image& image, uint8_t* bytes);

}  // namespace ch
