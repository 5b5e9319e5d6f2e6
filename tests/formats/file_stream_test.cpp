#include "formats/file_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "support/errors.h"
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
        EXPECT_EQ(out.transfers(), 4u) << "three whole pieces and the remainder";
    }
    FileStream in(log, dir.file("big.bin"), FileStream::kRead);
    EXPECT_EQ(in.Length(), static_cast<int64_t>(data.size()));
    std::vector<uint8_t> back(2 * 16384);
    EXPECT_EQ(in.Read(back.data(), back.size()), back.size());
    EXPECT_EQ(in.transfers(), 3u) << "two whole pieces and one empty remainder";
    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
    EXPECT_EQ(in.Tell(), 2 * 16384);

    EXPECT_EQ(in.Seek(10), 10);
    uint8_t byte = 0;
    in.Read(&byte, 1);
    EXPECT_EQ(byte, data[10]);
    // A short read at the end of the file is not an error.
    in.Seek(static_cast<int64_t>(data.size()) - 4);
    EXPECT_EQ(in.Read(back.data(), 100), 4u);
}

TEST_F(FileStreamTest, EveryMisuseRaisesItsMessage) {
    test::writeFile(dir.file("a.bin"), "abc");
    EXPECT_EQ(test::raisedText([&] { FileStream s(log, dir.file("missing.bin"), FileStream::kRead); }),
              "\nFile open error " + dir.file("missing.bin"));
    EXPECT_EQ(test::raisedText([&] {
                  FileStream s(log, dir.file("a.bin"), FileStream::kRead);
                  s.Open(dir.file("a.bin"), FileStream::kRead);
              }),
              "\nFile not save!");
    EXPECT_EQ(test::raisedText([&] {
                  FileStream s(log, dir.file("out.bin"), FileStream::kWrite);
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
    s.Open(dir.file("b.bin"), FileStream::kWrite);
    s.Write("xyz", 3);
    s.Close();
    EXPECT_EQ(test::readFile(dir.file("b.bin")), "xyz");

    EXPECT_TRUE(FileExists(dir.file("a.bin")));
    EXPECT_FALSE(FileExists(dir.file("nothing.bin")));
    EXPECT_FALSE(test::pathExists(log.path()));
}

}  // namespace
}  // namespace ch
