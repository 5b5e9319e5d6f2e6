#pragma once

#include <functional>
#include <memory>

#include "shell/game.h"
#include "shell/screen.h"

namespace ch {

// The program's entry: refuses an unconfigured installation and a second copy, reads the settings,
// creates the folders the game writes into, runs the game and handles every error that reaches it.
// Returns the exit code.
int runGame(Platform& platform, std::function<std::unique_ptr<Display>(Game&)> makeDisplay,
            std::function<std::unique_ptr<MusicDevice>(Game&)> makeMusicDevice = nullptr,
            std::function<std::unique_ptr<SoundOutput>(Game&)> makeSoundOutput = nullptr);

// Runs body under the top-level error handler: an error that reaches it is appended to the error log
// (a second time, after the entry its raise wrote), the cursor is given back and the error is shown in a
// box owned by the game window. Returns body's result, or 0 after an error.
int runUnderErrorHandler(Game& game, const std::function<int()>& body);

// The music as the settings have it: off for the run with "VolumeMusic" 0, else the track table and the
// device the game was given.
void setUpMusic(Game& game);

// The game initialisation, run by the application once its window and display exist: the shading tables,
// the canvas over canvasMemory, the resource archive, the clip and the view-pitch parameters, then a wait
// for all keys to be released.
void initGame(Game& game, uint16_t* canvasMemory);
// Deletes the shading tables, the archive and the canvas, in this order.
void releaseGame(Game& game);
// The screen the application shows first.
std::unique_ptr<Screen> makeFirstScreen(Game& game);

// Creates the base folder and its "bmp", "test", "error" and "save" folders; failures are ignored.
void makeFolders(const Paths& paths);

// Writes what the player chose while playing into the settings file: the view size as "Win", and windowed
// play as "Windowed" when Alt+Enter switched it.
void writeRememberedSettings(const Game& game);

}  // namespace ch
