#include "world/view.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <new>

#include "base/memory.h"
#include "graphics/angles.h"
#include "graphics/canvas.h"
#include "pixels/image.h"
#include "world/faces.h"
#include "world/game_object.h"
#include "world/services.h"
#include "world/world.h"

namespace ch {

static_assert(sizeof(View::SortNode) == 16, "the pool's node count depends on a 16-byte node");
static_assert(View::kPoolNodes == 1999);

namespace {

// The trace angle step, as the tables have always been built: single-precision radians added up degree by
// degree, so that the rounding of the sum is part of the tables.
constexpr float kDegree = 0.017453292F;
constexpr double kStepScale = 1024.0 * 65536.0;

int32_t wrapDegrees(int32_t a) {
    a %= 360;
    return a < 0 ? a + 360 : a;
}

}  // namespace

void buildRaySteps(int32_t side, RayStepTable& stepX, RayStepTable& stepZ) {
    float a = 0.0F;
    const int64_t sideStep = int64_t{side} * 65536;
    for (size_t i = 0; i < stepX.size(); ++i, a += kDegree) {
        const auto s = static_cast<int32_t>(std::sin(static_cast<double>(a)) * kStepScale);
        const auto c = static_cast<int32_t>(std::cos(static_cast<double>(a)) * kStepScale);
        // The main axis is the one the ray moves along faster; the other advances by the tangent.
        if (std::abs(s) > std::abs(c)) {
            stepX[i] = static_cast<int32_t>(s < 0 ? -sideStep : sideStep);
            stepZ[i] = static_cast<int32_t>(int64_t{c / std::abs(s >> 16)} * side);
        } else {
            stepZ[i] = static_cast<int32_t>(c < 0 ? -sideStep : sideStep);
            stepX[i] = static_cast<int32_t>(int64_t{s / std::abs(c >> 16)} * side);
        }
    }
}

ViewRect viewRectFor(int32_t w, int32_t h, int32_t size) {
    ViewRect r;
    r.xmin = ((w >> 1) - ((size * (w >> 1)) >> 5)) >> 1;
    r.xmax = w - r.xmin - 1;
    r.ymin = (h >> 1) - ((size * (h >> 1)) >> 5);
    r.ymax = ((size * (h >> 1)) >> 5) + (h >> 1) - 1;
    return r;
}

Camera makeCamera(const ViewSetup& setup, int32_t horizonShift, const AngleTables& angles) {
    Camera camera;
    const int32_t w = setup.canvasWidth;
    const int32_t h = setup.canvasHeight;
    const int32_t size = setup.viewSize;
    camera.viewSize = setup.viewSize;
    camera.viewRect = viewRectFor(w, h, size);
    const ViewRect& r = camera.viewRect;
    camera.cx = static_cast<int16_t>((r.xmin >> 1) + (r.xmax >> 1));
    camera.cy = static_cast<int16_t>((r.ymin >> 1) + (r.ymax >> 1) + ((horizonShift * size) >> 5));
    camera.near = setup.near;
    camera.vx = setup.viewerX;
    camera.vy = setup.viewerY;
    camera.vz = setup.viewerZ;
    camera.angle = static_cast<int16_t>(wrapDegrees(setup.viewAngle));
    camera.sine = angles.sine(camera.angle);
    camera.cosine = angles.cosine(camera.angle);
    const int64_t scaleX = setup.canvas != nullptr ? setup.canvas->ScaleXFixed : 4096;
    camera.focal = static_cast<int32_t>((int64_t{size} * camera.near * scaleX) >> 2);
    camera.focalShifted = camera.focal >> 15;
    camera.canvas = setup.canvas;
    if (setup.canvas != nullptr) {
        setup.canvas->SetClip(r.xmin, r.ymin, r.xmax, r.ymax);
    }
    return camera;
}

View::~View() {
    // An error raised in the middle of a frame leaves it to the owner's end; freeing must not raise again.
    try {
        release();
    } catch (...) {
    }
}

uint8_t View::traceEntry(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= kGridSide || row >= kGridSide) {
        return kUnseen;
    }
    return traceGrid_[static_cast<size_t>(column + kGridSide * row)];
}

