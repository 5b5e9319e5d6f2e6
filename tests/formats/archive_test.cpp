/*
 * Tests the resource archive in both directions: the writer lays out a count, fixed-size directory
 * records and the entry data back to back, and the reader loads the directory into one counted
 * block. The reader then reads entries on demand into blocks that stay resident until released,
 * and it raises GameErrors with exact texts for unknown names, damaged headers and damaged
 * entries. Hand-built raw bytes let the tests check the writer byte for byte and give the reader
 * files the writer would refuse to produce. The fixture's BlockAllocator counts live blocks, so
 * each test can check what was allocated and what was freed.
 */
#include "formats/archive.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

using ch::ArchiveItem;
using ch::ResourceArchive;
using ch::ResourceEntry;
using Bytes = std::vector<uint8_t>;

// Casting to unsigned first makes the shifts well defined for negative values, so -1 becomes FF FF
// FF FF. For example, 814 is written as 2E 03 00 00.
std::string le32(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// One directory record exactly as the file stores it; name is written raw (up to 256 bytes, zero-padded).
struct RawEntry {
    std::string name;
    int32_t size = 0;
    int32_t offset = 0;
    // Written as two little-endian bytes. The reader ignores both this and data and starts every
    // entry with flags 0 and a null block, as StoredRunTimeFieldsAreIgnoredAndNamesAreTerminated
    // checks.
    uint16_t flags = 0;
    uint32_t data = 0;
};

// count is written separately from entries.size(), so a test can claim more records than it
// supplies. tail becomes the data area and follows the last record directly.
std::string rawArchive(int32_t count, const std::vector<RawEntry>& entries, const std::string& tail = {}) {
    std::string out = le32(count);
    for (const RawEntry& e : entries) {
        std::string name = e.name;
        // Padding and truncating to kNameSize gives every record the same 270 bytes: 256 for the
        // name, 4 for size, 4 for offset, 2 for flags and 4 for data.
        name.resize(ResourceEntry::kNameSize, '\0');
        out += name + le32(e.size) + le32(e.offset);
        out += std::string{static_cast<char>(e.flags), static_cast<char>(e.flags >> 8)};
        out += le32(static_cast<int32_t>(e.data));
    }
    return out + tail;
}

// Adding i >> 8 shifts each successive 256-byte run, so the bytes do not repeat every 256
// positions as i * 7 alone would. A chunk read at the wrong place therefore shows up as a
// mismatch.
Bytes pattern(size_t size, uint8_t seed) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) {
        out[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    }
    return out;
}

// Copies the block so it can be compared with an expected vector in a single EXPECT_EQ.
Bytes bytesAt(const void* block, size_t size) {
    const auto* p = static_cast<const uint8_t*>(block);
    return Bytes(p, p + size);
}

// The text of the GameError that action raises; a test failure when it raises nothing.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ch::GameError& error) {
        return error.text();
    }
    // ADD_FAILURE records the failure without leaving the function, so the caller still gets an
    // empty text to compare against.
    ADD_FAILURE() << "no error was raised";
    return {};
}

// Members are initialised in declaration order: the folder first, then the log that is written
// inside it, then the allocator that reports to the log.
class ArchiveTest : public ::testing::Test {
  protected:
    ch::test::TempDir dir;
    ch::ErrorLog log{dir.file("errors.log")};
    ch::BlockAllocator blocks{log};
    std::string path = dir.file("game.res");

    void write(const std::vector<ArchiveItem>& items) { ch::WriteArchive(log, path, items); }
    // Writes bytes straight to the archive path, bypassing WriteArchive, so the reader can be
    // tested on layouts the writer never produces.
    void writeRaw(const std::string& bytes) { ch::test::writeFile(path, bytes); }
};

