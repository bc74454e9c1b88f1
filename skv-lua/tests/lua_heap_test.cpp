#include "vm/lua_heap.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {
namespace {

// Fills a block with a pattern that names its size, so that a block handed
// out twice or copied short shows.
void fill(void* block, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((size * 31 + i) & 0xFF);
}

bool holds(const void* block, std::size_t pattern_size, std::size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] != static_cast<unsigned char>((pattern_size * 31 + i) & 0xFF)) return false;
    }
    return true;
}

TEST(LuaHeap, BlockSizesRoundUpByAtMostAQuarter) {
    struct Case {
        std::size_t request, block;
    };
    for (const Case& c : std::vector<Case>{{1, 16}, {16, 16}, {17, 32}, {40, 48}, {256, 256}, {257, 320},
                                           {320, 320}, {321, 384}, {512, 512}, {513, 640}, {2560, 2560},
                                           {2561, 3072}, {5000, 5120}, {8192, 8192}}) {
        EXPECT_EQ(LuaHeap::block_size(c.request), c.block) << c.request;
    }
    for (std::size_t size = 1; size <= LuaHeap::kLargestSmallBlock; ++size) {
        std::size_t block = LuaHeap::block_size(size);
        ASSERT_GE(block, size);
        ASSERT_EQ(block % 16, 0u) << size;
        if (size > 64) {
            ASSERT_LE(block, size + size / 4) << size;
        }
    }
}

TEST(LuaHeap, ResizedBlocksKeepTheirBytesAcrossSmallAndLargeSizes) {
    LuaHeap heap;
    // Each row grows or shrinks one block through sizes that stay in one
    // block size, move to another, leave the regions and come back.
    const std::vector<std::vector<std::size_t>> paths = {
        {8, 12, 16, 17, 250, 300, 8192, 8193, 100000, 300000, 9000, 4000, 24},
        {300000, 8192, 1, 5000, 5120, 5121, 64},
        {40, 80, 160, 320, 640, 1280, 2560, 5120, 10240, 20480},
    };
    for (const auto& path : paths) {
        void* block = nullptr;
        std::size_t size = 0;
        for (std::size_t next : path) {
            void* moved = heap.reallocate(block, size, next);
            ASSERT_NE(moved, nullptr);
            if (block) {
                EXPECT_TRUE(holds(moved, size, std::min(size, next))) << size << " -> " << next;
            }
            fill(moved, next);
            block = moved;
            size = next;
        }
        EXPECT_EQ(heap.reallocate(block, size, 0), nullptr);
    }
}

TEST(LuaHeap, FreedBlocksAreHandedOutAgainAndLiveOnesNeverTwice) {
    LuaHeap heap;
    std::vector<std::pair<void*, std::size_t>> live;
    for (std::size_t i = 0; i < 20000; ++i) {
        std::size_t size = 1 + (i * 7919) % 3000;
        void* block = heap.reallocate(nullptr, 0, size);
        ASSERT_NE(block, nullptr);
        fill(block, size);
        live.emplace_back(block, size);
    }
    const std::size_t regions = heap.region_bytes();
    // Free every other block, then ask for the same sizes again: they fit
    // in the freed blocks, so no new region is taken.
    for (std::size_t i = 0; i < live.size(); i += 2) {
        heap.reallocate(live[i].first, live[i].second, 0);
        live[i].first = heap.reallocate(nullptr, 0, live[i].second);
        fill(live[i].first, live[i].second);
    }
    EXPECT_EQ(heap.region_bytes(), regions);
    for (const auto& [block, size] : live) ASSERT_TRUE(holds(block, size, size)) << size;
}

TEST(LuaHeap, RegionsTouchedInAdvanceServeTheNextBlocksBeforeFreshOnes) {
    LuaHeap heap;
    constexpr std::size_t kRegion = LuaHeap::kRegionBytes;
    EXPECT_EQ(heap.touch_in_advance(2 * kRegion + 1), 3 * kRegion);
    // Asking for less than is held maps nothing more.
    EXPECT_EQ(heap.touch_in_advance(kRegion), 3 * kRegion);
    EXPECT_EQ(heap.region_bytes(), 0u);
    // Blocks filling four regions' worth: three come from the touched
    // regions, the fourth is mapped fresh, and every block keeps its bytes.
    std::vector<void*> blocks;
    constexpr std::size_t kBlock = 4096;
    for (std::size_t i = 0; i < 4 * kRegion / kBlock; ++i) {
        void* block = heap.reallocate(nullptr, 0, kBlock);
        ASSERT_NE(block, nullptr);
        fill(block, kBlock);
        blocks.push_back(block);
    }
    EXPECT_EQ(heap.region_bytes(), 4 * kRegion);
    EXPECT_EQ(heap.touch_in_advance(0), 0u);
    for (void* block : blocks) ASSERT_TRUE(holds(block, kBlock, kBlock));
}

