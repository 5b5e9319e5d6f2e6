/*
 * Runs the SDL display back-end on SDL's dummy video driver and checks both its bookkeeping and
 * what reaches the window. SdlDisplayTest opens a window through SdlPlatform and checks the frame
 * layout, lock and present counting, the dither fill, and rebuilding after a render-target reset.
 * SdlDisplayReadBack, parameterised over the Automatic and Renderer outputs, opens a bare SDL
 * window of a chosen size. It writes the frame's rows between LockSurface and UnlockSurface,
 * presents, and reads pixels back from the renderer or the window surface. That read-back lets
 * letterboxing, colour widening and palette-derived colour transforms be compared pixel by pixel.
 */
#include "graphics/display_sdl.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <vector>

#include "base/memory.h"
#include "base/platform_sdl.h"
#include "graphics/palette.h"

namespace ch {
namespace {

class NullHandler : public MessageHandler {
  public:
    // Gives createWindow a handler that answers every message with 0.
    int32_t windowProc(const Message&) override { return 0; }
};

// The SDL back-end on SDL's dummy video driver: a real window and renderer without a screen.
class SdlDisplayTest : public ::testing::Test {
  protected:
    // The driver is picked through the environment before any test in the suite starts SDL, so
    // every window here opens on the dummy driver.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

    ErrorLog log;
    BlockAllocator blocks{log};
    FrameBuffer frame;
    NullHandler handler;
    std::unique_ptr<SdlPlatform> platform;
    std::unique_ptr<SdlDisplay> display;

    // Order matters: the platform's window must exist before SdlDisplay takes it, and InitDisplay
    // comes before SetVideoMode. If the window fails to open, the test stops with SDL's error.
    void SetUp() override {
        platform = std::make_unique<SdlPlatform>();
        ASSERT_TRUE(platform->createWindow("Ch", &handler)) << SDL_GetError();
        display = std::make_unique<SdlDisplay>(frame, blocks, platform->window());
        display->InitDisplay();
        display->SetVideoMode(320, 240, 16);
    }
    // The display is released before the platform, since the display was built on the platform's
    // window.
    void TearDown() override {
        display.reset();
        platform.reset();
    }
};

// A 320-pixel mode gives rows of 320 plus kRowPadding pixels, with consecutive row pointers
// exactly one pitch apart. A freshly set mode is not dirty.
TEST_F(SdlDisplayTest, IsFiveSixFiveWithAFullRowTable) {
    EXPECT_EQ(frame.format, PixelFormat::Rgb565);
    EXPECT_EQ(frame.pitchPixels, 320 + SdlDisplay::kRowPadding);
    EXPECT_EQ(frame.rows[1] - frame.rows[0], frame.pitchPixels);
    EXPECT_FALSE(display->dirty());
}

// Unlocking while unlocked does nothing. A second LockSurface does not nest, so one unlock
// releases both, and unlocking marks the buffer dirty. PresentCanvas flips only a dirty buffer, so
// the second present, with no lock in between, leaves flipCount at 1.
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

// After a clear to 0, even rows must hold 160 white pixels and odd rows none. The white pixels sit
// in odd columns on rows divisible by 4 and in even columns on the other even rows.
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
    display.reset();
    // Rebuilt with the Renderer output. A render-target reset pushed before the lock must be
    // handled by the next lock, counted once by restoreCount, and the following present still
    // flips.
    display = std::make_unique<SdlDisplay>(frame, blocks, platform->window(), SdlDisplay::Output::Renderer);
    display->InitDisplay();
    display->SetVideoMode(320, 240, 16);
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

namespace ch {
namespace {

// What reaches the window: the display on its own window of a chosen size, read back from the renderer or,
// where the display draws into the window's surface, from that surface. Both ways of output are tried: on
// the dummy driver, which has only SDL's software renderer, the automatic choice is the window's surface.
class SdlDisplayReadBack : public ::testing::TestWithParam<SdlDisplay::Output> {
  protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

    ErrorLog log;
    BlockAllocator blocks{log};
    FrameBuffer frame;
    SDL_Window* window = nullptr;
    std::unique_ptr<SdlDisplay> display;

