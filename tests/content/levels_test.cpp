#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/archive.h"
#include "graphics/shading.h"
#include "support/level_pieces.h"
#include "world/world.h"

namespace ch {
namespace {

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

TEST_F(ShippedLevels, TheTestLevelBuilds) {
    buildBoth("test", [](const World& world) {
        ASSERT_NE(world.startObject, nullptr);
        EXPECT_EQ(world.object('L')->objectKind(), ObjectKind::HazardFloor);
        EXPECT_EQ(world.object('G')->objectKind(), ObjectKind::Panel);
    });
}

}  // namespace
}  // namespace ch
