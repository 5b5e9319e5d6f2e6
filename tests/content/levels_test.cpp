#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/archive.h"
#include "graphics/shading.h"
#include "objects/items.h"
#include "support/level_pieces.h"
#include "world/world.h"

namespace ch {
namespace {

constexpr int16_t kLevelExit = 1000;

// The cells the player can walk to from the start: neighbours whose thing lets the player through and
// whose floor lies below the eyes, as the game's own climbing rule has it (no low ceiling in the shipped
// levels makes the player crouch).
std::vector<bool> reachableCells(const World& world) {
    std::vector<bool> reached(static_cast<size_t>(world.levelWidth * world.levelLength), false);
    const int32_t eyes = world.startObject->height;
    std::vector<int32_t> open{world.cellIndexAt(world.startPlacement.x, world.startPlacement.z)};
    reached[static_cast<size_t>(open.front())] = true;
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
            const GameObject* thing = world.objectAt(Layer::Thing, next);
            const GameObject* nextFloor = world.objectAt(Layer::Floor, next);
            if (reached[static_cast<size_t>(next)] || !thing->hasFlag(ObjectFlag::Passable) ||
                !nextFloor->hasFlag(ObjectFlag::Passable) || nextFloor->height >= floor + eyes) {
                continue;
            }
            reached[static_cast<size_t>(next)] = true;
            open.push_back(next);
        }
    }
    return reached;
}

// The shipped levels, as the build wrote them beside the game, build into a world with both data variants.
class ShippedLevels : public ::testing::Test, protected test::LevelPieces {
  protected:
    void buildBoth(const std::string& level, const std::function<void(const World&)>& check) {
        const std::string data = std::string(CH_BUILT_DATA_DIR) + "/";
        for (const int quality : {0, 1}) {
            SCOPED_TRACE(level + " quality " + std::to_string(quality));
            const std::string suffix = quality == 0 ? "" : "-" + std::to_string(quality);
            ResourceArchive archive(blocks, log, data + "ch" + suffix + ".dat");
            ShadingTables shading(blocks, log);
            services.archive = &archive;
            services.shading = &shading;
            {
                const World world(services, data + level + suffix + ".lv");
                check(world);
            }
            archive.ReleaseAll();
        }
    }
};

TEST_F(ShippedLevels, LevelOneBuildsWithThePlayerInTheHall) {
    buildBoth("level1", [](const World& world) {
        EXPECT_EQ(world.levelWidth, 24);
        EXPECT_EQ(world.levelLength, 20);
        ASSERT_NE(world.startObject, nullptr);
        EXPECT_EQ(world.viewer, world.startObject);
        EXPECT_EQ(world.startPlacement.y, -600);
        // Walls, steps and floors all made faces somewhere.
        size_t faces = 0;
        for (const auto& list : world.faceLists) {
            faces += list.size();
        }
        EXPECT_GT(faces, 400u);
    });
}

TEST_F(ShippedLevels, LevelTwoBuildsWithThePlayerInTheLoadingBay) {
    buildBoth("level2", [](const World& world) {
        EXPECT_EQ(world.levelWidth, 24);
        EXPECT_EQ(world.levelLength, 20);
        ASSERT_NE(world.startObject, nullptr);
        EXPECT_EQ(world.viewer, world.startObject);
        EXPECT_EQ(world.startPlacement.y, -600);
        EXPECT_EQ(world.object('A')->objectKind(), ObjectKind::HazardFloor);
        size_t faces = 0;
        for (const auto& list : world.faceLists) {
            faces += list.size();
        }
        EXPECT_GT(faces, 400u);
    });
}

// Every level the game plays has one way on, and the player can walk to it and to everything else lying
// about to be picked up.
TEST_F(ShippedLevels, EveryPlayedLevelHasOneExitAndEveryItemCanBeReached) {
    for (const std::string level : {"level1", "level2"}) {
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

TEST_F(ShippedLevels, TheTestLevelBuilds) {
    buildBoth("test", [](const World& world) {
        ASSERT_NE(world.startObject, nullptr);
        EXPECT_EQ(world.object('L')->objectKind(), ObjectKind::HazardFloor);
        EXPECT_EQ(world.object('G')->objectKind(), ObjectKind::Panel);
    });
}

}  // namespace
}  // namespace ch
