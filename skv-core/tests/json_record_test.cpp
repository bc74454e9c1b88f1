#include "skv/core/json_record.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace skv {
namespace {

// Shaped like the recorded character: strings, optional strings, integers of
// three widths, a nested optional record and a map.
struct Stamp {
    std::string version;
    std::optional<std::uint32_t> interface;
    bool operator==(const Stamp&) const = default;
};

struct Character {
    std::string name, realm, class_file;
    std::optional<std::string> class_name;
    std::string race_file;
    std::optional<std::string> race_name;
    std::uint8_t sex = 0;
    std::string faction;
    std::uint32_t level = 0;
    std::optional<std::int64_t> recorded;
    std::optional<Stamp> client;
    std::map<std::string, std::map<std::string, std::vector<JsonValue>>> calls;
    std::optional<std::vector<std::uint32_t>> achievements;

    bool operator==(const Character&) const = default;
};

struct Settings {
    std::string theme = "dark";
    bool setup_complete = false;
    std::vector<std::string> recent;
};

enum class Speed { Normal, Quarter, Paused };
enum class Tab { CombatLoot, UnitsGroup };

struct Plain {
    std::optional<std::int32_t> style;
    std::vector<std::uint32_t> ids;
};


}  // namespace

template <>
struct JsonEnumNames<Speed> {
    static constexpr std::string_view kName = "SimulationClockSpeed";
    static constexpr std::array<std::pair<Speed, std::string_view>, 3> kValues = {
        {{Speed::Normal, "Normal"}, {Speed::Quarter, "Quarter"}, {Speed::Paused, "Paused"}}};
};

template <>
struct JsonEnumNames<Tab> {
    static constexpr std::string_view kName = "ScenarioTab";
    static constexpr std::array<std::pair<Tab, std::string_view>, 2> kValues = {
        {{Tab::CombatLoot, "CombatLoot"}, {Tab::UnitsGroup, "UnitsGroup"}}};
    static constexpr std::array<std::pair<Tab, std::string_view>, 1> kAliases = {{{Tab::CombatLoot, "CombatBossLoot"}}};
};

template <>
struct JsonFields<Stamp> {
    static constexpr std::string_view kName = "CompanionClient";
    static constexpr bool kOmitAbsent = true;
    static auto fields() {
        return std::tuple{json_defaulted("version", &Stamp::version), json_defaulted("interface", &Stamp::interface)};
    }
};

template <>
struct JsonFields<Character> {
    static constexpr std::string_view kName = "CharacterRecord";
    static constexpr bool kOmitAbsent = true;
    static auto fields() {
        return std::tuple{json_required("name", &Character::name),
                          json_required("realm", &Character::realm),
                          json_required("classFile", &Character::class_file),
                          json_defaulted("className", &Character::class_name),
                          json_required("raceFile", &Character::race_file),
                          json_defaulted("raceName", &Character::race_name),
                          json_required("sex", &Character::sex),
                          json_required("faction", &Character::faction),
                          json_required("level", &Character::level),
                          json_defaulted("recorded", &Character::recorded),
                          json_defaulted("client", &Character::client),
                          json_defaulted("calls", &Character::calls).null_empty(),
                          json_defaulted("achievements", &Character::achievements)};
    }
};

template <>
struct JsonFields<Settings> {
    static constexpr std::string_view kName = "UserPrefs";
    static auto fields() {
        return std::tuple{json_defaulted("theme", &Settings::theme),
                          json_defaulted("setup_complete", &Settings::setup_complete).missing(true),
                          json_defaulted("recent", &Settings::recent)};
    }
};

template <>
struct JsonFields<Plain> {
    static constexpr std::string_view kName = "Plain";
    static auto fields() {
        return std::tuple{json_defaulted("style", &Plain::style), json_defaulted("ids", &Plain::ids)};
    }
};

