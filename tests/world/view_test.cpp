/*
 * Tests for the view: the ray step tables, camera setup from view size and vertical shift, and the
 * render pipeline on small hand-written levels. Each ViewTest writes a resource archive and a
 * level text into a temp dir and builds a World. It then calls renderView, which traces rays,
 * projects faces and sorts them into a tree, and follows it with finishView, which draws into a
 * RecordingSink or, with a nonzero second argument, draws nothing. The tests check that each
 * finishView empties the sprites, clears the camera and returns the frame's block. backToFront and
 * collectSubtree walk the sort tree by slot to give the expected drawing order and the faces lying
 * beyond a cut.
 */
#include "world/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/command_word.h"
#include "formats/archive.h"
#include "graphics/shading.h"
#include "objects/door.h"
#include "objects/factory.h"
#include "objects/hazard_floor.h"
#include "objects/item.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "objects/projectile.h"
#include "objects/trigger.h"
#include "objects/weapon.h"
#include "support/level_pieces.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "world/faces.h"
#include "world/game_object.h"
#include "world/world.h"

namespace ch {
namespace {

// Declared ahead because RecordingSink::record calls it before its definition below.
bool drewQuad(const Face* face, const PolyQuad* quad);

// Remembers, in drawing order, which face drew each quad: faces hand over their own quad members, so the
// address tells. Sprites are gone after the frame, so the owner is looked up while drawing.
class RecordingSink final : public PolygonSink {
  public:
    // Besides recording the owner, keeps a copy of every textured quad so ShippedView can check
    // its corners against the view rectangle.
    void DrawTexturedQuad(const PolyQuad& quad, const TexQuad* /*texture*/, Image& /*image*/) override {
        record(quad);
        textured.push_back(quad);
    }
    // A flat quad whose first corner has y above zero counts as a floor, any other as a ceiling.
    void DrawFlatQuad(const PolyQuad& quad, Image& /*image*/) override {
        record(quad);
        (quad[0].y > 0 ? floors : ceilings) += 1;
    }
    // Faces searched for each quad's owner. Left empty, every quad is recorded with a null owner,
    // so tests that only need counts or the release of the frame leave it unset.
    std::vector<const Face*> candidates;
    // One entry per face, even when it drew a floor and a ceiling; null for a quad no face owns.
    std::vector<const Face*> drawn;
    // Depth of each sprite face, appended once per run of quads from that sprite, in drawing
    // order.
    std::vector<int16_t> spriteDepths;
    std::vector<bool> drawnSprite;  // parallel to drawn
    std::vector<PolyQuad> textured;
    // Counts every quad, including the second quad of a face that draws both a floor and a
    // ceiling.
    int quads = 0;
    int floors = 0;
    int ceilings = 0;

