#include "world/faces.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "base/messages.h"
#include "pixels/image.h"
#include "world/cell_object.h"
#include "world/game_object.h"
#include "world/services.h"
#include "world/world.h"

namespace ch {

namespace {

// Doors are lit as if they were this much nearer than they are.
constexpr int32_t kDoorLightOffset = 250;
// Sprites are drawn this much in front of their foot point, so they win against the floor they stand on.
constexpr int32_t kSpriteDepthBias = 50;

// A world point as the camera sees it. Products are taken in 64 bits: a level spans up to 65536 units, and
// 65536 times a table value of 32768 does not fit in 32.
struct ViewPoint {
    int32_t depth = 0;
    int32_t lateral = 0;
};

ViewPoint toView(const Camera& camera, int64_t dx, int64_t dz) {
    return {static_cast<int32_t>((dz * camera.cosine - dx * camera.sine) >> kTrigShift),
            static_cast<int32_t>((dx * camera.cosine + dz * camera.sine) >> kTrigShift)};
}

ViewPoint worldToView(const Camera& camera, int32_t x, int32_t z) {
    return toView(camera, int64_t{x} - camera.vx, int64_t{z} - camera.vz);
}

// A lateral offset or a relative height at the depth whose perspective factor is k, as screen pixels.
int32_t scaled(int64_t value, int32_t k) {
    return static_cast<int32_t>((value * k) >> kTrigShift);
}

// Screen columns are kept in 16 bits; a vertex far off the screen is pinned at the 16-bit range.
int16_t toColumn(int32_t x) {
    return static_cast<int16_t>(
        std::clamp<int32_t>(x, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

int32_t imageWidth(const Image* image) {
    return image != nullptr ? image->width : 0;
}
int32_t imageHeight(const Image* image) {
    return image != nullptr ? image->height : 0;
}

bool spanMeetsView(const Camera& camera, int32_t a, int32_t b) {
    return std::min(a, b) <= camera.viewRect.xmax && std::max(a, b) >= camera.viewRect.xmin;
}

// Transforms the ends, and clips the end nearer than the near distance in 16.16 fixed point. Requires
// that at least one end lies beyond the near distance, so the fraction's divisor is never 0.
ClippedEdge clipEdge(const Camera& camera, ViewPoint end1, ViewPoint end2, int32_t columns) {
    ClippedEdge e;
    e.d1 = end1.depth;
    e.d2 = end2.depth;
    e.l1 = end1.lateral;
    e.l2 = end2.lateral;
    e.startColumn = 0;
    e.endColumn = columns - 1;
    const int32_t near = camera.near;
    if (e.d1 < near) {
        const int64_t f = (int64_t{near - e.d1} << 16) / (e.d2 - e.d1);
        e.startColumn = static_cast<int32_t>((e.endColumn * f) >> 16);
        e.l1 = e.l1 + static_cast<int32_t>((f * (int64_t{e.l2} - e.l1)) >> 16);
        e.d1 = near;
    } else if (e.d2 < near) {
        const int64_t f = (int64_t{near - e.d1} << 16) / (e.d2 - e.d1);
        e.endColumn = static_cast<int32_t>((e.endColumn * f) >> 16);
        e.l2 = e.l1 + static_cast<int32_t>((f * (int64_t{e.l2} - e.l1)) >> 16);
        e.d2 = near;
    }
    e.k1 = camera.focal / e.d1;
    e.k2 = camera.focal / e.d2;
    e.screen1 = camera.cx + scaled(e.l1, e.k1);
    e.screen2 = camera.cx + scaled(e.l2, e.k2);
    return e;
}

// The steps walls and doors share: both ends into view space, nothing when the whole edge is nearer than
// the near distance, else the edge clipped to it and projected, with its texture columns.
std::optional<ClippedEdge> projectEnds(const Camera& camera, int32_t x1, int32_t z1, int32_t x2, int32_t z2,
                                       const Image* image) {
    const ViewPoint end1 = worldToView(camera, x1, z1);
    const ViewPoint end2 = worldToView(camera, x2, z2);
    if (end1.depth <= camera.near && end2.depth <= camera.near) {
        return std::nullopt;
    }
    return clipEdge(camera, end1, end2, imageWidth(image));
}

// The two ends of a face in the plane, end 1 first.
struct EdgeEnds {
    int32_t x1 = 0;
    int32_t z1 = 0;
    int32_t x2 = 0;
    int32_t z2 = 0;
};

// A wall lies on one edge of the square (px, pz)..(px + w, pz + w); its ends are ordered so that it is seen
// from outside that edge only.
EdgeEnds wallEnds(int32_t angle, int32_t px, int32_t pz, int32_t w) {
    switch (angle) {
        case 90:
            return {px, pz + w, px, pz};
        case 180:
            return {px + w, pz + w, px, pz + w};
        case 270:
            return {px + w, pz, px + w, pz + w};
        default:
            return {px, pz, px + w, pz};
    }
}

// A door crosses the middle of the square, along x for angles 0 and 180, along z for 90 and 270.
EdgeEnds doorEnds(int32_t angle, int32_t px, int32_t pz, int32_t w) {
    const int32_t half = w / 2;
    switch (angle) {
        case 90:
            return {px + half, pz, px + half, pz + w};
        case 180:
            return {px + w, pz + half, px, pz + half};
        case 270:
            return {px + half, pz + w, px + half, pz};
        default:
            return {px, pz + half, px + w, pz + half};
    }
}

}  // namespace

void Face::setDepth(int32_t value) {
    depth = static_cast<int16_t>(std::clamp<int32_t>(value, 0, std::numeric_limits<int16_t>::max()));
}

void Face::setVisible(bool on) {
    faceFlags = static_cast<uint8_t>(on ? (faceFlags | FaceFlag::Visible) : (faceFlags & ~FaceFlag::Visible));
}

// ---- EdgeFace ----

std::optional<ClippedEdge> EdgeFace::projectEdge(const Camera& camera) {
    std::optional<ClippedEdge> edge = projectEnds(camera, x1, z1, x2, z2, image);
    setVisible(edge.has_value());
    if (!edge) {
        depth = 0;
        return std::nullopt;
    }
    startColumn = static_cast<int16_t>(edge->startColumn);
    endColumn = static_cast<int16_t>(edge->endColumn);
    const int32_t t = yTop - camera.vy;
    const int32_t b = yBottom - camera.vy;
    edge->top1 = camera.cy + scaled(t, edge->k1);
    edge->top2 = camera.cy + scaled(t, edge->k2);
    edge->bottom1 = camera.cy + scaled(b, edge->k1);
    edge->bottom2 = camera.cy + scaled(b, edge->k2);
    return edge;
}

// ---- WallFace ----

WallFace::WallFace(const Point3& p, int32_t height, int32_t width, int32_t angle, uint16_t flags,
                   Image* faceImage, uint16_t faceCell, int32_t top, int32_t bottom, Image* const* source)
    : EdgeFace(faceImage), animationSource(source) {
    cell = faceCell;
    const EdgeEnds ends = wallEnds(angle, p.x, p.z, width);
    x1 = static_cast<int16_t>(ends.x1);
    z1 = static_cast<int16_t>(ends.z1);
    x2 = static_cast<int16_t>(ends.x2);
    z2 = static_cast<int16_t>(ends.z2);
    orientation = (angle == 90 || angle == 270) ? FaceOrientation::ConstantX : FaceOrientation::ConstantZ;
    yTop = static_cast<int16_t>(p.y - height);
    yBottom = static_cast<int16_t>(p.y);
    topRow = static_cast<int16_t>(top);
    bottomRow = static_cast<int16_t>(bottom != 0 ? bottom : imageHeight(image) - 1);
    faceFlags = static_cast<uint8_t>(flags & 0xFF);
    if (orientation == FaceOrientation::ConstantZ) {
        centreX = (x1 + x2) / 2;
        centreZ = z1;
    } else {
        centreX = x1;
        centreZ = (z1 + z2) / 2;
    }
    centreY = yTop;
}

void WallFace::project(const Camera& camera) {
    const std::optional<ClippedEdge> edge = projectEdge(camera);
    if (!edge) {
        return;
    }
    const ClippedEdge& e = *edge;
    const int32_t xa = e.screen1;
    const int32_t xb = e.screen2;
    // Only the front side is drawn: seen from behind, the ends swap sides on the screen.
    if (xa == xb || !spanMeetsView(camera, xa, xb) || int64_t{yBottom - yTop} * (int64_t{xb} - xa) < 0) {
        setVisible(false);
        return;
    }
    quad[0] = {xa, e.top1, e.d1};
    quad[1] = {xb, e.top2, e.d2};
    quad[2] = {xb, e.bottom2, e.d2};
    quad[3] = {xa, e.bottom1, e.d1};
    minX = toColumn(std::min(xa, xb));
    maxX = toColumn(std::max(xa, xb));
    if (animationSource != nullptr) {
        image = *animationSource;
        if (image != nullptr) {
            // Animated walls are drawn opaque whatever the object's own drawing modes are.
            image->flags =
                static_cast<uint16_t>(image->flags & ~(ImageDrawFlag::Blended | ImageDrawFlag::Transparent));
        }
    }
    setDepth((e.d1 + e.d2) >> 1);
}

void WallFace::draw(PolygonSink& sink) {
    if (!visible() || image == nullptr) {
        return;
    }
    const TexQuad texture{
        {{startColumn, topRow}, {endColumn, topRow}, {endColumn, bottomRow}, {startColumn, bottomRow}}};
    sink.DrawTexturedQuad(quad, &texture, *image);
}

// ---- DoorFace ----

DoorFace::DoorFace(const Point3& p, int32_t height, int32_t faceWidth, int32_t angle, uint16_t flags,
                   Image* faceImage, uint16_t faceCell, bool isMirrored)
    : EdgeFace(faceImage), mirrored(isMirrored ? 1 : 0), width(static_cast<int16_t>(faceWidth)) {
    cell = faceCell;
    const EdgeEnds ends = doorEnds(angle, p.x, p.z, faceWidth);
    x1 = static_cast<int16_t>(ends.x1);
    z1 = static_cast<int16_t>(ends.z1);
    x2 = static_cast<int16_t>(ends.x2);
    z2 = static_cast<int16_t>(ends.z2);
    yTop = static_cast<int16_t>(p.y - height);
    yBottom = static_cast<int16_t>(p.y);
    orientation = FaceOrientation::DepthOnly;
    // A door never hides what lies behind it: it may be open or see-through.
    faceFlags = static_cast<uint8_t>(flags & 0xFF & ~FaceFlag::Occludes);
    if (angle == 90 || angle == 270) {
        centreX = x1;
        centreZ = (z1 + z2) / 2;
    } else {
        centreX = (x1 + x2) / 2;
        centreZ = z1;
    }
    centreY = yTop;
}

void DoorFace::project(const Camera& camera) {
    const std::optional<ClippedEdge> edge = projectEdge(camera);
    if (!edge) {
        return;
    }
    const ClippedEdge& e = *edge;
    // Doors are seen from both sides, even edge-on.
    if (!spanMeetsView(camera, e.screen1, e.screen2)) {
        setVisible(false);
        return;
    }
    const int32_t lit1 = std::max(e.d1 - kDoorLightOffset, camera.near);
    const int32_t lit2 = std::max(e.d2 - kDoorLightOffset, camera.near);
    const PolyVertex top1{e.screen1, e.top1, lit1};
    const PolyVertex top2{e.screen2, e.top2, lit2};
    const PolyVertex bottom1{e.screen1, e.bottom1, lit1};
    const PolyVertex bottom2{e.screen2, e.bottom2, lit2};
    if (mirrored == 0) {
        quad = {top1, top2, bottom2, bottom1};
    } else {
        quad = {top2, top1, bottom1, bottom2};
    }
    setDepth(((lit1 + lit2) >> 1) - (width >> 2));
}

ColumnSpan DoorFace::screenExtent() const {
    return {std::max(quad[0].x, quad[1].x), std::min(quad[0].x, quad[1].x)};
}

void DoorFace::draw(PolygonSink& sink) {
    if (!visible() || image == nullptr) {
        return;
    }
    if (quad[1].x < quad[0].x) {
        image->flags = static_cast<uint16_t>(image->flags | ImageDrawFlag::ReversedOutline);
    } else {
        image->flags = static_cast<uint16_t>(image->flags & ~ImageDrawFlag::ReversedOutline);
    }
    const int32_t lastRow = image->height - 1;
    const TexQuad texture{{{startColumn, 0}, {endColumn, 0}, {endColumn, lastRow}, {startColumn, lastRow}}};
    sink.DrawTexturedQuad(quad, &texture, *image);
}

// ---- FloorFace ----

FloorFace::FloorFace(const Point3& p, int32_t ceiling, int32_t edge, uint16_t flags, Image* ceilingPicture,
                     Image* floorPicture, uint16_t faceCell)
    : ceilingImage(ceilingPicture),
      floorImage(floorPicture),
      x(static_cast<int16_t>(p.x)),
      y(static_cast<int16_t>(p.y)),
      z(static_cast<int16_t>(p.z)),
      ceilingHeight(static_cast<int16_t>(ceiling)),
      size(static_cast<int16_t>(edge)) {
    cell = faceCell;
    faceFlags = static_cast<uint8_t>(flags);
    orientation = FaceOrientation::Horizontal;
    centreX = x + size / 2;
    centreY = y;
    centreZ = z + size / 2;
}

void FloorFace::project(const Camera& camera) {
    const int64_t dx = int64_t{x} - camera.vx;
    const int64_t dz = int64_t{z} - camera.vz;
    const int64_t s = size;
    // A, D, C, B: the order the floor rasteriser walks the outline in.
    const std::array<ViewPoint, 4> corners{toView(camera, dx, dz + s), toView(camera, dx + s, dz + s),
                                           toView(camera, dx + s, dz), toView(camera, dx, dz)};
    if (std::none_of(corners.begin(), corners.end(),
                     [&](const ViewPoint& v) { return v.depth > camera.near; })) {
        setVisible(false);
        depth = 0;
        return;
    }
    const int32_t floorLevel = y - camera.vy;
    const int32_t ceilingLevel = floorLevel - ceilingHeight;
    int32_t left = std::numeric_limits<int32_t>::max();
    int32_t right = std::numeric_limits<int32_t>::min();
    int32_t depthSum = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        floorQuad[i] = {corners[i].lateral, floorLevel, corners[i].depth};
        ceilingQuad[i] = {corners[i].lateral, ceilingLevel, corners[i].depth};
        const int32_t d = std::max(corners[i].depth, camera.near);
        const int32_t column = camera.cx + scaled(corners[i].lateral, camera.focal / d);
        left = std::min(left, column);
        right = std::max(right, column);
        depthSum += d;
    }
    minX = toColumn(left);
    maxX = toColumn(right);
    if (minX > camera.viewRect.xmax || maxX < camera.viewRect.xmin) {
        setVisible(false);
        depth = 0;
        return;
    }
    setVisible(true);
    setDepth(depthSum >> 2);
}

void FloorFace::draw(PolygonSink& sink) {
    if (!visible()) {
        return;
    }
    // Only the sides that face the eye are drawn: a floor below it, a ceiling above it.
    if (floorQuad[0].y > 0 && floorImage != nullptr) {
        sink.DrawFlatQuad(floorQuad, *floorImage);
    }
    if (ceilingQuad[0].y < 0 && ceilingImage != nullptr) {
        sink.DrawFlatQuad(ceilingQuad, *ceilingImage);
    }
}

// ---- SpriteFace ----

SpriteFace::SpriteFace(const Camera& camera, const Point3& p, int32_t height, int32_t width, uint16_t flags,
                       Image* spriteImage, uint16_t spriteCell, int32_t lateralShift)
    : image(spriteImage) {
    cell = spriteCell;
    centreX = p.x;
    centreY = p.y - height / 2;
    centreZ = p.z;
    orientation = FaceOrientation::DepthOnly;
    faceFlags = 0;
    const ViewPoint foot = worldToView(camera, p.x, p.z);
    const int32_t d = foot.depth;
    if (d <= camera.near) {
        depth = 0;
        return;
    }
    const int32_t k = camera.focal / d;
    const int64_t lateral = int64_t{foot.lateral} + lateralShift;
    const int32_t left = camera.cx + scaled(lateral - width / 2, k);
    const int32_t right = camera.cx + scaled(lateral + width / 2, k);
    const int32_t top = camera.cy + scaled(int64_t{p.y} - camera.vy - height, k);
    const int32_t bottom = camera.cy + scaled(int64_t{p.y} - camera.vy, k);
    const int32_t shown = d - kSpriteDepthBias;
    quad = {PolyVertex{left, top, shown}, PolyVertex{right, top, shown}, PolyVertex{right, bottom, shown},
            PolyVertex{left, bottom, shown}};
    if (!spanMeetsView(camera, left, right) || bottom <= camera.viewRect.ymin ||
        top >= camera.viewRect.ymax) {
        return;
    }
    faceFlags = static_cast<uint8_t>((flags & 0xFF) | FaceFlag::Visible);
    setDepth(d - (width >> 2));
}

ColumnSpan SpriteFace::screenExtent() const {
    return {std::max(quad[0].x, quad[1].x), std::min(quad[0].x, quad[1].x)};
}

void SpriteFace::draw(PolygonSink& sink) {
    if (!visible() || image == nullptr) {
        return;
    }
    image->flags = static_cast<uint16_t>(image->flags | ImageDrawFlag::Transparent);
    sink.DrawTexturedQuad(quad, nullptr, *image);
}

// ---- The geometry pass ----

namespace {

// The World as the geometry pass reads it.
class WorldGrid final : public CellGrid {
  public:
    explicit WorldGrid(World& world) : world_(world) {}
    int32_t cellSide() const override { return world_.cellSide; }
    int32_t cellIndex(int32_t column, int32_t row) const override { return world_.cellIndex(column, row); }
    GameObject* objectAt(int layer, int32_t index) const override { return world_.objectAt(layer, index); }
    uint8_t codeAt(int layer, int32_t index) const override {
        return world_.layer(layer)[static_cast<size_t>(index)];
    }
    const ErrorLog& log() const override { return world_.services.log; }

  private:
    World& world_;
};

bool isKind(const GameObject* object, ObjectKind kind) {
    return object != nullptr && object->objectKind() == kind;
}

bool blocksDoorway(const GameObject* object) {
    return isKind(object, ObjectKind::Wall) || isKind(object, ObjectKind::Panel) ||
           isKind(object, ObjectKind::Door);
}

CellObject& floorObject(const CellGrid& grid, int32_t index) {
    auto* floor = dynamic_cast<CellObject*>(grid.objectAt(Layer::Floor, index));
    if (floor == nullptr) {
        raiseError(grid.log(), messageText(Msg::FcmapObjectNotCreated),
                   static_cast<char>(grid.codeAt(Layer::Floor, index)));
    }
    return *floor;
}

// A row count of the object's picture for value world units; a scale of 0 in a level file is refused here
// rather than dividing by it.
int32_t rowsFor(const CellGrid& grid, int32_t value, const GameObject& object) {
    if (object.scale == 0) {
        raiseError(grid.log(), "\nObject \"%c\" has scale 0", static_cast<char>(object.code));
    }
    return value / object.scale;
}

// The object's own picture, without the drawing-mode side effects of currentImage.
const Image& baseImage(const CellGrid& grid, const GameObject& object) {
    if (object.currentImageField == nullptr) {
        raiseError(grid.log(), messageText(Msg::ObjectNotCreated), static_cast<char>(object.code));
    }
    return *object.currentImageField;
}

// The image field a lower step follows: a hazard floor animates its step sides, other animated floors
// show their current frame there.
Image* const* lowerStepSource(CellObject& floor) {
    if (floor.objectKind() == ObjectKind::HazardFloor) {
        return &floor.secondSide;
    }
    if (floor.hasFlag(ObjectFlag::Animated)) {
        return &floor.currentImageField;
    }
    return nullptr;
}

}  // namespace

std::vector<std::unique_ptr<Face>> geometryPass(const CellGrid& grid, int32_t row, int32_t column, int32_t x,
                                                int32_t z) {
    struct Neighbour {
        int32_t row;
        int32_t column;
        int32_t angle;
        int16_t frame;  // side frame: 0 across z, 1 across x
    };
    const std::array<Neighbour, 4> neighbours{{{row - 1, column, 0, 0},
                                               {row, column - 1, 90, 1},
                                               {row + 1, column, 180, 0},
                                               {row, column + 1, 270, 1}}};
    const int32_t index = grid.cellIndex(column, row);
    const auto cell = static_cast<uint16_t>(index);
    const int32_t side = grid.cellSide();
    GameObject* thing = grid.objectAt(Layer::Thing, index);
    CellObject& floor = floorObject(grid, index);
    const int32_t f = floor.height;
    const int32_t h = floor.ceilingHeight;
    const int32_t top = f + h;

    std::array<int32_t, 4> around{};
    for (size_t k = 0; k < neighbours.size(); ++k) {
        around[k] = grid.cellIndex(neighbours[k].column, neighbours[k].row);
    }
    const auto thingAround = [&](size_t k) { return grid.objectAt(Layer::Thing, around[k]); };

    std::vector<std::unique_ptr<Face>> faces;
    // Upper steps: where a neighbour's ceiling is higher, its side hangs down to this cell's ceiling.
    if (h >= 0) {
        for (size_t k = 0; k < neighbours.size(); ++k) {
            const CellObject& other = floorObject(grid, around[k]);
            const int32_t otherTop = other.height + other.ceilingHeight;
            if (otherTop > top) {
                faces.push_back(std::make_unique<WallFace>(
                    Point3{x, -top, z}, otherTop - top + 1, side + 2, neighbours[k].angle, floor.flags,
                    floor.selectFirstSideFrame(neighbours[k].frame), cell, 0,
                    rowsFor(grid, otherTop - top, floor), nullptr));
            }
        }
    }
    // Walls: one face towards every neighbour that is not itself a wall.
    if (isKind(thing, ObjectKind::Wall)) {
        const int32_t wallWidth = baseImage(grid, floor).width * floor.scale;
        Image* const* source = thing->hasFlag(ObjectFlag::Animated) ? &thing->currentImageField : nullptr;
        for (size_t k = 0; k < neighbours.size(); ++k) {
            if (isKind(thingAround(k), ObjectKind::Wall)) {
                continue;
            }
            faces.push_back(std::make_unique<WallFace>(Point3{x, -f, z}, h, wallWidth, neighbours[k].angle,
                                                       thing->flags, thing->image(neighbours[k].frame), cell,
                                                       0, rowsFor(grid, h, *thing), source));
        }
    }
    // Lower steps: where a neighbour's floor is lower, this cell's side rises from it, one unit outside
    // the cell's edge so that no gap shows between the step and the floor.
    for (size_t k = 0; k < neighbours.size(); ++k) {
        const CellObject& other = floorObject(grid, around[k]);
        if (other.height < f) {
            faces.push_back(std::make_unique<WallFace>(
                Point3{x - 1, -other.height, z - 1}, f - other.height + 1, side + 2, neighbours[k].angle,
                floor.flags, floor.selectSecondSideFrame(neighbours[k].frame), cell, 0,
                rowsFor(grid, f - other.height, floor), lowerStepSource(floor)));
        }
    }
    if (!isKind(thing, ObjectKind::Wall) && h >= 0) {
        faces.push_back(std::make_unique<FloorFace>(Point3{x, -f, z}, h, side, 0x18, floor.ceilingImage(),
                                                    floor.floorImage(), cell));
    }
    // A door or panel spans the cell across the open direction; it is mirrored when the wall is on its
    // first end, so the picture reads the same from the corridor.
    if (isKind(thing, ObjectKind::Panel) || isKind(thing, ObjectKind::Door)) {
        const int32_t doorHeight = thing->visualHeight();
        Image* picture = thing->currentImage();
        const int32_t doorWidth = picture->width * thing->scale;
        const Point3 p{x, -f, z};
        if (!blocksDoorway(thingAround(0)) && !blocksDoorway(thingAround(2))) {
            faces.push_back(std::make_unique<DoorFace>(p, doorHeight, doorWidth, 0, thing->flags, picture,
                                                       cell, isKind(thingAround(1), ObjectKind::Wall)));
        }
        if (!blocksDoorway(thingAround(1)) && !blocksDoorway(thingAround(3))) {
            faces.push_back(std::make_unique<DoorFace>(p, doorHeight, doorWidth, 90, thing->flags, picture,
                                                       cell, isKind(thingAround(0), ObjectKind::Wall)));
        }
    }
    if (faces.size() > kMaxCellFaces) {
        raiseError(grid.log(), messageText(Msg::TooManyFaces));
    }
    faces.shrink_to_fit();
    return faces;
}

std::vector<std::unique_ptr<Face>> geometryPass(World& world, int32_t row, int32_t column, int32_t x,
                                                int32_t z) {
    const WorldGrid grid(world);
    return geometryPass(grid, row, column, x, z);
}

}  // namespace ch
