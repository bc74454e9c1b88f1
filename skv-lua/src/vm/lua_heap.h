#pragma once
// The memory of one Lua state. Lua asks for millions of small blocks
// (strings, tables, closures, table parts) and frees them in no particular
// order; the general-purpose allocator hands them out of fresh pages one
// page fault at a time, and a state that creates Blizzard's UI touches
// hundreds of megabytes that way. The heap carves blocks of a few fixed
// sizes out of 2 MB regions the system may back with huge pages, keeps the
// freed ones on a list per size, and gives every region back when the state
// is closed, to be taken by the next heap that grows (see
// release_spare_regions). Larger blocks go to the general-purpose allocator.
//
// Lua tells the allocator the size of every block it frees or resizes, so a
// block's size alone says where it lives. One heap serves one state, and a
// state is used by one thread at a time: the blocks take no lock.
//
// A heap that has grown past a few regions (Blizzard's UI grows the state
// by a quarter of a gigabyte with the collector stopped) has a thread of
// its own touch the next few regions ahead, so that the kernel zeroes their
// pages on another core rather than in a fault on the thread running Lua.

#include <array>
#include <bit>
#include <cstddef>
#include <memory>
#include <vector>

namespace skv::lua {

class LuaHeap {
public:
    // Blocks up to this size come from the heap's regions. Compiled code's
    // larger arrays (a big chunk's instructions and line numbers, tens of
    // kilobytes each) are among them: from the general-purpose allocator
    // they took fresh small pages, each a fault, where the regions' pages
    // are already mapped.
    static constexpr std::size_t kLargestSmallBlock = std::size_t{128} << 10;
    static constexpr std::size_t kRegionBytes = std::size_t{2} << 20;
    // Regions taken before the heap starts touching ahead: a state that
    // holds only the bootstrap and a few addons never starts the thread.
    static constexpr std::size_t kRegionsBeforeTouchingAhead = 8;
    // Regions kept touched ahead once it has started.
    static constexpr std::size_t kRegionsTouchedAhead = 4;

    LuaHeap();
    ~LuaHeap();
    LuaHeap(const LuaHeap&) = delete;
    LuaHeap& operator=(const LuaHeap&) = delete;

    // Lua's allocation contract: `ptr` is null or a block of `old_size`
    // bytes from this heap; a `new_size` of 0 frees it and answers null.
    // Answers null, with the old block untouched, when no memory is left.
    void* reallocate(void* ptr, std::size_t old_size, std::size_t new_size);

    // The bytes of the regions blocks have been carved from (in use, free,
    // and not yet handed out); regions touched in advance count once a
    // block comes from them.
    std::size_t region_bytes() const { return regions_.size() * kRegionBytes; }

    // Maps regions until at least `bytes` are held untouched by any block,
    // and writes to every page of the new ones, so that the thread that
    // later fills them takes no page fault. Answers the bytes held so.
    std::size_t touch_in_advance(std::size_t bytes);

    // Gives the system back the regions of heaps that are gone, which the
    // heaps that grow next would otherwise take before fresh ones; answers
    // the bytes given back. Safe from any thread.
    static std::size_t release_spare_regions();

    // The size of the block the heap hands out for a request of `size`
    // bytes (size must be 1..kLargestSmallBlock).
    static std::size_t block_size(std::size_t size);

private:
    // Sizes 16..256 in steps of 16, then four steps per doubling up to
    // kLargestSmallBlock: a block wastes at most a quarter of itself.
    static constexpr std::size_t kClassCount = 16 + (std::bit_width(kLargestSmallBlock) - 1 - 8) * 4;
    static std::size_t class_of(std::size_t size);
    static std::size_t class_size(std::size_t size_class);

    struct FreeBlock {
        FreeBlock* next;
    };

    void* take(std::size_t size_class);
    // Carves the rest of the current region into the free lists of the
    // sizes below size_class and starts the next region; false when none
    // can be had.
    [[gnu::noinline]] bool start_region(std::size_t size_class);
    // A region for the blocks: touched in advance when one is held, else
    // one mapped now.
    void* next_region();
    void give_back(void* block, std::size_t size_class);

    std::array<FreeBlock*, kClassCount> free_{};
    char* unused_ = nullptr;
    char* unused_end_ = nullptr;
    std::vector<void*> regions_;
    // Regions whose pages are already mapped, handed out before fresh ones.
    std::vector<void*> touched_;
    // The thread that touches regions ahead; null until the heap has grown
    // past kRegionsBeforeTouchingAhead regions, or when no thread could start.
    struct AheadToucher;
    std::unique_ptr<AheadToucher> ahead_;
    bool ahead_tried_ = false;
};

}  // namespace skv::lua
