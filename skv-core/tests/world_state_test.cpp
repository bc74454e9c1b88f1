/*
 * Checks how the world state is written as JSON text and read back, and how two functions change
 * it in place: one drops a recorded character, the other resets the world. Most reading tests
 * start from a text made by a few helpers: the required members as an object, with one member
 * swapped in or added, or the same fields as an array without keys. The text goes through the
 * deserializer and the test compares either the error or the resulting world. Tests that need a
 * world with little left at its default build a fresh one for each use, so they share no mutable
 * state.
 */
#include "skv/core/world_state.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"

namespace skv {
namespace {

constexpr const char* kDefaultWorldText = R"({
  "retail_client_path": null,
  "active_workspace_path": null,
  "in_combat_lockdown": false,
  "simulation_clock_speed": "Normal",
  "realm_name": "Skarvel",
  "player_race": "Human",
  "player_faction": "Alliance",
  "player_sex": 2,
  "player": {
    "unit_token": "player",
    "name": "Player",
    "class_name": "WARRIOR",
    "level": 80,
    "health_pct": 100,
    "power_pct": 100,
    "auras": []
  },
  "target": null,
  "group_composition": "Solo",
  "active_encounter": null,
  "active_loot_rolls": [],
  "inbox_mails": [],
  "mailbox_open": false,
  "money_copper": 0,
  "bags": {
    "slots": [
      16,
      0,
      0,
      0,
      0,
      0
    ],
    "items": []
  },
  "auction_house": {
    "open": false,
    "browse_results": []
  },
  "edit_mode": {
    "account_settings": [],
    "account_layouts": [],
    "character_layouts": [],
    "active_layouts": [],
    "spec": 0,
    "sources": [],
    "preset_layouts": 2
  },
  "network": {
    "latency_home_ms": 0,
    "latency_world_ms": 0
  },
  "api_stub_overrides": {},
  "fake_players": [],
  "character": null
})";

// The default world's player in compact form. It has to stay equal to the player in the text
// above, because a test expects the required members alone to read as the default world.
constexpr const char* kPlayer =
    R"({"unit_token":"player","name":"Player","class_name":"WARRIOR","level":80,"health_pct":100,"power_pct":100,"auras":[]})";

// One object member as text. The value is raw JSON, so a string value carries its own quotes; the
// key is bare.
struct Member {
    std::string key;
    std::string value;
};

// The seven members that an object must hold.
std::vector<Member> required_list() {
    // Listed in field order, which the missing-member test relies on to predict the error. Each
    // value equals the default world's, so reading just these gives that world.
    return {{"in_combat_lockdown", "false"}, {"simulation_clock_speed", "\"Normal\""}, {"player", kPlayer},
            {"group_composition", "\"Solo\""}, {"active_loot_rolls", "[]"}, {"inbox_mails", "[]"},
            {"api_stub_overrides", "{}"}};
}

// Joins the members in the order given, without escaping keys or dropping repeats, so callers can
// build reordered objects. An empty list gives "{}".
std::string object_of(const std::vector<Member>& members) {
    std::string text = "{";
    // The text is longer than its opening brace once a member has been written, which is when a
    // comma is needed.
    for (const Member& m : members) text += (text.size() > 1 ? ",\"" : "\"") + m.key + "\":" + m.value;
    return text + "}";
}

// The required members with `extra` ("key":value, written as is) in place
// of the member of that key, or added after them.
std::string required_members(std::string_view extra = "") {
    std::vector<Member> members = required_list();
    if (!extra.empty()) {
        // Takes what lies between the first two quotes: for "realm_name":null the closing quote is
        // at index 11, so the key is the 10 characters from index 1.
        std::string key(extra.substr(1, extra.find('"', 1) - 1));
        // Skips the key, its two quotes and the colon: 10 + 3 = 13 for realm_name, leaving null.
        // The rest is taken whole, so an argument holding two members puts the second one into the
        // text as well; the duplicate-player and repeated-unknown cases depend on this.
        std::string raw(extra.substr(key.size() + 3));
        auto same = std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.key == key; });
        if (same != members.end()) same->value = raw;
        else members.push_back({key, raw});
    }
    return object_of(members);
}

// Gives the error with its line and column, or "ok".
std::string read_outcome(std::string_view text) {
    auto result = deserialize_engine_world_state(text);
    return result ? "ok" : result.error().text();
}

