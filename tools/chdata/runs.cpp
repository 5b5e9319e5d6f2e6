#include "runs.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "base/command_word.h"
#include "base/keys.h"
#include "base/little_endian.h"
#include "content.h"
#include "demos.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "shell/demo.h"
#include "shell/headless_game.h"
#include "shell/level_screen.h"
#include "shell/menu_screen.h"
#include "shell/settings.h"
#include "world/world.h"

namespace ch::content {

namespace {

// How long a steering command may take before the run is called off: a player who needs longer is lost.
constexpr int kCommandTickLimit = 600;
// A level's prompt at its end, and the start of the next one, come within this many ticks of the exit.
constexpr int kLevelEndTickLimit = 400;
// A monster that stays out of the line of fire this long is not where the script says.
constexpr int kOutOfSightLimit = 150;
// Close enough to the middle of a cell to call it reached.
constexpr int32_t kArrived = 200;

int number(const std::string& word, const std::string& where) {
    try {
        size_t used = 0;
        const int n = std::stoi(word, &used);
        if (used == word.size()) {
            return n;
        }
    } catch (const std::exception&) {
    }
    throw ContentError(where + ": \"" + word + "\" is not a number");
}

// The arguments each verb takes: at least, at most.
struct VerbShape {
    const char* verb;
    size_t least;
    size_t most;
};

constexpr VerbShape kVerbs[] = {
    {"hold", 2, 8}, {"wait", 1, 1}, {"go", 2, 3},   {"face", 2, 2},
    {"turn", 1, 1}, {"kill", 1, 2}, {"fire", 1, 1}, {"select", 1, 1},
};

RunScript readScript(const std::filesystem::path& path, int level) {
    std::ifstream in(path);
    if (!in) {
        throw ContentError("cannot read " + path.string());
    }
    RunScript script;
    script.level = level;
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        RunCommand command;
        if (parseRunCommand(line, path.filename().string() + ":" + std::to_string(lineNumber), command)) {
            script.commands.push_back(command);
        }
    }
    return script;
}

// Degrees from one heading to another, -180..179; positive turns left.
int headingDifference(int from, int to) {
    int d = (to - from) % 360;
    if (d < -180) {
        d += 360;
    } else if (d >= 180) {
        d -= 360;
    }
    return d;
}

// The heading that walks from one point towards another: forwards moves x by -sin and z by +cos.
int headingTowards(int64_t dx, int64_t dz) {
    const double degrees =
        std::atan2(-static_cast<double>(dx), static_cast<double>(dz)) * 180.0 / 3.14159265358979323846;
    return (static_cast<int>(std::lround(degrees)) % 360 + 360) % 360;
}

// Plays a campaign by its scripts, holding the keys a player would, and keeps every level tick's word.
class RunPlayer {
  public:
    RunPlayer(HeadlessGame& session, bool trace) : session_(session), trace_(trace) {}

    // Holds exactly these keys for the next tick, then runs it.
    void tick(const std::set<uint8_t>& keys) {
        for (const uint8_t key : held_) {
            if (keys.count(key) == 0) {
                session_.keyUp(key);
            }
        }
        for (const uint8_t key : keys) {
            if (held_.count(key) == 0) {
                session_.keyDown(key);
            }
        }
        held_ = keys;
        session_.steps(1);
        ++ticks_;
    }

