#include "shell/checkpoint.h"

#include <algorithm>

#include "base/files.h"
#include "base/little_endian.h"
#include "formats/file_stream.h"
#include "formats/images.h"
#include "shell/game.h"

namespace ch {

namespace {

constexpr size_t kSlots = 10;
constexpr size_t kCarriedAt = 16;
constexpr size_t kMaxAmmoAt = 56;
constexpr size_t kAmmoAt = 96;
constexpr size_t kSlotAt = 136;

}  // namespace

std::array<uint8_t, SaveRecord::kBytes> SaveRecord::toBytes() const {
    std::array<uint8_t, kBytes> bytes{};
    uint8_t* p = bytes.data();
    putS32(p + 0, levelNumber);
    putS32(p + 4, sublevel);
    putS32(p + 8, carry.health);
    putS32(p + 12, carry.maxHealth);
    for (size_t i = 0; i < kSlots; ++i) {
        putS32(p + kCarriedAt + 4 * i, carry.carried[i]);
        putS32(p + kMaxAmmoAt + 4 * i, carry.maxAmmo[i]);
        putS32(p + kAmmoAt + 4 * i, carry.ammo[i]);
    }
    putS32(p + kSlotAt, carry.currentSlot);
    return bytes;
}

void SaveRecord::fromBytes(const uint8_t* bytes, size_t count) {
    // The record as it is now, overlaid with what the file holds.
    std::array<uint8_t, kBytes> merged = toBytes();
    std::copy(bytes, bytes + std::min(count, kBytes), merged.begin());
    const uint8_t* p = merged.data();
    levelNumber = getS32(p + 0);
    sublevel = getS32(p + 4);
    carry.health = getS32(p + 8);
    carry.maxHealth = getS32(p + 12);
    for (size_t i = 0; i < kSlots; ++i) {
        carry.carried[i] = getS32(p + kCarriedAt + 4 * i);
        carry.maxAmmo[i] = getS32(p + kMaxAmmoAt + 4 * i);
        carry.ammo[i] = getS32(p + kAmmoAt + 4 * i);
    }
    // The slot in hand is a 16-bit value.
    carry.currentSlot = getS16(p + kSlotAt);
}

std::string savePath(const Game& game) {
    return game.paths.savePrefix + ".sav";
}

bool saveExists(const Game& game) {
    PlatformFile file;
    return file.openRead(savePath(game));
}

void saveCheckpoint(Game& game, int32_t levelNumber, int32_t sublevel) {
    SaveRecord& record = game.saveRecord;
    record.levelNumber = levelNumber;
    record.sublevel = sublevel;
    if (PlayerObject* player = game.level.player) {
        player->exportCarryOver(record.carry);
    }
    const std::array<uint8_t, SaveRecord::kBytes> bytes = record.toBytes();
    FileStream file(game.errorLog, savePath(game), FileStream::kWrite);
    file.Write(bytes.data(), bytes.size());
    file.Close();
}

int32_t loadCheckpoint(Game& game, int16_t& levelNumber, int16_t& sublevel) {
    PlatformFile file;
    if (!file.openRead(savePath(game))) {
        return 0;
    }
    std::array<uint8_t, SaveRecord::kBytes> bytes{};
    const int64_t got = file.read(bytes.data(), bytes.size());
    file.close();
    // Something that opens but cannot be read (a folder in the save file's place) is no checkpoint of
    // level 0: it is reported as the save file it is.
    if (got < 0) {
        raiseError(game.errorLog, messageText(Msg::FileOpenError), savePath(game));
    }
    // A file too short to hold the level number, or one naming no level, is no checkpoint to continue
    // from: it is reported as the damaged save it is, not as a level file that does not exist.
    if (got < 4 || static_cast<int16_t>(getS32(bytes.data())) < 1) {
        raiseDamaged(game.errorLog, DataSource::file(savePath(game)));
    }
    SaveRecord& record = game.saveRecord;
    record.fromBytes(bytes.data(), static_cast<size_t>(got));
    if (PlayerObject* player = game.level.player) {
        player->importCarryOver(record.carry);
    }
    levelNumber = static_cast<int16_t>(record.levelNumber);
    sublevel = static_cast<int16_t>(record.sublevel);
    return 1;
}

}  // namespace ch
