// The flat, axis-aligned, textured pieces the 3D view draws: walls and steps, doors and panels, the floor
// and ceiling of a cell, and the objects standing in the cells. Level faces are made once by the geometry
// pass; each frame the view asks the faces of the visible cells to project themselves, sorts the visible
// ones and asks them to draw themselves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "graphics/angles.h"
#include "render/camera.h"
#include "render/polygon.h"

namespace ch {

class ErrorLog;
class GameObject;
class World;
struct Image;

namespace FaceFlag {
constexpr uint8_t Visible = 0x01;   // set by project (and the coverage pass) for the current frame
constexpr uint8_t Occludes = 0x02;  // hides the screen columns behind it
}  // namespace FaceFlag

// How a face is placed, for sorting.
namespace FaceOrientation {
constexpr int32_t ConstantX = 0;
constexpr int32_t ConstantZ = 1;
constexpr int32_t Horizontal = 2;
constexpr int32_t DepthOnly = 3;
}  // namespace FaceOrientation

// More than this many faces in one cell stop the level.
constexpr size_t kMaxCellFaces = 319;

// The rightmost and the leftmost screen column of a face's projection.
struct ColumnSpan {
    int32_t right = 0;
    int32_t left = 0;
};

// The base of every face: the cell whose list holds it, the point it is sorted by, and the results of the
// last projection.
class Face {
  public:
    virtual ~Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    virtual ColumnSpan screenExtent() const = 0;
    // Hands the face to the rasteriser when the last projection left it visible.
    virtual void draw(PolygonSink& sink) = 0;
    // Transforms the face into the camera's view, clips and culls it, and sets the visible bit and depth.
    virtual void project(const Camera& camera) = 0;
    // True for faces the view deletes after the frame, false for faces that belong to the level.
    virtual bool isTransient() const = 0;

    bool visible() const { return (faceFlags & FaceFlag::Visible) != 0; }

    uint16_t cell = 0;
    int32_t centreX = 0;
    int32_t centreY = 0;
    int32_t centreZ = 0;
    int32_t orientation = 0;
    uint8_t faceFlags = 0;
    int16_t depth = 0;

  protected:
    Face() = default;
    // Depth is kept in 16 bits and is never negative.
    void setDepth(int32_t value);
    void setVisible(bool on);
};

// The ends of an edge face after clipping at the near distance, with the picture columns that remain.
struct ClippedEdge {
    int32_t d1 = 0;
    int32_t d2 = 0;
    int32_t l1 = 0;
    int32_t l2 = 0;
    int32_t startColumn = 0;
    int32_t endColumn = 0;
    int32_t k1 = 0;  // perspective factors focal / depth
    int32_t k2 = 0;
    int32_t screen1 = 0;
    int32_t screen2 = 0;
    int32_t top1 = 0;  // the screen rows of the face's top and bottom at each end
    int32_t top2 = 0;
    int32_t bottom1 = 0;
    int32_t bottom2 = 0;
};

// A face standing on a straight edge between two ends (walls, steps, doors, panels): its picture, its
// projected quad and the picture columns left after clipping.
class EdgeFace : public Face {
  public:
    Image* image = nullptr;
    PolyQuad quad{};
    int16_t startColumn = 0;
    int16_t endColumn = 0;
    int16_t x1 = 0;
    int16_t yTop = 0;
    int16_t z1 = 0;
    int16_t x2 = 0;
    int16_t yBottom = 0;
    int16_t z2 = 0;

  protected:
    explicit EdgeFace(Image* faceImage) : image(faceImage) {}
    // Projects both ends: nothing (the face hidden, at depth 0) when the whole edge is nearer than the near
    // distance, else the clipped edge with the screen rows of its top and bottom, whose picture columns
    // become the face's.
    std::optional<ClippedEdge> projectEdge(const Camera& camera);
};

// A wall or a step on one edge of a cell's square, seen only from the outside of that edge.
class WallFace final : public EdgeFace {
  public:
    // angle 0, 90, 180 or 270 picks the edge (any other value is taken as 0); a bottom row of 0 means the
    // image's last row. animationSource, when given, is an object's image field the face follows.
    WallFace(const Point3& p, int32_t height, int32_t width, int32_t angle, uint16_t flags, Image* image,
             uint16_t cell, int32_t topRow, int32_t bottomRow, Image* const* animationSource);

