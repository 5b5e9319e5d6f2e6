/*
 * Reads the numbered demo scripts of a content folder, then writes each demo's level file and
 * records its command file by playing the script in a headless game. readDemoScripts walks
 * demo1.txt, demo2.txt and onward, and readScript turns each into a DemoScript of one level name
 * and its run commands. writeDemos builds the level files of quality 0 and then quality 1, and
 * copies each script's named level to data/demo<n>.lv or data/demo<n>-1.lv. It then calls
 * recordDemo, which plays the commands on a level screen in recording mode.
 */
#include "demos.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/codepage.h"
#include "base/keys.h"
#include "content.h"
#include "shell/demo.h"
#include "shell/headless_game.h"
#include "shell/level_screen.h"
#include "shell/settings.h"

namespace ch::content {

namespace {

// Pairs a key name a script may use with its key code.
struct NamedKey {
    const char* name;
    uint8_t key;
};

// The keys a script may hold, by the names it uses.
constexpr NamedKey kScriptKeys[] = {
    {"Up", Key::Up},         {"Down", Key::Down},       {"Left", Key::Left},         {"Right", Key::Right},
    {"Shift", Key::Shift},   {"Control", Key::Control}, {"Alt", Key::Alt},           {"Comma", Key::Comma},
    {"Period", Key::Period}, {"PageUp", Key::PageUp},   {"PageDown", Key::PageDown}, {"Home", Key::Home},
    {"Enter", Key::Enter},
};

}  // namespace

// Searches the table linearly for an exact, case-sensitive match, and raises a ContentError
// prefixed with where for any other name.
uint8_t scriptKey(const std::string& name, const std::string& where) {
    for (const NamedKey& named : kScriptKeys) {
        if (name == named.name) {
            return named.key;
        }
    }
    throw ContentError(where + ": unknown key " + name);
}

namespace {

// Raises a ContentError if the file cannot be opened, if a command comes before any level line, or
// if no level line appears at all. A later level line replaces an earlier one.
DemoScript readScript(const std::filesystem::path& path, int number) {
    std::ifstream in(path);
    if (!in) {
        throw ContentError("cannot read " + path.string());
    }
    DemoScript script;
    script.number = number;
    std::string line;
    // Line numbers start at 1, so errors read as "demo2.txt:5: ...".
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        const std::string where = path.filename().string() + ":" + std::to_string(lineNumber);
        // Everything from '#' on is dropped before the level check. parseRunCommand gets the whole
        // line and does its own parsing.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string first;
        std::string name;
        std::string extra;
        // A level line must hold exactly one name; "level" alone, or a name followed by a further
        // word, is rejected.
        if (words >> first && first == "level") {
            if (!(words >> name) || words >> extra) {
                throw ContentError(where + ": expected \"level <name>\"");
            }
            script.level = name;
            continue;
        }
        RunCommand command;
        // Lines for which parseRunCommand returns false add no command.
        if (parseRunCommand(line, where, command)) {
            if (script.level.empty()) {
                throw ContentError(where + ": the \"level\" line comes first");
            }
            script.commands.push_back(command);
        }
    }
    if (script.level.empty()) {
        throw ContentError(path.string() + ": no \"level\" line");
    }
    return script;
}

// Plays the script on its demo level in recording mode; ending the level writes the command file.
void recordDemo(const std::string& base, const DemoScript& script, int quality, int demoCount, bool trace) {
    HeadlessGame session(base);
    Settings& settings = session.game.settings;
    settings.quality = quality;
    // Quality 0 uses "Ch.dat"; quality 1 uses "Ch-1.dat".
    settings.dataFileName = quality == 0 ? "Ch.dat" : "Ch-" + std::to_string(quality) + ".dat";
    settings.maxDemo = demoCount;
    settings.maxLevel = 1;
    settings.viewSize = 32;
    settings.width = 320;
    settings.height = 240;
    // Without music: nothing but the command words may come out of a recording.
    settings.volumeMusic = 0;
    session.start();
    // The recording plays in the folder being built: closing the game must not write its view size into a
    // settings file there (a new one would then lack every default, an existing one belongs to the player).
    session.game.paths.settingsFile.clear();

    Game& game = session.game;
    game.demoNumber = script.number - 1;
    const std::string levelFile = nextDemo(game);
    session.app->changeScreen(
        [&game, levelFile] { return std::make_unique<LevelScreen>(game, levelFile, DemoMode::Recording); });
    const int ticks = playCommands(session, script.commands, trace);
    // The word of the last tick and the end marker must both fit, or the marker would overwrite the end.
    if (ticks + 2 > DemoBuffer::kWords) {
        throw ContentError("demo " + std::to_string(script.number) + " is longer than a command file holds");
    }
    // An overlong demo throws before this last step and the removal of the screen that end the
    // recording.
    session.steps(1);
    session.app->deleteCurrentScreen();
}

}  // namespace

// Stops at the first missing number, so demo4.txt is ignored when demo3.txt is absent. With no
// demo1.txt the result is empty. Errors from readScript propagate.
std::vector<DemoScript> readDemoScripts(const std::string& contentFolder) {
    std::vector<DemoScript> scripts;
    for (int n = 1;; ++n) {
        const std::filesystem::path path =
            std::filesystem::path(contentFolder) / "demos" / ("demo" + std::to_string(n) + ".txt");
        if (!std::filesystem::exists(path)) {
            break;
        }
        scripts.push_back(readScript(path, n));
    }
    return scripts;
}

// Every script is recorded once per quality, and maxDemo is set to the total number of scripts. A
// recorded file's path is added after recordDemo returns, without checking that the file exists.
std::vector<std::string> writeDemos(const std::string& baseFolder, const std::string& contentFolder,
                                    const std::vector<DemoScript>& scripts, bool trace) {
    std::vector<std::string> written;
    for (const int quality : {0, 1}) {
        BuildOptions options;
        options.quality = quality;
        options.textureSize = quality == 0 ? 128 : 64;
        options.contentFolder = contentFolder;
        const std::vector<LevelFile> levels = makeLevelFiles(options);
        const std::string suffix = quality == 0 ? "" : "-" + std::to_string(quality);
        for (const DemoScript& script : scripts) {
            // For quality 1 the level "<name>" must match the built file "<name>-1.lv".
            const auto level = std::find_if(levels.begin(), levels.end(), [&](const LevelFile& file) {
                return file.name == script.level + suffix + ".lv";
            });
            if (level == levels.end()) {
                throw ContentError("demo " + std::to_string(script.number) + ": no level " + script.level);
            }
            const std::string name = "demo" + std::to_string(script.number) + suffix + ".lv";
            // The base folder is joined by plain concatenation, so it needs a trailing separator.
            std::ofstream out(baseFolder + "data/" + name, std::ios::binary);
            out << level->text;
            // The stream is checked after writing, so a failure to open and a failed write both
            // raise an error.
            if (!out) {
                throw ContentError("cannot write the demo level " + name);
            }
            written.push_back(baseFolder + "data/" + name);
            recordDemo(baseFolder, script, quality, static_cast<int>(scripts.size()), trace);
            written.push_back(baseFolder + "data/rec" + std::to_string(script.number) + suffix + ".cmd");
        }
    }
    return written;
}

}  // namespace ch::content
