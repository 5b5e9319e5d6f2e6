/*
 * Tests the faces the renderer builds from level cells. Wall, door, floor and sprite faces are
 * projected through a hand-built camera and drawn into a sink that records each rasteriser call.
 * geometryPass turns one grid cell and its neighbours into a list of faces, which describe
 * flattens into comparable text. The fixture makes pictures, flics and game objects in memory and
 * names each picture so expectations can refer to it. Expected numbers are worked by hand from the
 * camera's focal length.
 */
#include "world/faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/messages.h"
#include "base/timed_actions.h"
#include "formats/flic.h"
#include "graphics/angles.h"
#include "graphics/frame_buffer.h"
#include "objects/decorations.h"
#include "pixels/image.h"
#include "sound/sound_clip.h"
#include "support/errors.h"
#include "support/level_pieces.h"
#include "world/cell_object.h"
#include "world/definition_line.h"
#include "world/game_state.h"
#include "world/services.h"
#include "world/world.h"

namespace ch {
namespace {

// The cell side every TestGrid reports. The geometry tests pass column * kSide and row * kSide as
// the cell's world corner.
constexpr int32_t kSide = 256;

// Prints each vertex as (x,y,depth), so one string comparison checks a whole quad.
std::string quadText(const PolyQuad& q) {
    std::ostringstream out;
    for (const PolyVertex& v : q) {
        out << "(" << v.x << "," << v.y << "," << v.depth << ")";
    }
    return out.str();
}

// Prints each texture coordinate as (u,v), in the order the face gives them.
std::string texText(const TexQuad& t) {
    std::ostringstream out;
    for (const TexCoord& c : t) {
        out << "(" << c.u << "," << c.v << ")";
    }
    return out.str();
}

// Records the rasteriser calls the faces make.
class RecordingSink : public PolygonSink {
  public:
    struct Call {
        std::string operation;
        std::string quad;
        // Empty for flat quads and for textured quads drawn without coordinates, as sprites are.
        std::optional<std::string> texture;
        // Used only to compare identities with the fixture's pictures; never dereferenced here.
        Image* image = nullptr;
    };

    void DrawTexturedQuad(const PolyQuad& quad, const TexQuad* texture, Image& image) override {
        calls.push_back({"textured", quadText(quad),
                         texture != nullptr ? std::optional<std::string>(texText(*texture)) : std::nullopt,
                         &image});
    }
    void DrawFlatQuad(const PolyQuad& quad, Image& image) override {
        calls.push_back({"flat", quadText(quad), std::nullopt, &image});
    }

    std::vector<Call> calls;
};

// A level grid given as map rows (row 0 has the lowest z); '.' in the thing map is an empty cell.
class TestGrid : public CellGrid {
  public:
    TestGrid(const ErrorLog& log, std::vector<std::string> things, std::vector<std::string> floors)
        : log_(log), things_(std::move(things)), floors_(std::move(floors)) {}

    int32_t cellSide() const override { return kSide; }
    // Out-of-range columns and rows clamp to the border, so a neighbour beyond the edge is the
    // edge cell itself. With three columns, column -1 in row 0 gives index 0.
    int32_t cellIndex(int32_t column, int32_t row) const override {
        column = std::clamp<int32_t>(column, 0, width() - 1);
        row = std::clamp<int32_t>(row, 0, static_cast<int32_t>(things_.size()) - 1);
        return column + row * width();
    }
    // Codes missing from objects, such as '.', give nullptr.
    GameObject* objectAt(int layer, int32_t index) const override {
        const auto found = objects.find(static_cast<char>(codeAt(layer, index)));
        return found != objects.end() ? found->second : nullptr;
    }
    // Inverts cellIndex: index 4 in a 3-wide grid is row 1, column 1. Layer::Thing reads the thing
    // rows and any other layer the floor rows, so both maps need the thing map's width and at
    // least its row count.
    uint8_t codeAt(int layer, int32_t index) const override {
        const auto& rows = layer == Layer::Thing ? things_ : floors_;
        return static_cast<uint8_t>(
            rows[static_cast<size_t>(index / width())][static_cast<size_t>(index % width())]);
    }
    const ErrorLog& log() const override { return log_; }

    // Filled by each test after construction. The map characters are the keys; the objects are not
    // owned.
    std::map<char, GameObject*> objects;

  private:
    // The first thing row sets the width for both layers.
    int32_t width() const { return static_cast<int32_t>(things_[0].size()); }

    const ErrorLog& log_;
    std::vector<std::string> things_;
    std::vector<std::string> floors_;
};

class FacesTest : public ::testing::Test, protected test::LevelPieces {
  protected:
    ~FacesTest() override {
        // Objects go first, while the pictures and flics they point at still exist.
        objects.clear();
        for (Flic* flic : flics) {
            FreeFlic(blocks, flic);
        }
        for (Image* image : images) {
            FreeImage(blocks, image);
        }
    }

