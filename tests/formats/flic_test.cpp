/*
 * Tests the flic format: a header, a table of frames and then the pictures back to back. Loading
 * must give one block with the frame pointers fixed up; saving must round-trip frame for frame;
 * every damaged file must raise "Damaged file" with its path. Other tests cover the direction
 * arithmetic that picks a frame from an angle and loading from an archive, which converts pixels
 * once and keeps the result resident. flicFile builds file bytes through the little-endian Bytes
 * helper, numberedFlic builds flics in memory, and TearDown checks that each test freed every
 * counted block.
 */
#include "formats/flic.h"

#include <gtest/gtest.h>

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

using ch::Flic;
using ch::Image;

struct Bytes {
    std::string s;
    Bytes& u16(uint16_t v) {
        s += static_cast<char>(v);
        s += static_cast<char>(v >> 8);
        return *this;
    }
    // The low 16 bits are written first, so the whole 32-bit value is little-endian.
    Bytes& u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
};

struct FrameData {
    int16_t delay;
    int16_t offsetX;
    int16_t offsetY;
    int16_t width;
    int16_t height;
    uint16_t flags;
    std::vector<uint16_t> pixels;
    std::optional<int32_t> byteCount{};  // two bytes per pixel given when not set
};

// A flic in the file layout: header, frame table, pictures back to back.
std::string flicFile(int16_t degrees, int16_t perDirection, int16_t count,
                     const std::vector<FrameData>& frames) {
    Bytes b;
    b.u16(static_cast<uint16_t>(degrees)).u16(static_cast<uint16_t>(perDirection));
    // The header is 12 bytes: degrees, frames per direction, count, a zero and a 32-bit filler.
    // count is given separately from frames.size(), so a test can announce more frames than it
    // writes.
    b.u16(static_cast<uint16_t>(count)).u16(0).u32(0xCAFEF00D);
    for (const FrameData& f : frames) {
        b.u16(static_cast<uint16_t>(f.delay)).u16(static_cast<uint16_t>(f.offsetX));
        // Each table record is 10 bytes. Its last 32 bits are filler here; in a loaded flic that
        // slot holds the fixed-up picture pointer.
        b.u16(static_cast<uint16_t>(f.offsetY)).u32(0x12345678);
    }
    for (const FrameData& f : frames) {
        const int32_t byteCount = f.byteCount.value_or(static_cast<int32_t>(f.pixels.size() * 2));
        // Each picture header is 18 bytes: width, height, flags, two constant words, a 32-bit byte
        // count and a 32-bit zero.
        b.u16(static_cast<uint16_t>(f.width)).u16(static_cast<uint16_t>(f.height)).u16(f.flags).u16(1).u16(0);
        b.u32(static_cast<uint32_t>(byteCount)).u32(0);
        for (const uint16_t p : f.pixels) {
            b.u16(p);
        }
    }
    return b.s;
}

std::vector<uint16_t> pixelsOf(const Image& image) {
    // byteCount counts bytes, two per pixel, so it is halved to get the number of pixels.
    return {image.pixels, image.pixels + image.byteCount / 2};
}

class FlicTest : public ::testing::Test {
  protected:
    // Runs after every test, so a test that forgets a freeGame or FreeFlic fails here.
    void TearDown() override { EXPECT_EQ(blocks.liveBlocks(), 0) << "a counted block was leaked"; }

    // Runs f, which must raise a GameError whose text is exactly expected.
    void expectError(const std::function<void()>& f, const std::string& expected) {
        EXPECT_EQ(ch::test::raisedText(f), expected);
    }

    // A flic assembled in memory whose frame j has delay j and a 1 x 1 picture.
    Flic* numberedFlic(int16_t degrees, int16_t perDirection, int16_t count) {
        Flic* flic = ch::NewFlic(count);
        flic->degreesPerDirection = degrees;
        flic->framesPerDirection = perDirection;
        for (int16_t j = 0; j < count; ++j) {
            flic->frames[j].delay = j;
            flic->frames[j].image = ch::CreateImage(blocks, 1, 1, 0);
        }
        return flic;
    }

    ch::test::TempDir dir;
    ch::ErrorLog log{dir.file("error.log")};
    ch::BlockAllocator blocks{log};
};

// The offsets are signed and partly negative, to check that the sign survives loading; the second
// frame is 1 wide and 2 high.
const std::vector<FrameData> kTwoFrames = {
    {100, -3, 7, 2, 1, 0x0000, {0xF800, 0x001F}},
    {250, 4, -5, 1, 2, 0x0440, {0x07E0, 0xFFFF}},
};