TEST_F(ArchiveTest, WriterLaysOutCountDirectoryAndDataByteForByte) {
    write({{"ab", {1, 2, 3}}, {"\xCF\xE0\xEB", {}}, {"z", {9}}});
    const std::string file = ch::test::readFile(path);

    // The data starts right after 4 + 3 * 270 = 814 bytes of header and directory.
    EXPECT_EQ(file, rawArchive(3, {{"ab", 3, 814}, {"\xCF\xE0\xEB", 0, 817}, {"z", 1, 817}},
                               std::string("\x01\x02\x03\x09", 4)));
    ASSERT_EQ(file.size(), 818u);
    EXPECT_EQ(file.substr(0, 4), std::string("\x03\x00\x00\x00", 4));
    // Bytes 264 to 267 hold the first record's offset field, which comes after the 4-byte count,
    // the 256-byte name and the 4-byte size: 814 is 0x32E.
    EXPECT_EQ(file.substr(4 + 260, 4), std::string("\x2E\x03\x00\x00", 4));
}

TEST_F(ArchiveTest, EntriesRoundTripAndStayResident) {
    const std::string longName(255, 'L');
    const std::vector<ArchiveItem> items = {
        {"\xCF\xE0\xEB\xE8\xF2\xF0\xE0", pattern(768, 1)},  // a Windows-1251 name
        {"big", pattern(3 * 16384 + 5, 2)},                 // crosses several transfer chunks
        {"empty", {}},
        {longName, pattern(10, 3)},
    };
    write(items);
    {
        ResourceArchive archive(blocks, log, path);
        ASSERT_EQ(archive.count(), 4);
        // Opening the archive reads only the directory; no entry has been read yet.
        EXPECT_EQ(blocks.liveBlocks(), 1);  // the directory
        for (int32_t i = 0; i < 4; ++i) {
            const ArchiveItem& item = items[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(archive.IndexOf(item.name), i);
            EXPECT_STREQ(archive.entry(i).name, item.name.c_str());
            EXPECT_EQ(archive.entry(i).size, static_cast<int32_t>(item.data.size()));
            // Resident only reports the current block and never reads the file, so it is null
            // before the first Get.
            EXPECT_EQ(archive.Resident(item.name), nullptr);

            void* block = archive.Get(item.name);
            EXPECT_EQ(bytesAt(block, item.data.size()), item.data);
            // A second Get returns the same resident block instead of reading the file again.
            EXPECT_EQ(archive.Get(item.name), block);
            EXPECT_EQ(archive.Resident(item.name), block);
            EXPECT_EQ(archive.entry(i).flags, ResourceEntry::kResident);
            EXPECT_STREQ(archive.GetResName(block), item.name.c_str());
        }
        // One block for the directory plus one for each of the four entries, the empty one
        // included.
        EXPECT_EQ(blocks.liveBlocks(), 5);
    }
    EXPECT_EQ(blocks.liveBlocks(), 0);  // destruction releases the entries and the directory
}

TEST_F(ArchiveTest, EmptyArchiveOpensAndEveryLookupFails) {
    write({});
    ResourceArchive archive(blocks, log, path);
    EXPECT_EQ(archive.count(), 0);

    // This block exists only so that the lookups taking a pointer have a valid one to receive.
    void* block = blocks.mallocGame(4);
    const std::string notFound = "\nError resource pal not found";
    EXPECT_EQ(errorOf([&] { archive.IndexOf("pal"); }), notFound);
    EXPECT_EQ(errorOf([&] { archive.Get("pal"); }), notFound);
    EXPECT_EQ(errorOf([&] { archive.GetInto("pal", block); }), notFound);
    EXPECT_EQ(errorOf([&] { archive.Resident("pal"); }), notFound);
    EXPECT_EQ(errorOf([&] { archive.Attach("pal", block); }), notFound);
    EXPECT_EQ(errorOf([&] { archive.Release("pal"); }), notFound);
    EXPECT_EQ(errorOf([&] { archive.OpenEntry("pal"); }), notFound);
    EXPECT_EQ(errorOf([&] { archive.GetResName(block); }), "\nError GetResName resource ??? not found");
    // Besides raising, the lookup wrote its message to the error log file.
    EXPECT_NE(ch::test::readFile(log.path()).find(notFound), std::string::npos);
    blocks.freeGame(block);
}

TEST_F(ArchiveTest, FirstOfEqualNamesWinsAndCaseMatters) {
    write({{"wall", {1}}, {"Wall", {2}}, {"wall", {3}}});
    ResourceArchive archive(blocks, log, path);

    // Lookups take the first match in directory order, so the third entry "wall" can never be
    // reached by name.
    EXPECT_EQ(archive.IndexOf("wall"), 0);
    EXPECT_EQ(archive.IndexOf("Wall"), 1);
    EXPECT_EQ(*static_cast<uint8_t*>(archive.Get("wall")), 1);
    EXPECT_EQ(*static_cast<uint8_t*>(archive.Get("Wall")), 2);
    for (const char* miss : {"WALL", "wal", "walls"}) {
        EXPECT_EQ(errorOf([&] { archive.IndexOf(miss); }),
                  std::string("\nError resource ") + miss + " not found");
    }
    // A name with a byte past its terminator is not the shorter name.
    EXPECT_EQ(errorOf([&] { archive.IndexOf(std::string_view("wall\0x", 6)); }).substr(0, 16),
              "\nError resource ");
}

TEST_F(ArchiveTest, GetIntoAdoptsTheBufferOnlyWhenNotResident) {
    const Bytes data = pattern(300, 9);
    write({{"shade", data}});
    ResourceArchive archive(blocks, log, path);

    void* buffer = blocks.mallocGame(data.size());
    // When the entry is not resident, GetInto reads into the caller's buffer and keeps that buffer
    // as the resident block.
    EXPECT_EQ(archive.GetInto("shade", buffer), buffer);
    EXPECT_EQ(bytesAt(buffer, data.size()), data);
    EXPECT_EQ(archive.Resident("shade"), buffer);

    void* other = blocks.mallocGame(data.size());
    std::memset(other, 0xEE, data.size());
    // Once the entry is resident, GetInto returns the existing block and leaves the new buffer
    // untouched.
    EXPECT_EQ(archive.GetInto("shade", other), buffer);
    EXPECT_EQ(bytesAt(other, data.size()), Bytes(data.size(), 0xEE));
    blocks.freeGame(other);

    const int32_t live = blocks.liveBlocks();
    archive.Release("shade");  // the adopted buffer is the archive's to free
    EXPECT_EQ(blocks.liveBlocks(), live - 1);
}

TEST_F(ArchiveTest, AttachReplacesThePointerWithoutFreeingTheOldBlock) {
    write({{"sprite", {5, 6}}, {"flic", {7}}});
    ResourceArchive archive(blocks, log, path);

    void* raw = archive.Get("sprite");
    void* object = blocks.mallocGame(64);
    const int32_t live = blocks.liveBlocks();
    archive.Attach("sprite", object);
    // The live count is unchanged, which shows Attach neither frees the old block nor takes a new
    // allocation.
    EXPECT_EQ(blocks.liveBlocks(), live);
    EXPECT_EQ(archive.Resident("sprite"), object);
    EXPECT_EQ(archive.Get("sprite"), object);
    EXPECT_STREQ(archive.GetResName(object), "sprite");
    // After Attach the old block no longer belongs to any entry.
    EXPECT_EQ(errorOf([&] { archive.GetResName(raw); }), "\nError GetResName resource ??? not found");
    blocks.freeGame(raw);  // still a live block of its own: the archive let go of it without freeing it

    // Attaching to an entry never read makes it resident without touching the file.
    void* flic = blocks.mallocGame(16);
    archive.Attach("flic", flic);
    EXPECT_EQ(archive.Get("flic"), flic);

    // Attaching a null object raises an error and keeps the earlier attachment in place.
    EXPECT_EQ(errorOf([&] { archive.Attach("flic", nullptr); }), "\nAttach: no object for resource flic");
    EXPECT_EQ(archive.Resident("flic"), flic);
}

TEST_F(ArchiveTest, ReleaseFreesAndTheNextGetReadsTheFileAgain) {
    const Bytes a = pattern(40, 1);
    const Bytes b = pattern(50, 2);
    write({{"a", a}, {"b", b}, {"c", {1}}});
    ResourceArchive archive(blocks, log, path);

    std::memset(archive.Get("a"), 0, a.size());  // a change only the resident copy sees
    archive.Get("b");
    EXPECT_EQ(blocks.liveBlocks(), 3);

    // ReleaseAll frees every resident block, the modified "a" included, and keeps only the
    // directory block.
    archive.ReleaseAll();
    EXPECT_EQ(blocks.liveBlocks(), 1);
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(archive.Resident(name), nullptr) << name;
    }
    // The next Get reads the file again, so the zeroed bytes are replaced by the stored ones.
    EXPECT_EQ(bytesAt(archive.Get("a"), a.size()), a);

    archive.Release("a");
    EXPECT_EQ(archive.Resident("a"), nullptr);
    // Releasing an entry that is not resident passes a null pointer on to freeGame, which raises
    // its own text.
    EXPECT_EQ(errorOf([&] { archive.Release("a"); }), "\nfreeGame: Free memory error!\nPointer is nil");
    EXPECT_EQ(blocks.liveBlocks(), 1);
    EXPECT_EQ(errorOf([&] { archive.GetResName(nullptr); }), "\nError GetResName resource ??? not found");
}