// Past a few regions a thread touches the next ones ahead; the regions it
// hands over must be whole, each given out once, and counted as the heap's.
TEST(LuaHeap, AHeapGrownPastTheTouchingThresholdKeepsEveryBlock) {
    LuaHeap heap;
    constexpr std::size_t kRegion = LuaHeap::kRegionBytes;
    constexpr std::size_t kRegions = LuaHeap::kRegionsBeforeTouchingAhead + 3 * LuaHeap::kRegionsTouchedAhead;
    constexpr std::size_t kBlock = 8192;
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < kRegions * kRegion / kBlock; ++i) {
        void* block = heap.reallocate(nullptr, 0, kBlock);
        ASSERT_NE(block, nullptr);
        fill(block, kBlock);
        blocks.push_back(block);
    }
    EXPECT_EQ(heap.region_bytes(), kRegions * kRegion);
    std::vector<void*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        ASSERT_GE(static_cast<char*>(sorted[i]) - static_cast<char*>(sorted[i - 1]), static_cast<std::ptrdiff_t>(kBlock));
    }
    for (void* block : blocks) ASSERT_TRUE(holds(block, kBlock, kBlock));
    // Blocks freed and asked for again come back from the lists, not from
    // a new region, even with regions touched ahead.
    for (void* block : blocks) heap.reallocate(block, kBlock, 0);
    for (std::size_t i = 0; i < blocks.size(); ++i) ASSERT_NE(heap.reallocate(nullptr, 0, kBlock), nullptr);
    EXPECT_EQ(heap.region_bytes(), kRegions * kRegion);
}

// A closed heap's regions go to the next heap that grows, with the old
// blocks' bytes still in them: the new heap's blocks must be its own, and
// the regions go back to the system only when asked.
TEST(LuaHeap, RegionsOfAClosedHeapServeTheNextOneUntilGivenBack) {
    constexpr std::size_t kRegion = LuaHeap::kRegionBytes;
    constexpr std::size_t kRegions = 3;
    constexpr std::size_t kBlock = 4096;
    LuaHeap::release_spare_regions();
    std::vector<char*> old_regions;
    {
        LuaHeap old_heap;
        for (std::size_t i = 0; i < kRegions * kRegion / kBlock; ++i) {
            void* block = old_heap.reallocate(nullptr, 0, kBlock);
            ASSERT_NE(block, nullptr);
            std::memset(block, 0xA5, kBlock);
            if ((i * kBlock) % kRegion == 0) old_regions.push_back(static_cast<char*>(block));
        }
    }
    auto heap = std::make_unique<LuaHeap>();
    std::vector<std::pair<void*, std::size_t>> blocks;
    std::size_t reused = 0;
    for (std::size_t i = 0; i < kRegions * kRegion / kBlock; ++i) {
        const std::size_t size = 1 + (i * 7919) % kBlock;
        void* block = heap->reallocate(nullptr, 0, size);
        ASSERT_NE(block, nullptr);
        fill(block, size);
        blocks.emplace_back(block, size);
        for (char* region : old_regions) {
            if (static_cast<char*>(block) >= region && static_cast<char*>(block) < region + kRegion) ++reused;
        }
    }
    EXPECT_GT(reused, 0u);
    for (const auto& [block, size] : blocks) ASSERT_TRUE(holds(block, size, size)) << size;
    blocks.clear();
    const std::size_t held = heap->region_bytes();
    EXPECT_GE(held, kRegion);
    // Once the heap is gone all of its regions are spare, until given back.
    heap.reset();
    EXPECT_GE(LuaHeap::release_spare_regions(), held);
    EXPECT_EQ(LuaHeap::release_spare_regions(), 0u);
}

TEST(LuaHeap, AStateRunsOnItAndCountsWhatItHolds) {
    auto vm = LuaVm::create();
    lua_State* L = vm->state();
    const std::size_t before = vm->memory_bytes();
    const char* code = R"(
        local frames = {}
        for i = 1, 20000 do
          local f = { name = "Frame" .. i, shown = i % 2 == 0, points = { i, i * 2 } }
          for k = 1, i % 40 do f["field" .. k] = k end
          frames[i] = f
        end
        for i = 1, #frames, 3 do frames[i] = nil end
        collectgarbage()
        local sum = 0
        for i = 2, 20000 do
          local f = frames[i]
          if f then sum = sum + f.points[2] + (f["field" .. (i % 40)] or 0) end
        end
        result = sum
    )";
    ASSERT_EQ(luaL_dostring(L, code), 0) << lua_tostring(L, -1);
    lua_getglobal(L, "result");
    double expected = 0;
    for (int i = 2; i <= 20000; ++i) {
        if ((i - 1) % 3 == 0) continue;
        expected += i * 2 + i % 40;
    }
    EXPECT_EQ(lua_tonumber(L, -1), expected);
    lua_pop(L, 1);
    ASSERT_EQ(luaL_dostring(L, "result = nil collectgarbage()"), 0);
    // What the state counts is what Lua asked for, not the blocks' sizes.
    EXPECT_EQ(static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0),
              vm->memory_bytes());
    EXPECT_LT(vm->memory_bytes(), before + (1u << 20));
}

}  // namespace
}  // namespace skv::lua