    void run(const RunCommand& c) {
        const int before = ticks_;
        if (c.verb == "hold" || c.verb == "wait") {
            std::set<uint8_t> keys;
            for (size_t i = 0; i + 1 < c.words.size(); ++i) {
                keys.insert(scriptKey(c.words[i], c.where));
            }
            for (int n = number(c.words.back(), c.where); n > 0; --n) {
                tick(keys);
            }
            tick({});
        } else if (c.verb == "go") {
            go(c, number(c.words[0], c.where), number(c.words[1], c.where), c.words.size() == 3);
        } else if (c.verb == "face") {
            const Placement& p = player(c).placement;
            const World& w = world(c);
            turnTo(c, headingTowards(middleX(w, number(c.words[0], c.where)) - p.x,
                                     middleZ(w, number(c.words[1], c.where)) - p.z));
        } else if (c.verb == "turn") {
            turnTo(c, number(c.words[0], c.where));
        } else if (c.verb == "kill") {
            kill(c, static_cast<uint8_t>(c.words[0][0]),
                 c.words.size() == 2 ? number(c.words[1], c.where) : 0);
        } else if (c.verb == "fire") {
            for (int n = number(c.words[0], c.where); n > 0; --n) {
                tick({Key::Control});
            }
            tick({});
        } else if (c.verb == "select") {
            tick({Key::digit(number(c.words[0], c.where))});
            tick({});
        }
        if (trace_) {
            describe(c.where + " " + c.verb, ticks_ - before);
        }
    }

    PlayerObject& player(const RunCommand& c) {
        PlayerObject* p = session_.game.level.player;
        if (p == nullptr || session_.game.world == nullptr) {
            throw ContentError(c.where + ": no level is running");
        }
        return *p;
    }
    World& world(const RunCommand& c) {
        player(c);
        return *session_.game.world;
    }

    void describe(const std::string& what, int ticks) {
        const PlayerObject* p = session_.game.level.player;
        if (p == nullptr || session_.game.world == nullptr) {
            std::printf("%-28s %4d ticks  (no level)\n", what.c_str(), ticks);
            return;
        }
        const World& w = *session_.game.world;
        std::printf(
            "%-28s %4d ticks  cell %2d %2d  x %6d z %6d  heading %3d  health %3d  slot %d ammo %3d  kills "
            "%d/%d\n",
            what.c_str(), ticks, p->placement.x / w.cellSide, lineOf(w, p->placement.z), p->placement.x,
            p->placement.z, p->placement.heading, p->attributes[Attribute::Health], p->currentWeaponSlot,
            p->ammo[static_cast<size_t>(p->currentWeaponSlot)], session_.game.state.kills,
            session_.game.state.monsterCount);
    }

    [[noreturn]] void fail(const RunCommand& c, const std::string& what) {
        std::string where = " (no level running)";
        if (const PlayerObject* p = session_.game.level.player; p != nullptr && session_.game.world) {
            const World& w = *session_.game.world;
            where = " (the player stands in cell " + std::to_string(p->placement.x / w.cellSide) + " " +
                    std::to_string(lineOf(w, p->placement.z)) + ", heading " +
                    std::to_string(p->placement.heading) + ", health " +
                    std::to_string(p->attributes[Attribute::Health]) + ")";
        }
        throw ContentError(c.where + ": " + what + where);
    }

    static int32_t lineOf(const World& w, int32_t z) { return w.levelLength - 1 - z / w.cellSide; }

    int ticks() const { return ticks_; }
    void resetTicks() { ticks_ = 0; }

  private:
    // Scripts name cells as the map is written: column, then the map line (the first line has the largest z).
    static int32_t middleX(const World& w, int column) { return column * w.cellSide + w.cellSide / 2; }
    static int32_t middleZ(const World& w, int line) {
        return (w.levelLength - 1 - line) * w.cellSide + w.cellSide / 2;
    }

    // The keys of a tick move the player on the next one: the player's timed action runs before the word of
    // its tick is applied. So steering looks one tick ahead, at where the keys held now will turn it.
    static int turnFor(const PlayerObject& p, int32_t ramp) {
        return p.placement.turnRate * std::min(ramp + 41, 250) / 250 + 1;
    }
    int pendingTurn(const PlayerObject& p) const {
        if (held_.count(Key::Left) != 0) {
            return turnFor(p, p.turnRamp);
        }
        if (held_.count(Key::Right) != 0) {
            return -turnFor(p, p.turnRamp);
        }
        return 0;
    }
    int headingAhead(const PlayerObject& p) const {
        return (p.placement.heading + pendingTurn(p) + 360) % 360;
    }

