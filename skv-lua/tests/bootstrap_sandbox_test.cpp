/*
 * Runs small Lua snippets in a World built from the bootstrap source and compares the text that
 * comes back with the expected string. evaluate() takes an expression and run_lua() a whole chunk,
 * with an optional chunk name that shows up in reported locations. A raised error comes back as
 * text starting with "error: ", so failures are compared in the same way as results. Statements
 * within a test share one world, so their order counts.
 */
#include <gtest/gtest.h>

#include "bootstrap_test_support.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::evaluate;
using testing::run_lua;

// gtest builds a new fixture for each TEST_F, so a clock or month set in one test can't reach the
// next.
class BootstrapSandbox : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};
};

TEST_F(BootstrapSandbox, ClockStartsAtOneThousandAndFollowsTheTick) {
    EXPECT_EQ(evaluate(world, "GetTime()"), "1000");
    run_lua(world, "__SKV_TickSimulation(0.5)");
    EXPECT_EQ(evaluate(world, "GetTime()"), "1000.5");
    EXPECT_EQ(evaluate(world, "GetTickTime()"), "0.5");
}

TEST_F(BootstrapSandbox, UnsafeLibrariesAreGone) {
    for (const char* name : {"os", "io", "debug", "package", "require", "module", "loadfile", "dofile", "string.dump"}) {
        EXPECT_EQ(evaluate(world, name), "nil") << name;
    }
    EXPECT_EQ(evaluate(world, "type(date) .. type(time) .. type(difftime)"), "functionfunctionfunction");
}

TEST_F(BootstrapSandbox, RefusesBinaryChunks) {
    EXPECT_EQ(run_lua(world, "local f, e = loadstring('\\27Lua') return tostring(f) .. '|' .. e"),
              "nil|binary chunks are not allowed");
    // The escape byte that opens a binary chunk comes alone in the first piece, so the refusal has
    // to hold across reader calls, not just for a whole string.
    EXPECT_EQ(run_lua(world, R"(
        local pieces = { "\27", "Lua", nil }
        local i = 0
        local f, e = load(function() i = i + 1 return pieces[i] end)
        return tostring(f) .. "|" .. e)"),
              "nil|binary chunks are not allowed");
    EXPECT_EQ(run_lua(world, R"(
        local pieces = { "return ", "41 + 1" }
        local i = 0
        return load(function() i = i + 1 return pieces[i] end)())"),
              "42");
}

TEST_F(BootstrapSandbox, CalendarMonthArithmetic) {
    // Weekdays count from Sunday = 1: 1 February 2024 was a Thursday, so 5. 1900 divides by 100
    // but not by 400 and has 28 days. Month 13 of 2024 carries into 1/2025, and offset -1 from
    // January goes back into the year before.
    std::vector<Case> cases = {
        {"(function() C_Calendar.SetAbsMonth(2, 2024) local m = C_Calendar.GetMonthInfo() return m.numDays .. ' ' .. m.firstWeekday end)()",
         "29 5"},
        {"(function() C_Calendar.SetAbsMonth(2, 1900) return C_Calendar.GetMonthInfo().numDays end)()", "28"},
        {"(function() C_Calendar.SetAbsMonth(2, 2000) return C_Calendar.GetMonthInfo().numDays end)()", "29"},
        {"(function() C_Calendar.SetAbsMonth(13, 2024) local m = C_Calendar.GetMonthInfo() return m.month .. '/' .. m.year end)()",
         "1/2025"},
        {"(function() C_Calendar.SetAbsMonth(1, 2025) local m = C_Calendar.GetMonthInfo(-1) return m.month .. '/' .. m.year end)()",
         "12/2024"},
    };
    for (const auto& c : cases) EXPECT_EQ(evaluate(world, c.expression), c.expected) << c.expression;
}

TEST_F(BootstrapSandbox, FormatsValuesOnOneLine) {
    // The fourth nested table prints as { ... }. A table with _type and _dagId prints as type(id),
    // without its other fields. For 50 entries gsub counts 40 separators, so the output stops
    // after 40 entries and ends in a 7-character tail.
    std::vector<Case> cases = {
        {"__SKV_FormatValue({})", "{  }"},
        {"__SKV_FormatValue('a\"b')", "\"a\\\"b\""},
        {"__SKV_FormatValue({ { { { 1 } } } })", "{ 1 = { 1 = { 1 = { ... } } } }"},
        {"__SKV_FormatValue({ _type = 'Button', _dagId = 'B1', hidden = 1 })", "Button(B1)"},
        {"select(2, __SKV_FormatValue((function() local t = {} for i = 1, 50 do t[i] = i end return t end)()):gsub(' = ', ''))",
         "40"},
        {"__SKV_FormatValue((function() local t = {} for i = 1, 50 do t[i] = i end return t end)()):sub(-7)", ", ... }"},
    };
    for (const auto& c : cases) EXPECT_EQ(evaluate(world, c.expression), c.expected) << c.expression;
}