// ---- Visibility ----

bool View::blocksSight(int32_t column, int32_t row) const {
    const World& world = *world_;
    // Beyond the level's edge nothing can be seen, so it counts as a sight-blocking neighbour.
    const auto blocks = [&](int32_t c, int32_t r) {
        if (c < 0 || r < 0 || c >= world.levelWidth || r >= world.levelLength) {
            return true;
        }
        const GameObject* thing = world.objectAt(Layer::Thing, world.cellIndex(c, r));
        return thing != nullptr && thing->hasFlag(ObjectFlag::BlocksSight);
    };
    if (!blocks(column, row)) {
        return false;
    }
    return (blocks(column + 1, row) && blocks(column - 1, row)) ||
           (blocks(column, row + 1) && blocks(column, row - 1));
}

void View::markCell(int32_t column, int32_t row) {
    if (!inArea(column, row) || visibleCount_ >= visibleCells_.size()) {
        return;
    }
    visibleCells_[visibleCount_++] = world_->cellIndex(column, row);
    // A lone sight-blocking cell (a pillar, the end of a wall) lets rays pass beside and through it.
    grid(column, row) = blocksSight(column, row) ? kBlocking : kSeen;
}

View::CellPos View::castRay(int32_t angle, CellPos start) {
    const World& world = *world_;
    const int32_t side = world.cellSide;
    const auto a = static_cast<size_t>(angle);
    int64_t px = int64_t{camera_.vx} * 65536;
    int64_t pz = int64_t{camera_.vz} * 65536;
    int32_t x = camera_.vx;
    int32_t z = camera_.vz;
    CellPos end = start;
    // The cell side is a power of two in every shipped level: then the cell is a shift away, not a division.
    const int shift =
        side > 0 && (side & (side - 1)) == 0 ? std::countr_zero(static_cast<uint32_t>(side)) : -1;
    for (int32_t count = 0; count < maxLenTrace_; ++count) {
        if (x < 0 || z < 0) {
            break;
        }
        const CellPos cell = shift >= 0 ? CellPos{x >> shift, z >> shift} : CellPos{x / side, z / side};
        if (!inArea(cell.column, cell.row)) {
            break;
        }
        end = cell;
        const uint8_t entry = grid(cell.column, cell.row);
        if (entry == kUnseen) {
            markCell(cell.column, cell.row);
            if (grid(cell.column, cell.row) == kBlocking) {
                break;
            }
        } else if (entry == kBlocking) {
            break;
        }
        px += world.rayStepX[a];
        pz += world.rayStepZ[a];
        x = static_cast<int32_t>(px >> 16);
        z = static_cast<int32_t>(pz >> 16);
    }
    return end;
}

void View::walkStraight(CellPos from, CellPos to) {
    const int32_t dc = to.column - from.column;
    const int32_t dr = to.row - from.row;
    const int32_t longer = std::max(std::abs(dc), std::abs(dr));
    if (longer == 0) {
        return;
    }
    const auto unit = [](int32_t d) { return d < 0 ? -0x10000 : 0x10000; };
    int32_t stepC = 0;
    int32_t stepR = 0;
    if (std::abs(dc) == std::abs(dr)) {
        stepC = unit(dc);
        stepR = unit(dr);
    } else if (std::abs(dc) > std::abs(dr)) {
        stepC = unit(dc);
        stepR = dr * 0x10000 / std::abs(dc);
    } else {
        stepR = unit(dr);
        stepC = dc * 0x10000 / std::abs(dr);
    }
    int32_t pc = from.column * 0x10000;
    int32_t pr = from.row * 0x10000;
    // The main axis reaches the target after `longer` steps; the bound only guards against rounding.
    for (int32_t i = 0; i <= longer + 1; ++i) {
        const int32_t c = (pc + 0x7FFF) >> 16;
        const int32_t r = (pr + 0x7FFF) >> 16;
        if (c == to.column && r == to.row) {
            return;
        }
        if (inArea(c, r) && grid(c, r) == kUnseen) {
            markCell(c, r);
        }
        pc += stepC;
        pr += stepR;
    }
}

