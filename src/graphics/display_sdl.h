#pragma once

#include <vector>

#include "graphics/display.h"
#include "pixels/pixel_format.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace ch {

// The flipping back-end on SDL2: the back buffer lives in system memory as Rgb565 and is uploaded to a
// streaming texture when a frame is presented. The texture stands for the front page; a reset of the
// render device loses it, and it is made again like a lost surface. The canvas is shown in the largest
// 4:3 area of the desktop window, nearest neighbour, with black bars around it.
//
// Where SDL has only its software renderer (no graphics card, or SDL's dummy driver), the renderer is
// left out: the back buffer is widened and stretched straight into the window's own surface in one pass,
// instead of widened into a texture that the software renderer then copies and stretches again.
class SdlDisplay final : public Display {
  public:
    enum class Output {
        Automatic,  // the window's surface where the only renderer would be SDL's software one
        Renderer,   // always a renderer and a streaming texture
    };
    SdlDisplay(FrameBuffer& frame, BlockAllocator& blocks, SDL_Window* window,
               Output output = Output::Automatic);
    ~SdlDisplay() override;

    void InitDisplay() override;
    uint16_t* SetVideoMode(int32_t width, int32_t height, int32_t bitsPerPixel) override;
    void LockSurface() override;
    void UnlockSurface() override;
    void RestoreLostSurfaces() override;
    void ClearBackBuffer(uint16_t colour) override;
    void DitherFill(uint16_t colour, int32_t step) override;
    void PresentIfDirty() override;
    void PresentCanvas() override { PresentIfDirty(); }
    void ReleaseDisplay() override;

    static constexpr int32_t kRowPadding = FrameBuffer::kRowPadding;

    // Frames actually shown so far, and times the lost texture was made again.
    int32_t flipCount() const { return flips_; }
    int32_t restoreCount() const { return restores_; }
    // True while frames go straight into the window's surface rather than through a renderer.
    bool drawsIntoWindowSurface() const { return intoSurface_; }

  private:
    static int watchEvents(void* userData, SDL_Event* event);
    void createTexture();
    void restoreIfLost();
    void flipPages();
    void uploadWide();
    void drawIntoWindowSurface();
    [[noreturn]] void fail(const char* what) const;

    BlockAllocator& blocks_;
    SDL_Window* window_;
    Output output_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    uint16_t* back_ = nullptr;
    int32_t pitch_ = 0;  // pixels from one back-buffer row to the next
    std::vector<uint16_t> upload_;
    // On a software renderer the texture takes the window's own 32-bit format and the frame is widened into
    // it here, so that the renderer's copy to the window is a plain copy; 0 keeps the 5-6-5 texture.
    uint32_t wideFormat_ = 0;
    bool intoSurface_ = false;
    WideScaler scaler_;
    // The window surface the bars around the canvas were last painted on; a change of surface, of its
    // size or a window event paints them again.
    const void* paintedSurface_ = nullptr;
    int32_t paintedWidth_ = 0;
    int32_t paintedHeight_ = 0;
    bool repaint_ = true;
    bool fullScreen_ = false;
    bool lost_ = false;
    int32_t flips_ = 0;
    int32_t restores_ = 0;
};

}  // namespace ch