    // The turn key that brings the heading closer to the goal, or none when it is close enough.
    std::set<uint8_t> turnKeys(const PlayerObject& p, int goal) {
        const int d = headingDifference(headingAhead(p), goal);
        // The ramp keeps growing while either turn key is held, so pressing the other key at once would
        // swing back just as far and never settle: let go instead, and come back with small turns.
        const int pending = pendingTurn(p);
        if ((pending > 0 && d < 0) || (pending < 0 && d > 0)) {
            return {};
        }
        // The turn grows with the time the key has been held; a fresh press turns a little.
        const int32_t ramp = pendingTurn(p) != 0 ? std::min(p.turnRamp + 41, 250) : 0;
        const bool sameWay =
            (d > 0 && held_.count(Key::Left) != 0) || (d < 0 && held_.count(Key::Right) != 0);
        const int next = turnFor(p, sameWay ? ramp : 0);
        if (std::abs(d) * 2 <= next) {
            return {};
        }
        return {d > 0 ? Key::Left : Key::Right};
    }

    void turnTo(const RunCommand& c, int goal) {
        for (int n = 0; n < kCommandTickLimit; ++n) {
            const bool wasTurning = pendingTurn(player(c)) != 0;
            const std::set<uint8_t> keys = turnKeys(player(c), goal);
            if (keys.empty()) {
                tick({});
                if (!wasTurning) {
                    return;
                }
                continue;
            }
            tick(keys);
        }
        fail(c, "could not turn to " + std::to_string(goal));
    }

    // How far the player slides on once the walking key is let go, as the ramp runs down.
    static int32_t drift(const PlayerObject& p, bool running) {
        int32_t total = 0;
        for (int32_t ramp = p.moveRamp - 41; ramp > 0; ramp -= 41) {
            total += static_cast<int32_t>(int64_t{p.placement.moveSpeed} * ramp / 250) * (running ? 2 : 1);
        }
        return total * 3 / 4;
    }

    void go(const RunCommand& c, int column, int row, bool running) {
        const World& w = world(c);
        if (column < 0 || row < 0 || column >= w.levelWidth || row >= w.levelLength) {
            fail(c, "cell " + std::to_string(column) + " " + std::to_string(row) + " is outside the level");
        }
        const int32_t tx = middleX(w, column);
        const int32_t tz = middleZ(w, row);
        for (int n = 0; n < kCommandTickLimit; ++n) {
            const PlayerObject& p = player(c);
            const int64_t dx = tx - p.placement.x;
            const int64_t dz = tz - p.placement.z;
            const auto distance = static_cast<int32_t>(std::sqrt(static_cast<double>(dx * dx + dz * dz)));
            // The level's exit ends the walk wherever it lies on the way.
            if (distance < kArrived || session_.game.state.exitReached != 0) {
                tick({});
                return;
            }
            const int goal = headingTowards(dx, dz);
            std::set<uint8_t> keys = turnKeys(p, goal);
            const bool facing = std::abs(headingDifference(headingAhead(p), goal)) < 40;
            if (facing && distance > drift(p, running) + kArrived / 2) {
                keys.insert(Key::Up);
                if (running) {
                    keys.insert(Key::Shift);
                }
            }
            tick(keys);
        }
        fail(c, "did not reach cell " + std::to_string(column) + " " + std::to_string(row));
    }

