// Monsters on small levels written by the tests: turning and facing, waking, chasing, the melee and the
// ranged attack, hits, dying with what they drop, the stationary burst, and spawning by triggers with the
// monster and kill counts.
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
#include "pixels/image.h"
#include "sound/sound_output.h"
#include "sound/sound_system.h"
#include "support/errors.h"
#include "support/level_pieces.h"
#include "support/recording_panel.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "world/world.h"

namespace ch {
namespace {

constexpr int32_t kSide = 1024;

// A flic of directions x perDirection frames of 64 x 64 pixels (frame j's pixels hold j + 1), each shown
// for delayMs; degrees 0 makes it a single direction.
std::vector<uint8_t> monsterFlic(int16_t degrees, int16_t perDirection, int16_t directions, int16_t delayMs) {
    const int16_t count = static_cast<int16_t>(perDirection * directions);
    std::vector<uint8_t> bytes(Flic::kFileHeaderSize + static_cast<size_t>(count) * FlicFrame::kFileSize, 0);
    putS16(bytes.data(), degrees);
    putS16(bytes.data() + 2, perDirection);
    putS16(bytes.data() + 4, count);
    for (int j = 0; j < count; ++j) {
        putS16(bytes.data() + Flic::kFileHeaderSize + j * FlicFrame::kFileSize, delayMs);
    }
    for (int j = 0; j < count; ++j) {
        const std::vector<uint8_t> picture = test::plainSprite(64, static_cast<uint16_t>(j + 1));
        bytes.insert(bytes.end(), picture.begin(), picture.end());
    }
    return bytes;
}

// Floors: H a hazard pool; the trigger kTrigger lists the hidden monster twice. Items: k a key, r remains (a
// decoration). Door D opens for anyone. Projectiles: 5 a blow reaching 1280 (damage 10), 6 a bolt of 300 a
// tick (damage 7), 7 the player's bullet (damage 25). Monsters (walk flic 8 directions of 2 frames, attack 8
// x 3 with the fire frame 1, death 4 frames):
//   b a brute: melee only, sight 4000, drops remains;
//   c a caster: volleys of 2 with a 1 s pause, sight 8000;
//   p a patroller (walk steps -6) without a ranged attack, drops the key;
//   h a hidden one (health -40);
//   s a stationary one (speed 0) firing bolts, dropping the key.
// The player carries a gun (slot 2) firing 7.
const std::string kObjects =
    "[Game Object]\n"
    "Sprite=PIC 0\n"
    "Flic=SIDES\n"
    "X 2 2 16 4096 0\n"
    "H 12 16 16 0 0 4096 PIC PIC SIDES SIDES 0 0\n"
    "k 3 24 16 0 0 10 1 Key\n"
    "r 6 24 16 0 0\n"
    "D 7 0 16 0 0 0 0 0\n"
    "Flic=SIDES\n"
    "5 8 72 16 0 0 1280 0 SIDES 10 SIDES\n"
    "6 8 8 16 0 0 300 0 SIDES 7 SIDES\n"
    "7 8 8 16 0 0 1024 0 SIDES 25 SIDES\n"
    "Flic=GUN\n"
    "g 10 24 16 0 0 2 0 52 50 Gun\n"
    "M 1 0 16 600 0 200 0 10 100 0 100 0 0 0 0 0 0 0 0 STEP HURT 0 0 0\n"
    "Flic=WALK\n"
    "b 9 8 16 500 0 60 0 12 ATTACK DIE 0 0 100 4000 5 0 0 4 r 0 1 Brute\n"
    "c 9 8 16 500 0 40 0 15 ATTACK DIE 0 0 50 8000 6 2 1 6 r 0 1 Caster\n"
    "p 9 8 16 500 0 40 90 15 ATTACK DIE 0 0 50 3000 5 0 0 -6 k 0 1 Patroller\n"
    "h 9 8 16 500 0 40 0 15 ATTACK DIE 0 0 -40 3000 5 0 0 4 r 0 1 Hidden\n"
    "s 9 8 16 500 0 0 0 15 ATTACK DIE 0 0 30 6000 6 2 1 0 k 0 1 Turret\n";

const std::vector<std::string> kOpenFloor(9, "       ");
const std::string kTrigger = "Sprite=PIC 0\nFlic=SIDES\nT 13 16 16 0 0 4096 PIC PIC SIDES SIDES . 0 hh\n";

class MonsterTest : public ::testing::Test, protected test::LevelPieces {
  protected:
    void SetUp() override {
        const std::vector<uint8_t> sides = test::twoFrameFlic(64);
        WriteArchive(log, dir.file("res.dat"),
                     {{"PIC", test::gradientSprite(64, 64)},
                      {"SIDES", sides},
                      {"GUN", test::twoFrameFlic(64)},
                      {"WALK", monsterFlic(45, 2, 8, 100)},
                      {"ATTACK", monsterFlic(45, 3, 8, 100)},
                      {"DIE", monsterFlic(0, 4, 1, 100)},
                      {utf8ToWindows1251("КПОТОЛОК3"), test::gradientSprite(64, 64)},
                      {utf8ToWindows1251("КПОЛ3"), test::gradientSprite(64, 64)},
                      {"KSTE2", sides}});
        archive = std::make_unique<ResourceArchive>(blocks, log, dir.file("res.dat"));
        shading = std::make_unique<ShadingTables>(blocks, log);
        services.archive = archive.get();
        services.shading = shading.get();
        services.panel = &panel;
    }
    void TearDown() override {
        world.reset();
        archive.reset();
    }

