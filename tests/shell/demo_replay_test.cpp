// Every shipped demo, replayed headless twice from the title's attract mode: both replays must agree tick
// by tick, and where each ends must match the table in demo_ends.txt.
//
// The table changes whenever a level, a demo script or the game logic they exercise changes. When such a
// change is meant, run `demo_replay_tests --update-demo-ends` to write the table again and review the diff
// (a failing run also prints the whole actual table).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "shell/level_screen.h"
#include "shell/menu_screen.h"
#include "support/game_harness.h"

namespace ch {

bool updateDemoEnds = false;

namespace {

struct ShippedDemo {
    int32_t number = 0;
    int32_t quality = 0;
    std::string file;  // "rec1.cmd", "rec1-1.cmd"
};

// The demos the content build wrote, found by their command files.
std::vector<ShippedDemo> shippedDemos() {
    std::vector<ShippedDemo> demos;
    const std::regex name(R"(rec(\d+)(?:-(\d+))?\.cmd)");
    for (const auto& entry : std::filesystem::directory_iterator(CH_BUILT_DATA_DIR)) {
        const std::string file = entry.path().filename().string();
        std::smatch m;
        if (std::regex_match(file, m, name)) {
            demos.push_back({std::stoi(m[1]), m[2].matched ? std::stoi(m[2]) : 0, file});
        }
    }
    std::sort(demos.begin(), demos.end(),
              [](const ShippedDemo& a, const ShippedDemo& b) { return a.file < b.file; });
    return demos;
}

// What one level tick left behind: the player's placement and health, the level counters, and a hash of
// the presented frame, so that a replay that drifts in what it shows is caught too.
struct TickState {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int16_t heading = 0;
    int16_t health = 0;
    int16_t kills = 0;
    int16_t monsters = 0;
    uint64_t frameHash = 0;

    bool operator==(const TickState&) const = default;
};

std::string describe(const TickState& s) {
    std::ostringstream out;
    out << "x=" << s.x << " y=" << s.y << " z=" << s.z << " heading=" << s.heading << " health=" << s.health
        << " kills=" << s.kills << " monsters=" << s.monsters << " frame=" << std::hex << s.frameHash;
    return out.str();
}

uint64_t hashFrame(const std::vector<uint16_t>& pixels) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (uint16_t p : pixels) {
        h = (h ^ (p & 0xFF)) * 1099511628211ull;
        h = (h ^ (p >> 8)) * 1099511628211ull;
    }
    return h;
}

struct Replay {
    std::vector<TickState> ticks;
    bool endedAtTitle = false;
};

// Plays the demo from the title as the attract mode does, recording the state after every step of its level.
Replay replay(const ShippedDemo& demo) {
    test::GameHarness h(CH_BUILT_DATA_DIR, "MaxDemo=" + std::to_string(demo.number) +
                                               "\nQuality=" + std::to_string(demo.quality) + "\n");
    h.start();
    Replay result;
    // The attract mode takes the demo after the last one played.
    h.game.demoNumber = demo.number - 1;
    const auto level = [&h] { return dynamic_cast<LevelScreen*>(h.app->currentScreen()); };
    if (!h.stepUntil([&] { return level() != nullptr; }, 5000)) {
        ADD_FAILURE() << demo.file << ": the title never started a demo";
        return result;
    }
    EXPECT_EQ(h.game.state.demoMode, DemoMode::Playback);
    const auto* display = dynamic_cast<const MemoryDisplay*>(h.game.display.get());
    // A demo is at most one word per tick of a 16384-word file.
    for (int i = 0; i < 17000 && level() != nullptr; ++i) {
        h.steps(1);
        const PlayerObject* player = h.game.level.player;
        if (level() == nullptr || player == nullptr) {
            break;
        }
        TickState s;
        s.x = player->placement.x;
        s.y = player->placement.y;
        s.z = player->placement.z;
        s.heading = player->placement.heading;
        s.health = player->attributes[Attribute::Health];
        s.kills = h.game.state.kills;
        s.monsters = h.game.state.monsterCount;
        s.frameHash = display != nullptr ? hashFrame(display->presentedFrame()) : 0;
        result.ticks.push_back(s);
    }
    const auto* menu = dynamic_cast<MenuScreen*>(h.app->currentScreen());
    result.endedAtTitle = menu != nullptr && menu->menuMode == MenuMode::Title;
    return result;
}

// The expected end of one demo: a line "file ticks x y z heading health kills monsters".
std::string endLine(const std::string& file, const Replay& r) {
    std::ostringstream out;
    const TickState last = r.ticks.empty() ? TickState{} : r.ticks.back();
    out << file << ' ' << r.ticks.size() << ' ' << last.x << ' ' << last.y << ' ' << last.z << ' '
        << last.heading << ' ' << last.health << ' ' << last.kills << ' ' << last.monsters;
    return out.str();
}

constexpr const char* kHeader =
    "# Where each shipped demo ends when replayed headless: the level ticks it ran, then the player's\n"
    "# x y z heading and health and the level's kills and monster count at its last tick.\n"
    "# Written by demo_replay_tests --update-demo-ends.\n"
    "# file ticks x y z heading health kills monsters\n";

std::map<std::string, std::string> readEnds(const std::string& path) {
    std::map<std::string, std::string> ends;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#') {
            ends[line.substr(0, line.find(' '))] = line;
        }
    }
    return ends;
}

