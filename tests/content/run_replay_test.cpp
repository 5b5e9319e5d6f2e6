// The recorded runs (content/runs, recorded by the content build into data/run<n>.cmd) replayed headless as
// one campaign from a new game: every level must end at its exit with the checkpoint it wrote before, and
// the logic state at every level tick must digest as it did before (run_digests.txt). The same words are
// replayed at two video modes and view sizes, and with the map on Tab shown: drawing must not change what
// happens.
//
// The digests change whenever a level, a run script or the logic of movement, doors, weapons, projectiles
// or monsters changes. When such a change is meant, run `run_replay_tests --update-run-digests` to write
// the file again, and say in the commit why the runs play differently.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/little_endian.h"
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
#include "shell/checkpoint.h"
#include "shell/demo.h"
#include "shell/level_screen.h"
#include "shell/menu_screen.h"
#include "support/game_harness.h"
#include "world/view.h"
#include "world/world.h"

namespace ch {

bool updateRunDigests = false;

namespace {

// FNV-1a over the values fed to it.
struct Fnv {
    uint64_t h = 14695981039346656037ull;
    void add(int64_t v) {
        for (int i = 0; i < 8; ++i) {
            h = (h ^ static_cast<uint8_t>(v >> (i * 8))) * 1099511628211ull;
        }
    }
    uint8_t folded() const {
        uint8_t b = 0;
        for (int i = 0; i < 8; ++i) {
            b ^= static_cast<uint8_t>(h >> (i * 8));
        }
        return b;
    }
};

// The parts of the logic state a tick's digest covers, one byte each.
enum Part { PlayerPart = 0, MonstersPart, DoorsPart, ShotsPart, kParts };
constexpr const char* kPartNames[kParts] = {"the player", "a monster", "a door", "a projectile or a count"};

int stateIndex(const MonsterObject& m) {
    const MonsterState* s = m.currentState();
    const MonsterState* states[] = {&m.idleState, &m.chaseState, &m.meleeState, &m.rangedState,
                                    &m.deathState};
    for (int i = 0; i < 5; ++i) {
        if (s == states[i]) {
            return i;
        }
    }
    return s == nullptr ? -1 : 5;
}

constexpr const char* kStateNames[] = {"idle", "chasing", "melee", "ranged", "dying", "other"};

uint32_t digest(const Game& game) {
    const PlayerObject& p = *game.level.player;
    const World& world = *game.world;
    Fnv parts[kParts];
    const Placement& pp = p.placement;
    for (const int64_t v : {int64_t{pp.x}, int64_t{pp.y}, int64_t{pp.z}, int64_t{pp.heading},
                            int64_t{pp.pitch}, int64_t{p.currentWeaponSlot}, int64_t{p.nextWeaponSlot},
                            static_cast<int64_t>(p.dyingState), static_cast<int64_t>(p.teleportState)}) {
        parts[PlayerPart].add(v);
    }
    for (const int16_t a : p.attributes) {
        parts[PlayerPart].add(a);
    }
    for (size_t i = 0; i < p.ammo.size(); ++i) {
        parts[PlayerPart].add(p.ammo[i]);
        parts[PlayerPart].add(p.maxAmmo[i]);
        parts[PlayerPart].add(p.weapons[i] != nullptr ? 1 : 0);
    }
    for (int code = 0; code < 256; ++code) {
        const GameObject* o = world.object(static_cast<uint8_t>(code));
        if (o == nullptr) {
            continue;
        }
        if (const auto* m = dynamic_cast<const MonsterObject*>(o)) {
            Fnv& f = parts[MonstersPart];
            for (const int64_t v :
                 {int64_t{code}, int64_t{m->health}, int64_t{m->placement.x}, int64_t{m->placement.y},
                  int64_t{m->placement.z}, int64_t{m->placement.heading}, int64_t{stateIndex(*m)},
                  int64_t{m->inactive}, int64_t{m->hidden}}) {
                f.add(v);
            }
        } else if (const auto* d = dynamic_cast<const DoorObject*>(o)) {
            Fnv& f = parts[DoorsPart];
            for (const int64_t v :
                 {int64_t{code}, int64_t{d->doorState}, int64_t{d->flags}, int64_t{d->frameIndex}}) {
                f.add(v);
            }
        } else if (o->objectKind() == ObjectKind::Projectile && o->hasFlag(ObjectFlag::InFlight)) {
            Fnv& f = parts[ShotsPart];
            for (const int64_t v :
                 {int64_t{code}, int64_t{o->placement.x}, int64_t{o->placement.y}, int64_t{o->placement.z}}) {
                f.add(v);
            }
        }
    }
    parts[ShotsPart].add(world.liveDynamicCount);
    parts[ShotsPart].add(game.state.kills);
    parts[ShotsPart].add(game.state.monsterCount);
    uint32_t d = 0;
    for (int i = 0; i < kParts; ++i) {
        d |= uint32_t{parts[i].folded()} << (8 * (kParts - 1 - i));
    }
    return d;
}

// What the player and the level's monsters and doors are at a tick, for the report of a difference.
std::string describeState(const Game& game) {
    std::ostringstream out;
    const PlayerObject& p = *game.level.player;
    const int32_t side = game.world->cellSide;
    // Cells as the map is written: the column, then the map line (the first line has the largest z).
    const auto line = [&game, side](int32_t z) { return game.world->levelLength - 1 - z / side; };
    out << "  the player: cell " << p.placement.x / side << " " << line(p.placement.z) << " (x "
        << p.placement.x << " z " << p.placement.z << "), heading " << p.placement.heading << ", health "
        << p.attributes[Attribute::Health] << ", weapon slot " << p.currentWeaponSlot << "\n";
    out << "  kills " << game.state.kills << " of " << game.state.monsterCount << "; live shots "
        << game.world->liveDynamicCount << "\n";
    for (int code = 0; code < 256; ++code) {
        const GameObject* o = game.world->object(static_cast<uint8_t>(code));
        if (const auto* m = dynamic_cast<const MonsterObject*>(o)) {
            const int s = stateIndex(*m);
            out << "  monster " << static_cast<char>(code) << ": " << (s < 0 ? "none" : kStateNames[s])
                << ", health " << m->health << ", cell " << m->placement.x / side << " "
                << line(m->placement.z) << "\n";
        } else if (const auto* d = dynamic_cast<const DoorObject*>(o)) {
            out << "  door " << static_cast<char>(code) << ": state " << int{d->doorState} << ", step "
                << d->frameIndex << "\n";
        }
    }
    return out.str();
}

// The words of the recorded runs, level by level, read from the built data.
std::map<int, std::vector<uint32_t>> recordedRuns() {
    std::map<int, std::vector<uint32_t>> runs;
    for (int level = 1;; ++level) {
        const std::string path = std::string(CH_BUILT_DATA_DIR) + "/run" + std::to_string(level) + ".cmd";
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            break;
        }
        std::vector<uint32_t>& words = runs[level];
        uint8_t bytes[4];
        while (in.read(reinterpret_cast<char*>(bytes), 4) && getU32(bytes) != DemoBuffer::kEndMarker) {
            words.push_back(getU32(bytes));
        }
    }
    return runs;
}

// One replayed level: its tick digests, where the player stood every ten ticks, how it ended.
struct LevelRecord {
    std::vector<uint32_t> digests;
    std::vector<std::string> places;  // "x z health" at ticks 0, 10, 20, ...
    std::string end;
    std::string firstDifference;  // filled while comparing
    size_t mapTicks = 0;          // ticks after which the map was showing
};

struct Campaign {
    std::map<int, LevelRecord> levels;
    int32_t presents = 0;  // pictures shown over the whole campaign
};

std::string checkpointLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != SaveRecord::kBytes) {
        return "no checkpoint (" + std::to_string(bytes.size()) + " bytes)";
    }
    SaveRecord r;
    r.fromBytes(bytes.data(), bytes.size());
    std::ostringstream out;
    out << "checkpoint level " << r.levelNumber << " health " << r.carry.health << " max "
        << r.carry.maxHealth << " slot " << r.carry.currentSlot << " weapons";
    for (size_t i = 0; i < r.carry.carried.size(); ++i) {
        out << ' ' << r.carry.carried[i] << ':' << r.carry.ammo[i] << '/' << r.carry.maxAmmo[i];
    }
    return out.str();
}