    // Only records a name. The image is not added to images, so the destructor's image loop does
    // not free it.
    Image* picture(const std::string& name, int16_t w, int16_t h) {
        Image* image = CreateImage(blocks, w, h, 0);
        names[image] = name;
        return image;
    }
    Image* ownedPicture(const std::string& name, int16_t w, int16_t h) {
        images.push_back(picture(name, w, h));
        return images.back();
    }
    Flic* twoFrames(const std::string& name, int16_t w) {
        Flic* flic = NewFlic(2);
        flic->framesPerDirection = 2;
        // Frame heights 40 and 41 differ, so a step's last row shows which frame it used: rows
        // 0..40 means frame 1.
        flic->frames[0].image = picture(name + "0", w, 40);
        flic->frames[1].image = picture(name + "1", w, 41);
        flics.push_back(flic);
        return flic;
    }

    // Builds T from a definition and keeps it in objects. Tests that index objects rely on the
    // order in which objects were made.
    template <typename T>
    T& object(ObjectKind kind, char code, int16_t scale, int16_t height, uint16_t flags, Image* image) {
        ObjectDefinition definition;
        definition.kind = static_cast<int16_t>(kind);
        definition.code = static_cast<uint8_t>(code);
        definition.scale = scale;
        definition.height = height;
        definition.flags = flags;
        definition.image = image;
        auto made = std::make_unique<T>(services, definition);
        T& result = *made;
        objects.push_back(std::move(made));
        return result;
    }

    // A floor cell: 64-texel picture at scale 4 (one cell side), with two-frame side flics.
    CellObject& floorCell(char code, int16_t height, int16_t ceiling, ObjectKind kind = ObjectKind::Cell) {
        CellObject& cell =
            object<CellObject>(kind, code, 4, height, 0x1A, ownedPicture(std::string(1, code), 64, 64));
        cell.ceilingHeight = ceiling;
        cell.ceilingPicture = ownedPicture(std::string(1, code) + "-ceiling", 64, 64);
        cell.floorPicture = ownedPicture(std::string(1, code) + "-floor", 64, 64);
        cell.firstSideFlic = twoFrames(std::string(1, code) + "-upper", 64);
        cell.secondSideFlic = twoFrames(std::string(1, code) + "-lower", 64);
        return cell;
    }

    WallObject& wall(char code, uint16_t flags) {
        // Height 512 and a 64 x 128 picture; the faces the pass makes for these walls run from y
        // -512 to 0.
        WallObject& w =
            object<WallObject>(ObjectKind::Wall, code, 4, 512, flags, ownedPicture("wall", 64, 128));
        // Set after construction, so that an animated wall starts no animation of its own here.
        w.flic = twoFrames(std::string(1, code) + "-side", 64);
        return w;
    }

    // One line per face: what it is, where its ends lie, its rows or size, flags and pictures.
    std::vector<std::string> describe(const std::vector<std::unique_ptr<Face>>& faces) {
        std::vector<std::string> lines;
        for (const auto& face : faces) {
            std::ostringstream out;
            // The casts pick the face type. Any other type, such as a sprite, gets only its flags
            // and cell.
            if (const auto* w = dynamic_cast<const WallFace*>(face.get())) {
                out << "wall (" << w->x1 << "," << w->z1 << ")-(" << w->x2 << "," << w->z2 << ") y "
                    << w->yTop << ".." << w->yBottom << " rows " << w->topRow << ".." << w->bottomRow << " "
                    << names[w->image];
                if (w->animationSource != nullptr) {
                    // An animated face names the picture its source pointer currently holds.
                    out << " follows " << names[*w->animationSource];
                }
            } else if (const auto* d = dynamic_cast<const DoorFace*>(face.get())) {
                out << "door (" << d->x1 << "," << d->z1 << ")-(" << d->x2 << "," << d->z2 << ") y "
                    << d->yTop << ".." << d->yBottom << " width " << d->width
                    << (d->mirrored != 0 ? " mirrored " : " ") << names[d->image];
            } else if (const auto* f = dynamic_cast<const FloorFace*>(face.get())) {
                out << "floor (" << f->x << "," << f->y << "," << f->z << ") size " << f->size << " ceiling "
                    << f->ceilingHeight << " " << names[f->floorImage] << "/" << names[f->ceilingImage];
            }
            // Goes through int so the flags print as a number even if they are stored as a
            // character type.
            out << " flags " << int{face->faceFlags} << " cell " << face->cell;
            lines.push_back(out.str());
        }
        return lines;
    }

