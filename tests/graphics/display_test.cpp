/*
 * Checks the display layer. Result codes either come back as numbers or raise GameError.
 * MemoryDisplay keeps a 16-bit 555 frame in one allocator block, exposes its rows through the
 * FrameBuffer row table and copies them out top row first. A ChannelTransform, built from a
 * reference palette and an applied one, changes the pixels the display presents.
 */
#include "graphics/display.h"

#include <gtest/gtest.h>

#include <array>

#include "base/memory.h"

namespace ch {
namespace {

TEST(DisplayResult, CodesAndTheirTexts) {
    // A success code returns 0 and the still-drawing code returns 1 instead of raising.
    EXPECT_EQ(CheckDisplayResult(0), 0);
    EXPECT_EQ(CheckDisplayResult(kWasStillDrawing), 1);
    try {
        // The error text carries the part of the code above 0x88760000, here 145.
        CheckDisplayResult(0x88760000u + 145);
        FAIL() << "an error code did not raise";
    } catch (const GameError& e) {
        EXPECT_EQ(e.text(), "DDraw error code: 145");
    }
    EXPECT_THROW(CheckDisplayResult(kSurfaceLost), GameError);
}

TEST(MemoryDisplayTest, IsFiveFiveFiveAndPresentsTopRowFirst) {
    ErrorLog log;
    BlockAllocator blocks(log);
    FrameBuffer frame;
    MemoryDisplay display(frame, blocks);
    uint16_t* base = display.SetVideoMode(4, 3, 16);
    EXPECT_EQ(frame.format, PixelFormat::Rgb555);
    EXPECT_EQ(frame.colors.text, 0x7FFF);
    EXPECT_EQ(frame.rows[0], base);
    // Rows lie 4 pixels apart, the mode's width, so row 2 starts at base + 2 * 4.
    EXPECT_EQ(frame.rows[2], base + 8);
    EXPECT_EQ(blocks.liveBlocks(), 1);

    frame.rows[0][0] = 0x1111;
    frame.rows[2][3] = 0x2222;
    display.PresentCanvas();
    ASSERT_EQ(display.presentedFrame().size(), 12u);
    // The presented copy is row-major, so index 11 is row 2, column 3 (2 * 4 + 3).
    EXPECT_EQ(display.presentedFrame()[0], 0x1111);
    EXPECT_EQ(display.presentedFrame()[11], 0x2222);

    display.ReleaseDisplay();
    // Releasing hands back the one block SetVideoMode took.
    EXPECT_EQ(blocks.liveBlocks(), 0);
}

TEST(ColorTransformTest, BrightnessAndTintReachThePresentedPixels) {
    std::array<uint8_t, 768> palette{};
    for (int i = 0; i < 256; ++i) {
        palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = static_cast<uint8_t>(i % 64);
    }
    std::array<uint8_t, 768> doubled{};
    for (size_t i = 0; i < palette.size(); ++i) {
        // Doubling is capped at 63, the top 6-bit value, so 40 maps to 63 rather than 80.
        doubled[i] = static_cast<uint8_t>(std::min(63, palette[i] * 2));
    }
    EXPECT_TRUE(ChannelTransform::between(palette.data(), palette.data()).isIdentity());
    const ChannelTransform brighter = ChannelTransform::between(palette.data(), doubled.data());
    EXPECT_EQ(brighter.red[10], 20);
    EXPECT_EQ(brighter.green[40], 63);

    ErrorLog log;
    BlockAllocator blocks(log);
    FrameBuffer frame;
    MemoryDisplay display(frame, blocks);
    display.SetVideoMode(2, 1, 16);
    display.setColorTransform(brighter);
    frame.rows[0][0] = static_cast<uint16_t>((5 << 10) | (5 << 5) | 5);  // 6-bit value 10 per channel
    display.PresentCanvas();
    // The 5-bit value 5 reaches the table as 6-bit 10, maps to 20, and is presented as 5-bit 10 in
    // every channel.
    EXPECT_EQ(display.presentedFrame()[0], (10 << 10) | (10 << 5) | 10);
}

TEST(ColorTransformTest, UnusedValuesAreInterpolated) {
    std::array<uint8_t, 768> reference{};
    std::array<uint8_t, 768> applied{};
    reference[0] = 20;  // only red 20 (-> 40) is known besides the ends
    applied[0] = 40;
    const ChannelTransform t = ChannelTransform::between(reference.data(), applied.data());
    EXPECT_EQ(t.red[0], 0);
    // Between the known pairs 0 -> 0 and 20 -> 40, index 10 lies halfway and gets 20.
    EXPECT_EQ(t.red[10], 20);
    EXPECT_EQ(t.red[20], 40);
    EXPECT_GE(t.red[63], t.red[40]);
}

}  // namespace
}  // namespace ch