TEST_F(ArchiveTest, OpenEntryPositionsTheArchiveStreamAtTheData) {
    const Bytes b = pattern(20000, 4);
    write({{"a", {1, 2}}, {"b", b}});
    ResourceArchive archive(blocks, log, path);

    ResourceArchive::OpenedEntry opened = archive.OpenEntry("b");
    EXPECT_EQ(opened.size, 20000);
    // The stream is left at the entry's offset in the file, so reading from it yields the entry's
    // bytes directly.
    EXPECT_EQ(opened.stream.Tell(), archive.entry(1).offset);
    Bytes read(b.size());
    EXPECT_EQ(opened.stream.Read(read.data(), read.size()), b.size());
    EXPECT_EQ(read, b);
    // Reading through the opened stream does not make the entry resident.
    EXPECT_EQ(archive.Resident("b"), nullptr);
}

TEST_F(ArchiveTest, MissingArchiveRaisesTheOpenError) {
    EXPECT_EQ(errorOf([&] { ResourceArchive archive(blocks, log, path); }), "\nFile open error " + path);
    // The failure happens before any block is allocated.
    EXPECT_EQ(blocks.liveBlocks(), 0);
}

// The count and the directory are checked when the archive is opened. In "directory one byte
// short", two records need 540 bytes but only 539 follow the count.
TEST_F(ArchiveTest, DamagedHeaderOrDirectoryFailsAtOpenWithoutLeaking) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"short count", std::string("\x01\x00\x00", 3)},
        {"negative count", le32(-1) + std::string(600, '\0')},
        {"directory one byte short", le32(2) + std::string(2 * 270 - 1, '\0')},
        {"huge count", le32(0x7FFFFFFF) + std::string(270, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeRaw(c.bytes);
        EXPECT_EQ(errorOf([&] { ResourceArchive archive(blocks, log, path); }),
                  "\nDamaged resource archive " + path);
        // When opening fails, the directory block is freed again, so the live count returns to
        // zero.
        EXPECT_EQ(blocks.liveBlocks(), 0);
    }
}

