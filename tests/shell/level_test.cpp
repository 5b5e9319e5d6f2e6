#include "shell/level_screen.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/keys.h"
#include "graphics/angles.h"
#include "graphics/display.h"
#include "objects/door.h"
#include "objects/hazard_floor.h"
#include "objects/item.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "objects/projectile.h"
#include "objects/trigger.h"
#include "objects/weapon.h"
#include "shell/menu_screen.h"
#include "shell/status_panel.h"
#include "support/game_harness.h"
#include "world/world.h"

namespace ch {
namespace {

// Level 1 of the built data, started from the title with Enter (the menu) and Enter again (a new game), at
// 320 x 240.
class LevelTest : public ::testing::Test {
  protected:
    explicit LevelTest(std::string_view settings = "") : h(CH_BUILT_DATA_DIR, settings) {}

    test::GameHarness h;
    Game& game = h.game;
    GameState& s = h.game.state;

    void SetUp() override {
        h.start();
        ASSERT_NE(menu(), nullptr);
        h.press(Key::Enter);
        ASSERT_TRUE(h.stepUntil([&] { return menu()->menuMode == MenuMode::Menu; }, 10));
        h.press(Key::Enter);
        ASSERT_TRUE(h.stepUntil([&] { return inLevel(); }, 10));
    }

