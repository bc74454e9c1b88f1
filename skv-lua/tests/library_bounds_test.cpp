#include <gtest/gtest.h>

#include <chrono>

#include "bootstrap_test_support.h"

// One line of addon code, with any arguments, must neither end the process
// nor run past its time limit inside C: the library functions the sandbox
// hands to addons and the host functions every addon can reach as globals.

namespace skv::lua {
namespace {

using testing::Case;
using testing::run_lua;

constexpr const char* kShow = R"(
function SHOW(...)
  local parts = {}
  for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
  return table.concat(parts, "|")
end
)";

class LibraryBounds : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(run_lua(world, kShow), "nil"); }
    // What pcall gives for the statements of `body`, joined by "|".
    std::string outcome(const std::string& body) {
        ScriptDeadline deadline(world.vm(), std::chrono::seconds(20));
        return run_lua(world, "return SHOW(pcall(function() " + body + " end))");
    }
    World world{std::string(bootstrap_source())};
};

TEST_F(LibraryBounds, LibraryFunctionsAnswerAnyRange) {
    const std::vector<Case> cases = {
        // Lua 5.1's unpack counted these in an int that wraps, and pushed
        // past the stack.
        {"return unpack({}, -2^31, 2^31 - 2)", "false|console:1: too many results to unpack"},
        {"return unpack({}, -2^31 + 1, 2^31 - 1)", "false|console:1: too many results to unpack"},
        {"return unpack({}, 1, 2^31 - 1)", "false|console:1: too many results to unpack"},
        {"return select('#', securecall(unpack, {}, -2^31, 2^31 - 2))", "true|0"},
        {"return select('#', unpack({}, 1, 7000))", "true|7000"},
        {"return unpack({1, 2, 3}, -1, 2)", "true|nil|nil|1|2"},
        {"return unpack({1, 2, 3}, 3, 1)", "true"},
        {"return unpack({1, 2, 3})", "true|1|2|3"},
        // Lua 5.1's insert shifted every index from the position up, two
        // billion of them here, inside C.
        {"local t = {1, 2} table.insert(t, -2^31, 'v') return t[-2^31], t[1], t[2], t[3]", "true|v|nil|1|2"},
        {"local t = {[-5] = 'a', [-4] = 'b', 1} tinsert(t, -1e6, 'v') return t[-1e6], t[-5], t[-4], t[-3], t[1], t[2]",
         "true|v|nil|a|b|nil|1"},
        {"local t = {[-5] = 'a', [-4] = 'b', 1} tinsert(t, -10, 'v') return t[-10], t[-5], t[-4], t[-3], t[1], t[2]",
         "true|v|nil|a|b|nil|1"},
        {"local t = {1, 2, 3} table.insert(t, 2, 'v') table.insert(t, 'w') return table.concat(t, ',')",
         "true|1,v,2,3,w"},
        {"local t = {} table.insert(t, 2^31 - 1, 'v') return t[2^31 - 1], #t", "true|v|0"},
        {"return table.insert({}, 1, 2, 3)", "false|console:1: wrong number of arguments to 'insert'"},
        // The others already held; each stays a one-line repro.
        {"return select(-2^31, 1, 2)", "false|console:1: bad argument #1 to 'select' (index out of range)"},
        {"return select(2^31, 1, 2)", "false|console:1: bad argument #1 to 'select' (index out of range)"},
        {"return select('#', string.byte(('a'):rep(10), -2^31, 2^31 - 1))", "true|10"},
        {"return string.sub('abc', -2^31, 2^31 - 1), strsub('abc', 2^31 - 1, -2^31)", "true|abc|"},
        {"return string.char(string.byte('hi', -2^31, 2^31 - 1))", "true|hi"},
        {"return #string.format('%99.99f', -1e308)", "true|410"},
        {"return string.format('%100d', 1)", "false|console:1: invalid format (width or precision too long)"},
        {"return table.concat({}, ',', -2^31, 2^31 - 1)",
         "false|console:1: invalid value (nil) at index -2147483648 in table for 'concat'"},
        {"return table.concat({'a'}, ',', 2, 2^31 - 1)", "false|console:1: invalid value (nil) at index 2 in table for 'concat'"},
        {"return strrep('ab', -2^31), #string.rep('ab', 3)", "true||6"},
        {"return math.ldexp(1, 2^31), math.floor(-2^31), math.fmod(1, 0) ~= math.fmod(1, 0)", "true|0|-2147483648|true"},
        {"return type(math.random(-2^31, 2^31 - 1))", "true|number"},
        {"return select('#', table.remove({}, -2^31)), table.remove({1}, 2^31 - 1)", "true|0"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.expression), c.expected) << c.expression;
}