// A second view of the level drawn on every tick after the game's own, as a map or a tool draws one.
enum class SecondView { None, Looks, Thinks };

// The second views of a tick: from the player's eyes and turned round, so that what the game's view saw and
// what it did not are both drawn again.
void drawSecondViews(Game& game, View& view, SecondView second) {
    ViewSetup setup = game.viewSetup;
    for (const int turn : {0, 180}) {
        Placement eye = game.viewpoint;
        eye.heading = normalizeAngle(static_cast<int16_t>(eye.heading + turn));
        if (second == SecondView::Looks) {
            view.renderViewWithoutThinking(*game.world, eye, setup, game.state.horizonShift);
        } else {
            view.renderView(*game.world, eye, setup, game.state.horizonShift);
        }
        view.finishView(*game.world, 1, *game.rasteriser);
    }
}

// Plays the whole campaign from a new game with the recorded words. `expected` (when given) is compared as
// the play goes, so that a difference is reported with the state it arose in; with stopAtDifference the
// play ends there.
// With showMap, Tab is pressed whenever a level runs without its map, so that the map is drawn on every
// tick.
Campaign replay(const std::map<int, std::vector<uint32_t>>& runs, const std::string& settings,
                const Campaign* expected, SecondView second = SecondView::None, bool stopAtDifference = false,
                bool showMap = false) {
    test::GameHarness h(CH_BUILT_DATA_DIR, settings + "MaxLevel=" + std::to_string(runs.size()) + "\n");
    h.start();
    Game& game = h.game;
    std::map<int, size_t> used;
    game.commandFilter = [&](uint32_t& word) {
        const auto run = runs.find(game.state.levelNumber);
        size_t& n = used[game.state.levelNumber];
        word = run != runs.end() && n < run->second.size() ? run->second[n] : 0;
        ++n;
    };
    game.state.levelNumber = 1;
    game.state.sublevel = 1;
    game.changeScreen(
        [&game] { return std::make_unique<LevelScreen>(game, levelFileName(game, 1), DemoMode::None); });

    Campaign result;
    View secondView;
    const std::string savePath = h.dir.file("save/ch.sav");
    int level = 0;
    int afterWords = 0;
    for (int step = 0; step < 200000; ++step) {
        h.steps(1);
        const auto* screen = dynamic_cast<LevelScreen*>(h.app->currentScreen());
        if (screen == nullptr) {
            if (dynamic_cast<MenuScreen*>(h.app->currentScreen()) != nullptr) {
                if (level != 0) {
                    result.levels[level].end = game.state.exitReached == 1
                                                   ? "the campaign ends at the exit"
                                                   : "left to the menu, not at the exit";
                }
                break;
            }
            continue;
        }
        if (game.level.player == nullptr || game.world == nullptr) {
            continue;
        }
        if (game.state.levelNumber != level) {
            if (level != 0) {
                result.levels[level].end = checkpointLine(savePath);
            }
            level = game.state.levelNumber;
            afterWords = 0;
        }
        if (second != SecondView::None) {
            drawSecondViews(game, secondView, second);
        }
        LevelRecord& record = result.levels[level];
        const size_t tick = record.digests.size();
        record.digests.push_back(digest(game));
        if (game.automap.shown()) {
            ++record.mapTicks;
        } else if (showMap) {
            h.press(Key::Tab);
        }
        if (tick % 10 == 0) {
            const Placement& p = game.level.player->placement;
            record.places.push_back(std::to_string(p.x) + " " + std::to_string(p.z) + " " +
                                    std::to_string(game.level.player->attributes[Attribute::Health]));
        }
        if (expected != nullptr && record.firstDifference.empty()) {
            const auto e = expected->levels.find(level);
            if (e != expected->levels.end() && tick < e->second.digests.size() &&
                e->second.digests[tick] != record.digests[tick]) {
                std::ostringstream out;
                out << "level " << level << ", tick " << tick << ": ";
                for (int part = 0; part < kParts; ++part) {
                    const int shift = 8 * (kParts - 1 - part);
                    if (((e->second.digests[tick] ^ record.digests[tick]) >> shift & 0xFF) != 0) {
                        out << kPartNames[part] << " differs; ";
                    }
                }
                out << "expected about (x z health) " << e->second.places[tick / 10] << " at tick "
                    << tick / 10 * 10 << "; now\n"
                    << describeState(game);
                record.firstDifference = out.str();
                if (stopAtDifference) {
                    break;
                }
            }
        }
        // Past its words a level must end: the exit's statistics wait for a key, which the player gives.
        const auto run = runs.find(level);
        if (run == runs.end() || used[level] >= run->second.size()) {
            if (++afterWords > 400) {
                result.levels[level].end = "did not end after its recorded words";
                break;
            }
            if (game.prompt.open && afterWords % 2 == 0) {
                h.press(Key::Enter);
            }
        }
    }
    if (const auto* display = dynamic_cast<const MemoryDisplay*>(game.display.get())) {
        result.presents = display->presentCount();
    }
    return result;
}

