#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ch {
class HeadlessGame;
}

namespace ch::content {

// One line of a recorded run's script.
struct RunCommand {
    std::string where;  // "level1.txt:12", for errors
    std::string verb;
    std::vector<std::string> words;  // the arguments
};

// The script that plays one level from its start to its exit as a good player would
// (content/runs/level<n>.txt), one command a line. It steers by what it sees, as a player does:
//   hold <keys> <ticks>     hold keys (the names scriptKey knows) for a number of level ticks
//   wait <ticks>            hold nothing
//   go <column> <row> [run] walk to the middle of a cell (doors on the way open as the player meets them)
//   face <column> <row>     turn towards the middle of a cell
//   turn <degrees>          turn to a heading
//   kill <code> [reach]     turn on a monster and fire until it is dead, closing in to reach if given
//   fire <ticks>            hold the trigger
//   select <slot>           take the weapon of a slot
// Every command lets go of every key when it ends.
struct RunScript {
    int level = 0;
    std::vector<RunCommand> commands;
};

// Reads one line of a script into a command; false for a line that holds nothing but a comment. A mistake
// raises a ContentError naming where.
bool parseRunCommand(const std::string& line, const std::string& where, RunCommand& command);

// Plays the commands on the level running in the session; returns the level ticks they took. Fails as
// recordRuns does when the play does not go as they say.
int playCommands(HeadlessGame& session, const std::vector<RunCommand>& commands, bool trace);

// The scripts of content/runs, level1.txt, level2.txt, ... without gaps.
std::vector<RunScript> readRunScripts(const std::string& contentFolder);

// The file a level's recorded run is kept in, in the base folder: data/run<n>.cmd, in the demos' command
// file format (one command word per level tick, then the end marker).
std::string runFileName(int level);

// Plays the campaign headless over the base folder (which must hold the built data) from a new game, each
// level by its script, and writes every level's command words to its run file. Fails with a ContentError
// naming the script line when the play does not go as the script says (a place not reached, a monster not
// killed, a level not ended). With trace set, prints where the player is after every command.
std::vector<std::string> recordRuns(const std::string& baseFolder, const std::vector<RunScript>& scripts,
                                    bool trace);

}  // namespace ch::content