// The world state's elements in field order, the first `count` of them.
std::string array_form(std::size_t count) {
    // The position decides the field, so a new field needs its element at the same place here, and
    // the expected lengths and columns in the tests move with it. There are 23 fields and one
    // surplus element, so the count may be at most 24.
    const char* elements[] = {"null", "\"/ws\"", "true", "\"Paused\"", "\"Realm\"", "\"Orc\"", "\"Horde\"",
                              "3", kPlayer, "null", "\"Raid40\"", "null", "[]", "[]", "true", "7",
                              R"({"slots":[1,2,3,4,5,6],"items":[]})", R"({"open":true,"browse_results":[]})",
                              R"({"account_settings":[],"account_layouts":[],"character_layouts":[],"active_layouts":[]})",
                              R"({"latency_home_ms":1,"latency_world_ms":2})", R"({"GetTime":"5"})", "[]", "null",
                              "\"extra\""};
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + std::string(elements[i]);
    return text + "]";
}

TEST(EngineWorldState, DefaultWorldIsWrittenInFieldOrderAndReadsBack) {
    EngineWorldState world = default_engine_world_state();
    std::string text = engine_world_state_json(world);
    // An exact comparison: it fixes the indentation, the member order and the writing of absent
    // values as null.
    EXPECT_EQ(text, kDefaultWorldText);
    EXPECT_TRUE(text.ends_with("\n  \"character\": null\n}"));
    auto back = deserialize_engine_world_state(text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, world);
    EXPECT_EQ(default_engine_world_state(), world);
}

TEST(EngineWorldState, ReportsReadErrorsWithPositions) {
    struct Case {
        std::string text;
        // Empty means that some error is expected; its wording is then compared further down,
        // without the position.
        std::string outcome;
    };
    // The length in an array error is the index of the first element that is missing and has no
    // default, not the number given. Five elements end at the realm name; race, faction and sex
    // can be defaulted, so the player at index 8 is reported. With nine the player is there and
    // the target at index 9 is missing. For the money, 18446744073709551615 is the largest
    // unsigned 64-bit value and one more is refused.
    const Case cases[] = {
        {"{}", "missing field `in_combat_lockdown` at line 1 column 2"},
        {"5", "invalid type: integer `5`, expected struct EngineWorldState at line 1 column 1"},
        {"null", "invalid type: null, expected struct EngineWorldState at line 1 column 4"},
        {required_members(R"("realm_name":null)"), ""},
        {required_members("\"player\":" + std::string(kPlayer) + ",\"player\":{}"), ""},
        {required_members(R"("player_sex":256)"), ""},
        {required_members(R"("player_sex":-1)"), ""},
        {required_members(R"("simulation_clock_speed":"quarter")"), ""},
        {required_members(R"("group_composition":"solo")"), ""},
        {required_members(R"("api_stub_overrides":{"a":1})"), ""},
        {required_members(R"("money_copper":18446744073709551615)"), "ok"},
        {required_members(R"("money_copper":18446744073709551616)"), ""},
        {required_members() + " \t\r\n", "ok"},
        {required_members() + " x", ""},
        {required_members() + "{}", ""},
        {array_form(5), "invalid length 8, expected struct EngineWorldState with 23 elements at line 1 column 34"},
        {array_form(9), "invalid length 9, expected struct EngineWorldState with 23 elements at line 1 column 168"},
        {array_form(21), "ok"},
        {array_form(23), "ok"},
        {array_form(24), ""},
        {"[]", "invalid length 0, expected struct EngineWorldState with 23 elements at line 1 column 2"},
    };
    for (const Case& c : cases) {
        std::string outcome = read_outcome(c.text);
        if (c.outcome.empty()) {
            // Only the message matters here; its position depends on the fixture's length.
            EXPECT_NE(outcome, "ok") << c.text;
        } else {
            EXPECT_EQ(outcome, c.outcome) << c.text;
        }
    }
    // The error without its position, so the expected text doesn't change with the length of the
    // player fixture.
    auto message = [](std::string_view text) {
        auto result = deserialize_engine_world_state(text);
        return result ? std::string("ok") : result.error().message;
    };
    // A member that may be left out still can't be null unless its type allows it: the realm name
    // refuses null, while the target accepts it.
    EXPECT_EQ(message(required_members(R"("realm_name":null)")), "invalid type: null, expected a string");
    EXPECT_EQ(message(required_members("\"player\":" + std::string(kPlayer) + ",\"player\":{}")), "duplicate field `player`");
    EXPECT_EQ(message(required_members(R"("player_sex":256)")), "invalid value: integer `256`, expected u8");
    EXPECT_EQ(message(required_members(R"("player_sex":-1)")), "invalid value: integer `-1`, expected u8");
    // Variant names are matched by exact case, here and for the group below.
    EXPECT_EQ(message(required_members(R"("simulation_clock_speed":"quarter")")),
              "unknown variant `quarter`, expected one of `Normal`, `Quarter`, `Paused`");
    EXPECT_EQ(message(required_members(R"("group_composition":"solo")")),
              "unknown variant `solo`, expected one of `Solo`, `Party5`, `MythicRaid20`, `Raid40`");
    EXPECT_EQ(message(required_members(R"("api_stub_overrides":{"a":1})")),
              "invalid type: integer `1`, expected a string");
    // Whitespace after the closing brace is accepted, as the table above shows; other text is an
    // error even if it is valid JSON.
    EXPECT_EQ(message(required_members() + " x"), "trailing characters");
    EXPECT_EQ(message(required_members() + "{}"), "trailing characters");
    // A 24th element is reported as trailing characters, not as an invalid length.
    EXPECT_EQ(message(array_form(24)), "trailing characters");
}

