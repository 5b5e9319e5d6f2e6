// The textured rasteriser of the 3D view: walls, doors and sprites column by column, floors and ceilings row
// by row, with light falling off with depth and a half-height depth buffer that lets the sprites and
// see-through walls drawn last be hidden by the nearer walls and floors drawn before them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "pixels/pixel_format.h"
#include "render/polygon.h"

namespace ch {

class BlockAllocator;
class ScreenCanvas;
class ScrollCache;
struct Camera;
struct FrameBuffer;
struct Image;

// Light levels run from 0 (black) to 32 (full light).
constexpr int32_t kFullLight = 32;

// The light of a wall, door or sprite column at depth d: full up to lightEdge, one level darker per
// lightStep beyond it, black from lightEdge + 32 * lightStep on. Unsigned 32-bit throughout.
int32_t wallLightLevel(uint32_t depth, int32_t lightEdge, int32_t lightStep);
// The same for a floor or ceiling row, compared signed, and never darker than 1 beyond the last step.
int32_t floorLightLevel(int32_t depth, int32_t lightEdge, int32_t lightStep);
// Each channel of the pixel multiplied by level / 32.
uint16_t litPixel(uint16_t pixel, int32_t level, PixelFormat format);
// Three quarters of the texel over one quarter of the background, per channel.
uint16_t blendPixel(uint16_t texel, uint16_t background, PixelFormat format);

// What the rasteriser reads of the running game besides the canvas. The light settings are read at every
// draw as they stand: a level's start and its objects change them while the rasteriser lives.
struct RasterSources {
    BlockAllocator& blocks;    // where the depth buffer comes from
    const FrameBuffer& frame;  // the display's pixel format
    const int32_t& lightEdge;  // depth up to which faces are fully lit
    const int32_t& lightStep;  // depth per light level beyond it
};

// Draws the faces of the 3D view into the canvas's back buffer. It owns the depth buffer (one entry per
// column for every pair of rows) and the work tables of the floor drawer. The lead keeps one per canvas in
// the game context; the view sets the camera every frame and resets the depth buffer when it clears.
class Rasteriser final : public PolygonSink {
  public:
    static constexpr int32_t kWorkRows = 768;  // the tallest video mode
    static constexpr int32_t kMaxVertices = 16;

    // Allocates the depth buffer for the canvas's size, filled with the farthest depth.
    Rasteriser(ScreenCanvas& canvas, const RasterSources& sources, ScrollCache& scroll);
    ~Rasteriser() override;
    Rasteriser(const Rasteriser&) = delete;
    Rasteriser& operator=(const Rasteriser&) = delete;

    // The projection of the frame being drawn; floors and ceilings are not drawn without one.
    void setCamera(const Camera* camera) { camera_ = camera; }
    const Camera* camera() const { return camera_; }

    void DrawTexturedQuad(const PolyQuad& quad, const TexQuad* texture, Image& image) override;
    void DrawFlatQuad(const PolyQuad& quad, Image& image) override;

    // Walls, doors and sprites as a polygon of 3 to 16 vertices (more are cut to 16). texture is null or
    // holds one coordinate per vertex; null maps the whole image onto the first four vertices, so then
    // fewer than four vertices draw nothing.
    void DrawTexturedPolygon(std::span<const PolyVertex> vertices, const TexCoord* texture, Image& image);

    // Depth-buffer operations. The buffer covers width x ceil(height / 2) entries.
    void allocateDepth(int32_t width, int32_t height);
    void freeDepth();
    void resetDepth();
    // The depth entry that screen pixel (x, y) uses; 0xFFFF outside the buffer.
    uint16_t depthAt(int32_t x, int32_t y) const;

    // The two light rules with the level's light settings.
    int32_t lightLevel(uint32_t depth) const;
    int32_t floorLight(int32_t depth) const;

  private:
    // One side of a floor or ceiling span.
    struct SpanEdge {
        int16_t x = 0;
        int32_t u = 0;
        int32_t v = 0;
    };
    // The drawable part of the canvas: the clip rectangle kept inside the canvas, the depth buffer and the
    // work tables.
    struct Bounds {
        int32_t left = 0;
        int32_t right = -1;
        int32_t top = 0;
        int32_t bottom = -1;
    };
    struct Texture;
    // One screen column of a wall, door or sprite: rows first .. end - 1 from texel column u >> 16, v
    // stepping down the column.
    struct ColumnJob {
        int32_t x = 0;
        int32_t first = 0;
        int32_t end = 0;  // exclusive
        int32_t u = 0;
        int32_t v = 0;
        int32_t vStep = 0;
        int32_t light = kFullLight;
        uint16_t depth = 0;
        const Texture* texture = nullptr;
    };
    struct FloorSetup;

    Bounds drawableBounds() const;
    bool textureOf(const Image& image, Texture& texture);
    // What the column drawers read of a job: the light's channel masks, the level, v and its step unsigned,
    // and the texel column kept inside the picture.
    struct ColumnSource;
    ColumnSource columnSource(const ColumnJob& job) const;
    void drawColumn(const ColumnJob& job);
    void drawOpaqueTexels(const ColumnJob& job, uint16_t* pixels, ptrdiff_t pitch);
    // Opaque columns of one polygon are gathered into groups of neighbouring screen columns and written to
    // the frame a row of the group at a time; see-through ones are drawn at once.
    void queueColumn(const ColumnJob& job);
    void flushColumns();
    int32_t walkFloorEdge(const PolyVertex* quad, const FloorSetup& floor,
                          std::array<SpanEdge, kWorkRows>& table, int32_t direction, int64_t& firstRow);
    void drawSpan(const FloorSetup& floor, int32_t k, int32_t y);

    ScreenCanvas& canvas_;
    RasterSources sources_;
    ScrollCache& scroll_;
    const Camera* camera_ = nullptr;

    // Entries added to every depth row, a cache line of them.
    static constexpr int32_t kDepthPadding = 32;

    uint16_t* depth_ = nullptr;
    int32_t depthWidth_ = 0;
    int32_t depthPitch_ = 0;  // entries from one row to the next
    int32_t depthRows_ = 0;

    // The column group: up to kGroupColumns columns whose screen columns lie in groupLeft_ and the ones
    // after it (one lane each), each drawn first into its lane's scratch column, whose entry i is row
    // top + i for the group's topmost row.
    static constexpr int32_t kGroupColumns = 8;  // the eight 16-bit lanes of a 128-bit register
    std::array<ColumnJob, kGroupColumns> groupJobs_{};
    int32_t groupCount_ = 0;
    int32_t groupLeft_ = 0;
    std::array<std::array<uint16_t, kWorkRows + kGroupColumns>, kGroupColumns> groupScratch_{};

    std::array<SpanEdge, kWorkRows> leftEdges_{};
    std::array<SpanEdge, kWorkRows> rightEdges_{};
    std::array<int32_t, kWorkRows> rowLight_{};
    std::array<uint16_t, kWorkRows> rowDepth_{};
};

}  // namespace ch
