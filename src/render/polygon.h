// The records the rasteriser draws: projected vertices, texture coordinates, and the quad operations the
// faces of the 3D view hand their projections to.
#pragma once

#include <array>
#include <cstdint>

namespace ch {

struct Image;

// Bits of Image::flags that the faces write for the rasteriser.
namespace ImageDrawFlag {
constexpr uint16_t Blended = 0x01;
constexpr uint16_t Transparent = 0x08;      // colour 0 is not drawn
constexpr uint16_t ReversedOutline = 0x20;  // the quad's outline runs right to left
}  // namespace ImageDrawFlag

// One vertex of a projected quad: screen pixels and view depth, or view-space coordinates for floors.
struct PolyVertex {
    int32_t x = 0;
    int32_t y = 0;
    int32_t depth = 0;
};

// A texture coordinate in texels of the image.
struct TexCoord {
    int32_t u = 0;
    int32_t v = 0;
};

using PolyQuad = std::array<PolyVertex, 4>;
using TexQuad = std::array<TexCoord, 4>;

// The rasteriser's quad operations as the faces call them; the rasteriser implements this.
class PolygonSink {
  public:
    virtual ~PolygonSink() = default;
    // Draws a screen-space quad mapped with the image; without texture coordinates the whole image is
    // mapped corner to corner: (0, 0), (w - 1, 0), (w - 1, h - 1), (0, h - 1).
    virtual void DrawTexturedQuad(const PolyQuad& quad, const TexQuad* texture, Image& image) = 0;
    // Draws a horizontal quad given in view space (lateral, height relative to the eye, depth) with the
    // image laid on it: a floor or a ceiling.
    virtual void DrawFlatQuad(const PolyQuad& quad, Image& image) = 0;
};

}  // namespace ch