TEST_F(FlicTest, LoadedFlicIsOneBlockWithFixedUpFrames) {
    std::filesystem::create_directory(dir.file("Anim"));
    ch::test::writeFile(dir.file("Anim/walk.fl"), flicFile(180, 1, 2, kTwoFrames));
    // The file on disk is walk.fl, but the load asks for Walk.FLC. The test expects the loader to
    // find the file anyway despite the different letter case and extension.
    Flic* flic = ch::LoadFlicFile(blocks, log, dir.file("Anim/Walk.FLC"));
    EXPECT_EQ(blocks.liveBlocks(), 1);
    EXPECT_EQ(flic->degreesPerDirection, 180);
    EXPECT_EQ(flic->framesPerDirection, 1);
    ASSERT_EQ(flic->frameCount, 2);

    // The start of the flic's block, used to check that each picture lies inside that same block.
    const auto* begin = reinterpret_cast<const uint8_t*>(flic);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ch::FlicFrame& frame = flic->frames[i];
        const FrameData& want = kTwoFrames[static_cast<size_t>(i)];
        EXPECT_EQ(frame.delay, want.delay);
        EXPECT_EQ(frame.offsetX, want.offsetX);
        EXPECT_EQ(frame.offsetY, want.offsetY);
        ASSERT_NE(frame.image, nullptr);
        // Frames and pictures live inside the flic's own block.
        EXPECT_GT(reinterpret_cast<const uint8_t*>(frame.image), begin);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(frame.image->pixels),
                  reinterpret_cast<const uint8_t*>(frame.image) + sizeof(Image));
        EXPECT_EQ(frame.image->flags, ch::kImageTransparent);  // whatever was stored
        EXPECT_EQ(frame.image->width, want.width);
        EXPECT_EQ(frame.image->height, want.height);
        EXPECT_EQ(pixelsOf(*frame.image), want.pixels);
    }
    // Since everything is in one block, a single freeGame releases the whole loaded flic.
    blocks.freeGame(flic);
}

TEST_F(FlicTest, SavedFlicLoadsBackFrameForFrame) {
    Flic* flic = ch::NewFlic(3);
    EXPECT_EQ(flic->frameCount, 3);
    EXPECT_EQ(flic->unused, 0);
    flic->degreesPerDirection = 0;
    flic->framesPerDirection = 3;
    for (int16_t j = 0; j < 3; ++j) {
        Image* image = ch::CreateImage(blocks, static_cast<int16_t>(j + 1), 1, 0);
        for (int x = 0; x <= j; ++x) {
            image->pixels[x] = static_cast<uint16_t>(0x100 * j + x);
        }
        flic->frames[j] = ch::FlicFrame{static_cast<int16_t>(10 * j), j, static_cast<int16_t>(-j), image};
    }
    ch::SaveFlic(log, dir.file("Spin.dat"), *flic);
    // 12 header bytes + 3 * 10 table bytes + 3 * 18 picture headers + 2, 4 and 6 bytes of pixels =
    // 108 bytes. The name Spin.dat is written as spin.fl.
    EXPECT_EQ(ch::test::readFile(dir.file("spin.fl")).size(), 12u + 3 * 10 + 3 * 18 + (2 + 4 + 6));

    Flic* loaded = ch::LoadFlicFile(blocks, log, dir.file("spin"));
    ASSERT_EQ(loaded->frameCount, 3);
    EXPECT_EQ(loaded->framesPerDirection, 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(loaded->frames[j].delay, flic->frames[j].delay);
        EXPECT_EQ(loaded->frames[j].offsetX, flic->frames[j].offsetX);
        EXPECT_EQ(loaded->frames[j].offsetY, flic->frames[j].offsetY);
        EXPECT_EQ(pixelsOf(*loaded->frames[j].image), pixelsOf(*flic->frames[j].image));
    }
    blocks.freeGame(loaded);
    // The flic built in memory needs FreeFlic, because each of its pictures is a block of its own.
    ch::FreeFlic(blocks, flic);
}

TEST_F(FlicTest, SavingAFrameWithoutPictureWritesNothing) {
    Flic* flic = ch::NewFlic(2);
    flic->frames[0].image = ch::CreateImage(blocks, 1, 1, 0);
    const std::string path = dir.file("half.fl");
    expectError([&] { ch::SaveFlic(log, path, *flic); },
                "\nSaveFlic: flic " + path + " has a frame without a picture");
    // The error is raised before any file is created.
    EXPECT_FALSE(ch::test::pathExists(path));
    ch::FreeFlic(blocks, flic);  // the empty slot is skipped
}

