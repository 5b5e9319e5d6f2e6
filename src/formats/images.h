// Picture files: the native sprite layout, 8-bit CEL pictures, 24-bit bitmaps, palettes, screenshots, and
// the scrolling of animated wall pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/memory.h"
#include "base/messages.h"
#include "pixels/image.h"
#include "pixels/palette_bytes.h"
#include "pixels/pixel_format.h"

namespace ch {

// The 256-entry colour table of a bitmap header.
constexpr size_t kBitmapColorTableBytes = 1024;

// Scroll bits of a picture's flags word. A plain bit fills the uncovered part with zeros, a wrap bit
// brings the pixels pushed out at one end back in at the other.
namespace ScrollFlag {
constexpr uint16_t Right = 0x40;
constexpr uint16_t Left = 0x80;
constexpr uint16_t Down = 0x100;
constexpr uint16_t Up = 0x200;
constexpr uint16_t RightWrap = 0x400;
constexpr uint16_t LeftWrap = 0x800;
constexpr uint16_t DownWrap = 0x1000;
constexpr uint16_t UpWrap = 0x2000;
constexpr uint16_t Mask = 0x3FC0;
}  // namespace ScrollFlag

// Where a run of bytes came from, so that a damaged one is reported by its file path or resource name.
struct DataSource {
    enum class Kind { File, Resource };
    Kind kind;
    std::string_view name;

