/*
 * Counts each block that mallocGame hands out and freeGame takes back. ScopedBlock ties one block
 * to a scope and frees it on destruction unless release passed it on; a moved-from ScopedBlock
 * holds null and frees nothing.
 */
#include "base/memory.h"

#include <cstdlib>
#include <utility>

namespace ch {

void* BlockAllocator::mallocGame(size_t size) {
    ++liveBlocks_;
    // A zero size is raised to 1 byte, so a request for nothing is not taken for a failed
    // allocation by the null check below.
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
        // The count is restored before raising, so a rejected free leaves liveBlocks_ unchanged.
        ++liveBlocks_;
        raiseError(log_, messageText(Msg::FreeError));
    }
    std::free(block);
}

ScopedBlock::ScopedBlock(BlockAllocator& blocks, size_t size)
    : blocks_(&blocks), data_(static_cast<uint8_t*>(blocks.mallocGame(size))), size_(size) {}

ScopedBlock::ScopedBlock(ScopedBlock&& other) noexcept
    : blocks_(other.blocks_),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

ScopedBlock::~ScopedBlock() {
    if (data_ != nullptr) {
        blocks_->freeGame(data_);
    }
}

uint8_t* ScopedBlock::release() {
    size_ = 0;
    return std::exchange(data_, nullptr);
}

}  // namespace ch