  private:
    // Finds the owner by a linear search of candidates and merges consecutive quads from one face
    // into one entry. For example, quads from faces A, A, B, A give drawn A, B, A.
    void record(const PolyQuad& quad) {
        ++quads;
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [&quad](const Face* f) { return drewQuad(f, &quad); });
        const Face* face = found != candidates.end() ? *found : nullptr;
        if (drawn.empty() || drawn.back() != face) {
            drawn.push_back(face);
            // The sprite flag is pushed together with the face so that drawnSprite stays index for
            // index with drawn.
            const bool sprite = face != nullptr && dynamic_cast<const SpriteFace*>(face) != nullptr;
            drawnSprite.push_back(sprite);
            if (sprite) {
                spriteDepths.push_back(face->depth);
            }
        }
    }
};

// Matches by address against each face kind's own quad member. A FloorFace owns two quads, so
// either one matches; a face of any other type never matches.
bool drewQuad(const Face* face, const PolyQuad* quad) {
    if (const auto* wall = dynamic_cast<const WallFace*>(face)) {
        return &wall->quad == quad;
    }
    if (const auto* door = dynamic_cast<const DoorFace*>(face)) {
        return &door->quad == quad;
    }
    if (const auto* floor = dynamic_cast<const FloorFace*>(face)) {
        return &floor->floorQuad == quad || &floor->ceilingQuad == quad;
    }
    if (const auto* sprite = dynamic_cast<const SpriteFace*>(face)) {
        return &sprite->quad == quad;
    }
    return false;
}

// The faces a back-to-front walk reaches, in that order: far subtree (unless cut), node, near subtree.
void backToFront(const View& view, uint16_t slot, std::vector<const Face*>& out) {
    // Slot 0 marks a missing child and ends the recursion.
    if (slot == 0) {
        return;
    }
    const View::SortNode& n = view.sortNode(slot);
    // A node with a nonzero cut leaves out its whole far subtree, the order the cut tests expect
    // finishView to follow.
    if (n.cut == 0) {
        backToFront(view, n.farChild, out);
    }
    // A face that stays in the tree but is no longer visible takes no place in the drawing order,
    // though its near subtree is still walked.
    if (n.face->visible()) {
        out.push_back(n.face);
    }
    backToFront(view, n.nearChild, out);
}

// Gathers every face under a slot, whatever its cut or visibility, to list the faces lying beyond
// a cut.
void collectSubtree(const View& view, uint16_t slot, std::set<const Face*>& out) {
    if (slot == 0) {
        return;
    }
    const View::SortNode& n = view.sortNode(slot);
    out.insert(n.face);
    collectSubtree(view, n.nearChild, out);
    collectSubtree(view, n.farChild, out);
}

// With a cell size of 1024, the main-axis step is 1024 << 16 = 67108864. Angle 0 steps only along
// z and angle 90 only along x, and the other axis takes the tangent scaled by the same factor.
TEST(RaySteps, MainAxisMovesOneCellAndTheOtherFollowsTheTruncatedTangent) {
    RayStepTable stepX{};
    RayStepTable stepZ{};
    buildRaySteps(1024, stepX, stepZ);
    struct Case {
        size_t angle;
        int32_t x;
        int32_t z;
    };
    // 45 and 225 land on either side of the diagonal because the angle is summed in single precision;
    // 210, 225 and 359 divide by a cosine shifted right while negative (rounded down, not toward zero).
    const Case cases[] = {{0, 0, 67108864},
                          {1, 1171456, 67108864},
                          {30, 38779904, 67108864},
                          {45, 67108864, 67115008},
                          {90, 67108864, 0},
                          {180, 0, -67108864},
                          {210, -38735872, -67108864},
                          {225, -67021824, -67108864},
                          {270, -67108864, 0},
                          {359, -1173504, 67108864}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(stepX[c.angle], c.x);
        EXPECT_EQ(stepZ[c.angle], c.z);
    }
    // With a cell size of 64 the main step is 64 << 16, and x[30] is 37871 * 64. The table for
    // 1024 holds 37871 * 1024 = 38779904 there, so the truncated tangent is a fixed per-unit value
    // times the cell size.
    RayStepTable smallX{};
    RayStepTable smallZ{};
    buildRaySteps(64, smallX, smallZ);
    EXPECT_EQ(smallZ[0], 64 << 16);
    EXPECT_EQ(smallX[30], 37871 * 64);
}

// Size 32 fills the 320 by 200 canvas, with centre (159, 99) and focal 4194304. Size 8 gives a 200
// by 50 rectangle at (60, 75)..(259, 124) and a quarter of that focal. The shift moves only cy,
// scaled by size / 32: 40 adds 40 at size 32 but only 10 at size 8 (99 becomes 109).
TEST(CameraSetup, ViewRectangleCentreAndFocalFollowTheViewSize) {
    const AngleTables angles;
    ViewSetup setup;
    setup.canvasWidth = 320;
    setup.canvasHeight = 200;
    setup.viewAngle = 90;
    struct Case {
        int16_t size;
        int32_t shift;
        ViewRect rect;
        int16_t cx;
        int16_t cy;
        int32_t focal;
    };
    const Case cases[] = {
        {32, 0, {0, 0, 319, 199}, 159, 99, 4194304},    {32, 40, {0, 0, 319, 199}, 159, 139, 4194304},
        {8, 0, {60, 75, 259, 124}, 159, 99, 1048576},   {8, 40, {60, 75, 259, 124}, 159, 109, 1048576},
        {8, -40, {60, 75, 259, 124}, 159, 89, 1048576},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " shift " << c.shift);
        setup.viewSize = c.size;
        const Camera camera = makeCamera(setup, c.shift, angles);
        EXPECT_EQ(camera.viewRect.xmin, c.rect.xmin);
        EXPECT_EQ(camera.viewRect.ymin, c.rect.ymin);
        EXPECT_EQ(camera.viewRect.xmax, c.rect.xmax);
        EXPECT_EQ(camera.viewRect.ymax, c.rect.ymax);
        EXPECT_EQ(camera.cx, c.cx);
        EXPECT_EQ(camera.cy, c.cy);
        EXPECT_EQ(camera.focal, c.focal);
        // focalShifted is the focal length without its low 15 bits: 128 at size 32 and 32 at size
        // 8.
        EXPECT_EQ(camera.focalShifted, c.focal >> 15);
        EXPECT_EQ(camera.sine, 32768);
        EXPECT_EQ(camera.cosine, 0);
    }
}