TEST(EngineWorldState, ObjectWithOnlyRequiredMembersReadsAsTheDefaultWorld) {
    // Unknown members are skipped with their nested contents, and repeating one is no error,
    // unlike repeating a known member.
    for (const std::string& text : {required_members(), required_members(R"("target":null)"),
                                    required_members(R"("unknown":{"deep":[1,2]},"unknown":5)")}) {
        auto world = deserialize_engine_world_state(text);
        ASSERT_TRUE(world) << world.error().text();
        EXPECT_EQ(*world, default_engine_world_state()) << text;
    }
}

TEST(EngineWorldState, MissingRequiredMembersAreNamedInFieldOrder) {
    const std::vector<Member> all = required_list();
    for (std::size_t left_out = 0; left_out < all.size(); ++left_out) {
        // Written in reverse order: the error still names the first missing
        // member in field order.
        std::vector<Member> members(all.rbegin(), all.rend());
        // In the reversed list the member all[i] sits i places before the last one: for 0 the last
        // element goes, which is in_combat_lockdown.
        members.erase(members.end() - 1 - static_cast<std::ptrdiff_t>(left_out));
        auto result = deserialize_engine_world_state(object_of(members));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, "missing field `" + all[left_out].key + "`");
    }
    // With six members missing, the first in field order is the one named.
    auto only_last = deserialize_engine_world_state(object_of({all.back()}));
    EXPECT_EQ(only_last.error().message, "missing field `in_combat_lockdown`");
}

// The overrides are a map with free keys, so a repeated key replaces the earlier value instead of
// failing as a repeated field does.
TEST(EngineWorldState, StubOverridesKeepTheLastValueOfARepeatedKey) {
    auto world = deserialize_engine_world_state(
        required_members(R"("api_stub_overrides":{"GetTime":"1","Frame:Show":"nil","GetTime":"2"})"));
    ASSERT_TRUE(world) << world.error().text();
    EXPECT_EQ(world->api_stub_overrides,
              (std::map<std::string, std::string>{{"GetTime", "2"}, {"Frame:Show", "nil"}}));
}

// A variant may also be written as an object whose single key is its name and whose value is null.
TEST(EngineWorldState, ClockSpeedReadsFromNameOrSingleKeyObject) {
    for (const char* speed : {R"("simulation_clock_speed":"Quarter")", R"("simulation_clock_speed":{"Quarter":null})"}) {
        auto world = deserialize_engine_world_state(required_members(speed));
        ASSERT_TRUE(world) << world.error().text();
        EXPECT_EQ(world->simulation_clock_speed, SimulationClockSpeed::Quarter);
    }
}

TEST(EngineWorldState, ArrayFormDefaultsOnlyItsTrailingMembers) {
    // 21 elements end with the stub overrides, the last field that must be present; the fake
    // players and the character take their defaults.
    auto short_form = deserialize_engine_world_state(array_form(21));
    ASSERT_TRUE(short_form) << short_form.error().text();
    EXPECT_EQ(short_form->active_workspace_path, std::optional<std::string>("/ws"));
    EXPECT_EQ(short_form->simulation_clock_speed, SimulationClockSpeed::Paused);
    EXPECT_EQ(short_form->bags.slots[5], 6u);
    EXPECT_EQ(short_form->api_stub_overrides.at("GetTime"), "5");
    EXPECT_TRUE(short_form->fake_players.empty());
    EXPECT_FALSE(short_form->character);

    // The trailing optional members are not enough: the target and the
    // encounter must have their elements, null or not.
    EXPECT_EQ(read_outcome(array_form(10)),
              "invalid length 10, expected struct EngineWorldState with 23 elements at line 1 column 173");
    EXPECT_EQ(read_outcome(array_form(12)),
              "invalid length 12, expected struct EngineWorldState with 23 elements at line 1 column 187");
}