    ColumnSpan screenExtent() const override { return {maxX, minX}; }
    void draw(PolygonSink& sink) override;
    void project(const Camera& camera) override;
    bool isTransient() const override { return false; }

    Image* const* animationSource = nullptr;
    int16_t topRow = 0;
    int16_t bottomRow = 0;
    int16_t minX = 0;
    int16_t maxX = 0;
};

// A door or panel across the middle of its cell, seen from both sides.
class DoorFace final : public EdgeFace {
  public:
    // angle 0 crosses the cell along x, 90 along z; 180 and 270 are the same with the ends swapped.
    DoorFace(const Point3& p, int32_t height, int32_t width, int32_t angle, uint16_t flags, Image* image,
             uint16_t cell, bool mirrored);

    ColumnSpan screenExtent() const override;
    void draw(PolygonSink& sink) override;
    void project(const Camera& camera) override;
    bool isTransient() const override { return false; }

    int16_t mirrored = 0;
    int16_t width = 0;
};

// The floor and the ceiling of one cell; its quads stay in view space for the floor rasteriser.
class FloorFace final : public Face {
  public:
    // p is the cell's low corner at floor level.
    FloorFace(const Point3& p, int32_t ceilingHeight, int32_t size, uint16_t flags, Image* ceilingImage,
              Image* floorImage, uint16_t cell);

    ColumnSpan screenExtent() const override { return {maxX, minX}; }
    void draw(PolygonSink& sink) override;
    void project(const Camera& camera) override;
    bool isTransient() const override { return false; }

    PolyQuad ceilingQuad{};
    PolyQuad floorQuad{};
    Image* ceilingImage = nullptr;
    Image* floorImage = nullptr;
    int16_t minX = 0;
    int16_t maxX = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    int16_t ceilingHeight = 0;
    int16_t size = 0;
};

// An object standing in a cell, for one frame: projected while it is made.
class SpriteFace final : public Face {
  public:
    // p is the object's foot point (bottom centre); lateralShift moves the picture sideways on the screen
    // by that many world units at its depth.
    SpriteFace(const Camera& camera, const Point3& p, int32_t height, int32_t width, uint16_t flags,
               Image* image, uint16_t cell, int32_t lateralShift = 0);

    ColumnSpan screenExtent() const override;
    void draw(PolygonSink& sink) override;
    void project(const Camera& /*camera*/) override {}
    bool isTransient() const override { return true; }

    PolyQuad quad{};  // left top, right top, right bottom, left bottom
    Image* image = nullptr;
};

// What the geometry pass reads of the level. The World is read through this view.
class CellGrid {
  public:
    virtual ~CellGrid() = default;
    virtual int32_t cellSide() const = 0;
    // Index of the cell at (column, row), both clamped into the level.
    virtual int32_t cellIndex(int32_t column, int32_t row) const = 0;
    // The object of the layer (Layer::Thing, Layer::Floor) at the cell, or none.
    virtual GameObject* objectAt(int layer, int32_t index) const = 0;
    // The map code of the layer at the cell, for naming a missing object.
    virtual uint8_t codeAt(int layer, int32_t index) const = 0;
    virtual const ErrorLog& log() const = 0;
};

// The faces of the cell at (row, column) whose low corner is (x, z): upper steps, walls, lower steps,
// floor and ceiling, door or panel, in this order.
std::vector<std::unique_ptr<Face>> geometryPass(const CellGrid& grid, int32_t row, int32_t column, int32_t x,
                                                int32_t z);
std::vector<std::unique_ptr<Face>> geometryPass(World& world, int32_t row, int32_t column, int32_t x,
                                                int32_t z);

}  // namespace ch