TEST_F(ArchiveTest, DamagedEntryFailsWhenUsedAndSparesTheOthers) {
    constexpr int32_t kEntries = 7;
    // The data area begins at 4 + 7 * 270 = 1894 bytes, so the whole file is 1902 bytes long.
    constexpr int32_t kData = 4 + kEntries * 270;
    const std::string tail = "GOODEND!";  // 8 bytes
    const int32_t length = kData + 8;
    writeRaw(rawArchive(kEntries,
                        {
                            {"good", 4, kData},
                            {"at end", 4, kData + 4},  // ends exactly at the end of the file
                            {"nothing at end", 0, length},
                            {"negative size", -1, kData},
                            {"negative offset", 4, -4},
                            {"one past end", 5, kData + 4},
                            {"sum overflows", 0x7FFFFF00, 0x7FFFFF00},
                        },
                        tail));
    // Opening succeeds even with bad entries, because an entry's bounds are checked only when that
    // entry is used.
    ResourceArchive archive(blocks, log, path);
    ASSERT_EQ(archive.count(), kEntries);

    for (const char* bad : {"negative size", "negative offset", "one past end", "sum overflows"}) {
        SCOPED_TRACE(bad);
        const std::string damaged = std::string("\nDamaged resource ") + bad;
        void* buffer = blocks.mallocGame(16);
        const int32_t live = blocks.liveBlocks();
        EXPECT_EQ(errorOf([&] { archive.Get(bad); }), damaged);
        EXPECT_EQ(errorOf([&] { archive.GetInto(bad, buffer); }), damaged);
        EXPECT_EQ(errorOf([&] { archive.OpenEntry(bad); }), damaged);
        EXPECT_EQ(archive.Resident(bad), nullptr);
        EXPECT_EQ(blocks.liveBlocks(), live);
        blocks.freeGame(buffer);  // a refused buffer stays the caller's
    }
    EXPECT_EQ(bytesAt(archive.Get("good"), 4), Bytes({'G', 'O', 'O', 'D'}));
    EXPECT_EQ(bytesAt(archive.Get("at end"), 4), Bytes({'E', 'N', 'D', '!'}));
    // A zero-length entry whose offset equals the file length is accepted and still yields a
    // block.
    EXPECT_NE(archive.Get("nothing at end"), nullptr);
    EXPECT_EQ(archive.OpenEntry("nothing at end").size, 0);
}

