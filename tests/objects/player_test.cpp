// The player on small levels written by the tests: movement, what it picks up, hazards, triggers and
// teleports, dying, the weapons in hand; and a walk on the shipped first level.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/little_endian.h"
#include "formats/archive.h"
#include "formats/flic.h"
#include "formats/loaders.h"
#include "graphics/canvas.h"
#include "graphics/display.h"
#include "graphics/shading.h"
#include "objects/decorations.h"
#include "objects/door.h"
#include "objects/factory.h"
#include "objects/hazard_floor.h"
#include "objects/item.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "objects/projectile.h"
#include "objects/trigger.h"
#include "objects/weapon.h"
#include "pixels/image.h"
#include "render/camera.h"
#include "shell/input.h"
#include "sound/sound_system.h"
#include "support/errors.h"
#include "support/level_pieces.h"
#include "support/recording_panel.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "world/cell_object.h"
#include "world/definition_line.h"
#include "world/faces.h"
#include "world/view.h"
#include "world/world.h"

namespace ch {
namespace {

constexpr int32_t kSide = 1024;
constexpr uint16_t kGunPixel = 0x001F;
constexpr uint16_t kMarkPixel = 0x07E0;

// The weapon in hand: four frames without delay, frame j drawn at offset (2j, -j).
std::vector<uint8_t> gunFlic() {
    constexpr int kFrames = 4;
    std::vector<uint8_t> bytes(Flic::kFileHeaderSize + kFrames * FlicFrame::kFileSize, 0);
    putS16(bytes.data() + 2, kFrames);
    putS16(bytes.data() + 4, kFrames);
    for (int j = 0; j < kFrames; ++j) {
        uint8_t* frame = bytes.data() + Flic::kFileHeaderSize + j * FlicFrame::kFileSize;
        putS16(frame + 2, static_cast<int16_t>(2 * j));
        putS16(frame + 4, static_cast<int16_t>(-j));
    }
    for (int j = 0; j < kFrames; ++j) {
        const std::vector<uint8_t> picture = test::plainSprite(64, kGunPixel);
        bytes.insert(bytes.end(), picture.begin(), picture.end());
    }
    return bytes;
}

// Floors: R a step of 256, E a ledge of 1000, C and c ceilings just too low and just high enough for eyes
// at 600. H a pool that takes 48 health a second. Triggers: T and U teleport to each other, L teleports to
// V and lights everything up, Q teleports at once, P sends a command word. Items: h health, k a key,
// n a harmful fruit, x the exit. Doors: D closes by itself at once, Y a yellow-key door closing after 500 ms,
// K opens with the yellow or the blue key and stays open, W a grating, B breaks when shot; the trigger O
// opens K. g and G weapons of slots 3 and 4 (G fires past its last frame), 0 the aiming mark. Projectiles:
// 3 the crossbow's bolt (300 a tick, damage 10), 5 a short-range blow (flags 0x40, 100 a tick), 6 a shot that
// hits its shooter's own kind (damage -7), 7 a short-range blow without speed.
const std::string kObjects =
    "[Game Object]\n"
    "Sprite=PIC 0\n"
    "Flic=SIDES\n"
    "X 2 2 16 4096 0\n"
    "R 0 16 16 256 0 4096 PIC PIC SIDES SIDES\n"
    "E 0 16 16 1000 0 4096 PIC PIC SIDES SIDES\n"
    "C 0 16 16 0 0 709 PIC PIC SIDES SIDES\n"
    "c 0 16 16 0 0 710 PIC PIC SIDES SIDES\n"
    "H 12 16 16 0 0 4096 PIC PIC SIDES FLOW 0 -48\n"
    "T 13 16 16 0 0 4096 PIC PIC SIDES SIDES U -1\n"
    "U 13 16 16 0 0 4096 PIC PIC SIDES SIDES T -1\n"
    "L 13 16 16 0 0 4096 PIC PIC SIDES SIDES V -2\n"
    "V 13 16 16 0 0 4096 PIC PIC SIDES SIDES V 0\n"
    "Q 13 16 16 0 0 4096 PIC PIC SIDES SIDES V -3\n"
    "P 13 16 16 0 0 4096 PIC PIC SIDES SIDES V 2048\n"
    "h 3 16 16 0 0 0 25 Healing draught\n"
    "k 3 16 16 0 0 10 2 Blue key\n"
    "n 3 16 16 0 0 0 -10 Spiked fruit\n"
    "x 3 16 16 0 0 1000 0 The way out\n"
    "D 7 0 16 0 0 0 1 0\n"
    "Y 7 0 16 0 0 1 1 500\n"
    "K 7 0 16 0 0 3 0 0\n"
    "W 7 8 16 0 0 0 1 0\n"
    "B 7 0 16 0 0 0 10 0\n"
    "O 13 16 16 0 0 4096 PIC PIC SIDES SIDES K 2048\n"
    "M 1 16 16 600 0 400 0 10 90 0 100 0 0 0 0 0 0 0 0 STEP HURT 0 0 0\n"
    "Flic=GUN\n"
    "g 10 16 16 0 0 3 2 53 20 Crossbow\n"
    "G 10 16 16 0 0 4 5 54 10 Sling\n"
    "Sprite=MARK 0\n"
    "0 6 16 16 0 0\n"
    "Flic=SIDES\n"
    "3 8 0 16 0 0 300 0 FLOW 10 SIDES\n"
    "5 8 64 16 0 0 100 0 FLOW 4 SIDES\n"
    "6 8 0 16 0 0 300 0 FLOW -7 SIDES\n"
    "7 8 72 16 0 0 0 0 FLOW 4 SIDES\n";

// A corridor three cells wide with the player in the middle of the second row, facing north (+z).
const std::vector<std::string> kCorridor = {"XXXXX", "X   X", "X   X", "X   X",
                                            "X   X", "X   X", "X M X", "XXXXX"};
const std::vector<std::string> kOpenFloor(8, "     ");

// An object that remembers every act it receives (and where the acting object stood then); it takes the hit
// bit when told to.
class RecordingThing : public GameObject {
  public:
    using GameObject::GameObject;
    void act(uint32_t& word, GameObject* actor) override {
        calls.push_back({word, actor, actor != nullptr ? actor->placement : Placement{}});
        if (stopsShots) {
            word &= ~Command::Hit;
        }
    }

    struct Call {
        uint32_t word;
        GameObject* actor;
        Placement where;
    };
    std::vector<Call> calls;
    bool stopsShots = false;
};

class PlayerTest : public ::testing::Test, protected test::LevelPieces {
  protected:
    void SetUp() override {
        const std::vector<uint8_t> sides = test::twoFrameFlic(64);
        WriteArchive(log, dir.file("res.dat"),
                     {{"PIC", test::gradientSprite(64, 64)},
                      {"SIDES", sides},
                      {"FLOW", test::twoFrameFlic(64)},
                      {"GUN", gunFlic()},
                      {"MARK", test::plainSprite(64, kMarkPixel)},
                      {utf8ToWindows1251("КПОТОЛОК3"), test::gradientSprite(64, 64)},
                      {utf8ToWindows1251("КПОЛ3"), test::gradientSprite(64, 64)},
                      {"KSTE2", sides}});
        archive = std::make_unique<ResourceArchive>(blocks, log, dir.file("res.dat"));
        shading = std::make_unique<ShadingTables>(blocks, log);
        services.archive = archive.get();
        services.shading = shading.get();
        services.panel = &panel;
        state.highestShift = 10000;
    }
    void TearDown() override {
        world.reset();
        archive.reset();
    }

    // The maps are given as in the file: the first line is the row with the largest z.
    void build(const std::vector<std::string>& things, const std::vector<std::string>& floors,
               const std::string& objects = kObjects) {
        world.reset();
        test::writeFile(dir.file("level1.lv"), test::gridLevel(things, floors, objects));
        world = std::make_unique<World>(services, LevelObjectFactory{}, dir.file("level1.lv"));
        ASSERT_NE(services.player, nullptr);
    }

    PlayerObject& player() { return *services.player; }
    Placement& at() { return services.player->placement; }
    static int32_t centre(int32_t cell) { return cell * kSide + kSide / 2; }
    int32_t cellOfPlayer() const {
        return world->cellIndexAt(services.player->placement.x, services.player->placement.z);
    }

    // One frame tick as far as the player takes part: the command word, then the timed actions.
    void tick(uint32_t word = 0) {
        uint32_t w = word;
        player().act(w, nullptr);
        scheduler.runTimedActions();
    }
    void ticks(int n, uint32_t word = 0) {
        for (int i = 0; i < n; ++i) {
            tick(word);
        }
    }

    // Puts the player at (x, z); the sub-steps of a move by nothing then settle the eyes onto the floor.
    void placeAt(int32_t x, int32_t z) {
        world->vacate(cellOfPlayer());
        at().x = x;
        at().z = z;
        world->occupy(cellOfPlayer(), 'M');
        player().moveRamp = 0;
        player().lastMovingCommand = Command::Forward;
    }

    // A recording object in a free code, written into the thing layer at the cell.
    RecordingThing& placeThing(int32_t column, int32_t row, uint16_t flags) {
        const int32_t code = world->allocateCode();
        ObjectDefinition definition;
        definition.kind = static_cast<int16_t>(ObjectKind::Decoration);
        definition.code = static_cast<uint8_t>(code);
        definition.flags = flags;
        auto thing = std::make_unique<RecordingThing>(services, definition);
        RecordingThing& placed = *thing;
        world->placeCode(code, std::move(thing));
        world->layThing(world->cellIndex(column, row), static_cast<uint8_t>(code));
        return placed;
    }

