#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runs.h"

namespace ch::content {

// A demo's input script (content/demos/demo<n>.txt): "level <name>" names the level source it plays on,
// then the commands of a recorded run's script (runs.h) in order; '#' starts a comment.
struct DemoScript {
    int number = 0;
    std::string level;  // a level source of content/levels, without ".lv"
    std::vector<RunCommand> commands;
};

// The key of a script's key name (Up, Down, Left, Right, Shift, Control, Alt, Comma, Period, PageUp,
// PageDown, Home, Enter); where names the script line for the error an unknown name raises.
uint8_t scriptKey(const std::string& name, const std::string& where);

// The scripts of content/demos, in demo number order; numbers run 1, 2, ... without gaps.
std::vector<DemoScript> readDemoScripts(const std::string& contentFolder);

// Writes the demo level files of both variants (data/demo<n>.lv, data/demo<n>-1.lv, made from the named
// level sources) and records every demo's command files by playing the game headless over the base folder
// (which must already hold the archives): data/rec<n>.cmd and data/rec<n>-1.cmd. Returns the files written.
// A script whose play goes wrong (see playCommands) or does not fit a command file raises a ContentError.
// With trace, where the player is after each command is printed.
std::vector<std::string> writeDemos(const std::string& baseFolder, const std::string& contentFolder,
                                    const std::vector<DemoScript>& scripts, bool trace = false);

}  // namespace ch::content
