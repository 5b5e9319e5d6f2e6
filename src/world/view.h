// The 3D view of one tick: which cells can be seen (a fan of rays over the cell grid), which of their faces
// are in view, their back-to-front order (a tree split by the faces' planes), which of them are hidden behind
// solid ones (a front-to-back pass over the screen columns), and the sprites of the objects in the seen
// cells. renderView builds a frame, finishView draws and releases it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "render/camera.h"

namespace ch {

class AngleTables;
class BlockAllocator;
class Face;
class GameObject;
struct Image;
class PolygonSink;
class SpriteFace;
class World;
struct Placement;

// One 16.16 step per whole trace degree; a ray moves exactly one cell side per step along its main axis.
using RayStepTable = std::array<int32_t, 360>;

// Fills the step tables for cells of the given side. Trace angle i points along (sin i, cos i) in (x, z).
void buildRaySteps(int32_t side, RayStepTable& stepX, RayStepTable& stepZ);

// The part of a canvas of w x h that a view of the given size (in 32nds) draws on, centred.
ViewRect viewRectFor(int32_t w, int32_t h, int32_t size);

// The projection state of a frame made from the setup: view rectangle, screen centre (moved down by the
// horizon shift), viewer, sine and cosine of the view angle, and the focal factor. Applies the view
// rectangle as the canvas's clip rectangle when the setup has a canvas.
Camera makeCamera(const ViewSetup& setup, int32_t horizonShift, const AngleTables& angles);

// The per-frame visibility and drawing state. The game context owns one; renderView and finishView use it
// once per tick.
class View {
  public:
    static constexpr int32_t kGridSide = 64;  // the trace grid spans the largest level
    static constexpr size_t kMaxVisibleCells = 4096;
    static constexpr size_t kPoolBytes = 32000;
    static constexpr size_t kMaxSprites = 2000;
    static constexpr int32_t kColumns = 1300;
    static constexpr int32_t kRayCount = 150;

    // Trace grid entries.
    static constexpr uint8_t kUnseen = 0;
    static constexpr uint8_t kSeen = 1;
    static constexpr uint8_t kBlocking = 2;

    // A node of the sort tree. Children are slot numbers in the pool; slot 0 is never handed out and stands
    // for "no child", which keeps a node at 16 bytes so that the 32000-byte pool holds 1999 of them.
    struct SortNode {
        int16_t cut = 0;  // set when the coverage pass found every column covered before this node
        uint16_t nearChild = 0;
        uint16_t farChild = 0;
        Face* face = nullptr;
    };
    static constexpr size_t kPoolNodes = kPoolBytes / sizeof(SortNode) - 1;
    static constexpr size_t kMostPoolNodes = 65535;  // every 16-bit slot number but 0

    View() = default;
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Builds the frame for the viewpoint (x, y, z and heading are read). horizonShift moves the screen
    // centre down by that many lines at full view size. Fills the setup's per-frame fields and points the
    // world's camera at this frame's camera until finishView.
    //
    // This view drives the logic: asking an object for its picture is what makes an idle monster think
    // (and a busy one think again). So the level's view is built exactly once every tick, after the timed
    // actions, on ticks that are not drawn too; a second build in a tick, or a skipped one, changes the game.
    // Besides what its objects do when asked, it writes nothing into the world but the camera pointer.
    void renderView(World& world, const Placement& viewpoint, ViewSetup& setup, int32_t horizonShift = 0);
    // Builds a frame as renderView does, but only looks: every object shows the picture it has, and
    // nothing thinks, steps or moves. For any other drawing of the level (a map, a tool's extra frames).
    void renderViewWithoutThinking(World& world, const Placement& viewpoint, ViewSetup& setup,
                                   int32_t horizonShift = 0);
    // Draws the frame (unless skip is non-zero or the world is in map mode) and releases it.
    void finishView(World& world, int32_t skip, PolygonSink& sink);
    // Leaves map mode: the last frame's view rectangle is filled with colour 0 and resetDepth is called so
    // that the rasteriser's depth buffer is cleared.
    void clearView(World& world, const std::function<void()>& resetDepth);