// The digest file: per level an "end" line and lines of ten tick digests, each with where the player stood
// (x z health) at the line's first tick.
std::string format(const Campaign& c) {
    std::ostringstream out;
    out << "# The recorded runs replayed: per level, how it ends, then \"<level> <tick> <x> <z> <health>\" "
           "and\n"
           "# the digests of ten ticks (player, monsters, doors, projectiles and counts: a byte each).\n"
           "# Written by run_replay_tests --update-run-digests.\n";
    for (const auto& [level, record] : c.levels) {
        out << "end " << level << " " << record.digests.size() << " " << record.end << "\n";
        for (size_t t = 0; t < record.digests.size(); t += 10) {
            out << level << " " << t << " " << record.places[t / 10];
            for (size_t i = t; i < std::min(t + 10, record.digests.size()); ++i) {
                char hex[12];
                std::snprintf(hex, sizeof hex, " %08x", record.digests[i]);
                out << hex;
            }
            out << "\n";
        }
    }
    return out.str();
}

Campaign parse(const std::string& path) {
    Campaign c;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        if (line.rfind("end ", 0) == 0) {
            std::string word;
            int level = 0;
            size_t ticks = 0;
            words >> word >> level >> ticks;
            std::getline(words >> std::ws, c.levels[level].end);
            continue;
        }
        int level = 0;
        size_t tick = 0;
        std::string x, z, health;
        words >> level >> tick >> x >> z >> health;
        LevelRecord& r = c.levels[level];
        r.places.push_back(x + " " + z + " " + health);
        for (std::string hex; words >> hex;) {
            r.digests.push_back(static_cast<uint32_t>(std::stoul(hex, nullptr, 16)));
        }
    }
    return c;
}

