/*
 * Turns pictures of 0xAARRGGBB pixels into the game's entry layouts and back, and moves them to
 * and from PNG files. encodeSprite writes an image header and then one 5-6-5 word per pixel,
 * optionally storing square textures column by column; encodeFlic puts a header and a frame table
 * ahead of frames that each go through encodeSprite. decodeSprite undoes encodeSprite, turning
 * columns back into rows under the same size rule. writePng and readPng report libpng failures by
 * returning false, not by throwing, and trimmed crops a picture to its opaque pixels.
 */
#include "picture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "base/little_endian.h"
#include "pixels/image.h"

namespace ch::content {

Picture::Picture(int width, int height, uint32_t fill)
    : width_(width),
      height_(height),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

// C++ remainders keep the sign of x, so -1 % 64 is -1 and the addition below makes it 63; any
// offset works, but width and height must be positive.
uint32_t Picture::wrapped(int x, int y) const {
    x %= width_;
    y %= height_;
    if (x < 0) {
        x += width_;
    }
    if (y < 0) {
        y += height_;
    }
    return at(x, y);
}

uint16_t packPixel(uint32_t p) {
    if (isTransparent(p)) {
        return 0;
    }
    const uint32_t r = (p >> 16) & 0xFF;
    const uint32_t g = (p >> 8) & 0xFF;
    const uint32_t b = p & 0xFF;
    // Truncating each channel to 5 or 6 bits: a pixel of 7, 7, 7 packs to 0, and 0x0020 (green 1
    // of 63) takes its place so that 0 keeps meaning see-through.
    const auto packed = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    return packed == 0 ? uint16_t{0x0020} : packed;
}

uint32_t unpackPixel(uint16_t pixel) {
    const uint32_t r = (pixel >> 11) & 31;
    const uint32_t g = (pixel >> 5) & 63;
    const uint32_t b = pixel & 31;
    // Copying the top bits into the freed low bits maps 31 back to 255 and 0 to 0, so the full
    // 0..255 range returns.
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

std::vector<uint8_t> encodeSprite(const Picture& picture, uint16_t flags, Storage storage) {
    const int w = picture.width();
    const int h = picture.height();
    // Checked before anything is built, so a wrong size throws without writing a partial entry.
    if (storage == Storage::Columns && (w != h || (w != 64 && w != 128 && w != 256))) {
        throw std::invalid_argument("column storage is only for square textures of side 64, 128 or 256");
    }
    Image header;
    header.width = static_cast<int16_t>(w);
    header.height = static_cast<int16_t>(h);
    header.flags = flags;
    header.byteCount = w * h * 2;
    std::vector<uint8_t> bytes(kImageFileHeaderSize + static_cast<size_t>(header.byteCount));
    writeImageHeader(header, bytes.data());
    uint8_t* out = bytes.data() + kImageFileHeaderSize;
    // With column storage the outer loop walks texture columns and the inner one runs down each
    // column.
    for (int stored = 0; stored < h; ++stored) {
        for (int i = 0; i < w; ++i) {
            // Column storage: stored row U holds texture column U from top to bottom.
            const uint32_t p = storage == Storage::Columns ? picture.at(stored, i) : picture.at(i, stored);
            putU16(out, packPixel(p));
            out += 2;
        }
    }
    return bytes;
}

std::vector<uint8_t> encodeFlic(int16_t degreesPerDirection, int16_t framesPerDirection,
                                const std::vector<FlicFrameSource>& frames) {
    // Only the first six bytes of the header and of each frame record are set; the rest stay zero
    // from the vector's construction.
    constexpr size_t kHeader = 12;
    constexpr size_t kFrameRecord = 10;
    std::vector<uint8_t> bytes(kHeader + frames.size() * kFrameRecord);
    putS16(bytes.data(), degreesPerDirection);
    putS16(bytes.data() + 2, framesPerDirection);
    putS16(bytes.data() + 4, static_cast<int16_t>(frames.size()));
    for (size_t i = 0; i < frames.size(); ++i) {
        uint8_t* record = bytes.data() + kHeader + i * kFrameRecord;
        putS16(record, frames[i].delay);
        putS16(record + 2, frames[i].offsetX);
        putS16(record + 4, frames[i].offsetY);
    }
    // The frame pictures follow the whole table, in the same order as its records.
    for (const FlicFrameSource& frame : frames) {
        const std::vector<uint8_t> sprite = encodeSprite(frame.picture, frame.flags, frame.storage);
        bytes.insert(bytes.end(), sprite.begin(), sprite.end());
    }
    return bytes;
}

Picture decodeSprite(std::span<const uint8_t> bytes, bool columns) {
    if (bytes.size() < kImageFileHeaderSize) {
        throw std::runtime_error("not a picture: too short");
    }
    Image header;
    readImageHeader(bytes.data(), header);
    const int w = header.width;
    const int h = header.height;
    // The product is taken in size_t so it cannot overflow int; trailing bytes beyond the pixels
    // are allowed.
    if (w <= 0 || h <= 0 || static_cast<size_t>(w) * h * 2 + kImageFileHeaderSize > bytes.size()) {
        throw std::runtime_error("not a picture: sizes do not fit");
    }
    // A picture of any other size is read as rows even when columns is true, matching the sizes
    // encodeSprite will store as columns.
    const bool stored = columns && w == h && (w == 64 || w == 128 || w == 256);
    Picture picture(w, h);
    const uint8_t* in = bytes.data() + kImageFileHeaderSize;
    for (int s = 0; s < h; ++s) {
        for (int i = 0; i < w; ++i) {
            const uint16_t p = getU16(in);
            in += 2;
            uint32_t colour = unpackPixel(p);
            // Only when the flags equal kImageTransparent exactly does a 0 word become
            // transparent; since packPixel never gives 0 for an opaque pixel, such pictures come
            // back as they went in.
            if (p == 0 && header.flags == kImageTransparent) {
                colour = 0;
            }
            (stored ? picture.at(s, i) : picture.at(i, s)) = colour;
        }
    }
    return picture;
}

bool writePng(const std::string& path, const Picture& picture) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports later errors by jumping back to this setjmp, so every failure while writing
    // lands in this branch and returns false.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width()),
                 static_cast<png_uint_32>(picture.height()), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(picture.width()) * 4);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const uint32_t p = picture.at(x, y);
            // Stored ARGB is written in PNG's R, G, B, A byte order.
            row[x * 4] = static_cast<uint8_t>(p >> 16);
            row[x * 4 + 1] = static_cast<uint8_t>(p >> 8);
            row[x * 4 + 2] = static_cast<uint8_t>(p);
            row[x * 4 + 3] = static_cast<uint8_t>(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The close result is part of the answer, because buffered bytes reach the file only when it
    // is closed.
    return std::fclose(file) == 0;
}

bool readPng(const std::string& path, Picture& picture) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const auto width = static_cast<int>(png_get_image_width(png, info));
    const auto height = static_cast<int>(png_get_image_height(png, info));
    const int colourType = png_get_color_type(png, info);
    // Palette, grey and 16-bit images are refused before the picture is touched.
    if (png_get_bit_depth(png, info) != 8 ||
        (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGBA)) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    const size_t channels = colourType == PNG_COLOR_TYPE_RGBA ? 4 : 3;
    // The caller's picture is replaced only here; an error jump while reading rows still returns
    // false, with the picture resized and partly filled.
    picture = Picture(width, height);
    std::vector<uint8_t> row(static_cast<size_t>(width) * channels);
    for (int y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row.data() + static_cast<size_t>(x) * channels;
            // RGB files get alpha 255, so every pixel they give is opaque.
            picture.at(x, y) = argb(p[0], p[1], p[2], channels == 4 ? p[3] : 255);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

Picture trimmed(const Picture& p) {
    // The box starts inverted, so the first opaque pixel sets all four bounds at once.
    int x0 = p.width();
    int y0 = p.height();
    int x1 = -1;
    int y1 = -1;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            if (!isTransparent(p.at(x, y))) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    // No opaque pixel left x1 at -1: the result is a single transparent pixel, not an empty
    // picture.
    if (x1 < 0) {
        return Picture(1, 1, 0);
    }
    Picture out(x1 - x0 + 1, y1 - y0 + 1, 0);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            out.at(x - x0, y - y0) = p.at(x, y);
        }
    }
    return out;
}

}  // namespace ch::content
