// Codes handed to shots during play: a level's own objects keep their codes whatever flags their lines
// carry, while shots in flight, a monster's blow and the player's bolts take and give back free codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/command_word.h"
#include "base/little_endian.h"
#include "formats/archive.h"
#include "formats/flic.h"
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
#include "render/camera.h"
#include "support/level_pieces.h"
#include "support/recording_panel.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "world/faces.h"
#include "world/view.h"
#include "world/world.h"

namespace ch {
namespace {

// The weapon in hand: four frames without delay.
std::vector<uint8_t> gunFlic() {
    constexpr int kFrames = 4;
    std::vector<uint8_t> bytes(Flic::kFileHeaderSize + kFrames * FlicFrame::kFileSize, 0);
    putS16(bytes.data() + 2, kFrames);
    putS16(bytes.data() + 4, kFrames);
    for (int j = 0; j < kFrames; ++j) {
        const std::vector<uint8_t> picture = test::plainSprite(64, 0x001F);
        bytes.insert(bytes.end(), picture.begin(), picture.end());
    }
    return bytes;
}

// Draws nothing: the frame is built and projected, and its faces read the objects they show.
class NullSink final : public PolygonSink {
  public:
    void DrawTexturedQuad(const PolyQuad& /*quad*/, const TexQuad* /*texture*/, Image& /*image*/) override {}
    void DrawFlatQuad(const PolyQuad& /*quad*/, Image& /*image*/) override {}
};

// The player (M) facing up a long corridor, with slow bolts (3: 100 a tick) so that several are in flight
// at once; a brute's blow (5) reaches 1280 and takes 1 health. Code 1 (a control character, the lowest code a
// line can name) is the object under test: the second shot in flight looks at it first.
const std::string kObjects =
    "[Game Object]\n"
    "Sprite=PIC 0\n"
    "Flic=SIDES\n"
    "X 2 2 16 4096 0\n"
    "r 6 24 16 0 0\n"
    "M 1 16 16 600 0 400 0 10 90 0 100 0 0 0 0 0 0 0 0 STEP HURT 0 0 0\n"
    "3 8 8 16 0 0 100 0 SIDES 10 SIDES\n"
    "5 8 72 16 0 0 1280 0 SIDES 1 SIDES\n";

constexpr char kGun[] = "Flic=GUN\ng 10 24 16 0 0 3 2 53 20 Crossbow\n";

// Seventeen rows: the row eight cells ahead of the player and the row just ahead are given.
std::vector<std::string> corridor(const std::string& farAhead, const std::string& justAhead) {
    std::vector<std::string> rows{"XXXXX"};
    rows.insert(rows.end(), 6, "X   X");
    rows.push_back(farAhead);
    rows.insert(rows.end(), 6, "X   X");
    rows.insert(rows.end(), {justAhead, "X M X", "XXXXX"});
    return rows;
}

class CodeReuseTest : public ::testing::Test, protected test::LevelPieces {
  protected:
    void SetUp() override {
        WriteArchive(log, dir.file("res.dat"),
                     {{"PIC", test::gradientSprite(64, 64)},
                      {"SIDES", test::twoFrameFlic(64)},
                      {"GUN", gunFlic()},
                      {utf8ToWindows1251("КПОТОЛОК3"), test::gradientSprite(64, 64)},
                      {utf8ToWindows1251("КПОЛ3"), test::gradientSprite(64, 64)},
                      {"KSTE2", test::twoFrameFlic(64)}});
        archive = std::make_unique<ResourceArchive>(blocks, log, dir.file("res.dat"));
        shading = std::make_unique<ShadingTables>(blocks, log);
        services.archive = archive.get();
        services.shading = shading.get();
        services.panel = &panel;
        setup.canvasWidth = 320;
        setup.canvasHeight = 200;
    }
    void TearDown() override {
        world.reset();
        archive.reset();
    }

    // One frame tick: the player takes the word, the timed actions run, the view is built and drawn.
    void tick(uint32_t word) {
        uint32_t w = word;
        services.player->act(w, nullptr);
        scheduler.runTimedActions();
        const Placement eye = services.player->placement;
        view.renderView(*world, eye, setup);
        view.finishView(*world, 0, sink);
    }
    int shotsInFlight() const {
        int n = 0;
        for (int code = 0; code < World::kCodes; ++code) {
            const GameObject* o = world->object(static_cast<uint8_t>(code));
            n += o != nullptr && o->hasFlag(ObjectFlag::InFlight) ? 1 : 0;
        }
        return n;
    }

