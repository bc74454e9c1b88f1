/*
 * Parses short JSON texts and feeds the values to the key binding readers, first the payload with
 * its map of characters, then a single character's record. Successful reads are compared field by
 * field, refusals by their exact message. Both levels take an object or a positional array, which
 * is why "[]" is valid for a record but not for a map.
 */
#include "skv/core/recorded_bindings.h"

#include <gtest/gtest.h>

#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"
#include "skv/core/recorded_bindings_json.h"

namespace skv {
namespace {

// Malformed test text records a failure and yields JSON null, so the caller carries on and may
// report a second mismatch.
JsonValue json(std::string_view text) {
    auto value = parse_json_text(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : JsonValue();
}

template <class T>
std::string outcome(const JsonResult<T>& result) {
    return result ? "ok" : result.error().text();
}

TEST(KeyBindingsPayload, ReadsCharactersMap) {
    // Four spellings of nothing: no member, no array element, a null member and a null first
    // element. All must give an empty map.
    for (const char* text : {"{}", "[]", R"({"characters":null})", "[null]"}) {
        auto payload = deserialize_key_bindings_payload(json(text));
        ASSERT_TRUE(payload) << text;
        EXPECT_TRUE(payload->characters.empty()) << text;
    }
    // "Bo-Stone" is an empty positional array and so gets the defaults throughout. The unknown
    // member "future" is skipped without an error.
    auto payload = deserialize_key_bindings_payload(json(
        R"({"characters":{"Ana-Stone":{"bindingSet":2,"recorded":-1,"bindings":{"JUMP":["SPACE","MOUSEWHEELUP"]}},
                          "Bo-Stone":[]},"future":1})"));
    ASSERT_TRUE(payload) << payload.error().text();
    ASSERT_EQ(payload->characters.size(), 2u);
    const RecordedBindings& ana = payload->characters.at("Ana-Stone");
    EXPECT_EQ(ana.binding_set, 2);
    EXPECT_EQ(ana.recorded, -1);
    EXPECT_EQ(ana.bindings.at("JUMP"), (std::vector<std::string>{"SPACE", "MOUSEWHEELUP"}));
    EXPECT_EQ(payload->characters.at("Bo-Stone"), RecordedBindings{});

    struct Case { std::string text; std::string error; };
    // One bad record refuses the whole payload: A-R is fine, but 256 in B-R exceeds the 8-bit
    // limit of 255. The payload has a single position, so an array of two is too long.
    const Case cases[] = {
        {R"({"characters":[]})", "invalid type: sequence, expected a map"},
        {R"({"characters":{"A-R":{},"B-R":{"bindingSet":256}}})", "invalid value: integer `256`, expected u8"},
        {"[null,null]", "invalid length 2, expected fewer elements in array"},
        {"true", "invalid type: boolean `true`, expected struct KeyBindingsPayload"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(deserialize_key_bindings_payload(json(c.text))), c.error) << c.text;
}

TEST(RecordedBindings, ReadsMembersByKind) {
    struct Case { std::string text; std::string error; std::uint8_t set; std::optional<std::int64_t> recorded; };
    // A missing bindingSet becomes 1, while a null one is refused; recorded and bindings do accept
    // null. 9223372036854775808 is one past the signed 64-bit maximum. Positional form starts with
    // bindingSet, so "[2]" sets it, and a fourth element is one too many.
    const Case cases[] = {
        {"{}", "ok", 1, std::nullopt},
        {"[]", "ok", 1, std::nullopt},
        {"[2]", "ok", 2, std::nullopt},
        {R"({"bindingSet":0})", "ok", 0, std::nullopt},
        {R"({"bindingSet":255,"recorded":null})", "ok", 255, std::nullopt},
        {R"({"recorded":-1,"later":{"x":[1]}})", "ok", 1, -1},
        {R"({"bindings":null})", "ok", 1, std::nullopt},
        {R"({"bindingSet":256})", "invalid value: integer `256`, expected u8", 0, std::nullopt},
        {R"({"bindingSet":-1})", "invalid value: integer `-1`, expected u8", 0, std::nullopt},
        {R"({"bindingSet":1.5})", "invalid type: floating point `1.5`, expected u8", 0, std::nullopt},
        {R"({"bindingSet":null})", "invalid type: null, expected u8", 0, std::nullopt},
        {R"({"recorded":1.5})", "invalid type: floating point `1.5`, expected i64", 0, std::nullopt},
        {R"({"recorded":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64", 0,
         std::nullopt},
        {R"({"bindings":[]})", "invalid type: sequence, expected a map", 0, std::nullopt},
        {R"({"bindings":{"JUMP":null}})", "invalid type: null, expected a sequence", 0, std::nullopt},
        {R"({"bindings":{"JUMP":"SPACE"}})", "invalid type: string \"SPACE\", expected a sequence", 0, std::nullopt},
        {R"({"bindings":{"JUMP":[1]}})", "invalid type: integer `1`, expected a string", 0, std::nullopt},
        {"[1,null,{},4]", "invalid length 4, expected fewer elements in array", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        auto bindings = deserialize_recorded_bindings(json(c.text));
        ASSERT_EQ(outcome(bindings), c.error) << c.text;
        // The outcome already matched the expected error, and there is no record to look into. The
        // set and recorded columns of such rows are placeholders.
        if (!bindings) continue;
        EXPECT_EQ(bindings->binding_set, c.set) << c.text;
        EXPECT_EQ(bindings->recorded, c.recorded) << c.text;
    }
    auto empty_list = deserialize_recorded_bindings(json(R"({"bindings":{"JUMP":[]}})"));
    ASSERT_TRUE(empty_list);
    // A command with no keys keeps its entry, so it stays distinct from a command that was not
    // recorded.
    ASSERT_EQ(empty_list->bindings.count("JUMP"), 1u);
    EXPECT_TRUE(empty_list->bindings.at("JUMP").empty());
}

}  // namespace
}  // namespace skv