    // A 320 x 200 view at full size: the whole canvas, centre (159, 99).
    Camera cameraAt(int32_t x, int32_t y, int32_t z, int16_t angle) const {
        Camera camera;
        camera.near = 128;
        camera.viewRect = {0, 0, 319, 199};
        camera.cx = 159;
        camera.cy = 99;
        camera.vx = x;
        camera.vy = y;
        camera.vz = z;
        camera.angle = angle;
        camera.sine = angles.sine(angle);
        camera.cosine = angles.cosine(angle);
        // 4194304, and focalShifted below is 4194304 >> 15 = 128. A point at depth d moves focal /
        // d / 32768 pixels per unit: 0.25 at depth 512, and one at the near distance 128.
        camera.focal = (32 * 128 * 4096) >> 2;
        camera.focalShifted = camera.focal >> 15;
        return camera;
    }

    std::vector<std::unique_ptr<GameObject>> objects;
    std::vector<Image*> images;
    std::vector<Flic*> flics;
    // nullptr maps to "none" so describe can print a missing picture. Any other unnamed image
    // prints as an empty string, since operator[] inserts one.
    std::map<const Image*, std::string> names{{nullptr, "none"}};
};

// ---- Projection ----

TEST_F(FacesTest, WallEndsFollowTheAngleAndTheWallIsSeenOnlyFromOutsideItsEdge) {
    // The square (1000, 2000)..(2024, 3024); each camera stands 600 units outside the face's edge looking
    // at it, then at the square's centre looking at the face from behind (depth 512).
    struct Case {
        int32_t angle;
        int16_t x1, z1, x2, z2;
        int32_t orientation, centreX, centreZ;
        int32_t outsideX, outsideZ;
        int16_t lookIn, lookOut;
    };
    // For angle 90 the face lies on x = 1000 from z 3024 down to 2000. Its outside camera at x 400
    // looks with angle 270, along +x, and is 600 units from the centre (1000, 2512).
    const Case cases[] = {
        {0, 1000, 2000, 2024, 2000, 1, 1512, 2000, 1512, 1400, 0, 180},
        {90, 1000, 3024, 1000, 2000, 0, 1000, 2512, 400, 2512, 270, 90},
        {180, 2024, 3024, 1000, 3024, 1, 1512, 3024, 1512, 3624, 180, 0},
        {270, 2024, 2000, 2024, 3024, 0, 2024, 2512, 2624, 2512, 90, 270},
    };
    Image* image = ownedPicture("brick", 64, 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // Every case starts from the square's corner (1000, 0, 2000), height 200 and width 1024;
        // the angle decides which edge the face lies on.
        WallFace face({1000, 0, 2000}, 200, 1024, c.angle, 0x1A, image, 7, 0, 0, nullptr);
        EXPECT_EQ(face.x1, c.x1);
        EXPECT_EQ(face.z1, c.z1);
        EXPECT_EQ(face.x2, c.x2);
        EXPECT_EQ(face.z2, c.z2);
        // 1 for faces running along x and 0 for faces running along z in these four cases.
        EXPECT_EQ(face.orientation, c.orientation);
        EXPECT_EQ(face.centreX, c.centreX);
        EXPECT_EQ(face.centreY, -200);
        EXPECT_EQ(face.centreZ, c.centreZ);
        EXPECT_EQ(face.bottomRow, 63);  // 0 stands for the picture's last row
        EXPECT_EQ(face.faceFlags, 0x1A);
        EXPECT_FALSE(face.isTransient());

        face.project(cameraAt(c.outsideX, -100, c.outsideZ, c.lookIn));
        EXPECT_TRUE(face.visible());
        EXPECT_EQ(face.depth, 600);
        // From the square's centre the camera sees the face's back, which is culled.
        face.project(cameraAt(1512, -100, 2512, c.lookOut));
        EXPECT_FALSE(face.visible());
    }
}

TEST_F(FacesTest, WallProjectionMatchesHandComputedQuads) {
    // Focal 4194304: at depth 512 the factor is 8192, a quarter pixel per unit; at the near distance
    // 32768, one pixel per unit. Every wall is 100 high on y = 0 with a 64-texel picture.
    struct Expected {
        const char* quad;
        int16_t startColumn, endColumn, minX, maxX, depth;
    };
    struct Case {
        const char* name;
        Camera camera;
        Point3 p;
        int32_t width, angle;
        Expected expected;
    };
    // The oblique cases' expected numbers depend on these table values. Checking them first makes
    // a table change fail here rather than in the quads.
    ASSERT_EQ(angles.sine(45), 23170);
    ASSERT_EQ(angles.cosine(45), 23170);
    ASSERT_EQ(angles.sine(315), -23170);
    ASSERT_EQ(angles.cosine(315), 23170);
    // In the ahead case the ends are 159 ∓ 256 / 4, and the bottom row is 99 + floor(12.5) = 111.
    // At the near distance, one pixel per unit puts a clipped end's rows 50 above and below 99, at
    // 49 and 149.
    const Case cases[] = {
        // Straight ahead: both ends at depth 512, laterals -256 and 256; the top row -12.5 rounds to -13.
        {"ahead",
         cameraAt(0, -50, 0, 0),
         {-256, 0, 512},
         512,
         0,
         {"(95,86,512)(223,86,512)(223,111,512)(95,111,512)", 0, 63, 95, 223, 512}},
        // Looking along -x: end 1 at depth 1000, end 2 at -24, clipped at 872/1024 of the way (f = 55808);
        // the rows at end 1 round towards minus infinity: -50 * 4194 >> 15 = -7.
        {"clipped at end 2",
         cameraAt(0, -50, 0, 90),
         {-1000, 0, 256},
         1024,
         0,
         {"(191,92,1000)(415,49,128)(415,149,128)(191,105,1000)", 0, 53, 191, 415, 564}},
        // The same from the other side: end 1 at depth -24 is clipped (f = 152 / 1024 = 9728), so the
        // picture starts at column 9.
        {"clipped at end 1",
         cameraAt(0, -50, 0, 90),
         {-1000, 0, -1280},
         1024,
         180,
         {"(-97,49,128)(126,92,1000)(126,105,1000)(-97,149,128)", 9, 63, -97, 126, 564}},
        // Along the diagonal depth and lateral both change: end 1 at depth 543, lateral -182; end 2 at
        // depth -182, lateral 543, clipped at f = 37513 to lateral 232.
        {"oblique, clipped at end 2",
         cameraAt(0, -50, 0, 45),
         {-512, 0, 256},
         1024,
         0,
         {"(116,87,543)(391,49,128)(391,149,128)(116,110,543)", 0, 36, 116, 391, 335}},
        // The other diagonal: end 1 at depth -182, lateral -544 is clipped at f = 28022, to lateral -235
        // and column 26.
        {"oblique, clipped at end 1",
         cameraAt(0, -50, 0, 315),
         {-512, 0, 256},
         1024,
         0,
         {"(-76,49,128)(201,87,543)(201,110,543)(-76,149,128)", 26, 63, -76, 201, 335}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh 64 x 64 picture, so columns run 0..63.
        WallFace face(c.p, 100, c.width, c.angle, 0x1A, ownedPicture("brick", 64, 64), 0, 0, 0, nullptr);
        face.project(c.camera);
        ASSERT_TRUE(face.visible());
        EXPECT_EQ(quadText(face.quad), c.expected.quad);
        // A clipped end's column is 63 * f >> 16: f = 55808 gives 53, and f = 9728 gives 9.
        EXPECT_EQ(face.startColumn, c.expected.startColumn);
        EXPECT_EQ(face.endColumn, c.expected.endColumn);
        EXPECT_EQ(face.screenExtent().left, c.expected.minX);
        EXPECT_EQ(face.screenExtent().right, c.expected.maxX);
        // The expected depth is the mean of the end depths after clipping: (1000 + 128) / 2 = 564,
        // and (543 + 128) / 2 rounds down to 335.
        EXPECT_EQ(face.depth, c.expected.depth);
    }
}

TEST_F(FacesTest, EdgeOnDoorStaysVisibleWhereAWallDoesNot) {
    // Both ends straight ahead of the viewer: the same screen column.
    Image* image = ownedPicture("door", 64, 128);
    const Camera camera = cameraAt(0, -100, 0, 0);
    // Angle 90 turns the face along z, so both ends lie at x 0, on the viewer's line of sight.
    WallFace wall({0, 0, 512}, 256, 256, 90, 0x1A, image, 0, 0, 0, nullptr);
    wall.project(camera);
    EXPECT_FALSE(wall.visible());
    // A door lies half its width inside its square, so corner x -128 plus 128 puts both ends on x
    // 0 as well.
    DoorFace door({-128, 0, 512}, 256, 256, 90, 0x1A, image, 0, false);
    door.project(camera);
    EXPECT_EQ(door.x1, 0);
    EXPECT_EQ(door.x2, 0);
    EXPECT_TRUE(door.visible());
    // 159 is the camera's centre column.
    EXPECT_EQ(door.quad[0].x, 159);
    EXPECT_EQ(door.quad[1].x, 159);
}

TEST_F(FacesTest, DoorIsLitNearerSortsByWidthAndMirrorsItsQuad) {
    Image* image = ownedPicture("door", 64, 128);
    const Camera camera = cameraAt(0, -128, 0, 0);
    // Crosses z = 1000 + 128 from x -128 to 128; depth 1128, lit as 878, factor 4194304 / 1128 = 3718;
    // x -128 maps to 159 + floor(-14.5).
    DoorFace plain({-128, 0, 1000}, 256, 256, 0, 0x1A, image, 0, false);
    DoorFace mirrored({-128, 0, 1000}, 256, 256, 0, 0x1A, image, 0, true);
    EXPECT_EQ(plain.faceFlags, 0x18);  // a door never occludes
    // 3 for a door, where a wall at angle 0 has orientation 1.
    EXPECT_EQ(plain.orientation, 3);
    plain.project(camera);
    mirrored.project(camera);
    ASSERT_TRUE(plain.visible());
    EXPECT_EQ(quadText(plain.quad), "(144,84,878)(173,84,878)(173,113,878)(144,113,878)");
    // Mirroring swaps the left and right vertices of both edges; the screen extent stays the same.
    EXPECT_EQ(quadText(mirrored.quad), "(173,84,878)(144,84,878)(144,113,878)(173,113,878)");
    // The sort depth is the lit depth less 64 for this 256-wide door.
    EXPECT_EQ(plain.depth, 878 - 64);
    EXPECT_EQ(mirrored.screenExtent().right, 173);
    EXPECT_EQ(mirrored.screenExtent().left, 144);

    RecordingSink sink;
    mirrored.draw(sink);
    EXPECT_NE(image->flags & 0x20, 0);  // drawn right to left
    // Each draw sets or clears the flag on the shared image, so only the latest door's mirroring
    // holds.
    plain.draw(sink);
    EXPECT_EQ(image->flags & 0x20, 0);
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[1].operation, "textured");
    // A door's texture covers the whole 64 x 128 picture.
    EXPECT_EQ(sink.calls[1].texture, "(0,0)(63,0)(63,127)(0,127)");
    EXPECT_EQ(sink.calls[1].image, image);

    // Wider than twice its lit depth: the depth stops at 0.
    DoorFace wide({-4000, 0, -4000 + 300}, 256, 8000, 0, 0, image, 0, false);
    wide.project(camera);
    ASSERT_TRUE(wide.visible());
    EXPECT_EQ(wide.depth, 0);
}

TEST_F(FacesTest, InvisibleFacesDrawNothingAndVisibleWallsDrawTheirColumnsAndRows) {
    Image* image = ownedPicture("brick", 64, 64);
    // The rows 5 and 40 become the texture's v range, as the draw call below shows.
    WallFace face({-256, 0, 512}, 256, 512, 0, 0x1A, image, 0, 5, 40, nullptr);
    RecordingSink sink;
    face.project(cameraAt(0, -128, 0, 180));  // looking away
    EXPECT_FALSE(face.visible());
    EXPECT_EQ(face.depth, 0);
    face.draw(sink);
    EXPECT_TRUE(sink.calls.empty());

    // Projecting again with a facing camera replaces the earlier invisible result.
    face.project(cameraAt(0, -128, 0, 0));
    face.draw(sink);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].operation, "textured");
    EXPECT_EQ(sink.calls[0].quad, quadText(face.quad));
    EXPECT_EQ(sink.calls[0].texture, "(0,5)(63,5)(63,40)(0,40)");
    EXPECT_EQ(sink.calls[0].image, image);
}