TEST_F(BootstrapSandbox, NamesBlizzardAddons) {
    EXPECT_EQ(evaluate(world, "__SKV_IsBlizzardAddon('Blizzard_UnitFrame')"), "true");
    EXPECT_EQ(evaluate(world, "__SKV_IsBlizzardAddon('middleclass')"), "true");
    EXPECT_EQ(evaluate(world, "__SKV_IsBlizzardAddon('blizzard_UnitFrame')"), "false");
}

TEST_F(BootstrapSandbox, CallerLocationSkipsOwnCodeAndUsesTheTailSite) {
    // A console line is a caller; a host snippet is own code.
    run_lua(world, "function ProbeLocation() return (__SKV_CallerLocation('fb')) end");
    EXPECT_EQ(run_lua(world, "\n\nlocal where = ProbeLocation()\nreturn where", "@A/Core.lua"), "A/Core.lua:3");
    // With no addon code on the stack, the fallback argument comes back.
    EXPECT_EQ(run_lua(world, "return (ProbeLocation())", "=host.cpp:10:2"), "fb");
}

}  // namespace
}  // namespace skv::lua

namespace skv::lua {
namespace {

// Stand-ins for the host's encoding callbacks, defined before the bootstrap
// runs, as the VM set-up registers the real ones.
constexpr const char* kEncodingHosts = R"(
function __host_encoding_encode_hex(s) return true, "hex:" .. s end
function __host_encoding_decode_hex(s) if s == "bad" then return true, nil end return false, "corrupt " .. s end
function __host_encoding_serialize_json(v, ignore) return true, tostring(ignore) end
)";

TEST(BootstrapEncoding, WrappersCheckArgumentsAndRaiseAtTheAddonLine) {
    World world{std::string(kEncodingHosts) + std::string(bootstrap_source())};
    // The stubs return a success flag, then a result or a message. 'bad' gives true and nil, which
    // becomes no return value at all, so select('#') is 0; 'zz' gives false, and the message is
    // raised at the caller's line. ignoreSerializationErrors has to be true itself: 1 is truthy in
    // Lua, yet the host gets false.
    std::vector<testing::Case> cases = {
        {"return C_EncodingUtil.EncodeHex(12)", "hex:12"},
        {"C_EncodingUtil.EncodeHex({})", "error: A/x.lua:1: bad argument #1 to 'EncodeHex' (string expected, got table)"},
        {"return select('#', C_EncodingUtil.DecodeHex('bad'))", "0"},
        {"C_EncodingUtil.DecodeHex('zz')", "error: A/x.lua:1: corrupt zz"},
        {"return C_EncodingUtil.SerializeJSON({}, { ignoreSerializationErrors = true })", "true"},
        {"return C_EncodingUtil.SerializeJSON({}, { ignoreSerializationErrors = 1 })", "false"},
    };
    for (const auto& c : cases) EXPECT_EQ(testing::run_lua(world, c.expression, "@A/x.lua"), c.expected) << c.expression;
}

TEST(BootstrapHardening, AdvanceTimeRefusesEndlessAmountsAndLoadRefusesNonTextPieces) {
    World world{std::string(bootstrap_source())};
    EXPECT_EQ(testing::run_lua(world, "C_SKV.AdvanceTime(math.huge)", "@A/x.lua"),
              "error: A/x.lua:1: Usage: C_SKV.AdvanceTime(seconds [, step]): seconds 0 or more, step above 0");
    // 0 / 0 is NaN, for which every ordered comparison is false, so a test for seconds < 0 alone
    // would let it pass.
    EXPECT_EQ(testing::run_lua(world, "C_SKV.AdvanceTime(0 / 0)", "@A/x.lua"),
              "error: A/x.lua:1: Usage: C_SKV.AdvanceTime(seconds [, step]): seconds 0 or more, step above 0");
    EXPECT_EQ(testing::run_lua(world, "return select(2, load(function() return {} end))"),
              "reader function must return a string");
}

}  // namespace
}  // namespace skv::lua