TEST(DemoReplay, EveryShippedDemoReplaysAlikeAndEndsWhereItDidBefore) {
    const std::vector<ShippedDemo> demos = shippedDemos();
    ASSERT_FALSE(demos.empty()) << "no demo in " << CH_BUILT_DATA_DIR;

    const std::map<std::string, std::string> expected = readEnds(CH_DEMO_ENDS_FILE);
    std::string actualTable = kHeader;
    bool endsDiffer = false;
    for (const ShippedDemo& demo : demos) {
        SCOPED_TRACE(demo.file);
        const Replay first = replay(demo);
        const Replay second = replay(demo);
        EXPECT_TRUE(first.endedAtTitle) << "the demo did not play to its end marker";
        EXPECT_GT(first.ticks.size(), 1u);

        const size_t common = std::min(first.ticks.size(), second.ticks.size());
        for (size_t t = 0; t < common; ++t) {
            if (!(first.ticks[t] == second.ticks[t])) {
                ADD_FAILURE() << "the replays part at tick " << t
                              << ":\n  first:  " << describe(first.ticks[t])
                              << "\n  second: " << describe(second.ticks[t]);
                break;
            }
        }
        EXPECT_EQ(first.ticks.size(), second.ticks.size()) << "the replays ran different numbers of ticks";

        const std::string line = endLine(demo.file, first);
        actualTable += line + "\n";
        const auto it = expected.find(demo.file);
        if (it == expected.end() || it->second != line) {
            endsDiffer = true;
            if (!updateDemoEnds) {
                ADD_FAILURE() << "the demo ends elsewhere than it did:\n  expected: "
                              << (it == expected.end() ? "(no line)" : it->second)
                              << "\n  actual:   " << line;
            }
        }
    }
    if (expected.size() != demos.size()) {
        endsDiffer = true;
        if (!updateDemoEnds) {
            ADD_FAILURE() << "the table lists " << expected.size() << " demos, the build shipped "
                          << demos.size();
        }
    }
    if (endsDiffer && updateDemoEnds) {
        std::ofstream(CH_DEMO_ENDS_FILE, std::ios::binary) << actualTable;
        std::printf("wrote %s\n", CH_DEMO_ENDS_FILE);
    } else if (endsDiffer) {
        std::printf("The actual table (run with --update-demo-ends to write it to %s):\n%s",
                    CH_DEMO_ENDS_FILE, actualTable.c_str());
    }
}

}  // namespace
}  // namespace ch

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--update-demo-ends") == 0) {
            ch::updateDemoEnds = true;
        }
    }
    return RUN_ALL_TESTS();
}