TEST_F(FlicTest, DamagedFlicFilesAreReportedByPath) {
    const std::string good = flicFile(0, 2, 2, kTwoFrames);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"header cut short", good.substr(0, 11)},
        {"negative frame count", flicFile(0, 1, -1, {})},
        {"table beyond the file", flicFile(0, 1, 3, kTwoFrames).substr(0, 12 + 25)},
        {"picture header cut short", good.substr(0, 12 + 20 + 18 + 4 + 10)},
        {"last picture's pixels cut short", good.substr(0, good.size() - 1)},
        {"frame count larger than the pictures", flicFile(0, 1, 3, kTwoFrames)},
        {"more directions than frames", flicFile(45, 1, 2, kTwoFrames)},
        {"more frames per direction than frames", flicFile(0, 3, 2, kTwoFrames)},
        {"negative direction size", flicFile(-45, 1, 2, kTwoFrames)},
        {"negative frames per direction", flicFile(0, -1, 2, kTwoFrames)},
        {"negative byte count", flicFile(0, 1, 1, {{1, 0, 0, 0, 0, 0, {}, -4}})},
        {"byte count beyond the file", flicFile(0, 1, 1, {{1, 0, 0, 1, 1, 0, {1}, 4000}})},
        {"negative width", flicFile(0, 1, 1, {{1, 0, 0, -1, 1, 0, {1}}})},
        {"fewer pixels than width x height", flicFile(0, 1, 1, {{1, 0, 0, 2, 2, 0, {1, 2, 3}}})},
    };
    const std::string path = dir.file("bad.fl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ch::test::writeFile(path, c.bytes);
        expectError([&] { ch::LoadFlicFile(blocks, log, path); }, "\nDamaged file " + path);
    }
    // An empty flic is well-formed.
    ch::test::writeFile(path, flicFile(0, 0, 0, {}));
    Flic* empty = ch::LoadFlicFile(blocks, log, path);
    EXPECT_EQ(empty->frameCount, 0);
    blocks.freeGame(empty);
}

TEST_F(FlicTest, DirectionBaseRoundsToTheNearestDirection) {
    Flic flic;
    flic.degreesPerDirection = 45;
    flic.framesPerDirection = 4;
    flic.frameCount = 32;
    // Angles round to the nearest 45-degree direction, whose number times 4 is the base. For
    // example, 22/45 rounds to 0 and 23/45 rounds to 1, giving 4; 337 gives direction 7, base 28;
    // 338 rounds to 8 and wraps to 0.
    const std::pair<int16_t, int32_t> cases[] = {{0, 0},    {22, 0},  {23, 4},  {67, 4},   {68, 8},
                                                 {337, 28}, {338, 0}, {350, 0}, {336, 28}, {180, 16}};
    for (const auto& [angle, base] : cases) {
        EXPECT_EQ(ch::directionBase(flic, angle), base) << angle;
    }
    flic.degreesPerDirection = 0;
    // With degreesPerDirection 0 there is only one direction, so the base is 0 for any angle.
    EXPECT_EQ(ch::directionBase(flic, 180), 0);
}

TEST_F(FlicTest, NextFrameStepsThroughOneDirectionAndEnds) {
    Flic* flic = numberedFlic(45, 4, 32);
    int16_t index = -1;
    // An index of -1 means start from the beginning; NextFrame advances it to 0 and returns frame
    // base + 0, where 90 degrees gives base 8.
    ch::FlicFrameView view = ch::NextFrame(*flic, index, 90);  // direction 2: frames 8..11
    EXPECT_EQ(index, 0);
    ASSERT_NE(view.image, nullptr);
    EXPECT_EQ(view.delay, 8);
    EXPECT_EQ(view.image, flic->frames[8].image);

    index = 2;
    EXPECT_EQ(ch::NextFrame(*flic, index, 90).delay, 11);
    EXPECT_EQ(index, 3);
    // Stepping past the last of the 4 frames returns no picture and sets the index back to -1,
    // ready for another run.
    view = ch::NextFrame(*flic, index, 90);
    EXPECT_EQ(view.image, nullptr);
    EXPECT_EQ(index, -1);
    ch::FreeFlic(blocks, flic);
}

TEST_F(FlicTest, FrameAtAndFrameInfoClampTheIndex) {
    Flic* flic = numberedFlic(45, 4, 32);
    flic->frames[31].offsetX = 5;
    flic->frames[31].offsetY = -6;
    // 315 degrees gives base 28; index -5 is clamped to 0 and 99 is clamped to the direction's
    // last frame, 31.
    EXPECT_EQ(ch::FrameAt(*flic, -5, 315).delay, 28);
    EXPECT_EQ(ch::FrameAt(*flic, 99, 315).delay, 31);
    const ch::FlicFrameView info = ch::FrameInfo(*flic, 99, 315);
    EXPECT_EQ(info.delay, 31);
    EXPECT_EQ(info.offsetX, 5);
    EXPECT_EQ(info.offsetY, -6);
    EXPECT_EQ(info.image, flic->frames[31].image);
    ch::FreeFlic(blocks, flic);
}

