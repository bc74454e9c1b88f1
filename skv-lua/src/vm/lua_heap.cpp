#include "vm/lua_heap.h"

#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#define SKV_LUA_HEAP_MMAP 1
#endif

namespace skv::lua {

namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kLinearLimit = 256;

// A region aligned to its own size, so that the system can back it with
// huge pages: one fault then maps 2 MB instead of 4 KB.
void* map_region() {
    constexpr std::size_t size = LuaHeap::kRegionBytes;
#ifdef SKV_LUA_HEAP_MMAP
    void* mapped = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + size - 1) & ~(size - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const std::uintptr_t end = start + 2 * size;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
#else
    return ::operator new(size, std::align_val_t{size}, std::nothrow);
#endif
}

void unmap_region(void* region) {
#ifdef SKV_LUA_HEAP_MMAP
    munmap(region, LuaHeap::kRegionBytes);
#else
    ::operator delete(region, std::align_val_t{LuaHeap::kRegionBytes});
#endif
}

// A fault maps a whole huge page where the system gives one, else one
// small page: a write to each small page maps them all either way.
void touch_region(void* region) {
    constexpr std::size_t kSmallPage = 4096;
    auto* bytes_of = static_cast<volatile char*>(region);
    for (std::size_t at = 0; at < LuaHeap::kRegionBytes; at += kSmallPage) bytes_of[at] = 0;
}

// The regions of heaps that are gone, written to already, for the next
// heap that grows. A reload closes one state and fills another about as
// large: from these the new one takes no page fault, where fresh regions
// cost the kernel a clearing of every page (on a virtual machine, several
// times the cost of the writes that follow). The heap needs no cleared
// memory: Lua sets every field of what it allocates. They are kept only
// until the program says it has no use for them (release_spare_regions).
// One for the process, as the system's allocator is: states are closed on
// one thread and filled on another.
class SpareRegions {
public:
    void* take() {
        std::lock_guard lock(mutex_);
        if (regions_.empty()) return nullptr;
        void* region = regions_.back();
        regions_.pop_back();
        return region;
    }
    void keep(const std::vector<void*>& regions) {
        if (regions.empty()) return;
        std::lock_guard lock(mutex_);
        try {
            regions_.insert(regions_.end(), regions.begin(), regions.end());
        } catch (const std::bad_alloc&) {
            for (void* region : regions) unmap_region(region);
        }
    }
    std::size_t release() {
        std::vector<void*> released;
        {
            std::lock_guard lock(mutex_);
            released.swap(regions_);
        }
        for (void* region : released) unmap_region(region);
        return released.size() * LuaHeap::kRegionBytes;
    }

private:
    std::mutex mutex_;  // guards regions_
    std::vector<void*> regions_;
};

// Never destroyed: a heap may go at the process's end, after the statics.
SpareRegions& spare_regions() {
    static auto* spare = new SpareRegions();
    return *spare;
}

}  // namespace

struct LuaHeap::AheadToucher {
    std::mutex mutex;  // guards ready and stopping
    std::condition_variable wake;
    std::vector<void*> ready;
    bool stopping = false;
    std::thread thread;

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || ready.size() < kRegionsTouchedAhead; });
            if (stopping) return;
            lock.unlock();
            void* region = map_region();
            if (region) touch_region(region);
            lock.lock();
            // Out of address space: the heap's own mapping answers the
            // failure where it is asked for, so the thread just stops.
            if (!region) return;
            ready.push_back(region);
        }
    }

    // A touched region, or null when none is ready yet: the heap then maps
    // one itself rather than wait.
    void* take() {
        void* region = nullptr;
        {
            std::lock_guard lock(mutex);
            if (ready.empty()) return nullptr;
            region = ready.back();
            ready.pop_back();
        }
        wake.notify_one();
        return region;
    }

    ~AheadToucher() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        if (thread.joinable()) thread.join();
        spare_regions().keep(ready);
    }
};

LuaHeap::LuaHeap() = default;

LuaHeap::~LuaHeap() {
    ahead_.reset();
    spare_regions().keep(regions_);
    spare_regions().keep(touched_);
}

std::size_t LuaHeap::release_spare_regions() { return spare_regions().release(); }

std::size_t LuaHeap::touch_in_advance(std::size_t bytes) {
    while (touched_.size() * kRegionBytes < bytes) {
        void* region = spare_regions().take();
        if (!region) {
            region = map_region();
            if (!region) break;
            touch_region(region);
        }
        touched_.push_back(region);
    }
    return touched_.size() * kRegionBytes;
}