struct ReplaySetup {
    const char* id;  // the test's name
    const char* settings;
    bool showMap = false;
    bool smoothView = false;  // pictures are drawn between the ticks too
};

// How a setup shows in a test's report.
void PrintTo(const ReplaySetup& setup, std::ostream* out) {
    *out << setup.id;
}

// 320 x 200 with the whole view, 1024 x 768 with a smaller window, 640 x 480 with the map drawn every
// tick, and 320 x 240 with every extra that draws: the smooth view's pictures between the ticks, the
// panel's icons and the hurt cue.
constexpr ReplaySetup kSetups[] = {
    {"Video320x200FullView", "Video=0\nWin=32\n"},
    {"Video1024x768View20", "Video=5\nWin=20\n"},
    {"Video640x480MapShown", "Video=3\nWin=32\n", true},
    {"Video320x240SmoothViewAndExtras", "Video=1\nWin=24\nSmoothView=1\nPanelIcons=1\nHurtCue=1\n", false,
     true},
};

// Each setup is a test of its own, so that the two replay side by side.
class RunReplay : public ::testing::TestWithParam<ReplaySetup> {};

TEST_P(RunReplay, EveryRecordedRunEndsAtItsExitAndPlaysAsBefore) {
    const ReplaySetup& setup = GetParam();
    const std::map<int, std::vector<uint32_t>> runs = recordedRuns();
    ASSERT_FALSE(runs.empty()) << "no recorded run in " << CH_BUILT_DATA_DIR;
    // Updating takes the first setup's replay as the new expectation; the others must still agree with it.
    const bool writes = updateRunDigests && setup.settings == kSetups[0].settings;
    const Campaign expected = writes ? replay(runs, setup.settings, nullptr) : parse(CH_RUN_DIGESTS_FILE);
    if (writes) {
        std::ofstream(CH_RUN_DIGESTS_FILE, std::ios::binary) << format(expected);
        std::printf("wrote %s\n", CH_RUN_DIGESTS_FILE);
    }

    const Campaign actual =
        writes ? expected : replay(runs, setup.settings, &expected, SecondView::None, false, setup.showMap);
    ASSERT_EQ(actual.levels.size(), runs.size()) << "the campaign stopped before its last level";
    for (const auto& [level, record] : actual.levels) {
        SCOPED_TRACE("level " + std::to_string(level));
        const bool last = level == static_cast<int>(runs.size());
        EXPECT_TRUE(last ? record.end == "the campaign ends at the exit"
                         : record.end.rfind("checkpoint level " + std::to_string(level + 1) + " ", 0) == 0)
            << "the level ended so: " << record.end;
        const auto e = expected.levels.find(level);
        ASSERT_NE(e, expected.levels.end())
            << "no digests for the level: write them with --update-run-digests";
        EXPECT_EQ(record.firstDifference, "") << "the run plays differently from here on";
        EXPECT_EQ(record.digests.size(), e->second.digests.size())
            << "the level took another number of ticks";
        EXPECT_EQ(record.end, e->second.end) << "the level ended differently";
        if (setup.showMap) {
            // Every tick but the level's start (recorded before its first tick) ran with the map.
            EXPECT_EQ(record.mapTicks + 1, record.digests.size()) << "ticks without the map";
        } else {
            EXPECT_EQ(record.mapTicks, 0u);
        }
    }
    size_t ticks = 0;
    for (const auto& [level, record] : actual.levels) {
        ticks += record.digests.size();
    }
    if (setup.smoothView) {
        // Several pictures between most ticks (one every 8 ms of the 55).
        EXPECT_GT(static_cast<size_t>(actual.presents), 4 * ticks);
    } else if (!writes) {
        EXPECT_LE(static_cast<size_t>(actual.presents), ticks + 1000)
            << "one picture a tick, and the prompts'";
    }
}

