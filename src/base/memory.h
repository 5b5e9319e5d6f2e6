#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/messages.h"

namespace ch {

// The counted block allocator: every large block of the game comes from here, so that a leak shows as
// a count that only grows, and a runaway one ends the game with a clear message at 2000 live blocks.
class BlockAllocator {
  public:
    static constexpr int32_t kLiveBlockLimit = 2000;

    explicit BlockAllocator(const ErrorLog& log) : log_(log) {}
    BlockAllocator(const BlockAllocator&) = delete;
    BlockAllocator& operator=(const BlockAllocator&) = delete;

    // A block of size bytes, not zero-filled. Raises message 65 when the allocation fails or too many
    // blocks are live.
    void* mallocGame(size_t size);
    // Raises message 66 for a null pointer or when more blocks are freed than were handed out.
    void freeGame(void* block);

    int32_t liveBlocks() const { return liveBlocks_; }

  private:
    const ErrorLog& log_;
    int32_t liveBlocks_ = 0;
};

// A counted block that goes back to the allocator when the scope ends, unless it was released to an owner,
// so that an error raised while a block is being filled never leaks it.
class ScopedBlock {
  public:
    // Takes a new block of size bytes.
    ScopedBlock(BlockAllocator& blocks, size_t size);
    // Looks after a block taken elsewhere (none when block is null).
    ScopedBlock(BlockAllocator& blocks, void* block, size_t size)
        : blocks_(&blocks), data_(static_cast<uint8_t*>(block)), size_(size) {}
    ~ScopedBlock();
    ScopedBlock(ScopedBlock&& other) noexcept;
    ScopedBlock(const ScopedBlock&) = delete;
    ScopedBlock& operator=(const ScopedBlock&) = delete;
    ScopedBlock& operator=(ScopedBlock&&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    std::span<const uint8_t> bytes() const { return {data_, size_}; }
    // Hands the block to the caller, who frees it from now on.
    uint8_t* release();

  private:
    BlockAllocator* blocks_;
    uint8_t* data_;
    size_t size_;
};

}  // namespace ch