    void kill(const RunCommand& c, uint8_t code, int32_t reach) {
        auto* monster = dynamic_cast<MonsterObject*>(world(c).object(code));
        if (monster == nullptr) {
            fail(c, std::string("there is no monster ") + static_cast<char>(code));
        }
        int unseen = 0;
        for (int n = 0; n < kCommandTickLimit; ++n) {
            if (monster->health <= 0) {
                tick({});
                return;
            }
            const PlayerObject& p = player(c);
            if (p.attributes[Attribute::Health] <= 0) {
                fail(c, std::string("the player died fighting ") + static_cast<char>(code));
            }
            const int64_t dx = monster->placement.x - p.placement.x;
            const int64_t dz = monster->placement.z - p.placement.z;
            const int goal = headingTowards(dx, dz);
            std::set<uint8_t> keys = turnKeys(p, goal);
            const int off = std::abs(headingDifference(headingAhead(p), goal));
            // A good player does not waste rounds on a wall: it fires when the monster is in its line of
            // fire.
            World& w = world(c);
            const bool inSight = w.lineScan(p, static_cast<int16_t>(goal), [monster](const GameObject& o) {
                return &o == monster;
            }) != nullptr;
            unseen = inSight ? 0 : unseen + 1;
            if (unseen > kOutOfSightLimit) {
                fail(c, std::string("monster ") + static_cast<char>(code) + " is out of the line of fire");
            }
            if (off < 8 && inSight) {
                keys.insert(Key::Control);
            }
            const auto distance = static_cast<int32_t>(std::sqrt(static_cast<double>(dx * dx + dz * dz)));
            if (reach > 0 && off < 30 && inSight && distance > reach) {
                keys.insert(Key::Up);
            }
            tick(keys);
        }
        fail(c, std::string("monster ") + static_cast<char>(code) + " still lives, health " +
                    std::to_string(monster->health));
    }

    HeadlessGame& session_;
    bool trace_ = false;
    std::set<uint8_t> held_;
    int ticks_ = 0;
};

// A folder of the system's temporary folder, removed with everything in it when it goes.
struct PrivateFolder {
    PrivateFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "chdata-runs-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw ContentError("cannot make a temporary folder for the runs' checkpoints");
        }
        path = pattern;
    }
    ~PrivateFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    std::string path;
};

void writeCommandFile(const std::string& path, const std::vector<uint32_t>& words) {
    if (words.size() + 1 > static_cast<size_t>(DemoBuffer::kWords)) {
        throw ContentError(path + ": the run is longer than a command file holds");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(DemoBuffer::kWords) * 4, 0);
    for (size_t i = 0; i < words.size(); ++i) {
        putU32(bytes.data() + i * 4, words[i]);
    }
    putU32(bytes.data() + words.size() * 4, DemoBuffer::kEndMarker);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw ContentError("cannot write " + path);
    }
}

}  // namespace

bool parseRunCommand(const std::string& text, const std::string& where, RunCommand& command) {
    const std::string line = text.substr(0, text.find('#'));
    std::istringstream words(line);
    command = RunCommand{};
    command.where = where;
    if (!(words >> command.verb)) {
        return false;
    }
    for (std::string word; words >> word;) {
        command.words.push_back(word);
    }
    const auto shape = std::find_if(std::begin(kVerbs), std::end(kVerbs),
                                    [&](const VerbShape& v) { return command.verb == v.verb; });
    if (shape == std::end(kVerbs)) {
        throw ContentError(where + ": unknown command \"" + command.verb + "\"");
    }
    if (command.words.size() < shape->least || command.words.size() > shape->most) {
        throw ContentError(where + ": wrong number of arguments for \"" + command.verb + "\"");
    }
    // Checked now, so that a typing error shows before minutes of recording.
    if (command.verb == "hold") {
        for (size_t i = 0; i + 1 < command.words.size(); ++i) {
            scriptKey(command.words[i], where);
        }
    }
    if (command.verb == "kill") {
        if (command.words[0].size() != 1) {
            throw ContentError(where + ": a monster is named by its one-character code");
        }
    } else if (command.verb == "go" && command.words.size() == 3) {
        if (command.words[2] != "run") {
            throw ContentError(where + ": \"go\" takes a column, a row and optionally \"run\"");
        }
        number(command.words[0], where);
        number(command.words[1], where);
    } else if (command.verb != "hold") {
        for (const std::string& word : command.words) {
            number(word, where);
        }
    } else {
        number(command.words.back(), where);
    }
    if ((command.verb == "hold" || command.verb == "wait" || command.verb == "fire") &&
        number(command.words.back(), where) <= 0) {
        throw ContentError(where + ": the number of ticks must be positive");
    }
    return true;
}

