#pragma once

#include <functional>

#include "shell/game.h"

namespace ch {

// The program's entry: refuses an unconfigured installation and a second copy, reads the settings,
// creates the folders the game writes into, runs the game and handles every error that reaches it.
// Returns the exit code.
int runGame(Platform& platform);

// Runs body under the top-level error handler: an error that reaches it is appended to the error log
// (a second time, after the entry its raise wrote), the cursor is given back and the error is shown in a
// box owned by the game window. Returns body's result, or 0 after an error.
int runUnderErrorHandler(Game& game, const std::function<int()>& body);

// Creates the base folder and its "bmp", "test", "error" and "save" folders; failures are ignored.
void makeFolders(const Paths& paths);

// Writes the current view size as "Win" into the settings file.
void writeViewSize(const Game& game);

}  // namespace ch