void View::walkCells(CellPos from, CellPos to) {
    if (from.column != to.column && from.row != to.row) {
        const CellPos corner1{from.column, to.row};
        const CellPos corner2{to.column, from.row};
        walkStraight(from, corner1);
        walkStraight(corner1, to);
        walkStraight(to, corner2);
        walkStraight(corner2, from);
    } else {
        walkStraight(from, to);
    }
}

void View::findVisibleCells(int32_t viewerX, int32_t viewerZ) {
    const int32_t side = world_->cellSide;
    visibleCount_ = 0;
    traceGrid_.fill(kUnseen);
    const CellPos viewerCell{std::clamp(viewerX / side, 0, std::max(areaColumns_ - 1, 0)),
                             std::clamp(viewerZ / side, 0, std::max(areaRows_ - 1, 0))};
    const auto markBlockAroundViewer = [&] {
        for (int32_t r = viewerCell.row - 1; r <= viewerCell.row + 1; ++r) {
            for (int32_t c = viewerCell.column - 1; c <= viewerCell.column + 1; ++c) {
                if (inArea(c, r) && grid(c, r) == kUnseen) {
                    markCell(c, r);
                }
            }
        }
    };
    if (maxLenTrace_ < kGridSide) {
        markBlockAroundViewer();
    }
    // The fan spans 150 degrees around the view direction, whose trace angle is -heading.
    int32_t angle = wrapDegrees(285 - camera_.angle);
    CellPos previous = viewerCell;
    for (int32_t ray = 0; ray < kRayCount; ++ray) {
        const CellPos end = castRay(angle, viewerCell);
        // Cells between the ends of neighbouring rays would be missed where the rays diverge.
        if (!(end == previous)) {
            walkCells(end, previous);
        }
        previous = end;
        angle = angle + 1 > 359 ? 0 : angle + 1;
    }
    // A ray steps a whole cell at a time, so it can pass a neighbour of the viewer's cell whose corner
    // reaches into the view beside the camera; its floor was then missing from the bottom of the screen.
    markBlockAroundViewer();
}

// ---- The frame ----

void View::renderView(World& world, const Placement& viewpoint, ViewSetup& setup, int32_t horizonShift) {
    build(world, viewpoint, setup, horizonShift, true);
}

void View::renderViewWithoutThinking(World& world, const Placement& viewpoint, ViewSetup& setup,
                                     int32_t horizonShift) {
    build(world, viewpoint, setup, horizonShift, false);
}

void View::build(World& world, const Placement& viewpoint, ViewSetup& setup, int32_t horizonShift,
                 bool thinking) {
    thinking_ = thinking;
    // A frame abandoned by an error is released before a new one starts.
    release();
    world.camera = nullptr;

    world_ = &world;
    areaColumns_ = std::clamp<int32_t>(world.levelWidth, 0, kGridSide);
    areaRows_ = std::clamp<int32_t>(world.levelLength, 0, kGridSide);
    maxLenTrace_ = world.services.view.maxLenTrace;

    setup.listCapacity = 3600;
    setup.ceilingColor = world.ceilingColor;
    setup.floorColor = world.floorColor;
    setup.viewerX = viewpoint.x;
    setup.viewerY = viewpoint.y;
    setup.viewerZ = viewpoint.z;
    setup.viewAngle = viewpoint.heading;
    setup.near = 128;
    camera_ = makeCamera(setup, horizonShift, world.services.angles);
    cameraLive_ = true;
    world.camera = &camera_;
    lastRect_ = camera_.viewRect;
    lastCanvas_ = setup.canvas;

    if (world.cellSide > 0) {
        findVisibleCells(viewpoint.x, viewpoint.z);
    } else {
        visibleCount_ = 0;
        traceGrid_.fill(kUnseen);
    }

    root_ = 0;
    poolUsed_ = 0;
    poolOwner_ = &world.services.blocks;
    sortX_ = viewpoint.x;
    sortY_ = viewpoint.y;
    sortZ_ = viewpoint.z;

    collectFaces();
    spritePass();
    coverColumns();
}