namespace {

std::string text_error(std::string_view text) {
    auto result = read_json_text<Character>(text);
    return result ? "ok" : result.error().text();
}

std::string value_error(std::string_view text) {
    auto value = parse_json_text(text);
    if (!value) return "bad fixture: " + value.error().text();
    auto result = read_json_value<Character>(*value);
    return result ? "ok" : result.error().text();
}

constexpr const char* kMinimal = R"({"name":"a","realm":"b","classFile":"c","raceFile":"d","sex":1,"faction":"f","level":2})";

TEST(JsonRecord, ReportsRecordErrorsWithPositionsInText) {
    struct Case { std::string text; std::string error; };
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"\f{}", "expected value at line 1 column 1"},
        {R"({"name":"a","realm":"b"})", "missing field `classFile` at line 1 column 24"},
        {R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 18"},
        {R"({"name":5)", "invalid type: integer `5`, expected a string at line 1 column 9"},
        {R"({"name":[])", "invalid type: sequence, expected a string at line 1 column 8"},
        {R"(["a","b","c"])", "invalid length 4, expected struct CharacterRecord with 13 elements at line 1 column 13"},
        {R"({"name":"a",})", "trailing comma at line 1 column 13"},
        {R"({"Name":"a","realm":"b","classFile":"c","raceFile":"d","sex":1,"faction":"f","level":2})",
         "missing field `name` at line 1 column 87"},
        {"5", "invalid type: integer `5`, expected struct CharacterRecord at line 1 column 1"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"{\n\"name\": true}", "invalid type: boolean `true`, expected a string at line 2 column 12"},
        {"{\"name\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
        {R"({"name":"\ud800"})", "unexpected end of hex escape at line 1 column 16"},
        {R"({"name":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 15"},
        {R"({"name":"\q"})", "invalid escape at line 1 column 11"},
        {R"({"name":"ab)", "EOF while parsing a string at line 1 column 11"},
        {R"({"name")", "EOF while parsing an object at line 1 column 7"},
        {R"({"name" 1})", "expected `:` at line 1 column 9"},
        {R"({"name":"a" "realm"})", "expected `,` or `}` at line 1 column 13"},
        {R"({1:2})", "key must be a string at line 1 column 2"},
        {R"({"x":01})", "invalid number at line 1 column 7"},
        {R"({"level":1e999})", "number out of range at line 1 column 14"},
        {R"({"x":1e999,"y":[1,{"a":[]}]})", "missing field `name` at line 1 column 28"},
        {R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
        {R"({"x":[1,]})", "trailing comma at line 1 column 9"},
        {R"({"x":[)", "EOF while parsing a list at line 1 column 6"},
        {std::string(kMinimal) + " x", "trailing characters at line 1 column 89"},
        {std::string(kMinimal) + " \n\n", "ok"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_error(c.text), c.error) << c.text;
    }
}

TEST(JsonRecord, ReportsFieldKindErrors) {
    // The minimal record with one member's value replaced or one member added.
    auto with = [](std::string_view member) {
        std::string key(member.substr(0, member.find(':') + 1));
        std::string text = kMinimal;
        std::size_t at = text.find(key);
        if (at == std::string::npos) {
            text.insert(1, std::string(member) + ",");
        } else {
            std::size_t end = text.find_first_of(",}", at + key.size());
            text.replace(at, end - at, member);
        }
        return text;
    };
    struct Case { std::string member; std::string message; };
    const Case cases[] = {
        {R"("sex":300)", "invalid value: integer `300`, expected u8"},
        {R"("sex":-1)", "invalid value: integer `-1`, expected u8"},
        {R"("level":80.0)", "invalid type: floating point `80.0`, expected u32"},
        {R"("level":8e1)", "invalid type: floating point `80.0`, expected u32"},
        {R"("level":-0)", "invalid type: floating point `-0.0`, expected u32"},
        {R"("level":18446744073709551616)", "invalid type: floating point `1.8446744073709552e+19`, expected u32"},
        {R"("level":"5")", "invalid type: string \"5\", expected u32"},
        {R"("level":null)", "invalid type: null, expected u32"},
        {R"("name":null)", "invalid type: null, expected a string"},
        {R"("recorded":9223372036854775808)", "invalid value: integer `9223372036854775808`, expected i64"},
        {R"("calls":[])", "invalid type: sequence, expected a map"},
        {R"("client":5)", "invalid type: integer `5`, expected struct CompanionClient"},
        {R"("name":"say \"hi\"\\")", ""},
    };
    for (const Case& c : cases) {
        std::string text = with(c.member);
        auto result = read_json_text<Character>(text);
        if (c.message.empty()) {
            EXPECT_TRUE(result) << text;
            continue;
        }
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error().message, c.message) << text;
        auto value = parse_json_text(text);
        ASSERT_TRUE(value);
        auto from_value = read_json_value<Character>(*value);
        ASSERT_FALSE(from_value) << text;
        EXPECT_EQ(from_value.error().text(), c.message) << "from value: " << text;
    }
}

TEST(JsonRecord, ReadsBothFormsFromTextAndValue) {
    std::string array = R"(["a","b","c",null,"d",null,1,"f",2])";
    for (const std::string& text : {std::string(kMinimal), array}) {
        auto from_text = read_json_text<Character>(text);
        ASSERT_TRUE(from_text) << from_text.error().text();
        auto from_value = read_json_value<Character>(*parse_json_text(text));
        ASSERT_TRUE(from_value) << from_value.error().text();
        EXPECT_EQ(*from_text, *from_value);
        EXPECT_EQ(from_text->name, "a");
        EXPECT_EQ(from_text->level, 2u);
        EXPECT_FALSE(from_text->class_name);
        EXPECT_TRUE(from_text->calls.empty());
    }
}

TEST(JsonRecord, ArrayFormLeftOversDifferBySource) {
    std::string thirteen = R"(["a","b","c",null,"d",null,1,"f",2,null,null,{},null)";
    EXPECT_EQ(text_error(thirteen + "]"), "ok");
    EXPECT_EQ(text_error(thirteen + ",\"x\"]"), "trailing characters at line 1 column 54");
    EXPECT_EQ(text_error(thirteen + ",]"), "trailing comma at line 1 column 54");
    EXPECT_EQ(value_error(thirteen + ",\"x\"]"), "invalid length 14, expected fewer elements in array");
    EXPECT_EQ(value_error(R"(["a","b","c"])"), "invalid length 4, expected struct CharacterRecord with 13 elements");
    EXPECT_EQ(value_error(R"({"name":"a","realm":"b"})"), "missing field `classFile`");
}

TEST(JsonRecord, ValueSourceReportsFirstFaultInKeyOrder) {
    std::string text = R"({"sex":"s","level":"l","name":"a","realm":"b","classFile":"c","raceFile":"d","faction":"f"})";
    EXPECT_EQ(text_error(text), "invalid type: string \"s\", expected u8 at line 1 column 10");
    EXPECT_EQ(value_error(text), "invalid type: string \"l\", expected u32");
}

TEST(JsonRecord, DuplicateRulesAndEscapedKeys) {
    std::string base = std::string(kMinimal).substr(1);
    EXPECT_EQ(text_error(R"({"client":null,"client":{},)" + base), "duplicate field `client` at line 1 column 23");
    EXPECT_EQ(text_error(R"({"other":1,"other":2,)" + base), "ok");
    auto escaped = read_json_text<Character>(R"({"n\u0061me":"z",)" + std::string(kMinimal).substr(12));
    ASSERT_TRUE(escaped) << escaped.error().text();
    EXPECT_EQ(escaped->name, "z");
}

// Members come back in key order whatever order they arrived in, a repeated
// key keeps its last value, and keys in descending order cost no more than
// keys in order (each insert once shifted every later member).
TEST(JsonValueReader, ObjectsOfAnyKeyOrderReadInTimeInProportionToTheirSize) {
    auto value = parse_json_text(R"({"b":1,"a":2,"c":3,"a":4})");
    ASSERT_TRUE(value);
    std::string keys;
    for (const JsonMember& member : value->as_object()) keys += member.key;
    EXPECT_EQ(keys, "abc");
    EXPECT_EQ(value->as_object().find("a")->as_unsigned(), 4u);

    constexpr int kKeys = 200'000;
    std::string text = "{";
    for (int i = kKeys - 1; i >= 0; --i) text += fmt::format("{}\"k{:06d}\":{}", i == kKeys - 1 ? "" : ",", i, i);
    text += "}";
    const auto start = std::chrono::steady_clock::now();
    auto large = parse_json_text(text);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(large);
    ASSERT_EQ(large->as_object().size(), static_cast<std::size_t>(kKeys));
    EXPECT_EQ(large->as_object().begin()->key, "k000000");
    EXPECT_EQ(large->as_object().find("k123456")->as_unsigned(), 123456u);
    // About a tenth of a second; inserting one by one took minutes.
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST(JsonRecord, AllDefaultedRecordsReadFromEmptyForms) {
    for (const char* text : {"{}", "[]", "[\"1.0\"]", "[\"1.0\", 110000]"}) {
        EXPECT_TRUE(read_json_text<Stamp>(text)) << text;
    }
    EXPECT_EQ(read_json_text<Stamp>("[\"1\",1,2]").error().text(), "trailing characters at line 1 column 8");
    auto settings = read_json_text<Settings>("[]");
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->setup_complete);
    EXPECT_EQ(settings->theme, "dark");
    EXPECT_EQ(read_json_text<Settings>("{\"recent\":null}").error().message, "invalid type: null, expected a sequence");
}

TEST(JsonRecord, NestingBudgetAppliesOnlyToValuesThatAreRead) {
    std::string deep_skip = std::string(200, '[') + std::string(200, ']');
    EXPECT_EQ(text_error(R"({"unknown":)" + deep_skip + "," + std::string(kMinimal).substr(1)), "ok");

    // A recorded value nested 127 deep under the record's own object reads; 128 does not.
    auto nested = [](int depth) {
        return R"({"calls":{"f":{"k":[)" + std::string(depth - 4, '[') + std::string(depth - 4, ']') + "]}}," +
               std::string(kMinimal).substr(1);
    };
    EXPECT_EQ(text_error(nested(127)), "ok");
    std::string too_deep = nested(128);
    EXPECT_EQ(text_error(too_deep), "recursion limit exceeded at line 1 column " + std::to_string(19 + 124 + 1));
}

TEST(JsonRecord, ReadsUnicodeEscapes) {
    auto value = parse_json_text(R"("\ud83d\ude00 \u00e9 \/")");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->as_string(), "\xF0\x9F\x98\x80 \xC3\xA9 /");
    auto raw = parse_json_text("\"\xC3\xA9\"");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->as_string(), "\xC3\xA9");
}