    static DataSource file(std::string_view path) { return {Kind::File, path}; }
    static DataSource resource(std::string_view name) { return {Kind::Resource, name}; }
};

// Raises "\nDamaged file %s" or "\nDamaged resource %s".
[[noreturn]] void raiseDamaged(const ErrorLog& log, const DataSource& source);

// The whole file in one temporary counted block; a file the game's 32-bit sizes cannot describe is
// reported as damaged.
ScopedBlock readWholeFile(BlockAllocator& blocks, const ErrorLog& log, const std::string& path);

// The path with its file name lower-cased and its extension replaced by extension (".spr", ".cel", ...).
// Only the part after the last '/' changes: folders keep their case on a case-sensitive file system.
std::string filePathWithExtension(std::string_view path, std::string_view extension);

// ---- Sprites (".spr" files and archive picture entries) ----

// Builds a picture from the sprite layout: 18-byte header, then byteCount bytes of 5-6-5 pixels. The
// result is one counted block (Image record, then the pixels) with scroll steps 1 and scroll step 0.
Image* spriteFromBytes(BlockAllocator& blocks, const ErrorLog& log, std::span<const uint8_t> bytes,
                       const DataSource& source);
void SaveSprite(const ErrorLog& log, const std::string& path, const Image& image);
// Reads a ".spr" file; the pixels stay 5-6-5.
Image* LoadSpriteFile(BlockAllocator& blocks, const ErrorLog& log, const std::string& path);

// ---- 8-bit CEL pictures ----

// Size of the head of a 0x9119 CEL file: header fields, then the palette at offset 32.
constexpr size_t kCelHeadSize = 800;

// Checks a 0x9119 CEL file's bytes, copies its 6-bit palette into palette and returns a new counted block
// holding the 800-byte head and the pixel bytes.
uint8_t* celBlockFromBytes(BlockAllocator& blocks, const ErrorLog& log, std::span<const uint8_t> bytes,
                           const DataSource& source, std::span<uint8_t, kPaletteBytes> palette);
uint8_t* LoadCel(BlockAllocator& blocks, const ErrorLog& log, const std::string& path,
                 std::span<uint8_t, kPaletteBytes> palette);
// Turns a block made by LoadCel into a picture of one palette index per byte and frees the block.
Image* CelToImage(BlockAllocator& blocks, uint8_t* block);
// Builds a picture of one palette index per pixel from either CEL variant. Bytes with neither magic
// raise message 76 without an error-log entry.
Image* celImageFromBytes(BlockAllocator& blocks, const ErrorLog& log, std::span<const uint8_t> bytes,
                         const DataSource& source);
Image* LoadCelImage(BlockAllocator& blocks, const ErrorLog& log, const std::string& path);

// ---- 24-bit bitmaps ----

// Builds a 5-6-5 picture, top row first, from an uncompressed 24-bit Windows bitmap.
Image* bmpImageFromBytes(BlockAllocator& blocks, const ErrorLog& log, std::span<const uint8_t> bytes,
                         const DataSource& source);
// Opens the path exactly as given.
Image* LoadBmpImage(BlockAllocator& blocks, const ErrorLog& log, const std::string& path);

// The CEL reader for a file name containing "cel" or "CEL", else the bitmap reader for one containing
// "bmp" or "BMP", else null. Only the file name is looked at, never the folders above it.
Image* LoadPicture(BlockAllocator& blocks, const ErrorLog& log, const std::string& path);

// Writes the 768 palette bytes to the path with the extension ".act".
void SavePalette(const ErrorLog& log, const std::string& path,
                 std::span<const uint8_t, kPaletteBytes> palette);

// ---- Screenshots ----

// Converts count 16-bit pixels of the given layout to blue, green, red bytes, 3 per pixel.
void RowToBgr(uint8_t* destination, const uint16_t* pixels, size_t count, PixelFormat format);

// A 16-bit back buffer: height rows of width pixels, each row pitch pixels after the one above it.
struct BackBufferView {
    const uint16_t* base = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Writes numbered 24-bit screenshots. The number starts at 0 with every new writer (so with every run of
// the game) and grows by one per shot; the lead keeps one writer in the game context.
class ScreenshotWriter {
  public:
    explicit ScreenshotWriter(const ErrorLog& log) : log_(log) {}

    // Writes '<prefix><n>.bmp' with the colour table of the window's picture header and returns the path.
    std::string SaveScreenshot(const BackBufferView& buffer, PixelFormat format,
                               std::span<const uint8_t, kBitmapColorTableBytes> colorTable,
                               const std::string& prefix);
    long nextNumber() const { return next_; }

  private:
    const ErrorLog& log_;
    long next_ = 0;
};

// ---- Scrolling pictures ----

// Adds addFlags to the picture's flags and sets its scroll position: steps below 1 count as 1, the step
// is kept within 0..steps.
void SetScroll(Image& image, uint16_t addFlags, int16_t steps, int16_t step);

// Produces the shifted copies of scrolling pictures for the 3D view. It owns one scratch block, as large as
// the largest picture scrolled so far, and remembers the last picture it shifted, so a face textured again
// with the same picture at the same step costs one comparison. The lead keeps one cache in the game context.
class ScrollCache {
  public:
    explicit ScrollCache(BlockAllocator& blocks) : blocks_(blocks) {}
    ~ScrollCache();
    ScrollCache(const ScrollCache&) = delete;
    ScrollCache& operator=(const ScrollCache&) = delete;

    // The picture's own pixels when none of its scroll bits is set, else the scratch copy shifted as its
    // scroll bits and step say. The copy stays valid until the next call.
    const uint16_t* ScrolledPixels(const Image& image);
    // Drops the remembered picture; to be called when pictures are freed, since a new picture may be given
    // the freed address.
    void forget() { last_ = Key{}; }
    size_t capacity() const { return capacity_; }

  private:
    struct Key {
        const uint16_t* pixels = nullptr;
        int16_t scrollStep = 0;
        int16_t scrollSteps = 0;
        uint16_t flags = 0;
        int16_t width = 0;
        int32_t byteCount = 0;
        bool operator==(const Key&) const = default;
    };
    void reserve(size_t bytes);

    BlockAllocator& blocks_;
    uint8_t* scratch_ = nullptr;
    size_t capacity_ = 0;
    Key last_;
};

}  // namespace ch