int playCommands(HeadlessGame& session, const std::vector<RunCommand>& commands, bool trace) {
    RunPlayer player(session, trace);
    for (const RunCommand& command : commands) {
        player.run(command);
    }
    return player.ticks();
}

std::string runFileName(int level) {
    return "data/run" + std::to_string(level) + ".cmd";
}

std::vector<RunScript> readRunScripts(const std::string& contentFolder) {
    std::vector<RunScript> scripts;
    for (int n = 1;; ++n) {
        const std::filesystem::path path =
            std::filesystem::path(contentFolder) / "runs" / ("level" + std::to_string(n) + ".txt");
        if (!std::filesystem::exists(path)) {
            break;
        }
        scripts.push_back(readScript(path, n));
    }
    return scripts;
}

std::vector<std::string> recordRuns(const std::string& baseFolder, const std::vector<RunScript>& scripts,
                                    bool trace) {
    std::vector<std::string> written;
    if (scripts.empty()) {
        return written;
    }
    HeadlessGame session(baseFolder);
    Settings& settings = session.game.settings;
    settings.quality = 0;
    settings.dataFileName = "Ch.dat";
    settings.maxLevel = static_cast<int32_t>(scripts.size());
    settings.viewSize = 32;
    settings.width = 320;
    settings.height = 240;
    settings.volumeMusic = 0;
    session.start();
    // As with the demos: the folder being built keeps its settings file as it is.
    session.game.paths.settingsFile.clear();
    // The campaign's checkpoints go to a folder of their own: the base folder may be a player's, whose saved
    // game must neither reach level 1's run nor be replaced by the run's.
    const PrivateFolder saves;
    session.game.paths.savePrefix = saves.path + "/ch";

    Game& game = session.game;
    // Each level's words, by the level that read them.
    std::map<int, std::vector<uint32_t>> words;
    game.commandFilter = [&words, &game](uint32_t& word) { words[game.state.levelNumber].push_back(word); };
    game.state.levelNumber = 1;
    game.state.sublevel = 1;
    game.changeScreen(
        [&game] { return std::make_unique<LevelScreen>(game, levelFileName(game, 1), DemoMode::None); });

    RunPlayer player(session, trace);
    const auto levelRunning = [&session, &game](int level) {
        return dynamic_cast<LevelScreen*>(session.app->currentScreen()) != nullptr &&
               game.state.levelNumber == level && game.level.player != nullptr;
    };
    for (const RunScript& script : scripts) {
        const std::string name = "level" + std::to_string(script.level) + ".txt";
        // The level between levels takes a step or two to come.
        for (int n = 0; n < 5 && !levelRunning(script.level); ++n) {
            player.tick({});
        }
        if (!levelRunning(script.level)) {
            player.fail({name, "start", {}}, "level " + std::to_string(script.level) + " did not start");
        }
        player.resetTicks();
        for (const RunCommand& command : script.commands) {
            player.run(command);
        }
        // The exit ends the level: its statistics wait for a key, then the next level (or the menu) comes.
        const RunCommand end{name, "end", {}};
        if (game.state.exitReached != 1) {
            player.fail(end, "the script ended before the level's exit");
        }
        for (int n = 1; levelRunning(script.level); ++n) {
            if (n > kLevelEndTickLimit) {
                player.fail(end, "the level did not end after its exit");
            }
            player.tick(game.prompt.open && n % 2 == 0 ? std::set<uint8_t>{Key::Enter} : std::set<uint8_t>{});
        }
        const std::string path = baseFolder + runFileName(script.level);
        writeCommandFile(path, words[script.level]);
        written.push_back(path);
        if (trace) {
            std::printf("%s: %zu ticks\n", path.c_str(), words[script.level].size());
        }
    }
    session.app->deleteCurrentScreen();
    return written;
}

}  // namespace ch::content
