/*
 * Tests for the picture, palette and screenshot code in formats/images against small files built
 * in memory, covering both well-formed and damaged input. The Bytes builder and the spriteFile,
 * celFile, animatorHeader, frameChunk and bmpFile helpers write those files little-endian. Each
 * test writes into the fixture's temporary folder and loads the file back through the readers, and
 * the readers allocate from a counting BlockAllocator that reports into an ErrorLog in the same
 * folder. Every test must return each block it gets, because TearDown checks that none are left.
 * ScrollTest adds a ScrollCache, and LoaderTest adds a resource archive file for the typed
 * loaders.
 */
#include "formats/images.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/archive.h"
#include "formats/loaders.h"
#include "support/errors.h"
#include "support/temp_dir.h"

namespace {

using ch::Image;
using ch::PixelFormat;
namespace ScrollFlag = ch::ScrollFlag;

// Little-endian byte strings for hand-made files.
struct Bytes {
    // The bytes written so far, in order; each appender adds to the end and returns *this so calls
    // can be chained.
    std::string s;
    Bytes& u8(uint8_t v) {
        s += static_cast<char>(v);
        return *this;
    }
    // Low byte first, so u16(0x1234) appends 34 12; u32 splits into two u16 halves, low half
    // first, so u32(0x12345678) appends 78 56 34 12.
    Bytes& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
    Bytes& raw(const std::string& more) {
        s += more;
        return *this;
    }
    Bytes& fill(size_t n, uint8_t v = 0) {
        s.append(n, static_cast<char>(v));
        return *this;
    }
    // A byte-vector copy of the same bytes, in the form the archive writer takes.
    std::vector<uint8_t> vec() const { return {s.begin(), s.end()}; }
};

// Builds an 18-byte sprite header followed by the pixels: width, height, flags, two scroll words,
// the byte count and one more 32-bit word.
std::string spriteFile(int16_t w, int16_t h, uint16_t flags, int32_t byteCount,
                       const std::vector<uint16_t>& px) {
    Bytes b;
    // The scroll words 9 and 4 are written here, but the loaders give back scrollSteps 1 and
    // scrollStep 0, so these values never reach a test's expectations.
    b.u16(static_cast<uint16_t>(w)).u16(static_cast<uint16_t>(h)).u16(flags).u16(9).u16(4);
    // The byte count is stored exactly as given, negative or larger than the pixel list included,
    // so damaged headers can be made. SaveSprite writes 0 in the last word, while this helper
    // writes a non-zero value, and the sprites still load.
    b.u32(static_cast<uint32_t>(byteCount)).u32(0xDEADBEEF);
    for (const uint16_t p : px) {
        b.u16(p);
    }
    return b.s;
}

// A 0x9119 CEL file: the palette holds byte i at position i (mod 64), pixel bytes as given.
std::string celFile(int16_t w, int16_t h, int32_t byteCount, const std::string& pixels) {
    Bytes b;
    // Layout: magic, width and height in 6 bytes, 6 zero bytes, the byte count at offset 12, 16
    // zero bytes, then the 768-byte palette from 32 to 800, so the pixels start at offset 800.
    b.u16(0x9119)
        .u16(static_cast<uint16_t>(w))
        .u16(static_cast<uint16_t>(h))
        .fill(6)
        .u32(static_cast<uint32_t>(byteCount));
    b.fill(16);
    for (int i = 0; i < 768; ++i) {
        b.u8(static_cast<uint8_t>(i % 64));
    }
    return b.raw(pixels).s;
}

// An Animator picture header: magic at 4, width at 8, height at 10, 128 bytes in all.
Bytes animatorHeader(uint16_t w, uint16_t h) {
    Bytes b;
    b.u32(0).u16(0xAF12).u16(1).u16(w).u16(h);
    return b.fill(128 - 12);
}

// A 16-byte frame header: size word 0, the frame type value, the sub-chunk count at offset 6, then
// 8 zero bytes. The frames load even though their size is 0, so the reader walks a frame by its
// sub-chunks and not by this size.
Bytes& frameChunk(Bytes& b, uint16_t subChunks) {
    return b.u32(0).u16(0xF1FA).u16(subChunks).fill(8);
}

// A 24-bit bitmap stored bottom row first, with every row padded by 0xEE bytes; rgb rows are top row first.
std::string bmpFile(int32_t w, int32_t h, const std::vector<std::vector<uint32_t>>& rgbRows,
                    uint32_t pixelOffset = 54, bool padLastRow = true) {
    Bytes b;
    // 14-byte file header: magic, file size 0, a reserved word 0, and the pixel offset at byte 10.
    b.u16(0x4D42).u32(0).u32(0).u32(pixelOffset);
    // 40-byte info header: width at byte 18, height at 22, planes at 26, bits per pixel at 28,
    // then 24 zero bytes whose first word, at 30, is the compression.
    b.u32(40).u32(static_cast<uint32_t>(w)).u32(static_cast<uint32_t>(h)).u16(1).u16(24).fill(24);
    // Bytes between the headers and the pixels, for example the 1,024 bytes when the offset is 54
    // + 1024. Pass an offset below 54 and the size_t subtraction wraps.
    b.fill(pixelOffset - 54, 0x55);
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    // Rows round up to a multiple of 4 bytes: width 5 gives 15 bytes and a pad of 1, width 3 gives
    // 9 bytes and a pad of 3, width 4 gives 12 bytes and no pad.
    const size_t pad = ((rowBytes + 3) & ~size_t{3}) - rowBytes;
    // Counts r down from the last row to 0 without going below zero in the unsigned type, which
    // writes the rows bottom first.
    for (size_t r = rgbRows.size(); r-- > 0;) {
        for (const uint32_t rgb : rgbRows[r]) {
            // Each pixel is stored blue, green, red: the low byte of the 0xRRGGBB value comes
            // first.
            b.u8(static_cast<uint8_t>(rgb))
                .u8(static_cast<uint8_t>(rgb >> 8))
                .u8(static_cast<uint8_t>(rgb >> 16));
        }
        // Row 0 is written last, so with padLastRow false the file ends right after the top row's
        // pixels, without its padding.
        if (r != 0 || padLastRow) {
            b.fill(pad, 0xEE);
        }
    }
    return b.s;
}

std::vector<uint16_t> pixelsOf(const Image& image) {
    // byteCount is in bytes, so it is halved to get the number of 16-bit pixels.
    return {image.pixels, image.pixels + image.byteCount / 2};
}

std::vector<uint16_t> pixelsAt(const uint16_t* p, size_t count) {
    return {p, p + count};
}

class ImagesTest : public ::testing::Test {
  protected:
    // Runs after each test, so any block a reader allocated and did not free fails the test that
    // leaked it.
    void TearDown() override { EXPECT_EQ(blocks.liveBlocks(), 0) << "a counted block was leaked"; }