    // The camera of the frame being built or drawn; none between frames.
    const Camera* camera() const { return cameraLive_ ? &camera_ : nullptr; }
    uint8_t traceEntry(int32_t column, int32_t row) const;
    std::span<const int32_t> visibleCells() const { return {visibleCells_.data(), visibleCount_}; }
    std::span<const std::unique_ptr<SpriteFace>> sprites() const { return sprites_; }
    int32_t uncoveredColumns() const { return uncovered_; }
    // The nodes of the frame's tree, front to back (near subtree, node, far subtree), including cut ones.
    std::vector<const SortNode*> treeInOrder() const;
    // The tree's root slot (0 when empty) and the node at a slot, for looking at the frame's order.
    uint16_t treeRoot() const { return root_; }
    const SortNode& sortNode(uint16_t slot) const { return pool_[slot]; }
    // True while the frame holds its node pool.
    bool holdsPool() const { return pool_ != nullptr; }

  private:
    // The cells of the level that the trace grid covers.
    bool inArea(int32_t column, int32_t row) const {
        return column >= 0 && row >= 0 && column < areaColumns_ && row < areaRows_;
    }
    uint8_t& grid(int32_t column, int32_t row) {
        return traceGrid_[static_cast<size_t>(column + kGridSide * row)];
    }
    bool blocksSight(int32_t column, int32_t row) const;
    void markCell(int32_t column, int32_t row);
    struct CellPos {
        int32_t column = 0;
        int32_t row = 0;
        bool operator==(const CellPos&) const = default;
    };
    CellPos castRay(int32_t angle, CellPos start);
    void walkStraight(CellPos from, CellPos to);
    void walkCells(CellPos from, CellPos to);
    void findVisibleCells(int32_t viewerX, int32_t viewerZ);

    void collectFaces();
    void insertFace(Face* face);
    void build(World& world, const Placement& viewpoint, ViewSetup& setup, int32_t horizonShift,
               bool thinking);
    // A sprite's picture and how tall it stands.
    struct Picture {
        Image* image = nullptr;
        int32_t height = 0;
    };
    // The picture of an object drawn where it is, and of a thing lying in the cell whose middle is (x, z).
    Picture pictureOf(GameObject& object);
    Picture lyingPictureOf(GameObject& thing, int32_t x, int32_t z);
    void addSprite(const Camera& camera, GameObject& object, Picture picture, int32_t x, int32_t y, int32_t z,
                   int32_t cell, int32_t lateralShift = 0);
    void spritePass();
    void coverColumns();
    void coverSubtree(uint16_t slot);
    void drawSubtree(uint16_t slot, PolygonSink& sink) const;
    void shellSortSprites();
    void release();

    SortNode& node(uint16_t slot) const { return pool_[slot]; }

    // Level being viewed, for the passes of renderView.
    World* world_ = nullptr;
    bool thinking_ = true;  // the frame is the tick's view, not a look
    int32_t areaColumns_ = 0;
    int32_t areaRows_ = 0;
    int32_t maxLenTrace_ = 64;

    std::array<uint8_t, kGridSide * kGridSide> traceGrid_{};
    std::array<int32_t, kMaxVisibleCells> visibleCells_{};
    size_t visibleCount_ = 0;

    Camera camera_{};
    bool cameraLive_ = false;
    ViewRect lastRect_{};
    ScreenCanvas* lastCanvas_ = nullptr;

    BlockAllocator* poolOwner_ = nullptr;
    SortNode* pool_ = nullptr;
    size_t poolNodes_ = kPoolNodes;  // the nodes this frame's pool holds
    // Per node: the plane it sorts by, and the last node of the run on that plane below it on each side,
    // where known (0: not yet).
    struct RunEnds {
        int64_t plane = 0;
        uint16_t nearEnd = 0;
        uint16_t farEnd = 0;
    };
    std::vector<RunEnds> runEnds_;
    size_t poolUsed_ = 0;  // slots handed out; slot 0 stays unused
    uint16_t root_ = 0;
    int32_t sortX_ = 0;
    int32_t sortY_ = 0;
    int32_t sortZ_ = 0;

    // The visible faces of the two passes in insertion order; kept between frames so that a frame
    // allocates nothing once the largest scene has been seen.
    std::vector<Face*> candidates_;
    std::vector<int16_t> depthScratch_;

    std::vector<std::unique_ptr<SpriteFace>> sprites_;

    std::array<int32_t, kColumns> columnTable_{};
    int32_t uncovered_ = 0;
    int32_t firstOpen_ = 0;
    int32_t lastOpen_ = 0;
};

}  // namespace ch
