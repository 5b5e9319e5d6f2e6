#include "graphics/display_sdl.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "base/memory.h"
#include "base/platform_sdl.h"

namespace ch {
namespace {

class NullHandler : public MessageHandler {
public:
    int32_t windowProc(const Message&) override { return 0; }
};

// The SDL back-end on SDL's dummy video driver: a real window and renderer without a screen.
class SdlDisplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

    ErrorLog log;
    BlockAllocator blocks{log};
    FrameBuffer frame;
    NullHandler handler;
    std::unique_ptr<SdlPlatform> platform;
    std::unique_ptr<SdlDisplay> display;

    void SetUp() override {
        platform = std::make_unique<SdlPlatform>();
        ASSERT_TRUE(platform->createWindow("Ch", &handler)) << SDL_GetError();
        display = std::make_unique<SdlDisplay>(frame, blocks, platform->window());
        display->InitDisplay();
        display->SetVideoMode(320, 240, 16);
    }
    void TearDown() override {
        display.reset();
        platform.reset();
    }
};

TEST_F(SdlDisplayTest, IsFiveSixFiveWithAFullRowTable) {
    EXPECT_EQ(frame.format, PixelFormat::Rgb565);
    EXPECT_EQ(frame.pitchPixels, 320 + SdlDisplay::kRowPadding);
    EXPECT_EQ(frame.rows[1] - frame.rows[0], frame.pitchPixels);
    EXPECT_FALSE(display->dirty());
}

TEST_F(SdlDisplayTest, LocksAreNotNestedAndOnlyATouchedBufferIsShown) {
    display->UnlockSurface();  // nothing to unlock
    EXPECT_FALSE(display->locked());
    display->LockSurface();
    display->LockSurface();
    EXPECT_TRUE(display->locked());
    display->UnlockSurface();
    EXPECT_FALSE(display->locked());
    EXPECT_TRUE(display->dirty());

    display->PresentCanvas();
    EXPECT_EQ(display->flipCount(), 1);
    display->PresentCanvas();  // nothing locked since the last present
    EXPECT_EQ(display->flipCount(), 1);
}

TEST_F(SdlDisplayTest, DitherFillWritesEveryOtherPixelOfEveryOtherRow) {
    display->ClearBackBuffer(0);
    display->DitherFill(0xFFFF, 2);
    for (int y = 0; y < 240; ++y) {
        int written = 0;
        for (int x = 0; x < 320; ++x) {
            if (frame.rows[y][x] == 0xFFFF) {
                ++written;
                ASSERT_EQ(x % 2, (y % 4 == 0) ? 1 : 0) << "row " << y << " column " << x;
            }
        }
        ASSERT_EQ(written, y % 2 == 0 ? 160 : 0) << "row " << y;
    }
}

TEST_F(SdlDisplayTest, ALostTextureIsMadeAgainAtTheNextLock) {
    SDL_Event reset{};
    reset.type = SDL_RENDER_TARGETS_RESET;
    SDL_PushEvent(&reset);
    display->LockSurface();
    frame.rows[0][0] = 0x1234;
    display->UnlockSurface();
    EXPECT_EQ(display->restoreCount(), 1);
    display->PresentCanvas();
    EXPECT_EQ(display->flipCount(), 1);
}

}  // namespace
}  // namespace ch