    // Runs f, which must raise a GameError whose text is exactly expected.
    void expectError(const std::function<void()>& f, const std::string& expected) {
        // raisedText runs f and gives back the text of the GameError it raised, so the comparison
        // checks both that an error was raised and its exact message.
        EXPECT_EQ(ch::test::raisedText(f), expected);
    }

    // Declaration order matters: the folder exists before the log opens a file in it, and the
    // allocator is built on the log, which it reports to.
    ch::test::TempDir dir;
    ch::ErrorLog log{dir.file("error.log")};
    ch::BlockAllocator blocks{log};
};

TEST_F(ImagesTest, FilePathLowerCasesOnlyTheFileNameAndReplacesItsExtension) {
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    };
    // The dot in "Pics.Old" is left alone and "a.b.C" loses only ".C", so only the text after the
    // last dot of the file name is an extension. The extension itself is also lower-cased, and
    // "Folder/" has an empty file name that just gets the extension.
    const Case cases[] = {
        {"Wall.SPR", ".spr", "wall.spr"},
        {"/Base/Pics.Old/Face.PCX", ".cel", "/Base/Pics.Old/face.cel"},
        {"Dir/NOEXT", ".act", "Dir/noext.act"},
        {"a.b.C", ".BMP", "a.b.bmp"},
        {"Folder/", ".fl", "Folder/.fl"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ch::filePathWithExtension(c.path, c.extension), c.expected) << c.path;
    }
}

TEST_F(ImagesTest, SpriteRoundTripKeepsHeaderAndPixelsInOneBlock) {
    std::filesystem::create_directory(dir.file("Art"));
    // Two blocks will be live from here on: this image and the loaded one, which the check after
    // loading relies on.
    Image* original = ch::CreateImage(blocks, 3, 2, 0x48);
    original->scrollSteps = 7;
    original->scrollStep = 4;
    for (int i = 0; i < 6; ++i) {
        original->pixels[i] = static_cast<uint16_t>(0xF000 + i * 0x111);
    }
    // Saved under "Wall.PNG", the file lands at "wall.spr": the name is lower-cased and its
    // extension replaced by ".spr".
    ch::SaveSprite(log, dir.file("Art/Wall.PNG"), *original);

    const std::string stored = ch::test::readFile(dir.file("Art/wall.spr"));
    // 18 header bytes plus 3 x 2 pixels of 2 bytes each.
    ASSERT_EQ(stored.size(), 18u + 12u);
    Bytes header;
    // The saved header keeps the scroll fields 7 and 4 and the byte count 12, and ends with a zero
    // word.
    header.u16(3).u16(2).u16(0x48).u16(7).u16(4).u32(12).u32(0);
    EXPECT_EQ(stored.substr(0, 18), header.s);

    // "WALL.x" maps to the same "wall.spr", so the loader passes its path through the same
    // renaming as the saver.
    Image* loaded = ch::LoadSpriteFile(blocks, log, dir.file("Art/WALL.x"));
    EXPECT_EQ(blocks.liveBlocks(), 2);
    EXPECT_EQ(loaded->width, 3);
    EXPECT_EQ(loaded->height, 2);
    EXPECT_EQ(loaded->flags, 0x48);
    // The scroll fields read from the file are not kept: loading sets them to 1 and 0.
    EXPECT_EQ(loaded->scrollSteps, 1);
    EXPECT_EQ(loaded->scrollStep, 0);
    EXPECT_EQ(loaded->byteCount, 12);
    // One allocation holds both: the pixels begin directly after the Image struct, which is why
    // only one extra block is live.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(loaded->pixels), reinterpret_cast<uint8_t*>(loaded) + sizeof(Image));
    EXPECT_EQ(pixelsOf(*loaded), pixelsOf(*original));
    ch::FreeImage(blocks, loaded);
    ch::FreeImage(blocks, original);
}

TEST_F(ImagesTest, DamagedSpriteFilesAreReportedByPath) {
    const std::vector<uint16_t> four = {1, 2, 3, 4};
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"shorter than the header", spriteFile(2, 2, 0, 8, four).substr(0, 17)},
        {"negative byte count", spriteFile(0, 0, 0, -2, four)},
        {"byte count beyond the file", spriteFile(2, 2, 0, 10, four)},
        {"negative width", spriteFile(-2, 2, 0, 8, four)},
        {"negative height", spriteFile(2, -2, 0, 8, four)},
        {"fewer pixels than width x height", spriteFile(2, 3, 0, 8, four)},
        {"huge byte count", spriteFile(2, 2, 0, 0x7FFFFFFF, four)},
    };
    const std::string path = dir.file("bad.spr");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ch::test::writeFile(path, c.bytes);
        // Each failure raises "\nDamaged file " followed by the path exactly as it was passed in.
        expectError([&] { ch::LoadSpriteFile(blocks, log, path); }, "\nDamaged file " + path);
    }
    // Every failure left its entry in the error log.
    EXPECT_NE(ch::test::readFile(dir.file("error.log")).find("\nDamaged file " + path), std::string::npos);
    // Surplus bytes after the pixels are allowed.
    ch::test::writeFile(path, spriteFile(2, 1, 0, 4, four));
    // The header says 4 bytes, so only the first 2 of the 4 stored pixels are read.
    Image* image = ch::LoadSpriteFile(blocks, log, path);
    EXPECT_EQ(pixelsOf(*image), (std::vector<uint16_t>{1, 2}));
    ch::FreeImage(blocks, image);
}

