#include "vm/lua_random.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "bootstrap_test_support.h"
#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {
namespace {

// What the chunk returns as text under pcall, from a chunk named "=test":
// the error's text, or the value.
std::string answer_of(LuaVm& vm, const std::string& chunk) {
    lua_State* L = vm.state();
    const std::string runner = R"lua(
        local ok, answer = pcall(assert(loadstring(..., "=test")))
        return tostring(answer)
    )lua";
    if (!load_text_chunk(L, runner, "=runner")) return "runner does not compile";
    lua_pushlstring(L, chunk.data(), chunk.size());
    ScriptDeadline deadline(vm, std::chrono::milliseconds(5000));
    auto called = protected_call(L, 1, 1);
    if (!called) return called.error().text();
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string shown(text, length);
    lua_pop(L, 1);
    return shown;
}

// The draws that follow a seed: math.random(), math.random(1000000),
// math.random(-5, 5), math.random(1, 2^31 - 1), an interval wider than an
// int (whose size wraps to 0), one of a single number, and math.random().
constexpr const char* kDraws = R"lua(
    math.randomseed(SEED)
    local t = { string.format("%.17g", math.random()), math.random(1000000), math.random(-5, 5),
                math.random(1, 2147483647), math.random(-2147483648, 2147483647), math.random(7, 7),
                string.format("%.17g", math.random()) }
    return table.concat(t, " ")
)lua";

// Every seed gives the sequence that stock Lua 5.1.5 over glibc's rand()
// gives on 64-bit Linux, on every build (Windows' rand() has 32,768 values
// and other sequences). The answers are what that interpreter prints; the
// seed is taken as Lua takes it (an int: 2^40 + 9 is 9, 1e300 and 0 are 1).
TEST(LuaRandom, DrawsLinuxLuasSequenceForEverySeedOnEveryBuild) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"1", "0.84018771715470952 394383 3 1714636916 -2147483648 7 0.33522275571488902"},
        {"0", "0.84018771715470952 394383 3 1714636916 -2147483648 7 0.33522275571488902"},
        {"42", "0.033469948001890418 329965 2 907283242 -2147483648 7 0.63655852416369996"},
        {"7", "0.48690413939156763 867978 1 461085872 -2147483648 7 0.99594825273191012"},
        {"12345", "0.17839530444629273 399678 -4 455528252 -2147483648 7 0.27566549241340976"},
        {"2147483647", "0.49624036182474363 997570 0 1064012771 -2147483648 7 0.99456414440393637"},
        {"-1", "0.11870899569183076 561210 -4 1401405154 -2147483648 7 0.60640059719160222"},
        {"-5", "0.6841511166115064 909125 5 796694349 -2147483648 7 0.66105687695604609"},
        {"4294967299", "0.56138017520372763 224984 -1 953350441 -2147483648 7 0.56355449956075965"},
        {"2^31", "0.62246863433274846 563640 2 337392384 -2147483648 7 0.61183645325332714"},
        {"2^40 + 9", "0.20696544796552763 699516 -3 770686808 -2147483648 7 0.72275280054786839"},
        {"-7.9", "0.47199257392063393 87616 -2 507472550 -2147483648 7 0.9456751011059038"},
        {"1e300", "0.84018771715470952 394383 3 1714636916 -2147483648 7 0.33522275571488902"},
    };
    auto vm = LuaVm::create();
    for (const auto& [seed, expected] : cases) {
        EXPECT_EQ(answer_of(*vm, std::string("SEED = ") + seed + kDraws), expected) << seed;
    }
    // About as many different values as an even generator gives, where
    // Windows' rand() reached 32,689.
    EXPECT_EQ(answer_of(*vm, "math.randomseed(42) local seen, n = {}, 0 for i = 1, 200000 do "
                             "local v = math.random(1, 100000) if not seen[v] then seen[v] = true n = n + 1 end end "
                             "return n"),
              "86503");
}

// A state's generator is its own and starts as glibc's does, as if seeded
// with 1, whatever another state drew; the errors are Lua's own.
TEST(LuaRandom, EachStateDrawsFromItsOwnGeneratorWithLuasErrors) {
    auto first = LuaVm::create();
    EXPECT_EQ(answer_of(*first, "math.random() math.random() return math.random(1000000)"), "783100");
    auto second = LuaVm::create();
    EXPECT_EQ(answer_of(*second, "return math.random(1000000)"), "840188");
    const std::vector<std::pair<const char*, const char*>> errors = {
        {"math.random(0)", "test:1: bad argument #1 to 'random' (interval is empty)"},
        {"math.random(3, 2)", "test:1: bad argument #2 to 'random' (interval is empty)"},
        {"math.random(1, 2, 3)", "test:1: wrong number of arguments"},
        {"math.random('x')", "test:1: bad argument #1 to 'random' (number expected, got string)"},
        {"math.randomseed()", "test:1: bad argument #1 to 'randomseed' (number expected, got no value)"},
    };
    for (const auto& [call, expected] : errors) EXPECT_EQ(answer_of(*second, call), expected) << call;
}

// The game's random and fastrandom are math.random, in every world.
TEST(LuaRandom, TheGamesAliasesDrawTheSameSequence) {
    World world{std::string(bootstrap_source())};
    EXPECT_EQ(testing::run_lua(world, "math.randomseed(42) return random(1, 1000000) .. ' ' .. fastrandom(1, 1000000)"),
              "33470 329965");
}

// The generator itself is glibc's rand(): its first numbers after srand.
TEST(LuaRandom, TheGeneratorIsGlibcsRand) {
    RandGenerator generator;
    EXPECT_EQ(generator.next(), 1804289383);
    EXPECT_EQ(generator.next(), 846930886);
    generator.seed(42);
    EXPECT_EQ(generator.next(), 71876166);
    EXPECT_EQ(generator.next(), 708592740);
    generator.seed(static_cast<std::uint32_t>(-5));
    EXPECT_EQ(generator.next(), 1469203335);
}

}  // namespace
}  // namespace skv::lua
