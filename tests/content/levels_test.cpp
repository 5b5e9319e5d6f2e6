#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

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
#include "shell/input.h"
#include "support/level_pieces.h"
#include "world/cell_object.h"
#include "world/world.h"

namespace ch {
namespace {

constexpr int16_t kLevelExit = 1000;

// The campaign's levels the build shipped: level1, level2, ... without gaps.
std::vector<std::string> campaignLevels() {
    std::vector<std::string> levels;
    while (std::filesystem::exists(std::string(CH_BUILT_DATA_DIR) + "/level" +
                                   std::to_string(levels.size() + 1) + ".lv")) {
        levels.push_back("level" + std::to_string(levels.size() + 1));
    }
    return levels;
}

// Every level file the build ships: the played levels, the test run's and the level-making guide's example.
std::vector<std::string> shippedLevels() {
    std::vector<std::string> levels = campaignLevels();
    levels.push_back("test");
    levels.push_back("example");
    return levels;
}

constexpr int16_t kKeysAttribute = 10;

// The cells that hold an object's code in the thing or the floor layer.
std::vector<int32_t> cellsOf(const World& world, uint8_t code) {
    std::vector<int32_t> cells;
    for (int32_t index = 0; index < world.levelWidth * world.levelLength; ++index) {
        if (world.thingLayer[static_cast<size_t>(index)] == code ||
            world.floorLayer[static_cast<size_t>(index)] == code) {
            cells.push_back(index);
        }
    }
    return cells;
}

// The cells the player can walk to from the start: neighbours whose thing lets the player through and
// whose floor lies below the eyes, as the game's own climbing rule has it (the one roof of the shipped
// levels low enough to make the player stoop, level 5's crawl, has no step under it). A door lets the player
// through when it needs no key, when one of its keys has been picked up on the way, when a trigger on the way
// opens it, or when a shot breaks it; a teleport on the way takes the player to its target's cell. Keys whose
// bits are in withheld are left lying, as if they were not there.
std::vector<bool> reachableCells(const World& world, int16_t withheld = 0) {
    const auto cells = static_cast<size_t>(world.levelWidth * world.levelLength);
    int16_t keys = 0;
    std::vector<const GameObject*> openedByTriggers;
    std::vector<int32_t> starts{world.cellIndexAt(world.startPlacement.x, world.startPlacement.z)};
    for (;;) {
        std::vector<bool> reached(cells, false);
        const auto letsThrough = [&](const GameObject* thing) {
            if (thing->hasFlag(ObjectFlag::Passable)) {
                return true;
            }
            const auto* door = dynamic_cast<const DoorObject*>(thing);
            return door != nullptr && (door->keyMask == 0 || (door->keyMask & keys) != 0 ||
                                       door->doorMode == DoorMode::Breakable ||
                                       std::find(openedByTriggers.begin(), openedByTriggers.end(), door) !=
                                           openedByTriggers.end());
        };
        const int32_t eyes = world.startObject->height;
        std::vector<int32_t> open = starts;
        for (const int32_t start : starts) {
            reached[static_cast<size_t>(start)] = true;
        }
        while (!open.empty()) {
            const int32_t index = open.back();
            open.pop_back();
            const int32_t column = index % world.levelWidth;
            const int32_t row = index / world.levelWidth;
            const int32_t floor = world.objectAt(Layer::Floor, index)->height;
            const int32_t steps[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
            for (const auto& step : steps) {
                const int32_t c = column + step[0];
                const int32_t r = row + step[1];
                if (c < 0 || r < 0 || c >= world.levelWidth || r >= world.levelLength) {
                    continue;
                }
                const int32_t next = world.cellIndex(c, r);
                const GameObject* nextFloor = world.objectAt(Layer::Floor, next);
                if (reached[static_cast<size_t>(next)] || !letsThrough(world.objectAt(Layer::Thing, next)) ||
                    !nextFloor->hasFlag(ObjectFlag::Passable) || nextFloor->height >= floor + eyes) {
                    continue;
                }
                reached[static_cast<size_t>(next)] = true;
                open.push_back(next);
            }
        }
        // What the cells reached give: keys lying there, doors their triggers open.
        const int16_t keysBefore = keys;
        const size_t openedBefore = openedByTriggers.size();
        const size_t startsBefore = starts.size();
        for (size_t index = 0; index < cells; ++index) {
            if (!reached[index]) {
                continue;
            }
            const auto i = static_cast<int32_t>(index);
            if (const auto* item = dynamic_cast<const ItemObject*>(world.objectAt(Layer::Thing, i));
                item != nullptr && item->attribute == kKeysAttribute) {
                keys = static_cast<int16_t>(keys | (item->amount & ~withheld));
            }
            const auto* trigger = dynamic_cast<const TriggerObject*>(world.objectAt(Layer::Floor, i));
            if (trigger != nullptr && trigger->value < 0) {
                for (const int32_t target : cellsOf(world, trigger->targetCode)) {
                    if (std::find(starts.begin(), starts.end(), target) == starts.end()) {
                        starts.push_back(target);
                    }
                }
            }
            if (trigger != nullptr && trigger->value >= 1) {
                const GameObject* target = world.object(trigger->targetCode);
                if (target != nullptr && std::find(openedByTriggers.begin(), openedByTriggers.end(),
                                                   target) == openedByTriggers.end()) {
                    openedByTriggers.push_back(target);
                }
            }
        }
        if (keys == keysBefore && openedByTriggers.size() == openedBefore && starts.size() == startsBefore) {
            return reached;
        }
    }
}

// The shipped levels, as the build wrote them beside the game, build into a world with both data variants.
class ShippedLevels : public ::testing::Test, protected test::LevelPieces {
  protected:
    void buildBoth(const std::string& level, const std::function<void(World&)>& check) {
        const std::string data = std::string(CH_BUILT_DATA_DIR) + "/";
        for (const int quality : {0, 1}) {
            SCOPED_TRACE(level + " quality " + std::to_string(quality));
            const std::string suffix = quality == 0 ? "" : "-" + std::to_string(quality);
            ResourceArchive archive(blocks, log, data + "ch" + suffix + ".dat");
            ShadingTables shading(blocks, log);
            services.archive = &archive;
            services.shading = &shading;
            {
                World world(services, LevelObjectFactory{}, data + level + suffix + ".lv");
                check(world);
            }
            archive.ReleaseAll();
        }
    }

    // A level of 32 x 32 cells (faces keep world coordinates in 16 bits, so with cells of 1024 a level
    // reaches at most 32 cells each way) whose player, the view's viewer, starts at the middle of the cell
    // of a column and a map line as written.
    static void expectStart(const World& world, int32_t column, int32_t line) {
        EXPECT_EQ(world.levelWidth, 32);
        EXPECT_EQ(world.levelLength, 32);
        EXPECT_LE(world.levelWidth * world.cellSide, 32768);
        EXPECT_LE(world.levelLength * world.cellSide, 32768);
        ASSERT_NE(world.startObject, nullptr);
        EXPECT_EQ(world.viewer, world.startObject);
        EXPECT_EQ(world.startPlacement.x, column * 1024 + 512);
        EXPECT_EQ(world.startPlacement.z, (32 - 1 - line) * 1024 + 512);
    }
};

TEST_F(ShippedLevels, LevelOneBuildsWithThePlayerInTheEntranceHall) {
    buildBoth("level1", [](const World& world) {
        // Column 12 of map line 28, looking east at the lit way out.
        expectStart(world, 12, 28);
        EXPECT_EQ(world.startPlacement.heading, 270);
        EXPECT_EQ(world.startPlacement.y, -600);
        // Walls, steps and floors all made faces somewhere.
        size_t faces = 0;
        for (const auto& list : world.faceLists) {
            faces += list.size();
        }
        EXPECT_GT(faces, 1000u);
    });
}

// A player who only stands two cells in front of a level's first monster, facing it, must still be alive
// after fifteen seconds of play (273 level ticks of 55 ms), and the monster must have fought.
void standStillBeforeFifteenSeconds(World& world, PlayerObject& player, TimedActionScheduler& scheduler,
                                    uint8_t code) {
    auto* monster = dynamic_cast<MonsterObject*>(world.object(code));
    ASSERT_NE(monster, nullptr);
    // Two cells south of it, facing it, as a teleport would set the player down.
    player.vacateCell();
    player.placement.x = monster->placement.x;
    player.placement.z = monster->placement.z - 2 * world.cellSide;
    player.placement.heading = 0;
    player.occupyCell();
    for (int tick = 0; tick < 273; ++tick) {
        // A monster at rest thinks only when drawn; the player looks at it.
        if (monster->inactive != 0) {
            monster->currentImage();
        }
        uint32_t word = 0;
        player.act(word, nullptr);
        scheduler.runTimedActions();
    }
    EXPECT_LT(player.attributes[Attribute::Health], 100) << "the monster fought";
    EXPECT_GT(player.attributes[Attribute::Health], 0);
}

// The first monster a new player meets is the guardroom's skirmisher.
TEST_F(ShippedLevels, LevelOnesFirstMonsterLetsAPlayerStandingStillLiveFifteenSeconds) {
    buildBoth("level1", [this](World& world) {
        ASSERT_NE(services.player, nullptr);
        standStillBeforeFifteenSeconds(world, *services.player, scheduler, 'r');
    });
}

TEST_F(ShippedLevels, LevelTwoBuildsWithThePlayerInTheLoadingBay) {
    buildBoth("level2", [](const World& world) {
        // Column 5 of the map's third line from the bottom, on the bay's floor.
        expectStart(world, 5, 29);
        EXPECT_EQ(world.startPlacement.y, -600);
        const auto* acid = dynamic_cast<const HazardFloorObject*>(world.object('A'));
        ASSERT_NE(acid, nullptr);
        EXPECT_EQ(acid->attribute, Attribute::Health);
        EXPECT_LT(acid->amountPerSecond, 0);
        // The dais's trigger calls out monsters that the build held back.
        const auto* trigger = dynamic_cast<const TriggerObject*>(world.object('T'));
        ASSERT_NE(trigger, nullptr);
        ASSERT_FALSE(trigger->spawnList.empty());
        for (const char code : trigger->spawnList) {
            const auto* monster =
                dynamic_cast<const MonsterObject*>(world.object(static_cast<uint8_t>(code)));
            ASSERT_NE(monster, nullptr) << code;
            EXPECT_EQ(monster->hidden, 1) << code;
        }
        size_t faces = 0;
        for (const auto& list : world.faceLists) {
            faces += list.size();
        }
        EXPECT_GT(faces, 1000u);
    });
}

// A lodge at the mine's mouth, entered in its hall, with a lift cage deep in the mine that brings the player
// up on a landing in the sawmill, and a way out that leads on to the caverns.
TEST_F(ShippedLevels, LevelThreeBuildsWithThePlayerInTheLodgeAndItsLiftLandsInTheSawmill) {
    buildBoth("level3", [this](const World& world) {
        // Column 5 of the map's line 29, on the hall's floor.
        expectStart(world, 5, 29);
        EXPECT_EQ(world.startPlacement.y, -600);
        EXPECT_EQ(state.finalLevel, 0);
        // A teleport goes where its target stands: the target must be placed on the map, in one cell.
        const auto* lift = dynamic_cast<const TriggerObject*>(world.object('L'));
        ASSERT_NE(lift, nullptr);
        EXPECT_LT(lift->value, 0);
        const GameObject* landing = world.object(lift->targetCode);
        ASSERT_NE(landing, nullptr);
        const std::vector<int32_t> cells = cellsOf(world, lift->targetCode);
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_EQ(landing->placement.x, 17 * 1024 + 512);
        EXPECT_EQ(landing->placement.z, (32 - 1 - 16) * 1024 + 512);
        EXPECT_EQ(world.cellIndexAt(landing->placement.x, landing->placement.z), cells.front());
        // The landing itself sends nobody back down.
        const auto* landingTrigger = dynamic_cast<const TriggerObject*>(landing);
        ASSERT_NE(landingTrigger, nullptr);
        EXPECT_GE(landingTrigger->value, 0);
    });
}

// The caverns: entered in the low grotto looking north at the tunnel, with one teleport of each kind (the
// sinkhole, the fire lift that lights every cave, the vent that works without sinking), each landing on one
// placed cell that sends nobody back, and a spring on the last dais that ends the level when waded into, as
// the portal beside it does.
TEST_F(ShippedLevels, LevelFourBuildsWithEveryKindOfTeleportAndAnExitPool) {
    buildBoth("level4", [this](const World& world) {
        // Column 5 of map line 29, looking up the map.
        expectStart(world, 5, 29);
        EXPECT_EQ(world.startPlacement.heading, 0);
        EXPECT_EQ(state.finalLevel, 0);
        const std::vector<bool> reached = reachableCells(world);
        std::map<int32_t, int> teleports;
        int exitPools = 0;
        for (int32_t index = 0; index < world.levelWidth * world.levelLength; ++index) {
            const GameObject* floor = world.objectAt(Layer::Floor, index);
            if (const auto* hazard = dynamic_cast<const HazardFloorObject*>(floor);
                hazard != nullptr && hazard->attribute == kLevelExit) {
                ++exitPools;
                EXPECT_TRUE(reached[static_cast<size_t>(index)]) << "an exit pool the player cannot reach";
            }
            const auto* trigger = dynamic_cast<const TriggerObject*>(floor);
            if (trigger == nullptr || trigger->value >= 0) {
                continue;
            }
            SCOPED_TRACE("teleport of value " + std::to_string(trigger->value));
            ++teleports[trigger->value];
            EXPECT_TRUE(reached[static_cast<size_t>(index)]);
            const std::vector<int32_t> cells = cellsOf(world, trigger->targetCode);
            ASSERT_EQ(cells.size(), 1u);
            const GameObject* landing = world.object(trigger->targetCode);
            ASSERT_NE(landing, nullptr);
            EXPECT_EQ(world.cellIndexAt(landing->placement.x, landing->placement.z), cells.front());
            const auto* landingTrigger = dynamic_cast<const TriggerObject*>(landing);
            ASSERT_NE(landingTrigger, nullptr);
            EXPECT_GE(landingTrigger->value, 0);
        }
        EXPECT_EQ(teleports, (std::map<int32_t, int>{{-3, 1}, {-2, 1}, {-1, 1}}));
        EXPECT_GT(exitPools, 0);
    });
}

// The heart of the mountain, the campaign's last level: entered on the landing looking north at the crypt's
// door. Its first monster, the guard walking the ossuary walk, leaves a player standing still alive for
// fifteen seconds; the first step into the catacombs wakes a brute that stands on the map (a hit, not a
// spawn); a crawl the player can reach has a roof low enough to make the player stoop; and the throne hall
// calls out its waves, one of which holds one of every kind that walks.
TEST_F(ShippedLevels, LevelFiveEndsTheCampaignWithWavesAWakingHitAndACrawl) {
    buildBoth("level5", [this](World& world) {
        // Column 3 of map line 29, looking up the map.
        expectStart(world, 3, 29);
        EXPECT_EQ(world.startPlacement.heading, 0);
        EXPECT_EQ(state.finalLevel, 1);
        const std::vector<bool> reached = reachableCells(world);
        const int32_t eyes = world.startObject->height;
        int crawlCells = 0;
        std::vector<const TriggerObject*> triggers;
        int wakingHits = 0;
        int waves = 0;
        bool everyKindAtOnce = false;
        for (int32_t index = 0; index < world.levelWidth * world.levelLength; ++index) {
            const GameObject* floor = world.objectAt(Layer::Floor, index);
            const auto* cell = dynamic_cast<const CellObject*>(floor);
            if (cell != nullptr && reached[static_cast<size_t>(index)] &&
                cell->hasFlag(ObjectFlag::Passable) && cell->ceilingHeight < eyes + 110) {
                ++crawlCells;
            }
            const auto* trigger = dynamic_cast<const TriggerObject*>(floor);
            // A trigger drawn in several cells is one object: count it once.
            if (trigger == nullptr || !reached[static_cast<size_t>(index)] ||
                std::find(triggers.begin(), triggers.end(), trigger) != triggers.end()) {
                continue;
            }
            triggers.push_back(trigger);
            if (trigger->value == static_cast<int32_t>(Command::Hit)) {
                const auto* monster = dynamic_cast<const MonsterObject*>(world.object(trigger->targetCode));
                ASSERT_NE(monster, nullptr) << "a hit sent to something that is not a monster";
                EXPECT_EQ(monster->hidden, 0) << "a hit cannot wake a monster nobody has called out";
                EXPECT_TRUE(reached[static_cast<size_t>(
                    world.cellIndexAt(monster->placement.x, monster->placement.z))]);
                ++wakingHits;
            }
            std::vector<std::string> kinds;
            for (const char code : trigger->spawnList) {
                const auto* monster =
                    dynamic_cast<const MonsterObject*>(world.object(static_cast<uint8_t>(code)));
                ASSERT_NE(monster, nullptr);
                if (std::find(kinds.begin(), kinds.end(), monster->text) == kinds.end()) {
                    kinds.push_back(monster->text);
                }
            }
            std::sort(kinds.begin(), kinds.end());
            if (trigger->spawnList.size() >= 3) {
                ++waves;
            }
            everyKindAtOnce = everyKindAtOnce ||
                              kinds == std::vector<std::string>{"Brute", "Caster", "Guard", "Skirmisher"};
        }
        EXPECT_GT(crawlCells, 0);
        EXPECT_EQ(wakingHits, 1);
        EXPECT_GE(waves, 3);
        EXPECT_TRUE(everyKindAtOnce);
        ASSERT_NE(services.player, nullptr);
        standStillBeforeFifteenSeconds(world, *services.player, scheduler, 'a');
    });
}

// Every level the game plays has one way on, and the player can walk to it and to everything else lying
// about to be picked up.
TEST_F(ShippedLevels, EveryPlayedLevelHasOneExitAndEveryItemCanBeReached) {
    ASSERT_FALSE(campaignLevels().empty());
    for (const std::string& level : campaignLevels()) {
        buildBoth(level, [](const World& world) {
            ASSERT_NE(world.startObject, nullptr);
            const std::vector<bool> reached = reachableCells(world);
            int exits = 0;
            int items = 0;
            for (int32_t index = 0; index < world.levelWidth * world.levelLength; ++index) {
                const auto* item = dynamic_cast<const ItemObject*>(world.objectAt(Layer::Thing, index));
                if (item == nullptr) {
                    continue;
                }
                ++items;
                exits += item->attribute == kLevelExit ? 1 : 0;
                EXPECT_TRUE(reached[static_cast<size_t>(index)])
                    << "'" << item->message << "' at column " << index % world.levelWidth << ", row "
                    << world.levelLength - 1 - index / world.levelWidth << " of the map";
            }
            EXPECT_EQ(exits, 1);
            EXPECT_GE(items, 4) << "flasks to find besides the exit";
        });
    }
}

// A key must never lie behind the only doors it opens: with its own bits withheld, the player still walks
// to it.
TEST_F(ShippedLevels, NoKeyIsLockedBehindTheDoorItOpens) {
    int keys = 0;
    for (const std::string& level : campaignLevels()) {
        buildBoth(level, [&keys](const World& world) {
            for (int32_t index = 0; index < world.levelWidth * world.levelLength; ++index) {
                const auto* item = dynamic_cast<const ItemObject*>(world.objectAt(Layer::Thing, index));
                if (item == nullptr || item->attribute != kKeysAttribute) {
                    continue;
                }
                ++keys;
                EXPECT_TRUE(reachableCells(world, item->amount)[static_cast<size_t>(index)])
                    << "'" << item->message << "' lies behind its own door";
            }
        });
    }
    EXPECT_GT(keys, 0) << "the campaign has keys to find";
}

// Every monster the level's statistics count can be fought: it stands where the player can walk (or next to
// such a cell), or, hidden at the start, a trigger the player can walk onto releases it.
TEST_F(ShippedLevels, EveryCountedMonsterCanBeReachedOrIsReleased) {
    for (const std::string& level : campaignLevels()) {
        buildBoth(level, [](const World& world) {
            const std::vector<bool> reached = reachableCells(world);
            const auto reachable = [&](int32_t column, int32_t row) {
                return column >= 0 && row >= 0 && column < world.levelWidth && row < world.levelLength &&
                       reached[static_cast<size_t>(world.cellIndex(column, row))];
            };
            std::vector<bool> released(256, false);
            for (int32_t index = 0; index < world.levelWidth * world.levelLength; ++index) {
                const auto* trigger = dynamic_cast<const TriggerObject*>(world.objectAt(Layer::Floor, index));
                if (trigger != nullptr && reached[static_cast<size_t>(index)]) {
                    for (const char code : trigger->spawnList) {
                        released[static_cast<uint8_t>(code)] = true;
                    }
                }
            }
            for (int code = 0; code < 256; ++code) {
                const auto* monster =
                    dynamic_cast<const MonsterObject*>(world.object(static_cast<uint8_t>(code)));
                if (monster == nullptr || monster->stationary != 0) {
                    continue;
                }
                const int32_t column = monster->placement.x / world.cellSide;
                const int32_t row = monster->placement.z / world.cellSide;
                const bool nearby = reachable(column, row) || reachable(column - 1, row) ||
                                    reachable(column + 1, row) || reachable(column, row - 1) ||
                                    reachable(column, row + 1);
                EXPECT_TRUE(monster->hidden != 0 ? released[static_cast<size_t>(code)] : nearby)
                    << "monster '" << static_cast<char>(code) << "' at column " << column << ", row "
                    << world.levelLength - 1 - row << " of the map"
                    << (monster->hidden != 0 ? " is never released" : " cannot be reached");
            }
        });
    }
}

// A door or panel makes one plate across its cell only when walls stand on two opposite sides of it; in the
// open it becomes two crossed plates.
TEST_F(ShippedLevels, EveryDoorAndPanelStandsBetweenTwoWalls) {
    int doorsAndPanels = 0;
    for (const std::string& level : shippedLevels()) {
        buildBoth(level, [&doorsAndPanels](const World& world) {
            const auto isWall = [&world](int32_t column, int32_t row) {
                if (column < 0 || row < 0 || column >= world.levelWidth || row >= world.levelLength) {
                    return false;
                }
                const GameObject* thing = world.objectAt(Layer::Thing, world.cellIndex(column, row));
                return thing != nullptr && thing->objectKind() == ObjectKind::Wall;
            };
            for (int32_t index = 0; index < world.levelWidth * world.levelLength; ++index) {
                const GameObject* thing = world.objectAt(Layer::Thing, index);
                if (thing == nullptr ||
                    (thing->objectKind() != ObjectKind::Door && thing->objectKind() != ObjectKind::Panel)) {
                    continue;
                }
                ++doorsAndPanels;
                const int32_t c = index % world.levelWidth;
                const int32_t r = index / world.levelWidth;
                EXPECT_TRUE((isWall(c, r - 1) && isWall(c, r + 1)) || (isWall(c - 1, r) && isWall(c + 1, r)))
                    << "'" << static_cast<char>(thing->code) << "' at column " << c << ", row "
                    << world.levelLength - 1 - r << " of the map";
            }
        });
    }
    EXPECT_GT(doorsAndPanels, 0);
}

// Wading takes a hazard's amount a fraction at a time, truncated toward zero, so a small amount takes
// nothing. The player is set down in each hurting pool, left to sink in, and must lose health on the next
// tick.
TEST_F(ShippedLevels, EveryHurtingHazardTakesHealthEveryTick) {
    int pools = 0;
    for (const std::string& level : shippedLevels()) {
        buildBoth(level, [this, &pools](World& world) {
            ASSERT_NE(services.player, nullptr);
            PlayerObject& player = *services.player;
            std::vector<bool> tried(256, false);
            for (int32_t index = 0; index < world.levelWidth * world.levelLength; ++index) {
                const auto* hazard =
                    dynamic_cast<const HazardFloorObject*>(world.objectAt(Layer::Floor, index));
                const GameObject* thing = world.objectAt(Layer::Thing, index);
                if (hazard == nullptr || hazard->attribute != Attribute::Health ||
                    hazard->amountPerSecond >= 0 || tried[hazard->code] ||
                    !thing->hasFlag(ObjectFlag::Passable)) {
                    continue;
                }
                tried[hazard->code] = true;
                ++pools;
                SCOPED_TRACE(std::string("pool '") + static_cast<char>(hazard->code) + "'");
                player.vacateCell();
                player.placement.x = index % world.levelWidth * world.cellSide + world.cellSide / 2;
                player.placement.z = index / world.levelWidth * world.cellSide + world.cellSide / 2;
                world.occupy(index, player.ownCode);
                // A move by nothing on every tick lets the eyes settle onto the pool's floor and sink.
                player.moveRamp = 0;
                player.lastMovingCommand = Command::Forward;
                player.give(Attribute::MaxHealth, 100);
                const auto tick = [&] {
                    uint32_t word = 0;
                    player.act(word, nullptr);
                    scheduler.runTimedActions();
                };
                for (int i = 0; i < 10; ++i) {
                    tick();
                }
                EXPECT_EQ(-player.placement.y - player.height / 4, hazard->height) << "wading";
                const int16_t before = player.attributes[Attribute::Health];
                EXPECT_GT(before, 0);
                tick();
                EXPECT_LT(player.attributes[Attribute::Health], before);
            }
        });
    }
    EXPECT_GT(pools, 0);
}

TEST_F(ShippedLevels, TheTestLevelBuilds) {
    buildBoth("test", [](const World& world) {
        ASSERT_NE(world.startObject, nullptr);
        EXPECT_EQ(world.object('L')->objectKind(), ObjectKind::HazardFloor);
        EXPECT_EQ(world.object('G')->objectKind(), ObjectKind::Panel);
    });
}

// The guide's worked example: the player starts on a floor of the map, and the walk the guide describes
// (the key through the hall, the yellow door) leads to its exit.
TEST_F(ShippedLevels, TheGuidesExampleStartsOnAFloorAndItsExitCanBeReached) {
    buildBoth("example", [](const World& world) {
        ASSERT_NE(world.startObject, nullptr);
        EXPECT_EQ(world.startObject->code, 'M');
        const int32_t start = world.cellIndexAt(world.startPlacement.x, world.startPlacement.z);
        EXPECT_TRUE(world.objectAt(Layer::Floor, start)->hasFlag(ObjectFlag::Passable));
        EXPECT_TRUE(world.objectAt(Layer::Thing, start)->hasFlag(ObjectFlag::Passable));
        const std::vector<bool> reached = reachableCells(world);
        const std::vector<bool> withoutKey = reachableCells(world, 1);
        int exits = 0;
        for (int32_t index = 0; index < world.levelWidth * world.levelLength; ++index) {
            const auto* item = dynamic_cast<const ItemObject*>(world.objectAt(Layer::Thing, index));
            if (item != nullptr && item->attribute == kLevelExit) {
                ++exits;
                EXPECT_TRUE(reached[static_cast<size_t>(index)]);
                EXPECT_FALSE(withoutKey[static_cast<size_t>(index)]) << "the yellow door guards the exit";
            }
        }
        EXPECT_EQ(exits, 1);
    });
}

}  // namespace
}  // namespace ch
