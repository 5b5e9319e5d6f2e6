#include "world/world.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "base/codepage.h"
#include "base/memory.h"
#include "formats/archive.h"
#include "graphics/angles.h"
#include "graphics/frame_buffer.h"
#include "graphics/shading.h"
#include "objects/factory.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "support/errors.h"
#include "support/level_pieces.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "world/game_state.h"
#include "world/services.h"

namespace ch {
namespace {

// A five by four level: walls around, the player, a hidden monster and one raised floor cell.
const std::string kObjects =
    "[Game Ini]\nLevel Width=5\nLevel Length=4\nCell Side=1024\n"
    "[Game Object]\n"
    "Sprite=PIC 0\n"
    "Flic=SIDES\n"
    "W 2 2 16 4096 0\n"
    "R 0 16 16 512 0 4096 PIC PIC SIDES SIDES\n"
    "M 1 16 16 1600 0 100 0 10 100 0 100 0 0 0 0 0 0 0 0 step hurt 0 0 0\n"
    "H 9 16 16 1600 0 50 0 10 SIDES SIDES hit die -20 8000 _ 1 10 5 _ 0 0 rest\n";

class WorldTest : public ::testing::Test, protected test::LevelPieces {
  protected:
    test::TempDir dir;
    std::unique_ptr<ResourceArchive> archive;
    std::unique_ptr<ShadingTables> shading;
    std::unique_ptr<World> world;

