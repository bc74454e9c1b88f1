/*
 * Checks that character records read the same from JSON text and from a parsed JsonValue, and that
 * they are written in one fixed layout. Most cases start from a minimal record, swap in one member
 * and compare the resulting error text. Text errors carry a line and column, value errors do not.
 * The write tests compare whole strings, so member order, indentation and number format are all
 * part of the contract.
 */
#include "skv/core/character_record.h"

#include <gtest/gtest.h>

#include "skv/core/character_record_json.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"
#include "skv/core/recorded_calls_json.h"

namespace skv {
namespace {

// Holds just the seven members a record cannot do without. It is one line without spaces, and the
// expected column numbers below depend on that, so changing its length shifts them.
constexpr const char* kMinimal =
    R"({"name":"a","realm":"b","classFile":"c","raceFile":"d","sex":1,"faction":"f","level":2})";

// Reads straight from text, so syntax errors and positions come from the same pass that fills the
// record.
std::string text_outcome(std::string_view text) {
    auto result = read_json_text<CharacterRecord>(text);
    return result ? "ok" : result.error().text();
}

// Parses to a JsonValue first and then deserializes. The prefix keeps a syntax mistake in a test's
// own JSON apart from an error of the deserializer.
std::string value_outcome(std::string_view text) {
    auto value = parse_json_text(text);
    if (!value) return "bad fixture: " + value.error().text();
    auto result = deserialize_character_record(*value);
    return result ? "ok" : result.error().text();
}

// The minimal record with one member replaced, or added when it is not there.
std::string minimal_with(std::string_view member) {
    // The key keeps its quotes and colon, so "Level": does not match "level": and is added as a
    // separate, unknown member.
    std::string key(member.substr(0, member.find(':') + 1));
    std::string text = kMinimal;
    std::size_t at = text.find(key);
    if (at == std::string::npos) {
        text.insert(text.size() - 1, "," + std::string(member));
    } else {
        // The old value is taken to end at the next comma or brace. That works because the values
        // in kMinimal are plain scalars; a nested value there would be cut short.
        std::size_t end = text.find_first_of(",}", at + key.size());
        text.replace(at, end - at, member);
    }
    return text;
}

TEST(CharacterRecord, ReportsTextErrorsWithPositions) {
    struct Case { std::string text; std::string error; };
    // A duplicate is reported at the end of the second key, before its value is read:
    // {"name":"a","name" is 18 characters long, hence column 18. Only known members are checked
    // for this, so a repeated "extra" passes.
    const Case cases[] = {
        {R"({"name":"a","realm":"b"})", "missing field `classFile` at line 1 column 24"},
        {R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 18"},
        {R"({"name":5)", "invalid type: integer `5`, expected a string at line 1 column 9"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {R"(["a","b","c"])", "invalid length 4, expected struct CharacterRecord with 13 elements at line 1 column 13"},
        {minimal_with(R"("client":null,"client":{})"), "duplicate field `client` at line 1 column 109"},
        {minimal_with(R"("extra":1,"extra":2)"), "ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_outcome(c.text), c.error) << c.text;
}

TEST(CharacterRecord, ReadsFieldKindsAlikeFromTextAndValue) {
    struct Case { std::string member; std::string error; };
    // Null stands for an absent value in className, client, calls and achievements, but not in the
    // version inside client. Numbers must fit their type: 4294967295 is the last u32 and 256 is
    // one past u8. An integral float such as 70.0 is still refused as an integer.
    const Case cases[] = {
        {R"("level":4294967295)", "ok"},
        {R"("level":70.0)", "invalid type: floating point `70.0`, expected u32"},
        {R"("level":-1)", "invalid value: integer `-1`, expected u32"},
        {R"("sex":256)", "invalid value: integer `256`, expected u8"},
        {R"("recorded":-5)", "ok"},
        {R"("className":null)", "ok"},
        {R"("client":{})", "ok"},
        {R"("client":null)", "ok"},
        {R"("client":"x")", "invalid type: string \"x\", expected struct CompanionClient"},
        {R"("client":{"version":null})", "invalid type: null, expected a string"},
        {R"("calls":null)", "ok"},
        {R"("calls":{"F":[]})", "invalid type: sequence, expected a map"},
        {R"("achievements":null)", "ok"},
        {R"("achievements":5)", "invalid type: integer `5`, expected struct AchievementProgress"},
        {R"("achievements":{"completed":[{"month":1}]})", "missing field `id`"},
        {R"("Level":"x")", "ok"},
    };
    for (const Case& c : cases) {
        std::string text = minimal_with(c.member);
        EXPECT_EQ(value_outcome(text), c.error) << text;
        std::string from_text = text_outcome(text);
        // Cutting off the position leaves the message itself, which must match the one from the
        // value path. An "ok" has no such suffix and stays whole.
        EXPECT_EQ(from_text.substr(0, from_text.find(" at line")), c.error) << text;
    }
}

TEST(CharacterRecord, ArrayFormNeedsElementsThroughLevel) {
    // Elements stand in member order, with the optional className at index 3 and raceName at index
    // 5. The fourteenth element is one more than the record has.
    const std::vector<std::string> elements = {R"("a")", R"("b")", R"("c")", "null", R"("d")", "null", "1",
                                               R"("f")", "2",    "null",   "null",  "{}",   "null", "0"};
    struct Case { std::size_t count; std::string error; };
    // An optional member past the end of the array is skipped, and the error gives the index of
    // the next required one. With 3 elements className at index 3 is passed over and raceFile at
    // index 4 fails, so the length reads 4; likewise 5 elements report 6. Nine elements reach
    // level, after which all members have defaults.
    const Case cases[] = {
        {0, "invalid length 0"}, {2, "invalid length 2"}, {3, "invalid length 4"}, {4, "invalid length 4"},
        {5, "invalid length 6"}, {6, "invalid length 6"}, {7, "invalid length 7"}, {8, "invalid length 8"},
        {9, "ok"},               {13, "ok"},
    };
    for (const Case& c : cases) {
        std::string text = "[";
        for (std::size_t i = 0; i < c.count; ++i) text += (i ? "," : "") + elements[i];
        text += "]";
        std::string expected =
            c.error == "ok" ? "ok" : c.error + ", expected struct CharacterRecord with 13 elements";
        EXPECT_EQ(value_outcome(text), expected) << text;
    }
    std::string fourteen = "[" + elements[0];
    for (std::size_t i = 1; i < 14; ++i) fourteen += "," + elements[i];
    fourteen += "]";
    EXPECT_EQ(value_outcome(fourteen), "invalid length 14, expected fewer elements in array");
    // The two paths differ on a surplus element. The value path knows the whole array and reports
    // its length, while the text path stops at the first character it did not expect: the
    // fourteenth element at column 54, or the closing bracket after a trailing comma, also at
    // column 54.
    EXPECT_EQ(text_outcome(fourteen), "trailing characters at line 1 column 54");
    std::string comma = fourteen.substr(0, fourteen.rfind(',')) + ",]";
    EXPECT_EQ(text_outcome(comma), "trailing comma at line 1 column 54");
    // The client stamp has five members in its array form, so the sixth element is surplus.
    EXPECT_EQ(value_outcome(minimal_with(R"("client":["1","2",null,3,null,"x"])")),
              "invalid length 6, expected fewer elements in array");
}

TEST(CharacterRecord, MinimalRecordTakesDefaults) {
    auto record = read_json_text<CharacterRecord>(kMinimal);
    ASSERT_TRUE(record) << record.error().text();
    EXPECT_EQ(record->name, "a");
    EXPECT_EQ(record->sex, 1);
    EXPECT_EQ(record->level, 2u);
    EXPECT_FALSE(record->class_name);
    EXPECT_FALSE(record->race_name);
    EXPECT_FALSE(record->recorded);
    EXPECT_FALSE(record->client);
    EXPECT_TRUE(record->calls.empty());
    EXPECT_FALSE(record->achievements);
    EXPECT_EQ(format_name_realm(*record), "a-b");

    // An explicit null must give the same record as leaving the member out, so a reader of the
    // record cannot tell the two apart.
    auto with_nulls = read_json_text<CharacterRecord>(minimal_with(R"("className":null)"));
    ASSERT_TRUE(with_nulls);
    EXPECT_EQ(*with_nulls, *record);
}

TEST(CharacterRecord, ReadsClientStampDefaults) {
    // An empty array is a client that is present with every member at its default, which differs
    // from the absent client that null gives. The version text is then only the dot between two
    // empty parts.
    auto record = read_json_text<CharacterRecord>(minimal_with(R"("client":[])"));
    ASSERT_TRUE(record) << record.error().text();
    ASSERT_TRUE(record->client);
    EXPECT_EQ(*record->client, CompanionClient{});
    EXPECT_EQ(format_client_version(*record->client), ".");
}

TEST(CharactersPayload, ReadsMapsInKeyByteOrder) {
    struct Case { std::string text; std::string error; std::vector<std::string> keys; };
    std::string a = kMinimal;
    // Keys come back sorted by byte, whatever their order in the text: capital B comes before
    // small b, and a key comes before longer keys that begin with it. One bad entry fails the
    // whole payload, even after a good one has been read.
    const Case cases[] = {
        {"{}", "", {}},
        {R"({"characters":null})", "", {}},
        {"[]", "", {}},
        {"[null]", "", {}},
        {"{\"characters\":{\"bob-R\":" + a + ",\"Bob-R\":" + a + ",\"Bob-Realm\":" + a + ",\"Bob\":" + a + "}}",
         "",
         {"Bob", "Bob-R", "Bob-Realm", "bob-R"}},
        {"{\"characters\":{\"x\":" + a + ",\"y\":\"s\"}}", "invalid type: string \"s\", expected struct CharacterRecord",
         {}},
        {R"({"characters":[]})", "invalid type: sequence, expected a map", {}},
        {"[null,null]", "invalid length 2, expected fewer elements in array", {}},
        {"5", "invalid type: integer `5`, expected struct CharactersPayload", {}},
    };
    for (const Case& c : cases) {
        auto value = parse_json_text(c.text);
        ASSERT_TRUE(value) << c.text;
        auto payload = deserialize_characters_payload(*value);
        // A case that expects an error ends here, since there is no payload whose keys could be
        // compared.
        if (!c.error.empty()) {
            ASSERT_FALSE(payload) << c.text;
            EXPECT_EQ(payload.error().text(), c.error);
            continue;
        }
        ASSERT_TRUE(payload) << c.text << ": " << payload.error().text();
        std::vector<std::string> keys;
        for (const auto& entry : payload->characters) keys.push_back(entry.first);
        EXPECT_EQ(keys, c.keys) << c.text;
    }
}

// Leaves className, raceName, recorded and client unset, so the expected text also shows that
// absent members are not written. The argument keys "1", "10" and "2" show that they sort as text,
// not as numbers.
CharacterRecord example_character() {
    CharacterRecord character;
    character.name = "Ana";
    character.realm = "Stone Vale";
    character.class_file = "MAGE";
    character.race_file = "Scourge";
    character.sex = 3;
    character.faction = "Horde";
    character.level = 80;
    character.calls.functions["GetCombatRating"]["1"] = {JsonValue(0)};
    character.calls.functions["GetCombatRating"]["10"] = {JsonValue(35)};
    character.calls.functions["GetCombatRating"]["2"] = {JsonValue(0)};
    character.calls.functions["GetHaste"][""] = {JsonValue(12.5)};
    AchievementProgress progress;
    progress.criteria.push_back(CriteriaProgress{5, true, 1.0, std::nullopt});
    progress.categories.push_back(CategoryListing{92, {6, 7}});
    character.achievements = progress;
    return character;
}

// Wraps the field in an object of its own, because serialize_character_field writes a key with its
// value and needs an open object around it.
std::string world_with_character(const std::optional<CharacterRecord>& character) {
    JsonWriter writer;
    writer.begin_object();
    serialize_character_field(writer, character);
    writer.end_object();
    return writer.take();
}

TEST(CharacterRecord, WritesTheWorldStateMemberByteForByte) {
    const std::string expected = R"({
  "character": {
    "name": "Ana",
    "realm": "Stone Vale",
    "classFile": "MAGE",
    "raceFile": "Scourge",
    "sex": 3,
    "faction": "Horde",
    "level": 80,
    "calls": {
      "GetCombatRating": {
        "1": [
          0
        ],
        "10": [
          35
        ],
        "2": [
          0
        ]
      },
      "GetHaste": {
        "": [
          12.5
        ]
      }
    },
    "achievements": {
      "completed": [],
      "criteria": [
        {
          "criteriaID": 5,
          "completed": true,
          "quantity": 1.0
        }
      ],
      "categories": [
        {
          "categoryID": 92,
          "ids": [
            6,
            7
          ]
        }
      ]
    }
  }
})";
    std::string written = world_with_character(example_character());
    EXPECT_EQ(written, expected);

    // Cuts the record back out of its wrapper. The first ": " follows the character key; skipping
    // its 2 characters and dropping the final newline and brace, 2 more, accounts for the 4 in the
    // length.
    auto back = read_json_text<std::optional<CharacterRecord>>(written.substr(written.find(": ") + 2,
                                                                              written.size() - written.find(": ") - 4));
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, example_character());
    // The world state keeps the character key and writes null when there is no character, unlike
    // the optional members within a record, which are left out.
    EXPECT_EQ(world_with_character(std::nullopt), "{\n  \"character\": null\n}");
}

TEST(CharacterRecord, RecordedReturnsKeepTheirNumberKindsThroughText) {
    // The two forms of recorded returns are an array and an object with numbered keys and a count
    // "n". In the second, n is 2 but only "1" is given, so the written list is "x" followed by
    // null.
    const char* calls = R"({"F":{"b":[1,1.0,-2,1e16,0.00001,{"z":null,"A":[true]}],"a":{"1":"x","n":2}}})";
    auto read = read_json_text<CharacterRecord>(minimal_with(std::string(R"("calls":)") + calls));
    ASSERT_TRUE(read) << read.error().text();
    JsonWriter writer;
    JsonKind<RecordedCalls>::write(writer, read->calls);
    // Integers and floats stay distinct, so 1 and 1.0 do not merge, and 1e16 comes out as 1e+16.
    // Functions, arguments and the keys of nested objects are written in byte order, which puts
    // "A" before "z".
    EXPECT_EQ(writer.take(), R"({
  "F": {
    "a": [
      "x",
      null
    ],
    "b": [
      1,
      1.0,
      -2,
      1e+16,
      0.00001,
      {
        "A": [
          true
        ],
        "z": null
      }
    ]
  }
})");
}

TEST(CharacterRecord, WritesPresentOptionalsAndLeavesAbsentOnesOut) {
    CharacterRecord character = example_character();
    // Empty calls and a present but empty achievements value are still written, as {} and as three
    // empty lists. Only absent optionals disappear, here className and the two unset members of
    // client.
    character.calls = {};
    character.achievements = AchievementProgress{};
    character.recorded = -5;
    character.client = CompanionClient{"12.1.5", "70575", std::nullopt, 120105, std::nullopt};
    character.race_name = "Undead";
    std::string written = write_json_pretty(character);
    EXPECT_EQ(written, R"({
  "name": "Ana",
  "realm": "Stone Vale",
  "classFile": "MAGE",
  "raceFile": "Scourge",
  "raceName": "Undead",
  "sex": 3,
  "faction": "Horde",
  "level": 80,
  "recorded": -5,
  "client": {
    "version": "12.1.5",
    "build": "70575",
    "interface": 120105
  },
  "calls": {},
  "achievements": {
    "completed": [],
    "criteria": [],
    "categories": []
  }
})");
}

}  // namespace
}  // namespace skv
