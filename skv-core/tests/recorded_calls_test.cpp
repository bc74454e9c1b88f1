/*
 * Reads recorded function calls, a map from function to argument key to list of returns, and
 * checks lookups on it. Each accepted save goes through two routes, straight from text and from a
 * parsed value, and both must agree. Refusals differ between the routes only in the position that
 * the text route appends.
 */
#include "skv/core/recorded_calls.h"

#include <gtest/gtest.h>

#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"
#include "skv/core/recorded_calls_json.h"

namespace skv {
namespace {

// The map as plain JSON (function -> argument key -> array of returns), so
// expectations can be written as JSON text.
JsonValue as_json(const RecordedCalls& calls) {
    JsonObject functions;
    for (const auto& [name, arguments] : calls.functions) {
        JsonObject by_key;
        for (const auto& [key, returns] : arguments) by_key.set(key, JsonArray(returns));
        functions.set(name, std::move(by_key));
    }
    return functions;
}

TEST(RecordedCalls, ReadsSavedReturnListsFromValueAndText) {
    struct Case { std::string saved; std::string read; };
    // Functions that are null or have no entries vanish. A count "n" fixes the length, padding
    // with null or cutting to nothing; -1 and 2.5 are no counts, so the highest index decides.
    // Arrays are kept as they are, a bare value becomes a list of one and null an empty list. For
    // a repeated function name the later entry wins.
    const Case cases[] = {
        {"null", "{}"},
        {"{}", "{}"},
        {R"({"F":null,"G":{}})", "{}"},
        {R"({"F":{"":{"1":13,"n":1}}})", R"({"F":{"":[13]}})"},
        {R"({"F":{"":{"n":0,"1":5}}})", R"({"F":{"":[]}})"},
        {R"({"F":{"":{"1":"v","n":3}}})", R"({"F":{"":["v",null,null]}})"},
        {R"({"F":{"":{"2":"v"}}})", R"({"F":{"":[null,"v"]}})"},
        {R"({"F":{"":{"1":"a","3":"c","n":-1}}})", R"({"F":{"":["a",null,"c"]}})"},
        {R"({"F":{"":{"1":"a","n":2.5}}})", R"({"F":{"":["a"]}})"},
        {R"({"F":{"":{"x":1}}})", R"({"F":{"":[]}})"},
        {R"({"F":{"1,2":[1,null,{"a":[]}]}})", R"({"F":{"1,2":[1,null,{"a":[]}]}})"},
        {R"({"F":{"a":"s","b":null,"c":true,"d":2.5}})", R"({"F":{"a":["s"],"b":[],"c":[true],"d":[2.5]}})"},
        {R"({"F":{"":[1]},"F":{"":[2]}})", R"({"F":{"":[2]}})"},
    };
    for (const Case& c : cases) {
        auto expected = parse_json_text(c.read);
        ASSERT_TRUE(expected) << c.read;
        auto from_text = read_json_text<RecordedCalls>(c.saved);
        ASSERT_TRUE(from_text) << c.saved << ": " << from_text.error().text();
        EXPECT_EQ(as_json(*from_text), *expected) << c.saved;
        auto from_value = deserialize_recorded_calls(*parse_json_text(c.saved));
        ASSERT_TRUE(from_value) << c.saved;
        // Compares the maps themselves, not their JSON form, so the two routes cannot drift apart.
        EXPECT_EQ(*from_value, *from_text) << c.saved;
    }
}

TEST(RecordedCalls, RefusesWhatIsNoMap) {
    struct Case { std::string saved; std::string value_error; std::string text_error; };
    // A list is refused before its bracket is consumed, hence column 5 after the five characters
    // of {"F": and column 0 at the very start. A string is read first, so its column is 8, at the
    // closing quote.
    const Case cases[] = {
        {"[]", "invalid type: sequence, expected a map", "invalid type: sequence, expected a map at line 1 column 0"},
        {R"({"F":[]})", "invalid type: sequence, expected a map",
         "invalid type: sequence, expected a map at line 1 column 5"},
        {R"({"F":"x"})", "invalid type: string \"x\", expected a map",
         "invalid type: string \"x\", expected a map at line 1 column 8"},
        {R"({"F":{"":[1})", "", "expected `,` or `]` at line 1 column 12"},
    };
    for (const Case& c : cases) {
        auto from_text = read_json_text<RecordedCalls>(c.saved);
        ASSERT_FALSE(from_text) << c.saved;
        EXPECT_EQ(from_text.error().text(), c.text_error);
        // An empty value error marks text that is not valid JSON. It has to be skipped here, since
        // the next line dereferences the parse result unchecked.
        if (c.value_error.empty()) continue;
        auto from_value = deserialize_recorded_calls(*parse_json_text(c.saved));
        ASSERT_FALSE(from_value) << c.saved;
        EXPECT_EQ(from_value.error().text(), c.value_error);
    }
}

TEST(RecordedCalls, ReturnListsSpendTheNestingBudget) {
    // The 130 brackets sit inside two objects, 132 levels in all. The return list has to count
    // against the same nesting limit as the rest of the text.
    std::string deep = R"({"F":{"":)" + std::string(130, '[') + std::string(130, ']') + "}}";
    auto result = read_json_text<RecordedCalls>(deep);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "recursion limit exceeded");
}

TEST(RecordedCalls, FindsAnswersByExactKey) {
    auto calls = read_json_text<RecordedCalls>(R"({"GetHaste":{"":[12.5]},"UnitLevel":{"player":[80]}})");
    ASSERT_TRUE(calls);
    // A missing answer is a null pointer, so this must hold before the pointer is dereferenced.
    ASSERT_NE(calls->find("GetHaste", ""), nullptr);
    EXPECT_EQ(*calls->find("GetHaste", ""), RecordedReturns{JsonValue(12.5)});
    // Neither argument keys nor function names ignore case: "Player" misses the entry stored for
    // "player".
    EXPECT_EQ(calls->find("UnitLevel", "Player"), nullptr);
    EXPECT_EQ(calls->find("GetMastery", ""), nullptr);
    EXPECT_TRUE(calls->has_function("UnitLevel"));
    EXPECT_FALSE(calls->has_function("unitlevel"));
}

}  // namespace
}  // namespace skv