void View::collectFaces() {
    candidates_.clear();
    const auto pass = [&](int32_t lowOrientation, int32_t highOrientation) {
        for (size_t i = 0; i < visibleCount_; ++i) {
            for (const auto& face : world_->faceLists[static_cast<size_t>(visibleCells_[i])]) {
                if (face == nullptr || face->orientation < lowOrientation ||
                    face->orientation > highOrientation) {
                    continue;
                }
                face->project(camera_);
                if (face->visible()) {
                    candidates_.push_back(face.get());
                }
            }
        }
    };
    pass(FaceOrientation::ConstantX, FaceOrientation::ConstantZ);
    pass(FaceOrientation::Horizontal, FaceOrientation::DepthOnly);

    // The pool holds 1999 nodes, or one for every face where a large open level shows more (slots are 16-bit
    // numbers, which bounds it): a face left out of the tree would leave a hole in the picture.
    poolNodes_ = std::clamp(candidates_.size(), kPoolNodes, kMostPoolNodes);
    if (runEnds_.size() < poolNodes_ + 1) {
        runEnds_.resize(poolNodes_ + 1);
    }
    pool_ = static_cast<SortNode*>(
        world_->services.blocks.mallocGame(std::max(kPoolBytes, (poolNodes_ + 1) * sizeof(SortNode))));
    if (candidates_.size() <= poolNodes_) {
        for (Face* face : candidates_) {
            insertFace(face);
        }
        return;
    }
    // More faces than nodes: the farthest ones are dropped, the rest keep their order.
    depthScratch_.clear();
    for (const Face* face : candidates_) {
        depthScratch_.push_back(face->depth);
    }
    const auto nth = depthScratch_.begin() + static_cast<std::ptrdiff_t>(poolNodes_ - 1);
    std::nth_element(depthScratch_.begin(), nth, depthScratch_.end());
    const int16_t limit = *nth;
    size_t ties = static_cast<size_t>(
        std::count_if(depthScratch_.begin(), nth + 1, [limit](int16_t d) { return d == limit; }));
    for (Face* face : candidates_) {
        if (face->depth < limit) {
            insertFace(face);
        } else if (face->depth == limit && ties > 0) {
            --ties;
            insertFace(face);
        } else {
            face->faceFlags = static_cast<uint8_t>(face->faceFlags & ~FaceFlag::Visible);
        }
    }
}

namespace {

// The plane a node sorts by, as one number: its orientation and its coordinate across it (the depth for
// depth-sorted faces). Every node of one plane sends a face the same way, whatever the face.
int64_t planeOf(const Face& face) {
    int32_t across = 0;
    switch (face.orientation) {
        case FaceOrientation::ConstantX:
            across = face.centreX;
            break;
        case FaceOrientation::ConstantZ:
            across = face.centreZ;
            break;
        case FaceOrientation::Horizontal:
            across = face.centreY;
            break;
        default:
            across = face.depth;
            break;
    }
    return int64_t{face.orientation} << 32 | static_cast<uint32_t>(across);
}

}  // namespace

