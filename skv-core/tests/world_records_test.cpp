/*
 * Reads and writes the world's record types and the display settings as JSON, and pins the exact
 * error texts, defaults and layout. Records go through `read_json_text`, which adds a line and
 * column to its errors, and `write_json_pretty`, which puts members in declaration order. Several
 * tests build a record by position, so reordering a struct's members changes what they mean as
 * well as the expected output.
 */
#include "skv/core/world_records.h"

#include "skv/core/display_settings.h"
#include "skv/core/display_settings_json.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/world_records_json.h"

#include <gtest/gtest.h>

#include <cmath>

namespace skv {
namespace {

// Gives an empty string when the text reads without error, so an empty expectation in a table
// means that the input must be accepted. The record type cannot be deduced from the argument and
// has to be named.
template <class R>
std::string read_error(std::string_view text) {
    auto result = read_json_text<R>(text);
    return result ? "" : result.error().text();
}

TEST(WorldRecords, ReportsMissingRequiredKeysAndKindErrors) {
    struct Case {
        std::string error;
        std::string actual;
    };
    // A missing key is known once the object ends, so its column is that of the closing brace: 25
    // in the first case. A wrong value is reported at its own last character, before missing keys
    // are looked at. In the array form the length named is the position of the first required
    // member that is absent. `realm` has a default, so `["a"]` and `["a","b"]` both stop at
    // position 2, `class_file`. For the same reason three elements are enough for a `MailItem` of
    // four.
    const Case cases[] = {
        // Required keys, named in declaration order.
        {"missing field `item_level` at line 1 column 25",
         read_error<LootRollEntry>(R"({"roll_id":1,"item_id":2})")},
        {"missing field `min_price_copper` at line 1 column 32",
         read_error<AuctionBrowseResult>(R"({"item_id":1,"total_quantity":2})")},
        {"missing field `reply_latency_ms` at line 1 column 73",
         read_error<FakePlayer>(R"({"name":"a","class_file":"MAGE","level":1,"online":true,"in_group":false})")},
        {"missing field `auras` at line 1 column 85",
         read_error<UnitState>(
             R"({"unit_token":"t","name":"n","class_name":"c","level":1,"health_pct":1,"power_pct":1})")},
        {"missing field `latency_world_ms` at line 1 column 21", read_error<NetworkState>(R"({"latency_home_ms":1})")},
        {"missing field `open` at line 1 column 2", read_error<AuctionHouseState>("{}")},
        {"missing field `spell_id` at line 1 column 2", read_error<AuraEntry>("{}")},
        // Widths: group_size and quality stop at 255, percentages take up to 255.
        {"invalid value: integer `256`, expected u8 at line 1 column 93",
         read_error<EncounterState>(
             R"({"encounter_id":1,"encounter_name":"x","difficulty_id":16,"in_progress":true,"group_size":256})")},
        {"", read_error<LootRollEntry>(R"({"roll_id":1,"item_id":2,"item_level":3,"quality":255})")},
        {"invalid value: integer `-1`, expected u8 at line 1 column 40",
         read_error<BagItem>(R"({"slot":1,"item_id":1,"count":1,"bag":-1})")},
        {"invalid type: floating point `100.0`, expected u8 at line 1 column 74",
         read_error<UnitState>(
             R"({"unit_token":"t","name":"n","class_name":"c","level":1,"health_pct":100.0})")},
        // No key of these records takes null, lists included.
        {"invalid type: null, expected a string at line 1 column 13",
         read_error<FakePlayer>(R"({"realm":null,"name":"a"})")},
        {"invalid type: null, expected a sequence at line 1 column 34",
         read_error<AuctionHouseState>(R"({"open":true,"browse_results":null})")},
        {"invalid type: null, expected struct AuraEntry at line 1 column 14",
         read_error<UnitState>(R"({"auras":[null]})")},
        {"duplicate field `name` at line 1 column 18", read_error<UnitState>(R"({"name":"a","name":"a"})")},
        // Array forms count the position over the declared fields.
        {"invalid length 2, expected struct FakePlayer with 7 elements at line 1 column 5",
         read_error<FakePlayer>(R"(["a"])")},
        {"invalid length 2, expected struct FakePlayer with 7 elements at line 1 column 9",
         read_error<FakePlayer>(R"(["a","b"])")},
        {"invalid length 0, expected struct UnitState with 7 elements at line 1 column 2", read_error<UnitState>("[]")},
        {"", read_error<AuraEntry>(R"([7,"Shield",true])")},
        {"trailing characters at line 1 column 18", read_error<AuraEntry>(R"([7,"Shield",true,1])")},
        {"invalid length 2, expected struct MailItem with 4 elements at line 1 column 9",
         read_error<MailItem>(R"(["a","b"])")},
        {"", read_error<MailItem>(R"(["a","b",5])")},
        {"invalid type: integer `5`, expected struct FakePlayer at line 1 column 1", read_error<FakePlayer>("5")},
        {"invalid type: null, expected struct UnitState at line 1 column 4", read_error<UnitState>("null")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.error);
}

TEST(WorldRecords, MissingDefaultedKeysTakeTheirDefaults) {
    auto roll = read_json_text<LootRollEntry>(R"({"roll_id":1,"item_id":2,"item_level":3})");
    ASSERT_TRUE(roll) << roll.error().text();
    // The text sets 1, 2 and the item level 3, which is the fifth member; the rest are defaults,
    // among them 4 for the fourth member and 60000 for the last.
    EXPECT_EQ(*roll, (LootRollEntry{1, 2, "", 4, 3, 0, std::nullopt, std::nullopt, 60000}));

    auto auction = read_json_text<AuctionBrowseResult>(R"({"item_id":1,"min_price_copper":2,"total_quantity":3})");
    ASSERT_TRUE(auction) << auction.error().text();
    EXPECT_EQ(auction->item_level, 0u);
    EXPECT_FALSE(auction->contains_owner_item);

    auto player = read_json_text<FakePlayer>(
        R"({"name":"Ana","class_file":"MAGE","level":70,"online":true,"in_group":false,"reply_latency_ms":5})");
    ASSERT_TRUE(player) << player.error().text();
    EXPECT_EQ(player->realm, "");

    // An optional member accepts both a missing key and null, unlike the plain members, which
    // refuse null. The amount is the largest 64-bit unsigned value; a `double` cannot hold it
    // exactly, so it has to be read as an integer.
    for (const char* text : {R"({"sender":"s","subject":"t","gold_copper":18446744073709551615})",
                             R"({"sender":"s","subject":"t","gold_copper":18446744073709551615,"attached_item_id":null})"}) {
        auto mail = read_json_text<MailItem>(text);
        ASSERT_TRUE(mail) << mail.error().text();
        EXPECT_EQ(mail->gold_copper, 18446744073709551615u);
        EXPECT_FALSE(mail->attached_item_id);
    }
}

TEST(WorldRecords, SkipsUnknownKeysWhateverTheyHold) {
    // `extra` appears twice without an error, because the duplicate check covers known keys alone.
    // The known keys may also come in another order than the members: `group_size` stands before
    // `in_progress` here and after it in an earlier test.
    auto encounter = read_json_text<EncounterState>(
        R"({"extra":{"a":[1,{"b":null}]},"encounter_id":1,"encounter_name":"Boss","difficulty_id":16,)"
        R"("group_size":20,"in_progress":true,"more":[[],{}],"extra":5})");
    ASSERT_TRUE(encounter) << encounter.error().text();
    EXPECT_EQ(*encounter, (EncounterState{1, "Boss", 16, 20, true}));
}

TEST(WorldRecords, BagSlotsAreExactlySixNumbers) {
    struct Case {
        const char* slots;
        std::string error;
    };
    // The array begins at column 10, after `{"slots":`. Five numbers are noticed at the closing
    // bracket, column 21. A seventh is noticed where it starts, column 24, and is reported as
    // trailing characters because the reader expects the bracket after six.
    const Case cases[] = {
        {"[16,0,0,0,0,0]", ""},
        {"[16,0,0,0,0]", "invalid length 5, expected an array of length 6 at line 1 column 21"},
        {"[16,0,0,0,0,0,0]", "trailing characters at line 1 column 24"},
        {"[16,0,0,0,0,0,]", "trailing comma at line 1 column 24"},
        {"null", "invalid type: null, expected an array of length 6 at line 1 column 13"},
        {"[16,0,0,0,0,-1]", "invalid value: integer `-1`, expected u32 at line 1 column 23"},
    };
    for (const Case& c : cases) {
        std::string text = std::string(R"({"slots":)") + c.slots + R"(,"items":[]})";
        EXPECT_EQ(read_error<BagContents>(text), c.error) << c.slots;
    }
    auto bags = read_json_text<BagContents>(R"({"slots":[16,0,0,0,0,0],"items":[{"bag":7,"slot":99,"item_id":1,"count":0}]})");
    ASSERT_TRUE(bags);
    EXPECT_EQ(bags->slots, (std::array<std::uint32_t, 6>{16, 0, 0, 0, 0, 0}));
    // The reader keeps what the file holds, even an item in no bag.
    EXPECT_EQ(bags->items, (std::vector<BagItem>{{7, 99, 1, 0}}));

    using Slots = std::array<std::uint32_t, 6>;
    // Reading from an already parsed value has no text position to report. The full length is
    // known there, so a seventh element gets a length error instead of the trailing characters
    // error above.
    auto five = parse_json_text(R"([16,0,0,0,0])");
    EXPECT_EQ(read_json_value<Slots>(*five).error().text(),
              "invalid length 5, expected an array of length 6");
    auto seven = parse_json_text(R"([16,0,0,0,0,0,0])");
    EXPECT_EQ(read_json_value<Slots>(*seven).error().text(),
              "invalid length 7, expected fewer elements in array");
}

TEST(WorldRecords, GroupCompositionReadsByExactName) {
    struct Case {
        const char* text;
        std::string error;
    };
    // The name may stand alone or be the key of an object holding null; both read as the same
    // value. Case matters, and the error lists the accepted names. A group size such as 20 is not
    // taken in place of a name.
    const Case cases[] = {
        {R"("MythicRaid20")", ""},
        {R"({"MythicRaid20":null})", ""},
        {R"("mythicraid20")",
         "unknown variant `mythicraid20`, expected one of `Solo`, `Party5`, `MythicRaid20`, `Raid40` at line 1 "
         "column 14"},
        {"20", "expected value at line 1 column 1"},
    };
    for (const Case& c : cases) {
        auto result = read_json_text<GroupComposition>(c.text);
        EXPECT_EQ(result ? "" : result.error().text(), c.error) << c.text;
        // The cases that succeed all name the same composition, so one expected value serves them.
        if (result) {
            EXPECT_EQ(*result, GroupComposition::MythicRaid20);
        }
    }
    EXPECT_EQ(*parse_group_composition("Raid40"), GroupComposition::Raid40);
    EXPECT_EQ(parse_group_composition("raid40").error().text(),
              "unknown variant `raid40`, expected one of `Solo`, `Party5`, `MythicRaid20`, `Raid40`");
    // Writing uses the plain string form, not the object form that reading also accepts.
    EXPECT_EQ(write_json_pretty(GroupComposition::Party5), "\"Party5\"");
    EXPECT_EQ(group_size_of(GroupComposition::Solo), 1u);
    EXPECT_EQ(group_size_of(GroupComposition::Raid40), 40u);
}

TEST(WorldRecords, WritesEveryMemberInDeclarationOrder) {
    UnitState player{"player", "Player", "WARRIOR", 80, 100, 100, {}};
    EXPECT_EQ(write_json_pretty(player),
              "{\n"
              "  \"unit_token\": \"player\",\n"
              "  \"name\": \"Player\",\n"
              "  \"class_name\": \"WARRIOR\",\n"
              "  \"level\": 80,\n"
              "  \"health_pct\": 100,\n"
              "  \"power_pct\": 100,\n"
              "  \"auras\": []\n"
              "}");
    // An empty optional is written as null and not left out, so the output has the same keys
    // whatever the record holds.
    EXPECT_EQ(write_json_pretty(MailItem{"Bob", "Hi", 5, std::nullopt}),
              "{\n"
              "  \"sender\": \"Bob\",\n"
              "  \"subject\": \"Hi\",\n"
              "  \"gold_copper\": 5,\n"
              "  \"attached_item_id\": null\n"
              "}");
    // A default bag record has 16 in the first slot and 0 in the other five. Array elements go on
    // lines of their own, but an empty list stays `[]` on one line.
    EXPECT_EQ(write_json_pretty(BagContents{}),
              "{\n  \"slots\": [\n    16,\n    0,\n    0,\n    0,\n    0,\n    0\n  ],\n  \"items\": []\n}");
}

TEST(WorldRecords, RecordsReadBackEqual) {
    // Both optional members are filled here, so their values and not just null make the round
    // trip.
    LootRollEntry roll{9, 19019, "Thunderfury", 5, 80, 135349, std::string("Need"), 97, 30000};
    auto roll_back = read_json_text<LootRollEntry>(write_json_pretty(roll));
    ASSERT_TRUE(roll_back) << roll_back.error().text();
    EXPECT_EQ(*roll_back, roll);

    // The quotes in the name must be escaped on writing and restored on reading. The percentages
    // sit at 0 and 255, the two ends of their 8-bit range, and the two auras show that nested
    // records keep their order.
    UnitState target{"target", "Boss \"Big\"", "WARLOCK", 83, 0, 255, {{17, "Shield", true}, {589, "Pain", false}}};
    auto target_back = read_json_text<UnitState>(write_json_pretty(target));
    ASSERT_TRUE(target_back) << target_back.error().text();
    EXPECT_EQ(*target_back, target);

    AuctionHouseState house{true, {{1, 2, 3, 4, true}, {5, 0, 7, 8, false}}};
    auto house_back = read_json_text<AuctionHouseState>(write_json_pretty(house));
    ASSERT_TRUE(house_back) << house_back.error().text();
    EXPECT_EQ(*house_back, house);
}

TEST(WorldRecords, NewFakePlayerIsALevel80GroupMember) {
    FakePlayer player = new_fake_player("Ana", "", "PRIEST");
    // The empty realm is stored as given. The 200 is the reply latency in milliseconds, and the
    // two flags make the player online and in the group.
    EXPECT_EQ(player, (FakePlayer{"Ana", "", "PRIEST", 80, true, true, 200}));
}

TEST(DisplaySettings, WritesTheSinglePrecisionScaleInItsShortestDigits) {
    DisplaySettings display;
    // The default is the quotient worked out in single precision, so an exact comparison holds.
    EXPECT_EQ(display.ui_scale, 768.0f / 1080.0f);
    std::string text = write_json_pretty(display);
    // Seven digits are enough to identify this `float`, and reading them gives back the same
    // value. Writing it through a `double` would print more digits for the same number.
    EXPECT_EQ(text, "{\n  \"physical_width\": 1920,\n  \"physical_height\": 1080,\n  \"ui_scale\": 0.7111111\n}");
    auto back = read_json_text<DisplaySettings>(text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, display);

    struct Case {
        float value;
        const char* text;
    };
    // A whole number keeps `.0`, so it still looks like a floating point value, and an exponent
    // carries its sign. JSON has no form for NaN, so null is written.
    for (const Case& c : {Case{1.0f, "1.0"}, Case{0.1f, "0.1"}, Case{1e20f, "1e+20"}, Case{-2.5e-7f, "-2.5e-7"},
                          Case{16777216.0f, "16777216.0"}, Case{std::nanf(""), "null"}}) {
        EXPECT_EQ(write_json_pretty(c.value), c.text) << c.value;
    }
    // Any JSON number reads; one beyond single precision becomes infinite.
    auto whole = read_json_text<DisplaySettings>(R"({"physical_width":1,"physical_height":2,"ui_scale":1})");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->ui_scale, 1.0f);
    // 1e300 fits a `double` but lies far above the largest `float`, about 3.4e38.
    auto huge = read_json_text<DisplaySettings>(R"({"physical_width":1,"physical_height":2,"ui_scale":1e300})");
    ASSERT_TRUE(huge);
    EXPECT_TRUE(std::isinf(huge->ui_scale));
    // A number in quotes is not converted. The error comes at the string's closing quote, column
    // 15, before the two missing size keys are noticed.
    EXPECT_EQ(read_error<DisplaySettings>(R"({"ui_scale":"1"})"),
              "invalid type: string \"1\", expected f32 at line 1 column 15");
}

}  // namespace
}  // namespace skv
