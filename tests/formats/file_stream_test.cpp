/*
 * Tests FileStream against real files in a temporary folder. It covers transfers split into
 * 16384-byte pieces and counted by transfers(), seeking and reading past the end, the exact text
 * raised for each kind of misuse, and the rule that a write failing on a full disk leaves the old
 * file in place and no partial file. The fixture's error log file appears only once something has
 * been logged, which lets tests check that nothing raised.
 */
#include "formats/file_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <vector>

#include "formats/images.h"
#include "support/errors.h"
#include "support/full_disk.h"
#include "support/temp_dir.h"

namespace ch {
namespace {

class FileStreamTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    ErrorLog log{dir.file("error.txt")};
};

TEST_F(FileStreamTest, TransfersGoInPiecesOf16384Bytes) {
    std::vector<uint8_t> data(3 * 16384 + 100);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 7);
    }
    {
        FileStream out(log, dir.file("big.bin"), FileStream::kWrite);
        out.Write(data.data(), data.size());
        // 3 * 16384 + 100 bytes make three full pieces and one piece of 100 bytes.
        EXPECT_EQ(out.transfers(), 4u) << "three whole pieces and the remainder";
    }
    FileStream in(log, dir.file("big.bin"), FileStream::kRead);
    EXPECT_EQ(in.Length(), static_cast<int64_t>(data.size()));
    std::vector<uint8_t> back(2 * 16384);
    EXPECT_EQ(in.Read(back.data(), back.size()), back.size());
    EXPECT_EQ(in.transfers(), 3u) << "two whole pieces and one empty remainder";
    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
    EXPECT_EQ(in.Tell(), 2 * 16384);

    // Seek returns the new position.
    EXPECT_EQ(in.Seek(10), 10);
    uint8_t byte = 0;
    in.Read(&byte, 1);
    EXPECT_EQ(byte, data[10]);
    // A short read at the end of the file is not an error.
    in.Seek(static_cast<int64_t>(data.size()) - 4);
    // The returned count is the number of bytes actually read, here the 4 that remain in the file.
    EXPECT_EQ(in.Read(back.data(), 100), 4u);
}

TEST_F(FileStreamTest, EveryMisuseRaisesItsMessage) {
    test::writeFile(dir.file("a.bin"), "abc");
    EXPECT_EQ(test::raisedText([&] { FileStream s(log, dir.file("missing.bin"), FileStream::kRead); }),
              "\nFile open error " + dir.file("missing.bin"));
    EXPECT_EQ(test::raisedText([&] {
                  // Opening a stream that is already open raises an error.
                  FileStream s(log, dir.file("a.bin"), FileStream::kRead);
                  s.Open(dir.file("a.bin"), FileStream::kRead);
              }),
              "\nFile not save!");
    EXPECT_EQ(test::raisedText([&] {
                  FileStream s(log, dir.file("out.bin"), FileStream::kWrite);
                  // A stream opened for writing cannot be read.
                  char c;
                  s.Read(&c, 1);
              }),
              "\nRead error!");
    EXPECT_EQ(test::raisedText([&] {
                  FileStream s(log, dir.file("a.bin"), FileStream::kRead);
                  s.Write("x", 1);
              }),
              "\nWrite error!");
    EXPECT_EQ(test::raisedText([&] {
                  // A stream built with only a log starts closed, so reading from it also raises.
                  FileStream s(log);
                  char c;
                  s.Read(&c, 1);
              }),
              "\nRead error!");
    // Each raise left its entry in the error log.
    EXPECT_EQ(test::readFile(log.path()).find("\n\nFile open error"), 0u);
}

TEST_F(FileStreamTest, ClosingAllowsOpeningAgainAndFileExistsNeverRaises) {
    test::writeFile(dir.file("a.bin"), "abc");
    FileStream s(log, dir.file("a.bin"), FileStream::kRead);
    s.Close();
    EXPECT_EQ(s.mode(), FileStream::kClosed);
    // After Close, the same object can be opened on another file in another mode.
    s.Open(dir.file("b.bin"), FileStream::kWrite);
    s.Write("xyz", 3);
    s.Close();
    EXPECT_EQ(test::readFile(dir.file("b.bin")), "xyz");

    EXPECT_TRUE(FileExists(dir.file("a.bin")));
    EXPECT_FALSE(FileExists(dir.file("nothing.bin")));
    // FileExists never writes to the log, so the log file was never created.
    EXPECT_FALSE(test::pathExists(log.path()));
}

// On a full disk a written file never replaces the old one, and no partial file is left: the old file (or
// none) stays, and the error names the file.
TEST_F(FileStreamTest, AFailedWriteKeepsTheOldFileAndNamesThePath) {
    const std::filesystem::path out = dir.file("out");
    // Each case writes into its own folder, so counting the folder's entries afterwards reveals
    // any leftover temporary file.
    std::filesystem::create_directory(out);
    const std::vector<uint8_t> record(140, 0x5A);
    const std::vector<uint8_t> pieces(2 * 16384, 0x11);
    std::vector<uint16_t> surface(320 * 200, 0x1234);
    const std::array<uint8_t, kBitmapColorTableBytes> colours{};
    ScreenshotWriter screenshots(log);

    struct Case {
        const char* what;
        const char* file;
        const char* old;  // nullptr: no file before
        const char* message;
        std::function<void(const std::string&)> write;
    };
    const Case cases[] = {
        {"a record the system takes whole and fails at the close", "ch.sav", "previous checkpoint",
         "\nFile write error ",
         [&](const std::string& path) {
             FileStream s(log, path, FileStream::kWrite);
             s.Write(record.data(), record.size());
             s.Close();
         }},
        {"a 16,384-byte piece that fails at once", "demo1.dem", "previous demo", "\nWrite error! ",
         [&](const std::string& path) {
             FileStream s(log, path, FileStream::kWrite);
             s.Write(pieces.data(), pieces.size());
             s.Close();
         }},
        {"a screenshot where none was", "CH-0.bmp", nullptr, "\nFile write error ",
         [&](const std::string& path) {
             const BackBufferView view{surface.data(), 320, 320, 200};
             // The screenshot writer picks the file name from the prefix and returns it; it is
             // expected to choose CH-0.bmp in the empty folder.
             EXPECT_EQ(screenshots.SaveScreenshot(view, PixelFormat::Rgb565, colours, out.string() + "/CH-"),
                       path);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (out / c.file).string();
        if (c.old != nullptr) {
            test::writeFile(path, c.old);
        }
        std::string raised;
        {
            // The FullDisk object is in scope only for the write, so the checks after it run with
            // room on the disk again.
            test::FullDisk disk(64);
            raised = test::raisedText([&] { c.write(path); });
        }
        // The message ends with the path it could not write.
        EXPECT_EQ(raised, c.message + path);
        if (c.old != nullptr) {
            EXPECT_EQ(test::readFile(path), c.old);
        } else {
            EXPECT_FALSE(test::pathExists(path));
        }
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out)) {
            ++files;
        }
        // Only the old file may remain; any temporary file used for the write must be gone.
        EXPECT_EQ(files, c.old != nullptr ? 1u : 0u) << "nothing else is left in the folder";
        // The folder is emptied between cases so the file counts stay independent.
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
    }

    // With room again, the same write replaces the old file whole and keeps its permissions.
    const std::string path = (out / "ch.sav").string();
    test::writeFile(path, "previous checkpoint");
    // The old file is restricted to owner read and write permissions, so the test can see whether
    // the replacement keeps them.
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    cases[0].write(path);
    EXPECT_EQ(test::readFile(path), std::string(record.begin(), record.end()));
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace ch
