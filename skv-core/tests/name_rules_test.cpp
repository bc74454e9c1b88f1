/*
 * Pins the text rules for names with GoogleTest, mostly as tables: each row holds an input and the
 * exact result expected. The checks share no state, so they can run in any order. A small builder
 * turns key and value pairs into the JSON objects that the saved-list checks feed in. Rows print
 * their input on failure where the table streams it, which tells which row broke.
 */
#include "skv/core/name_rules.h"

#include "skv/core/world_records.h"

#include <gtest/gtest.h>

#include <regex>

namespace skv {
namespace {

// The prefix counts only with its underscore and exact case. "middleclass" is accepted without the
// prefix, again only in lower case.
TEST(NameRules, TellsBlizzardAddonsByExactPrefix) {
    struct Case { const char* name; bool blizzard; };
    for (const Case& c : {Case{"Blizzard_ActionBar", true}, Case{"Blizzard_", true}, Case{"Blizzard", false},
                          Case{"blizzard_ActionBar", false}, Case{"BlizzardX", false}, Case{"middleclass", true},
                          Case{"Middleclass", false}, Case{"", false}}) {
        EXPECT_EQ(is_blizzard_addon(c.name), c.blizzard) << c.name;
    }
}

TEST(NameRules, TimeStampIsThirteenCharactersEndingInZ) {
    std::string stamp = format_utc_time_of_day();
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d\d:\d\d:\d\d\.\d\d\dZ)"))) << stamp;
}

// "RUNONUP" wins over the exactly spelled "runOnUp" because it stands earlier in the list. Only
// case is ignored: a trailing space still makes a different key.
TEST(NameRules, LooksUpFirstPairIgnoringAsciiCase) {
    std::vector<std::pair<std::string, std::string>> pairs = {{"other", "0"}, {"RUNONUP", "1"}, {"runOnUp", "2"}};
    EXPECT_EQ(lookup_case_insensitive(pairs, "runOnUp"), "1");
    EXPECT_EQ(lookup_case_insensitive(pairs, "runOnUp "), std::nullopt);
    EXPECT_EQ(lookup_case_insensitive({}, "x"), std::nullopt);
}

JsonValue object_of(std::initializer_list<std::pair<const char*, JsonValue>> members) {
    JsonObject object;
    for (const auto& [key, value] : members) object.set(key, value);
    return object;
}

TEST(NameRules, ReadsSavedLuaLists) {
    using List = std::vector<JsonValue>;
    struct Case { JsonValue input; List expected; };
    // A usable "n" sets the length, even 0 over an existing "1"; without it the highest index
    // does. "+2" counts as index 2, but values are fetched by plain spelling, so "+2" and "01"
    // leave two nulls. An index too large to parse counts for nothing.
    const Case cases[] = {
        {object_of({{"1", "a"}, {"3", "c"}}), List{"a", nullptr, "c"}},
        {object_of({{"n", 3}, {"1", "a"}}), List{"a", nullptr, nullptr}},
        {object_of({{"n", 0}, {"1", "a"}}), List{}},
        {object_of({{"x", 1}}), List{}},
        {object_of({{"+2", "b"}, {"01", "ignored"}}), List{nullptr, nullptr}},
        {object_of({{"99999999999999999999", "too big"}, {"-1", "neg"}, {"+", "sign"}}), List{}},
        {JsonValue("s"), List{"s"}},
        {JsonValue(), List{}},
        {JsonValue(JsonArray{1, 2}), List{1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(lua_list_from_json(c.input), c.expected);
}

// Both a huge "n" (2 to the power 60) and a huge index stop at 8000 entries, so a damaged save
// cannot demand an enormous allocation.
TEST(NameRules, BoundsAbsurdSavedListCounts) {
    EXPECT_EQ(lua_list_from_json(object_of({{"n", std::uint64_t{1} << 60}, {"1", "a"}})).size(), 8000u);
    EXPECT_EQ(lua_list_from_json(object_of({{"1000000000000", "far"}})).size(), 8000u);
}

TEST(NameRules, PairsNameListsByKeyThenListOrder) {
    std::map<std::string, std::vector<std::string>> map = {{"b", {"x"}}, {"a", {"y", "z"}}};
    // Key "a" comes first although "b" was written first, while y and z keep their order within
    // the list.
    std::vector<std::pair<std::string, std::string>> expected = {{"y", "a"}, {"z", "a"}, {"x", "b"}};
    EXPECT_EQ(pairs_of_name_lists(map), expected);
    EXPECT_TRUE(pairs_of_name_lists({}).empty());
}

TEST(NameRules, FullNameOfASimulatedPlayerCleansTheRealm) {
    struct Case { std::string realm; std::string default_realm; std::string full; };
    // White space and hyphens are dropped from the realm. The default steps in only for a realm
    // that is empty or all white space, so "---" gives "Ana-". The literal with \xFF is split
    // because the b would otherwise be read as another hex digit.
    const Case cases[] = {
        {"Old Harbor", "Skarvel", "Ana-OldHarbor"},
        {"", "Stone Vale", "Ana-StoneVale"},
        {"   ", "Stone Vale", "Ana-StoneVale"},
        {"\t\xC2\xA0\xE3\x80\x80", "Stone Vale", "Ana-StoneVale"},  // tab, no-break and ideographic spaces
        {"Ash-Vale Nord", "Skarvel", "Ana-AshValeNord"},
        {"Aegwynn\xE2\x80\x8A\xE2\x80\xAF\xC2\x85x", "", "Ana-Aegwynnx"},  // hair, narrow no-break, next line
        {"Kil'jaeden \xC3\x9C", "", "Ana-Kil'jaeden\xC3\x9C"},
        {"\xE2\x80\x8Bzero", "", "Ana-\xE2\x80\x8Bzero"},  // a zero-width space is no white space
        {"---", "Skarvel", "Ana-"},
        {"a\xFF" "b", "", "Ana-a\xFF" "b"},
    };
    for (const Case& c : cases) {
        FakePlayer player = new_fake_player("Ana", c.realm, "MAGE");
        EXPECT_EQ(format_player_full_name(player, c.default_realm), c.full) << c.realm;
    }
    // Only the realm is cleaned; the player name keeps its spaces and hyphen.
    EXPECT_EQ(format_player_full_name(new_fake_player(" A-b ", "R", "MAGE"), ""), " A-b -R");
}

TEST(NameRules, ItemLinkTakesTheColourOfTheQuality) {
    LootRollEntry roll;
    roll.item_id = 19019;
    roll.item_name = "Thunderfury";
    struct Case { std::uint8_t quality; const char* colour; };
    // Qualities above 7 share the colour of 7, up to the largest 8-bit value, 255.
    for (const Case& c : {Case{0, "9d9d9d"}, Case{1, "ffffff"}, Case{2, "1eff00"}, Case{3, "0070dd"},
                          Case{4, "a335ee"}, Case{5, "ff8000"}, Case{6, "e6cc80"}, Case{7, "00ccff"},
                          Case{9, "00ccff"}, Case{255, "00ccff"}}) {
        roll.quality = c.quality;
        EXPECT_EQ(format_item_link(roll), "|cff" + std::string(c.colour) + "|Hitem:19019|h[Thunderfury]|h|r");
    }
}

}  // namespace
}  // namespace skv