TEST(JsonRecord, ReadsEnumerationsByName) {
    EXPECT_EQ(*read_json_text<Speed>("\"Quarter\""), Speed::Quarter);
    EXPECT_EQ(read_json_text<Speed>("\"Fast\"").error().text(),
              "unknown variant `Fast`, expected one of `Normal`, `Quarter`, `Paused` at line 1 column 6");
    EXPECT_EQ(write_json_pretty(Speed::Paused), "\"Paused\"");
}

TEST(JsonRecord, ReadsEnumerationsInTheLongFormAndByOlderNames) {
    EXPECT_EQ(*read_json_text<Speed>(R"( { "Paused" : null } )"), Speed::Paused);
    EXPECT_EQ(*read_json_text<Tab>(R"("CombatBossLoot")"), Tab::CombatLoot);
    EXPECT_EQ(*read_json_text<Tab>(R"({"CombatBossLoot":null})"), Tab::CombatLoot);
    EXPECT_EQ(write_json_pretty(Tab::CombatLoot), "\"CombatLoot\"");

    struct Case { const char* text; const char* error; };
    for (const Case& c : {
             Case{R"({"Paused":1})", "invalid type: integer `1`, expected unit at line 1 column 11"},
             Case{R"({"Paused":null,"Normal":null})", "expected value at line 1 column 14"},
             Case{R"({})", "expected value at line 1 column 2"},
             Case{R"({"Paused":null)", "EOF while parsing an object at line 1 column 14"},
             Case{R"("")", "unknown variant ``, expected one of `Normal`, `Quarter`, `Paused` at line 1 column 2"},
             Case{"1", "expected value at line 1 column 1"},
             Case{"[]", "expected value at line 1 column 1"},
         }) {
        auto result = read_json_text<Speed>(c.text);
        ASSERT_FALSE(result) << c.text;
        EXPECT_EQ(result.error().text(), c.error) << c.text;
    }
    EXPECT_EQ(read_json_text<Tab>(R"("Combat")").error().text(),
              "unknown variant `Combat`, expected one of `CombatBossLoot`, `CombatLoot`, `UnitsGroup` at line 1 "
              "column 8");

    auto value = parse_json_text(R"({"Quarter":null})");
    ASSERT_TRUE(value);
    EXPECT_EQ(*read_json_value<Speed>(*value), Speed::Quarter);
    auto two = parse_json_text(R"({"Quarter":null,"Paused":null})");
    ASSERT_TRUE(two);
    EXPECT_FALSE(read_json_value<Speed>(*two));
}

