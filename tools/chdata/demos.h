#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ch::content {

// One step of a demo's input script: the keys held (none: a pause) for a number of level ticks.
struct DemoStep {
    std::vector<std::string> keys;
    int ticks = 0;
};

// A demo's input script (content/demos/demo<n>.txt): "level <name>" names the level source it plays on,
// then "hold <key>... <ticks>" and "wait <ticks>" lines in order; '#' starts a comment.
struct DemoScript {
    int number = 0;
    std::string level;  // a level source of content/levels, without ".lv"
    std::vector<DemoStep> steps;
};

// The key of a script's key name (Up, Down, Left, Right, Shift, Control, Alt, Comma, Period, PageUp,
// PageDown, Home, Enter); where names the script line for the error an unknown name raises.
uint8_t scriptKey(const std::string& name, const std::string& where);

// The scripts of content/demos, in demo number order; numbers run 1, 2, ... without gaps.
std::vector<DemoScript> readDemoScripts(const std::string& contentFolder);

// Writes the demo level files of both variants (data/demo<n>.lv, data/demo<n>-1.lv, made from the named
// level sources) and records every demo's command files by playing the game headless over the base folder
// (which must already hold the archives): data/rec<n>.cmd and data/rec<n>-1.cmd. Returns the files written.
std::vector<std::string> writeDemos(const std::string& baseFolder, const std::string& contentFolder,
                                    const std::vector<DemoScript>& scripts);

}  // namespace ch::content