    // Each open is matched by the SDL_QuitSubSystem in TearDown. The last check ties the output to
    // surface use: Automatic draws into the window's surface on this driver, and Renderer does
    // not.
    void open(int w, int h) {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("Ch", 0, 0, w, h, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        display = std::make_unique<SdlDisplay>(frame, blocks, window, GetParam());
        display->InitDisplay();
        display->SetVideoMode(320, 240, 16);
        ASSERT_EQ(display->drawsIntoWindowSurface(), GetParam() == SdlDisplay::Output::Automatic);
    }
    // Video is quit only when a window was opened. A test that calls TearDown itself and then
    // nulls window is therefore not torn down twice.
    void TearDown() override {
        display.reset();
        if (window != nullptr) {
            SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    // A canvas of four quarters, so that placement and orientation both show.
    static constexpr uint16_t kQuarters[4] = {0xF800, 0x07E0, 0x001F, 0x8410};  // top left, top right, ...
    // The back buffer is cleared to white, then every canvas pixel is rewritten inside a lock. The
    // unlock marks it dirty, so PresentCanvas shows it.
    void drawQuartersAndPresent() {
        display->ClearBackBuffer(0xFFFF);
        display->LockSurface();
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                frame.rows[y][x] = kQuarters[(y < 120 ? 0 : 2) + (x < 160 ? 0 : 1)];
            }
        }
        display->UnlockSurface();
        display->PresentCanvas();
    }
    // The window's pixels in the given format.
    template <typename Pixel>
    std::vector<Pixel> readWindow(int w, int h, uint32_t format) {
        // Rows are packed tight, with a pitch of w times the pixel size. With a renderer the
        // pixels are read from it; otherwise the window surface, which must match the window size,
        // is converted into the requested format.
        std::vector<Pixel> pixels(static_cast<size_t>(w) * h);
        const int pitch = w * static_cast<int>(sizeof(Pixel));
        if (SDL_Renderer* renderer = SDL_GetRenderer(window)) {
            EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, format, pixels.data(), pitch), 0)
                << SDL_GetError();
        } else {
            SDL_Surface* surface = SDL_GetWindowSurface(window);
            EXPECT_NE(surface, nullptr) << SDL_GetError();
            EXPECT_EQ(surface->w, w);
            EXPECT_EQ(surface->h, h);
            EXPECT_EQ(SDL_ConvertPixels(w, h, surface->format->format, surface->pixels, surface->pitch,
                                        format, pixels.data(), pitch),
                      0)
                << SDL_GetError();
        }
        return pixels;
    }
    // The window's pixels in 5-6-5: the canvas went up as 5-6-5, so this loses nothing.
    std::vector<uint16_t> readBack(int w, int h) {
        return readWindow<uint16_t>(w, h, SDL_PIXELFORMAT_RGB565);
    }
};

// The 320 by 240 canvas must fill the largest centred 4:3 area, with black elsewhere. For example,
// 800 by 400 gives 533 by 400, since 400*4/3 rounds down to 533, placed at x 133, which is
// (800-533)/2 rounded down. 400 by 600 gives 400 by 300 at y 150.
TEST_P(SdlDisplayReadBack, TheCanvasFillsTheLargest43AreaWithBlackBarsAround) {
    struct Case {
        int w, h;
        SDL_Rect area;  // where the canvas must land
    };
    const Case cases[] = {
        {800, 400, {133, 0, 533, 400}},  // wide: bars left and right
        {400, 600, {0, 150, 400, 300}},  // tall: bars above and below
        {640, 480, {0, 0, 640, 480}},    // 4:3 already: no bars
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        open(c.w, c.h);
        drawQuartersAndPresent();
        const std::vector<uint16_t> px = readBack(c.w, c.h);
        int wrong = 0;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const bool inside =
                    x >= c.area.x && x < c.area.x + c.area.w && y >= c.area.y && y < c.area.y + c.area.h;
                uint16_t expected = 0;
                if (inside) {
                    const bool right = (x - c.area.x) * 2 >= c.area.w;
                    const bool bottom = (y - c.area.y) * 2 >= c.area.h;
                    // Nearest-neighbour edges of the quarters may fall a pixel either way.
                    const int dx = std::abs((x - c.area.x) * 2 - c.area.w);
                    const int dy = std::abs((y - c.area.y) * 2 - c.area.h);
                    // dx or dy of at most 2 in doubled coordinates means within a pixel of a
                    // quarter boundary, where either colour is accepted, so those pixels are
                    // skipped.
                    if (dx <= 2 || dy <= 2) {
                        continue;
                    }
                    expected = kQuarters[(bottom ? 2 : 0) + (right ? 1 : 0)];
                }
                const uint16_t got = px[static_cast<size_t>(y) * c.w + x];
                if (got != expected && ++wrong <= 5) {
                    ADD_FAILURE() << "pixel " << x << ", " << y << " is " << std::hex << got << ", not "
                                  << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        // Every case opens a fresh window, so the old one is closed here. Nulling window then
        // makes the fixture's own TearDown skip it.
        TearDown();
        window = nullptr;
    }
}

TEST_P(SdlDisplayReadBack, EveryColourReachesTheWindowWidenedToEightBitsAChannel) {
    open(320, 240);
    display->LockSurface();
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Values step by 7 across 76800 pixels and wrap. Since 7 is odd and 76800 exceeds
            // 65536, every 16-bit value appears at least once.
            frame.rows[y][x] = static_cast<uint16_t>((y * 320 + x) * 7);
        }
    }
    display->UnlockSurface();
    display->PresentCanvas();
    const std::vector<uint32_t> px = readWindow<uint32_t>(320, 240, SDL_PIXELFORMAT_ARGB8888);
    std::vector<uint32_t> expected(320 * 240);
    for (int y = 0; y < 240; ++y) {
        widen565(frame.rows[y], expected.data() + y * 320, 320);
    }
    int wrong = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        // Only the colour bits are compared, since alpha is ignored; they must equal widen565 of
        // the same canvas row.
        if ((px[i] & 0xFFFFFF) != (expected[i] & 0xFFFFFF) && ++wrong <= 5) {
            ADD_FAILURE() << "pixel " << i << " is " << std::hex << px[i] << ", not " << expected[i];
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_P(SdlDisplayReadBack, BrightnessAndTheHurtTintReachTheWindow) {
    // A reference palette holding every 6-bit value in every channel, so the transform is known everywhere.
    Palette reference{};
    // Entry i holds i mod 64 in all three channels, so entries 0..63 cover every 6-bit value.
    for (size_t i = 0; i < 256; ++i) {
        reference[i * 3] = reference[i * 3 + 1] = reference[i * 3 + 2] = static_cast<uint8_t>(i % 64);
    }
    struct Case {
        const char* name;
        Palette applied;
    };
    const Case cases[] = {
        {"as it is", reference},
        {"hurt", HurtPalette(reference)},
        {"brightness step 6", BrightenPalette(6, reference)},
        {"brightness step 2", BrightenPalette(2, reference)},
    };
    open(640, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The transform is derived from how the applied palette differs from the reference. The
        // quarters are then drawn, and each centre is read back.
        display->setColorTransform(ChannelTransform::between(reference.data(), c.applied.data()));
        drawQuartersAndPresent();
        const std::vector<uint16_t> px = readBack(640, 480);
        for (int q = 0; q < 4; ++q) {
            const uint16_t source = kQuarters[q];
            // 5-bit red and blue stand for the 6-bit values twice as large.
            const int r6 = (source >> 11) << 1 | (source >> 15);
            const int g6 = (source >> 5) & 63;
            const int b6 = (source & 31) << 1 | ((source >> 4) & 1);
            // Each 6-bit value is looked up in its own channel of the applied palette. Red and
            // blue are packed back to 5 bits by dropping their low bit. For 0xF800, r6 is 62 | 1 =
            // 63.
            const uint16_t expected = static_cast<uint16_t>(
                (c.applied[r6 * 3] >> 1) << 11 | c.applied[g6 * 3 + 1] << 5 | c.applied[b6 * 3 + 2] >> 1);
            // The sample point is each quarter's centre in the 640 by 480 window, well clear of
            // the boundaries.
            const int x = (q % 2) * 320 + 160;
            const int y = (q / 2) * 240 + 120;
            EXPECT_EQ(px[static_cast<size_t>(y) * 640 + x], expected)
                << "quarter " << q << std::hex << ", canvas pixel " << source;
        }
    }
}

// Each read-back test runs once per output, named WindowSurface for Automatic and Renderer
// otherwise.
INSTANTIATE_TEST_SUITE_P(Outputs, SdlDisplayReadBack,
                         ::testing::Values(SdlDisplay::Output::Automatic, SdlDisplay::Output::Renderer),
                         [](const ::testing::TestParamInfo<SdlDisplay::Output>& info) {
                             return info.param == SdlDisplay::Output::Automatic ? "WindowSurface"
                                                                                : "Renderer";
                         });

}  // namespace
}  // namespace ch