    test::TempDir dir;
    test::RecordingPanel panel;
    std::unique_ptr<ResourceArchive> archive;
    std::unique_ptr<ShadingTables> shading;
    std::unique_ptr<World> world;
    View view;
    ViewSetup setup;
    NullSink sink;
};

struct Variant {
    const char* name;
    std::string objects;
    std::vector<std::string> things;
    ObjectKind kind;
    int16_t rounds;  // bolts the player fires
};

const Variant kVariants[] = {
    // A brute ahead of the player and to the left, out of the bolts' way: it wakes when seen and strikes
    // while
    // the one bolt flies.
    {"Monster",
     std::string(kGun) +
         "Flic=SIDES\n\x01 9 0x408 16 500 0 0 0 12 SIDES SIDES 0 0 100 4000 5 0 0 4 r 0 1 Brute\n",
     corridor("X   X", "X\x01  X"), ObjectKind::Monster, 1},
    {"Door", std::string(kGun) + "\x01 7 0x400 16 0 0 0 1 0\n", corridor("XX\x01XX", "X   X"),
     ObjectKind::Door, 20},
    {"AnimatedWall", std::string(kGun) + "Flic=SIDES\n\x01 2 0xC02 16 4096 0\n",
     corridor("X\x01\x01\x01X", "X   X"), ObjectKind::Wall, 20},
    // The crossbow in the player's hands is itself the line with the dead flag.
    {"Weapon", "Flic=GUN\n\x01 10 0x418 16 0 0 3 2 53 20 Crossbow\n", corridor("X \x01 X", "X   X"),
     ObjectKind::Weapon, 20},
};

class DeadFlagOnALine : public CodeReuseTest, public ::testing::WithParamInterface<Variant> {};

// The player fires slow bolts up the corridor, so that a shot is in flight when the next one (a bolt, or the
// blow of the brute striking the player) looks for a code and comes to code 1. Every tick the view is built
// and drawn too.
TEST_P(DeadFlagOnALine, TheObjectKeepsItsCodeWhileShotsComeAndGo) {
    const Variant& v = GetParam();
    test::writeFile(dir.file("level1.lv"),
                    test::gridLevel(v.things, std::vector<std::string>(17, "     "), kObjects + v.objects));
    world = std::make_unique<World>(services, LevelObjectFactory{}, dir.file("level1.lv"));
    ASSERT_NE(services.player, nullptr);
    const GameObject* const defined = world->object(1);
    ASSERT_NE(defined, nullptr);
    ASSERT_EQ(defined->objectKind(), v.kind);
    services.player->give(53, v.rounds);

    int mostInFlight = 0;
    int replacedAt = -1;
    int miscountedAt = -1;
    for (int t = 0; t < 300; ++t) {
        tick(Command::Fire);
        const int flying = shotsInFlight();
        mostInFlight = std::max(mostInFlight, flying);
        if (world->object(1) != defined && replacedAt < 0) {
            replacedAt = t;
        }
        if (world->liveDynamicCount != flying && miscountedAt < 0) {
            miscountedAt = t;
        }
    }
    EXPECT_EQ(replacedAt, -1) << "the level's object lost its code";
    EXPECT_EQ(miscountedAt, -1) << "the live count differs from the shots in flight";
    EXPECT_GE(mostInFlight, 2) << "a shot took a code while another was in flight";
    EXPECT_EQ(services.player->ammo[3], 0) << "every bolt was fired";
    EXPECT_EQ(shotsInFlight(), 0) << "every bolt has ended";
}

INSTANTIATE_TEST_SUITE_P(Variants, DeadFlagOnALine, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return info.param.name; });

// A code handed to a shot names no prototype: once that shot has ended, cloning it would hand its own code
// out again and destroy it while it was being copied.
TEST_F(CodeReuseTest, AShotsCodeIsNoPrototypeToFire) {
    test::writeFile(
        dir.file("level1.lv"),
        test::gridLevel(corridor("X   X", "X   X"), std::vector<std::string>(17, "     "), kObjects + kGun));
    world = std::make_unique<World>(services, LevelObjectFactory{}, dir.file("level1.lv"));
    ASSERT_NE(services.player, nullptr);
    EXPECT_EQ(services.player->fire('3', ObjectKind::Monster), 10);
    const GameObject* bolt = world->object(0);
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->objectKind(), ObjectKind::Projectile);
    EXPECT_EQ(services.player->fire(0, ObjectKind::Monster), 0) << "a bolt in flight";
    for (int t = 0; t < 300 && !bolt->hasFlag(ObjectFlag::Dead); ++t) {
        tick(0);
    }
    ASSERT_TRUE(bolt->hasFlag(ObjectFlag::Dead));
    EXPECT_EQ(services.player->fire(0, ObjectKind::Monster), 0) << "a bolt that has ended";
    EXPECT_EQ(world->liveDynamicCount, 0);
    EXPECT_EQ(services.player->fire('3', ObjectKind::Monster), 10) << "the ended bolt's code is free again";
    EXPECT_EQ(world->liveDynamicCount, 1);
}

}  // namespace
}  // namespace ch
