#include "support/game_harness.h"

#include <filesystem>

#include "base/settings_file.h"
#include "shell/settings.h"

namespace ch::test {

namespace {

// The base folder of a harness, made before the game that lives in it.
std::string preparedBase(const TempDir& dir, const std::string& dataFolder, std::string_view extraSettings) {
    std::filesystem::create_directories(dir.file("data"));
    // Everything the build wrote but its settings file: archives, levels, demos.
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder)) {
        const std::string name = entry.path().filename().string();
        if (name != "ch.ini") {
            std::filesystem::copy_file(entry.path(), dir.file("data/" + name));
        }
    }
    // The first occurrence of a key counts, so the extra lines go before the defaults they override.
    writeFile(dir.file("data/ch.ini"),
              "[Ch]\n" + std::string(extraSettings) +
                  "Install=12\nVideo=1\nQuality=0\nWin=32\nMaxLevel=1\nVolumeMusic=0\n");
    return dir.path();
}

}  // namespace

GameHarness::GameHarness(const std::string& dataFolder, std::string_view extraSettings)
    : HeadlessGame(preparedBase(dir, dataFolder, extraSettings)) {}

void GameHarness::start() {
    game.settings = readSettings(SettingsFile::load(dir.file("data/ch.ini")), platform.totalPhysicalMemory());
    HeadlessGame::start();
}

}  // namespace ch::test
