#include "shell/memory.h"

#include <cstdlib>

namespace ch {

void* BlockAllocator::mallocGame(size_t size) {
    ++liveBlocks_;
    void* block = std::malloc(size > 0 ? size : 1);
    if (block == nullptr || liveBlocks_ > kLiveBlockLimit) {
        // The block is not handed out, so neither it nor its count may outlive the error.
        std::free(block);
        --liveBlocks_;
        raiseError(log_, messageText(Msg::AllocError), static_cast<long long>(size));
    }
    return block;
}

void BlockAllocator::freeGame(void* block) {
    --liveBlocks_;
    if (block == nullptr || liveBlocks_ < 0) {
        ++liveBlocks_;
        raiseError(log_, messageText(Msg::FreeError));
    }
    std::free(block);
}

}  // namespace ch