TEST_F(ImagesTest, CelFileGivesPaletteAndIndexedPicture) {
    // The last pixel byte is 0xFF, so a byte that reads as negative when signed is checked too.
    ch::test::writeFile(dir.file("face.cel"), celFile(3, 2, 6, "\x01\x02\x03\x04\x05\xFF"));
    std::array<uint8_t, 768> palette{};
    // The file on disk is "face.cel", so LoadCel renames "Face.PCX" the same way as
    // filePathWithExtension before opening it.
    uint8_t* block = ch::LoadCel(blocks, log, dir.file("Face.PCX"), palette);
    for (int i = 0; i < 768; ++i) {
        ASSERT_EQ(palette[i], i % 64) << i;
    }
    // The returned block is the whole file as read, so the pixels sit at offset 800, after the
    // header and the palette.
    EXPECT_EQ(std::memcmp(block + 800, "\x01\x02\x03\x04\x05\xFF", 6), 0);

    // CelToImage takes over the CEL block and frees it, which leaves only the new image counted.
    Image* image = ch::CelToImage(blocks, block);
    EXPECT_EQ(blocks.liveBlocks(), 1);  // the CEL block went back
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->flags, 0);
    EXPECT_EQ(image->byteCount, 6);
    EXPECT_EQ(std::memcmp(image->bytes(), "\x01\x02\x03\x04\x05\xFF", 6), 0);
    ch::FreeImage(blocks, image);

    // LoadCelImage reads the picture straight from the file, with no separate CEL block for the
    // caller to hand on.
    image = ch::LoadCelImage(blocks, log, dir.file("FACE.cel"));
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->byteCount, 6);
    EXPECT_EQ(std::memcmp(image->bytes(), "\x01\x02\x03\x04\x05\xFF", 6), 0);
    ch::FreeImage(blocks, image);
}

TEST_F(ImagesTest, DamagedOrForeignCelFilesAreRefused) {
    const std::string path = dir.file("bad.cel");
    struct Case {
        const char* what;
        std::string bytes;
        bool pictureDamaged;  // the picture reader needs only width x height bytes, not the byte count
    };
    // 700 bytes stops inside the palette. "abc" is one byte short of the 2 x 2 = 4 pixels.
    const Case damaged[] = {
        {"head cut short", celFile(2, 2, 4, "abcd").substr(0, 700), true},
        {"pixels cut short", celFile(2, 2, 4, "abc"), true},
        {"negative width", celFile(-2, 2, 4, "abcd"), true},
        {"byte count below width x height", celFile(2, 2, 3, "abcd"), false},
        {"negative byte count", celFile(0, 0, -1, ""), false},
    };
    std::array<uint8_t, 768> palette{};
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.what);
        ch::test::writeFile(path, c.bytes);
        expectError([&] { ch::LoadCel(blocks, log, path, palette); }, "\nDamaged file " + path);
        if (c.pictureDamaged) {
            expectError([&] { ch::LoadCelImage(blocks, log, path); }, "\nDamaged file " + path);
        } else {
            ch::FreeImage(blocks, ch::LoadCelImage(blocks, log, path));
        }
    }

    // The log is removed so that its absence afterwards shows that the foreign files wrote no
    // entry.
    std::filesystem::remove(dir.file("error.log"));
    // One file long enough to hold a CEL header but with the wrong magic, and one single byte:
    // both are refused as not CEL before any length check.
    for (const std::string& foreign : {std::string("GIF89a") + std::string(900, '\0'), std::string("\x19")}) {
        ch::test::writeFile(path, foreign);
        expectError([&] { ch::LoadCelImage(blocks, log, path); }, "\nNot CEL file format");
        expectError([&] { ch::LoadCel(blocks, log, path, palette); }, "\nNot CEL file format");
    }
    // The foreign-file text is thrown without an error-log entry.
    EXPECT_FALSE(ch::test::pathExists(dir.file("error.log")));
}

TEST_F(ImagesTest, AnimatorCelTakesTheLastCopyChunkBeforeTheEmptyFrame) {
    Bytes b = animatorHeader(2, 2);
    // Size 10 covers the 6-byte chunk header and 4 data bytes. The type is not a frame, so the
    // reader skips the chunk by that size.
    b.u32(10).u16(0xF100).fill(4);                // a prefix chunk, skipped by its size
    frameChunk(b, 2);                             // frame 1: a palette sub-chunk, then the pixels "aaaa"
    // A palette sub-chunk of size 10: its 6-byte header and 4 bytes of 0x77, skipped by its size.
    b.u32(10).u16(4).fill(4, 0x77);               //
    b.u32(0).u16(16).raw("aaaa");                 // the size field of a copy sub-chunk is not used
    frameChunk(b, 1).u32(0).u16(16).raw("bcde");  // frame 2
    frameChunk(b, 0);                             // the end of the walk
    b.u32(0).u16(0x1234);                         // after the end: would be damaged if it were read

    ch::test::writeFile(dir.file("anim.cel"), b.s);
    // Frame 2 comes after frame 1, so its "bcde" replaces frame 1's "aaaa", and the zero-count
    // frame stops the walk before the trailing bytes.
    Image* image = ch::LoadCelImage(blocks, log, dir.file("anim.cel"));
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->byteCount, 4);
    EXPECT_EQ(std::memcmp(image->bytes(), "bcde", 4), 0);
    ch::FreeImage(blocks, image);

    // Without the empty frame the end of the data ends the walk.
    Bytes open = animatorHeader(2, 2);
    // With no frame of 0 sub-chunks, the walk ends when the data runs out and keeps the last copy
    // it saw.
    frameChunk(open, 1).u32(0).u16(16).raw("wxyz");
    ch::test::writeFile(dir.file("open.cel"), open.s);
    image = ch::LoadCelImage(blocks, log, dir.file("open.cel"));
    EXPECT_EQ(std::memcmp(image->bytes(), "wxyz", 4), 0);
    ch::FreeImage(blocks, image);
}