void View::insertFace(Face* face) {
    if (poolUsed_ >= poolNodes_) {
        return;
    }
    const auto slot = static_cast<uint16_t>(++poolUsed_);
    new (&pool_[slot]) SortNode{0, 0, 0, face};
    runEnds_[slot] = {planeOf(*face), 0, 0};
    if (root_ == 0) {
        root_ = slot;
        return;
    }
    uint16_t current = root_;
    for (;;) {
        SortNode& n = node(current);
        const Face& q = *n.face;
        bool faceLow = false;
        bool viewerLow = true;
        switch (q.orientation) {
            case FaceOrientation::ConstantX:
                faceLow = face->centreX < q.centreX;
                viewerLow = q.centreX > sortX_;
                break;
            case FaceOrientation::ConstantZ:
                faceLow = face->centreZ < q.centreZ;
                viewerLow = q.centreZ > sortZ_;
                break;
            case FaceOrientation::Horizontal:
                faceLow = face->centreY < q.centreY;
                viewerLow = q.centreY > sortY_;
                break;
            default:
                // Depths are never negative, so the viewer is always on the shallow side.
                faceLow = face->depth <= q.depth;
                viewerLow = true;
                break;
        }
        const bool nearSide = faceLow == viewerLow;
        uint16_t child = nearSide ? n.nearChild : n.farChild;
        const int64_t plane = runEnds_[current].plane;
        if (child != 0 && runEnds_[child].plane == plane) {
            // A run of nodes on this node's plane (the floors of a wide open level, all at one height) sends
            // the face the same way at each of them: go on from the run's last node, remembered from the
            // last insertion that passed, instead of visiting each. The tree comes out the same.
            uint16_t& end = nearSide ? runEnds_[current].nearEnd : runEnds_[current].farEnd;
            uint16_t last = end != 0 ? end : child;
            for (;;) {
                const SortNode& l = node(last);
                const uint16_t next = nearSide ? l.nearChild : l.farChild;
                if (next == 0 || runEnds_[next].plane != plane) {
                    break;
                }
                last = next;
            }
            end = last;
            current = last;
            SortNode& tail = node(last);
            child = nearSide ? tail.nearChild : tail.farChild;
        }
        if (child == 0) {
            SortNode& parent = node(current);
            (nearSide ? parent.nearChild : parent.farChild) = slot;
            return;
        }
        current = child;
    }
}

View::Picture View::pictureOf(GameObject& object) {
    if (!thinking_) {
        Image* image = object.shownImage(object.placement.x, object.placement.z);
        return {image, int32_t{object.scale} * image->height};
    }
    // Asked as the logic has always asked: the height, then the picture (a monster thinks at each).
    const int32_t height = object.visualHeight();
    return {object.currentImage(), height};
}

View::Picture View::lyingPictureOf(GameObject& thing, int32_t x, int32_t z) {
    Image* image = thinking_ ? thing.currentImageAt(x, z) : thing.shownImage(x, z);
    return {image, int32_t{thing.scale} * image->height};
}

void View::addSprite(const Camera& camera, GameObject& object, Picture picture, int32_t x, int32_t y,
                     int32_t z, int32_t cell, int32_t lateralShift) {
    const int32_t width = int32_t{picture.image->width} * object.scale;
    auto sprite = std::make_unique<SpriteFace>(camera, Point3{x, y, z}, picture.height, width, object.flags,
                                               picture.image, static_cast<uint16_t>(cell), lateralShift);
    if (!sprite->visible()) {
        return;
    }
    if (sprites_.size() < kMaxSprites) {
        sprites_.push_back(std::move(sprite));
        return;
    }
    // A full list keeps the nearest sprites.
    auto deepest = std::max_element(sprites_.begin(), sprites_.end(),
                                    [](const auto& a, const auto& b) { return a->depth < b->depth; });
    if (sprite->depth < (*deepest)->depth) {
        *deepest = std::move(sprite);
    }
}

