#include "vm/small_block_pool.h"

#include <cstdlib>
#include <new>

namespace skv::lua {

SmallBlockPool::~SmallBlockPool() {
    for (void* chunk : chunks_) std::free(chunk);
}

void* SmallBlockPool::take(std::size_t size) {
    const std::size_t index = class_of(size);
    if (FreeBlock* block = free_[index]) {
        free_[index] = block->next;
        return block;
    }
    const std::size_t bytes = (index + 1) * kGrain;
    if (static_cast<std::size_t>(carve_end_ - carve_) < bytes) {
        // The rest of the old chunk (less than one block of this class) is
        // left unused: it is at most kLargestBlock bytes per chunk.
        void* chunk = std::malloc(kChunkBytes);
        if (!chunk) return nullptr;
        try {
            chunks_.push_back(chunk);
        } catch (const std::bad_alloc&) {
            std::free(chunk);
            return nullptr;
        }
        carve_ = static_cast<char*>(chunk);
        carve_end_ = carve_ + kChunkBytes;
    }
    void* block = carve_;
    carve_ += bytes;
    return block;
}

void SmallBlockPool::give_back(void* block, std::size_t size) {
    const std::size_t index = class_of(size);
    auto* free_block = static_cast<FreeBlock*>(block);
    free_block->next = free_[index];
    free_[index] = free_block;
}

}  // namespace skv::lua