TEST_F(ImagesTest, DamagedAnimatorCelNeverLoopsOrReadsPastTheData) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    {
        Bytes b = animatorHeader(2, 2);
        b.u32(0).u16(0xF100);  // a chunk of size 0 would be walked forever
        cases.push_back({"chunk of size 0", b.s});
    }
    {
        Bytes b = animatorHeader(2, 2);
        // The chunk claims 1000 bytes where only 4 follow.
        b.u32(1000).u16(0xF100).fill(4);
        cases.push_back({"chunk beyond the data", b.s});
    }
    {
        Bytes b = animatorHeader(2, 2);
        frameChunk(b, 1).u32(0).u16(16).raw("abc");
        cases.push_back({"copy sub-chunk cut short", b.s});
    }
    {
        Bytes b = animatorHeader(2, 2);
        // A sub-chunk size of 3 is smaller than its own 6-byte header.
        frameChunk(b, 2).u32(3).u16(4);
        cases.push_back({"sub-chunk shorter than its header", b.s});
    }
    {
        Bytes b = animatorHeader(2, 2);
        // A palette sub-chunk is the only content, so no pixels are ever found.
        frameChunk(b, 1).u32(10).u16(4).fill(4);
        frameChunk(b, 0);
        cases.push_back({"no copy sub-chunk", b.s});
    }
    {
        Bytes b = animatorHeader(2, 2);
        // Only 6 bytes of the 16-byte frame header are present.
        b.u32(6).u16(0xF1FA);
        cases.push_back({"frame header cut short", b.s});
    }
    {
        Bytes b = animatorHeader(2, 2);
        cases.push_back({"header only", b.s.substr(0, 100)});
    }
    {
        // 0xFFFF in the 16-bit width field is -1 when read as signed, so it counts as a negative
        // width.
        Bytes b = animatorHeader(0xFFFF, 2);
        cases.push_back({"negative width", b.s});
    }
    const std::string path = dir.file("bad.cel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ch::test::writeFile(path, c.bytes);
        expectError([&] { ch::LoadCelImage(blocks, log, path); }, "\nDamaged file " + path);
    }
}

TEST_F(ImagesTest, BitmapRowsAreAlignedFlippedAndPacked565) {
    const std::vector<std::vector<uint32_t>> rows = {
        {0xFFFFFF, 0xF80000, 0x00FC00, 0x0000F8, 0x123456},
        {0x000000, 0x08040F, 0x7F7F7F, 0xABCDEF, 0xFEDCBA},
    };
    // Width 5: 15 bytes a row, padded to 16; the pixel data starts after a 1,024-byte colour table.
    for (const bool padLast : {true, false}) {
        SCOPED_TRACE(padLast ? "last row padded" : "last row unpadded");
        // The 1,024 extra bytes before the pixels show that the reader jumps to the stored pixel
        // offset and does not assume 54.
        ch::test::writeFile(dir.file("Pic.BMP"), bmpFile(5, 2, rows, 54 + 1024, padLast));
        Image* image = ch::LoadBmpImage(blocks, log, dir.file("Pic.BMP"));
        ASSERT_EQ(image->width, 5);
        ASSERT_EQ(image->height, 2);
        EXPECT_EQ(image->flags, 0);
        std::vector<uint16_t> expected;
        for (const auto& row : rows) {
            for (const uint32_t rgb : row) {
                // The expected pixels use the same PackColor, in top-row-first order, so the test
                // checks the flip and row alignment rather than the colour arithmetic.
                expected.push_back(ch::PackColor(PixelFormat::Rgb565, rgb));
            }
        }
        EXPECT_EQ(pixelsOf(*image), expected);
        ch::FreeImage(blocks, image);
    }
}