// Fills most fields with values unlike the defaults, so that a field lost in writing or reading
// breaks equality. The player's name, class, level, race, sex and faction stay at their defaults,
// which the test that drops the character needs.
EngineWorldState busy_world() {
    EngineWorldState world;
    world.retail_client_path = "C:\\Games\\World of Warcraft\\_retail_";
    world.active_workspace_path = "/home/dev/MyAddon";
    world.in_combat_lockdown = true;
    world.simulation_clock_speed = SimulationClockSpeed::Quarter;
    world.realm_name = "Stone Vale";
    world.player.health_pct = 50;
    world.player.auras = {{17, "Power Word: Shield", true}};
    world.target = UnitState{"target", "Boss", "WARLOCK", 83, 40, 0, {{589, "Pain", false}}};
    world.group_composition = GroupComposition::MythicRaid20;
    world.active_encounter = EncounterState{2902, "Ulgrax", 16, 20, true};
    world.active_loot_rolls = {LootRollEntry{1, 19019, "Thunderfury", 5, 80, 0, std::nullopt, 97, 60000}};
    world.inbox_mails = {MailItem{"Bob", "Hi", 100, 6948}, MailItem{"Ann", "Yo", 0, std::nullopt}};
    world.mailbox_open = true;
    // The largest unsigned 64-bit value, which a reader going through a double would round.
    world.money_copper = 18446744073709551615u;
    world.bags.items = {{0, 1, 6948, 1}};
    world.auction_house = {true, {{1, 2, 3, 4, true}}};
    EditModeLayout layout;
    layout.name = "Raid";
    layout.systems.push_back(EditModeSystemInfo{0, std::nullopt, false, {4, "UIParent", 4, 0.0, -340.5}, std::nullopt, {{0, 1}}});
    world.edit_mode.account_layouts = {layout};
    world.edit_mode.active_layouts = {3, -1};
    world.network = {45, 120};
    world.api_stub_overrides = {{"C_GameRules.GetActiveGameMode", "1"}, {"GetTime", "true, 100"},
                                {"Frame:EnableMouseMotion", "nil"}};
    world.fake_players = {new_fake_player("Ana", "", "PRIEST")};
    CharacterRecord character;
    character.name = "Thrall";
    character.realm = "Draenor";
    character.class_file = "SHAMAN";
    character.race_file = "Orc";
    character.sex = 2;
    character.faction = "Horde";
    character.level = 80;
    world.character = character;
    return world;
}

TEST(EngineWorldState, BusyWorldReadsBackEqual) {
    EngineWorldState world = busy_world();
    std::string text = engine_world_state_json(world);
    auto back = deserialize_engine_world_state(text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, world);
    // The character is written last, in its own form without absent members.
    EXPECT_TRUE(text.ends_with("    \"level\": 80,\n    \"calls\": {}\n  }\n}")) << text;
    // Outside the character, absent values are written as null, as for the mail without an item
    // and the system without a second anchor.
    EXPECT_NE(text.find("\"attached_item_id\": null"), std::string::npos);
    EXPECT_NE(text.find("\"anchor2\": null"), std::string::npos);
    EXPECT_EQ(text.find("className"), std::string::npos);
}

TEST(EngineWorldState, DroppingTheCharacterRestoresOnlyTheIdentity) {
    EngineWorldState world = busy_world();
    // Gives the world an identity unlike the defaults, as if taken from the character, so that the
    // restoring can be seen.
    world.player.name = "Thrall";
    world.player.class_name = "SHAMAN";
    world.player.level = 70;
    world.player_race = "Orc";
    world.player_sex = 3;
    world.player_faction = "Horde";
    ASSERT_TRUE(drop_recorded_character(world));
    EngineWorldState expected = busy_world();
    expected.character.reset();
    // The realm is the one identity field that busy_world changes itself, so the expected world
    // needs it set back by hand. The others already hold their defaults there, and the comparison
    // also proves that the target, auras, bags and the rest are kept.
    expected.realm_name = "Skarvel";
    EXPECT_EQ(world, expected);
    EXPECT_EQ(world.player.health_pct, 50);
    EXPECT_TRUE(world.target);
    // Without a character the call returns false and leaves the world as it is.
    EXPECT_FALSE(drop_recorded_character(world));
    EXPECT_EQ(world, expected);
}

TEST(EngineWorldState, ResetKeepsTheEditModeLayouts) {
    EngineWorldState world = busy_world();
    reset_engine_world_state(world);
    EngineWorldState expected = default_engine_world_state();
    // The edit mode is the one part taken from the busy world; the rest, including the character,
    // network and stub overrides, must be back at the defaults.
    expected.edit_mode = busy_world().edit_mode;
    EXPECT_EQ(world, expected);
}

}  // namespace
}  // namespace skv