void View::spritePass() {
    World& world = *world_;
    for (size_t i = 0; i < visibleCount_; ++i) {
        const int32_t index = visibleCells_[i];
        GameObject* thing = world.objectAt(Layer::Thing, index);
        GameObject* actor = world.objectAt(Layer::Actor, index);
        const int32_t ground = world.thingGround(index);
        const int32_t middleX = world.cellMiddleX(index);
        const int32_t middleZ = world.cellMiddleZ(index);
        if (thing != nullptr) {
            // Every thing must have a picture, whether or not it is drawn as a sprite.
            if (thinking_) {
                thing->currentImage();
            } else {
                thing->shownImage(thing->placement.x, thing->placement.z);
            }
            switch (thing->objectKind()) {
                case ObjectKind::Item:
                case ObjectKind::Weapon:
                case ObjectKind::Decoration:
                    // One object lies in every cell that holds its code: it is drawn, and faces the viewer,
                    // from this one.
                    addSprite(camera_, *thing, lyingPictureOf(*thing, middleX, middleZ), middleX, ground,
                              middleZ, index);
                    break;
                case ObjectKind::Monster:
                    addSprite(camera_, *thing, pictureOf(*thing), thing->placement.x, ground,
                              thing->placement.z, index);
                    break;
                default:
                    break;
            }
        }
        if (actor != nullptr && actor->objectKind() != ObjectKind::Cell) {
            if (actor->objectKind() == ObjectKind::Monster) {
                addSprite(camera_, *actor, pictureOf(*actor), actor->placement.x,
                          actor->placement.y + actor->height, actor->placement.z, index);
            } else if (actor->objectKind() == ObjectKind::Item) {
                addSprite(camera_, *actor, pictureOf(*actor), middleX, ground, middleZ, index);
            }
        }
    }

    // Projectiles in flight are drawn wherever they are. A shot's point is the middle of its picture, in
    // flight and where it bursts (it stands on no floor); the current frame's drawing offsets, in picture
    // pixels, move the picture from there.
    int32_t remaining = world.liveDynamicCount;
    for (int code = 0; code < World::kCodes - 1 && remaining > 0; ++code) {
        GameObject* object = world.object(static_cast<uint8_t>(code));
        if (object == nullptr || !object->hasFlag(ObjectFlag::InFlight)) {
            continue;
        }
        --remaining;
        const Placement& p = object->placement;
        const int32_t scale = object->scale;
        const Picture picture = pictureOf(*object);
        const int32_t foot = p.y + picture.height / 2 + int32_t{object->frameOffsetY} * scale;
        addSprite(camera_, *object, picture, p.x, foot, p.z, world.cellIndexAt(p.x, p.z),
                  int32_t{object->frameOffsetX} * scale);
    }
}

// ---- Coverage ----

void View::coverColumns() {
    const ViewRect& r = camera_.viewRect;
    uncovered_ = r.xmax - r.xmin + 1;
    firstOpen_ = std::max(r.xmin, 0);
    lastOpen_ = std::min(r.xmax, kColumns - 1);
    columnTable_.fill(0);
    for (int32_t c = firstOpen_; c <= lastOpen_; ++c) {
        columnTable_[static_cast<size_t>(c)] = 1;
    }
    if (root_ != 0) {
        coverSubtree(root_);
    }
}

void View::coverSubtree(uint16_t slot) {
    SortNode& n = node(slot);
    if (n.nearChild != 0) {
        coverSubtree(n.nearChild);
    }
    Face& face = *n.face;
    const auto hide = [&face] {
        face.faceFlags = static_cast<uint8_t>(face.faceFlags & ~FaceFlag::Visible);
        face.depth = 0;
    };
    if (uncovered_ < 1) {
        // Everything farther than this node is behind solid faces: neither it nor its far side is drawn.
        n.cut = 1;
        hide();
        return;
    }
    const ColumnSpan extent = face.screenExtent();
    const int32_t left = std::max(extent.left, firstOpen_);
    const int32_t right = std::min(extent.right, lastOpen_);
    hide();
    const int32_t from = std::max(left, 0);
    const int32_t to = std::min(right, kColumns - 1);
    if ((face.faceFlags & FaceFlag::Occludes) != 0) {
        for (int32_t c = from; c <= to; ++c) {
            int32_t& entry = columnTable_[static_cast<size_t>(c)];
            if (entry == 1) {
                face.faceFlags |= FaceFlag::Visible;
                entry = 0;
                --uncovered_;
            }
        }
        if (left <= firstOpen_) {
            firstOpen_ = right;
        }
        if (right >= lastOpen_) {
            lastOpen_ = left;
        }
    } else {
        for (int32_t c = from; c <= to; ++c) {
            if (columnTable_[static_cast<size_t>(c)] == 1) {
                // Seen through open columns, but it hides nothing behind it.
                face.faceFlags |= FaceFlag::Visible;
                break;
            }
        }
    }
    if (n.farChild != 0) {
        coverSubtree(n.farChild);
    }
}