// Small hand-made levels: cell side 1024, rooms 1536 high, the eye 600 above the floor.
const std::string kObjects =
    "[Game Object]\n"
    "Sprite=PIC 0\n"
    ". 0 16 16 0 0 1536 PIC PIC SIDES SIDES\n"
    "L 12 16 16 -128 0 1664 PIC PIC SIDES SIDES 0 -10\n"
    "T 6 16 16 0 0\n"
    "P 4 0 16 0 0\n"
    "M 1 16 16 600 0 200 0 10 100 0 100 0 0 0 0 0 0 0 0 step hurt 0 0 0\n"
    "Flic=SIDES\n"
    "X 2 2 16 1536 0\n"
    "s 8 8 16 0 0 100 0 SIDES 5 SIDES\n"
    "Sprite=DOOR 256\n"
    "B 7 0 16 0 0 0 10 0\n";

// Each test gets its own temp dir, archive, shading tables and World, and a View and ViewSetup
// that persist across every render within that test.
class ViewTest : public ::testing::Test, protected test::LevelPieces {
  protected:
    test::TempDir dir;
    std::unique_ptr<ResourceArchive> archive;
    std::unique_ptr<ShadingTables> shading;
    std::unique_ptr<World> world;
    // Reused across frames, so each renderView here is paired with a finishView before the next
    // one.
    View view;
    ViewSetup setup;

    // Two picture names are converted from UTF-8 to Windows-1251 before being written into the
    // archive.
    void SetUp() override {
        WriteArchive(log, dir.file("res.dat"),
                     {{"PIC", test::gradientSprite(64, 64)},
                      {"SIDES", test::twoFrameFlic(64)},
                      {"DOOR", test::gradientSprite(64, 64)},
                      {utf8ToWindows1251("КПОТОЛОК3"), test::gradientSprite(64, 64)},
                      {utf8ToWindows1251("КПОЛ3"), test::gradientSprite(64, 64)},
                      {"KSTE2", test::twoFrameFlic(64)}});
        // The archive and shading tables are handed to World through services, so they must exist
        // before build() is called.
        archive = std::make_unique<ResourceArchive>(blocks, log, dir.file("res.dat"));
        shading = std::make_unique<ShadingTables>(blocks, log);
        services.archive = archive.get();
        services.shading = shading.get();
        setup.canvasWidth = 320;
        setup.canvasHeight = 200;
        // Size 32 makes the view rectangle fill the whole canvas, per the CameraSetup cases.
        setup.viewSize = 32;
    }
    void TearDown() override {
        // The world is destroyed first, since it was built with services pointing at this archive.
        world.reset();
        archive.reset();
    }
    // tmap and fcmap list the rows from the largest z down, as level files do.
    // objects: the definitions, kObjects unless given (their faces span 1024 units).
    void build(int width, int length, const std::string& tmap, const std::string& fcmap, int cellSide = 1024,
               const std::string& objects = kObjects) {
        // For build(5, 5, ...) this produces a Game Ini header with width 5, length 5 and cell
        // side 1024, followed by the definitions and then the two maps.
        const std::string text = "[Game Ini]\nLevel Width=" + std::to_string(width) +
                                 "\nLevel Length=" + std::to_string(length) +
                                 "\nCell Side=" + std::to_string(cellSide) + "\n" + objects + "[TMap]\n" +
                                 tmap + "[FCMap]\n" + fcmap;
        test::writeFile(dir.file("level.lv"), text);
        // A fresh World replaces any earlier one, and the level file is rewritten on every call.
        world = std::make_unique<World>(services, LevelObjectFactory{}, dir.file("level.lv"));
    }
    // Starts from the world's start placement, the player object 'M', and turns it to heading 0.
    Placement lookingNorth() const {
        Placement p = world->startPlacement;
        p.heading = 0;  // along +z
        return p;
    }
    // Sprites exist only between renderView and finishView, so this must be called inside that
    // window, before finishView empties them.
    std::vector<const Face*> allFaces() const {
        std::vector<const Face*> faces;
        for (const auto& list : world->faceLists) {
            for (const auto& face : list) {
                faces.push_back(face.get());
            }
        }
        for (const auto& sprite : view.sprites()) {
            faces.push_back(sprite.get());
        }
        return faces;
    }
    const Face* faceOf(int32_t column, int32_t row, const std::function<bool(const Face&)>& match) const {
        // cellIndex maps a column and row to the face list. The first match is returned, or null
        // if no face in the cell matches.
        for (const auto& face : world->faceLists[static_cast<size_t>(world->cellIndex(column, row))]) {
            if (match(*face)) {
                return face.get();
            }
        }
        return nullptr;
    }
};

