#include "skv/lua/vm/lua_vm.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "skv/lua/vm/chunk_cache.h"
#include "skv/lua/vm/host_function.h"
#include "skv/lua/world/bootstrap.h"

namespace skv::lua {
namespace {

// Runs Lua text in protected mode under a deadline and returns the error
// text, or "ok".
std::string run(LuaVm& vm, const std::string& code, std::chrono::milliseconds budget = std::chrono::seconds(5)) {
    lua_State* L = vm.state();
    auto loaded = load_text_chunk(L, code, "=test");
    if (!loaded) return loaded.error().text();
    ScriptDeadline deadline(vm, budget);
    auto called = protected_call(L, 0, 0);
    return called ? "ok" : called.error().text();
}

TEST(LuaVm, HostFunctionsReturnValuesAndRaiseTheirErrors) {
    auto vm = LuaVm::create();
    lua_State* L = vm->state();
    register_host_function(L, "__host_add", [](lua_State* L) -> HostResult {
        lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
        return 1;
    });
    register_host_function(L, "__host_fail", [](lua_State*) -> HostResult {
        return unexpected(std::string("Frame 'Foo' does not exist."));
    });
    register_host_function(L, "__host_throw", [](lua_State*) -> HostResult { throw std::runtime_error("boom"); });
    EXPECT_EQ(run(*vm, "assert(__host_add(2, 3) == 5)"), "ok");
    EXPECT_EQ(run(*vm, "__host_fail()"), "Frame 'Foo' does not exist.");
    EXPECT_EQ(run(*vm, "local ok, e = pcall(__host_throw) assert(not ok and e == 'boom')"), "ok");
}

// The state's own type answers as Lua 5.1's does for every kind of value,
// a light userdata among them, and refuses a call without one.
TEST(LuaVm, TypeNamesEveryKindOfValue) {
    auto vm = LuaVm::create();
    lua_State* L = vm->state();
    lua_pushlightuserdata(L, vm.get());
    lua_setglobal(L, "light");
    EXPECT_EQ(run(*vm, R"lua(
local seen = {}
for _, v in ipairs({ true, 1, "s", {}, print, newproxy(false), coroutine.create(function() end) }) do seen[#seen + 1] = type(v) end
seen[#seen + 1] = type(nil)
seen[#seen + 1] = type(light)
local text = table.concat(seen, " ")
assert(text == "boolean number string table function userdata thread nil userdata", text)
local ok, err = pcall(type)
assert(not ok and err:find("bad argument #1 to '?' (value expected)", 1, true), err)
)lua"),
              "ok");
}

// The budget counts the processor time of the thread that runs the script:
// time it spends off the processor (a busy machine gives it to other
// programs; here it sleeps) leaves the budget as it was.
TEST(LuaVm, ItsBudgetCountsTheThreadsProcessorTimeNotTheWallClock) {
    auto vm = LuaVm::create();
    register_host_function(vm->state(), "__host_sleep_ms", [](lua_State* L) -> HostResult {
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(lua_tonumber(L, 1))));
        return 0;
    });
    EXPECT_EQ(run(*vm, "__host_sleep_ms(300) local n = 0 for i = 1, 200000 do n = n + i end",
                  std::chrono::milliseconds(200)),
              "ok");
}

TEST(LuaVm, StopsARunawayLoopAtItsDeadline) {
    auto vm = LuaVm::create();
    auto start = std::chrono::steady_clock::now();
    std::string error = run(*vm, "local n = 0\nwhile true do n = n + 1 end", std::chrono::milliseconds(50));
    // The message names the file and line where the loop was stopped.
    EXPECT_EQ(error, "test:2: Script ran past its time limit and was stopped (an endless loop?).");
    // The budget is processor time, which a busy machine stretches on the
    // wall clock; an unstopped loop would never end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Coroutines made during the run inherit the watchdog.
    error = run(*vm, "coroutine.wrap(function() while true do end end)()", std::chrono::milliseconds(50));
    EXPECT_NE(error.find("time limit"), std::string::npos) << error;
    // Catching the error does not let the loop go on.
    error = run(*vm, "while true do pcall(function() while true do end end) end", std::chrono::milliseconds(50));
    EXPECT_NE(error.find("time limit"), std::string::npos) << error;
    error = run(*vm, "local co = coroutine.create(function() while true do end end) "
                     "while true do coroutine.resume(co) co = coroutine.create(function() while true do end end) end",
                std::chrono::milliseconds(50));
    EXPECT_NE(error.find("time limit"), std::string::npos) << error;
    // Without a deadline the same state runs normally again.
    EXPECT_EQ(run(*vm, "local n = 0 for i = 1, 100000 do n = n + i end"), "ok");
}

TEST(LuaVm, CapsMemoryOnlyWhileLuaCodeRuns) {
    auto vm = LuaVm::create();
    vm->set_memory_limit(vm->memory_bytes() + (4u << 20));
    std::string error = run(*vm, "local t = {} for i = 1, 1e8 do t[i] = ('x'):rep(64) .. i end");
    EXPECT_NE(error.find("memory limit"), std::string::npos) << error;
    lua_gc(vm->state(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(run(*vm, "local s = ('y'):rep(1000)"), "ok");
    // A native body's own pushes are never refused.
    register_host_function(vm->state(), "__host_big", [](lua_State* L) -> HostResult {
        std::string big(8u << 20, 'z');
        lua_pushlstring(L, big.data(), big.size());
        return 1;
    });
    EXPECT_EQ(run(*vm, "local s = __host_big() assert(#s == 8 * 1024 * 1024)"), "ok");
}

TEST(LuaVm, RefusesPrecompiledChunksFromOutside) {
    auto vm = LuaVm::create();
    auto result = load_text_chunk(vm->state(), std::string("\x1BLua\x51", 5), "@Evil/evil.lua");
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().text().find("@Evil/evil.lua"), std::string::npos);
    EXPECT_EQ(run(*vm, "assert(loadstring('return 1'))"), "ok");
}

// A source whose hash the caller knows (the program's bootstrap) is found
// by it; a hash of other text never stands for the source.
TEST(ChunkCache, TakesASourceHashGivenWithIt) {
    ChunkCache cache;
    const std::string source = "return 'given'";
    const std::uint64_t hash = content_hash(source);
    for (int state = 0; state < 2; ++state) {
        auto vm = LuaVm::create();
        ASSERT_TRUE(run_named_chunk(vm->state(), cache, "@A/a.lua", source, hash));
        ASSERT_TRUE(protected_call(vm->state(), 0, 1));
        EXPECT_STREQ(lua_tostring(vm->state(), -1), "given");
    }
    EXPECT_EQ(cache.stats().misses, 1u);
    EXPECT_EQ(cache.stats().hits, 1u);
    auto vm = LuaVm::create();
    ASSERT_TRUE(run_named_chunk(vm->state(), cache, "@A/a.lua", "return 'other'", content_hash("return 'other'")));
    ASSERT_TRUE(protected_call(vm->state(), 0, 1));
    EXPECT_STREQ(lua_tostring(vm->state(), -1), "other");
    EXPECT_EQ(cache.stats().misses, 2u);
    EXPECT_EQ(bootstrap_source_hash(), content_hash(bootstrap_source()));
}

TEST(ChunkCache, CompilesOnceAndKeepsLineNumbers) {
    ChunkCache cache;
    const std::string source = "local x = 1\nerror('line two')\n";
    for (int state = 0; state < 3; ++state) {
        auto vm = LuaVm::create();
        ASSERT_TRUE(run_named_chunk(vm->state(), cache, "@A/a.lua", source));
        auto called = protected_call(vm->state(), 0, 0);
        ASSERT_FALSE(called);
        EXPECT_EQ(called.error().text(), "A/a.lua:2: line two");
    }
    EXPECT_EQ(cache.stats().misses, 1u);
    EXPECT_EQ(cache.stats().hits, 2u);

    auto vm = LuaVm::create();
    ASSERT_TRUE(run_named_chunk(vm->state(), cache, "@A/a.lua", "return 2"));
    EXPECT_EQ(cache.stats().misses, 2u);
    auto broken = run_named_chunk(vm->state(), cache, "@A/b.lua", "local = 3");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().text().rfind("syntax error: A/b.lua:1:", 0), 0u) << broken.error().text();
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_FALSE(run_named_chunk(vm->state(), cache, "@A/c.lua", "\x1B"));
}

TEST(ChunkCache, SourceHashChangesWithTheSource) {
    EXPECT_NE(source_hash(""), source_hash("a"));
    EXPECT_NE(source_hash("abcdefg"), source_hash("abcdefh"));
    EXPECT_EQ(source_hash("same text"), source_hash("same text"));
}

// The kept files of earlier starts are found by these values, which name
// them: a hash that changed would leave every one of them behind. The
// lengths reach every way the text's end meets its 8-byte words.
TEST(ChunkCache, SourceHashKeepsItsValues) {
    const std::string_view text = "local addonName, ns = ...\n";
    struct Case {
        std::size_t length;
        std::uint64_t hash;
    };
    for (const Case& c : std::vector<Case>{{0, 0x30406ea523c53defULL},
                                           {1, 0x0ed2721627ec76a0ULL},
                                           {7, 0x7744efbdcf2613f1ULL},
                                           {8, 0x5bfa0e701dcbb3afULL},
                                           {9, 0x01a268659c9a5064ULL},
                                           {15, 0x93b48baf02f99f65ULL},
                                           {16, 0x5ebd0f5152b61395ULL},
                                           {26, 0x27608af95e3c4a69ULL}}) {
        EXPECT_EQ(source_hash(text.substr(0, c.length)), c.hash) << c.length;
    }
}

// Every prefix of a text and every one-bit change of it hash apart: the
// lengths cross the four lanes' 32-byte stripes and each tail the stripes
// leave (words, a half word, bytes).
TEST(ChunkCache, ContentHashTellsTextsApart) {
    std::string text;
    for (int i = 0; i < 100; ++i) text.push_back(static_cast<char>('!' + (i * 7) % 90));
    std::set<std::uint64_t> prefixes;
    for (std::size_t length = 0; length <= text.size(); ++length) {
        prefixes.insert(content_hash(std::string_view(text).substr(0, length)));
    }
    EXPECT_EQ(prefixes.size(), text.size() + 1);
    const std::uint64_t whole = content_hash(text);
    EXPECT_EQ(content_hash(std::string(text)), whole);
    for (std::size_t at = 0; at < text.size(); ++at) {
        for (int bit : {0, 7}) {
            std::string changed = text;
            changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
            EXPECT_NE(content_hash(changed), whole) << at << " bit " << bit;
        }
    }
}

}  // namespace
}  // namespace skv::lua
