/*
 * Checks the Lua source text written for JSON values. One entry point takes a single event
 * argument and accepts scalars only, while the other also writes arrays and objects as nested
 * tables. The expected strings are compared exactly, so spacing, number form and key order are all
 * part of what is held fixed.
 */
#include "skv/app/agent_tools/json_to_lua.h"

#include <gtest/gtest.h>

#include <limits>

#include "skv/core/json_text_reader.h"

namespace skv {
namespace {

TEST(JsonToLua, WritesScalarsAsLuaLiterals) {
    // Whole numbers lose their fraction (3.0 gives 3), 1e15 is still written out in digits, and
    // 1e16 takes an exponent, as does 0.00001 at the small end. The largest 64-bit unsigned value
    // is rounded to a double. Control and non-ASCII bytes become three-digit decimal escapes; Lua
    // reads up to three digits, so a shorter escape could swallow a digit that follows it.
    const std::pair<std::string, std::string> cases[] = {
        {"42", "42"},
        {"-7", "-7"},
        {"3.0", "3"},
        {"2.5", "2.5"},
        {"1e15", "1000000000000000.0"},
        {"1e16", "1e16"},
        {"0.00001", "1e-5"},
        {"0.0001", "0.0001"},
        {"-0.0001", "-0.0001"},
        {"-2.5e20", "-2.5e20"},
        {"-0.0", "0"},
        {"18446744073709551615", "1.8446744073709552e19"},
        {"null", "nil"},
        {"true", "true"},
        {R"("a\"b\\c\td")", R"("a\"b\\c\009d")"},
        {"\"\xC3\xA9\\n\"", R"("\195\169\010")"},
    };
    for (const auto& [json, lua] : cases) {
        auto written = json_arg_to_lua(parse_json_text(json).value());
        ASSERT_TRUE(written) << json;
        EXPECT_EQ(*written, lua) << json;
    }
    EXPECT_EQ(json_arg_to_lua(parse_json_text("[1]").value()).error(),
              "an event's payload holds strings, numbers, booleans, or nulls");
    // JSON text has no way to write infinity, so the value is built directly.
    EXPECT_EQ(json_arg_to_lua(JsonValue(std::numeric_limits<double>::infinity())).error(), "a number Lua can't hold");
}

TEST(JsonToLua, WritesTablesWithKeysInByteOrder) {
    // Keys are sorted as text before they become numbers: "1", "10", "2", and likewise "+5", "-0",
    // "007" because of the byte order of +, - and 0. A key becomes a number only if it is a whole
    // number that fits a signed 64-bit integer, so 9223372036854775808, one past the maximum,
    // stays a string, as do "1.5" and "1 ".
    const std::pair<std::string, std::string> cases[] = {
        {"[true, null]", "{ true, nil }"},
        {"[]", "{  }"},
        {R"({"b": 1, "a": []})", R"({ ["a"] = {  }, ["b"] = 1 })"},
        {R"({"1": 1, "10": 2, "2": 3})", "{ [1] = 1, [10] = 2, [2] = 3 }"},
        {R"({"+5": 1, "007": 2, "-0": 3})", "{ [5] = 1, [0] = 3, [7] = 2 }"},
        {R"({"9223372036854775808": 1, "-9223372036854775808": 2})",
         R"({ [-9223372036854775808] = 2, ["9223372036854775808"] = 1 })"},
        {R"({"": 1, "1.5": 2, "1 ": 3})", R"({ [""] = 1, ["1 "] = 3, ["1.5"] = 2 })"},
        {"[[1]]", "{ { 1 } }"},
        {R"({"bagSizes": {"0": 20}})", R"({ ["bagSizes"] = { [0] = 20 } })"},
    };
    for (const auto& [json, lua] : cases) {
        auto written = json_to_lua_source(parse_json_text(json).value());
        ASSERT_TRUE(written) << json;
        EXPECT_EQ(*written, lua) << json;
    }
}

}  // namespace
}  // namespace skv