    void SetUp() override {
        const std::vector<uint8_t> sides = test::twoFrameFlic(64);
        WriteArchive(log, dir.file("res.dat"),
                     {{"PIC", test::gradientSprite(64, 64)},
                      {"SIDES", sides},
                      {utf8ToWindows1251("КПОТОЛОК3"), test::gradientSprite(64, 64)},
                      {utf8ToWindows1251("КПОЛ3"), test::gradientSprite(64, 64)},
                      {"KSTE2", sides}});
        archive = std::make_unique<ResourceArchive>(blocks, log, dir.file("res.dat"));
        shading = std::make_unique<ShadingTables>(blocks, log);
        services.archive = archive.get();
        services.shading = shading.get();
    }
    void TearDown() override {
        world.reset();
        archive.reset();
    }
    void build(const std::string& maps) {
        test::writeFile(dir.file("level1.lv"), kObjects + maps);
        world = std::make_unique<World>(services, LevelObjectFactory{}, dir.file("level1.lv"));
    }
    void buildDefault() {
        build("[TMap]\nWWWWW\nW M W\nW  HW\nWWWWW\n[FCMap]\n     \n     \n  R  \n     \n");
    }
    int32_t cellAt(int32_t column, int32_t row) const { return column + row * world->rowStride; }
};

TEST_F(WorldTest, TheFirstMapLineBecomesTheFarthestRow) {
    buildDefault();
    EXPECT_EQ(services.world, world.get());
    const GameObject* player = world->object('M');
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(world->startObject, player);
    EXPECT_EQ(world->viewer, player);
    // "W M W" is the second line of four, so it becomes row 2.
    EXPECT_EQ(player->placement.x, 2 * 1024 + 512);
    EXPECT_EQ(player->placement.z, 2 * 1024 + 512);
    EXPECT_EQ(player->placement.y, -1600);
    EXPECT_EQ(world->startPlacement.z, player->placement.z);
    EXPECT_EQ(world->thingLayer[cellAt(2, 2)], ' ');
    EXPECT_EQ(world->actorLayer[cellAt(2, 2)], 'M');
    // The raised floor of the third line lands in row 1.
    EXPECT_EQ(world->floorLayer[cellAt(2, 1)], 'R');
}

TEST_F(WorldTest, AHiddenMonsterIsHeldBackAndNotCounted) {
    buildDefault();
    const auto* monster = static_cast<const MonsterObject*>(world->object('H'));
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(monster->hidden, 1);
    EXPECT_EQ(world->thingLayer[cellAt(3, 1)], ' ');
    EXPECT_EQ(world->actorLayer[cellAt(3, 1)], ' ');
    EXPECT_EQ(monster->homePlacement.x, 3 * 1024 + 512);
    EXPECT_EQ(state.monsterCount, 0);
}

TEST_F(WorldTest, UndefinedCodesInTheMapsAreNamed) {
    EXPECT_EQ(test::raisedText([&] {
                  build("[TMap]\nWWWWW\nW Q W\nWWWWW\nWWWWW\n[FCMap]\n     \n     \n     \n     \n");
              }),
              "\nObject \"Q\" in TMAP not created");
    EXPECT_EQ(test::raisedText([&] {
                  build("[TMap]\nWWWWW\nW   W\nWWWWW\nWWWWW\n[FCMap]\n     \n  Q  \n     \n     \n");
              }),
              "\nObject \"Q\" in FCMAP not created");
}

TEST_F(WorldTest, FreeAndDeadCodesAreHandedOut) {
    buildDefault();
    EXPECT_EQ(world->allocateCode(), 0);
    EXPECT_EQ(world->liveDynamicCount, 1);
    EXPECT_TRUE(world->dynamicCode(0));
    EXPECT_FALSE(world->dynamicCode('W'));
    ObjectDefinition definition;
    definition.kind = static_cast<int16_t>(ObjectKind::Decoration);
    definition.flags = ObjectFlag::Dead;
    std::istringstream noTail;
    world->placeCode(0, createObject(services, definition, noTail));
    // The dead object at 0 is destroyed and its code reused before the empty code 1.
    EXPECT_EQ(world->allocateCode(), 0);
    EXPECT_EQ(world->object(0), nullptr);
    EXPECT_EQ(world->liveDynamicCount, 2);
}

// A dead flag frees a code only on an object handed a code during play that no longer acts: the level's own
// objects stay wherever the maps, faces and actions point at them.
TEST_F(WorldTest, DeadObjectsThatArePointedAtKeepTheirCodes) {
    buildDefault();
    for (const uint8_t code : {uint8_t{'W'}, uint8_t{'M'}, uint8_t{'H'}, uint8_t{' '}}) {
        world->object(code)->flags |= ObjectFlag::Dead;
    }
    // Codes 0..31 go to objects that are dead but still animating.
    ObjectDefinition definition;
    definition.kind = static_cast<int16_t>(ObjectKind::Decoration);
    definition.flags = ObjectFlag::Dead | ObjectFlag::Animated;
    std::istringstream noTail;
    for (int32_t expected = 0; expected < 32; ++expected) {
        const int32_t code = world->allocateCode();
        ASSERT_EQ(code, expected);
        definition.image = world->object('R')->currentImageField;
        definition.flic = world->object('W')->flic;
        world->placeCode(code, createObject(services, definition, noTail));
        ASSERT_EQ(world->object(static_cast<uint8_t>(code))->count(), 1) << "animating";
    }
    const GameObject* space = world->object(' ');
    EXPECT_EQ(world->allocateCode(), 33) << "past the dead but animating ones and the level's space cell";
    EXPECT_EQ(world->object(' '), space);
    EXPECT_NE(world->object('W'), nullptr);
    EXPECT_NE(world->object('M'), nullptr);
    EXPECT_NE(world->object('H'), nullptr);
    EXPECT_EQ(world->liveDynamicCount, 33);
}

TEST_F(WorldTest, FloorUnderLooksAtThreeCornersOnly) {
    buildDefault();
    // The raised cell is column 2, row 1: x 2048..3071, z 1024..2047.
    EXPECT_EQ(world->floorUnder(2048 - 100, 1024 - 100, 200), 0) << "only the far corner touches it";
    EXPECT_EQ(world->floorUnder(2048 + 500, 1024 + 500, 200), 512);
    EXPECT_EQ(world->floorUnder(3000, 1950, 100), 512) << "only the (x - r, z - r) corner touches it";
}

TEST_F(WorldTest, CanStandNeedsRoomAboveEveryLayer) {
    buildDefault();
    const int32_t x = 1024 + 512;
    const int32_t z = 1024 + 512;
    EXPECT_EQ(world->canStand(x, z, 100, 0, 10000), 0) << "e equal to the floor height";
    EXPECT_EQ(world->canStand(x, z, 100, -1, 1), 1);
    EXPECT_EQ(world->canStand(x, z, 100, -20000, 10000), 1);
    EXPECT_EQ(world->canStand(x, z, 100, -20001, 20000), 0) << "above the headroom of the other layers";
    EXPECT_EQ(world->canStand(x, z, 100, -3, 1), 0) << "above twice the clearance over the floor";
    EXPECT_EQ(world->canStand(100, 100, 10, -1, 1), 0) << "a wall cell";
}

TEST_F(WorldTest, SlideMoveLimitsTheRadiusTo255) {
    buildDefault();
    int32_t x300 = 1024 + 512;
    int32_t z300 = 2048 + 512;
    int32_t x255 = x300;
    int32_t z255 = z300;
    // Towards the wall on the west: the move stops against it, as far as the radius allows.
    world->slideMove(x300, z300, 900, z300, -100, 1000, 300);
    world->slideMove(x255, z255, 900, z255, -100, 1000, 255);
    EXPECT_EQ(x300, x255);
    EXPECT_EQ(z300, z255);
    EXPECT_EQ(x255, 1024 + 255);
}

TEST_F(WorldTest, LineScanSeesThroughOpenCellsAndStopsAtWalls) {
    build("[TMap]\nWWWWW\nWM  W\nW W W\nWWWWW\n[FCMap]\n     \n     \n     \n     \n");
    const GameObject& player = *world->object('M');
    // Heading 90 with the scan's negative step goes towards smaller x: an open cell, then the wall at column
    // 0.
    Placement where;
    const GameObject* wall = world->lineScan(
        player, 90, [](const GameObject& o) { return o.objectKind() == ObjectKind::Wall; }, &where);
    EXPECT_EQ(wall, world->object('W'));
    EXPECT_EQ(where.x / 1024, 0);
    // A wall that does not match ends the scan with nothing.
    EXPECT_EQ(
        world->lineScan(player, 90, [](const GameObject& o) { return o.objectKind() == ObjectKind::Player; }),
        nullptr);
}

}  // namespace
}  // namespace ch
