/*
 * Holds a demo's command words in a block taken from the game's allocator, turning them to and
 * from the little-endian file, and picks which demo plays next. appendWord and nextWord share one
 * position, which loadDemo sets back to 0; recording and playback each move it one word per call.
 * The file names are built from the base folder, the demo number and the quality setting.
 */
#include "shell/demo.h"

#include <cstdio>
#include <cstring>

#include "base/little_endian.h"
#include "base/memory.h"
#include "formats/file_stream.h"
#include "shell/game.h"

namespace ch {

namespace {

constexpr size_t kFileBytes = DemoBuffer::kWords * 4;

// The relative name of a demo file of number n, with the quality appended when it is not 0.
std::string demoName(const Game& game, const char* plain, const char* withQuality, int32_t n) {
    char name[64];
    if (game.settings.quality == 0) {
        // The formats take a long, hence the casts; a name longer than 63 characters is cut short
        // by snprintf.
        std::snprintf(name, sizeof name, plain, static_cast<long>(n));
    } else {
        std::snprintf(name, sizeof name, withQuality, static_cast<long>(n),
                      static_cast<int>(game.settings.quality));
    }
    return gamePath(game.paths.baseFolder, name);
}

}  // namespace

DemoBuffer::DemoBuffer(BlockAllocator& blocks, const ErrorLog& log) : blocks_(blocks), log_(log) {
    words_ = static_cast<uint32_t*>(blocks_.mallocGame(kFileBytes));
    // Zeroed so that a buffer made without a file reads as all zero words.
    std::memset(words_, 0, kFileBytes);
}

DemoBuffer::DemoBuffer(BlockAllocator& blocks, const ErrorLog& log, const std::string& path)
    : DemoBuffer(blocks, log) {
    loadDemo(path);
}

DemoBuffer::~DemoBuffer() {
    blocks_.freeGame(words_);
}

void DemoBuffer::loadDemo(const std::string& path) {
    // Zero-filled so that the words past the end of a short file come out as 0.
    uint8_t bytes[kFileBytes] = {};
    FileStream file(log_, path, FileStream::kRead);
    file.Read(bytes, kFileBytes);
    file.Close();
    for (int32_t i = 0; i < kWords; ++i) {
        words_[i] = getU32(bytes + 4 * i);
    }
    position_ = 0;
}

void DemoBuffer::saveDemo(const std::string& path) const {
    uint8_t bytes[kFileBytes];
    for (int32_t i = 0; i < kWords; ++i) {
        putU32(bytes + 4 * i, words_[i]);
    }
    FileStream file(log_, path, FileStream::kWrite);
    file.Write(bytes, kFileBytes);
    file.Close();
}

void DemoBuffer::appendWord(uint32_t word) {
    words_[position_] = word;
    if (position_ < kWords - 1) {
        ++position_;
    }
}

uint32_t DemoBuffer::nextWord() {
    const uint32_t word = words_[position_];
    if (position_ < kWords - 1) {
        ++position_;
    }
    return word;
}

std::string nextDemo(Game& game) {
    const int32_t maxDemo = game.settings.maxDemo;
    // Counts 1..maxDemo in a cycle: with maxDemo 3, -1 becomes 0 and then 1, and 3 wraps to 0,
    // which becomes 1.
    game.demoNumber = (game.demoNumber + 1) % (maxDemo + 1);
    if (game.demoNumber == 0) {
        game.demoNumber = 1;
    }
    game.state.levelNumber = static_cast<int16_t>(game.demoNumber);
    return demoLevelFile(game, game.demoNumber);
}

std::string demoCommandFile(const Game& game) {
    return demoName(game, "data\\rec%ld.cmd", "data\\rec%ld-%d.cmd", game.demoNumber);
}

std::string demoLevelFile(const Game& game, int32_t n) {
    return demoName(game, "data\\DEMO%ld", "data\\DEMO%ld-%d", n);
}

}  // namespace ch
