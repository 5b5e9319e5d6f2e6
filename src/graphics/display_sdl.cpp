#include "graphics/display_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "base/memory.h"
#include "base/messages.h"

namespace ch {

namespace {

// The largest 4:3 area of a window of w x h pixels, centred: the era's modes were shown on 4:3 screens.
SDL_Rect canvasArea(int w, int h) {
    SDL_Rect area{0, 0, w, h};
    if (w * 3 > h * 4) {
        area.w = h * 4 / 3;
        area.x = (w - area.w) / 2;
    } else {
        area.h = w * 3 / 4;
        area.y = (h - area.h) / 2;
    }
    return area;
}

bool isWideFormat(uint32_t format) {
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

// A reset of the render device or its targets loses the texture, as another program could take away a
// surface of an exclusive mode. A window event may hand the window a new surface, whose bars are painted
// again.
int SdlDisplay::watchEvents(void* userData, SDL_Event* event) {
    auto* self = static_cast<SdlDisplay*>(userData);
    if (event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET) {
        self->lost_ = true;
    } else if (event->type == SDL_WINDOWEVENT && self->window_ != nullptr &&
               event->window.windowID == SDL_GetWindowID(self->window_)) {
        self->repaint_ = true;
    }
    return 0;
}

SdlDisplay::SdlDisplay(FrameBuffer& frame, BlockAllocator& blocks, SDL_Window* window, Output output)
    : Display(frame), blocks_(blocks), window_(window), output_(output) {
    SDL_AddEventWatch(watchEvents, this);
}

SdlDisplay::~SdlDisplay() {
    SDL_DelEventWatch(watchEvents, this);
    ReleaseDisplay();
}

void SdlDisplay::fail(const char* what) const {
    throw GameError(formatMessage("Display error: %s: %s", {what, SDL_GetError()}));
}

void SdlDisplay::InitDisplay() {
    if (window_ == nullptr) {
        throw GameError("Display error: no window");
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
    if (renderer_ == nullptr) {
        fail("renderer");
    }
    // A software renderer converts a 5-6-5 texture pixel by pixel on every present, which took most of a
    // millisecond at 1024 x 768; a texture in the window's format is copied as it is.
    SDL_RendererInfo info{};
    wideFormat_ = 0;
    intoSurface_ = false;
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        const uint32_t windowFormat = SDL_GetWindowPixelFormat(window_);
        if (isWideFormat(windowFormat)) {
            wideFormat_ = windowFormat;
        }
        // The software renderer draws into the window's surface; the display can do that itself, in
        // one pass instead of two.
        if (isWideFormat(windowFormat) && output_ == Output::Automatic) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            if (SDL_GetWindowSurface(window_) == nullptr) {
                fail("window surface");
            }
            intoSurface_ = true;
            repaint_ = true;
        }
    }
    fullScreen_ = true;
}

void SdlDisplay::createTexture() {
    if (intoSurface_) {
        lost_ = false;
        return;
    }
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    texture_ = SDL_CreateTexture(renderer_, wideFormat_ != 0 ? wideFormat_ : uint32_t{SDL_PIXELFORMAT_RGB565},
                                 SDL_TEXTUREACCESS_STREAMING, width_, height_);
    if (texture_ == nullptr) {
        fail("texture");
    }
    // A texture with alpha would otherwise be blended onto the window, although every pixel is opaque.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    lost_ = false;
}

uint16_t* SdlDisplay::SetVideoMode(int32_t width, int32_t height, int32_t /*bitsPerPixel*/) {
    if (renderer_ == nullptr && !intoSurface_) {
        InitDisplay();
    }
    width_ = width;
    height_ = height;
    if (back_ != nullptr) {
        blocks_.freeGame(back_);
    }
    pitch_ = width + kRowPadding;
    const size_t pixels = static_cast<size_t>(pitch_) * static_cast<size_t>(height);
    back_ = static_cast<uint16_t*>(blocks_.mallocGame(pixels * 2));
    std::fill(back_, back_ + pixels, uint16_t{0});
    upload_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    createTexture();
    LockSurface();
    UnlockSurface();
    dirty_ = false;
    frame_.setFormat(PixelFormat::Rgb565);
    setColorTransform(colorTransform());
    return back_;
}

void SdlDisplay::restoreIfLost() {
    if (lost_ && renderer_ != nullptr) {
        ++restores_;
        createTexture();
    }
}

void SdlDisplay::LockSurface() {
    if (locked_ || back_ == nullptr) {
        return;
    }
    locked_ = true;
    restoreIfLost();
    frame_.pitchPixels = pitch_;
    for (int32_t i = 0; i < FrameBuffer::kMaxRows; ++i) {
        frame_.rows[static_cast<size_t>(i)] =
            back_ + static_cast<ptrdiff_t>(std::min(i, height_ - 1)) * pitch_;
    }
    dirty_ = true;
}

void SdlDisplay::UnlockSurface() {
    if (!locked_) {
        return;
    }
    locked_ = false;
    restoreIfLost();
}

void SdlDisplay::RestoreLostSurfaces() {
    restoreIfLost();
}

void SdlDisplay::ClearBackBuffer(uint16_t colour) {
    if (fullScreen_ && back_ != nullptr) {
        fillWords(back_, static_cast<size_t>(pitch_) * static_cast<size_t>(height_), colour);
    }
}

void SdlDisplay::DitherFill(uint16_t colour, int32_t step) {
    if (!fullScreen_ || back_ == nullptr || step <= 0) {
        return;
    }
    int32_t start = 1;
    for (int32_t y = 0; y < height_; y += step) {
        uint16_t* row = back_ + static_cast<ptrdiff_t>(y) * pitch_;
        for (int32_t x = start; x < width_; x += step) {
            row[x] = colour;
        }
        start = start == 1 ? 0 : 1;
    }
    restoreIfLost();
}

void SdlDisplay::PresentIfDirty() {
    if (fullScreen_ && dirty_) {
        dirty_ = false;
        flipPages();
    }
}

void SdlDisplay::flipPages() {
    if (intoSurface_) {
        drawIntoWindowSurface();
        return;
    }
    restoreIfLost();
    if (texture_ == nullptr) {
        return;
    }
    if (wideFormat_ != 0) {
        uploadWide();
    } else if (hasTransform()) {
        // Without a colour transform the back buffer goes up as it is.
        for (int32_t y = 0; y < height_; ++y) {
            const uint16_t* row = back_ + static_cast<ptrdiff_t>(y) * pitch_;
            uint16_t* out = upload_.data() + static_cast<ptrdiff_t>(y) * width_;
            for (int32_t x = 0; x < width_; ++x) {
                out[x] = transformed(row[x]);
            }
        }
        SDL_UpdateTexture(texture_, nullptr, upload_.data(), width_ * 2);
    } else {
        SDL_UpdateTexture(texture_, nullptr, back_, pitch_ * 2);
    }

    int outW = 0;
    int outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const SDL_Rect target = canvasArea(outW, outH);
    // The bars beside a canvas that does not fill the window are black.
    if (target.w != outW || target.h != outH) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
    ++flips_;
}

// The back buffer, colour transform applied, widened into the texture: each 5- or 6-bit channel becomes 8
// bits with its top bits repeated below it, so that full intensity stays full.
void SdlDisplay::uploadWide() {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) {
        return;
    }
    for (int32_t y = 0; y < height_; ++y) {
        const uint16_t* row = back_ + static_cast<ptrdiff_t>(y) * pitch_;
        if (hasTransform()) {
            for (int32_t x = 0; x < width_; ++x) {
                upload_[static_cast<size_t>(x)] = transformed(row[x]);
            }
            row = upload_.data();
        }
        widen565(
            row,
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch),
            width_);
    }
    SDL_UnlockTexture(texture_);
}