INSTANTIATE_TEST_SUITE_P(Setups, RunReplay, ::testing::ValuesIn(kSetups),
                         [](const ::testing::TestParamInfo<ReplaySetup>& info) {
                             return std::string(info.param.id);
                         });

// Any drawing of the level besides the tick's own view must leave the play as it is: the runs replayed with
// two more views on every tick that only look digest as before. The same views built to think are the
// control: they make the monsters think again, which must show, or the first check could not fail.
TEST(RunReplay, SecondViewsThatOnlyLookLeaveThePlayAsItWas) {
    const std::map<int, std::vector<uint32_t>> runs = recordedRuns();
    ASSERT_FALSE(runs.empty()) << "no recorded run in " << CH_BUILT_DATA_DIR;
    const Campaign expected = parse(CH_RUN_DIGESTS_FILE);

    const Campaign looked = replay(runs, kSetups[0].settings, &expected, SecondView::Looks);
    ASSERT_EQ(looked.levels.size(), runs.size()) << "the campaign stopped before its last level";
    for (const auto& [level, record] : looked.levels) {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_EQ(record.firstDifference, "") << "a view that only looks changed the play";
        EXPECT_EQ(record.digests.size(), expected.levels.at(level).digests.size());
    }

    const Campaign thought = replay(runs, kSetups[0].settings, &expected, SecondView::Thinks, true);
    bool changed = false;
    for (const auto& [level, record] : thought.levels) {
        changed = changed || !record.firstDifference.empty();
    }
    EXPECT_TRUE(changed) << "second views that think should have changed the play";
}

}  // namespace
}  // namespace ch

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--update-run-digests") == 0) {
            ch::updateRunDigests = true;
        }
    }
    return RUN_ALL_TESTS();
}