TEST_F(FacesTest, AnimatedWallTakesItsPictureFromTheSourceAndDrawsItOpaque) {
    Image* first = ownedPicture("first", 64, 64);
    Image* current = ownedPicture("current", 64, 64);
    // 0x29 before projection; projecting clears 0x1 and 0x8 and keeps 0x20.
    current->flags = 0x9 | 0x20;
    Image* field = current;
    // The face holds the field's address, so it takes whatever picture the field holds when it is
    // projected.
    WallFace face({-256, 0, 512}, 256, 512, 0, 0x1A, first, 0, 0, 0, &field);
    face.project(cameraAt(0, -128, 0, 180));
    EXPECT_EQ(face.image, first);  // an invisible face keeps its picture
    face.project(cameraAt(0, -128, 0, 0));
    EXPECT_EQ(face.image, current);
    EXPECT_EQ(current->flags, 0x20);
}

TEST_F(FacesTest, FloorFaceKeepsViewSpaceQuadsAndDrawsTheSidesFacingTheEye) {
    Image* floorImage = ownedPicture("floor", 64, 64);
    Image* ceilingImage = ownedPicture("ceiling", 64, 64);
    // 512 is the ceiling height: the ceiling sits at y -512, which is -412 relative to an eye at
    // -100.
    FloorFace face({0, 0, 0}, 512, kSide, 0x18, ceilingImage, floorImage, 3);
    EXPECT_EQ(face.centreX, 128);
    EXPECT_EQ(face.centreZ, 128);
    EXPECT_EQ(face.orientation, 2);

    // Eye 100 above the floor, 512 south of the cell: corners A, D, C, B at depths 768, 768, 512, 512.
    face.project(cameraAt(128, -100, -512, 0));
    ASSERT_TRUE(face.visible());
    // Laterals are x - 128, so the cell's x 0..256 becomes -128..128; heights are relative to the
    // eye.
    EXPECT_EQ(quadText(face.floorQuad), "(-128,100,768)(128,100,768)(128,100,512)(-128,100,512)");
    EXPECT_EQ(quadText(face.ceilingQuad), "(-128,-412,768)(128,-412,768)(128,-412,512)(-128,-412,512)");
    // At depth 512 a unit is a quarter pixel, so laterals ±128 land at 159 ∓ 32.
    EXPECT_EQ(face.screenExtent().left, 127);
    EXPECT_EQ(face.screenExtent().right, 191);
    // 640 is the mean of the four corner depths.
    EXPECT_EQ(face.depth, 640);
    RecordingSink sink;
    face.draw(sink);
    ASSERT_EQ(sink.calls.size(), 2u);
    // The eye is above the floor and below the ceiling, so both are drawn, floor first.
    EXPECT_EQ(sink.calls[0].operation, "flat");
    EXPECT_EQ(sink.calls[0].image, floorImage);
    EXPECT_EQ(sink.calls[0].quad, quadText(face.floorQuad));
    EXPECT_EQ(sink.calls[1].image, ceilingImage);

    // Standing inside the cell, eye below the floor: near corners are clamped, only the ceiling is drawn.
    face.project(cameraAt(128, 50, 64, 0));
    ASSERT_TRUE(face.visible());
    // Corners at z 256 are 192 ahead. Those at z 0 are 64 behind and clamp to the near distance
    // 128.
    EXPECT_EQ(face.depth, (192 + 192 + 128 + 128) >> 2);
    sink.calls.clear();
    face.draw(sink);
    // The eye at y 50 is below the floor at 0, so the floor is not drawn.
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].image, ceilingImage);

    // Every corner at or behind the near distance.
    face.project(cameraAt(128, -100, 600, 0));
    EXPECT_FALSE(face.visible());
    EXPECT_EQ(face.depth, 0);
}