    // The maps are given as in the file: the first line is the row with the largest z.
    void build(const std::vector<std::string>& things, const std::vector<std::string>& floors = kOpenFloor,
               const std::string& moreObjects = "") {
        world.reset();
        state.monsterCount = 0;
        state.kills = 0;
        test::writeFile(dir.file("level1.lv"), test::gridLevel(things, floors, kObjects + moreObjects));
        world = std::make_unique<World>(services, LevelObjectFactory{}, dir.file("level1.lv"));
        ASSERT_NE(services.player, nullptr);
    }

    MonsterObject& monster(char code) { return dynamic_cast<MonsterObject&>(*world->object(code)); }
    PlayerObject& player() { return *services.player; }
    int32_t cellOf(const GameObject& o) const { return world->cellIndexAt(o.placement.x, o.placement.z); }

    // One frame tick without drawing: the player takes the word, then the timed actions run.
    void tick(uint32_t word = 0) {
        uint32_t w = word;
        player().act(w, nullptr);
        scheduler.runTimedActions();
    }
    // Ticks until done() or the limit; true when done() came true.
    template <typename Done>
    bool tickUntil(Done done, int limit, uint32_t word = 0) {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            tick(word);
        }
        return done();
    }
    // A shot of the given projectile hits the monster where it stands.
    void shoot(MonsterObject& m, char projectile) {
        uint32_t word = Command::Hit;
        m.act(word, world->object(static_cast<uint8_t>(projectile)));
        EXPECT_EQ(word & Command::Hit, 0u) << "a living monster takes the hit";
    }
    int flyingShots() const {
        int n = 0;
        for (const auto& object : world->codeTable) {
            if (object != nullptr && object->objectKind() == ObjectKind::Projectile &&
                object->hasFlag(ObjectFlag::InFlight)) {
                ++n;
            }
        }
        return n;
    }

