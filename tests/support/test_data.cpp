/*
 * Builds game files in memory for tests. Sprite pictures are a header from writeImageHeader
 * followed by 16-bit pixels stored low byte first. The module also builds the text of a grid
 * level, a two-frame flic whose frames are gradient sprites, and a grey palette. writeBaseFolder
 * reuses the palette and a gradient picture to put a settings file and, on request, an archive
 * under base's data folder.
 */
#include "support/test_data.h"

#include <sys/stat.h>

#include <cstdio>

#include "base/little_endian.h"
#include "base/messages.h"
#include "formats/archive.h"
#include "pixels/image.h"

namespace ch::test {

std::vector<uint8_t> gradientSprite(int16_t width, int16_t height) {
    Image header;
    header.width = width;
    header.height = height;
    // Two bytes per pixel. The vector below holds this count plus the fixed header, so the pixel
    // offsets computed in the loop stay inside it.
    header.byteCount = width * height * 2;
    std::vector<uint8_t> bytes(kImageFileHeaderSize + static_cast<size_t>(header.byteCount));
    writeImageHeader(header, bytes.data());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The top five bits grow with x, the middle six with y, and the low five hold 8. For
            // width 320 and x 160 the top field is 160 * 31 / 320 = 15, and x * 31 / width never
            // exceeds 30, so it fits its five bits.
            uint16_t p = static_cast<uint16_t>(((x * 31 / width) << 11) | ((y * 63 / height) << 5) | 8);
            // A four-pixel border is forced to all ones, so the picture's edges differ from its
            // inside.
            if (x < 4 || y < 4 || x >= width - 4 || y >= height - 4) {
                p = 0xFFFF;
            }
            const size_t at = kImageFileHeaderSize + 2 * static_cast<size_t>(y * width + x);
            bytes[at] = static_cast<uint8_t>(p);
            bytes[at + 1] = static_cast<uint8_t>(p >> 8);
        }
    }
    return bytes;
}

std::vector<uint8_t> plainSprite(int16_t side, uint16_t pixel) {
    Image header;
    header.width = side;
    header.height = side;
    header.byteCount = side * side * 2;
    std::vector<uint8_t> bytes(kImageFileHeaderSize + static_cast<size_t>(header.byteCount));
    writeImageHeader(header, bytes.data());
    for (size_t at = kImageFileHeaderSize; at < bytes.size(); at += 2) {
        putU16(bytes.data() + at, pixel);
    }
    return bytes;
}

std::string gridLevel(const std::vector<std::string>& things, const std::vector<std::string>& floors,
                      const std::string& objects) {
    // things must not be empty: its first row gives the width and its row count the length.
    // objects is pasted as is, so a non-empty one needs its own final newline for [TMap] to start
    // a line.
    std::string text = "[Game Ini]\nLevel Width=" + std::to_string(things.front().size()) +
                       "\nLevel Length=" + std::to_string(things.size()) + "\nCell Side=1024\n" + objects;
    text += "[TMap]\n";
    for (const std::string& line : things) {
        text += line + "\n";
    }
    text += "[FCMap]\n";
    for (const std::string& line : floors) {
        text += line + "\n";
    }
    return text;
}

std::vector<uint8_t> twoFrameFlic(int16_t side) {
    std::vector<uint8_t> bytes(12 + 2 * 10, 0);
    putS16(bytes.data(), 0);      // one direction
    putS16(bytes.data() + 2, 2);  // frames per direction
    putS16(bytes.data() + 4, 2);  // frames
    for (int frame = 0; frame < 2; ++frame) {
        putS16(bytes.data() + 12 + frame * 10, 100);  // delay
    }
    for (int frame = 0; frame < 2; ++frame) {
        const std::vector<uint8_t> picture = gradientSprite(side, side);
        bytes.insert(bytes.end(), picture.begin(), picture.end());
    }
    return bytes;
}

std::vector<uint8_t> greyPalette() {
    std::vector<uint8_t> palette(768);
    for (size_t i = 0; i < palette.size(); ++i) {
        // Each colour triple gets its index i / 3 with the low two bits cleared. Entry 10 stores 8
        // in all three channels, and entries 8 to 11 share that grey.
        palette[i] = static_cast<uint8_t>((i / 3) & 0xFC);
    }
    return palette;
}

void writeBaseFolder(const std::string& base, bool withArchive) {
    // mkdir's result is ignored, so an existing folder is simply reused.
    mkdir((base + "data").c_str(), 0755);
    if (std::FILE* ini = std::fopen((base + "data/ch.ini").c_str(), "wb")) {
        // Binary mode with explicit CRLF line ends keeps the file's bytes the same on every
        // platform.
        std::fputs("[Ch]\r\nInstall=12\r\nVideo=1\r\nQuality=1\r\n", ini);
        std::fclose(ini);
    }
    if (withArchive) {
        const ErrorLog log;
        WriteArchive(log, base + "data/ch-1.dat",
                     {{"GAMEP1", greyPalette()}, {kTitlePictureName, gradientSprite(320, 240)}});
    }
}

}  // namespace ch::test
