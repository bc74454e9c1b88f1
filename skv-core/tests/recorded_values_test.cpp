/*
 * Checks the readers for values recorded from the game client, from the large engine payload down
 * to single records and lists of them. Nearly all cases parse a JSON text, hand the value to one
 * reader and compare either the resulting struct or the exact error. Records can be written as
 * objects or as positional arrays, so many rules are tested in both forms. The last test leaves
 * JSON behind and checks how specializations stored under text keys are regrouped by numeric class
 * id.
 */
#include "skv/core/recorded_values.h"

#include <gtest/gtest.h>

#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"
#include "skv/core/recorded_values_json.h"

namespace skv {
namespace {

// Bad test text is reported without ending the test, and null is returned in its place, so a
// reader's complaint about null may follow from it.
JsonValue json(std::string_view text) {
    auto value = parse_json_text(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : JsonValue();
}

template <class T>
std::string outcome(JsonResult<T> result) {
    return result ? "ok" : result.error().text();
}

// Shared by all values that are neither number nor text. The message does not say which kind was
// found.
constexpr const char* kNoVariant = "data did not match any variant of untagged enum EngineValue";

TEST(EngineValuesPayload, EmptyFormsGiveEmptyFields) {
    // Missing members, an empty array and explicit nulls must all equal a default payload. A null
    // staticConstants counts as absent, not as an empty map.
    for (const char* text : {"{}", "[]", R"({"values":null,"staticConstants":null,"globalStrings":null})"}) {
        auto payload = deserialize_engine_values_payload(json(text));
        ASSERT_TRUE(payload) << text << ": " << payload.error().text();
        EXPECT_EQ(*payload, EngineValuesPayload{}) << text;
        EXPECT_FALSE(payload->display);
        EXPECT_FALSE(payload->spell_diminish);
        EXPECT_FALSE(payload->static_constants);
    }
}

TEST(EngineValuesPayload, ReadsEngineValuesAsNumberOrText) {
    // The kind follows the JSON, not the content: "70575" in quotes stays text, while the integer
    // 3 becomes a floating point number.
    auto payload = deserialize_engine_values_payload(
        json(R"({"values":{"buildDate":"Oct 1 2025","GetMinRenderScale":0.5,"n":3,"digits":"70575"},
                 "staticConstants":{},"constants":{"LE_X":3}})"));
    ASSERT_TRUE(payload) << payload.error().text();
    EXPECT_EQ(payload->values.at("buildDate"), EngineValue::text("Oct 1 2025"));
    EXPECT_EQ(payload->values.at("GetMinRenderScale"), EngineValue::number(0.5));
    EXPECT_EQ(payload->values.at("n"), EngineValue::number(3));
    EXPECT_EQ(payload->values.at("digits"), EngineValue::text("70575"));
    EXPECT_EQ(payload->constants.at("LE_X"), 3.0);
    // An empty object is present but empty, unlike the null in the test above, which leaves the
    // optional unset.
    ASSERT_TRUE(payload->static_constants);
    EXPECT_TRUE(payload->static_constants->empty());

    // In positional form the first element is the values map; the positions left out fall back to
    // empty.
    auto single = deserialize_engine_values_payload(json(R"([{"a":1}])"));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->values.at("a"), EngineValue::number(1));
    EXPECT_TRUE(single->constants.empty());
}

TEST(EngineValuesPayload, RefusesWrongKindsAnywhere) {
    struct Case { std::string text; std::string error; };
    // The value maps take number or text, but constants and enums want numbers only and
    // constantStrings and globalStrings text only. Wrong kinds are refused at any depth, and a
    // single bad element in a list or map fails the entire payload.
    const Case cases[] = {
        {R"({"values":{"a":true}})", kNoVariant},
        {R"({"values":{"a":null}})", kNoVariant},
        {R"({"values":{"a":[]}})", kNoVariant},
        {R"({"values":{"a":{}}})", kNoVariant},
        {R"({"staticConstants":{"a":false}})", kNoVariant},
        {R"({"constants":{"a":"3"}})", "invalid type: string \"3\", expected f64"},
        {R"({"enums":{"E":null}})", "invalid type: null, expected a map"},
        {R"({"enums":{"E":{"A":"x"}}})", "invalid type: string \"x\", expected f64"},
        {R"({"constantStrings":{"T":{"A":1}}})", "invalid type: integer `1`, expected a string"},
        {R"({"globalStrings":{"A":1}})", "invalid type: integer `1`, expected a string"},
        {R"({"graphicsApis":["D3D12",1]})", "invalid type: integer `1`, expected a string"},
        {R"({"graphicsApis":{}})", "invalid type: map, expected a sequence"},
        {R"({"specializations":{"1":{}}})", "invalid type: map, expected a sequence"},
        {R"({"calls":{"F":[]}})", "invalid type: sequence, expected a map"},
        {R"({"locales":[[1]]})", "invalid length 1, expected struct RecordedLocale with 2 elements"},
        {R"({"display":5})", "invalid type: integer `5`, expected struct RecordedDisplay"},
        {"5", "invalid type: integer `5`, expected struct EngineValuesPayload"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome(deserialize_engine_values_payload(json(c.text))), c.error) << c.text;
    }
    // The opening null plus 13 more make 14, one for each position of the payload, so this also
    // shows that each position accepts null. A fifteenth is too many. Adding a field to the
    // payload changes both numbers.
    std::string fourteen = "[null";
    for (int i = 1; i < 14; ++i) fourteen += ",null";
    EXPECT_EQ(outcome(deserialize_engine_values_payload(json(fourteen + "]"))), "ok");
    std::string fifteen = fourteen + ",null";
    EXPECT_EQ(outcome(deserialize_engine_values_payload(json(fifteen + "]"))),
              "invalid length 15, expected fewer elements in array");
}

TEST(EngineValuesPayload, KeepsClassesWithoutAList) {
    // Two nulls with different effects: class "13" keeps its key without a list, whereas the null
    // function F is dropped from the calls. G survives because it has an argument key, even though
    // its count of 0 gives no returns.
    auto payload = deserialize_engine_values_payload(
        json(R"({"specializations":{"1":[{"id":71},[72,true]],"13":null},"calls":{"F":null,"G":{"":{"n":0}}}})"));
    ASSERT_TRUE(payload) << payload.error().text();
    ASSERT_EQ(payload->specializations.size(), 2u);
    EXPECT_FALSE(payload->specializations.at("13"));
    // Guards the dereference below: the key exists for class 13 as well, but there the optional is
    // unset.
    ASSERT_TRUE(payload->specializations.at("1"));
    // The short array [72,true] fills two positions, and the other three take their defaults.
    EXPECT_EQ(*payload->specializations.at("1"),
              (std::vector<RecordedSpecialization>{{71}, {72, true, false, std::nullopt, std::nullopt}}));
    EXPECT_FALSE(payload->calls.has_function("F"));
    ASSERT_NE(payload->calls.find("G", ""), nullptr);
    EXPECT_TRUE(payload->calls.find("G", "")->empty());
}

TEST(EngineValue, ReadsFromTextWithPosition) {
    auto number = read_json_text<EngineValue>(" 2.5");
    ASSERT_TRUE(number);
    EXPECT_EQ(*number, EngineValue::number(2.5));
    auto refused = read_json_text<EngineValue>("[1]");
    ASSERT_FALSE(refused);
    // The value is read to its end before it is refused, so the column is 3, at the closing
    // bracket of "[1]".
    EXPECT_EQ(refused.error().text(), std::string(kNoVariant) + " at line 1 column 3");
}

TEST(CvarDefaultsPayload, ReadsTextDefaults) {
    struct Case { std::string text; std::string error; std::size_t count; };
    // Defaults are text only, so 1 without quotes is refused. Null is accepted for the values
    // member but not for the payload itself.
    const Case cases[] = {
        {"{}", "ok", 0},
        {R"({"values":null})", "ok", 0},
        {R"({"values":{"uiScale":"1.0","Sound_EnableAllSound":"1"}})", "ok", 2},
        {R"({"values":{"uiScale":1}})", "invalid type: integer `1`, expected a string", 0},
        {"null", "invalid type: null, expected struct CvarDefaultsPayload", 0},
    };
    for (const Case& c : cases) {
        auto payload = deserialize_cvar_defaults_payload(json(c.text));
        EXPECT_EQ(outcome(payload), c.error) << c.text;
        if (payload) {
            EXPECT_EQ(payload->values.size(), c.count) << c.text;
        }
    }
}

TEST(RecordedDisplay, HoldsEverySizeAsFloat) {
    // Whole numbers such as 2560 are stored as floating point like the fractional width, so all
    // four sizes compare as one type.
    auto display =
        deserialize_recorded_display(json(R"({"physicalWidth":2560,"physicalHeight":1440,
                                              "uiWidth":1365.3333333333333,"uiHeight":768})"));
    ASSERT_TRUE(display);
    EXPECT_EQ(*display, (RecordedDisplay{2560.0, 1440.0, 1365.3333333333333, 768.0}));
}

TEST(RecordedRecords, RefuseShortArraysMissingKeysAndNulls) {
    struct Case { std::string text; std::string error; };
    // These wrappers reduce each reader to its outcome text, which keeps the checks below to one
    // line per rule.
    auto display = [](std::string_view t) { return outcome(deserialize_recorded_display(json(t))); };
    auto locale = [](std::string_view t) { return outcome(deserialize_recorded_locale(json(t))); };
    auto specialization = [](std::string_view t) { return outcome(deserialize_recorded_specialization(json(t))); };
    auto category = [](std::string_view t) { return outcome(deserialize_recorded_diminish_category(json(t))); };

    // All four sizes are required. A short array reports the needed length, an object names the
    // missing key, and null counts as a wrong kind rather than as missing. Arrays that are too
    // long have a message of their own.
    EXPECT_EQ(display("[1,2,3]"), "invalid length 3, expected struct RecordedDisplay with 4 elements");
    EXPECT_EQ(display(R"({"physicalWidth":1,"physicalHeight":2,"uiHeight":3})"), "missing field `uiWidth`");
    EXPECT_EQ(display(R"({"physicalWidth":1,"physicalHeight":2,"uiWidth":3,"uiHeight":null})"),
              "invalid type: null, expected f64");
    EXPECT_EQ(display("[1,2,3,4,5]"), "invalid length 5, expected fewer elements in array");

    // Both members are required, and the unknown "enabled" is ignored. The id must fit 32 unsigned
    // bits: 4294967295 passes, 4294967296 does not. Out of range is an invalid value, whereas 2.5
    // is an invalid type.
    EXPECT_EQ(locale("[1]"), "invalid length 1, expected struct RecordedLocale with 2 elements");
    EXPECT_EQ(locale(R"({"localeId":1,"localeName":"enUS","enabled":true})"), "ok");
    EXPECT_EQ(locale(R"({"localeId":4294967295,"localeName":"x"})"), "ok");
    EXPECT_EQ(locale(R"({"localeId":-1,"localeName":"x"})"), "invalid value: integer `-1`, expected u32");
    EXPECT_EQ(locale(R"({"localeId":2.5,"localeName":"x"})"), "invalid type: floating point `2.5`, expected u32");
    EXPECT_EQ(locale(R"({"localeId":4294967296,"localeName":"x"})"),
              "invalid value: integer `4294967296`, expected u32");

    // The flags may be left out but not be null, and 0 does not stand for false. Only the id is
    // needed, yet the message for an empty array names the full five elements.
    EXPECT_EQ(specialization(R"({"id":1,"recommended":null})"), "invalid type: null, expected a boolean");
    EXPECT_EQ(specialization("[]"), "invalid length 0, expected struct RecordedSpecialization with 5 elements");
    EXPECT_EQ(specialization("[1,false,false,null,null,1]"), "invalid length 6, expected fewer elements in array");
    EXPECT_EQ(specialization(R"({"allowedForBoost":0,"id":1})"), "invalid type: integer `0`, expected a boolean");

    // The name is required in both forms: the array fails by its length, the object by the missing
    // key.
    EXPECT_EQ(category("[1]"), "invalid length 1, expected struct RecordedDiminishCategory with 3 elements");
    EXPECT_EQ(category(R"({"category":1})"), "missing field `name`");
}

TEST(RecordedRecords, OptionalMembersReadNullAsAbsent) {
    // Omitted members, explicit nulls and a one-element array must lead to the same record.
    auto only_id = deserialize_recorded_specialization(json(R"({"id":62})"));
    auto nulls = deserialize_recorded_specialization(json(R"({"id":62,"primaryStat":null,"background":null})"));
    auto array = deserialize_recorded_specialization(json("[62]"));
    ASSERT_TRUE(only_id && nulls && array);
    EXPECT_EQ(*only_id, RecordedSpecialization{62});
    EXPECT_EQ(*nulls, *only_id);
    EXPECT_EQ(*array, *only_id);

    // The icon is the optional third position, so an array of two is complete and equals the
    // object with a null icon.
    auto two = deserialize_recorded_diminish_category(json(R"([3,"Stun"])"));
    auto null_icon = deserialize_recorded_diminish_category(json(R"({"category":3,"name":"Stun","icon":null})"));
    ASSERT_TRUE(two && null_icon);
    EXPECT_EQ(*two, (RecordedDiminishCategory{3, "Stun", std::nullopt}));
    EXPECT_EQ(*null_icon, *two);
}

TEST(RecordedLists, FailWholeOnOneBadElement) {
    // The first two entries are valid, but the third has no id and takes the whole list down; no
    // partial list is returned.
    auto specs = deserialize_recorded_specializations(json(R"([{"id":1},{"id":2},{"recommended":true}])"));
    ASSERT_FALSE(specs);
    EXPECT_EQ(specs.error().text(), "missing field `id`");
    // Object and array forms may be mixed within one list, as each element is read on its own.
    auto locales = deserialize_recorded_locales(json(R"([[1,"enUS"],{"localeId":2,"localeName":"deDE"}])"));
    ASSERT_TRUE(locales);
    EXPECT_EQ(*locales, (std::vector<RecordedLocale>{{1, "enUS"}, {2, "deDE"}}));
    EXPECT_EQ(outcome(deserialize_recorded_locales(json("{}"))), "invalid type: map, expected a sequence");
    auto categories = deserialize_recorded_diminish_categories(json(R"([[1,"a",5],{"category":2}])"));
    ASSERT_FALSE(categories);
    EXPECT_EQ(categories.error().text(), "missing field `name`");
}

TEST(RecordedSpellDiminish, ReadsRulesetsWithNullKeptApartFromEmpty) {
    // All three forms give the default record, since the lists and maps read null as empty.
    for (const char* text : {"{}", "[]", R"({"categories":null,"rulesets":null,"tracked":null})"}) {
        auto empty = deserialize_recorded_spell_diminish(json(text));
        ASSERT_TRUE(empty) << text;
        EXPECT_EQ(*empty, RecordedSpellDiminish{}) << text;
    }
    auto diminish = deserialize_recorded_spell_diminish(json(
        R"({"supported":true,"available":true,"categories":[[1,"Stun",132298]],
            "rulesets":{"Arena":null,"Pvp":[],"World":[1,2]},"tracked":{"Pvp":[1]}})"));
    ASSERT_TRUE(diminish) << diminish.error().text();
    EXPECT_TRUE(diminish->supported);
    EXPECT_EQ(diminish->categories, (std::vector<RecordedDiminishCategory>{{1, "Stun", 132298u}}));
    // A null ruleset keeps its key with no list, while [] gives a list with nothing in it. Code
    // that looks up a ruleset must tell these two apart.
    EXPECT_EQ(diminish->rulesets.at("Arena"), std::nullopt);
    EXPECT_EQ(diminish->rulesets.at("Pvp"), std::vector<std::uint32_t>{});
    EXPECT_EQ(diminish->rulesets.at("World"), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(diminish->tracked.at("Pvp"), std::vector<std::uint32_t>{1});

    struct Case { std::string text; std::string error; };
    // The flags refuse null although the lists and maps beside them accept it. Spell ids must be
    // unsigned numbers, so "1" in quotes and -1 both fail.
    const Case cases[] = {
        {R"({"rulesets":[]})", "invalid type: sequence, expected a map"},
        {R"({"rulesets":{"A":["1"]}})", "invalid type: string \"1\", expected u32"},
        {R"({"tracked":{"A":[-1]}})", "invalid value: integer `-1`, expected u32"},
        {R"({"tracked":{"A":{}}})", "invalid type: map, expected a sequence"},
        {R"({"supported":null})", "invalid type: null, expected a boolean"},
        {R"({"available":1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"categories":[{"category":1}]})", "missing field `name`"},
        {R"({"categories":{}})", "invalid type: map, expected a sequence"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome(deserialize_recorded_spell_diminish(json(c.text))), c.error) << c.text;
    }
    // An empty array passes for the whole record, but the map reader called directly takes no
    // array, not even an empty one.
    EXPECT_EQ(outcome(deserialize_diminish_ruleset_map(json("[]"))), "invalid type: sequence, expected a map");
}

TEST(SpecializationsByClassId, KeepsDecimalKeysAndLetTheLastSortedWin) {
    RecordedSpecializationMap map;
    // Builds a list with one specialization that has only an id, so the id tells which key a
    // result came from.
    auto list = [](std::uint32_t id) { return std::vector<RecordedSpecialization>{{id}}; };
    // The next three keys all mean class 7. In byte order they run +7, 07, 7, so the plain "7" is
    // handled last and its list, id 1, remains, although it was inserted first here.
    map["7"] = list(1);
    map["07"] = list(2);
    map["+7"] = list(3);
    map["4294967295"] = list(4);
    map["13"] = std::nullopt;
    // None of these is a 32-bit decimal number with at most one leading plus: they lack digits,
    // carry a minus, a letter or a space, or exceed 4294967295. Such keys are skipped without an
    // error.
    for (const char* bad : {"", "-1", "+", "7a", " 7", "4294967296", "++7", "99999999999999999999"}) map[bad] = list(9);

    auto by_class = specializations_by_class_id(map);
    // The three are 7, 13 and 4294967295.
    EXPECT_EQ(by_class.size(), 3u);
    EXPECT_EQ(by_class.at(7), list(1));
    EXPECT_EQ(by_class.at(4294967295u), list(4));
    // Class 13 had no list and comes out with an empty one, so the difference between unset and
    // empty ends here.
    EXPECT_TRUE(by_class.at(13).empty());
}

}  // namespace
}  // namespace skv
