/*
 * Turns JSON payload values into Lua literal text and compares the result character by character,
 * since the text is meant to be read back as Lua. Single values go through event_argument_text,
 * whole lists through event_arguments, which also hands on the values beside their joined text. A
 * nested array is refused by both.
 */
#include "skv/app/agent_tools/event_arguments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "skv/core/json_text_reader.h"

namespace skv {
namespace {

TEST(EventArguments, ShowsScalarsAsLuaLiterals) {
    // Bytes outside printable ASCII become three-digit decimal escapes, so C3 A9 is written
    // \195\169 and a tab \009.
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
        auto written = event_argument_text(parse_json_text(json).value());
        ASSERT_TRUE(written) << json;
        EXPECT_EQ(*written, lua) << json;
    }
    EXPECT_EQ(event_argument_text(parse_json_text("[1]").value()).error(),
              "an event's payload holds strings, numbers, booleans, or nulls");
    // JSON has no spelling for infinity, so the value is built directly instead of parsed.
    EXPECT_EQ(event_argument_text(JsonValue(std::numeric_limits<double>::infinity())).error(),
              "a number Lua can't hold");
}

TEST(EventArguments, HandsTheValuesOnWithTheirText) {
    auto arguments = event_arguments(parse_json_text(R"(["s", -0.0, 2.5, true, null])").value().as_array());
    ASSERT_TRUE(arguments);
    EXPECT_EQ(arguments->text, R"("s", 0, 2.5, true, nil)");
    ASSERT_EQ(arguments->values.size(), 5u);
    // -0.0 == 0.0 holds in C++, so the sign bit is what shows that the value was normalised along
    // with its text.
    EXPECT_FALSE(std::signbit(arguments->values[1].as_number()));
    EXPECT_EQ(arguments->values[2].as_number(), 2.5);
    EXPECT_TRUE(arguments->values[4].is_null());
    EXPECT_FALSE(event_arguments(parse_json_text("[1, [2]]").value().as_array()));
}

}  // namespace
}  // namespace skv
