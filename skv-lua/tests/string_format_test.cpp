#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {
namespace {

// What `return <expression>` gives under pcall, from a chunk named "=test":
// the error's text, or the value as text.
std::string answer_of(LuaVm& vm, const std::string& expression) {
    lua_State* L = vm.state();
    const std::string runner = R"lua(
        local ok, answer = pcall(assert(loadstring("return " .. ..., "=test")))
        return tostring(answer)
    )lua";
    if (!load_text_chunk(L, runner, "=runner")) return "runner does not compile";
    lua_pushlstring(L, expression.data(), expression.size());
    ScriptDeadline deadline(vm, std::chrono::milliseconds(5000));
    auto called = protected_call(L, 1, 1);
    if (!called) return called.error().text();
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string shown(text, length);
    lua_pop(L, 1);
    return shown;
}

// Every state's string.format answers as the stock Lua 5.1.5 interpreter
// does on 64-bit Linux, on every build: the integer conversions take the
// number as 64 bits where Windows' C long would keep 32, and the
// conversions of other kinds and the errors are Lua's own. The answers are
// what that interpreter prints.
TEST(StringFormat, AnswersAsSixtyFourBitLuaOnEveryBuild) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"(string.format("%d", 2^40))", "1099511627776"},
        {R"(string.format("%d", -2^40))", "-1099511627776"},
        {R"(string.format("%i|%5.2d|%+d|% d", 2^53, 42.9, 3, 4))", "9007199254740992|   42|+3| 4"},
        {R"(string.format("%d", 2^63))", "-9223372036854775808"},
        {R"(string.format("%d", -2^64))", "-9223372036854775808"},
        {R"(string.format("%d", 0/0))", "-9223372036854775808"},
        {R"(string.format("%d", 1/0))", "-9223372036854775808"},
        {R"(string.format("%x", 2^40))", "10000000000"},
        {R"(string.format("%x", -1))", "ffffffffffffffff"},
        {R"(string.format("%-8X|", 255))", "FF      |"},
        {R"(string.format("%x|%x|%x", 2^63, 2^64, -2^64))", "8000000000000000|0|8000000000000000"},
        {R"(string.format("%x|%x|%x", 0/0, 1/0, -1/0))", "8000000000000000|0|8000000000000000"},
        {R"(string.format("%u", -1.5))", "18446744073709551615"},
        {R"(string.format("%#o|%o", 8, 2^40))", "010|20000000000000"},
        {R"(string.format("%c%c", 65, 256 + 66))", "AB"},
        {R"(string.format("%g %e %.3f %G %E", 1e20, 12345.678, 1/3, 1e-10, 5))",
         "1e+20 1.234568e+04 0.333 1E-10 5.000000E+00"},
        {R"(string.format("%5.3s|%s|%d", "abcdef", 12.5, "12"))", "  abc|12.5|12"},
        {R"(string.format("%q", "a\0b\r\"\\"))", R"("a\000b\r\"\\")"},
        {R"(#string.format("%s", string.rep("x", 300)))", "300"},
        {R"(string.format("%d%%", 5))", "5%"},
        {R"(string.format("%--d", 1))", "1"},
        {R"(string.format("%y", 1))", "test:1: invalid option '%y' to 'format'"},
        {R"(string.format("%d", "x"))", "test:1: bad argument #2 to 'format' (number expected, got string)"},
        {R"(("%d"):format("x"))", "test:1: bad argument #1 to 'format' (number expected, got string)"},
        {R"(string.format("%d"))", "test:1: bad argument #2 to 'format' (no value)"},
        {R"(string.format("abc%"))", "test:1: bad argument #2 to 'format' (no value)"},
        {R"(string.format("%s", nil))", "test:1: bad argument #2 to 'format' (string expected, got nil)"},
        {R"(string.format())", "test:1: bad argument #1 to 'format' (string expected, got no value)"},
        {R"(string.format("%5.123f", 1))", "test:1: invalid format (width or precision too long)"},
        {R"(string.format("%------d", 1))", "test:1: invalid format (repeated flags)"},
        {R"(setmetatable({}, {__index = string}):format())",
         "test:1: calling 'format' on bad self (string expected, got table)"},
        {R"(select(2, pcall(string.format, "%d", {})))", "bad argument #2 to '?' (number expected, got table)"},
    };
    auto vm = LuaVm::create();
    for (const auto& [expression, expected] : cases) {
        EXPECT_EQ(answer_of(*vm, expression), expected) << expression;
    }
}

// Numbers become text as the stock interpreter on 64-bit Linux writes them,
// on every build: a NaN with its sign ("-nan" for 0/0, as glibc writes it,
// where Windows' printf drops the sign), infinities and exponents as glibc
// writes them, in tostring, concatenation and string.format alike; and text
// is read back as glibc's strtod reads it. The answers are what that
// interpreter prints.
TEST(StringFormat, WritesNumbersAsLinuxLuaDoesOnEveryBuild) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"(tostring(0/0) .. "|" .. tostring(-(0/0)))", "-nan|nan"},
        {R"((0/0) .. "|" .. -(0/0) .. "|" .. (1/0) .. "|" .. (-1/0))", "-nan|nan|inf|-inf"},
        {R"(string.format("%f|%g|%e", 0/0, 0/0, -(0/0)))", "-nan|-nan|nan"},
        {R"(string.format("%5.1f|%-6g|%+f|% f|%05f", 0/0, 0/0, -(0/0), -(0/0), 0/0))", " -nan|-nan  |+nan| nan| -nan"},
        {R"(string.format("%E|%G|%E", 0/0, -(0/0), 1/0))", "-NAN|NAN|INF"},
        {R"(string.format("%f|%+g|%6e", 1/0, 1/0, -1/0))", "inf|+inf|  -inf"},
        {R"(tostring(1e20) .. "|" .. 1e-5 .. "|" .. 2^63 .. "|" .. 0.1)", "1e+20|1e-05|9.2233720368548e+18|0.1"},
        {R"(tostring(tonumber("inf")) .. "|" .. tostring(tonumber("0x1p4")) .. "|" .. tostring(tonumber("  1e3  ")))",
         "inf|16|1000"},
    };
    auto vm = LuaVm::create();
    for (const auto& [expression, expected] : cases) {
        EXPECT_EQ(answer_of(*vm, expression), expected) << expression;
    }
}

}  // namespace
}  // namespace skv::lua