TEST(JsonRecord, ReadsAndWrites32BitFloats) {
    EXPECT_EQ(*read_json_text<float>("268"), 268.0f);
    EXPECT_EQ(*read_json_text<float>("0.7111111"), 768.0f / 1080.0f);
    EXPECT_TRUE(std::isinf(*read_json_text<float>("1e39")));
    EXPECT_TRUE(std::isinf(*read_json_text<float>("-1e300")));
    EXPECT_EQ(*read_json_text<float>("3.4028235e38"), std::numeric_limits<float>::max());
    EXPECT_EQ(read_json_text<float>("\"1\"").error().text(),
              "invalid type: string \"1\", expected f32 at line 1 column 3");

    struct Case { float value; const char* text; };
    for (const Case& c : {Case{268.0f, "268.0"}, Case{768.0f / 1080.0f, "0.7111111"}, Case{1.2f, "1.2"},
                          Case{0.1f, "0.1"}, Case{-1.5f, "-1.5"}, Case{1e20f, "1e+20"}}) {
        EXPECT_EQ(write_json_pretty(c.value), c.text);
    }
    EXPECT_EQ(write_json_pretty(std::numeric_limits<float>::infinity()), "null");
}

TEST(JsonWriter, WritesNumbersInTheirForms) {
    struct Case { double value; const char* text; };
    for (const Case& c : {Case{3.0, "3.0"}, Case{1e-6, "1e-6"}, Case{1e16, "1e+16"}, Case{0.00001, "0.00001"},
                          Case{1e15, "1000000000000000.0"}, Case{12.25, "12.25"}, Case{150, "150.0"},
                          Case{0.5, "0.5"}, Case{1.25e20, "1.25e+20"}, Case{2.5e-7, "2.5e-7"}, Case{0.0, "0.0"},
                          Case{-0.0, "-0.0"}, Case{-340.5, "-340.5"}, Case{0.1, "0.1"},
                          Case{std::nan(""), "null"}, Case{-INFINITY, "null"}}) {
        EXPECT_EQ(write_json_pretty(c.value), c.text) << c.value;
    }
    EXPECT_EQ(write_json_pretty(std::uint64_t{0}), "0");
    EXPECT_EQ(write_json_pretty(std::int32_t{-7}), "-7");
}

