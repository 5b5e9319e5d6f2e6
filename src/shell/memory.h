#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/messages.h"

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

}  // namespace ch