TEST_F(FlicTest, SingleDirectionFlicIgnoresTheAngle) {
    Flic* flic = numberedFlic(0, 3, 3);
    for (const int16_t angle : {0, 45, 180, 359}) {
        int16_t index = -1;
        for (int16_t j = 0; j < 3; ++j) {
            EXPECT_EQ(ch::NextFrame(*flic, index, angle).delay, j) << angle;
        }
        EXPECT_EQ(ch::NextFrame(*flic, index, angle).image, nullptr);
        // Index 7 is clamped to the last of the three frames.
        EXPECT_EQ(ch::FrameAt(*flic, 7, angle).delay, 2);
    }
    ch::FreeFlic(blocks, flic);
}

TEST_F(FlicTest, MissingDirectionsRaiseTheFlicTextsWithoutLogging) {
    // Eight directions of 4 frames announced, only 10 frames present.
    Flic* flic = numberedFlic(45, 4, 10);
    int16_t index = -1;
    // Direction 2 starts at frame 8, so frames 8 and 9 exist.
    EXPECT_EQ(ch::NextFrame(*flic, index, 90).delay, 8);  // direction 2 is partly there
    index = 1;
    // Index 1 steps to frame 10, which is past the 10 frames present.
    expectError([&] { ch::NextFrame(*flic, index, 90); }, "Flic: j >= fl->count");
    // 180 degrees is direction 4, whose base of 16 lies beyond the table.
    expectError([&] { ch::FrameAt(*flic, 0, 180); }, "Flic: j>=fl->count || j < 0");
    expectError([&] { ch::FrameInfo(*flic, 0, 180); }, "Flic: j>=fl->count");

    // A negative direction size would point before the table; it is refused the same way.
    flic->degreesPerDirection = -45;
    index = -1;
    expectError([&] { ch::NextFrame(*flic, index, 90); }, "Flic: j >= fl->count");
    expectError([&] { ch::FrameAt(*flic, 0, 90); }, "Flic: j>=fl->count || j < 0");
    expectError([&] { ch::FrameInfo(*flic, 0, 90); }, "Flic: j>=fl->count");
    // None of these errors is written to the log, so the log file was never created.
    EXPECT_FALSE(ch::test::pathExists(dir.file("error.log")));
    ch::FreeFlic(blocks, flic);
}

TEST_F(FlicTest, ArchiveFlicIsConvertedOnceAndStaysResident) {
    const std::string file = flicFile(0, 2, 2, kTwoFrames);
    const std::string path = dir.file("data.res");
    ch::WriteArchive(log, path,
                     {{"imp", {file.begin(), file.end()}},
                      {"imp565", {file.begin(), file.end()}},
                      {"cut", {file.begin(), file.end() - 3}}});
    ch::ResourceArchive archive(blocks, log, path);

    Flic* imp = ch::LoadFlic(archive, ch::PixelFormat::Rgb555, "imp");
    // After conversion, the flic itself becomes the archive entry's resident block.
    EXPECT_EQ(archive.Resident("imp"), imp);
    for (int i = 0; i < 2; ++i) {
        std::vector<uint16_t> expected;
        for (const uint16_t p : kTwoFrames[static_cast<size_t>(i)].pixels) {
            // With Rgb555, each stored pixel is expected to be passed through to555.
            expected.push_back(ch::to555(p));
        }
        EXPECT_EQ(pixelsOf(*imp->frames[i].image), expected);
        EXPECT_EQ(imp->frames[i].image->flags, ch::kImageTransparent);
    }
    EXPECT_EQ(ch::LoadFlic(archive, ch::PixelFormat::Rgb555, "imp"), imp);
    // A second load returns the same flic and does not convert its pixels a second time.
    EXPECT_EQ(pixelsOf(*imp->frames[1].image), (std::vector<uint16_t>{ch::to555(0x07E0), ch::to555(0xFFFF)}));

    Flic* plain = ch::LoadFlic(archive, ch::PixelFormat::Rgb565, "imp565");
    // With Rgb565, the pixels stay exactly as stored.
    EXPECT_EQ(pixelsOf(*plain->frames[0].image), kTwoFrames[0].pixels);

    const int32_t live = blocks.liveBlocks();
    // "cut" lacks its last 3 bytes; it raises the archive's damaged-resource text, stays
    // non-resident and leaves the live block count unchanged.
    expectError([&] { ch::LoadFlic(archive, ch::PixelFormat::Rgb565, "cut"); }, "\nDamaged resource cut");
    EXPECT_EQ(archive.Resident("cut"), nullptr);
    EXPECT_EQ(blocks.liveBlocks(), live);
    // The archive's release frees each resident flic with one freeGame (checked by the fixture's count).
}

}  // namespace