TEST_F(FacesTest, SpriteProjectsWhileItIsMade) {
    Image* image = ownedPicture("barrel", 32, 64);
    const Camera camera = cameraAt(0, -100, 0, 0);
    // Depth 512 (factor 8192): half width 32 is 8 pixels, the top 28 units above the eye 7 rows up.
    SpriteFace sprite(camera, {0, 0, 512}, 128, 64, 0x18, image, 9);
    ASSERT_TRUE(sprite.visible());
    EXPECT_EQ(quadText(sprite.quad), "(151,92,462)(167,92,462)(167,124,462)(151,124,462)");
    // 0x1 is added to the given 0x18.
    EXPECT_EQ(sprite.faceFlags, 0x19);
    EXPECT_EQ(sprite.depth, 512 - 16);
    EXPECT_EQ(sprite.centreY, -64);
    EXPECT_TRUE(sprite.isTransient());
    sprite.project(cameraAt(0, -100, 0, 180));  // a sprite keeps the projection it was made with
    EXPECT_TRUE(sprite.visible());

    RecordingSink sink;
    sprite.draw(sink);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_FALSE(sink.calls[0].texture.has_value());
    // Drawing passes no texture coordinates and marks the image with 0x8.
    EXPECT_NE(image->flags & 0x8, 0);

    struct Hidden {
        const char* name;
        Point3 foot;
    };
    // A foot exactly at depth 128 is already hidden, so a sprite must lie beyond the near
    // distance.
    const Hidden hidden[] = {
        {"at the near distance", {0, 0, 128}},
        {"off the left edge", {-2000, 0, 512}},
        {"above the view", {0, -2000, 512}},
        {"below the view", {0, 2000, 512}},
    };
    for (const Hidden& h : hidden) {
        SCOPED_TRACE(h.name);
        SpriteFace face(camera, h.foot, 128, 64, 0x18, image, 9);
        EXPECT_FALSE(face.visible());
        sink.calls.clear();
        face.draw(sink);
        EXPECT_TRUE(sink.calls.empty());
    }
}

