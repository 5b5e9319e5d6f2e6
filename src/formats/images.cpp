/*
 * Loads and saves the game's picture files and builds scrolled copies of pictures. Each loader
 * reads a whole file through readWholeFile and passes the bytes to a FromBytes parser. That parser
 * checks every size against the data before allocating, so a short or inconsistent file raises the
 * damaged error named after its DataSource. filePathWithExtension normalises paths for sprites,
 * CEL pictures and palettes. ScreenshotWriter turns a 16-bit back buffer into a numbered 24-bit
 * bitmap. ScrollCache keeps one scratch copy of the last scrolled picture, rebuilt only when the
 * picture or its scroll state changes.
 */
#include "formats/images.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

#include "base/little_endian.h"
#include "formats/file_stream.h"

namespace ch {

namespace {

constexpr uint16_t kCelMagic = 0x9119;
constexpr uint16_t kAnimatorMagic = 0xAF12;
constexpr size_t kAnimatorHeaderSize = 128;
constexpr uint16_t kFrameChunk = 0xF1FA;
constexpr size_t kChunkHeaderSize = 6;
constexpr size_t kFrameHeaderSize = 16;
constexpr uint16_t kPixelSubChunk = 16;

constexpr size_t kBitmapFileHeaderSize = 14;
constexpr size_t kBitmapInfoHeaderSize = 40;
constexpr uint32_t kScreenshotPixelOffset = 1078;
// Screenshot rows are converted through a buffer of this many pixels.
constexpr size_t kRowBufferPixels = 1024;

constexpr const char* kUnsupportedBitmap = "\nUnsupported bitmap %s: only uncompressed 24-bit pictures load";

// Only the letters A to Z change; every other byte passes through unchanged.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only '/' separates directories here, so a backslash stays part of the file name.
std::string_view fileNamePart(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Picks the file or the resource wording from the source kind and fills in the source's name.
void raiseDamaged(const ErrorLog& log, const DataSource& source) {
    raiseError(log, source.kind == DataSource::Kind::File ? "\nDamaged file %s" : "\nDamaged resource %s",
               source.name);
}

ScopedBlock readWholeFile(BlockAllocator& blocks, const ErrorLog& log, const std::string& path) {
    FileStream in(log, path, FileStream::kRead);
    const int64_t length = in.Length();
    // A length beyond int32_t is refused as damaged, and so is a read that returns fewer bytes
    // than the length.
    if (length < 0 || length > std::numeric_limits<int32_t>::max()) {
        raiseDamaged(log, DataSource::file(path));
    }
    ScopedBlock block(blocks, static_cast<size_t>(length));
    if (in.Read(block.data(), block.size()) != block.size()) {
        raiseDamaged(log, DataSource::file(path));
    }
    // Read mode commits nothing, so Close here only releases the file before the block is handed
    // back.
    in.Close();
    return block;
}

// Replaces the name's last extension and lower-cases both the name and the new extension, keeping
// the directory part as given: Data/Hero.SPR with .spr becomes Data/hero.spr, and a name with no
// dot simply gains the extension.
std::string filePathWithExtension(std::string_view path, std::string_view extension) {
    const std::string_view name = fileNamePart(path);
    const size_t dot = name.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    std::string result(path.substr(0, path.size() - name.size()));
    for (const char c : stem) {
        result += lowerAscii(c);
    }
    for (const char c : extension) {
        result += lowerAscii(c);
    }
    return result;
}

// ---- Sprites ----

Image* spriteFromBytes(BlockAllocator& blocks, const ErrorLog& log, std::span<const uint8_t> bytes,
                       const DataSource& source) {
    if (bytes.size() < kImageFileHeaderSize) {
        raiseDamaged(log, source);
    }
    Image header;
    readImageHeader(bytes.data(), header);
    // available cannot be negative because the size was checked first; bytes beyond byteCount are
    // ignored.
    const auto available = static_cast<int64_t>(bytes.size() - kImageFileHeaderSize);
    if (header.width < 0 || header.height < 0 || header.byteCount < 0 || header.byteCount > available ||
        int64_t{header.width} * header.height * 2 > header.byteCount) {
        raiseDamaged(log, source);
    }
    // The sprite keeps the flags stored in its file header, unlike flic frames, which are forced
    // transparent.
    Image* image = CreateImageBytes(blocks, header.width, header.height, header.flags, header.byteCount);
    std::memcpy(image->pixels, bytes.data() + kImageFileHeaderSize, static_cast<size_t>(header.byteCount));
    return image;
}

void SaveSprite(const ErrorLog& log, const std::string& path, const Image& image) {
    std::array<uint8_t, kImageFileHeaderSize> header{};
    writeImageHeader(image, header.data());
    FileStream out(log, filePathWithExtension(path, ".spr"), FileStream::kWrite);
    out.Write(header.data(), header.size());
    // A picture with no pixel bytes is saved as its header alone.
    if (image.byteCount > 0) {
        out.Write(image.pixels, static_cast<size_t>(image.byteCount));
    }
    out.Close();
}

Image* LoadSpriteFile(BlockAllocator& blocks, const ErrorLog& log, const std::string& path) {
    const std::string file = filePathWithExtension(path, ".spr");
    const ScopedBlock data = readWholeFile(blocks, log, file);
    return spriteFromBytes(blocks, log, data.bytes(), DataSource::file(file));
}

// ---- CEL pictures ----

uint8_t* celBlockFromBytes(BlockAllocator& blocks, const ErrorLog& log, std::span<const uint8_t> bytes,
                           const DataSource& source, std::span<uint8_t, kPaletteBytes> palette) {
    // A short file or a wrong magic throws NotCelFile directly; only a file with the right magic
    // gets the damaged error for being truncated.
    if (bytes.size() < 2 || getU16(bytes.data()) != kCelMagic) {
        throw GameError(messageText(Msg::NotCelFile));
    }
    if (bytes.size() < kCelHeadSize) {
        raiseDamaged(log, source);
    }
    const int16_t width = getS16(bytes.data() + 2);
    const int16_t height = getS16(bytes.data() + 4);
    // Width sits at 2, height at 4 and the pixel byte count at 12; pixels are one byte each, so
    // 320 by 200 needs a count of at least 64,000.
    const int32_t byteCount = getS32(bytes.data() + 12);
    // Every pixel of the picture must be present; surplus bytes are kept as the file has them.
    if (width < 0 || height < 0 || int64_t{width} * height > byteCount ||
        byteCount > static_cast<int64_t>(bytes.size() - kCelHeadSize)) {
        raiseDamaged(log, source);
    }
    // The returned block keeps the whole head plus the counted pixels; the palette is copied from
    // offset 32 of the data.
    const size_t total = kCelHeadSize + static_cast<size_t>(byteCount);
    auto* block = static_cast<uint8_t*>(blocks.mallocGame(total));
    std::memcpy(block, bytes.data(), total);
    std::memcpy(palette.data(), bytes.data() + 32, kPaletteBytes);
    return block;
}

uint8_t* LoadCel(BlockAllocator& blocks, const ErrorLog& log, const std::string& path,
                 std::span<uint8_t, kPaletteBytes> palette) {
    const std::string file = filePathWithExtension(path, ".cel");
    const ScopedBlock data = readWholeFile(blocks, log, file);
    return celBlockFromBytes(blocks, log, data.bytes(), DataSource::file(file), palette);
}

// Takes ownership of block, as returned by celBlockFromBytes or LoadCel: it is freed whether the
// picture is created or creation throws, so callers must not use or free it afterwards.
Image* CelToImage(BlockAllocator& blocks, uint8_t* block) {
    const int32_t byteCount = getS32(block + 12);
    Image* image = nullptr;
    try {
        // Sized by the byte count rather than 2 bytes per pixel: the pixels are single bytes, and the
        // count is what is copied.
        image = CreateImageBytes(blocks, getS16(block + 2), getS16(block + 4), 0, byteCount);
    } catch (...) {
        blocks.freeGame(block);
        throw;
    }
    std::memcpy(image->pixels, block + kCelHeadSize, static_cast<size_t>(byteCount));
    blocks.freeGame(block);
    return image;
}

namespace {

// The pixels of an Animator picture: the last copy sub-chunk before the first empty frame chunk (or before
// the end of the data, when no empty frame ends the file).
const uint8_t* findAnimatorPixels(const ErrorLog& log, std::span<const uint8_t> bytes, size_t pixelBytes,
                                  const DataSource& source) {
    const uint8_t* data = bytes.data();
    const size_t size = bytes.size();
    const uint8_t* pixels = nullptr;
    size_t pos = kAnimatorHeaderSize;
    // Every step moves at least one chunk header forward, so the walk always ends.
    while (pos != size) {
        if (size - pos < kChunkHeaderSize) {
            raiseDamaged(log, source);
        }
        // Chunks other than frame chunks are skipped by their own size, which must cover at least
        // their header and stay within the data.
        const uint32_t chunkSize = getU32(data + pos);
        if (getU16(data + pos + 4) != kFrameChunk) {
            if (chunkSize < kChunkHeaderSize || chunkSize > size - pos) {
                raiseDamaged(log, source);
            }
            pos += chunkSize;
            continue;
        }
        if (size - pos < kFrameHeaderSize) {
            raiseDamaged(log, source);
        }
        // A frame chunk's own size field is not used; the walk steps over its 16-byte header and
        // then over its sub-chunks one by one.
        const uint16_t subChunks = getU16(data + pos + 6);
        if (subChunks == 0) {
            break;
        }
        pos += kFrameHeaderSize;
        for (uint16_t i = 0; i < subChunks; ++i) {
            if (size - pos < kChunkHeaderSize) {
                raiseDamaged(log, source);
            }
            if (getU16(data + pos + 4) == kPixelSubChunk) {
                // A copy sub-chunk is as long as the picture, whatever its size field says.
                if (size - pos - kChunkHeaderSize < pixelBytes) {
                    raiseDamaged(log, source);
                }
                // A later copy sub-chunk replaces an earlier one, so the last one found is the one
                // returned.
                pixels = data + pos + kChunkHeaderSize;
                pos += kChunkHeaderSize + pixelBytes;
            } else {
                const uint32_t subSize = getU32(data + pos);
                if (subSize < kChunkHeaderSize || subSize > size - pos) {
                    raiseDamaged(log, source);
                }
                pos += subSize;
            }
        }
    }
    if (pixels == nullptr) {
        raiseDamaged(log, source);
    }
    return pixels;
}

}  // namespace

Image* celImageFromBytes(BlockAllocator& blocks, const ErrorLog& log, std::span<const uint8_t> bytes,
                         const DataSource& source) {
    const uint8_t* data = bytes.data();
    int16_t width = 0;
    int16_t height = 0;
    const uint8_t* pixels = nullptr;
    // The magic at offset 0 selects the CEL head and the one at offset 4 the kAnimatorMagic
    // layout; anything else throws NotCelFile.
    if (bytes.size() >= 2 && getU16(data) == kCelMagic) {
        if (bytes.size() < kCelHeadSize) {
            raiseDamaged(log, source);
        }
        width = getS16(data + 2);
        height = getS16(data + 4);
        // The head's byte count field is not consulted here; width times height bytes must simply
        // follow the head.
        if (width < 0 || height < 0 ||
            int64_t{width} * height > static_cast<int64_t>(bytes.size() - kCelHeadSize)) {
            raiseDamaged(log, source);
        }
        pixels = data + kCelHeadSize;
    } else if (bytes.size() >= 6 && getU16(data + 4) == kAnimatorMagic) {
        if (bytes.size() < kAnimatorHeaderSize) {
            raiseDamaged(log, source);
        }
        // Width and height sit at offsets 8 and 10, and the pixel block found must hold width
        // times height bytes.
        width = getS16(data + 8);
        height = getS16(data + 10);
        if (width < 0 || height < 0) {
            raiseDamaged(log, source);
        }
        pixels =
            findAnimatorPixels(log, bytes, static_cast<size_t>(width) * static_cast<size_t>(height), source);
    } else {
        throw GameError(messageText(Msg::NotCelFile));
    }
    // The product fits int32_t because both sides are at most 32,767; the picture gets flags 0 and
    // one byte per pixel.
    const int32_t count = int32_t{width} * int32_t{height};
    Image* image = CreateImageBytes(blocks, width, height, 0, count);
    std::memcpy(image->pixels, pixels, static_cast<size_t>(count));
    return image;
}

Image* LoadCelImage(BlockAllocator& blocks, const ErrorLog& log, const std::string& path) {
    const std::string file = filePathWithExtension(path, ".cel");
    const ScopedBlock data = readWholeFile(blocks, log, file);
    return celImageFromBytes(blocks, log, data.bytes(), DataSource::file(file));
}

// ---- Bitmaps ----

Image* bmpImageFromBytes(BlockAllocator& blocks, const ErrorLog& log, std::span<const uint8_t> bytes,
                         const DataSource& source) {
    const uint8_t* data = bytes.data();
    const auto size = static_cast<int64_t>(bytes.size());
    if (size < static_cast<int64_t>(kBitmapFileHeaderSize + kBitmapInfoHeaderSize)) {
        raiseDamaged(log, source);
    }
    // Other depths would be read as garbage, so they are refused by name.
    if (getU16(data + 28) != 24 || getU32(data + 30) != 0) {
        raiseError(log, kUnsupportedBitmap, source.name);
    }
    // Pixel data offset, width and height sit at 10, 18 and 22; a negative height, as in a
    // top-down bitmap, is refused as damaged, and sides above 32,767 would not fit the picture's
    // 16-bit sizes.
    const int64_t offset = getU32(data + 10);
    const int32_t width = getS32(data + 18);
    const int32_t height = getS32(data + 22);
    constexpr int32_t kMaxSide = std::numeric_limits<int16_t>::max();
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
        raiseDamaged(log, source);
    }
    const int64_t rowBytes = int64_t{width} * 3;
    // Rows are padded to 4 bytes: a width of 5 gives 15 bytes of pixels and a stride of 16.
    const int64_t stride = (rowBytes + 3) & ~int64_t{3};
    // The last row's padding may be missing; its pixels may not.
    if (width > 0 && height > 0 && offset + stride * (height - 1) + rowBytes > size) {
        raiseDamaged(log, source);
    }
    Image* image = CreateImage(blocks, static_cast<int16_t>(width), static_cast<int16_t>(height), 0);
    // Bitmap rows run bottom to top, so the first row in the data becomes the last picture row.
    for (int32_t row = 0; row < height && width > 0; ++row) {
        const uint8_t* src = data + offset + stride * row;
        uint16_t* dst = image->pixels + static_cast<size_t>(height - 1 - row) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t b = src[3 * x];
            const uint32_t g = src[3 * x + 1];
            const uint32_t r = src[3 * x + 2];
            // Each channel keeps its top bits in 5-6-5 order: white 255,255,255 gives 31, 63 and
            // 31, which is 0xFFFF, and pure red gives 0xF800.
            dst[x] = static_cast<uint16_t>(((r >> 3) << 11) | (((g >> 2) << 5) & 0x7FF) | (b >> 3));
        }
    }
    return image;
}

Image* LoadBmpImage(BlockAllocator& blocks, const ErrorLog& log, const std::string& path) {
    const ScopedBlock data = readWholeFile(blocks, log, path);
    return bmpImageFromBytes(blocks, log, data.bytes(), DataSource::file(path));
}

// Chosen by substrings of the file name, not its extension: cel or CEL is tried before bmp or BMP,
// and a mixed-case match such as Cel selects neither and yields null. The CEL route reads the name
// with its extension replaced by .cel.
Image* LoadPicture(BlockAllocator& blocks, const ErrorLog& log, const std::string& path) {
    const std::string_view name = fileNamePart(path);
    const auto contains = [name](std::string_view part) { return name.find(part) != std::string_view::npos; };
    if (contains("cel") || contains("CEL")) {
        return LoadCelImage(blocks, log, path);
    }
    if (contains("bmp") || contains("BMP")) {
        return LoadBmpImage(blocks, log, path);
    }
    return nullptr;
}

void SavePalette(const ErrorLog& log, const std::string& path,
                 std::span<const uint8_t, kPaletteBytes> palette) {
    // Writes exactly kPaletteBytes bytes and nothing else, under the lower-cased .act name.
    FileStream out(log, filePathWithExtension(path, ".act"), FileStream::kWrite);
    out.Write(palette.data(), palette.size());
    out.Close();
}

// ---- Screenshots ----

void RowToBgr(uint8_t* destination, const uint16_t* pixels, size_t count, PixelFormat format) {
    // In 5-6-5, green has 6 bits at 5 and red starts at 11, and the top 5 of the green bits are
    // used; in the other format the channels are 5 bits at 0, 5 and 10. Each 5-bit value is
    // shifted up by 3, so white comes out as 248, 248, 248, written blue, green, red.
    const bool is565 = format == PixelFormat::Rgb565;
    for (size_t i = 0; i < count; ++i) {
        const uint16_t p = pixels[i];
        destination[0] = static_cast<uint8_t>((p & 0x1F) << 3);
        destination[1] = static_cast<uint8_t>(((p >> (is565 ? 6 : 5)) & 0x1F) << 3);
        destination[2] = static_cast<uint8_t>((is565 ? (p >> 11) : ((p >> 10) & 0x1F)) << 3);
        destination += 3;
    }
}

std::string ScreenshotWriter::SaveScreenshot(const BackBufferView& buffer, PixelFormat format,
                                             std::span<const uint8_t, kBitmapColorTableBytes> colorTable,
                                             const std::string& prefix) {
    // The counter advances before anything is written, so every call takes a new number even when
    // it fails; prefix shot with a counter of 7 gives shot7.bmp.
    const std::string path = prefix + std::to_string(next_++) + ".bmp";
    const int32_t width = std::max(buffer.width, 0);
    const int32_t height = std::max(buffer.height, 0);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // Video mode widths are multiples of 4, which need no padding; any other width is padded so the file
    // stays a valid bitmap.
    const size_t stride = (rowBytes + 3) & ~size_t{3};

    std::array<uint8_t, kBitmapFileHeaderSize + kBitmapInfoHeaderSize> header{};
    header[0] = 'B';
    header[1] = 'M';
    // The declared size is the padded rows plus kScreenshotPixelOffset, where the pixels are
    // declared to start after the header, info header and color table written below; info fields
    // left zero declare no compression.
    putU32(header.data() + 2,
           static_cast<uint32_t>(stride * static_cast<size_t>(height) + kScreenshotPixelOffset));
    putU32(header.data() + 10, kScreenshotPixelOffset);
    uint8_t* info = header.data() + kBitmapFileHeaderSize;
    putU32(info, kBitmapInfoHeaderSize);
    putU32(info + 4, static_cast<uint32_t>(width));
    putU32(info + 8, static_cast<uint32_t>(height));
    putU16(info + 12, 1);
    putU16(info + 14, 24);

    FileStream out(log_, path, FileStream::kWrite);
    out.Write(header.data(), kBitmapFileHeaderSize);
    out.Write(info, kBitmapInfoHeaderSize);
    out.Write(colorTable.data(), colorTable.size());
    std::array<uint8_t, kRowBufferPixels * 3> row{};
    const std::array<uint8_t, 3> padding{};
    // Rows go out from the bottom of the buffer up, as bitmaps store them; pitch counts 16-bit
    // pixels because it is added to a uint16_t pointer.
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint16_t* src = buffer.base + static_cast<ptrdiff_t>(y) * buffer.pitch;
        // A row is converted in pieces of at most 1024 pixels through the fixed buffer, so width
        // 1282 writes 1024 and then 258 pixels, then 2 padding bytes to reach its stride of 3848.
        for (size_t x = 0; x < static_cast<size_t>(width); x += kRowBufferPixels) {
            const size_t count = std::min(kRowBufferPixels, static_cast<size_t>(width) - x);
            RowToBgr(row.data(), src + x, count, format);
            out.Write(row.data(), count * 3);
        }
        if (stride != rowBytes) {
            out.Write(padding.data(), stride - rowBytes);
        }
    }
    // Close raises on a failed write, so the path is returned only for a complete file.
    out.Close();
    return path;
}