TEST_F(ArchiveTest, StoredRunTimeFieldsAreIgnoredAndNamesAreTerminated) {
    const std::string fullName(256, 'N');  // no terminator inside the field
    writeRaw(
        rawArchive(2, {{fullName, 1, 4 + 2 * 270, 2, 0xDEADBEEF}, {"x", 1, 4 + 2 * 270, 0xFFFF, 1}}, "Q"));
    ResourceArchive archive(blocks, log, path);

    // A name that fills all 256 bytes keeps only 255 of them, so the name ends with a terminator.
    EXPECT_EQ(std::string(archive.entry(0).name), std::string(255, 'N'));
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(archive.entry(i).flags, 0);
        EXPECT_EQ(archive.entry(i).data, nullptr);
    }
    // Looking up the 255-byte form finds the entry without raising; it reports null only because
    // nothing has been read yet.
    EXPECT_EQ(archive.Resident(std::string(255, 'N')), nullptr);
    // The full 256-byte name does not match the shortened one, so the lookup raises the not-found
    // error.
    EXPECT_EQ(errorOf([&] { archive.IndexOf(fullName); }).substr(0, 16), "\nError resource ");
    archive.ReleaseAll();  // nothing is resident, so nothing is freed
    EXPECT_EQ(blocks.liveBlocks(), 1);
    EXPECT_EQ(*static_cast<char*>(archive.Get("x")), 'Q');
}

TEST_F(ArchiveTest, WriterRejectsNamesTheDirectoryCannotHold) {
    // The cases are an empty name, a name one byte longer than 255, and a name with an embedded
    // zero byte.
    for (const std::string& name : {std::string(), std::string(256, 'x'), std::string("a\0b", 3)}) {
        SCOPED_TRACE(name.size());
        const std::string error = errorOf([&] { write({{"fine", {1}}, {name, {2}}}); });
        EXPECT_EQ(error.rfind("\nWriteArchive: a resource name must be 1 to 255 bytes", 0), 0u) << error;
        // Even though "fine" comes first and is valid, no archive file is left at the path.
        EXPECT_FALSE(ch::test::pathExists(path));
    }
}

}  // namespace
