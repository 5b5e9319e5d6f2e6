#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ch::test {

// "ЗАСТАВКА_СПР" in Windows-1251, the title picture's archive name.
constexpr const char* kTitlePictureName = "\xC7\xC0\xD1\xD2\xC0\xC2\xCA\xC0_\xD1\xCF\xD0";

// A picture in the sprite file layout: a 5-6-5 gradient inside a white frame.
std::vector<uint8_t> gradientSprite(int16_t width, int16_t height);
// A picture of side x side pixels in the sprite file layout, every pixel holding the value.
std::vector<uint8_t> plainSprite(int16_t side, uint16_t pixel);
// The text of a level file on a grid: "[Game Ini]" with the grid's size and a cell side of 1024, the
// objects, then the thing and the floor map, each given as in the file (the first line is the row with the
// largest z).
std::string gridLevel(const std::vector<std::string>& things, const std::vector<std::string>& floors,
                      const std::string& objects);
// A flic in the file layout with one direction of two frames, each a gradient picture of side x side.
std::vector<uint8_t> twoFrameFlic(int16_t side);
// A grey ramp palette as the archive stores it (8-bit values).
std::vector<uint8_t> greyPalette();
// Writes the settings file ("Install" 12, 320 x 240) and, unless withArchive is false, an archive with the
// game palette and the title picture, into the data folder of base (which ends with a separator).
void writeBaseFolder(const std::string& base, bool withArchive);

}  // namespace ch::test