// Seven empty FCMap rows: no raised floors or hazard cells.
const std::string kDots7 = ".......\n.......\n.......\n.......\n.......\n.......\n.......\n";

TEST_F(ViewTest, ALonePillarLetsRaysPassAndHidesOnlyThroughItsFaces) {
    build(7, 7,
          "XXXXXXX\n"
          "X.....X\n"
          "X.....X\n"
          "X..X..X\n"
          "X.....X\n"
          "X..M..X\n"
          "XXXXXXX\n",
          kDots7);
    view.renderView(*world, lookingNorth(), setup);
    // The viewer's cell is seen first: every ray starts there.
    ASSERT_FALSE(view.visibleCells().empty());
    // The viewer stands on the map's sixth line of seven, which becomes row 1 because the last
    // line is row 0.
    EXPECT_EQ(view.visibleCells()[0], world->cellIndex(3, 1));
    EXPECT_EQ(view.traceEntry(3, 3), View::kSeen) << "the pillar does not block";
    EXPECT_EQ(view.traceEntry(3, 4), View::kSeen) << "behind the pillar";
    EXPECT_EQ(view.traceEntry(3, 5), View::kSeen) << "behind the pillar";
    // The wall cell at (3, 6) has walls at (2, 6) and (4, 6) beside it, which makes it blocking
    // rather than merely seen.
    EXPECT_EQ(view.traceEntry(3, 6), View::kBlocking) << "a wall with walls on both sides";
    EXPECT_EQ(view.traceEntry(0, 6), View::kBlocking)
        << "a corner, whose outer neighbours are beyond the level";
    EXPECT_EQ(view.traceEntry(0, 0), View::kUnseen) << "behind the viewer";
    // A cell next to the viewer's own cell is classed even though it lies behind the viewer,
    // unlike the far corner (0, 0).
    EXPECT_EQ(view.traceEntry(3, 0), View::kBlocking) << "behind the viewer but next to its cell";

    const Face* pillarFront = faceOf(3, 3, [](const Face& f) {
        // The pillar's front face is the constant-z face at its near edge, z 3072, facing the
        // viewer.
        return f.orientation == FaceOrientation::ConstantZ && f.centreZ == 3 * 1024;
    });
    const Face* hiddenFloor =
        faceOf(3, 4, [](const Face& f) { return f.orientation == FaceOrientation::Horizontal; });
    ASSERT_NE(pillarFront, nullptr);
    ASSERT_NE(hiddenFloor, nullptr);
    EXPECT_TRUE(pillarFront->visible());
    EXPECT_NE(pillarFront->faceFlags & FaceFlag::Occludes, 0);
    // The floor right behind the pillar was projected and sorted, then found behind it by the column pass.
    const auto inTree = view.treeInOrder();
    const auto holds = [&](const Face* f) {
        return std::any_of(inTree.begin(), inTree.end(),
                           [f](const View::SortNode* n) { return n->face == f; });
    };
    EXPECT_TRUE(holds(pillarFront));
    EXPECT_TRUE(holds(hiddenFloor));
    EXPECT_FALSE(hiddenFloor->visible());
    RecordingSink sink;
    // Ends the frame so that its block and camera are released before TearDown.
    view.finishView(*world, 0, sink);
}