    test::TempDir dir;
    test::RecordingPanel panel;
    std::unique_ptr<ResourceArchive> archive;
    std::unique_ptr<ShadingTables> shading;
    std::unique_ptr<World> world;
};

// ---- Movement ----

TEST_F(PlayerTest, ReleasingForwardDriftsOnForSixTicks) {
    build(kCorridor, kOpenFloor);
    ticks(7, Command::Forward);
    ASSERT_EQ(player().moveRamp, 250);

    const int32_t x = at().x;
    const std::vector<int32_t> ramps = {209, 168, 127, 86, 45, 4, 0};
    for (size_t i = 0; i < ramps.size(); ++i) {
        SCOPED_TRACE(i);
        const int32_t z = at().z;
        tick();
        EXPECT_EQ(player().moveRamp, ramps[i]);
        if (ramps[i] > 0) {
            EXPECT_GT(at().z, z) << "still drifting forward";
        } else {
            EXPECT_EQ(at().z, z);
        }
        EXPECT_EQ(at().x, x) << "in the same direction";
    }
}

TEST_F(PlayerTest, TurningRampsUpAndWrapsAround) {
    build(kCorridor, kOpenFloor);
    struct Case {
        uint32_t key;
        std::vector<int16_t> headings;  // after each tick, from heading 0 with turn rate 10
    };
    for (const Case& c : {Case{Command::TurnLeft, {2, 6, 11, 18, 27, 37, 48, 59}},
                          Case{Command::TurnRight, {358, 354, 349, 342, 333, 323, 312, 301}}}) {
        SCOPED_TRACE(c.key);
        at().heading = 0;
        for (const int16_t heading : c.headings) {
            tick(c.key);
            EXPECT_EQ(at().heading, heading);
        }
        tick();
        EXPECT_EQ(player().turnRamp, 0);
        EXPECT_EQ(player().turnAmount, 0);
        EXPECT_EQ(at().heading, c.headings.back());
    }
    EXPECT_EQ(at().z, centre(1)) << "turning alone does not move";
}

// A heading written far outside 0..359 walks and turns exactly as the same direction written within it.
TEST_F(PlayerTest, AHeadingOfAnySizeWalksAsTheSameDirectionWithinACircle) {
    const std::string line = "M 1 16 16 600 0 400 0 10 ";
    ASSERT_NE(kObjects.find(line), std::string::npos);
    const auto withHeading = [&](const std::string& heading) {
        std::string objects = kObjects;
        objects.replace(objects.find(line), line.size(), "M 1 16 16 600 0 400 " + heading + " 10 ");
        return objects;
    };
    struct Case {
        const char* written;
        const char* plain;
    };
    for (const Case& c : {Case{"32767", "7"}, Case{"-270", "90"}, Case{"-1", "359"}, Case{"720", "0"}}) {
        SCOPED_TRACE(c.written);
        std::vector<Placement> ends;
        for (const char* heading : {c.written, c.plain}) {
            build(kCorridor, kOpenFloor, withHeading(heading));
            ticks(5, Command::Forward | Command::TurnLeft);
            ticks(8, Command::Back | Command::TurnRight);
            ends.push_back(at());
            EXPECT_GE(at().heading, 0);
            EXPECT_LT(at().heading, 360);
        }
        EXPECT_EQ(ends[0].heading, ends[1].heading);
        EXPECT_EQ(ends[0].x, ends[1].x);
        EXPECT_EQ(ends[0].z, ends[1].z);
        EXPECT_TRUE(ends[1].x != centre(2) || ends[1].z != centre(1)) << "the player moved";
    }
}

TEST_F(PlayerTest, WalkingBobsEightTicksUpAndEightDown) {
    build(kCorridor, kOpenFloor);
    const std::vector<int16_t> heights = {620, 640, 660, 680, 700, 720, 740, 760, 740,
                                          720, 700, 680, 660, 640, 620, 600, 620};
    for (const int16_t height : heights) {
        tick(Command::Forward);
        EXPECT_EQ(player().height, height);
    }
    ticks(3);
    EXPECT_EQ(player().height, 620) << "stopping leaves the height where it is";
    EXPECT_EQ(at().y, -620) << "the eyes follow the height";
}

TEST_F(PlayerTest, RunningDoublesTheMove) {
    build(kCorridor, kOpenFloor);
    ticks(7, Command::Forward);
    int32_t z = at().z;
    tick(Command::Forward);
    EXPECT_EQ(player().moveAmount, 400);
    EXPECT_EQ(at().z - z, 300) << "three quarters of the move amount";
    z = at().z;
    tick(Command::Forward | Command::Run);
    EXPECT_EQ(player().moveAmount, 800);
    EXPECT_EQ(at().z - z, 600);
}

TEST_F(PlayerTest, WalkingIntoAWallSlidesAlongIt) {
    build(kCorridor, kOpenFloor);
    at().heading = 80;  // mostly west, a little north
    ticks(15, Command::Forward);
    EXPECT_EQ(at().x, kSide + 238) << "stopped by the west wall at the radius";
    const int32_t z = at().z;
    ticks(5, Command::Forward);
    EXPECT_EQ(at().x, kSide + 238);
    EXPECT_GT(at().z, z) << "still sliding north along the wall";
}

TEST_F(PlayerTest, StepsUpAreTakenAtOnceAndStepsDownFallen) {
    // Off a ledge of 1000, across the floor, onto a step of 256 and off it again.
    build(kCorridor, {"     ", "     ", "     ", " RRR ", "     ", "     ", " EEE ", "     "});
    player().bobAmplitude = 0;
    ASSERT_EQ(at().y, -1600);
    std::vector<int32_t> ys = {at().y};
    for (int i = 0; i < 30; ++i) {
        tick(Command::Forward);
        ys.push_back(at().y);
    }
    ASSERT_GT(at().z, 5 * kSide) << "the walk went past the step";

    const auto stepUp = std::find(ys.begin(), ys.end(), -856);
    ASSERT_NE(stepUp, ys.end());
    EXPECT_EQ(*(stepUp - 1), -600) << "up the step in one go";
    EXPECT_EQ(ys.back(), -600);
    int fullFalls = 0;
    for (size_t i = 1; i < ys.size(); ++i) {
        const int32_t fall = ys[i] - ys[i - 1];
        if (fall > 0) {
            EXPECT_LE(fall, 225) << "at most 75 per sub-step, tick " << i;
            fullFalls += fall == 225 ? 1 : 0;
        }
        if (stepUp - ys.begin() > static_cast<ptrdiff_t>(i)) {
            EXPECT_TRUE(ys[i] == -600 || (ys[i] + 1600) % 75 == 0) << "falling 75 at a time, tick " << i;
        }
    }
    EXPECT_GE(fullFalls, 3) << "the ledge takes several full ticks of falling";
}

TEST_F(PlayerTest, CrouchesUnderALowCeilingOnly) {
    struct Case {
        char ceiling;
        int32_t y;
    };
    for (const Case& c : {Case{'C', -150}, Case{'c', -600}}) {
        SCOPED_TRACE(c.ceiling);
        const std::string low = std::string(" ") + std::string(3, c.ceiling) + " ";
        build(kCorridor, {"     ", low, low, low, low, "     ", "     ", "     "});
        player().bobAmplitude = 0;
        ticks(8, Command::Forward);
        ticks(10);
        EXPECT_GT(at().z, 3 * kSide);
        EXPECT_EQ(at().y, c.y);
    }
}

// Wading needs all five samples (the position and the corners of a square of +-160) in the pool.
TEST_F(PlayerTest, HazardHurtsOnlyWhenWading) {
    struct Case {
        const char* name;
        int32_t x;
        int32_t y;
        bool hurt;
    };
    for (const Case& c : {Case{"middle of the pool", centre(2), -150, true},
                          Case{"edge of the pool", 3 * kSide - 100, -600, false}}) {
        SCOPED_TRACE(c.name);
        build(kCorridor, {"     ", "     ", "     ", "     ", "  H  ", "     ", "     ", "     "});
        player().bobAmplitude = 0;
        player().give(Attribute::MaxHealth, 100);
        player().takeHurtFlag();
        placeAt(c.x, centre(3));
        ticks(10);
        EXPECT_EQ(at().y, c.y);
        if (c.hurt) {
            // 48 a second is 2 a tick once the eyes have sunk to a quarter of the height.
            EXPECT_LE(player().attributes[Attribute::Health], 100 - 2 * 7);
            EXPECT_EQ(player().attributes[Attribute::Health] % 2, 0);
            EXPECT_EQ(player().takeHurtFlag(), 1);
            EXPECT_EQ(player().takeHurtFlag(), 0) << "one-shot";
        } else {
            EXPECT_EQ(player().attributes[Attribute::Health], 100);
            EXPECT_EQ(player().takeHurtFlag(), 0);
        }
    }
}

TEST_F(PlayerTest, DoorOccupancyFollowsThePlayerThroughTheDoor) {
    build({"XXXXX", "X   X", "X   X", "X D X", "X   X", "X   X", "X M X", "XXXXX"}, kOpenFloor);
    auto& door = dynamic_cast<DoorObject&>(*world->object('D'));
    door.flags |= ObjectFlag::Passable;  // standing open
    const int32_t doorCell = world->cellIndex(2, 4);
    bool wasInside = false;
    for (int i = 0; i < 20; ++i) {
        tick(Command::Forward);
        const bool inside = cellOfPlayer() == doorCell;
        wasInside = wasInside || inside;
        EXPECT_EQ(door.occupancy, inside ? 1 : 0) << "tick " << i;
    }
    EXPECT_TRUE(wasInside);
    EXPECT_GT(at().z, 5 * kSide) << "through and out the other side";
}

// ---- The command handler ----

TEST_F(PlayerTest, TheProbeActsOnTheThingAheadEveryTick) {
    build(kCorridor, kOpenFloor);
    RecordingThing& ahead = placeThing(2, 2, 0);
    ticks(3);
    ASSERT_EQ(ahead.calls.size(), 3u);
    for (const auto& call : ahead.calls) {
        EXPECT_EQ(call.word, Command::Use);
        EXPECT_EQ(call.actor, &player());
    }
    EXPECT_EQ(player().commandWord & Command::Use, 0u) << "the use bit is not kept";

    at().heading = 90;
    tick();
    EXPECT_EQ(ahead.calls.size(), 3u) << "facing away: nothing ahead to probe";
}

TEST_F(PlayerTest, AShotHurtsThePlayerEvenFacingAWall) {
    build(kCorridor, kOpenFloor);
    player().give(Attribute::MaxHealth, 100);
    at().heading = 180;  // the south wall is one cell ahead
    uint32_t word = Command::Hit;
    player().act(word, nullptr);
    EXPECT_EQ(word, 0u) << "the shot stops at the player";
    EXPECT_EQ(player().attributes[Attribute::Health], 98);
    EXPECT_EQ(player().takeHurtFlag(), 1);
}

TEST_F(PlayerTest, TheCommandWordIsDroppedWhileDyingTeleportingOrAtTheExit) {
    build(kCorridor, kOpenFloor);
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    for (const Case& c : {Case{"exit", [&] { state.exitReached = 1; }},
                          Case{"dying", [&] { player().dyingState = DyingState::Dying; }},
                          Case{"teleport", [&] { player().teleportState = TeleportState::Sinking; }}}) {
        SCOPED_TRACE(c.name);
        state.exitReached = 0;
        player().dyingState = DyingState::Alive;
        player().teleportState = TeleportState::None;
        player().commandWord = 0;
        c.arrange();
        uint32_t word = Command::Forward | Command::Fire;
        player().act(word, nullptr);
        EXPECT_EQ(word, 0u);
        EXPECT_EQ(player().commandWord, 0u);
    }
}

// ---- give ----

TEST_F(PlayerTest, GiveChangesAttributesAndShowsThem) {
    struct Step {
        int16_t a;
        int16_t amount;
        int16_t accepted;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::function<void(PlayerObject&)> check;
    };
    const std::vector<Case> cases{
        {"health up to the maximum, then refused",
         {{0, 25, 1}, {0, 5, 0}},
         [&](PlayerObject& p) {
             EXPECT_EQ(p.attributes[Attribute::Health], 100);
             EXPECT_EQ(panel.health, 100);
             EXPECT_EQ(p.hurtFlag, 0);
         }},
        {"harm is taken at full health and clamps at 0",
         {{0, 10, 1}, {0, -30, 1}, {0, -200, 1}},
         [&](PlayerObject& p) {
             EXPECT_EQ(p.attributes[Attribute::Health], 0);
             EXPECT_EQ(panel.health, 0);
             EXPECT_EQ(p.hurtFlag, 1);
         }},
        {"maximum health sets both",
         {{2, 250, 1}},
         [&](PlayerObject& p) {
             EXPECT_EQ(p.attributes[Attribute::Health], 250);
             EXPECT_EQ(p.attributes[Attribute::MaxHealth], 250);
             EXPECT_EQ(panel.maxHealth, 250);
             EXPECT_EQ(panel.health, 250);
         }},
        {"second counter within its maximum",
         {{3, 10, 1}, {1, 1, 0}, {1, -4, 1}, {1, 9, 1}, {1, -20, 1}},
         [&](PlayerObject& p) {
             EXPECT_EQ(p.attributes[Attribute::SecondMax], 10);
             EXPECT_EQ(p.attributes[Attribute::SecondCounter], 0);
             EXPECT_EQ(panel.maxAmmo, 10);
             EXPECT_EQ(panel.ammo, 0);
         }},
        {"keys add up",
         {{10, 2, 1}, {10, 8, 1}, {10, 2, 1}},
         [&](PlayerObject& p) {
             EXPECT_EQ(p.attributes[Attribute::Keys], 10);
             EXPECT_EQ(panel.keys, 10);
         }},
        {"score",
         {{99, 7, 1}, {99, 7, 1}},
         [&](PlayerObject& p) {
             EXPECT_EQ(p.score, 14);
             EXPECT_EQ(panel.firstCounter, 14);
         }},
        {"the exit is never taken", {{1000, 0, 0}}, [&](PlayerObject&) { EXPECT_EQ(state.exitReached, 1); }},
        {"shifts move with collision",
         {{100, 300, 1}, {102, -200, 1}, {101, -1000, 1}, {101, -1000, 1}},
         [&](PlayerObject& p) {
             EXPECT_EQ(p.placement.x, kSide + 238) << "the second shift is stopped by the west wall";
             EXPECT_EQ(p.placement.z, centre(1) - 200);
             EXPECT_EQ(world->occupant(world->cellIndex(1, 1)), 'M');
             EXPECT_EQ(world->occupant(world->cellIndex(2, 1)), ' ');
         }},
        {"unknown attributes change nothing",
         {{77, 5, 1}, {-3, 5, 1}},
         [&](PlayerObject& p) {
             EXPECT_EQ(p.attributes,
                       (std::array<int16_t, 15>{90, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
             EXPECT_EQ(p.score, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.exitReached = 0;
        panel = test::RecordingPanel{};
        build(kCorridor, kOpenFloor);
        for (const Step& step : c.steps) {
            EXPECT_EQ(player().give(step.a, step.amount), step.accepted) << step.a << " " << step.amount;
        }
        c.check(player());
    }
}

// ---- What lies under the player ----

TEST_F(PlayerTest, ItemsArePickedUpRefusedOrLeftInPlace) {
    build({"XXXXX", "X x X", "X n X", "X k X", "X h X", "X h X", "X M X", "XXXXX"}, kOpenFloor);
    const auto thingAt = [&](int32_t row) {
        return world->thingLayer[static_cast<size_t>(world->cellIndex(2, row))];
    };
    for (int i = 0; i < 40 && state.exitReached == 0; ++i) {
        tick(Command::Forward);
    }
    EXPECT_EQ(state.exitReached, 1);
    EXPECT_EQ(thingAt(2), ' ') << "the first health item took the player to 100";
    EXPECT_EQ(thingAt(3), 'h') << "the second was refused at full health";
    EXPECT_EQ(thingAt(4), ' ');
    EXPECT_EQ(thingAt(5), ' ') << "a harmful item is taken even at full health";
    EXPECT_EQ(thingAt(6), 'x') << "the exit stays";
    EXPECT_EQ(player().attributes[Attribute::Health], 90);
    EXPECT_EQ(player().attributes[Attribute::Keys], 2);
    EXPECT_EQ(player().takeHurtFlag(), 1);
    // Three items taken, and the exit's own message as the level ends.
    EXPECT_EQ(panel.messages, 4);
    EXPECT_EQ(panel.message, "The way out");
}

TEST_F(PlayerTest, HazardFloorFlowsThroughThirtyScrollSteps) {
    build(kCorridor, kOpenFloor);
    auto& hazard = dynamic_cast<HazardFloorObject&>(*world->object('H'));
    ASSERT_NE(hazard.secondSide, nullptr);
    EXPECT_EQ(hazard.secondSide->flags, 0x400);
    const std::vector<int16_t> steps = {0, 1, 2};
    for (const int16_t step : steps) {
        scheduler.runTimedActions();
        EXPECT_EQ(hazard.frameIndex, step);
        EXPECT_EQ(hazard.floorImage()->scrollSteps, 30);
        EXPECT_EQ(hazard.floorImage()->scrollStep, step);
        EXPECT_EQ(hazard.secondSide->scrollStep, step);
    }
    hazard.frameIndex = 29;
    scheduler.runTimedActions();
    EXPECT_EQ(hazard.frameIndex, 0);
}

// ---- Triggers and teleports ----

TEST_F(PlayerTest, TeleporterSinksMovesAndRisesWithoutSendingThePlayerBack) {
    build(kCorridor, {"     ", "     ", "  U  ", "     ", "     ", "  T  ", "     ", "     "});
    player().bobAmplitude = 0;
    const GameObject& from = *world->object('T');
    const GameObject& to = *world->object('U');
    placeAt(centre(2), centre(2));
    tick();
    EXPECT_EQ(player().teleportState, TeleportState::Sinking);
    EXPECT_EQ(player().teleportTrigger, &from);

    // Sinking 16 a tick to a quarter of the height, the eyes going down with it; every command is dropped.
    int sinking = 0;
    while (player().teleportState == TeleportState::Sinking && sinking < 100) {
        const int16_t height = player().height;
        tick(Command::Forward);
        ++sinking;
        if (player().teleportState == TeleportState::Sinking) {
            EXPECT_EQ(player().height, height - 16);
            EXPECT_EQ(at().y, -player().height);
            EXPECT_EQ(at().z, from.placement.z);
        }
    }
    EXPECT_EQ(sinking, 29);

    // Sunk, and moved on the same tick: the arrival starts rising from a quarter of the height.
    EXPECT_EQ(player().teleportState, TeleportState::Rising);
    EXPECT_EQ(player().height, 150);
    EXPECT_EQ(at().x, to.placement.x);
    EXPECT_EQ(at().z, to.placement.z);
    EXPECT_EQ(at().y, -150);
    EXPECT_EQ(player().currentTriggerCode, 'U');
    EXPECT_EQ(world->occupant(world->cellIndex(2, 5)), 'M');
    EXPECT_EQ(world->occupant(world->cellIndex(2, 2)), ' ');

    ticks(40);
    EXPECT_EQ(player().teleportState, TeleportState::None);
    EXPECT_EQ(player().height, 600);
    EXPECT_EQ(at().y, -600);
    EXPECT_EQ(at().z, to.placement.z) << "the arrival teleporter does not fire";

    // Leaving it and coming back fires it.
    placeAt(centre(2), centre(4));
    tick();
    placeAt(centre(2), centre(5));
    tick();
    EXPECT_EQ(player().teleportState, TeleportState::Sinking);
    EXPECT_EQ(player().teleportTrigger, &to);
}

TEST_F(PlayerTest, TriggerValuesDecideWhatEnteringDoes) {
    build(kCorridor, {"     ", "     ", "  V  ", " Q L ", "     ", "  P  ", "     ", "     "});
    const GameObject& landing = *world->object('V');
    auto& sender = dynamic_cast<TriggerObject&>(*world->object('P'));
    RecordingThing& door = placeThing(1, 6, 0);
    sender.targetCode = door.code;

    // A positive value is sent once, with the trigger as the acting object.
    placeAt(centre(2), centre(2));
    ticks(2);
    ASSERT_EQ(door.calls.size(), 1u);
    EXPECT_EQ(door.calls[0].word, 2048u);
    EXPECT_EQ(door.calls[0].actor, &sender);
    EXPECT_EQ(sender.value, 0);
    placeAt(centre(2), centre(1));
    tick();
    placeAt(centre(2), centre(2));
    tick();
    EXPECT_EQ(door.calls.size(), 1u) << "it fires once";

    // -3 teleports at once, without sinking.
    placeAt(centre(1), centre(4));
    tick();
    EXPECT_EQ(player().teleportState, TeleportState::None);
    EXPECT_EQ(at().x, landing.placement.x);
    EXPECT_EQ(at().z, landing.placement.z);
    EXPECT_EQ(player().currentTriggerCode, 'V');

    // -2 lights everything up once the player has sunk.
    placeAt(centre(3), centre(4));
    ticks(31);
    EXPECT_EQ(player().teleportState, TeleportState::Rising);
    EXPECT_EQ(at().z, landing.placement.z);
    EXPECT_EQ(services.view.lightEdge, 30000);
    EXPECT_EQ(services.view.lightStep, 30000);
    EXPECT_EQ(dynamic_cast<TriggerObject&>(*world->object('L')).value, -2) << "a teleporter keeps its value";
}

// A teleporter on the map whose target has no place there (a wall, a door, an object on no map) would put
// the player at the grid's origin, inside the corner wall: the level is refused when it is built. A target
// with a place, or one that names no object at all, is accepted.
TEST_F(PlayerTest, ATeleporterWhoseTargetHasNoPlaceIsRefusedAtTheBuild) {
    const std::string objects = kObjects +
                                "S 13 16 16 0 0 4096 PIC PIC SIDES SIDES X -1\n"
                                "N 13 16 16 0 0 4096 PIC PIC SIDES SIDES Z -1\n"
                                "I 13 16 16 0 0 4096 PIC PIC SIDES SIDES M -1\n";
    const std::string at = "\nLevel " + dir.file("level1.lv") + ": Object ";
    struct Case {
        char teleporter;
        const char* error;  // nullptr: the level builds
    };
    const Case cases[] = {
        {'L', "L: teleport target V has no place on the map"},  // V is defined but on no map
        {'S', "S: teleport target X has no place on the map"},  // a wall has no place of its own
        {'N', nullptr},                                         // Z names no object: nothing happens
        {'I', nullptr},                                         // the player has a place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.teleporter);
        const std::vector<std::string> floors = {
            "     ", "     ", "     ", std::string(" ") + c.teleporter + "   ",
            "     ", "     ", "     ", "     "};
        world.reset();
        test::writeFile(dir.file("level1.lv"), test::gridLevel(kCorridor, floors, objects));
        const std::string raised = test::raisedText(
            [&] { world = std::make_unique<World>(services, LevelObjectFactory{}, dir.file("level1.lv")); });
        EXPECT_EQ(raised, c.error != nullptr ? at + c.error : "(nothing raised)");
    }
}

// ---- Doors ----

// A door far ahead of the player (so the player's probe does not reach it), then one pass of the timed
// actions at a time.
const std::vector<std::string> kDoorAhead(char door) {
    return {"XXXXX", std::string("X ") + door + " X", "X   X", "X   X", "X   X", "X   X", "X M X", "XXXXX"};
}

TEST_F(PlayerTest, ADoorSlidesOpenInTwelveStepsWithItsSoundThenClosesBehind) {
    build(kDoorAhead('Y'), kOpenFloor);
    auto& door = dynamic_cast<DoorObject&>(*world->object('Y'));
    auto& other = dynamic_cast<DoorObject&>(*world->object('D'));  // the same picture
    auto output = std::make_shared<HeadlessSoundOutput>([] { return 0u; });
    output->open();
    const std::vector<uint8_t> silence(2000);
    door.sound = std::make_unique<SampleClip>(
        output, output->makeSample({{WaveFormat::kPcm, 1, 22050, 44100, 2, 16}, silence}, "SLIDE"));
    EXPECT_TRUE(door.hasFlag(ObjectFlag::BlocksSight));
    EXPECT_FALSE(door.hasFlag(ObjectFlag::Passable));

    player().attributes[Attribute::Keys] = 1;
    uint32_t word = Command::Use;
    door.act(word, &player());
    EXPECT_EQ(word, 0u) << "the use bit is taken";
    EXPECT_EQ(door.runningActions, 2) << "opening and the auto-close waiter";
    for (int run = 1; run <= 13; ++run) {
        SCOPED_TRACE(run);
        scheduler.runTimedActions();
        EXPECT_EQ(door.frameIndex, run);
        EXPECT_EQ(door.hasFlag(ObjectFlag::Passable), run >= 4) << "passable from the fourth step";
        EXPECT_FALSE(door.hasFlag(ObjectFlag::BlocksSight));
        EXPECT_TRUE(door.sound->isPlaying());
        EXPECT_NE(panel.message, "Door opened");
        Image* image = door.currentImage();
        EXPECT_EQ(image->scrollSteps, 12);
        EXPECT_EQ(image->scrollStep, std::min(run, 12));
        EXPECT_EQ(other.currentImage()->scrollStep, 0) << "another door of the same picture stays closed";
    }
    scheduler.runTimedActions();
    EXPECT_EQ(door.doorState, DoorState::Open);
    EXPECT_EQ(panel.message, "Door opened") << "on the fourteenth run";
    EXPECT_FALSE(door.sound->isPlaying());
    EXPECT_EQ(output->count(HeadlessSoundOutput::Event::PlayLooping, "SLIDE"), 1)
        << "looped once, not restarted";

    // Nobody in the doorway: after 500 ms the waiter starts the closing, which runs down the steps and
    // shuts.
    for (int pass = 0; pass < 11; ++pass) {
        scheduler.runTimedActions();
    }
    EXPECT_EQ(door.frameIndex, 13) << "still open";
    for (int pass = 0; pass < 40 && door.doorState != DoorState::Closed; ++pass) {
        scheduler.runTimedActions();
    }
    EXPECT_EQ(door.doorState, DoorState::Closed);
    EXPECT_EQ(panel.message, "Door closed");
    EXPECT_EQ(door.frameIndex, 0);
    EXPECT_EQ(door.runningActions, 0);
    EXPECT_TRUE(door.hasFlag(ObjectFlag::BlocksSight));
    EXPECT_FALSE(door.hasFlag(ObjectFlag::Passable));
    EXPECT_FALSE(door.sound->isPlaying());
}

// The message is chosen by the whole mask and shown to the player alone; one key of the mask is enough,
// and a trigger holds every key.
TEST_F(PlayerTest, KeysDecideWhoOpensALockedDoor) {
    enum class Holder { Player, Trigger, Decoration };
    const struct {
        int16_t mask;
        int16_t keys;
        Holder holder;
        bool opens;
        const char* message;
    } cases[] = {
        {3, 0, Holder::Player, false, "NEED KEY?"},
        {3, 1, Holder::Player, true, ""},
        {3, 2, Holder::Player, true, ""},
        {1, 2, Holder::Player, false, "Need a yellow key"},
        {2, 5, Holder::Player, false, "Need a blue key"},
        {4, 0, Holder::Player, false, "Need a green key"},
        {8, 7, Holder::Player, false, "Secret door"},
        {12, 0, Holder::Player, false, "NEED KEY?"},
        {15, 0, Holder::Trigger, true, ""},
        {4, 0, Holder::Decoration, false, ""},
        {0, 0, Holder::Decoration, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " keys " << c.keys);
        build(kDoorAhead('K'), {"     ", "     ", "     ", "     ", "     ", "  O  ", "     ", "     "});
        auto& door = dynamic_cast<DoorObject&>(*world->object('K'));
        door.keyMask = c.mask;
        player().attributes[Attribute::Keys] = c.keys;
        panel.message.clear();
        GameObject* actor = c.holder == Holder::Player    ? static_cast<GameObject*>(&player())
                            : c.holder == Holder::Trigger ? world->object('O')
                                                          : &placeThing(1, 3, 0);
        uint32_t word = Command::Use;
        door.act(word, actor);
        EXPECT_EQ(door.runningActions > 0, c.opens);
        EXPECT_EQ(panel.message, c.message);
    }
}

// Entering the trigger's cell sends the use bit: the door opens whatever keys it needs.
TEST_F(PlayerTest, ATriggerOpensALockedDoorFromAfar) {
    build(kDoorAhead('K'), {"     ", "     ", "     ", "     ", "     ", "  O  ", "     ", "     "});
    auto& door = dynamic_cast<DoorObject&>(*world->object('K'));
    placeAt(centre(2), centre(2));
    ticks(16);
    EXPECT_EQ(door.doorState, DoorState::Open);
    EXPECT_EQ(dynamic_cast<TriggerObject&>(*world->object('O')).value, 0);
    ticks(40);
    EXPECT_EQ(door.doorState, DoorState::Open) << "a door of mode 0 stays open";
}

// A grating never blocks sight; a door blocks it only while fully closed.
TEST_F(PlayerTest, OnlyAClosedSolidDoorBlocksSight) {
    for (const char code : {'D', 'W'}) {
        SCOPED_TRACE(code);
        build(kDoorAhead(code), kOpenFloor);
        auto& door = dynamic_cast<DoorObject&>(*world->object(code));
        const bool solid = code == 'D';
        std::vector<bool> seen;
        seen.push_back(door.hasFlag(ObjectFlag::BlocksSight));
        uint32_t word = Command::Use;
        door.act(word, &player());
        bool opened = false;
        for (int pass = 0; pass < 60 && !(opened && door.doorState == DoorState::Closed); ++pass) {
            scheduler.runTimedActions();
            opened = opened || door.doorState == DoorState::Open;
            if (door.doorState != DoorState::Closed || door.frameIndex > 0) {
                EXPECT_FALSE(door.hasFlag(ObjectFlag::BlocksSight)) << "pass " << pass;
            }
        }
        ASSERT_TRUE(opened);
        ASSERT_EQ(door.doorState, DoorState::Closed);
        seen.push_back(door.hasFlag(ObjectFlag::BlocksSight));
        EXPECT_EQ(seen, (std::vector<bool>{solid, solid}));
    }
}

// An actor in the doorway holds an auto-closing door open, and stops a closing one where it is.
TEST_F(PlayerTest, SomeoneInTheDoorwayKeepsTheDoorFromClosing) {
    build({"XXXXX", "X   X", "X   X", "XXDXX", "X   X", "X M X", "XXXXX"},
          std::vector<std::string>(7, "     "));
    auto& door = dynamic_cast<DoorObject&>(*world->object('D'));
    uint32_t word = Command::Use;
    door.act(word, &player());
    for (int pass = 0; pass < 4; ++pass) {
        scheduler.runTimedActions();
    }
    ASSERT_TRUE(door.hasFlag(ObjectFlag::Passable));
    player().give(102, 2048);  // moves the player two cells on, into the doorway
    ASSERT_EQ(cellOfPlayer(), world->cellIndex(2, 3));
    EXPECT_EQ(door.occupancy, 1);
    for (int pass = 0; pass < 60; ++pass) {
        scheduler.runTimedActions();
    }
    EXPECT_EQ(door.doorState, DoorState::Open);
    EXPECT_EQ(door.frameIndex, 13);

    player().give(102, 1024);  // out of the doorway: the door closes
    EXPECT_EQ(door.occupancy, 0);
    for (int pass = 0; pass < 5; ++pass) {
        scheduler.runTimedActions();
    }
    const int16_t halfway = door.frameIndex;
    EXPECT_LT(halfway, 13);
    door.occupancy = 1;  // someone steps in: the closing waits
    for (int pass = 0; pass < 10; ++pass) {
        scheduler.runTimedActions();
    }
    EXPECT_EQ(door.frameIndex, halfway);
    door.occupancy = 0;
    for (int pass = 0; pass < 20; ++pass) {
        scheduler.runTimedActions();
    }
    EXPECT_EQ(door.doorState, DoorState::Closed);
}

// A closed door stops a shot, an open one lets it through; a breakable door breaks for good at the first
// shot and takes no notice of the use bit.
TEST_F(PlayerTest, ShotsStopAtClosedDoorsAndBreakBreakableOnes) {
    build({"XXXXXXX", "XD B WX", "X     X", "X     X", "X     X", "X     X", "X  M  X", "XXXXXXX"},
          std::vector<std::string>(8, "       "));
    auto& solid = dynamic_cast<DoorObject&>(*world->object('D'));
    auto& breakable = dynamic_cast<DoorObject&>(*world->object('B'));
    auto& grating = dynamic_cast<DoorObject&>(*world->object('W'));
    const auto shot = [&](DoorObject& door) {
        uint32_t word = Command::Hit;
        door.act(word, &player());
        return (word & Command::Hit) != 0;
    };
    EXPECT_FALSE(shot(solid));
    EXPECT_FALSE(shot(grating)) << "a closed grating stops shots too";
    uint32_t use = Command::Use;
    solid.act(use, &player());
    for (int pass = 0; pass < 14; ++pass) {
        scheduler.runTimedActions();
    }
    ASSERT_EQ(solid.doorState, DoorState::Open);
    EXPECT_TRUE(shot(solid)) << "an open door lets the shot through";

    use = Command::Use;
    breakable.act(use, &player());
    EXPECT_EQ(breakable.runningActions, 0) << "a breakable door does not open";
    EXPECT_FALSE(breakable.hasFlag(ObjectFlag::Passable));
    EXPECT_FALSE(shot(breakable));
    EXPECT_EQ(breakable.doorState, DoorState::Broken);
    EXPECT_TRUE(breakable.hasFlag(ObjectFlag::Passable));
    EXPECT_EQ(breakable.currentImage()->scrollStep, 20);
    EXPECT_EQ(breakable.currentImage()->scrollSteps, 20);
    // Nothing is left of the leaf: its emptied picture is drawn see-through, sight and shots pass.
    EXPECT_TRUE(breakable.hasFlag(ObjectFlag::SeeThrough));
    EXPECT_NE(breakable.currentImage()->flags & ImageDrawFlag::Transparent, 0);
    EXPECT_FALSE(breakable.hasFlag(ObjectFlag::BlocksSight));
    EXPECT_TRUE(shot(breakable)) << "a broken door lets later shots through";
    use = Command::Use;
    breakable.act(use, &player());
    EXPECT_EQ(breakable.doorState, DoorState::Broken) << "broken for good";
}

// A breakable door in a wall bars the way until a shot breaks it; then the player walks through.
TEST_F(PlayerTest, ThePlayerWalksThroughABrokenDoor) {
    build({"XXXXX", "X   X", "XXBXX", "X   X", "X   X", "X   X", "X M X", "XXXXX"}, kOpenFloor);
    auto& door = dynamic_cast<DoorObject&>(*world->object('B'));
    ticks(20, Command::Forward);
    EXPECT_LT(at().z, 5 * kSide) << "the closed door bars the way";
    uint32_t hit = Command::Hit;
    door.act(hit, &player());
    ASSERT_EQ(door.doorState, DoorState::Broken);
    ticks(20, Command::Forward);
    EXPECT_GE(at().z, 6 * kSide) << "through the doorway into the room beyond";
    EXPECT_EQ(at().x, centre(2));
}

TEST_F(PlayerTest, DoorLinesThatCannotWorkAreRefusedWithTheirLine) {
    const struct {
        const char* line;
        const char* fault;
    } cases[] = {
        {"Z 7 0 16 0 0 16 1 0", "Object Z: key mask 16 is not 0..15"},
        {"Z 7 0 16 0 0 -1 1 0", "Object Z: key mask -1 is not 0..15"},
        {"Z 7 0 16 0 0 0 1 -500", "Object Z: auto-close delay -500 is negative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string objects =
            std::string("[Game Object]\nSprite=PIC 0\nFlic=SIDES\nX 2 2 16 4096 0\n") + c.line +
            "\nSprite=PIC 0\nM 1 16 16 600 0 400 0 10 90 0 100 0 0 0 0 0 0 0 0 " + "STEP HURT 0 0 0\n";
        const std::string text = test::raisedText([&] { build(kCorridor, kOpenFloor, objects); });
        EXPECT_NE(text.find("level1.lv"), std::string::npos) << text;
        EXPECT_NE(text.find(c.fault), std::string::npos) << text;
    }
}

// ---- Projectiles ----

// A shot of the prototype with the code, launched by the shooter from (x, y, z) heading north, level.
ProjectileObject& launchShot(World& world, uint8_t code, GameObject& shooter, int32_t x, int32_t z,
                             int32_t y = -500) {
    auto& prototype = dynamic_cast<ProjectileObject&>(*world.object(code));
    ProjectileObject* shot = prototype.cloneIntoFreeCode(world);
    EXPECT_NE(shot, nullptr);
    Placement record = shooter.placement;
    record.x = x;
    record.z = z;
    record.y = y;
    record.heading = 0;
    record.pitch = 0;
    shot->launch(record, &shooter);
    return *shot;
}

// A shot moves in eighths of a cell (128 here), the remainder of its speed first: 300 a tick is 44, then
// 128 and 128; the thing in the cell it enters sees every sub-step there.
TEST_F(PlayerTest, AShotStepsTheRemainderFirstThenWholeEighths) {
    build(kCorridor, kOpenFloor);
    RecordingThing& thing = placeThing(2, 4, ObjectFlag::Passable);
    const int32_t start = centre(3) + 1024 / 2 - 20;  // 20 short of the thing's cell
    const int16_t live = world->liveDynamicCount;
    ProjectileObject& shot = launchShot(*world, '3', player(), centre(2), start);
    EXPECT_EQ(world->liveDynamicCount, live + 1);
    EXPECT_TRUE(shot.hasFlag(ObjectFlag::InFlight));
    scheduler.runTimedActions();
    ASSERT_EQ(thing.calls.size(), 3u);
    std::vector<int32_t> travelled;
    for (const auto& call : thing.calls) {
        EXPECT_EQ(call.word, Command::Hit);
        travelled.push_back(call.where.z - start);
    }
    EXPECT_EQ(travelled, (std::vector<int32_t>{44, 172, 300}));
    EXPECT_EQ(shot.placement.z, start + 300);
    EXPECT_EQ(shot.placement.step, -300) << "the speed is kept";
}

// What stops a shot: the wall ahead (its explosion flic plays with the sound, then its code is free again),
// and a short-range blow that meets nothing ends silently after one sub-step.
TEST_F(PlayerTest, AShotEndsAtAWallAndAShortBlowEndsAfterItsOneStep) {
    build(kCorridor, kOpenFloor);
    ProjectileObject& shot = launchShot(*world, '3', player(), centre(2), centre(5));
    int passes = 0;
    while (shot.exploded == 0 && passes < 20) {
        scheduler.runTimedActions();
        ++passes;
    }
    ASSERT_EQ(shot.exploded, 1);
    EXPECT_EQ(shot.endFlic, shot.explosionFlic);
    EXPECT_LE(shot.placement.z, 7 * kSide) << "it stops in front of the north wall";
    for (int pass = 0; pass < 30 && !shot.hasFlag(ObjectFlag::Dead); ++pass) {
        scheduler.runTimedActions();
    }
    EXPECT_TRUE(shot.hasFlag(ObjectFlag::Dead));
    EXPECT_FALSE(shot.hasFlag(ObjectFlag::InFlight));
    EXPECT_EQ(world->liveDynamicCount, 0);

    RecordingThing& thing = placeThing(2, 3, ObjectFlag::Passable);
    const int16_t live = world->liveDynamicCount;
    ProjectileObject& blow = launchShot(*world, '5', player(), centre(2), centre(3) - 50);
    scheduler.runTimedActions();
    EXPECT_EQ(thing.calls.size(), 1u) << "exactly one sub-step";
    EXPECT_TRUE(blow.hasFlag(ObjectFlag::Dead));
    EXPECT_EQ(blow.exploded, 0) << "no explosion";
    EXPECT_EQ(world->liveDynamicCount, live);

    // Without speed a short-range blow ends at once.
    ProjectileObject& still = launchShot(*world, '7', player(), centre(2), centre(3));
    scheduler.runTimedActions();
    EXPECT_TRUE(still.hasFlag(ObjectFlag::Dead));
    EXPECT_EQ(still.exploded, 0);
    EXPECT_EQ(world->liveDynamicCount, live);
}

// An open door on the grid's edge leads nowhere: the cells stop there. Walking into it keeps the player in
// the door's cell, and a shot through it ends at the edge; neither goes on into the void beyond.
TEST_F(PlayerTest, AnOpenDoorOnTheEdgeOfTheGridLeadsNowhere) {
    struct Case {
        const char* edge;
        std::vector<std::string> things;
        int16_t heading;
        int32_t doorColumn, doorRow;
    };
    const Case cases[] = {
        {"north", {"XXKXX", "X   X", "X   X", "X   X", "X   X", "X   X", "X M X", "XXXXX"}, 0, 2, 7},
        {"south", {"XXXXX", "X   X", "X   X", "X   X", "X   X", "X   X", "X M X", "XXKXX"}, 180, 2, 0},
        {"east", {"XXXXX", "X   X", "X   X", "X   X", "X   X", "X   X", "X MKK", "XXXXX"}, 270, 4, 1},
        {"west", {"XXXXX", "X   X", "X   X", "X   X", "X   X", "X   X", "KKM X", "XXXXX"}, 90, 0, 1},
    };
    const auto onGrid = [this](const Placement& p) {
        return p.x >= 0 && p.z >= 0 && p.x < world->levelWidth * kSide && p.z < world->levelLength * kSide;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        build(c.things, kOpenFloor);
        auto& door = dynamic_cast<DoorObject&>(*world->object('K'));
        door.flags |= ObjectFlag::Passable;  // standing open
        at().heading = c.heading;
        for (int i = 0; i < 40; ++i) {
            tick(Command::Forward);
            ASSERT_TRUE(onGrid(at())) << "tick " << i << " at " << at().x << ", " << at().z;
        }
        EXPECT_EQ(cellOfPlayer(), world->cellIndex(c.doorColumn, c.doorRow)) << "it walked into the door";
    }

    // A shot through the open door on the north edge ends there.
    build(cases[0].things, kOpenFloor);
    world->object('K')->flags |= ObjectFlag::Passable;
    ProjectileObject& shot = launchShot(*world, '3', player(), centre(2), centre(6));
    for (int pass = 0; pass < 40 && shot.exploded == 0; ++pass) {
        scheduler.runTimedActions();
        ASSERT_TRUE(onGrid(shot.placement)) << "pass " << pass;
    }
    EXPECT_EQ(shot.exploded, 1);
}

// The player's shot is aimed at a monster standing on a ledge, which a level shot would pass under; at one
// standing on the player's own floor it stays level (but for the jitter of -1 degree).
TEST_F(PlayerTest, APlayersShotIsAimedUpAtAMonsterOnALedge) {
    for (const bool onLedge : {true, false}) {
        SCOPED_TRACE(onLedge ? "on a ledge" : "on the floor");
        build(kCorridor,
              {"     ", onLedge ? "  E  " : "     ", "     ", "     ", "     ", "     ", "     ", "     "});
        services.jitter = ProjectileJitter{};
        ticks(3);  // the eyes settle
        RecordingThing& monster = placeThing(1, 1, ObjectFlag::Passable);
        world->clearThing(world->cellIndex(1, 1));
        monster.kind = 9;
        monster.currentImageField = LoadSprite(*archive, frame.format, "PIC");
        monster.scale = 16;
        monster.placement.x = centre(2);
        monster.placement.z = centre(6);
        world->occupy(world->cellIndex(2, 6), monster.code);
        ASSERT_GT(player().fire('3', ObjectKind::Monster), 0);
        const ProjectileObject* shot = nullptr;
        for (int code = 0; code < 256 && shot == nullptr; ++code) {
            const auto* p = dynamic_cast<const ProjectileObject*>(world->object(static_cast<uint8_t>(code)));
            shot = p != nullptr && p->hasFlag(ObjectFlag::InFlight) ? p : nullptr;
        }
        ASSERT_NE(shot, nullptr);
        if (onLedge) {
            EXPECT_GT(shot->placement.pitch, 5);
            EXPECT_LT(shot->placement.pitch, 30) << "inside the aim cone";
        } else {
            EXPECT_EQ(shot->placement.pitch, 359);
        }
    }
}

// Actors: a shot hurts the player by its damage and ends in blood; a shot fired by one kind passes others of
// that kind unless its damage was negative in the file; it never hits its shooter.
TEST_F(PlayerTest, AShotHitsActorsOfAnotherKindOrItsOwnWhenItsDamageWasNegative) {
    build(kCorridor, kOpenFloor);
    RecordingThing& gunner = placeThing(1, 1, 0);
    gunner.kind = 9;
    RecordingThing& other = placeThing(3, 1, 0);
    other.kind = 9;
    other.stopsShots = true;
    other.currentImageField = LoadSprite(*archive, frame.format, "PIC");
    other.scale = 16;  // it stands 1024 high
    other.placement.x = centre(2);
    other.placement.z = centre(4);
    world->occupy(world->cellIndex(2, 4), other.code);

    ProjectileObject& passing = launchShot(*world, '3', gunner, centre(2), centre(3));
    for (int pass = 0; pass < 3; ++pass) {
        scheduler.runTimedActions();
    }
    EXPECT_TRUE(other.calls.empty()) << "not its own kind";
    EXPECT_EQ(passing.exploded, 0);

    ProjectileObject& ownKind = launchShot(*world, '6', gunner, centre(2), centre(3));
    EXPECT_EQ(ownKind.hitsOwnKind, 1u);
    EXPECT_EQ(ownKind.damage, 7);
    for (int pass = 0; pass < 5 && ownKind.exploded == 0; ++pass) {
        scheduler.runTimedActions();
    }
    ASSERT_FALSE(other.calls.empty());
    EXPECT_EQ(other.calls.back().word, Command::Hit);
    EXPECT_EQ(ownKind.exploded, 1);
    EXPECT_EQ(ownKind.endFlic, ownKind.explosionFlic) << "not a player nor a monster that dies";
    world->vacate(world->cellIndex(2, 4));

    // At the player: hurt by the damage, blood; the player's own shot passes the player.
    const int16_t health = player().attributes[Attribute::Health];
    ProjectileObject& atPlayer = launchShot(*world, '3', gunner, centre(2), centre(1) - 400);
    for (int pass = 0; pass < 3 && atPlayer.exploded == 0; ++pass) {
        scheduler.runTimedActions();
    }
    EXPECT_EQ(atPlayer.exploded, 1);
    EXPECT_EQ(atPlayer.endFlic, atPlayer.bloodFlic);
    EXPECT_EQ(player().attributes[Attribute::Health], health - 10);
    ProjectileObject& ownShot = launchShot(*world, '3', player(), centre(2), centre(1) - 400);
    scheduler.runTimedActions();
    EXPECT_EQ(ownShot.exploded, 0);
}

// Things in the way of a low shot: a harmful item lying low is destroyed by the shot, which stops; a health
// item lets it pass; a breakable door breaks.
TEST_F(PlayerTest, AShotDestroysAHarmfulItemPassesOthersAndBreaksABreakableDoor) {
    build({"XXXXX", "X B X", "X   X", "X   X", "X n X", "X h X", "X M X", "XXXXX"}, kOpenFloor);
    const int32_t fruitCell = world->cellIndex(2, 3);
    ProjectileObject& shot = launchShot(*world, '3', player(), centre(2), centre(1), -100);
    for (int pass = 0; pass < 10 && shot.exploded == 0; ++pass) {
        scheduler.runTimedActions();
    }
    EXPECT_EQ(shot.exploded, 1);
    EXPECT_EQ(world->thingLayer[static_cast<size_t>(fruitCell)], ' ') << "the fruit is gone";
    EXPECT_EQ(world->thingLayer[static_cast<size_t>(world->cellIndex(2, 2))], 'h') << "the draught stays";
    EXPECT_LT(shot.placement.z, 4 * kSide) << "stopped at the fruit";

    auto& door = dynamic_cast<DoorObject&>(*world->object('B'));
    ProjectileObject& next = launchShot(*world, '3', player(), centre(2), centre(4), -100);
    for (int pass = 0; pass < 10 && next.exploded == 0; ++pass) {
        scheduler.runTimedActions();
    }
    EXPECT_EQ(door.doorState, DoorState::Broken);
    EXPECT_EQ(next.exploded, 1);
}

// The weapon's fire frame launches its projectile ('0' + slot) and spends the round; with every code taken
// nothing is launched but the round is still spent.
TEST_F(PlayerTest, FiringTheWeaponLaunchesItsProjectile) {
    build(kCorridor, kOpenFloor);
    player().give(53, 20);
    ticks(2);
    tick(Command::Fire);
    tick();
    EXPECT_EQ(player().ammo[3], 19);
    EXPECT_EQ(world->liveDynamicCount, 1);
    int inFlight = 0;
    for (int code = 0; code < 256; ++code) {
        const GameObject* o = world->object(static_cast<uint8_t>(code));
        inFlight += o != nullptr && o->hasFlag(ObjectFlag::InFlight) ? 1 : 0;
    }
    EXPECT_EQ(inFlight, 1);

    for (int32_t code = world->allocateCode(); code >= 0; code = world->allocateCode()) {
        ObjectDefinition filler;
        filler.code = static_cast<uint8_t>(code);
        world->placeCode(code, std::make_unique<RecordingThing>(services, filler));
    }
    const int16_t before = world->liveDynamicCount;
    EXPECT_EQ(player().fire('3', ObjectKind::Monster), 0);
    EXPECT_EQ(world->liveDynamicCount, before);
    EXPECT_EQ(player().ammo[3], 18);
}

// ---- Dying and starting again ----

TEST_F(PlayerTest, DyingWaitsForUseThenRestartsUntilNoLivesAreLeft) {
    state.lives = 2;
    build(kCorridor, kOpenFloor);
    player().bobAmplitude = 0;
    const int32_t startCell = cellOfPlayer();
    ticks(4, Command::Forward);
    ticks(10);
    ASSERT_NE(cellOfPlayer(), startCell);

    player().give(Attribute::Health, -100);
    const PlayerStatus status = player().perTickStatus();
    EXPECT_EQ(status, PlayerStatus::Playing);
    EXPECT_EQ(player().dyingState, DyingState::Dying);
    EXPECT_EQ(player().height, 584);
    EXPECT_EQ(state.horizonShift, 45);
    for (int i = 0; i < 40; ++i) {
        tick(Command::Forward);
        EXPECT_EQ(player().perTickStatus(), PlayerStatus::Playing);
    }
    EXPECT_EQ(player().height, 150) << "the eyes sink to a quarter";
    EXPECT_EQ(at().y, -150);
    EXPECT_EQ(state.horizonShift, 45 * 41) << "the view tilts up on every dying tick";

    uint32_t word = Command::Use;
    player().act(word, nullptr);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(player().dyingState, DyingState::Continue);
    const int32_t oldCell = cellOfPlayer();
    EXPECT_EQ(player().perTickStatus(), PlayerStatus::Restarted);
    EXPECT_EQ(player().livesLeft, 1);
    EXPECT_EQ(player().dyingState, DyingState::Alive);
    EXPECT_EQ(player().height, 600);
    EXPECT_EQ(at().x, world->startPlacement.x);
    EXPECT_EQ(at().z, world->startPlacement.z);
    EXPECT_EQ(at().y, -600);
    EXPECT_EQ(player().attributes[Attribute::Health], 100);
    EXPECT_EQ(panel.health, 100);
    EXPECT_EQ(world->occupant(oldCell), ' ');
    EXPECT_EQ(world->occupant(cellOfPlayer()), 'M');
    EXPECT_EQ(player().perTickStatus(), PlayerStatus::Playing);

    // On the last life the end comes when use is pressed, not before.
    player().give(Attribute::Health, -100);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(player().perTickStatus(), PlayerStatus::Playing);
    }
    word = Command::Use;
    player().act(word, nullptr);
    EXPECT_EQ(player().perTickStatus(), PlayerStatus::NoLivesLeft);
    EXPECT_EQ(player().livesLeft, 0);

    state.exitReached = 1;
    EXPECT_EQ(player().perTickStatus(), PlayerStatus::ExitReached);
}

// A dead player changes nothing with his weapons: a swing begun before the fatal hit launches nothing and
// spends no round, and a weapon key switches nothing.
TEST_F(PlayerTest, ADeadPlayerNeitherFiresNorSwitchesWeapons) {
    build(kCorridor, kOpenFloor);
    auto& crossbow = dynamic_cast<WeaponObject&>(*world->object('g'));
    auto& sling = dynamic_cast<WeaponObject&>(*world->object('G'));
    player().give(53, 20);
    ticks(2);
    ASSERT_EQ(crossbow.weaponState, WeaponState::Ready);
    player().weapons[4] = &sling;
    player().ammo[4] = 10;

    tick(Command::Fire);
    ASSERT_EQ(crossbow.weaponState, WeaponState::Firing);
    player().give(Attribute::Health, -100);
    EXPECT_EQ(player().perTickStatus(), PlayerStatus::Playing);
    ticks(3);
    EXPECT_EQ(player().ammo[3], 20) << "no round spent";
    EXPECT_EQ(world->liveDynamicCount, 0) << "no shot launched";

    player().select(4);
    ticks(8);
    EXPECT_EQ(player().currentWeaponSlot, 3);
    EXPECT_NE(player().nextWeaponSlot, 4);
    EXPECT_EQ(crossbow.weaponState, WeaponState::Ready);
    EXPECT_EQ(sling.weaponState, WeaponState::Hidden);
}

// ---- Weapons in hand ----

TEST_F(PlayerTest, WeaponIsRaisedFiredAtItsFireFrameAndSwitched) {
    build(kCorridor, kOpenFloor);
    auto& crossbow = dynamic_cast<WeaponObject&>(*world->object('g'));
    auto& sling = dynamic_cast<WeaponObject&>(*world->object('G'));

    // Gaining slot 3 takes the weapon from the table, fills the slot from the weapon's amount, raises it.
    EXPECT_EQ(player().give(53, 20), 1);
    EXPECT_EQ(player().weapons[3], &crossbow);
    EXPECT_EQ(player().maxAmmo[3], 20);
    EXPECT_EQ(player().ammo[3], 20);
    EXPECT_EQ(player().weaponPending, 0);
    EXPECT_EQ(player().currentWeaponSlot, 3);
    EXPECT_EQ(panel.ammo, 20);
    EXPECT_EQ(player().give(53, 20), 0) << "refused when full";
    EXPECT_EQ(player().give(63, 1), 0);
    EXPECT_EQ(crossbow.weaponState, WeaponState::Raising);
    scheduler.runTimedActions();
    EXPECT_EQ(crossbow.weaponState, WeaponState::Raising);
    scheduler.runTimedActions();
    EXPECT_EQ(crossbow.weaponState, WeaponState::Ready) << "raised in two runs";

    // Fire frame 2 of four frames: the round is spent on the second run, ready again after the fourth.
    tick(Command::Fire);
    EXPECT_EQ(crossbow.weaponState, WeaponState::Firing);
    EXPECT_EQ(crossbow.frameIndex, 1);
    EXPECT_EQ(player().ammo[3], 20);
    tick();
    EXPECT_EQ(player().ammo[3], 19);
    EXPECT_EQ(panel.ammo, 19);
    tick();
    EXPECT_EQ(crossbow.drawOffsetX, 6) << "frame 3's offsets";
    EXPECT_EQ(crossbow.drawOffsetY, -3);
    EXPECT_EQ(crossbow.weaponState, WeaponState::Firing);
    tick();
    EXPECT_EQ(crossbow.weaponState, WeaponState::Ready);
    EXPECT_EQ(crossbow.frameIndex, 0);
    EXPECT_EQ(player().ammo[3], 19) << "one round per shot";
    EXPECT_TRUE(crossbow.hasFlag(ObjectFlag::SeeThrough));

    // Ammunition for another slot switches to it: down in three runs, then the sling comes up.
    EXPECT_EQ(player().give(54, 10), 1);
    EXPECT_EQ(player().nextWeaponSlot, 4);
    EXPECT_EQ(crossbow.weaponState, WeaponState::Lowering);
    scheduler.runTimedActions();
    scheduler.runTimedActions();
    EXPECT_EQ(crossbow.weaponState, WeaponState::Lowering);
    scheduler.runTimedActions();
    EXPECT_EQ(crossbow.weaponState, WeaponState::Hidden) << "lowered in three runs";
    ticks(2);
    EXPECT_EQ(player().currentWeaponSlot, 4);
    EXPECT_NE(sling.weaponState, WeaponState::Hidden);
    EXPECT_EQ(panel.ammo, 10);
    EXPECT_EQ(panel.message, "Machine gun 10/10") << "slot 4's name from the message table";

    // A fire frame past the last frame fires once at the end.
    ticks(3);
    ASSERT_EQ(sling.weaponState, WeaponState::Ready);
    tick(Command::Fire);
    ticks(2);
    EXPECT_EQ(player().ammo[4], 10);
    tick();
    EXPECT_EQ(player().ammo[4], 9);
    EXPECT_EQ(sling.weaponState, WeaponState::Ready);

    // Selecting back.
    player().select(3);
    ticks(8);
    EXPECT_EQ(player().currentWeaponSlot, 3);
    EXPECT_EQ(crossbow.weaponState, WeaponState::Ready);
    EXPECT_EQ(sling.weaponState, WeaponState::Hidden);
}

TEST_F(PlayerTest, RunningDryFallsBackToTheHighestSlotWithAmmunition) {
    build(kCorridor, kOpenFloor);
    auto& crossbow = dynamic_cast<WeaponObject&>(*world->object('g'));
    auto& sling = dynamic_cast<WeaponObject&>(*world->object('G'));
    player().give(53, 20);
    player().give(54, 10);
    ticks(12);
    ASSERT_EQ(player().currentWeaponSlot, 4);
    ASSERT_EQ(sling.weaponState, WeaponState::Ready);

    // The last round of the sling: back to the crossbow.
    player().ammo[4] = 1;
    tick(Command::Fire);
    ticks(12);
    EXPECT_EQ(player().ammo[4], 0);
    EXPECT_EQ(player().currentWeaponSlot, 3);
    EXPECT_EQ(crossbow.weaponState, WeaponState::Ready);
    EXPECT_EQ(sling.weaponState, WeaponState::Hidden);
    EXPECT_EQ(panel.ammo, 20);

    tick(Command::Fire);
    ticks(12);
    EXPECT_EQ(player().currentWeaponSlot, 3) << "no switch to an empty slot";
    EXPECT_EQ(player().ammo[3], 19);

    // The last round of all: nothing in hand, and the next ammunition brings a weapon up by itself.
    player().ammo[3] = 1;
    tick(Command::Fire);
    ticks(12);
    EXPECT_EQ(player().ammo[3], 0);
    EXPECT_EQ(crossbow.weaponState, WeaponState::Hidden);
    EXPECT_EQ(player().currentWeaponSlot, 0);
    EXPECT_EQ(player().weaponPending, 1);
    tick(Command::Fire);
    EXPECT_EQ(crossbow.weaponState, WeaponState::Hidden) << "nothing to fire";
    EXPECT_EQ(player().give(63, 5), 1);
    EXPECT_EQ(player().currentWeaponSlot, 3);
    EXPECT_EQ(crossbow.weaponState, WeaponState::Raising);
    EXPECT_EQ(player().weaponPending, 0);
}

// Walking over a weapon already carried, or onto a new one while the weapon in hand is busy firing, names it
// the next weapon without switching; its number must still switch to it then, or the key would do nothing
// until another weapon had been chosen.
TEST_F(PlayerTest, AWeaponNamedNextWithoutASwitchCanStillBeSelected) {
    build(kCorridor, kOpenFloor);
    auto& crossbow = dynamic_cast<WeaponObject&>(*world->object('g'));
    auto& sling = dynamic_cast<WeaponObject&>(*world->object('G'));
    player().give(53, 20);
    player().give(54, 10);
    ticks(12);
    player().select(3);
    ticks(12);
    ASSERT_EQ(player().currentWeaponSlot, 3);
    ASSERT_EQ(crossbow.weaponState, WeaponState::Ready);

    player().addWeapon(sling);  // the sling lying in the way, already carried
    EXPECT_EQ(player().nextWeaponSlot, 4);
    EXPECT_EQ(crossbow.weaponState, WeaponState::Ready) << "no switch for a weapon already carried";
    player().select(4);
    ticks(12);
    EXPECT_EQ(player().currentWeaponSlot, 4);
    EXPECT_EQ(sling.weaponState, WeaponState::Ready);
    EXPECT_EQ(crossbow.weaponState, WeaponState::Hidden);

    // While a switch is under way, asking again for the weapon coming up changes nothing.
    player().select(3);
    ASSERT_EQ(sling.weaponState, WeaponState::Lowering);
    player().select(3);
    ticks(12);
    EXPECT_EQ(player().currentWeaponSlot, 3);
    EXPECT_EQ(crossbow.weaponState, WeaponState::Ready);
}

TEST_F(PlayerTest, WalkingOverAWeaponTakesIt) {
    build({"XXXXX", "X   X", "X   X", "X   X", "X   X", "X g X", "X M X", "XXXXX"}, kOpenFloor);
    const auto& crossbow = dynamic_cast<WeaponObject&>(*world->object('g'));
    placeAt(centre(2), centre(2));
    ticks(4);
    EXPECT_EQ(world->thingLayer[static_cast<size_t>(world->cellIndex(2, 2))], ' ');
    EXPECT_EQ(player().weapons[3], &crossbow);
    EXPECT_EQ(player().ammo[3], 20);
    EXPECT_EQ(player().currentWeaponSlot, 3);
    EXPECT_EQ(crossbow.weaponState, WeaponState::Ready);
    EXPECT_EQ(panel.secondCounter, 3);
    EXPECT_EQ(panel.message, "Crossbow");
}

TEST_F(PlayerTest, WeaponAndAimingMarkAreDrawnOverTheView) {
    build(kCorridor, kOpenFloor);
    BufferDisplay display(frame, PixelFormat::Rgb565, 0);
    uint16_t* base = display.SetVideoMode(320, 200, 16);
    ScreenCanvas canvas(frame, display, base, 320, 200);
    ViewSetup setup;
    setup.canvasWidth = 320;
    setup.canvasHeight = 200;
    setup.viewSize = 16;
    setup.canvas = &canvas;
    const Camera camera = makeCamera(setup, 0, angles);
    services.camera = &camera;
    services.canvas = &canvas;

    auto& crossbow = dynamic_cast<WeaponObject&>(*world->object('g'));
    player().give(53, 20);
    ticks(3);
    ASSERT_EQ(crossbow.weaponState, WeaponState::Ready);
    crossbow.drawOverlay();

    // View rectangle 40..279 x 50..149 at size 16. The 64-pixel weapon becomes 16 x 16 with its left edge
    // at 319 / 4 + (319 - 16) / 2 = 230 and its top at 149 - 14 = 135; the mark becomes 32 x 32 centred.
    const auto pixel = [&](int32_t x, int32_t y) { return frame.rows[static_cast<size_t>(y)][x]; };
    EXPECT_EQ(pixel(230, 135), kGunPixel);
    EXPECT_EQ(pixel(245, 149), kGunPixel);
    EXPECT_NE(pixel(229, 135), kGunPixel);
    EXPECT_NE(pixel(246, 140), kGunPixel);
    EXPECT_NE(pixel(235, 134), kGunPixel);
    EXPECT_EQ(pixel(143, 83), kMarkPixel);
    EXPECT_EQ(pixel(174, 114), kMarkPixel);
    EXPECT_NE(pixel(142, 90), kMarkPixel);
    EXPECT_NE(pixel(175, 90), kMarkPixel);
}

// ---- Carry-over ----

TEST_F(PlayerTest, CarryOverKeepsWeaponsAndStartsAtFullHealth) {
    build(kCorridor, kOpenFloor);
    player().give(Attribute::MaxHealth, 120);
    player().give(Attribute::Health, -65);
    player().give(54, 10);
    player().give(53, 20);
    player().give(63, -13);
    ticks(12);
    ASSERT_EQ(player().currentWeaponSlot, 3);

    CarryOver record;
    record.maxAmmo.fill(-9);
    record.ammo.fill(-9);
    player().exportCarryOver(record);
    EXPECT_EQ(record.health, 55);
    EXPECT_EQ(record.maxHealth, 120);
    EXPECT_EQ(record.carried, (std::array<int32_t, 10>{0, 0, 0, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(record.maxAmmo, (std::array<int32_t, 10>{-9, -9, -9, 20, 10, -9, -9, -9, -9, -9}));
    EXPECT_EQ(record.ammo, (std::array<int32_t, 10>{-9, -9, -9, 7, 10, -9, -9, -9, -9, -9}));
    EXPECT_EQ(record.currentSlot, 3);

    panel = test::RecordingPanel{};
    build(kCorridor, kOpenFloor);
    player().importCarryOver(record);
    EXPECT_EQ(player().attributes[Attribute::Health], 100);
    EXPECT_EQ(player().attributes[Attribute::MaxHealth], 120);
    EXPECT_EQ(panel.health, 100);
    EXPECT_EQ(player().weapons[3], world->object('g'));
    EXPECT_EQ(player().weapons[4], world->object('G'));
    EXPECT_EQ(player().ammo[3], 7);
    EXPECT_EQ(player().maxAmmo[4], 10);
    EXPECT_EQ(player().currentWeaponSlot, 3);
    EXPECT_EQ(dynamic_cast<WeaponObject&>(*world->object('g')).weaponState, WeaponState::Raising);
    EXPECT_EQ(panel.ammo, 7);
}

// ---- The shipped first level ----

class ShippedLevelWalk : public ::testing::Test, protected test::LevelPieces {};

TEST_F(ShippedLevelWalk, WalkingEastAcrossTheGreatHallClimbsTheDais) {
    const std::string data = std::string(CH_BUILT_DATA_DIR) + "/";
    ResourceArchive archive(blocks, log, data + "ch.dat");
    ShadingTables shading(blocks, log);
    services.archive = &archive;
    services.shading = &shading;
    World world(services, LevelObjectFactory{}, data + "level1.lv");
    ASSERT_NE(services.player, nullptr);
    PlayerObject& player = *services.player;
    // Set down in the great hall west of the dais (column 11 of map line 12), facing east, as a teleport
    // would: out of the start cell of the actor layer and into the new one.
    player.vacateCell();
    player.placement.x = 11 * world.cellSide + world.cellSide / 2;
    player.placement.z = (world.levelLength - 1 - 12) * world.cellSide + world.cellSide / 2;
    player.placement.heading = 270;
    player.occupyCell();
    const Placement start = player.placement;
    ASSERT_EQ(-start.y - player.height, 0) << "on the hall's floor";

    // The dais: a step of 256, its top at 512, then down again, before the hall's east wall.
    int32_t highest = 0;
    for (int i = 0; i < 60; ++i) {
        uint32_t word = Command::Forward;
        player.act(word, nullptr);
        scheduler.runTimedActions();
        highest = std::max(highest, -player.placement.y - player.height);
    }
    EXPECT_GT(player.placement.x, start.x + 5 * 1024);
    EXPECT_EQ(player.placement.z, start.z) << "straight ahead";
    EXPECT_EQ(highest, 512) << "stood on the top of the dais";
    EXPECT_EQ(-player.placement.y - player.height, 0) << "and came down the far side";
}

}  // namespace
}  // namespace ch