// ---- Drawing and release ----

void View::drawSubtree(uint16_t slot, PolygonSink& sink) const {
    const SortNode& n = node(slot);
    if (n.cut == 0 && n.farChild != 0) {
        drawSubtree(n.farChild, sink);
    }
    if (n.face->visible()) {
        n.face->draw(sink);
    }
    if (n.nearChild != 0) {
        drawSubtree(n.nearChild, sink);
    }
}

void View::shellSortSprites() {
    const auto count = static_cast<std::ptrdiff_t>(sprites_.size());
    for (std::ptrdiff_t gap = count / 2; gap > 0; gap /= 2) {
        for (std::ptrdiff_t i = gap; i < count; ++i) {
            for (std::ptrdiff_t j = i - gap; j >= 0 && sprites_[static_cast<size_t>(j)]->depth <
                                                           sprites_[static_cast<size_t>(j + gap)]->depth;
                 j -= gap) {
                std::swap(sprites_[static_cast<size_t>(j)], sprites_[static_cast<size_t>(j + gap)]);
            }
        }
    }
}

void View::finishView(World& world, int32_t skip, PolygonSink& sink) {
    if (cameraLive_ && world.mapMode == 0 && skip == 0) {
        if (camera_.canvas != nullptr) {
            const ViewRect& r = camera_.viewRect;
            // The rasteriser draws up to and including the clip's last row and column. A clip one row
            // below the view would not fit a full-size view, whose last row the canvas clip cannot pass.
            camera_.canvas->SetClip(r.xmin, r.ymin, r.xmax, r.ymax);
            camera_.canvas->foreground = 0;
        }
        if (root_ != 0) {
            drawSubtree(root_, sink);
        }
        shellSortSprites();
        for (const auto& sprite : sprites_) {
            sprite->draw(sink);
        }
    }
    release();
    world.camera = nullptr;
}

void View::release() {
    // Sprites are the frame's own faces; the tree holds only level faces, which the world keeps.
    while (!sprites_.empty()) {
        sprites_.pop_back();
    }
    root_ = 0;
    poolUsed_ = 0;
    if (pool_ != nullptr) {
        SortNode* pool = pool_;
        pool_ = nullptr;
        poolOwner_->freeGame(pool);
    }
    cameraLive_ = false;
}

void View::clearView(World& world, const std::function<void()>& resetDepth) {
    world.mapMode = 0;
    if (lastCanvas_ != nullptr) {
        lastCanvas_->foreground = 0;
        lastCanvas_->FillRect(lastRect_.xmin, lastRect_.ymin, lastRect_.xmax, lastRect_.ymax);
    }
    if (resetDepth) {
        resetDepth();
    }
}

std::vector<const View::SortNode*> View::treeInOrder() const {
    std::vector<const SortNode*> out;
    if (pool_ == nullptr || root_ == 0) {
        return out;
    }
    // Iterative in-order walk: near subtree, node, far subtree.
    std::vector<uint16_t> stack;
    uint16_t current = root_;
    while (current != 0 || !stack.empty()) {
        while (current != 0) {
            stack.push_back(current);
            current = node(current).nearChild;
        }
        current = stack.back();
        stack.pop_back();
        out.push_back(&node(current));
        current = node(current).farChild;
    }
    return out;
}

}  // namespace ch