// The largest level, open and full of lone pillars (which let rays pass): more faces are in sight than the
// sort tree's usual 1999 nodes, and none is left out, down to the floor at the far end straight ahead.
TEST_F(ViewTest, AWideOpenLevelSortsEveryFaceInSight) {
    std::string objects = kObjects;
    // Each definition prefix is found, and the two characters after it, its next "16", become "8".
    // For example, "X 2 2 16 1536 0" becomes "X 2 2 8 1536 0".
    for (const char* definition : {". 0 16 ", "X 2 2 "}) {  // faces spanning cells of 512
        const size_t at = objects.find(definition) + std::string(definition).size();
        objects.replace(at, 2, "8");
    }
    std::string tmap;
    for (int row = 63; row >= 0; --row) {
        std::string line(64, '.');
        for (int column = 0; column < 64; ++column) {
            const bool border = row == 0 || row == 63 || column == 0 || column == 63;
            // Pillars stand at every row and column equal to 2 modulo 4, except in column 30, the
            // viewer's column, which keeps the line straight ahead clear to row 62.
            const bool pillar = row % 4 == 2 && column % 4 == 2 && column != 30;
            line[static_cast<size_t>(column)] = border || pillar ? 'X' : '.';
        }
        // Row 1 is written second to last, since the loop emits rows from 63 down, which puts the
        // player just inside the south border.
        line[30] = row == 1 ? 'M' : line[30];
        tmap += line + "\n";
    }
    std::string fcmap;
    for (int row = 0; row < 64; ++row) {
        fcmap += std::string(64, '.') + "\n";
    }
    build(64, 64, tmap, fcmap, 512, objects);
    view.renderView(*world, lookingNorth(), setup);
    const auto inTree = view.treeInOrder();
    // The tree holds more nodes than the pool's usual size, so sorting continued past kPoolNodes
    // instead of dropping faces.
    EXPECT_GT(inTree.size(), View::kPoolNodes);
    const Face* farFloor =
        faceOf(30, 62, [](const Face& f) { return f.orientation == FaceOrientation::Horizontal; });
    ASSERT_NE(farFloor, nullptr);
    EXPECT_TRUE(std::any_of(inTree.begin(), inTree.end(),
                            [farFloor](const View::SortNode* n) { return n->face == farFloor; }));
    RecordingSink sink;
    view.finishView(*world, 0, sink);
}

TEST_F(ViewTest, ShortRaysVisitTheBlockAroundTheViewerFirst) {
    build(7, 7,
          "XXXXXXX\n"
          "X.....X\n"
          "X.....X\n"
          "X.....X\n"
          "X.....X\n"
          "X..M..X\n"
          "XXXXXXX\n",
          kDots7);
    // Caps each ray at three steps, so cells farther out stay unseen.
    services.view.maxLenTrace = 3;
    view.renderView(*world, lookingNorth(), setup);
    ASSERT_GE(view.visibleCells().size(), 9u);
    // The block of nine cells around the viewer at (3, 1) is listed first. It starts at (2, 0),
    // and the viewer's own cell comes fifth, at index 4.
    EXPECT_EQ(view.visibleCells()[0], world->cellIndex(2, 0));
    EXPECT_EQ(view.visibleCells()[4], world->cellIndex(3, 1));
    EXPECT_EQ(view.traceEntry(3, 5), View::kUnseen) << "beyond three steps";
    RecordingSink sink;
    view.finishView(*world, 0, sink);
}

TEST_F(ViewTest, FullCoverageCutsTheTreeAndFartherFacesAreNeitherKeptNorDrawn) {
    build(7, 7,
          "XXXXXXX\n"
          "X.....X\n"
          "X.....X\n"
          "X..X..X\n"
          "X.....X\n"
          "X..M..X\n"
          "XXXXXXX\n",
          kDots7);
    // Close in front of the pillar, its face fills every column; the cells behind it are still seen.
    Placement close = lookingNorth();
    // z 2872 is 200 units short of the pillar's front face at z 3072, so that face spans the whole
    // view.
    close.z = 3 * 1024 - 200;
    view.renderView(*world, close, setup);
    EXPECT_EQ(view.traceEntry(3, 5), View::kSeen);
    // Zero uncovered columns means occluding faces covered every screen column.
    EXPECT_EQ(view.uncoveredColumns(), 0);

    std::set<const Face*> skipped;
    int cuts = 0;
    for (const View::SortNode* n : view.treeInOrder()) {
        // A cut node's face was found hidden and given depth 0. Everything in its far subtree is
        // recorded, so the drawing can be checked to leave all of it out.
        if (n->cut != 0) {
            ++cuts;
            EXPECT_FALSE(n->face->visible());
            EXPECT_EQ(n->face->depth, 0);
            collectSubtree(view, n->farChild, skipped);
        }
    }
    ASSERT_GT(cuts, 0);

    std::vector<const Face*> expected;
    backToFront(view, view.treeRoot(), expected);
    RecordingSink sink;
    sink.candidates = allFaces();
    view.finishView(*world, 0, sink);
    const std::vector<const Face*>& drawn = sink.drawn;
    // finishView must draw exactly the back-to-front walk, with the cut subtrees left out.
    EXPECT_EQ(drawn, expected);
    for (const Face* face : drawn) {
        EXPECT_EQ(skipped.count(face), 0u) << "a face beyond a cut was drawn";
    }
}

