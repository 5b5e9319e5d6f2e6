#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ch::content {

// A picture being made: 0xAARRGGBB pixels, row after row. Alpha below 128 is transparent.
class Picture {
  public:
    Picture() = default;
    Picture(int width, int height, uint32_t fill = 0xFF000000u);

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t& at(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    uint32_t at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    // Wraps around both edges, for textures that tile.
    uint32_t wrapped(int x, int y) const;
    std::vector<uint32_t>& pixels() { return pixels_; }
    const std::vector<uint32_t>& pixels() const { return pixels_; }

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
};

constexpr uint32_t argb(int r, int g, int b, int a = 255) {
    const auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return (clamp(a) << 24) | (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
}
constexpr bool isTransparent(uint32_t p) {
    return (p >> 24) < 128;
}

// How a picture's pixels are laid out in its entry: row after row, or (for opaque square wall textures of
// side 64, 128 or 256) a texture column per stored row, as the wall drawer reads them.
enum class Storage { Rows, Columns };

// Packs a pixel to 5-6-5. Transparent pixels become 0; an opaque pixel that would pack to 0 becomes the
// darkest non-zero colour, so it stays visible in pictures whose 0 pixels are see-through.
uint16_t packPixel(uint32_t argb);
// The inverse, for looking at entries: 5-6-5 to opaque 0xFFRRGGBB.
uint32_t unpackPixel(uint16_t pixel);

// The sprite layout: the 18-byte header (flags as given, scroll steps 1, scroll step 0) and the pixels.
std::vector<uint8_t> encodeSprite(const Picture& picture, uint16_t flags, Storage storage);

// One frame of a flic.
struct FlicFrameSource {
    Picture picture;
    int16_t delay = 100;
    int16_t offsetX = 0;
    int16_t offsetY = 0;
    Storage storage = Storage::Rows;
    uint16_t flags = 0;
};
// The flic layout: header, frame table, then the frame pictures in the sprite layout.
std::vector<uint8_t> encodeFlic(int16_t degreesPerDirection, int16_t framesPerDirection,
                                const std::vector<FlicFrameSource>& frames);

// A picture read back from an entry in the sprite layout (columns turned back into rows when the stored
// picture is an opaque square of side 64, 128 or 256 and columns is true).
Picture decodeSprite(std::span<const uint8_t> bytes, bool columns);

// Writes an 8-bit RGBA PNG.
// The picture cut down to its opaque part (at least one pixel).
Picture trimmed(const Picture& p);

bool writePng(const std::string& path, const Picture& picture);
// Reads an 8-bit RGB or RGBA PNG as writePng writes them; false when the file is missing or not such a PNG.
bool readPng(const std::string& path, Picture& picture);

}  // namespace ch::content