// ---- The geometry pass ----

TEST_F(FacesTest, WallCellsGetAFaceTowardsEveryOpenNeighbourAndNoneOutsideTheLevel) {
    // Creation order fixes the indices used below: objects[0] is 'a' and objects[2] is '='.
    floorCell('a', 0, 512);
    WallObject& animated = wall('#', 0x1A | 0x800);
    wall('=', 0x1A);
    // Every floor code is 'a', so only the thing map decides which faces appear.
    const std::vector<std::string> floors{"aaa", "aaa", "aaa"};
    struct Case {
        const char* name;
        std::vector<std::string> things;
        int32_t row, column;
        std::vector<std::string> faces;
    };
    // In the border case the cell spans x 256..512 and z 0..256. Faces run on its west, north and
    // east edges, using side frame 1 on the edges along z and frame 0 on the edge along x. Its
    // south neighbour clamps to itself, a wall, and gets none. The animated wall's one face lies
    // towards row 2 at z 512.
    const Case cases[] = {
        {"enclosed", {"===", "===", "==="}, 1, 1, {}},
        // On the first row: its clamped neighbour N0 is itself.
        {"border",
         {".=.", "...", "..."},
         0,
         1,
         {"wall (256,256)-(256,0) y -512..0 rows 0..128 =-side1 flags 26 cell 1",
          "wall (512,256)-(256,256) y -512..0 rows 0..128 =-side0 flags 26 cell 1",
          "wall (512,0)-(512,256) y -512..0 rows 0..128 =-side1 flags 26 cell 1"}},
        {"animated, walled in on three sides",
         {"===", "=#=", "=.="},
         1,
         1,
         {"wall (512,512)-(256,512) y -512..0 rows 0..128 #-side0 follows #-side0 flags 26 cell 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGrid grid(log, c.things, floors);
        grid.objects = {{'a', objects[0].get()}, {'#', &animated}, {'=', objects[2].get()}};
        // Passes row and column, then the cell's world corner: x from the column, z from the row.
        EXPECT_EQ(describe(geometryPass(grid, c.row, c.column, c.column * kSide, c.row * kSide)), c.faces);
    }
}

TEST_F(FacesTest, StepsAppearOnlyWhereFloorsOrCeilingsDiffer) {
    CellObject& plain = floorCell('a', 0, 512);
    CellObject& raised = floorCell('b', 1, 511);  // same ceiling level as 'a'
    CellObject& high = floorCell('c', 0, 600);
    CellObject& hazard = floorCell('h', 1, 511, ObjectKind::HazardFloor);
    // A negative ceiling: the pass gives such a cell no faces at all, not even a floor.
    CellObject& closed = floorCell('n', 0, -1);
    struct Case {
        const char* name;
        std::string floors;
        int32_t column;
        std::vector<std::string> faces;
    };
    // A step is one unit taller than the difference, so a floor 1 higher gives y -2..0. A lower
    // step also reaches one unit past each end, z -1..257. A lower step sits one unit outside the
    // cell's edge, an upper one two units, at x 258 for the edge at 256.
    const Case cases[] = {
        {"equal floors", "aa", 1, {"floor (256,0,0) size 256 ceiling 512 a-floor/a-ceiling flags 24 cell 1"}},
        // One unit higher than its west neighbour: a step of height 2, one unit outside the cell's edge,
        // showing frame 1 of the lower side flic; 1 / scale 4 is row 0, which stands for the last row.
        {"higher cell",
         "ab",
         1,
         {"wall (255,257)-(255,-1) y -2..0 rows 0..40 b-lower1 flags 26 cell 1",
          "floor (256,-1,0) size 256 ceiling 511 b-floor/b-ceiling flags 24 cell 1"}},
        {"lower cell", "ab", 0, {"floor (0,0,0) size 256 ceiling 512 a-floor/a-ceiling flags 24 cell 0"}},
        {"hazard floor steps follow its side picture",
         "ah",
         1,
         {"wall (255,257)-(255,-1) y -2..0 rows 0..40 h-lower1 follows h-lower1 flags 26 cell 1",
          "floor (256,-1,0) size 256 ceiling 511 h-floor/h-ceiling flags 24 cell 1"}},
        // The neighbour's ceiling is 88 higher: a step of 89 hangs from this cell's ceiling, 88 / 4 rows.
        {"higher ceiling next door",
         "ac",
         0,
         {"wall (258,0)-(258,258) y -601..-512 rows 0..22 a-upper1 flags 26 cell 0",
          "floor (0,0,0) size 256 ceiling 512 a-floor/a-ceiling flags 24 cell 0"}},
        {"negative ceiling", "cn", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A single row of empty things, so only floor and ceiling levels differ between cells.
        TestGrid grid(log, {std::string(c.floors.size(), '.')}, {c.floors});
        grid.objects = {{'a', &plain}, {'b', &raised}, {'c', &high}, {'h', &hazard}, {'n', &closed}};
        EXPECT_EQ(describe(geometryPass(grid, 0, c.column, c.column * kSide, 0)), c.faces);
    }
}

TEST_F(FacesTest, PanelsAndDoorsCrossTheCellAlongTheOpenDirection) {
    CellObject& cell = floorCell('a', 0, 512);
    WallObject& solid = wall('=', 0x1A);
    // 64 x 128 picture at scale 4: 256 wide, 512 high.
    GameObject& panel =
        object<PanelObject>(ObjectKind::Panel, 'P', 4, 0, 0x1A, ownedPicture("panel", 64, 128));
    struct Case {
        const char* name;
        std::vector<std::string> things;
        std::vector<std::string> faces;
    };
    // Every case gets this floor face before any door.
    const std::string floorFace = "floor (256,0,256) size 256 ceiling 512 a-floor/a-ceiling flags 24 cell 4";
    // Row 0 is the south row, so the corner case walls the cell on its south and west, and it gets
    // no door. Doors run through the cell's centre, 384 on a 256..512 cell.
    const Case cases[] = {
        {"between walls east and west",
         {"...", "=P=", "..."},
         {floorFace, "door (256,384)-(512,384) y -512..0 width 256 mirrored panel flags 24 cell 4"}},
        {"between walls north and south",
         {".=.", ".P.", ".=."},
         {floorFace, "door (384,256)-(384,512) y -512..0 width 256 mirrored panel flags 24 cell 4"}},
        {"in the open",
         {"...", ".P.", "..."},
         {floorFace, "door (256,384)-(512,384) y -512..0 width 256 panel flags 24 cell 4",
          "door (384,256)-(384,512) y -512..0 width 256 panel flags 24 cell 4"}},
        // The picture is mirrored by the wall at the door's first end only.
        {"wall to the east only",
         {"...", ".P=", "..."},
         {floorFace, "door (256,384)-(512,384) y -512..0 width 256 panel flags 24 cell 4"}},
        {"wall to the north only",
         {"...", ".P.", ".=."},
         {floorFace, "door (384,256)-(384,512) y -512..0 width 256 panel flags 24 cell 4"}},
        {"wedged in a corner", {".=.", "=P.", "..."}, {floorFace}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGrid grid(log, c.things, {"aaa", "aaa", "aaa"});
        grid.objects = {{'a', &cell}, {'=', &solid}, {'P', &panel}};
        // Cell (1, 1) has its world corner at (256, 256).
        EXPECT_EQ(describe(geometryPass(grid, 1, 1, kSide, kSide)), c.faces);
    }
}

TEST_F(FacesTest, GroupsComeInOrderUpperStepsWallsLowerStepsFloorDoor) {
    floorCell('a', 0, 512);
    floorCell('b', 8, 504);  // raised floor, same ceiling level
    floorCell('c', 0, 600);  // higher ceiling
    GameObject& panel =
        object<PanelObject>(ObjectKind::Panel, 'P', 4, 0, 0x1A, ownedPicture("panel", 64, 128));
    // The panel cell is raised: its west neighbour is lower, its east neighbour is lower with a higher
    // ceiling.
    TestGrid grid(log, {"...", ".P.", "..."}, {"bbb", "abc", "bbb"});
    grid.objects = {{'a', objects[0].get()}, {'b', objects[1].get()}, {'c', objects[2].get()}, {'P', &panel}};
    // The upper step is 600 - 512 + 1 high with 88 / 4 = 22 rows. The lower steps are 8 + 1 high
    // with 2 rows, and the doors stand 512 high on the floor raised to -8. North and south share
    // 'b', so they get no faces.
    const std::vector<std::string> expected{
        "wall (514,256)-(514,514) y -601..-512 rows 0..22 b-upper1 flags 26 cell 4",
        "wall (255,513)-(255,255) y -9..0 rows 0..2 b-lower1 flags 26 cell 4",
        "wall (513,255)-(513,513) y -9..0 rows 0..2 b-lower1 flags 26 cell 4",
        "floor (256,-8,256) size 256 ceiling 504 b-floor/b-ceiling flags 24 cell 4",
        "door (256,384)-(512,384) y -520..-8 width 256 panel flags 24 cell 4",
        "door (384,256)-(384,512) y -520..-8 width 256 panel flags 24 cell 4",
    };
    EXPECT_EQ(describe(geometryPass(grid, 1, 1, kSide, kSide)), expected);
}

TEST_F(FacesTest, BrokenLevelObjectsAreReportedNotDividedBy) {
    CellObject& cell = floorCell('a', 0, 512);
    CellObject& flat = floorCell('z', 0, 512);
    // The cases expect the pass to raise an error naming the object instead of dividing by this
    // scale.
    flat.scale = 0;
    WallObject& solid = wall('=', 0x1A);
    WallObject& unscaled = wall('0', 0x1A);
    unscaled.scale = 0;
    struct Case {
        const char* name;
        std::vector<std::string> things;
        std::vector<std::string> floors;
        std::string error;
    };
    // '?' has no entry in the grid's objects, so objectAt gives nullptr for that floor cell.
    const Case cases[] = {
        {"no floor object next door", {".."}, {"a?"}, "\nObject \"?\" in FCMAP not created"},
        {"wall of scale 0", {"0."}, {"aa"}, "\nObject \"0\" has scale 0"},
        {"raised floor of scale 0", {".."}, {"za"}, "\nObject \"z\" has scale 0"},
    };
    // Set after the cases and before the loop. 'z' must be higher than its neighbour 'a' for its
    // step to need the scale.
    flat.height = 10;  // higher than 'a': its step's rows need the scale
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGrid grid(log, c.things, c.floors);
        grid.objects = {{'a', &cell}, {'z', &flat}, {'=', &solid}, {'0', &unscaled}};
        EXPECT_EQ(test::raisedText([&] { geometryPass(grid, 0, 0, 0, 0); }), c.error);
    }
}

}  // namespace
}  // namespace ch