TEST_F(ViewTest, ADoorCoversNoColumnsAndWhatLiesBehindIsDrawnFirst) {
    build(5, 5,
          "XXXXX\n"
          "X...X\n"
          "XXPXX\n"
          "X.M.X\n"
          "XXXXX\n",
          ".....\n.....\n.....\n.....\n.....\n");
    view.renderView(*world, lookingNorth(), setup);
    const Face* door =
        faceOf(2, 2, [](const Face& f) { return f.orientation == FaceOrientation::DepthOnly; });
    const Face* farWall = faceOf(2, 4, [](const Face& f) {
        return f.orientation == FaceOrientation::ConstantZ && f.centreZ == 4 * 1024;
    });
    ASSERT_NE(door, nullptr);
    ASSERT_NE(farWall, nullptr);
    EXPECT_EQ(view.traceEntry(2, 3), View::kSeen);
    EXPECT_TRUE(door->visible());
    // Since the door does not occlude, the columns behind it stay open, which keeps the far wall
    // visible.
    EXPECT_EQ(door->faceFlags & FaceFlag::Occludes, 0);
    EXPECT_TRUE(farWall->visible()) << "its columns are all behind the door";

    RecordingSink sink;
    sink.candidates = allFaces();
    view.finishView(*world, 0, sink);
    const std::vector<const Face*>& drawn = sink.drawn;
    const auto doorAt = std::find(drawn.begin(), drawn.end(), door);
    const auto wallAt = std::find(drawn.begin(), drawn.end(), farWall);
    ASSERT_NE(doorAt, drawn.end());
    ASSERT_NE(wallAt, drawn.end());
    // The far wall comes earlier in drawing order than the door, so the door is painted over it.
    EXPECT_LT(wallAt - drawn.begin(), doorAt - drawn.begin());
}

// A breakable door in a wall hides the room behind it until a shot breaks it; then the rays pass its cell
// and its emptied picture is drawn see-through.
TEST_F(ViewTest, ABrokenDoorShowsTheRoomBehindIt) {
    build(5, 5,
          "XXXXX\n"
          "X...X\n"
          "XXBXX\n"
          "X.M.X\n"
          "XXXXX\n",
          ".....\n.....\n.....\n.....\n.....\n");
    auto& door = dynamic_cast<DoorObject&>(*world->object('B'));
    RecordingSink sink;
    view.renderView(*world, lookingNorth(), setup);
    // Unbroken, the door cell blocks rays like a wall, so the room behind it at (2, 3) is never
    // reached.
    EXPECT_EQ(view.traceEntry(2, 2), View::kBlocking) << "a closed door between walls";
    EXPECT_EQ(view.traceEntry(2, 3), View::kUnseen);
    view.finishView(*world, 0, sink);

    uint32_t hit = Command::Hit;
    // act takes the command by reference, hence the named variable.
    door.act(hit, nullptr);
    ASSERT_EQ(door.doorState, DoorState::Broken);
    view.renderView(*world, lookingNorth(), setup);
    // Once broken, the door cell lets rays pass, so its cell and the room behind it are seen.
    EXPECT_EQ(view.traceEntry(2, 2), View::kSeen);
    EXPECT_EQ(view.traceEntry(2, 3), View::kSeen) << "the room behind";
    const Face* leaf =
        faceOf(2, 2, [](const Face& f) { return f.orientation == FaceOrientation::DepthOnly; });
    const Face* farWall = faceOf(2, 4, [](const Face& f) {
        return f.orientation == FaceOrientation::ConstantZ && f.centreZ == 4 * 1024;
    });
    ASSERT_NE(leaf, nullptr);
    ASSERT_NE(farWall, nullptr);
    EXPECT_TRUE(farWall->visible());
    // The leaf's image is read through DoorFace because the face was selected as the depth-only
    // face of the door's cell.
    const Image& picture = *static_cast<const DoorFace*>(leaf)->image;
    EXPECT_EQ(picture.scrollStep, picture.scrollSteps) << "the whole picture has dropped away";
    EXPECT_NE(picture.flags & ImageDrawFlag::Transparent, 0) << "and what is left of it is see-through";
    view.finishView(*world, 0, sink);
}