TEST_F(ImagesTest, DamagedOrUnsupportedBitmapsAreRefused) {
    const std::vector<std::vector<uint32_t>> rows = {{1, 2, 3}, {4, 5, 6}};
    const std::string good = bmpFile(3, 2, rows);
    // Overwrites the 4 little-endian bytes at offset at, using the header offsets noted in
    // bmpFile.
    auto patched = [&](size_t at, uint32_t value) {
        std::string s = good;
        for (int i = 0; i < 4; ++i) {
            s[at + i] = static_cast<char>(value >> (8 * i));
        }
        return s;
    };
    const std::string path = dir.file("bad.bmp");
    struct Case {
        const char* what;
        std::string bytes;
        std::string error;
    };
    const std::string damaged = "\nDamaged file " + path;
    const Case cases[] = {
        {"header cut short", good.substr(0, 40), damaged},
        {"last row cut short", good.substr(0, good.size() - 4), damaged},
        {"pixel offset beyond the file", patched(10, 0xFFFFFFF0), damaged},
        {"negative width", patched(18, 0xFFFFFFFD), damaged},
        {"negative height", patched(22, 0xFFFFFFFE), damaged},
        {"height larger than a picture can be", patched(22, 40000), damaged},
        {"8-bit", patched(28, 8),
         "\nUnsupported bitmap " + path + ": only uncompressed 24-bit pictures load"},
        {"compressed", patched(30, 1),
         "\nUnsupported bitmap " + path + ": only uncompressed 24-bit pictures load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ch::test::writeFile(path, c.bytes);
        expectError([&] { ch::LoadBmpImage(blocks, log, path); }, c.error);
    }
}

TEST_F(ImagesTest, LoadPictureChoosesTheReaderByFileName) {
    std::filesystem::create_directory(dir.file("cels"));
    // The CEL reader lower-cases the name, so asking for "Wall.cel" finds "wall.cel".
    ch::test::writeFile(dir.file("cels/wall.cel"), celFile(2, 1, 2, "\x07\x08"));
    ch::test::writeFile(dir.file("cels/Shot.BMP"), bmpFile(1, 1, {{0xFFFFFF}}));
    ch::test::writeFile(dir.file("cels/old.pcx"), "not read");

    Image* cel = ch::LoadPicture(blocks, log, dir.file("cels/Wall.cel"));
    ASSERT_NE(cel, nullptr);
    EXPECT_EQ(cel->byteCount, 2);  // one byte per pixel: the CEL reader
    EXPECT_EQ(std::memcmp(cel->bytes(), "\x07\x08", 2), 0);
    ch::FreeImage(blocks, cel);

    // The "cel" in the folder name does not count: the bitmap reader opens the path as given.
    Image* bmp = ch::LoadPicture(blocks, log, dir.file("cels/Shot.BMP"));
    ASSERT_NE(bmp, nullptr);
    // White 0xFFFFFF packs to 0xFFFF, so the bitmap reader has run and converted the pixel to 16
    // bits.
    EXPECT_EQ(bmp->pixels[0], 0xFFFF);
    ch::FreeImage(blocks, bmp);

    // A ".pcx" name has no reader, so nullptr comes back and the file is never opened.
    EXPECT_EQ(ch::LoadPicture(blocks, log, dir.file("cels/old.pcx")), nullptr);
}

TEST_F(ImagesTest, SavePaletteWritesTheBytesAsAct) {
    std::filesystem::create_directory(dir.file("Pal"));
    std::array<uint8_t, 768> palette{};
    // i * 7 gives different byte values that wrap past 255, so a byte out of place would show.
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<uint8_t>(i * 7);
    }
    ch::SavePalette(log, dir.file("Pal/Level.PAL"), palette);
    // The bytes are written unchanged, under the lower-cased name with ".act" in place of ".PAL".
    EXPECT_EQ(ch::test::readFile(dir.file("Pal/level.act")), std::string(palette.begin(), palette.end()));
}

TEST_F(ImagesTest, RowToBgrSplitsBothPixelLayouts) {
    struct Case {
        PixelFormat format;
        uint16_t pixel;
        std::array<uint8_t, 3> bgr;
    };
    // 565 example: 0x0860 has red 00001 and green 000011. Green keeps its top 5 bits, 00001, so
    // both become 1 << 3 = 0x08, and blue stays 0.
    const Case cases[] = {
        {PixelFormat::Rgb565, 0xFFFF, {0xF8, 0xF8, 0xF8}}, {PixelFormat::Rgb565, 0xF800, {0x00, 0x00, 0xF8}},
        {PixelFormat::Rgb565, 0x07E0, {0x00, 0xF8, 0x00}}, {PixelFormat::Rgb565, 0x001F, {0xF8, 0x00, 0x00}},
        {PixelFormat::Rgb565, 0x0860, {0x00, 0x08, 0x08}},  // the lowest green bit is dropped
        {PixelFormat::Rgb555, 0x7C00, {0x00, 0x00, 0xF8}}, {PixelFormat::Rgb555, 0x03E0, {0x00, 0xF8, 0x00}},
        {PixelFormat::Rgb555, 0x8421, {0x08, 0x08, 0x08}},  // the top bit is ignored
    };
    for (const Case& c : cases) {
        // The fourth byte is a guard. It must stay 0xAA, which shows that one pixel writes exactly
        // 3 bytes.
        std::array<uint8_t, 4> out{0, 0, 0, 0xAA};
        ch::RowToBgr(out.data(), &c.pixel, 1, c.format);
        EXPECT_EQ((std::array<uint8_t, 3>{out[0], out[1], out[2]}), c.bgr) << std::hex << c.pixel;
        EXPECT_EQ(out[3], 0xAA);
    }
}

