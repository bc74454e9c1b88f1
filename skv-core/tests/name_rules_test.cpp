#include "skv/core/name_rules.h"

#include <gtest/gtest.h>

#include <regex>

namespace skv {
namespace {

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

TEST(NameRules, LooksUpFirstPairIgnoringAsciiCase) {
    std::vector<std::pair<std::string, std::string>> pairs = {{"other", "0"}, {"RUNONUP", "1"}, {"runOnUp", "2"}};
    EXPECT_EQ(lookup_case_insensitive(pairs, "runOnUp"), "1");
    EXPECT_EQ(lookup_case_insensitive(pairs, "runOnUp "), std::nullopt);
    EXPECT_EQ(lookup_case_insensitive({}, "x"), std::nullopt);
}

TEST(NameRules, MatchesGameTypeLists) {
    struct Case { GameType game; const char* list; bool matches; };
    for (const Case& c : {Case{GameType::Mainline, "Standard, Mainline", true},
                          Case{GameType::Forever, " CAMELOT", true}, Case{GameType::Mainline, "forever", false},
                          Case{GameType::Forever, "standard", false}, Case{GameType::Forever, "mainline", true},
                          Case{GameType::Mainline, "mainline", true}, Case{GameType::Mainline, "", false},
                          Case{GameType::Mainline, ",, ,", false}}) {
        EXPECT_EQ(game_type_list_matches(c.game, c.list), c.matches) << c.list;
    }
}

JsonValue object_of(std::initializer_list<std::pair<const char*, JsonValue>> members) {
    JsonObject object;
    for (const auto& [key, value] : members) object.set(key, value);
    return object;
}

TEST(NameRules, ReadsSavedLuaLists) {
    using List = std::vector<JsonValue>;
    struct Case { JsonValue input; List expected; };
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

TEST(NameRules, BoundsAbsurdSavedListCounts) {
    EXPECT_EQ(lua_list_from_json(object_of({{"n", std::uint64_t{1} << 60}, {"1", "a"}})).size(), 8000u);
    EXPECT_EQ(lua_list_from_json(object_of({{"1000000000000", "far"}})).size(), 8000u);
}

TEST(NameRules, PairsNameListsByKeyThenListOrder) {
    std::map<std::string, std::vector<std::string>> map = {{"b", {"x"}}, {"a", {"y", "z"}}};
    std::vector<std::pair<std::string, std::string>> expected = {{"y", "a"}, {"z", "a"}, {"x", "b"}};
    EXPECT_EQ(pairs_of_name_lists(map), expected);
    EXPECT_TRUE(pairs_of_name_lists({}).empty());
}

}  // namespace
}  // namespace skv