// A shot stands on no floor: the middle of its picture is its point, in flight and where it bursts, and
// its flic frame's drawing offsets move the picture from there by that many picture pixels.
TEST_F(ViewTest, AShotIsDrawnRoundItsPointMovedByItsFrameOffsets) {
    build(5, 7,
          "XXXXX\n"
          "X...X\n"
          "X...X\n"
          "X...X\n"
          "X...X\n"
          "X.M.X\n"
          "XXXXX\n",
          ".....\n.....\n.....\n.....\n.....\n.....\n.....\n");
    auto& prototype = dynamic_cast<ProjectileObject&>(*world->object('s'));
    // The prototype stays in the map, while the clone takes a free object code and is the one that
    // flies.
    ProjectileObject* shot = prototype.cloneIntoFreeCode(*world);
    ASSERT_NE(shot, nullptr);
    Placement record = lookingNorth();
    // Moving the shot by 3072 along z puts it three cells ahead at the eye's height, so its
    // picture centres on (cx, cy).
    record.z += 3 * 1024;  // at the eyes' height, three cells straight ahead
    shot->launch(record, services.player);
    const struct { int16_t offsetX, offsetY; } cases[] = {{0, 0}, {0, 8}, {-6, -4}};
    RecordingSink sink;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offsets " << c.offsetX << ", " << c.offsetY);
        shot->frameOffsetX = c.offsetX;
        shot->frameOffsetY = c.offsetY;
        view.renderView(*world, lookingNorth(), setup);
        ASSERT_EQ(view.sprites().size(), 1u);
        const PolyQuad& quad = view.sprites()[0]->quad;
        const Camera& camera = *view.camera();
        // At size 32 the focal length is 4194304, so k is 1365. The whole picture, 64 pixels at 16
        // units each, spans (1024 * 1365) >> 15 = 42 screen pixels. An offsetY of 8 moves it by (8
        // * 16 * 1365) >> 15 = 5.
        const int32_t k = camera.focal / (3 * 1024);
        EXPECT_NEAR((quad[0].y + quad[2].y) / 2, camera.cy + ((c.offsetY * 16 * k) >> 15), 1);
        EXPECT_NEAR((quad[0].x + quad[1].x) / 2, camera.cx + ((c.offsetX * 16 * k) >> 15), 1);
        EXPECT_NEAR(quad[2].y - quad[0].y, (1024 * k) >> 15, 1) << "the whole picture, 64 pixels of 16";
        // Skip 1 draws nothing but still releases the frame before the next case renders.
        view.finishView(*world, 1, sink);
    }
}

TEST_F(ViewTest, ItemsStandOnTheirCellCentreAndSkipReleasesTheFrame) {
    build(5, 5,
          "XXXXX\n"
          "X.T.X\n"
          "X..TX\n"
          "X.M.X\n"
          "XXXXX\n",
          ".....\n.....\n...L.\n.....\n.....\n");
    // 'T' appears twice in the thing map but is one object, so its placement reflects only one of
    // the two cells.
    const GameObject* decoration = world->object('T');
    ASSERT_NE(decoration, nullptr);
    // One object lies in two cells, (3, 2) on the hazard floor and (2, 3): the level build lays it in the
    // middle of the later one, on its floor; each cell's sprite still stands on its own floor.
    const Placement laid = decoration->placement;
    EXPECT_EQ(laid.x, 2 * 1024 + 512);
    EXPECT_EQ(laid.y, -5);
    EXPECT_EQ(laid.z, 3 * 1024 + 512);
    // Cell (3, 2) carries the 'L' floor from the FCMap, which gives its ground 5128.
    EXPECT_EQ(world->thingGround(world->cellIndex(3, 2)), 5000 + 128)
        << "5000 below the zero level, minus the floor height";
    EXPECT_EQ(world->thingGround(world->cellIndex(2, 3)), -5);
    // The counts below show one extra block held while a frame is open and returned by finishView.
    const int32_t liveBefore = blocks.liveBlocks();
    RecordingSink sink;
    for (int tick = 0; tick < 2; ++tick) {
        view.renderView(*world, lookingNorth(), setup);
        ASSERT_NE(view.camera(), nullptr);
        EXPECT_EQ(world->camera, view.camera());
        // holdsPool is checked while the frame's block is counted as live.
        EXPECT_TRUE(view.holdsPool());
        EXPECT_EQ(blocks.liveBlocks(), liveBefore + 1);
        EXPECT_FALSE(view.sprites().empty());
        view.finishView(*world, 1, sink);
        // The sink's quad count is still zero after both ticks, since each tick skips drawing.
        EXPECT_EQ(sink.quads, 0) << "skipped frames draw nothing";
        EXPECT_EQ(blocks.liveBlocks(), liveBefore);
        EXPECT_TRUE(view.sprites().empty());
        EXPECT_EQ(view.camera(), nullptr);
        EXPECT_EQ(world->camera, nullptr);
    }
    // Drawing moved nothing: the thing still lies where the level build laid it.
    EXPECT_EQ(decoration->placement.x, laid.x);
    EXPECT_EQ(decoration->placement.y, laid.y);
    EXPECT_EQ(decoration->placement.z, laid.z);

    // A view that only looks draws the same sprites.
    view.renderView(*world, lookingNorth(), setup);
    const size_t thinkingSprites = view.sprites().size();
    view.finishView(*world, 1, sink);
    // This render path yields as many sprites as the thinking render, which confirms that it sets
    // up the same sprites.
    view.renderViewWithoutThinking(*world, lookingNorth(), setup);
    EXPECT_EQ(view.sprites().size(), thinkingSprites);
    view.finishView(*world, 1, sink);

    // A drawn frame draws the sprites after the level's faces, deepest first.
    view.renderView(*world, lookingNorth(), setup);
    const size_t spriteCount = view.sprites().size();
    ASSERT_GT(spriteCount, 0u);
    sink.candidates = allFaces();
    view.finishView(*world, 0, sink);
    EXPECT_EQ(std::count(sink.drawn.begin(), sink.drawn.end(), nullptr), 0);
    EXPECT_EQ(sink.spriteDepths.size(), spriteCount);
    // Reading the depths backwards must be ascending, so in drawing order each sprite is at most
    // as deep as the one before it.
    EXPECT_TRUE(std::is_sorted(sink.spriteDepths.rbegin(), sink.spriteDepths.rend()));
    ASSERT_GE(sink.drawn.size(), spriteCount);
    // The last spriteCount entries of drawn must all be sprites, because sprites follow every tree
    // face.
    for (size_t i = sink.drawn.size() - spriteCount; i < sink.drawn.size(); ++i) {
        EXPECT_TRUE(sink.drawnSprite[i]) << "sprites come last";
    }
    EXPECT_EQ(blocks.liveBlocks(), liveBefore);
}