// ---- Scrolling ----

void SetScroll(Image& image, uint16_t addFlags, int16_t steps, int16_t step) {
    // steps below 1 become 1 and step is clamped into 0..steps, so steps 0 with step 5 gives 1 and
    // 1; flags are only ever added here, never cleared.
    const int16_t count = steps < 1 ? int16_t{1} : steps;
    image.flags = static_cast<uint16_t>(image.flags | addFlags);
    image.scrollSteps = count;
    image.scrollStep = std::clamp(step, int16_t{0}, count);
}

ScrollCache::~ScrollCache() {
    if (scratch_ != nullptr) {
        blocks_.freeGame(scratch_);
    }
}

// The scratch only grows, and a smaller request keeps the current buffer; growing frees the old
// buffer first and forgets the cached key, since those bytes are gone.
void ScrollCache::reserve(size_t bytes) {
    if (bytes <= capacity_) {
        return;
    }
    if (scratch_ != nullptr) {
        blocks_.freeGame(scratch_);
        scratch_ = nullptr;
        capacity_ = 0;
    }
    last_ = Key{};
    scratch_ = static_cast<uint8_t*>(blocks_.mallocGame(bytes));
    capacity_ = bytes;
}

const uint16_t* ScrollCache::ScrolledPixels(const Image& image) {
    const uint16_t flags = image.flags;
    // A picture with no scroll flag, no bytes or no width is returned as it is, with no copy made.
    if ((flags & ScrollFlag::Mask) == 0 || image.byteCount <= 0 || image.width <= 0) {
        return image.pixels;
    }
    // A repeat call with the same pixel pointer, step, steps, flags, width and byte count returns
    // the scratch bytes without rebuilding them.
    const Key key{image.pixels, image.scrollStep, image.scrollSteps, flags, image.width, image.byteCount};
    if (key == last_) {
        return reinterpret_cast<const uint16_t*>(scratch_);
    }
    const auto n = static_cast<size_t>(image.byteCount);
    reserve(n);
    // The key stays cleared while the scratch is rewritten and is stored again only once the
    // result is complete.
    last_ = Key{};

    // Fields set outside SetScroll are brought into range, so no shift can leave the picture.
    const int64_t steps = std::max<int64_t>(image.scrollSteps, 1);
    const int64_t step = std::clamp<int64_t>(image.scrollStep, 0, steps);
    // r is the row length in bytes, and rows counts only the rows wholly inside byteCount.
    const size_t r = static_cast<size_t>(image.width) * 2;
    const size_t rows = std::min(static_cast<size_t>(std::max<int16_t>(image.height, 0)), n / r);
    const auto* src = reinterpret_cast<const uint8_t*>(image.pixels);
    uint8_t* dst = scratch_;
    // Shifts are rounded down to even byte counts so they move whole 16-bit pixels.
    const auto even = [](int64_t v) { return static_cast<size_t>(v) & ~size_t{1}; };
    // The row fills below cover whole rows only; a byte count that is not whole rows must not hand out
    // bytes left from an earlier picture.
    if (rows * r != n) {
        std::memset(dst, 0, n);
    }

    // Only one direction is applied, tested in the order right, left, down, then up for any
    // remaining scroll flag.
    if ((flags & (ScrollFlag::Right | ScrollFlag::RightWrap)) != 0) {
        // For r = 200 and 4 steps, step 1 shifts 50 bytes, 25 pixels, and the last step a full
        // row. The whole buffer moves by s; each row's first s bytes, which slid in from the row
        // above, are then refilled from that row's own last s bytes when wrapping, or zeroed.
        const size_t s = std::min(step == steps ? r : even(static_cast<int64_t>(r) / steps * step), n);
        std::memcpy(dst + s, src, n - s);
        for (size_t i = 0; i < rows; ++i) {
            if ((flags & ScrollFlag::RightWrap) != 0) {
                std::memcpy(dst + r * i, src + r * i + r - s, s);
            } else {
                std::memset(dst + r * i, 0, s);
            }
        }
    } else if ((flags & (ScrollFlag::Left | ScrollFlag::LeftWrap)) != 0) {
        // Mirrors the right scroll: bytes move s toward the row start, and each row's last s bytes
        // are refilled from its first s bytes or zeroed.
        const size_t s = std::min(even(static_cast<int64_t>(r) / steps * step), n);
        std::memcpy(dst, src + s, n - s);
        for (size_t i = 0; i < rows; ++i) {
            if ((flags & ScrollFlag::LeftWrap) != 0) {
                std::memcpy(dst + r * i + r - s, src + r * i, s);
            } else {
                std::memset(dst + r * i + r - s, 0, s);
            }
        }
    } else if ((flags & (ScrollFlag::Down | ScrollFlag::DownWrap)) != 0) {
        const int64_t height = std::max<int16_t>(image.height, 0);
        // Vertical shifts are whole rows: height 60 with 4 steps gives 15 rows per step, so step 1
        // moves 3,000 bytes for r = 200, and the last step moves the entire picture.
        const size_t s =
            std::min(step == steps ? n : even(static_cast<int64_t>(r) * (height / steps) * step), n);
        std::memcpy(dst + s, src, n - s);
        if ((flags & ScrollFlag::DownWrap) != 0) {
            std::memcpy(dst, src + n - s, s);
        } else {
            std::memset(dst, 0, s);
        }
    } else {
        const int64_t height = std::max<int16_t>(image.height, 0);
        // Scrolling up moves the picture s bytes toward the start and refills the end from the
        // start when UpWrap is set, or with zeros otherwise.
        const size_t s = std::min(static_cast<size_t>(static_cast<int64_t>(r) * (height / steps) * step), n);
        std::memcpy(dst, src + s, n - s);
        if ((flags & ScrollFlag::UpWrap) != 0) {
            std::memcpy(dst + n - s, src, s);
        } else {
            std::memset(dst + n - s, 0, s);
        }
    }
    last_ = key;
    return reinterpret_cast<const uint16_t*>(scratch_);
}

}  // namespace ch