TEST(JsonWriter, LaysOutRecordsAndEscapesStrings) {
    Character c;
    c.name = "q\"\\\t\x01/\xC3\xA9";
    c.level = 70;
    c.client = Stamp{"11.0", std::nullopt};
    c.calls["GetHaste"][""] = {JsonValue(12.5)};
    c.calls["C_X"]["10"] = {JsonValue(35)};
    c.calls["C_X"]["2"] = {};
    std::string text = write_json_pretty(c);
    EXPECT_EQ(text,
              "{\n"
              "  \"name\": \"q\\\"\\\\\\t\\u0001/\xC3\xA9\",\n"
              "  \"realm\": \"\",\n"
              "  \"classFile\": \"\",\n"
              "  \"raceFile\": \"\",\n"
              "  \"sex\": 0,\n"
              "  \"faction\": \"\",\n"
              "  \"level\": 70,\n"
              "  \"client\": {\n"
              "    \"version\": \"11.0\"\n"
              "  },\n"
              "  \"calls\": {\n"
              "    \"C_X\": {\n"
              "      \"10\": [\n"
              "        35\n"
              "      ],\n"
              "      \"2\": []\n"
              "    },\n"
              "    \"GetHaste\": {\n"
              "      \"\": [\n"
              "        12.5\n"
              "      ]\n"
              "    }\n"
              "  }\n"
              "}");
    auto back = read_json_text<Character>(text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, c);
}

TEST(JsonWriter, WritesAbsentValuesAsNullUnlessTheRecordOmitsThem) {
    EXPECT_EQ(write_json_pretty(Plain{}), "{\n  \"style\": null,\n  \"ids\": []\n}");
    EXPECT_EQ(write_json_pretty(Plain{-3, {1, 2}}), "{\n  \"style\": -3,\n  \"ids\": [\n    1,\n    2\n  ]\n}");
    EXPECT_EQ(write_json_pretty(JsonValue(JsonObject{})), "{}");
}

}  // namespace
}  // namespace skv

namespace skv {
namespace {

// A message line reads an escape of half a surrogate pair as U+FFFD and
// goes on; a pair still reads as its one character. Records still refuse
// them (the error table above).
TEST(JsonTextReader, LoneSurrogatesOfAMessageLineReadAsReplacementCharacters) {
    struct Case {
        std::string text;
        std::string read;
    };
    const Case cases[] = {
        {R"("a\ud800b")", "a\xEF\xBF\xBD" "b"},
        {R"("\udc00")", "\xEF\xBF\xBD"},
        {R"("\ud800\ud800")", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {R"("\ud800\n")", "\xEF\xBF\xBD\n"},
        {R"("\ud800\u0041")", "\xEF\xBF\xBD" "A"},
        {R"("\udc00\ud800")", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\ud83d")", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonResult<JsonValue> read = parse_json_text(c.text, LoneSurrogates::Replaced);
        ASSERT_TRUE(read) << read.error().text();
        ASSERT_TRUE(read->is_string());
        EXPECT_EQ(read->as_string(), c.read);
        EXPECT_EQ(parse_json_text(c.text).has_value(), c.read == "\xF0\x9F\x98\x80") << "a record refuses a lone half";
    }
    // What is no escape at all stays an error.
    const JsonResult<JsonValue> cut = parse_json_text(R"("\ud800\u00")", LoneSurrogates::Replaced);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().text(), "invalid escape at line 1 column 12");
}

}  // namespace
}  // namespace skv