// The shipped levels from the player's start: walls, floors and ceilings drawn back to front, nothing
// outside the view rectangle, and every block returned.
class ShippedView : public ::testing::Test, protected test::LevelPieces {};

TEST_F(ShippedView, ShippedLevelsRenderFromTheStart) {
    // CH_BUILT_DATA_DIR names the build's data folder that holds ch.dat and the .lv files.
    const std::string data = std::string(CH_BUILT_DATA_DIR) + "/";
    for (const std::string level : {"level1", "test"}) {
        for (const int16_t size : {int16_t{32}, int16_t{16}}) {
            SCOPED_TRACE(level + " size " + std::to_string(size));
            // A new archive and shading tables are built for each level and size, and ReleaseAll
            // runs after the World is gone.
            ResourceArchive archive(blocks, log, data + "ch.dat");
            ShadingTables shading(blocks, log);
            services.archive = &archive;
            services.shading = &shading;
            {
                World world(services, LevelObjectFactory{}, data + level + ".lv");
                View view;
                ViewSetup setup;
                setup.canvasWidth = 320;
                setup.canvasHeight = 200;
                setup.viewSize = size;
                // The baseline is taken after the World is built, so only blocks taken by the
                // frame are measured.
                const int32_t liveBefore = blocks.liveBlocks();
                view.renderView(world, world.startPlacement, setup);
                const ViewRect rect = view.camera()->viewRect;
                RecordingSink sink;
                for (const auto& list : world.faceLists) {
                    for (const auto& face : list) {
                        sink.candidates.push_back(face.get());
                    }
                }
                for (const auto& sprite : view.sprites()) {
                    sink.candidates.push_back(sprite.get());
                }
                std::vector<const Face*> expected;
                backToFront(view, view.treeRoot(), expected);
                view.finishView(world, 0, sink);
                EXPECT_EQ(blocks.liveBlocks(), liveBefore);

                EXPECT_GT(sink.textured.size(), 3u) << "walls";
                EXPECT_GT(sink.floors, 0);
                EXPECT_GT(sink.ceilings, 0);
                std::vector<const Face*> drawnTree;
                // Sprites are drawn after the tree and are not part of backToFront, so only the
                // tree faces are compared.
                for (size_t i = 0; i < sink.drawn.size(); ++i) {
                    if (!sink.drawnSprite[i]) {
                        drawnTree.push_back(sink.drawn[i]);
                    }
                }
                EXPECT_EQ(drawnTree, expected);
                for (const PolyQuad& quad : sink.textured) {
                    // Each textured quad must overlap the view rectangle horizontally: its
                    // leftmost corner no farther right than xmax and its rightmost no farther left
                    // than xmin.
                    const auto [low, high] = std::minmax({quad[0].x, quad[1].x, quad[2].x, quad[3].x});
                    EXPECT_LE(low, rect.xmax);
                    EXPECT_GE(high, rect.xmin);
                }
            }
            archive.ReleaseAll();
        }
    }
}

}  // namespace
}  // namespace ch