TEST_F(ImagesTest, ScreenshotsAreNumberedFromZeroInEveryRun) {
    std::filesystem::create_directory(dir.file("bmp"));
    // 4 x 3 pixels at a pitch of 6; the two pixels past each row must not be written.
    std::vector<uint16_t> surface(6 * 3, 0x1234);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            // In 565 this puts y in the red field and x in the blue field, with green 0, so every
            // pixel's bytes can be predicted.
            surface[static_cast<size_t>(y * 6 + x)] = static_cast<uint16_t>((y << 11) | x);
        }
    }
    // A 1,024-byte colour table, which the writer copies into the file unchanged.
    std::array<uint8_t, 1024> colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
        colours[i] = static_cast<uint8_t>(i);
    }
    // The surface is 6 pixels a row, of which 4 are shown, over 3 rows.
    const ch::BackBufferView view{surface.data(), 6, 4, 3};
    const std::string prefix = dir.file("bmp/CH-");

    ch::ScreenshotWriter writer(log);
    // Numbers come from the writer object and increase with each shot, so the second call gives
    // "1.bmp".
    EXPECT_EQ(writer.SaveScreenshot(view, PixelFormat::Rgb565, colours, prefix), prefix + "0.bmp");
    EXPECT_EQ(writer.SaveScreenshot(view, PixelFormat::Rgb565, colours, prefix), prefix + "1.bmp");
    EXPECT_EQ(writer.nextNumber(), 2);

    const std::string file = ch::test::readFile(prefix + "1.bmp");
    // 1078 is the 54 header bytes plus the 1,024-byte colour table. Rows of 4 x 3 = 12 bytes are
    // already a multiple of 4, so no padding follows.
    ASSERT_EQ(file.size(), 1078u + 4 * 3 * 3);
    Bytes header;
    // Unlike the hand-made bitmaps, the saved header holds the real file size.
    header.u16(0x4D42).u32(4 * 3 * 3 + 1078).u32(0).u32(1078);
    header.u32(40).u32(4).u32(3).u16(1).u16(24).fill(24);
    EXPECT_EQ(file.substr(0, 54), header.s);
    EXPECT_EQ(file.substr(54, 1024), std::string(colours.begin(), colours.end()));
    // Bottom row first: row y has red y << 3 and blue x << 3.
    for (int stored = 0; stored < 3; ++stored) {
        const int y = 2 - stored;
        for (int x = 0; x < 4; ++x) {
            const size_t at = 1078 + static_cast<size_t>(stored * 12 + x * 3);
            // Blue is x << 3 and red is y << 3, because each 5-bit field is widened by shifting it
            // left 3.
            EXPECT_EQ(static_cast<uint8_t>(file[at]), x << 3);
            EXPECT_EQ(static_cast<uint8_t>(file[at + 1]), 0);
            EXPECT_EQ(static_cast<uint8_t>(file[at + 2]), y << 3);
        }
    }

    // A new run starts at 0 again and overwrites the earlier run's first shot.
    ch::test::writeFile(prefix + "0.bmp", "old");
    ch::ScreenshotWriter nextRun(log);
    // A new writer counts from 0 again and replaces the 3-byte "old" file with a full 1078 +
    // 36-byte shot.
    EXPECT_EQ(nextRun.SaveScreenshot(view, PixelFormat::Rgb555, colours, prefix), prefix + "0.bmp");
    EXPECT_EQ(ch::test::readFile(prefix + "0.bmp").size(), 1078u + 36u);
}

TEST_F(ImagesTest, SetScrollKeepsStepsAndStepInRange) {
    struct Case {
        int16_t steps;
        int16_t step;
        int16_t storedSteps;
        int16_t storedStep;
    };
    // Steps below 1 become 1, a negative step becomes 0, and a step above steps becomes steps: {4,
    // 9} is stored as {4, 4}, and {0, 5} as {1, 1}.
    const Case cases[] = {{30, 15, 30, 15}, {0, 0, 1, 0}, {0, 5, 1, 1}, {4, 9, 4, 4}, {-3, -2, 1, 0}};
    for (const Case& c : cases) {
        Image image;
        image.flags = 8;
        // The 0x400 is ORed in, so the bit 8 that was already set stays.
        ch::SetScroll(image, 0x400, c.steps, c.step);
        EXPECT_EQ(image.flags, 0x408);
        EXPECT_EQ(image.scrollSteps, c.storedSteps) << c.steps << " " << c.step;
        EXPECT_EQ(image.scrollStep, c.storedStep) << c.steps << " " << c.step;
    }
}

class ScrollTest : public ImagesTest {
  protected:
    // A w x h picture whose pixels are 1, 2, 3, ... row after row.
    Image* numbered(int16_t w, int16_t h) {
        // Pixel i holds i + 1, so 0 in a result can only be fill from a shift, never picture
        // content.
        Image* image = ch::CreateImage(blocks, w, h, 0);
        for (int i = 0; i < w * h; ++i) {
            image->pixels[i] = static_cast<uint16_t>(i + 1);
        }
        return image;
    }

    // The cache goes first, so the fixture's count shows that it gave its scratch block back.
    void TearDown() override {
        // The cache is reset before the base check, so any scratch block it still held would be
        // counted as a leak.
        cacheHolder.reset();
        ImagesTest::TearDown();
    }

    // The cache is constructed in place, using blocks from the base fixture, which is built first.
    std::optional<ch::ScrollCache> cacheHolder{std::in_place, blocks};
    // Declared after cacheHolder, so the reference is bound to an engaged optional; it must not be
    // used after TearDown resets it.
    ch::ScrollCache& cache = *cacheHolder;
};

