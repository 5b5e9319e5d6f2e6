// Offers arbitrary glyph sheets to the fonts, then draws every character with them at arbitrary places.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/memory.h"
#include "graphics/canvas.h"
#include "graphics/fonts.h"
#include "pixels/image.h"

namespace {

// Only the layout metrics of the canvas matter for text.
class TextCanvas final : public ch::Canvas {};

// Sheets larger than this are not made, to keep each run small.
constexpr int32_t kMaxSheetBytes = 1 << 19;

}  // namespace

// Input: the 18-byte picture header, one byte choosing the font, pen x and y (signed bytes), destination
// width and height (bytes), then pixel bytes repeated to fill the sheet, so that sheets big enough to be
// accepted are reachable from short inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kFixed = ch::kImageFileHeaderSize + 5;
    if (size < kFixed) {
        return 0;
    }
    const ch::ErrorLog log;  // no path: entries are dropped
    ch::BlockAllocator blocks(log);
    ch::Image header;
    ch::readImageHeader(data, header);
    if (header.byteCount > kMaxSheetBytes) {
        return 0;
    }
    const uint8_t* params = data + ch::kImageFileHeaderSize;
    const int which = params[0] % 3;
    const auto x = static_cast<int32_t>(static_cast<int8_t>(params[1]));
    const auto y = static_cast<int32_t>(static_cast<int8_t>(params[2]));
    const auto width = static_cast<int16_t>(params[3]);
    const auto height = static_cast<int16_t>(params[4]);
    const uint8_t* fill = data + kFixed;
    const size_t fillSize = size - kFixed;

    ch::Image* sheet =
        ch::CreateImageBytes(blocks, header.width, header.height, header.flags, header.byteCount);
    for (int32_t i = 0; i < header.byteCount; ++i) {
        sheet->bytes()[i] = fillSize == 0 ? uint8_t{1} : fill[static_cast<size_t>(i) % fillSize];
    }
    ch::Image* target = ch::CreateImage(blocks, width, height, 0);
    ch::Fonts fonts;
    TextCanvas canvas;
    try {
        fonts.useSheet(log, canvas, which, sheet);
        std::string text;
        for (int c = 1; c < 256; ++c) {
            if (c != '$') {
                text += static_cast<char>(c);
            }
        }
        ch::PrintToImage(fonts, canvas, *target, x, y, "%s", text);
        for (int c = 0; c < 256; ++c) {
            ch::DrawGlyph(fonts, *target, x + c % 7 - 40, y + c % 5 - 30, static_cast<unsigned char>(c));
        }
    } catch (const ch::GameError&) {
        // A sheet that cannot hold the glyphs is refused this way.
    }
    ch::FreeImage(blocks, target);
    ch::FreeImage(blocks, sheet);
    return 0;
}
