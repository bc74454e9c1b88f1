#pragma once
// The memory of one Lua state's small objects (strings, tables, closures,
// upvalues): blocks of a few size classes carved from large chunks and kept
// on one free list per class. A state makes and drops millions of such
// objects while Blizzard's UI loads; the general-purpose heap spent more
// time finding and splitting its blocks than the Lua code that asked for
// them. The chunks are given back only when the pool goes, with its state.
// One thread uses a pool at a time, as one thread uses its state.

#include <array>
#include <cstddef>
#include <vector>

namespace skv::lua {

class SmallBlockPool {
public:
    // Blocks of up to this many bytes come from the pool; larger ones from
    // the heap. The largest class holds a table's hash part of 64 entries:
    // the parts of 8 to 64 entries are most of what a load asks for beyond
    // strings and closures.
    static constexpr std::size_t kLargestBlock = 2560;

    SmallBlockPool() = default;
    ~SmallBlockPool();
    SmallBlockPool(const SmallBlockPool&) = delete;
    SmallBlockPool& operator=(const SmallBlockPool&) = delete;

    // A block of `size` bytes (1 to kLargestBlock), or null when no memory
    // is left.
    void* take(std::size_t size);
    // Gives back a block that take(size) answered, with the same size.
    void give_back(void* block, std::size_t size);
    // Whether blocks of the two sizes come from one class, so that a block
    // of one serves the other.
    static bool same_class(std::size_t a, std::size_t b) { return class_of(a) == class_of(b); }
    // Bytes of chunk memory the pool holds.
    std::size_t reserved_bytes() const { return chunks_.size() * kChunkBytes; }

private:
    static constexpr std::size_t kGrain = 16;
    static constexpr std::size_t kClasses = kLargestBlock / kGrain;
    static constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

    struct FreeBlock {
        FreeBlock* next;
    };

    static std::size_t class_of(std::size_t size) { return (size - 1) / kGrain; }

    std::array<FreeBlock*, kClasses> free_{};
    char* carve_ = nullptr;
    char* carve_end_ = nullptr;
    std::vector<void*> chunks_;
};

}  // namespace skv::lua