TEST_F(ScrollTest, EachDirectionShiftsAndFillsAsItsFlagsSay) {
    struct Case {
        const char* what;
        int16_t width;
        int16_t height;
        uint16_t flags;
        int16_t steps;
        int16_t step;
        std::vector<uint16_t> expected;
    };
    // Horizontal shift in bytes = row bytes / steps x step, rounded down to even: width 4 gives 8
    // / 4 x 1 = 2 bytes, one pixel. Width 3, step 3 gives 6 / 4 = 1, x 3 = 3, then 2 bytes, one
    // pixel.
    const Case cases[] = {
        {"right, zeros", 4, 3, ScrollFlag::Right, 4, 1, {0, 1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11}},
        {"right, wrap", 4, 3, ScrollFlag::RightWrap, 4, 1, {4, 1, 2, 3, 8, 5, 6, 7, 12, 9, 10, 11}},
        {"right, whole row", 4, 3, ScrollFlag::Right, 4, 4, std::vector<uint16_t>(12, 0)},
        {"right, whole row wrapped",
         4,
         3,
         ScrollFlag::RightWrap,
         4,
         4,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"right, shift made even", 3, 1, ScrollFlag::Right, 4, 3, {0, 1, 2}},
        {"left, zeros", 4, 3, ScrollFlag::Left, 4, 1, {2, 3, 4, 0, 6, 7, 8, 0, 10, 11, 12, 0}},
        {"left, wrap", 4, 3, ScrollFlag::LeftWrap, 4, 1, {2, 3, 4, 1, 6, 7, 8, 5, 10, 11, 12, 9}},
        {"left, three of four", 4, 1, ScrollFlag::LeftWrap, 4, 3, {4, 1, 2, 3}},
        {"down, zeros", 4, 3, ScrollFlag::Down, 3, 1, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"down, wrap", 4, 3, ScrollFlag::DownWrap, 3, 1, {9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"down, whole picture", 4, 3, ScrollFlag::Down, 3, 3, std::vector<uint16_t>(12, 0)},
        {"up, zeros", 4, 3, ScrollFlag::Up, 3, 1, {5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0}},
        {"up, wrap", 4, 3, ScrollFlag::UpWrap, 3, 2, {9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"right before left", 4, 1, ScrollFlag::Right | ScrollFlag::LeftWrap, 4, 1, {0, 1, 2, 3}},
        {"left before down",
         4,
         3,
         ScrollFlag::Left | ScrollFlag::DownWrap,
         4,
         1,
         {2, 3, 4, 0, 6, 7, 8, 0, 10, 11, 12, 0}},
        {"down before up",
         4,
         3,
         ScrollFlag::UpWrap | ScrollFlag::DownWrap,
         3,
         1,
         {9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image* image = numbered(c.width, c.height);
        // The extra 8 bit is set on every case, so the test also shows that it does not change how
        // the picture scrolls.
        image->flags = static_cast<uint16_t>(c.flags | 8);
        image->scrollSteps = c.steps;
        image->scrollStep = c.step;
        // Each result is a separate copy of the pixels; the image itself stays as it was.
        const uint16_t* out = cache.ScrolledPixels(*image);
        EXPECT_NE(out, image->pixels);
        EXPECT_EQ(pixelsAt(out, c.expected.size()), c.expected);
        ch::FreeImage(blocks, image);
        // forget clears the remembered picture, because a freed image's address may be given out
        // again and would otherwise match the old result.
        cache.forget();  // the next picture may be given the same address
    }
}

TEST_F(ScrollTest, HazardLiquidWrapsThirtyPixelsAtStepFifteen) {
    // 64 x 2 pixels is 128 pixels and 256 bytes, which the capacity check below relies on.
    Image* liquid = numbered(64, 2);
    ch::SetScroll(*liquid, ScrollFlag::RightWrap, 30, 0);
    const uint16_t* out = cache.ScrolledPixels(*liquid);
    EXPECT_NE(out, liquid->pixels);  // unshifted, but a copy
    EXPECT_EQ(pixelsAt(out, 128), pixelsOf(*liquid));
    // The scratch block holds at least the whole 256-byte picture.
    EXPECT_GE(cache.capacity(), 256u);

    // The 0 adds no flags, so RightWrap stays set. Each row is 128 bytes, 128 / 30 = 4 bytes a
    // step, and 4 x 15 = 60 bytes is 30 pixels.
    ch::SetScroll(*liquid, 0, 30, 15);  // 128 / 30 = 4 bytes a step: 60 bytes, 30 pixels
    out = cache.ScrolledPixels(*liquid);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 64; ++x) {
            // A right wrap of 30 means output x comes from input (x - 30) mod 64, with 64 added
            // first so the index stays positive.
            ASSERT_EQ(out[y * 64 + x], liquid->pixels[y * 64 + (x + 64 - 30) % 64]) << x << "," << y;
        }
    }
    ch::FreeImage(blocks, liquid);
}

TEST_F(ScrollTest, OnlyScrollBitsScrollAndTheLastResultIsReused) {
    Image* sprite = numbered(4, 2);
    sprite->flags = 8;  // transparency alone never scrolls
    ch::SetScroll(*sprite, 0, 4, 2);
    // With no scroll bit set, the cache returns the image's own pixels, not a copy.
    EXPECT_EQ(cache.ScrolledPixels(*sprite), sprite->pixels);

    ch::SetScroll(*sprite, ScrollFlag::Left, 4, 1);
    const uint16_t* first = cache.ScrolledPixels(*sprite);
    // This change does not reach the earlier copy, because the cache matches on the same picture
    // and step and does not copy again.
    sprite->pixels[1] = 99;
    // Same picture, same step: the earlier copy, untouched by the change.
    EXPECT_EQ(cache.ScrolledPixels(*sprite), first);
    EXPECT_EQ(first[0], 2);

    cache.forget();
    // After forget, a fresh copy picks up the new 99 at index 1, which a left shift of one pixel
    // moves to index 0.
    EXPECT_EQ(cache.ScrolledPixels(*sprite)[0], 99);
    ch::SetScroll(*sprite, 0, 4, 2);
    // The 0 keeps Left set and step 2 of 4 shifts two pixels: {1, 99, 3, 4} becomes {3, 4, 0, 0}.
    EXPECT_EQ(pixelsAt(cache.ScrolledPixels(*sprite), 4), (std::vector<uint16_t>{3, 4, 0, 0}));
    ch::FreeImage(blocks, sprite);
}

TEST_F(ScrollTest, ScrollFieldsOutOfRangeStayInsideThePicture) {
    // Fields written directly, bypassing SetScroll: the shift is still kept within the picture.
    for (const uint16_t flag :
         {ScrollFlag::Right, ScrollFlag::Left, ScrollFlag::Down, ScrollFlag::Up, ScrollFlag::RightWrap,
          ScrollFlag::LeftWrap, ScrollFlag::DownWrap, ScrollFlag::UpWrap}) {
        for (const auto& [steps, step] :
             {std::pair<int16_t, int16_t>{0, 5}, {-3, 100}, {2, -7}, {1, 32767}}) {
            Image* image = numbered(4, 3);
            image->flags = flag;
            image->scrollSteps = steps;
            image->scrollStep = step;
            // A negative step counts as 0, leaving the picture as it is; a step past the steps as the whole
            // way, which a wrap brings round to the picture itself and a plain shift empties.
            const bool unchanged = step < 0 || (flag & (ScrollFlag::RightWrap | ScrollFlag::LeftWrap |
                                                        ScrollFlag::DownWrap | ScrollFlag::UpWrap)) != 0;
            const std::vector<uint16_t> expected =
                unchanged ? pixelsOf(*image) : std::vector<uint16_t>(12, 0);
            EXPECT_EQ(pixelsAt(cache.ScrolledPixels(*image), 12), expected)
                << flag << " " << steps << " " << step;
            ch::FreeImage(blocks, image);
            cache.forget();
        }
    }
}

// ---- The typed loaders on an archive ----

class LoaderTest : public ImagesTest {
  protected:
    // Each test writes its archive file here inside the temporary folder.
    std::string archivePath = dir.file("data.res");
};

TEST_F(LoaderTest, PaletteIsShiftedToSixBitsOncePerResidency) {
    // 800 bytes, more than a palette, with byte i holding i mod 256.
    std::vector<uint8_t> raw(800);
    for (size_t i = 0; i < raw.size(); ++i) {
        raw[i] = static_cast<uint8_t>(i);
    }
    ch::WriteArchive(log, archivePath, {{"pal", raw}, {"short", std::vector<uint8_t>(767, 0xFF)}});
    ch::ResourceArchive archive(blocks, log, archivePath);

    uint8_t* palette = ch::LoadPalette(archive, "pal");
    for (size_t i = 0; i < 768; ++i) {
        // Each of the first 768 bytes is shifted right by 2, which maps 0..255 to 0..63.
        ASSERT_EQ(palette[i], static_cast<uint8_t>(i) >> 2) << i;
    }
    EXPECT_EQ(palette[799], static_cast<uint8_t>(799));  // past the palette nothing changes
    // A second load returns the same pointer, and byte 255 is still 63 rather than 15, so the
    // shift ran only once.
    EXPECT_EQ(ch::LoadPalette(archive, "pal"), palette);
    EXPECT_EQ(palette[255], 63);

    // 767 bytes is one short of a palette, so it is refused, and the resource is not left loaded
    // in the archive.
    expectError([&] { ch::LoadPalette(archive, "short"); }, "\nDamaged resource short");
    EXPECT_EQ(archive.Resident("short"), nullptr);
}

TEST_F(LoaderTest, SpriteIsConvertedOnceAndStaysResident) {
    const std::vector<uint16_t> px = {0xFFFF, 0xF81F, 0x07E0, 0x0001};
    const std::string sprite = spriteFile(2, 2, 0x400, 8, px);
    ch::WriteArchive(log, archivePath,
                     {{"wall", {sprite.begin(), sprite.end()}},
                      {"plain", {sprite.begin(), sprite.end()}},
                      {"broken", Bytes().raw(spriteFile(2, 2, 0, 800, px)).vec()}});
    ch::ResourceArchive archive(blocks, log, archivePath);

    // Pixels are converted to the requested layout; for Rgb565 they are returned as stored, as
    // "plain" shows.
    Image* wall = ch::LoadSprite(archive, PixelFormat::Rgb555, "wall");
    EXPECT_EQ(archive.Resident("wall"), wall);
    EXPECT_STREQ(archive.GetResName(wall), "wall");
    EXPECT_EQ(wall->width, 2);
    EXPECT_EQ(wall->flags, 0x400);
    EXPECT_EQ(wall->scrollSteps, 1);
    EXPECT_EQ(wall->scrollStep, 0);
    const std::vector<uint16_t> converted = {ch::to555(0xFFFF), ch::to555(0xF81F), ch::to555(0x07E0),
                                             ch::to555(0x0001)};
    EXPECT_EQ(pixelsOf(*wall), converted);
    // The second request hands out the same object without converting it again.
    EXPECT_EQ(ch::LoadSprite(archive, PixelFormat::Rgb555, "wall"), wall);
    EXPECT_EQ(pixelsOf(*wall), converted);

    Image* plain = ch::LoadSprite(archive, PixelFormat::Rgb565, "plain");
    EXPECT_EQ(pixelsOf(*plain), px);

    // The failed load must give back whatever it allocated, so the live count is compared before
    // and after.
    const int32_t live = blocks.liveBlocks();
    expectError([&] { ch::LoadSprite(archive, PixelFormat::Rgb565, "broken"); }, "\nDamaged resource broken");
    EXPECT_EQ(archive.Resident("broken"), nullptr);
    EXPECT_EQ(blocks.liveBlocks(), live);
}

TEST_F(LoaderTest, ANameUsedAsTwoKindsOfResourceIsRefused) {
    const std::string sprite = spriteFile(2, 2, 0, 8, {1, 2, 3, 4});
    // "P" is 768 bytes of 4, which the palette load shifts to 1.
    ch::WriteArchive(log, archivePath,
                     {{"S", {sprite.begin(), sprite.end()}}, {"P", std::vector<uint8_t>(768, 4)}});
    ch::ResourceArchive archive(blocks, log, archivePath);
    ch::LoadSprite(archive, PixelFormat::Rgb565, "S");
    // A picture must never be read as a flic or a palette, whatever a hand-made level file asks for.
    expectError([&] { ch::LoadFlic(archive, PixelFormat::Rgb565, "S"); }, "\nResource S is not a flic");
    expectError([&] { ch::LoadPalette(archive, "S"); }, "\nResource S is not a palette");
    ch::LoadPalette(archive, "P");
    expectError([&] { ch::LoadSprite(archive, PixelFormat::Rgb565, "P"); }, "\nResource P is not a picture");
    // Raw bytes fetched first are still made into the palette.
    archive.ReleaseAll();
    // Get loads only the raw bytes, with no kind attached, so the palette load that follows still
    // shifts them, giving 4 >> 2 = 1.
    archive.Get("P");
    EXPECT_EQ(ch::LoadPalette(archive, "P")[0], 1);
    archive.ReleaseAll();
}

}  // namespace