    bool inLevel() const { return dynamic_cast<LevelScreen*>(h.app->currentScreen()) != nullptr; }
    MenuScreen* menu() const { return dynamic_cast<MenuScreen*>(h.app->currentScreen()); }
    bool atMenu() const { return menu() != nullptr && menu()->menuMode == MenuMode::Menu; }
    PlayerObject& player() const { return *game.level.player; }
    std::string message() const { return std::string(game.panel->message()); }
    // Steps until the level has announced the current attempt.
    void playUntilAnnounced() {
        ASSERT_TRUE(h.stepUntil([&] { return s.phase == 6; }, 20));
    }
};

TEST_F(LevelTest, ANewGameFromTheMenuStartsLevelOneAndAnnouncesTheFirstAttempt) {
    EXPECT_EQ(s.levelNumber, 1);
    EXPECT_EQ(s.phase, 1);
    EXPECT_EQ(game.panel->health, 100);
    playUntilAnnounced();
    EXPECT_EQ(message(), "Attempt 1");
    EXPECT_EQ(s.attempt, 2);

    // The presented frame is the 3D view: many colours, not the wait picture on black.
    const auto& frame = static_cast<MemoryDisplay&>(*game.display).presentedFrame();
    std::vector<bool> seen(1 << 15);
    int colours = 0;
    for (uint16_t p : frame) {
        colours += seen[p & 0x7FFF] ? 0 : 1;
        seen[p & 0x7FFF] = true;
    }
    EXPECT_GT(colours, 200);
}

TEST_F(LevelTest, PauseHoldsTheLevelUntilAnswered) {
    playUntilAnnounced();
    h.press(Key::letter('P'));
    h.steps(2);
    ASSERT_TRUE(game.prompt.open);
    EXPECT_EQ(game.prompt.text, "PAUSE");
    const int32_t tick = s.lastTick;
    h.platform.sleepMs(55 * 5);
    h.steps(30);
    EXPECT_EQ(s.lastTick, tick) << "nothing runs while the prompt is open";
    EXPECT_TRUE(game.prompt.open);

    h.press(Key::Control);  // Ctrl answers, not with Enter
    h.steps(1);
    EXPECT_TRUE(game.prompt.closing);
    EXPECT_NE(s.lastTick, tick) << "the answering tick goes on";
    h.steps(1);
    EXPECT_FALSE(game.prompt.open);
    EXPECT_EQ(message(), "  ");
    EXPECT_TRUE(inLevel());
}

TEST_F(LevelTest, EscAsksBeforeLeavingAndAnEnterToALaterPromptAlsoLeaves) {
    playUntilAnnounced();
    h.press(Key::Escape);
    h.steps(2);
    ASSERT_TRUE(game.prompt.open);
    EXPECT_EQ(game.prompt.text, "EXIT?");
    EXPECT_EQ(s.exitPending, 1);

    h.press(Key::Escape);  // anything but Enter goes on playing
    h.steps(3);
    EXPECT_FALSE(game.prompt.open);
    EXPECT_TRUE(inLevel());
    EXPECT_EQ(s.exitPending, 1);

    h.press(Key::letter('P'));
    h.steps(2);
    ASSERT_TRUE(game.prompt.open);
    EXPECT_EQ(game.prompt.text, "PAUSE");
    h.press(Key::Enter);
    h.steps(3);
    EXPECT_TRUE(atMenu());
    EXPECT_EQ(game.world, nullptr);
    EXPECT_EQ(game.panel, nullptr);
}

TEST_F(LevelTest, AfterAStallTwoTicksSkipTheirDrawingAndTheThirdDraws) {
    playUntilAnnounced();
    h.steps(2);
    EXPECT_EQ(s.skipFrames, 0u) << "a fast machine draws every tick";
    h.platform.sleepMs(5 * 55);
    std::vector<uint32_t> skips;
    for (int i = 0; i < 4; ++i) {
        levelTick(game);
        skips.push_back(s.skipFrames);
    }
    EXPECT_EQ(skips, (std::vector<uint32_t>{2, 1, 0, 0}));
}

TEST_F(LevelTest, PitchKeysMoveTheHorizonWithinLimitsAndHomeBringsItBack) {
    playUntilAnnounced();
    ASSERT_EQ(s.pitchStep, 240 / 40);
    h.keyDown(Key::PageUp);
    h.steps(1);
    EXPECT_EQ(s.horizonShift, 6);
    EXPECT_EQ(s.pitchAngle, 5);
    h.steps(20);
    h.keyUp(Key::PageUp);
    h.steps(1);
    EXPECT_EQ(s.horizonShift, 80) << "at most a third of the canvas height";
    EXPECT_EQ(s.pitchAngle, 66);

    h.press(Key::Home);
    h.steps(2);
    EXPECT_EQ(s.centreStep, -6);
    std::vector<int16_t> shifts;
    for (int i = 0; i < 20 && s.centreStep != 0; ++i) {
        h.steps(1);
        shifts.push_back(s.horizonShift);
    }
    EXPECT_EQ(s.horizonShift, 0);
    EXPECT_EQ(s.pitchAngle, 0);
    EXPECT_GE(shifts.size(), 12u) << "back in steps of pitchStep";
}

TEST_F(LevelTest, PlusAndMinusChangeTheViewSizeOnReleaseWithinItsRange) {
    playUntilAnnounced();
    ASSERT_EQ(s.runningViewSize, 32);
    h.press(Key::Minus);
    h.steps(3);
    EXPECT_EQ(s.runningViewSize, 31);
    EXPECT_EQ(game.settings.viewSize, 31) << "written back at exit";
    for (uint8_t key : {Key::NumpadAdd, Key::EqualsPlus}) {
        h.press(key);
        h.steps(3);
    }
    EXPECT_EQ(s.runningViewSize, 32);
    for (int i = 0; i < 30; ++i) {
        h.press(Key::NumpadSubtract);
        h.steps(2);
    }
    EXPECT_EQ(s.runningViewSize, 8);
}

TEST_F(LevelTest, CapsLockShowsRunModeOnceAndWalkModeWhenItGoesOff) {
    playUntilAnnounced();
    h.press(Key::CapsLock);
    h.steps(2);
    EXPECT_EQ(game.input.runState, 1);
    EXPECT_EQ(message(), "Run mode");
    game.panel->setMessage("other");
    h.steps(3);
    EXPECT_EQ(message(), "other") << "shown once";
    h.press(Key::CapsLock);
    h.steps(2);
    EXPECT_EQ(game.input.runState, 0);
    EXPECT_EQ(message(), "Walk mode");
}

TEST_F(LevelTest, HoldingSAndTwoGivesTheHealthCheatAndNothingElse) {
    playUntilAnnounced();
    const Placement before = player().placement;
    h.keyDown(Key::letter('S'));
    h.keyDown(Key::digit(2));
    h.steps(3);
    h.keyUp(Key::digit(2));
    h.keyUp(Key::letter('S'));
    h.steps(1);
    EXPECT_EQ(player().attributes[Attribute::Health], 999);
    EXPECT_EQ(player().attributes[Attribute::MaxHealth], 999);
    EXPECT_EQ(game.panel->health, 999);
    EXPECT_EQ(player().placement.heading, before.heading) << "no weapon switch, no movement";
}

TEST_F(LevelTest, LosingEveryLifeEndsWithTheStatisticsAndTheMenu) {
    std::vector<std::string> announced;
    for (int life = 1; life <= 5; ++life) {
        playUntilAnnounced();
        announced.push_back(message());
        player().give(0, -1000);
        h.steps(3);
        EXPECT_TRUE(inLevel());
        EXPECT_FALSE(game.prompt.open);
        // Every death waits for a new press, even with Enter's toggle left on by the last one.
        h.steps(150);
        EXPECT_GT(s.pitchAngle, 0) << "the dying player looks up, life " << life;
        EXPECT_EQ(player().dyingState, DyingState::Dying) << "and waits for use, life " << life;
        EXPECT_EQ(message(), "Press Enter to go on") << "life " << life;
        h.press(Key::Enter);
        h.steps(2);
    }
    EXPECT_EQ(announced,
              (std::vector<std::string>{"Attempt 1", "Attempt 2", "Attempt 3", "Attempt 4", "Attempt 5"}));
    ASSERT_TRUE(game.prompt.open);
    const std::string expected = "Time 0 min\nKills 0/" + std::to_string(s.monsterCount) + "$";
    EXPECT_EQ(game.prompt.text, expected);
    EXPECT_EQ(s.levelOver, 1);

    h.press(Key::Enter);
    h.steps(3);
    EXPECT_TRUE(atMenu());
}

// Sets the player down in the middle of the first cell whose thing layer holds the code.
void movePlayerOnto(World& world, PlayerObject& player, uint8_t code) {
    for (int32_t index = 0; index < world.levelWidth * world.levelLength; ++index) {
        if (world.thingLayer[static_cast<size_t>(index)] == code) {
            player.vacateCell();
            player.placement.x = index % world.levelWidth * world.cellSide + world.cellSide / 2;
            player.placement.z = index / world.levelWidth * world.cellSide + world.cellSide / 2;
            world.occupy(index, player.ownCode);
            // A move by nothing on the next ticks lets the eyes settle onto the new floor.
            player.moveRamp = 0;
            player.lastMovingCommand = Command::Forward;
            return;
        }
    }
    FAIL() << "no '" << static_cast<char>(code) << "' in the level";
}

// The map on Tab shows while the game goes on; meanwhile "+" and "-" zoom it instead of sizing the view,
// and N turns it with the player. Hidden, it leaves those keys to the view and N does nothing.
TEST_F(LevelTest, TheMapOnTabZoomsWithPlusAndMinusAndTurnsWithN) {
    playUntilAnnounced();
    const int16_t size = s.runningViewSize;
    h.press(Key::letter('N'));
    h.steps(2);
    EXPECT_FALSE(game.automap.rotating());

    h.press(Key::Tab);
    h.steps(2);
    ASSERT_TRUE(game.automap.shown());
    // The player's arrow is in the middle of the frame presented.
    const auto& frame = static_cast<MemoryDisplay&>(*game.display).presentedFrame();
    const int32_t w = game.canvas->width;
    EXPECT_EQ(frame[static_cast<size_t>(game.canvas->height / 2 * w + w / 2)], game.automap.colours().player);
    const int32_t lastTick = s.lastTick;
    const int32_t zoom = game.automap.zoom();
    h.press(Key::EqualsPlus);
    h.steps(3);
    EXPECT_EQ(game.automap.zoom(), zoom - 1);
    for (const uint8_t key : {Key::Minus, Key::NumpadSubtract}) {
        h.press(key);
        h.steps(3);
    }
    EXPECT_EQ(game.automap.zoom(), zoom + 1);
    EXPECT_EQ(s.runningViewSize, size);
    EXPECT_NE(s.lastTick, lastTick) << "the level goes on";
    h.press(Key::letter('N'));
    h.steps(2);
    EXPECT_TRUE(game.automap.rotating());

    h.press(Key::Tab);
    h.steps(2);
    EXPECT_FALSE(game.automap.shown());
    h.press(Key::Minus);
    h.steps(3);
    EXPECT_EQ(s.runningViewSize, size - 1);
    EXPECT_EQ(game.automap.zoom(), zoom + 1);
}

// Tab held through a death: the player starts again in the view, and the held key does nothing until it is
// pressed anew.
TEST_F(LevelTest, TabHeldThroughADeathLeavesNoMapBehind) {
    playUntilAnnounced();
    h.keyDown(Key::Tab);
    h.steps(2);
    ASSERT_TRUE(game.automap.shown());
    player().give(0, -1000);
    ASSERT_TRUE(h.stepUntil([&] { return message() == "Press Enter to go on"; }, 200));
    h.press(Key::Enter);
    ASSERT_TRUE(h.stepUntil([&] { return s.phase < 6; }, 10)) << "restarted";
    h.steps(10);
    EXPECT_FALSE(game.automap.shown());
    h.keyUp(Key::Tab);
    h.steps(2);
    EXPECT_FALSE(game.automap.shown());
    h.press(Key::Tab);
    h.steps(2);
    EXPECT_TRUE(game.automap.shown());
}

// Two levels, so that the first one's exit leads on to the second.
class TwoLevelTest : public LevelTest {
  protected:
    TwoLevelTest() : LevelTest("MaxLevel=2\n") {}
};

// Tab held through a level's exit: the next level starts with an empty map that does not show, and the held
// key does nothing until it is pressed anew.
TEST_F(TwoLevelTest, TabHeldThroughALevelExitLeavesNoMapBehind) {
    playUntilAnnounced();
    h.keyDown(Key::Tab);
    h.steps(2);
    ASSERT_TRUE(game.automap.shown());
    movePlayerOnto(*game.world, player(), 'E');
    ASSERT_TRUE(h.stepUntil([&] { return game.prompt.open; }, 20));
    h.press(Key::Enter);
    ASSERT_TRUE(h.stepUntil([&] { return inLevel() && s.levelNumber == 2; }, 20));
    EXPECT_FALSE(game.automap.shown());
    for (int32_t cell = 0; cell < game.world->levelWidth * game.world->levelLength; ++cell) {
        ASSERT_FALSE(game.automap.seen(cell)) << "cell " << cell << " seen before the level's first tick";
    }
    for (int i = 0; i < 10; ++i) {
        h.steps(1);
        EXPECT_FALSE(game.automap.shown()) << "tick " << i;
    }
    h.keyUp(Key::Tab);
    h.steps(2);
    EXPECT_FALSE(game.automap.shown());
    h.press(Key::Tab);
    h.steps(2);
    EXPECT_TRUE(game.automap.shown());
}

// The level's objects sound through the window's output: each name is read once, a flask taken plays its
// sound, so does the way on, and the cache is empty once the level has ended.
TEST_F(LevelTest, AFlaskTakenAndTheWayOnAreHeard) {
    using Event = HeadlessSoundOutput::Event;
    ASSERT_NE(h.sound, nullptr);
    for (const char* name : {"PICKUP_HEALTH", "PICKUP_KEY", "DOOR_SLIDE", "LEVEL_EXIT", "STEP", "HURT"}) {
        EXPECT_EQ(h.sound->count(Event::MakeSample, name), 1) << name;
    }
    std::set<std::string> names;
    for (const auto& record : h.sound->records()) {
        if (record.event == Event::MakeSample) {
            EXPECT_TRUE(names.insert(record.name).second) << record.name << " read twice";
        }
    }
    EXPECT_EQ(game.sounds.count(), names.size());
    playUntilAnnounced();
    EXPECT_EQ(h.sound->playingCount(), 0) << "nothing sounds before something happens";

    player().give(0, -50);
    movePlayerOnto(*game.world, player(), 'F');
    ASSERT_TRUE(h.stepUntil([&] { return message() == "Health flask"; }, 5));
    EXPECT_EQ(h.sound->count(Event::Play, "PICKUP_HEALTH"), 1);
    EXPECT_EQ(h.sound->playingCount(), 1);

    // The way on sounds as the level ends, and goes on sounding while the statistics show.
    movePlayerOnto(*game.world, player(), 'E');
    ASSERT_TRUE(h.stepUntil([&] { return game.prompt.open; }, 20));
    EXPECT_EQ(h.sound->count(Event::Play, "LEVEL_EXIT"), 1);
    h.steps(5);
    EXPECT_GE(h.sound->playingCount(), 1);
    h.press(Key::Enter);
    ASSERT_TRUE(h.stepUntil([&] { return atMenu(); }, 20));
    EXPECT_EQ(game.sounds.count(), 0u);
}

// The hurt sound plays as the player dies and is stopped when the player lies still; the first sound of
// the tail is kept, not played.
TEST_F(LevelTest, ADeathIsHeard) {
    using Event = HeadlessSoundOutput::Event;
    playUntilAnnounced();
    player().give(0, -1000);
    h.steps(2);
    EXPECT_EQ(h.sound->count(Event::Play, "HURT"), 1);
    ASSERT_TRUE(h.stepUntil([&] { return h.sound->count(Event::Stop, "HURT") == 1; }, 100));
    EXPECT_EQ(h.sound->count(Event::Play, "STEP"), 0);
}

// Level 1's first door, from the guardroom into the great hall: walking up to it opens it with its sliding
// sound, the player walks through into the hall, and the door shuts behind after its three seconds.
TEST_F(LevelTest, WalkingThroughTheFirstDoorOfLevelOne) {
    using Event = HeadlessSoundOutput::Event;
    playUntilAnnounced();
    World& world = *game.world;
    const int32_t doorCell = world.cellIndex(21, world.levelLength - 1 - 18);
    auto& door = dynamic_cast<DoorObject&>(*world.objectAt(Layer::Thing, doorCell));
    // Two cells east of the door, facing it (west).
    player().vacateCell();
    player().placement.x = 23 * world.cellSide + world.cellSide / 2;
    player().placement.z = (world.levelLength - 1 - 18) * world.cellSide + world.cellSide / 2;
    player().placement.heading = 90;
    h.keyDown(Key::Up);
    ASSERT_TRUE(h.stepUntil([&] { return door.doorState == DoorState::Open; }, 40));
    EXPECT_EQ(message(), "Door opened");
    EXPECT_EQ(h.sound->count(Event::PlayLooping, "DOOR_SLIDE"), 1);
    EXPECT_GE(h.sound->count(Event::Stop, "DOOR_SLIDE"), 1);
    ASSERT_TRUE(h.stepUntil(
        [&] {
            return world.cellIndexAt(player().placement.x, player().placement.z) ==
                   world.cellIndex(19, world.levelLength - 1 - 18);
        },
        40))
        << "through the doorway into the great hall";
    h.keyUp(Key::Up);
    EXPECT_EQ(door.doorState, DoorState::Open);
    ASSERT_TRUE(h.stepUntil([&] { return door.doorState == DoorState::Closed; }, 150));
    EXPECT_EQ(message(), "Door closed");
    EXPECT_TRUE(door.hasFlag(ObjectFlag::BlocksSight));
}

// Level 1's gun lies on the great hall's dais: walking onto it raises it, Ctrl fires a bullet that flies east
// across the hall to its east wall and bursts there with its sound, and the round is spent.
TEST_F(LevelTest, TheGunOnTheDaisFiresABulletThatBurstsOnTheWall) {
    using Event = HeadlessSoundOutput::Event;
    playUntilAnnounced();
    movePlayerOnto(*game.world, player(), 'g');
    // Set down on the dais, the eyes settle onto its floor, 512 up.
    ASSERT_TRUE(h.stepUntil([&] { return player().placement.y == -(512 + player().height); }, 40));
    ASSERT_TRUE(h.stepUntil(
        [&] {
            return player().currentWeaponSlot == 2 && game.level.weapons[2] != nullptr &&
                   game.level.weapons[2]->weaponState == WeaponState::Ready;
        },
        20));
    EXPECT_EQ(player().ammo[2], 50);
    h.keyDown(Key::Control);
    ASSERT_TRUE(h.stepUntil([&] { return player().ammo[2] == 49; }, 10));
    h.keyUp(Key::Control);
    EXPECT_EQ(h.sound->count(Event::Play, "FIRE_GUN"), 2) << "heard when taken and when fired";
    const ProjectileObject* shot = nullptr;
    for (int code = 0; code < 256 && shot == nullptr; ++code) {
        const auto* p = dynamic_cast<const ProjectileObject*>(game.world->object(static_cast<uint8_t>(code)));
        shot = p != nullptr && p->hasFlag(ObjectFlag::InFlight) ? p : nullptr;
    }
    ASSERT_NE(shot, nullptr);
    ASSERT_TRUE(h.stepUntil([&] { return shot->exploded == 1; }, 20));
    EXPECT_EQ(h.sound->count(Event::Play, "SHOT_IMPACT"), 1);
    ASSERT_EQ(player().placement.heading, 270) << "looking east, as the player starts";
    EXPECT_EQ(shot->placement.x / game.world->cellSide, 20) << "it bursts in front of the east wall";
    ASSERT_TRUE(h.stepUntil([&] { return shot->hasFlag(ObjectFlag::Dead); }, 20));
}

// The closet in level 1's yard: its rotten door does not open, but a shot from the gun breaks it.
TEST_F(LevelTest, AShotBreaksTheClosetDoorInTheYard) {
    playUntilAnnounced();
    movePlayerOnto(*game.world, player(), 'g');
    ASSERT_TRUE(h.stepUntil(
        [&] {
            return game.level.weapons[2] != nullptr &&
                   game.level.weapons[2]->weaponState == WeaponState::Ready;
        },
        20));
    World& world = *game.world;
    const int32_t doorCell = world.cellIndex(4, world.levelLength - 1 - 22);
    auto& door = dynamic_cast<DoorObject&>(*world.objectAt(Layer::Thing, doorCell));
    EXPECT_EQ(door.doorMode, DoorMode::Breakable);
    // Just north of the door, in the yard, facing it.
    player().vacateCell();
    player().placement.x = 4 * world.cellSide + world.cellSide / 2;
    player().placement.z = (world.levelLength - 1 - 21) * world.cellSide + world.cellSide / 2;
    player().placement.heading = 180;
    player().occupyCell();
    player().moveRamp = 0;
    player().lastMovingCommand = Command::Forward;
    h.steps(10);
    EXPECT_EQ(door.doorState, DoorState::Closed) << "walking up to it does not open it";
    h.keyDown(Key::Control);
    ASSERT_TRUE(h.stepUntil([&] { return door.doorState == DoorState::Broken; }, 20));
    h.keyUp(Key::Control);
    EXPECT_TRUE(door.hasFlag(ObjectFlag::Passable));
}

// A fight through level 1: armed with the gun, the player shoots every monster, the armoury's turret and
// the two skirmishers the yellow key calls out among them; every one that counts is counted.
TEST_F(LevelTest, ThePlayerKillsEveryMonsterOfLevelOneAndTheCountsMatch) {
    using Event = HeadlessSoundOutput::Event;
    playUntilAnnounced();
    World& world = *game.world;
    EXPECT_EQ(s.monsterCount, 7) << "brute, two skirmishers, caster, guard, and the two hidden skirmishers";
    movePlayerOnto(world, player(), 'g');
    ASSERT_TRUE(h.stepUntil([&] { return player().currentWeaponSlot == 2; }, 20));
    movePlayerOnto(world, player(), 'k');  // the key's trigger calls the hidden two
    h.steps(2);
    for (const char code : {'t', 'u'}) {
        const auto& hidden = dynamic_cast<const MonsterObject&>(*world.object(static_cast<uint8_t>(code)));
        EXPECT_EQ(hidden.spawnCount, 1) << code;
    }

    const auto cellOf = [&](const GameObject& o) { return world.cellIndexAt(o.placement.x, o.placement.z); };
    const auto free = [&](int32_t index) {
        return world.occupant(index) == ' ' &&
               world.objectAt(Layer::Thing, index)->hasFlag(ObjectFlag::Passable);
    };
    for (const char code : {'b', 'r', 's', 't', 'u', 'c', 'a', 'q'}) {
        SCOPED_TRACE(code);
        auto& monster = dynamic_cast<MonsterObject&>(*world.object(static_cast<uint8_t>(code)));
        const int32_t killsBefore = s.kills;
        // Two cells off the monster, where there is room, looking at it; the gun is kept loaded and the
        // player alive, and the aim follows the monster as it comes.
        const int32_t m = cellOf(monster);
        const int32_t column = m % world.rowStride;
        const int32_t row = m / world.rowStride;
        bool placed = false;
        for (const auto& [dx, dz] : {std::pair{0, -2}, std::pair{0, 2}, std::pair{2, 0}, std::pair{-2, 0}}) {
            const int32_t at = world.cellIndex(column + dx, row + dz);
            const int32_t between = world.cellIndex(column + dx / 2, row + dz / 2);
            if (!placed && free(at) && free(between)) {
                world.vacate(cellOf(player()));
                player().placement.x = (column + dx) * world.cellSide + world.cellSide / 2;
                player().placement.z = (row + dz) * world.cellSide + world.cellSide / 2;
                world.occupy(at, player().ownCode);
                player().moveRamp = 0;
                player().lastMovingCommand = Command::Forward;
                placed = true;
            }
        }
        ASSERT_TRUE(placed);
        h.keyDown(Key::Control);
        const bool dead = h.stepUntil(
            [&] {
                player().give(Attribute::Health, 100);
                player().ammo[2] = 50;
                player().placement.heading = normalizeAngle(static_cast<int16_t>(
                    360 - game.angles.angleOfVector(monster.placement.z - player().placement.z,
                                                    monster.placement.x - player().placement.x)));
                player().placement.pitch = 0;
                return monster.inactive != 0 && monster.health == 0;
            },
            600);
        h.keyUp(Key::Control);
        ASSERT_TRUE(dead);
        EXPECT_EQ(world.occupant(cellOf(monster)) == monster.ownCode, false) << "gone from the map";
        EXPECT_EQ(s.kills, killsBefore + (monster.stationary != 0 ? 0 : 1));
    }
    EXPECT_EQ(s.kills, s.monsterCount);
    for (const char* name : {"BRUTE_DEATH", "SKIRMISHER_DEATH", "CASTER_DEATH", "GUARD_DEATH"}) {
        EXPECT_GE(h.sound->count(Event::Play, name), 1) << name;
    }
}

TEST(LevelSound, MuteLeavesEveryObjectSilentAndOpensNoOutput) {
    test::GameHarness h{CH_BUILT_DATA_DIR, "Mute=1\n"};
    h.start();
    EXPECT_EQ(h.sound, nullptr);
    EXPECT_FALSE(h.app->soundSystem().isEnabled());
    h.press(Key::Enter);
    h.steps(3);
    h.press(Key::Enter);
    ASSERT_TRUE(h.stepUntil([&] { return h.game.level.player != nullptr; }, 10));
    EXPECT_EQ(h.game.sounds.count(), 0u) << "nothing is read when sound is off";
    h.game.level.player->give(0, -1000);
    h.steps(5);
    EXPECT_FALSE(h.game.level.player->hurtSound->isPlaying());
}

TEST_F(LevelTest, WalkingForwardMovesThePlayerAndItDriftsToAStop) {
    playUntilAnnounced();
    const Placement start = player().placement;
    h.keyDown(Key::Up);
    h.steps(8);
    h.keyUp(Key::Up);
    h.steps(1);
    const Placement walked = player().placement;
    EXPECT_NE(std::make_pair(walked.x, walked.z), std::make_pair(start.x, start.z));
    h.steps(12);
    const Placement stopped = player().placement;
    EXPECT_NE(std::make_pair(stopped.x, stopped.z), std::make_pair(walked.x, walked.z)) << "drifts on";
    h.steps(4);
    EXPECT_EQ(std::make_pair(player().placement.x, player().placement.z),
              std::make_pair(stopped.x, stopped.z));
}

// A mouse moved steadily to the left turns the player left (2 degrees a tick for 4 pixels a tick at
// mouse speed 5 on a 320-wide canvas); moved forward, it walks.
TEST_F(LevelTest, TheMouseTurnsAndWalksThePlayer) {
    playUntilAnnounced();
    const Placement start = player().placement;
    for (int i = 0; i < 12; ++i) {
        h.platform.schedule(h.platform.now(), InputEvent::motion(-4, 0));
        h.steps(1);
    }
    h.steps(2);
    const Placement turned = player().placement;
    EXPECT_EQ(turned.heading, (start.heading + 22) % 360)
        << "the first tick's amount is read over by the second";
    EXPECT_EQ(std::make_pair(turned.x, turned.z), std::make_pair(start.x, start.z)) << "turning only";
    for (int i = 0; i < 12; ++i) {
        h.platform.schedule(h.platform.now(), InputEvent::motion(0, -4));
        h.steps(1);
    }
    h.steps(2);
    EXPECT_NE(std::make_pair(player().placement.x, player().placement.z), std::make_pair(turned.x, turned.z));
}

// The test run starts the test level without a player turn and logs its timings when Esc leaves it.
TEST(TestRun, EscWritesTheTimingLineToTheTestLog) {
    test::GameHarness h{CH_BUILT_DATA_DIR};
    h.start();
    Game& game = h.game;
    h.app->changeScreen([&game] { return std::make_unique<TestScreen>(game, testFileName(game)); });
    h.steps(12);
    ASSERT_NE(dynamic_cast<TestScreen*>(h.app->currentScreen()), nullptr);
    EXPECT_EQ(game.panel->flags & StatusPanel::kFrameRateMode, 0) << "cleared by the drawing";
    h.press(Key::Escape);
    h.steps(3);
    EXPECT_NE(dynamic_cast<MenuScreen*>(h.app->currentScreen()), nullptr);
    const std::string log = test::readFile(h.dir.file("test/test.txt"));
    EXPECT_TRUE(std::regex_match(log, std::regex("CPU=[0-9.]+ DRAW=[0-9.]+ VIDEO=[0-9.]+ FPS=[0-9.]+\n")))
        << log;
}

// Attract mode: after 5 idle seconds the title plays demo 1; the demo ends on its marker and the title
// returns, and the next idle spell plays demo 2.
TEST(Demos, TheTitlePlaysTheShippedDemosInTurnUntilTheirEndMarkers) {
    test::GameHarness h{CH_BUILT_DATA_DIR, "MaxDemo=2\n"};
    h.start();
    Game& game = h.game;
    const auto level = [&] { return dynamic_cast<LevelScreen*>(h.app->currentScreen()); };
    for (int demo = 1; demo <= 2; ++demo) {
        h.steps(2);
        ASSERT_EQ(level(), nullptr) << "the title waits";
        h.platform.sleepMs(MenuScreen::kAttractMs);
        ASSERT_TRUE(h.stepUntil([&] { return level() != nullptr; }, 5)) << "demo " << demo;
        EXPECT_EQ(game.state.demoMode, DemoMode::Playback);
        EXPECT_EQ(game.state.levelNumber, demo);
        const Placement start = game.level.player->placement;
        int32_t farthest = 0;
        int ticks = 0;
        while (level() != nullptr && ticks < 2000) {
            const Placement& p = game.level.player->placement;
            farthest = std::max(farthest, std::abs(p.x - start.x) + std::abs(p.z - start.z));
            h.steps(1);
            ++ticks;
        }
        auto* menu = dynamic_cast<MenuScreen*>(h.app->currentScreen());
        ASSERT_NE(menu, nullptr) << "the demo ended";
        EXPECT_EQ(menu->menuMode, MenuMode::Title) << "the end marker leads back to the title";
        EXPECT_GT(farthest, 3 * 1024) << "the player went places";
    }
}

}  // namespace
}  // namespace ch