TEST_F(LibraryBounds, HostFunctionsRefuseLevelsOffTheStack) {
    const std::string out_of_range = "false|bad argument #1 (level out of range)";
    const std::vector<Case> cases = {
        // A level below 0 reads as a lost tail call, and a walk from there
        // to the stack met two billion of them.
        {"return __host_error_traceback(-2^31)", out_of_range},
        {"return __host_error_traceback(-1e7, 'x')", out_of_range},
        {"return __host_error_traceback(2^31 - 1)", out_of_range},
        {"return __host_error_traceback(0 / 0)", out_of_range},
        {"return __host_stack_sources(-2^31)", out_of_range},
        {"return __host_stack_sources(2^31 - 1)", out_of_range},
        {"return __host_caller_site(-2^31, false, '')", out_of_range},
        {"return __host_caller_site(2^31 - 1, false, '')", "true|none"},
        {"return __host_stack_height(-2^31) > 0, __host_stack_height(2^31 - 1)", "true|true|0"},
        {"return #__host_debug_stack(nil, -2^31, -2^31, 2^31, 2^31, '')", "true|0"},
        {"return type(__host_error_traceback(1))", "true|string"},
        // Kept for the life of the process, outside the Lua memory cap.
        {"return __host_line_list(string.rep('\\n', 17 * 2^20))",
         "false|__host_line_list keeps at most 64 lists of 16 MB in all; this one would pass that."},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.expression), c.expected) << c.expression;
}

// Every host function, called with the arguments a careless addon passes,
// answers or raises an ordinary error, and none of them runs long.
TEST_F(LibraryBounds, EveryHostFunctionAnswersHostileArguments) {
    const std::string sweep = R"(
        local names = {}
        for name, value in pairs(_G) do
          if type(name) == "string" and name:sub(1, 7) == "__host_" and type(value) == "function" then
            names[#names + 1] = name
          end
        end
        table.sort(names)
        local patterns = {
          { -2^31 }, { 2^31 - 1 }, { -1e7 }, { 0 / 0 }, { 1 / 0 }, { -2^31, -2^31, -2^31, -2^31, -2^31, "" },
          { "x", -2^31, 2^31 }, { string.rep("a", 2^20) }, { {} }, { nil, -2^31 }, { {}, -2^31, 2^31 },
        }
        for _, name in ipairs(names) do
          for _, args in ipairs(patterns) do pcall(_G[name], unpack(args, 1, 6)) end
        end
        return #names > 100
    )";
    EXPECT_EQ(outcome(sweep), "true|true");
}

// The traceback is counted up to the stack's top once: it reads as Lua's own
// at any depth, where its walk level by level cost the square of the depth
// (a third of a second at 10,000 levels).
TEST_F(LibraryBounds, ATracebackOfADeepStackReadsAsLuasOwn) {
    lua_State* L = world.state();
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, "debug");
    lua_getfield(L, -1, "traceback");
    lua_setglobal(L, "STOCK_TRACEBACK");
    lua_pop(L, 2);
    for (int depth : {1, 11, 12, 13, 22, 23, 5000}) {
        const std::string code = "local function f(n) if n == 0 then return __host_error_traceback(1) == "
                                 "STOCK_TRACEBACK('', 1) end return (f(n - 1)) end return f(" +
                                 std::to_string(depth) + ")";
        EXPECT_EQ(outcome(code), "true|true") << depth;
    }
}

}  // namespace
}  // namespace skv::lua
