// Feeds arbitrary bytes to the 8-bit bitmap reader, then grabs and draws the picture at arbitrary places.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/legacy8.h"

namespace {

// A one-byte-per-pixel surface that stops the run on any access outside it.
class CheckedCanvas final : public ch::Canvas {
  public:
    CheckedCanvas() : bytes_(kWidth * kHeight) { SetSize(kWidth, kHeight, 1); }

    uint8_t GetByte(int32_t x, int32_t y) override { return at(x, y); }
    void PutPixel(int32_t x, int32_t y, uint16_t colour) override { at(x, y) = static_cast<uint8_t>(colour); }
    void ReadSpan(int32_t x, int32_t y, int32_t count, uint8_t* destination) override {
        for (int32_t i = 0; i < count; ++i) {
            destination[i] = at(x + i, y);
        }
    }
    void WriteSpanKeyed(int32_t x, int32_t y, int32_t count, const uint8_t* source) override {
        for (int32_t i = 0; i < count; ++i) {
            if (source[i] != 255) {
                at(x + i, y) = source[i];
            }
        }
    }
    void WriteSpanRaw(int32_t x, int32_t y, int32_t count, const uint8_t* source) override {
        for (int32_t i = 0; i < count; ++i) {
            at(x + i, y) = source[i];
        }
    }

  private:
    static constexpr int32_t kWidth = 48;
    static constexpr int32_t kHeight = 32;

    uint8_t& at(int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) {
            __builtin_trap();
        }
        return bytes_[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
    }

    std::vector<uint8_t> bytes_;
};

}  // namespace

// Input: pen x and y (signed bytes), scaled width and height (bytes), four clip bytes, then the saved bitmap.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kParams = 8;
    if (size < kParams) {
        return 0;
    }
    const ch::ErrorLog log;  // no path: entries are dropped
    const auto x = static_cast<int32_t>(static_cast<int8_t>(data[0]));
    const auto y = static_cast<int32_t>(static_cast<int8_t>(data[1]));
    try {
        ch::legacy8::Bitmap8 bitmap =
            ch::legacy8::Bitmap8::fromBlock(log, std::vector<uint8_t>(data + kParams, data + size), "fuzz");
        if (static_cast<size_t>(bitmap.width()) * static_cast<size_t>(bitmap.height()) > (1u << 16)) {
            return 0;  // large pictures only slow the run down
        }
        CheckedCanvas canvas;
        canvas.SetClip(static_cast<int8_t>(data[4]), static_cast<int8_t>(data[5]),
                       static_cast<int8_t>(data[6]), static_cast<int8_t>(data[7]));
        ch::legacy8::DrawRaw(canvas, x, y, bitmap);
        ch::legacy8::DrawKeyed(canvas, y, x, bitmap);
        ch::legacy8::DrawScaled(canvas, x, y, data[2] - 8, data[3] - 8, bitmap);
        ch::legacy8::Grab(canvas, x, y, bitmap);
        const ch::legacy8::Point points[] = {{x, y}, {data[2], data[3]}, {y, data[2]}, {data[3], x}};
        ch::legacy8::FillPolygon(canvas, points);
        ch::legacy8::FillCircle(canvas, x, y, data[2] % 64);
        ch::legacy8::DrawRectangle(canvas, x, y, data[2], data[3]);
    } catch (const ch::GameError&) {
        // A block shorter than its header says is refused this way.
    }
    return 0;
}
