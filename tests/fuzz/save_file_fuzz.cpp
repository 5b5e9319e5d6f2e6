// Feeds arbitrary bytes to the saved game: to the record reader over a record that already holds values,
// and as the save file of a small level whose player imports the carry-over, fights with it for a few
// ticks and saves it again. The reader must take the bytes as they are (a short file over the old
// record), and whatever a damaged file carries in must not make the player read or write out of bounds.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/little_endian.h"
#include "base/messages.h"
#include "base/platform_headless.h"
#include "formats/archive.h"
#include "fuzz_support.h"
#include "graphics/shading.h"
#include "objects/factory.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "pixels/image.h"
#include "shell/checkpoint.h"
#include "shell/game.h"
#include "shell/input.h"
#include "world/world.h"

namespace {

using ch::fuzz::check;
using ch::fuzz::picture;
using ch::fuzz::twoFrameFlic;

// A closed room with the player and two weapons (slots 3 and 4) the level defines.
constexpr std::string_view kLevel =
    "[Game Ini]\nLevel Width=5\nLevel Length=5\nCell Side=1024\n"
    "[Game Object]\n"
    "Sprite=PIC 0\n"
    "Flic=SIDES\n"
    "X 2 2 16 4096 0\n"
    "M 1 16 16 600 0 400 0 10 90 0 100 0 0 0 0 0 0 0 0 STEP HURT 0 0 0\n"
    "g 10 16 16 0 0 3 2 53 20 Crossbow\n"
    "G 10 16 16 0 0 4 5 54 10 Sling\n"
    "[TMap]\nXXXXX\nX   X\nX M X\nX   X\nXXXXX\n"
    "[FCMap]\n     \n     \n     \n     \n     \n";

// One folder per process with the archive and the level, written once; the save file is rewritten for
// every input.
const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        std::filesystem::path p = ch::fuzz::makeProcessFolder("ch_save_file_fuzz");
        const ch::ErrorLog log;
        ch::WriteArchive(log, (p / "res.dat").string(),
                         {{"PIC", picture(16, 16)},
                          {"SIDES", twoFrameFlic(16)},
                          // "КПОТОЛОК3" and "КПОЛ3" in Windows-1251, the default floor cell's pictures.
                          {"\xCA\xCF\xCE\xD2\xCE\xCB\xCE\xCA"
                           "3",
                           picture(16, 16)},
                          {"\xCA\xCF\xCE\xCB"
                           "3",
                           picture(16, 16)},
                          {"KSTE2", twoFrameFlic(16)}});
        std::ofstream(p / "level1.lv", std::ios::binary) << kLevel;
        return p;
    }();
    return path;
}

class QuietPanel final : public ch::StatusPanelPort {
  public:
    void setMessage(std::string_view) override {}
    void setHealth(int16_t) override {}
    void setAmmo(int16_t) override {}
    void setMaxHealth(int16_t) override {}
    void setMaxAmmo(int16_t) override {}
    void setKeys(int16_t) override {}
    void setFirstCounter(int16_t) override {}
    void setSecondCounter(int16_t) override {}
};

// The record reader alone: the file's bytes over a record that holds other values. The slot in hand is
// kept in 16 bits, so its upper half comes back as the sign of the lower one.
void checkRecordReader(const uint8_t* data, size_t size) {
    ch::SaveRecord record;
    record.levelNumber = 0x01020304;
    record.sublevel = -7;
    record.carry.health = 55;
    record.carry.maxHealth = 120;
    record.carry.carried.fill(1);
    record.carry.maxAmmo.fill(-9);
    record.carry.ammo.fill(0x7FFFFFFF);
    record.carry.currentSlot = -2;
    const std::array<uint8_t, ch::SaveRecord::kBytes> old = record.toBytes();

    record.fromBytes(data, size);
    const std::array<uint8_t, ch::SaveRecord::kBytes> now = record.toBytes();
    std::array<uint8_t, ch::SaveRecord::kBytes> merged = old;
    std::copy(data, data + std::min(size, merged.size()), merged.begin());
    check(std::equal(now.begin(), now.begin() + 138, merged.begin()));
    const uint8_t sign = (merged[137] & 0x80) != 0 ? 0xFF : 0x00;
    check(now[138] == sign && now[139] == sign);
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkRecordReader(data, size);

    const std::filesystem::path& dir = folder();
    ch::HeadlessPlatform platform((dir / "ch").string());
    ch::Game game(platform);
    game.paths.savePrefix = (dir / "ch").string();
    const std::string save = ch::savePath(game);
    {
        std::ofstream out(save, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    QuietPanel panel;
    {
        ch::ShadingTables shading(game.blocks, game.errorLog);
        ch::ResourceArchive archive(game.blocks, game.errorLog, (dir / "res.dat").string());
        game.level.archive = &archive;
        game.level.shading = &shading;
        game.level.panel = &panel;
        ch::World world(game.level, ch::LevelObjectFactory{}, (dir / "level1.lv").string());
        ch::PlayerObject* player = game.level.player;
        check(player != nullptr && game.level.weapons[3] != nullptr && game.level.weapons[4] != nullptr);

        int16_t level = -1;
        int16_t sublevel = -1;
        // A save that names no level is reported as damaged, and nothing is taken from it.
        if (size < 4 || static_cast<int16_t>(ch::getS32(data)) < 1) {
            std::string raised;
            try {
                ch::loadCheckpoint(game, level, sublevel);
            } catch (const ch::GameError& e) {
                raised = e.text();
            }
            check(raised == "\nDamaged file " + save && level == -1 && sublevel == -1);
        } else {
            check(ch::loadCheckpoint(game, level, sublevel) == 1);
            ch::SaveRecord expected;
            expected.fromBytes(data, size);
            check(level == static_cast<int16_t>(expected.levelNumber));
            check(sublevel == static_cast<int16_t>(expected.sublevel));
            check(player->attributes[ch::Attribute::Health] == 100);

            // Fire, switch through every slot and the slots the number field can name beyond them.
            for (uint32_t tick = 0; tick < 24; ++tick) {
                uint32_t word =
                    tick % 3 == 0 ? ch::Command::SelectWeapon | (tick / 3 + 2) % 16 : ch::Command::Fire;
                player->act(word, nullptr);
                game.scheduler.runTimedActions();
            }

            // What is saved is read back as it was written.
            ch::saveCheckpoint(game, level, sublevel);
            const std::array<uint8_t, ch::SaveRecord::kBytes> written = game.saveRecord.toBytes();
            check(readBytes(save) == std::string(written.begin(), written.end()));
            check(ch::loadCheckpoint(game, level, sublevel) == 1);
            check(game.saveRecord.toBytes() == written);
        }
    }
    game.level.archive = nullptr;
    game.level.shading = nullptr;
    game.level.panel = nullptr;
    check(game.blocks.liveBlocks() == 0);
    return 0;
}