void* LuaHeap::next_region() {
    if (!touched_.empty()) {
        void* region = touched_.back();
        touched_.pop_back();
        return region;
    }
    if (void* region = spare_regions().take()) return region;
    if (!ahead_ && !ahead_tried_ && regions_.size() >= kRegionsBeforeTouchingAhead) {
        ahead_tried_ = true;
        auto ahead = std::make_unique<AheadToucher>();
        try {
            ahead->thread = std::thread([toucher = ahead.get()] { toucher->run(); });
            ahead_ = std::move(ahead);
        } catch (const std::system_error&) {
            // No thread to be had: the heap maps its regions itself, as a
            // small state always does.
        }
    }
    if (ahead_) {
        if (void* region = ahead_->take()) return region;
    }
    return map_region();
}

std::size_t LuaHeap::class_of(std::size_t size) {
    if (size <= kLinearLimit) return (size + kGrain - 1) / kGrain - 1;
    const std::size_t doubling = std::bit_width(size - 1) - 1;
    const std::size_t step = std::size_t{1} << (doubling - 2);
    const std::size_t quarter = (size - (std::size_t{1} << doubling) + step - 1) / step;
    return kLinearLimit / kGrain + (doubling - 8) * 4 + quarter - 1;
}

std::size_t LuaHeap::class_size(std::size_t size_class) {
    if (size_class < kLinearLimit / kGrain) return (size_class + 1) * kGrain;
    const std::size_t rest = size_class - kLinearLimit / kGrain;
    const std::size_t doubling = 8 + rest / 4;
    return (std::size_t{1} << doubling) + (rest % 4 + 1) * (std::size_t{1} << (doubling - 2));
}

std::size_t LuaHeap::block_size(std::size_t size) { return class_size(class_of(size)); }

void* LuaHeap::take(std::size_t size_class) {
    if (FreeBlock* block = free_[size_class]) {
        // Freed blocks lie all over a heap of hundreds of megabytes: the
        // next one's link is fetched now, so that the next take of this
        // size doesn't wait for memory. Over a reload's login handlers the
        // wait was a thirtieth of the time, and is a hundredth so.
        FreeBlock* next = block->next;
        free_[size_class] = next;
        if (next) __builtin_prefetch(next, 1);
        return block;
    }
    const std::size_t size = class_size(size_class);
    if (static_cast<std::size_t>(unused_end_ - unused_) < size && !start_region(size_class)) return nullptr;
    void* block = unused_;
    unused_ += size;
    return block;
}

// Kept out of take, which runs for nearly every block Lua asks for: this
// runs once a region.
bool LuaHeap::start_region(std::size_t size_class) {
    // The tail of the old region is too short for this size: it goes to
    // the lists of the sizes that still fit, not to waste.
    for (std::size_t smaller = size_class; smaller-- > 0;) {
        while (static_cast<std::size_t>(unused_end_ - unused_) >= class_size(smaller)) {
            give_back(unused_, smaller);
            unused_ += class_size(smaller);
        }
    }
    void* region = next_region();
    if (!region) return false;
    regions_.push_back(region);
    unused_ = static_cast<char*>(region);
    unused_end_ = unused_ + kRegionBytes;
    return true;
}

void LuaHeap::give_back(void* block, std::size_t size_class) {
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = free_[size_class];
    free_[size_class] = freed;
}

void* LuaHeap::reallocate(void* ptr, std::size_t old_size, std::size_t new_size) {
    // Most calls ask for a new small block or free one.
    if (!ptr && new_size != 0 && new_size <= kLargestSmallBlock) return take(class_of(new_size));
    if (ptr && new_size == 0 && old_size <= kLargestSmallBlock) {
        give_back(ptr, class_of(old_size));
        return nullptr;
    }
    if (!ptr) old_size = 0;
    const bool old_small = ptr && old_size <= kLargestSmallBlock;
    if (new_size == 0) {
        if (old_small) {
            give_back(ptr, class_of(old_size));
        } else {
            std::free(ptr);
        }
        return nullptr;
    }
    if (new_size > kLargestSmallBlock) {
        if (!old_small) return std::realloc(ptr, new_size);
        void* block = std::malloc(new_size);
        if (!block) return nullptr;
        std::memcpy(block, ptr, old_size);
        give_back(ptr, class_of(old_size));
        return block;
    }
    const std::size_t new_class = class_of(new_size);
    if (old_small && class_of(old_size) == new_class) return ptr;
    void* block = take(new_class);
    if (!block) return nullptr;
    if (ptr) {
        std::memcpy(block, ptr, old_size < new_size ? old_size : new_size);
        if (old_small) {
            give_back(ptr, class_of(old_size));
        } else {
            std::free(ptr);
        }
    }
    return block;
}

}  // namespace skv::lua