// The back buffer, colour transform applied, widened and stretched into the canvas area of the window's
// surface. Only that area is handed to the window, but for the first picture on a surface, whose bars are
// painted black first.
void SdlDisplay::drawIntoWindowSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || !isWideFormat(surface->format->format)) {
        return;  // no surface while the window has no size; the next present tries again
    }
    const SDL_Rect area = canvasArea(surface->w, surface->h);
    const bool paint =
        repaint_ || surface != paintedSurface_ || surface->w != paintedWidth_ || surface->h != paintedHeight_;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    if (paint) {
        SDL_FillRect(surface, nullptr, 0);
    }
    const WideScaler::Source source{back_, pitch_, width_, height_};
    const WideScaler::Target target{
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                    static_cast<ptrdiff_t>(area.y) * surface->pitch) +
            area.x,
        surface->pitch / 4, area.w, area.h};
    scaler_.draw(source, target, transformTable());
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    const int shown =
        paint ? SDL_UpdateWindowSurface(window_) : SDL_UpdateWindowSurfaceRects(window_, &area, 1);
    if (shown == 0) {
        repaint_ = false;
        paintedSurface_ = surface;
        paintedWidth_ = surface->w;
        paintedHeight_ = surface->h;
    }
    ++flips_;
}

void SdlDisplay::ReleaseDisplay() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (back_ != nullptr) {
        blocks_.freeGame(back_);
        back_ = nullptr;
    }
    frame_.rows.fill(nullptr);
    intoSurface_ = false;
    paintedSurface_ = nullptr;
    fullScreen_ = false;
    locked_ = false;
}

}  // namespace ch
