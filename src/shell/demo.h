#pragma once

#include <cstdint>
#include <string>

namespace ch {

class BlockAllocator;
class ErrorLog;
class Game;

// The command words of a demo level, one per recorded level tick. On disk it is exactly 65536 bytes: 16384
// little-endian words, the end marker 0x80000000 after the last recorded word and zeros after it.
class DemoBuffer {
  public:
    static constexpr int32_t kWords = 16384;
    static constexpr uint32_t kEndMarker = 0x80000000u;

    // An empty buffer: every word 0.
    DemoBuffer(BlockAllocator& blocks, const ErrorLog& log);
    // A buffer read from a command file.
    DemoBuffer(BlockAllocator& blocks, const ErrorLog& log, const std::string& path);
    ~DemoBuffer();
    DemoBuffer(const DemoBuffer&) = delete;
    DemoBuffer& operator=(const DemoBuffer&) = delete;

    // Reads the file's words (a shorter file as far as it goes; the rest stays 0).
    void loadDemo(const std::string& path);
    void saveDemo(const std::string& path) const;
    // Writes the word at the position; the position stops at the last word, which later words overwrite.
    void appendWord(uint32_t word);
    // Reads the word at the position; at the last word it keeps returning it.
    uint32_t nextWord();

    int32_t position() const { return position_; }
    uint32_t word(int32_t index) const { return words_[index]; }

  private:
    BlockAllocator& blocks_;
    const ErrorLog& log_;
    uint32_t* words_ = nullptr;
    int32_t position_ = 0;
};

// Chooses the next demo (1..maxDemo, then 1 again; 1 when maxDemo is 0), makes its number the level number
// and returns its level file name.
std::string nextDemo(Game& game);
// The command file of the current demo number.
std::string demoCommandFile(const Game& game);
// The level file of demo n.
std::string demoLevelFile(const Game& game, int32_t n);

}  // namespace ch