    test::TempDir dir;
    test::RecordingPanel panel;
    std::unique_ptr<ResourceArchive> archive;
    std::unique_ptr<ShadingTables> shading;
    std::unique_ptr<World> world;
};

// ---- The measures ----

TEST_F(MonsterTest, TurningTowardsAnAngleTakesTheShorterWayRightAtExactlyBehind) {
    build({"XXXXXXX", "X  b  X", "X     X", "X  M  X", "XXXXXXX"});
    MonsterObject& b = monster('b');
    struct Case {
        int16_t heading;
        int16_t target;
        uint32_t bit;  // 0: the heading is taken at once
    };
    // The turn rate is 12: a difference below it is taken at once.
    for (const Case& c : {Case{180, 0, Command::TurnRight}, Case{181, 0, Command::TurnLeft},
                          Case{90, 0, Command::TurnRight}, Case{300, 0, Command::TurnLeft}, Case{11, 0, 0u},
                          Case{12, 0, Command::TurnRight}, Case{0, 349, 0u}}) {
        SCOPED_TRACE(testing::Message() << c.heading << " towards " << c.target);
        b.placement.heading = c.heading;
        b.commandWord = 0;
        b.turnTowards(c.target);
        EXPECT_EQ(b.commandWord & (Command::TurnLeft | Command::TurnRight), c.bit);
        EXPECT_EQ(b.placement.heading, c.bit == 0u ? c.target : c.heading);
    }
}

TEST_F(MonsterTest, BearingFacingAndTheSideAreMeasuredAgainstTheViewer) {
    // The player two cells south of the brute: bearing 180.
    build({"XXXXXXX", "X  b  X", "X     X", "X  M  X", "XXXXXXX"});
    MonsterObject& b = monster('b');
    EXPECT_EQ(b.bearing(), 180);
    EXPECT_EQ(b.distance(), 2 * kSide);
    struct Case {
        int16_t heading;
        bool facing;
        bool offToSide;
    };
    for (const Case& c : {Case{158, true, false}, Case{202, true, false}, Case{157, false, false},
                          Case{134, false, true}, Case{226, false, true}, Case{0, false, true}}) {
        SCOPED_TRACE(c.heading);
        b.placement.heading = c.heading;
        EXPECT_EQ(b.targetOffToSide(), c.offToSide);
        EXPECT_EQ(b.facing(), c.facing);
        EXPECT_EQ(b.placement.heading, c.facing ? 180 : c.heading) << "facing snaps the heading";
    }
    b.placement.heading = 180;
    EXPECT_TRUE(b.seesTarget());
    EXPECT_FALSE(b.inMeleeRange()) << "two cells is beyond a cell and a half";
    b.sightRange = 1000;
    EXPECT_FALSE(b.inRange());
    b.alerted = 1;
    EXPECT_TRUE(b.inRange()) << "alerted";
    EXPECT_EQ(b.alerted, 0) << "the test clears alerted";
}

// ---- Waking, chasing and attacking ----

TEST_F(MonsterTest, AnIdleMonsterThinksOnlyWhenDrawnAndWakesWhenItSeesTheViewer) {
    build(
        {"XXXXXXX", "X  b  X", "X     X", "X     X", "X     X", "X     X", "X     X", "X  M  X", "XXXXXXX"});
    MonsterObject& b = monster('b');
    b.placement.heading = 180;  // looking at the player, six cells away: out of range but in sight
    for (int i = 0; i < 20; ++i) {
        tick();
    }
    EXPECT_EQ(b.currentState(), &b.idleState) << "never drawn, never thinks";
    EXPECT_EQ(b.inactive, 1);

    b.currentImage();  // drawn
    EXPECT_EQ(b.currentState(), &b.chaseState);
    EXPECT_EQ(b.inactive, 0);
    EXPECT_EQ(b.placement.turnRate, ChaseState::kChaseTurnRate);
    EXPECT_EQ(b.pauseTicks, 0);
    EXPECT_EQ(b.walkCounter, b.walkSteps);

    // It walks up to the player and strikes once per cycle of its attack.
    ASSERT_TRUE(tickUntil([&] { return b.currentState() == &b.meleeState; }, 200));
    EXPECT_LE(b.distance(), kSide * 3 / 2);
    const int16_t before = player().attributes[Attribute::Health];
    ASSERT_TRUE(tickUntil([&] { return player().attributes[Attribute::Health] < before; }, 40));
    EXPECT_EQ(player().attributes[Attribute::Health], before - 10);
    // One blow per cycle: 3 frames of 100 ms (two passes each) make a cycle of six passes.
    const int16_t afterOne = player().attributes[Attribute::Health];
    for (int i = 0; i < 3; ++i) {
        tick();
    }
    EXPECT_GE(player().attributes[Attribute::Health], afterOne - 10);
}

// A dead player is no target: a brute striking him and a turret shooting at him stop attacking as soon as
// he falls and do not start again while he lies there, an idle monster does not wake for him; once he is
// up again the brute strikes again.
TEST_F(MonsterTest, MonstersLeaveADeadPlayerAlone) {
    for (const char code : {'b', 's'}) {
        SCOPED_TRACE(code);
        build({"XXXXXXX", "X     X", "X     X", std::string("X  ") + code + "  X", "X     X", "X  M  X",
               "XXXXXXX"});
        MonsterObject& m = monster(code);
        m.placement.heading = 180;
        m.currentImage();
        MonsterState& attacking = code == 'b' ? static_cast<MonsterState&>(m.meleeState) : m.rangedState;
        ASSERT_TRUE(tickUntil([&] { return m.currentState() == &attacking; }, 100));

        player().give(Attribute::Health, -1000);
        ASSERT_EQ(player().perTickStatus(), PlayerStatus::Playing);
        ASSERT_TRUE(tickUntil([&] { return m.currentState() == &m.chaseState; }, 10));
        for (int i = 0; i < 150; ++i) {
            const int16_t shotsLeft = m.shotsLeft;
            tick();
            player().perTickStatus();
            ASSERT_EQ(m.currentState(), &m.chaseState) << "tick " << i;
            ASSERT_GE(m.shotsLeft, shotsLeft) << "no shot fired, tick " << i;
        }
        if (code == 'b') {
            EXPECT_EQ(flyingShots(), 0);
            player().give(Attribute::Health, 100);
            EXPECT_TRUE(tickUntil([&] { return m.currentState() == &m.meleeState; }, 100))
                << "up again, he is a target again";
        }
    }

    build({"XXXXXXX", "X  b  X", "X     X", "X  M  X", "XXXXXXX"});
    MonsterObject& b = monster('b');
    b.placement.heading = 180;
    player().give(Attribute::Health, -1000);
    b.currentImage();
    EXPECT_EQ(b.currentState(), &b.idleState) << "a body two cells away wakes nothing";
    EXPECT_EQ(b.inactive, 1);
}

TEST_F(MonsterTest, ARangedMonsterFiresItsVolleyAtTheFireFrameThenPauses) {
    build(
        {"XXXXXXX", "X  c  X", "X     X", "X     X", "X     X", "X     X", "X     X", "X  M  X", "XXXXXXX"});
    MonsterObject& c = monster('c');
    c.placement.heading = 180;
    c.currentImage();
    ASSERT_EQ(c.currentState(), &c.chaseState);
    // The volley is ready once the pause (1 s, 24 thinks) has run out.
    ASSERT_TRUE(tickUntil([&] { return c.currentState() == &c.rangedState; }, 60));
    EXPECT_EQ(c.shotsLeft, 2);
    int fired = 0;
    for (int i = 0; i < 40 && c.currentState() != &c.chaseState; ++i) {
        const int16_t left = c.shotsLeft;
        tick();
        if (c.shotsLeft < left) {
            EXPECT_EQ(c.rangedState.frameIndex, c.fireFrame) << "the shot leaves at the fire frame";
            EXPECT_EQ(c.pauseTicks, 24);
            ++fired;
        }
    }
    EXPECT_EQ(fired, 2) << "the volley";
    EXPECT_EQ(c.currentState(), &c.chaseState) << "back to the chase with no shot left";
    EXPECT_GE(flyingShots(), 1);
}

TEST_F(MonsterTest, WithoutAVolleyAMonsterNeverShootsAndAHitEndsItsPatrol) {
    build(
        {"XXXXXXX", "X  p  X", "X     X", "X     X", "X     X", "X     X", "X     X", "X  M  X", "XXXXXXX"});
    MonsterObject& p = monster('p');
    EXPECT_EQ(p.chaseState.patrol, 1);
    EXPECT_EQ(p.chaseState.patrolHeading, 90);
    shoot(p, '7');
    EXPECT_EQ(p.health, 25);
    EXPECT_EQ(p.chaseState.patrol, 0) << "hit without a ranged attack: it chases";
    p.currentImage();
    EXPECT_EQ(p.currentState(), &p.chaseState) << "alerted, it wakes when drawn";
    for (int i = 0; i < 150; ++i) {
        tick();
        ASSERT_NE(p.currentState(), &p.rangedState);
    }

    // A monster with a volley keeps patrolling when hit.
    build({"XXXXXXX", "X  c  X", "X     X", "X  M  X", "XXXXXXX"});
    MonsterObject& c = monster('c');
    c.chaseState.patrol = 1;
    shoot(c, '7');
    EXPECT_EQ(c.chaseState.patrol, 1);
}

TEST_F(MonsterTest, AMovingMonsterOpensTheDoorsThePlayerCouldOpen) {
    build({"XXXXXXX", "X  b  X", "XXXDXXX", "X     X", "X  M  X", "XXXXXXX"});
    MonsterObject& b = monster('b');
    auto& door = dynamic_cast<DoorObject&>(*world->object('D'));
    b.placement.heading = 180;
    b.alerted = 1;
    b.currentImage();
    ASSERT_EQ(b.currentState(), &b.chaseState);
    ASSERT_TRUE(tickUntil([&] { return door.doorState == DoorState::Open; }, 60));
    ASSERT_TRUE(tickUntil([&] { return b.currentState() == &b.meleeState; }, 200))
        << "through the door and up to the player";
}

// ---- Dying ----

TEST_F(MonsterTest, ADeathPlaysOutThenTheMonsterLeavesItsDropAndCounts) {
    struct Case {
        const char* name;
        char monsterCode;
        char floor;        // under the monster
        uint8_t expected;  // thing layer afterwards
    };
    for (const Case& c :
         {Case{"remains on a plain floor", 'b', ' ', 'r'}, Case{"remains not on a hazard", 'b', 'H', ' '},
          Case{"a key even on a hazard", 'p', 'H', 'k'}, Case{"a key on a plain floor", 'p', ' ', 'k'}}) {
        SCOPED_TRACE(c.name);
        build({"XXXXXXX", std::string("X  ") + c.monsterCode + "  X", "X     X", "X  M  X", "XXXXXXX"},
              {"       ", std::string("   ") + c.floor + "   ", "       ", "       ", "       "});
        MonsterObject& m = monster(c.monsterCode);
        const int32_t cell = cellOf(m);
        EXPECT_EQ(state.monsterCount, 1);
        shoot(m, '7');
        shoot(m, '7');
        if (m.health > 0) {
            shoot(m, '7');
            shoot(m, '7');
        }
        ASSERT_EQ(m.health, 0);
        EXPECT_EQ(m.currentState(), &m.deathState);
        uint32_t word = Command::Hit;
        m.act(word, world->object('7'));
        EXPECT_NE(word & Command::Hit, 0u) << "a dying monster lets shots pass";
        EXPECT_EQ(world->occupant(cell), c.monsterCode) << "it dies where it stands";
        ASSERT_TRUE(tickUntil([&] { return m.inactive != 0; }, 40));
        EXPECT_EQ(world->occupant(cell), ' ');
        EXPECT_EQ(world->thingLayer[static_cast<size_t>(cell)], c.expected);
        EXPECT_TRUE(m.hasFlag(ObjectFlag::Passable));
        EXPECT_EQ(state.kills, 1);
    }
}

TEST_F(MonsterTest, AStationaryMonsterIsNeverCountedAndBurstsIntoTwelveShots) {
    build({"XXXXXXXXX", "X       X", "X   s   X", "X       X", "X   M   X", "XXXXXXXXX"},
          std::vector<std::string>(6, "         "));
    MonsterObject& s = monster('s');
    EXPECT_EQ(s.stationary, 1);
    EXPECT_EQ(state.monsterCount, 0);
    shoot(s, '7');
    shoot(s, '7');
    ASSERT_EQ(s.currentState(), &s.deathState);
    EXPECT_EQ(flyingShots(), DeathState::kBurstShots);
    std::vector<int16_t> headings;
    for (const auto& object : world->codeTable) {
        if (object != nullptr && object->hasFlag(ObjectFlag::InFlight)) {
            headings.push_back(object->placement.heading);
            EXPECT_EQ(object->placement.pitch, 0);
        }
    }
    std::sort(headings.begin(), headings.end());
    for (size_t i = 0; i < headings.size(); ++i) {
        EXPECT_EQ(headings[i], static_cast<int16_t>(30 * i));
    }
    ASSERT_TRUE(tickUntil([&] { return s.inactive != 0; }, 40));
    EXPECT_EQ(state.kills, 0);
    EXPECT_EQ(world->thingLayer[static_cast<size_t>(cellOf(s))], 'k')
        << "a stationary monster drops only keys";
}

// ---- Spawning ----

TEST_F(MonsterTest, AHiddenMonsterAppearsWhenATriggerSpawnsItAndASecondListingIsAKill) {
    // T lists the hidden monster twice: it counts twice, and the second spawn of the living monster is a
    // kill, so the level can still be finished with every monster counted.
    build({"XXXXXXX", "X  h  X", "X     X", "X  M  X", "XXXXXXX"},
          {"       ", "       ", "       ", "   T   ", "       "}, kTrigger);
    MonsterObject& h = monster('h');
    const int32_t home = cellOf(h);
    EXPECT_EQ(h.hidden, 1);
    EXPECT_EQ(state.monsterCount, 2);
    EXPECT_EQ(world->occupant(home), ' ') << "not on the map: never drawn nor hit";

    auto& trigger = dynamic_cast<TriggerObject&>(*world->object('T'));
    trigger.activate();
    EXPECT_EQ(world->occupant(home), 'h');
    EXPECT_EQ(h.spawnCount, 1);
    EXPECT_EQ(state.kills, 1) << "the second listing of a living monster";
    EXPECT_TRUE(trigger.spawnList.empty()) << "a trigger spawns once";
    trigger.activate();
    EXPECT_EQ(state.kills, 1);

    shoot(h, '7');
    shoot(h, '7');
    ASSERT_TRUE(tickUntil([&] { return h.inactive != 0; }, 40));
    EXPECT_EQ(state.kills, state.monsterCount);

    // Spawned again after its death, it comes back whole at home.
    h.spawn();
    EXPECT_EQ(h.currentState(), &h.idleState);
    EXPECT_EQ(h.health, h.initialHealth);
    EXPECT_EQ(world->occupant(home), 'h');
    EXPECT_EQ(h.spawnCount, 2);
}

TEST_F(MonsterTest, ATriggersHitWakesAMonsterWithoutHarm) {
    build({"XXXXXXX", "X  b  X", "X     X", "X  M  X", "XXXXXXX"},
          {"       ", "       ", "       ", "   T   ", "       "}, kTrigger);
    MonsterObject& b = monster('b');
    uint32_t word = Command::Hit;
    b.act(word, world->object('T'));
    EXPECT_EQ(b.health, 100);
    EXPECT_EQ(b.alerted, 1);
}

TEST_F(MonsterTest, BadDefinitionsAreRefusedOrHarmless) {
    // A missing attack flic stops the level build with the resource's name.
    const std::string missing = "q 9 8 16 500 0 40 0 15 NOSUCH DIE 0 0 50 3000 5 0 0 4 r 0 1 Broken\n";
    test::writeFile(dir.file("bad.lv"), "[Game Ini]\nLevel Width=3\nLevel Length=3\nCell Side=1024\n" +
                                            kObjects + missing +
                                            "[TMap]\nXXX\nXqX\nXXX\n[FCMap]\n   \n   \n   \n");
    const std::string error =
        test::raisedText([&] { World broken(services, LevelObjectFactory{}, dir.file("bad.lv")); });
    EXPECT_NE(error.find("NOSUCH"), std::string::npos) << error;

    // A projectile code that names nothing fires nothing; a drop code that names nothing drops nothing.
    build({"XXXXXXX", "X  b  X", "X     X", "X  M  X", "XXXXXXX"});
    MonsterObject& b = monster('b');
    b.projectileCode = '?';
    b.dropCode = '?';
    EXPECT_EQ(b.fire(b.projectileCode, ObjectKind::Player), 0);
    EXPECT_EQ(flyingShots(), 0);
    shoot(b, '7');
    shoot(b, '7');
    shoot(b, '7');
    shoot(b, '7');
    const int32_t cell = cellOf(b);
    ASSERT_TRUE(tickUntil([&] { return b.inactive != 0; }, 40));
    EXPECT_EQ(world->thingLayer[static_cast<size_t>(cell)], ' ');
}

}  // namespace
}  // namespace ch
