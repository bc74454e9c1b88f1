/*
 * Tests a cache of compiled Lua chunks that also keeps its entries in a folder on disk. Each run
 * uses a fresh Lua state and the same chunk name, so different ChunkCache objects meet at the same
 * file. The tests let one cache write that file, sometimes replace its bytes, then use the hit and
 * miss counts of a new cache to tell whether the file was used or the source compiled again.
 */
#include "skv/lua/vm/chunk_cache.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace skv::lua {
namespace {

namespace fs = std::filesystem;

class ChunkCacheFolderTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override {
        // The test's name is part of the path, so tests don't share a folder. Removing it first
        // clears what an interrupted run may have left behind.
        folder = fs::temp_directory_path() /
                 ("skv_chunk_cache_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    ChunkCacheFolder kept(std::string version = "1.0.0") const { return {folder, std::move(version)}; }

    // Loads and runs the chunk in a fresh state through the cache; the
    // chunk's first result as text, or the error.
    static std::string run_through(ChunkCache& cache, const std::string& source) {
        // The state lives only for this call, so a second run can't reuse a function loaded by the
        // first. The result is turned into a string before the state closes.
        auto vm = LuaVm::create();
        lua_State* L = vm->state();
        auto loaded = run_named_chunk(L, cache, "@A/a.lua", source);
        if (!loaded) return loaded.error().text();
        auto called = protected_call(L, 0, 1);
        if (!called) return called.error().text();
        return error_text_at(L, -1);
    }

    std::string file_bytes() const {
        std::ifstream in(chunk_cache_file(kept(), "@A/a.lua"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void write_file_bytes(const std::string& bytes) const {
        // The unnamed stream closes at the end of this statement, so the bytes are written out
        // before a cache opens the file.
        std::ofstream(chunk_cache_file(kept(), "@A/a.lua"), std::ios::binary | std::ios::trunc) << bytes;
    }
};

TEST_F(ChunkCacheFolderTest, TheNextCacheLoadsWhatTheFirstKept) {
    const std::string source = "local x = 40\nreturn x + 2\n";
    {
        ChunkCache first(kept());
        EXPECT_EQ(run_through(first, source), "42");
        EXPECT_EQ(first.stats().misses, 1u);
    }
    // A new object starts with nothing in memory: its first run is served from disk and its second
    // from memory. Disk hits also count as hits, hence 2 hits with 1 from disk.
    ChunkCache second(kept());
    EXPECT_EQ(run_through(second, source), "42");
    EXPECT_EQ(run_through(second, source), "42");
    EXPECT_EQ(second.stats().misses, 0u);
    EXPECT_EQ(second.stats().hits, 2u);
    EXPECT_EQ(second.stats().disk_hits, 1u);
}

TEST_F(ChunkCacheFolderTest, CompilesAgainWhatItCannotTrust) {
    const std::string source = "return 'fresh'";
    {
        ChunkCache first(kept());
        ASSERT_EQ(run_through(first, source), "fresh");
    }
    const std::string good = file_bytes();
    // Guards the arithmetic below, which would go out of range on an empty file.
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* what;
        std::string bytes;
        std::string version;
        std::string source;
    };
    std::string flipped = good;
    // Flips one bit and keeps the length, so the damage can be noticed only from the content.
    flipped[flipped.size() - 3] = static_cast<char>(flipped[flipped.size() - 3] ^ 0x40);
    const std::vector<Case> cases = {
        {"a damaged byte of the bytecode", flipped, "1.0.0", source},
        {"a file cut short", good.substr(0, good.size() - 5), "1.0.0", source},
        {"an empty file", "", "1.0.0", source},
        {"another program version", good, "2.0.0", source},
        {"another source", good, "1.0.0", "return 'changed'"},
    };
    for (const Case& c : cases) {
        // Each case writes its own bytes first, because the miss in the case before may have
        // stored a new file.
        write_file_bytes(c.bytes);
        ChunkCache cache(kept(c.version));
        EXPECT_EQ(run_through(cache, c.source), c.source == source ? "fresh" : "changed") << c.what;
        EXPECT_EQ(cache.stats().misses, 1u) << c.what;
        EXPECT_EQ(cache.stats().disk_hits, 0u) << c.what;
    }
}

TEST_F(ChunkCacheFolderTest, RefusesBinaryTextEvenWithAKeptEntry) {
    {
        ChunkCache first(kept());
        ASSERT_EQ(run_through(first, "return 1"), "1");
    }
    // Bytecode handed in as the file's text is refused, whatever the cache holds.
    auto vm = LuaVm::create();
    std::string bytecode = file_bytes();
    // The kept file has its own data around the bytecode; cutting from Lua's signature makes the
    // text start as a binary chunk does.
    bytecode = bytecode.substr(bytecode.find(LUA_SIGNATURE));
    ChunkCache cache(kept());
    auto loaded = run_named_chunk(vm->state(), cache, "@A/a.lua", bytecode);
    ASSERT_FALSE(loaded);
    // The error must name the chunk, so that the refused file can be found.
    EXPECT_NE(loaded.error().text().find("@A/a.lua"), std::string::npos) << loaded.error().text();
}

}  // namespace
}  // namespace skv::lua
