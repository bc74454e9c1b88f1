/*
 * Checks what sync_world_state leaves in the Lua table __SKV_WORLD_STATE for a given
 * EngineWorldState, and how text and floats are turned into Lua values. The mirror tests share a
 * fixture holding one world and one state: a test edits the state, syncs it, then evaluates Lua
 * expressions and compares their printed results with expected text. Edits to the state reach Lua
 * at the next sync, so they have to come before it. Some tests sync the same world repeatedly or
 * change its Lua globals first, to pin down what a later sync replaces, clears or leaves alone.
 */
#include "skv/lua/world/world_state_mirror.h"

#include <gtest/gtest.h>

#include "bootstrap_test_support.h"
#include "skv/lua/vm/lua_snippet.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::evaluate;
using testing::run_lua;

// GoogleTest builds a new fixture for each test, so neither Lua globals nor state edits carry over
// from one test to the next. The world comes out of its constructor with a default mirror already
// in place, which a test may alter before syncing.
class WorldStateMirror : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};
    EngineWorldState state;

    // Syncs once and then evaluates the cases in order against that single result. A mismatch
    // doesn't stop the loop, and the expression is printed with it so that the failing row can be
    // found.
    void expect_cases(const std::vector<Case>& cases) {
        sync_world_state(world, state);
        for (const Case& c : cases) EXPECT_EQ(evaluate(world, c.expression), c.expected) << c.expression;
    }
};

// Builds a player whose class is fixed, since the tests using it vary just the name, realm and
// group membership.
FakePlayer fake(std::string name, std::string realm, bool in_group) {
    FakePlayer player = new_fake_player(std::move(name), std::move(realm), "MAGE");
    player.in_group = in_group;
    return player;
}

// Pins the difference between absent and empty. Without a target, targetAuras is nil, whereas the
// player's auras are an empty table. A bag of size 0 still gets a table, so Lua code can index
// bags[5] without a nil check.
TEST_F(WorldStateMirror, AnEmptyWorldLeavesTargetEncounterAndCharacterNil) {
    expect_cases({{"__SKV_WORLD_STATE.playerName", "Player"},
                  {"__SKV_WORLD_STATE.playerClass", "WARRIOR"},
                  {"__SKV_WORLD_STATE.playerLevel", "80"},
                  {"__SKV_WORLD_STATE.realmName", "Skarvel"},
                  {"__SKV_WORLD_STATE.playerSex", "2"},
                  {"#__SKV_WORLD_STATE.playerAuras", "0"},
                  {"__SKV_WORLD_STATE.targetName", "nil"},
                  {"__SKV_WORLD_STATE.targetAuras", "nil"},
                  {"__SKV_WORLD_STATE.encounterID", "nil"},
                  {"__SKV_WORLD_STATE.encounterGroupSize", "nil"},
                  {"__SKV_WORLD_STATE.encounterInProgress", "false"},
                  {"__SKV_WORLD_STATE.playerRaceName", "nil"},
                  {"__SKV_WORLD_STATE.characterCalls", "nil"},
                  {"__SKV_WORLD_STATE.achievementProgress", "nil"},
                  {"__SKV_WORLD_STATE.activeBoss", "nil"},
                  {"__SKV_WORLD_STATE.bagSizes[0]", "16"},
                  {"__SKV_WORLD_STATE.bagSizes[5]", "0"},
                  {"type(__SKV_WORLD_STATE.bags[5])", "table"},
                  {"next(__SKV_WORLD_STATE.bags[0])", "nil"}});
}

TEST_F(WorldStateMirror, WritesTargetAurasEncounterAndEconomy) {
    // The third aura field is the helpful flag, and the mirror stores its inverse: B has false
    // here and reads isHarmful true below.
    state.player.auras = {{1, "A", true}, {2, "B", false}, {3, "C", true}};
    // The target exists but has no auras, so targetAuras must be an empty table here instead of
    // nil.
    state.target = UnitState{"target", "Boss", "MAGE", 82, 40, 60, {}};
    // The final false means not in progress. The encounter's id, size and boss name are still
    // mirrored, so encounterInProgress has to be read separately from encounterID.
    state.active_encounter = EncounterState{7, "Boss", 16, 20, false};
    // Both rolls are for item 100. The first has icon 0, which is replaced by the fallback 134400,
    // while the second keeps its 55. The items table is keyed by item id, so the later roll wins
    // there, and it holds the very same Lua table as lootRolls[2], not a copy.
    state.active_loot_rolls = {{1, 100, "Sword", 4, 600, 0, {}, {}, 60000}, {2, 100, "Sword", 3, 580, 55, {}, {}, 1000}};
    // The first mail has no attached item and must read as a nil itemID; the second carries item
    // 99.
    state.inbox_mails = {{"Ann", "Hi", 5, std::nullopt}, {"Bob", "Gift", 0, 99u}};
    state.money_copper = 12345;
    state.network = {20, 40};
    state.api_stub_overrides = {{"GetTime", "5"}};
    expect_cases({{"__SKV_WORLD_STATE.playerAuras[3].auraInstanceID", "3"},
                  {"__SKV_WORLD_STATE.playerAuras[2].isHarmful", "true"},
                  {"__SKV_WORLD_STATE.playerAuras[1].isHarmful", "false"},
                  {"__SKV_WORLD_STATE.playerAuras[1].applications", "0"},
                  {"__SKV_WORLD_STATE.targetHealthPct", "40"},
                  {"#__SKV_WORLD_STATE.targetAuras", "0"},
                  {"__SKV_WORLD_STATE.encounterID", "7"},
                  {"__SKV_WORLD_STATE.encounterGroupSize", "20"},
                  {"__SKV_WORLD_STATE.encounterInProgress", "false"},
                  {"__SKV_WORLD_STATE.activeBoss", "Boss"},
                  {"__SKV_WORLD_STATE.lootRolls[1].icon", "134400"},
                  {"__SKV_WORLD_STATE.lootRolls[2].icon", "55"},
                  {"rawequal(__SKV_WORLD_STATE.lootRolls[2], __SKV_WORLD_STATE.items[100])", "true"},
                  {"__SKV_WORLD_STATE.lootRolls[1].link", "|cffa335ee|Hitem:100|h[Sword]|h|r"},
                  {"__SKV_WORLD_STATE.mails[1].itemID", "nil"},
                  {"__SKV_WORLD_STATE.mails[2].itemID", "99"},
                  {"__SKV_WORLD_STATE.mails[2].sender", "Bob"},
                  {"__SKV_WORLD_STATE.money", "12345"},
                  {"__SKV_WORLD_STATE.latencyWorld", "40"},
                  {"__SKV_WORLD_STATE.apiOverrides.GetTime", "5"}});
}

TEST_F(WorldStateMirror, PlacesBagItemsByBagAndSlot) {
    state.bags.slots = {16, 10, 0, 0, 0, 0};
    // Two items claim bag 0, slot 3, and the later one wins, so item 11 with count 2 is expected
    // there. Bag 7 lies outside the six bags, so its item is dropped and no table is created for
    // it.
    state.bags.items = {{0, 3, 10, 1}, {0, 3, 11, 2}, {1, 1, 12, 5}, {7, 1, 13, 1}};
    expect_cases({{"__SKV_WORLD_STATE.bags[0][3].itemID", "11"},
                  {"__SKV_WORLD_STATE.bags[0][3].count", "2"},
                  {"__SKV_WORLD_STATE.bags[1][1].itemID", "12"},
                  {"__SKV_WORLD_STATE.bags[7]", "nil"},
                  {"__SKV_WORLD_STATE.bagSizes[1]", "10"}});
}

// With no grouped fake players the composition decides the size. Otherwise the size is the grouped
// players plus the player: 5 give 6, and 2 give 3 even under Raid40. The raid flag is true for a
// raid composition or for a size above 5, so Party5 stays false while Solo with 5 members turns
// true.
TEST_F(WorldStateMirror, GroupSizeComesFromInGroupPlayersOrTheComposition) {
    struct GroupCase {
        GroupComposition composition;
        int in_group;
        std::string size;
        std::string raid;
    };
    for (const GroupCase& c : std::vector<GroupCase>{{GroupComposition::Solo, 0, "1", "false"},
                                                     {GroupComposition::Party5, 0, "5", "false"},
                                                     {GroupComposition::MythicRaid20, 0, "20", "true"},
                                                     {GroupComposition::Solo, 5, "6", "true"},
                                                     {GroupComposition::Raid40, 2, "3", "true"}}) {
        state.group_composition = c.composition;
        // State and world are reused across the rows, so players from the previous row must go or
        // they would be counted again.
        state.fake_players.clear();
        for (int i = 0; i < c.in_group; ++i) state.fake_players.push_back(fake("P" + std::to_string(i), "", true));
        sync_world_state(world, state);
        EXPECT_EQ(evaluate(world, "__SKV_WORLD_STATE.groupSize"), c.size);
        EXPECT_EQ(evaluate(world, "__SKV_WORLD_STATE.isInRaid"), c.raid);
    }
}

// Realm names are compared after spaces and hyphens are removed. Ann's "Old-Harbor" and the home
// realm "Old Harbor" both become OldHarbor, so her realm is nil, as it is for Bob's empty one, and
// fullRealm holds the home realm. Cid's differs, so both fields read FarAway.
TEST_F(WorldStateMirror, NumbersFakePlayersAndNormalisesTheirRealms) {
    state.realm_name = "Old Harbor";
    state.fake_players = {fake("Ann", "Old-Harbor", false), fake("Bob", "", true), fake("Cid", "Far Away", true)};
    // The number in the guid is the Lua position plus one, so the first fake player ends in 2. Ann
    // isn't in the group and has no index; Bob is second in fakePlayers but first in groupMembers,
    // so his index is 1, and both lists hold the same table.
    expect_cases({{"__SKV_WORLD_STATE.fakePlayers[1].guid", "Player-0000-00000002"},
                  {"__SKV_WORLD_STATE.fakePlayers[3].guid", "Player-0000-00000004"},
                  {"__SKV_WORLD_STATE.fakePlayers[1].index", "nil"},
                  {"__SKV_WORLD_STATE.fakePlayers[1].realm", "nil"},
                  {"__SKV_WORLD_STATE.fakePlayers[1].fullRealm", "OldHarbor"},
                  {"__SKV_WORLD_STATE.fakePlayers[2].realm", "nil"},
                  {"__SKV_WORLD_STATE.fakePlayers[2].fullRealm", "OldHarbor"},
                  {"__SKV_WORLD_STATE.fakePlayers[3].realm", "FarAway"},
                  {"__SKV_WORLD_STATE.fakePlayers[3].fullRealm", "FarAway"},
                  {"rawequal(__SKV_WORLD_STATE.groupMembers[1], __SKV_WORLD_STATE.fakePlayers[2])", "true"},
                  {"__SKV_WORLD_STATE.groupMembers[1].index", "1"},
                  {"__SKV_WORLD_STATE.groupMembers[2].name", "Cid"},
                  {"__SKV_WORLD_STATE.groupSize", "3"}});
    // The number is written as eight hexadecimal digits: 255 plus one is 256, or 100 in hex.
    EXPECT_EQ(fake_player_guid(255), "Player-0000-00000100");
}

TEST_F(WorldStateMirror, MirrorsTheRecordedCharacter) {
    CharacterRecord character;
    character.name = "Ann";
    character.realm = "Realm";
    character.race_name = "Night Elf";
    // The empty key stands for a call without arguments. The nil in the middle leaves a hole that
    // the Lua length operator can't be relied on to count across, so the number of returns is
    // stored in n.
    character.calls.functions["GetNumClasses"][""] = {JsonValue(13.0), JsonValue(nullptr), JsonValue("x")};
    // Completed achievements, criteria and categories become tables keyed by id (6, 9 and 92), not
    // by position, while a category's own list keeps its order from 1. An absent optional becomes
    // nil, as with earnedBy.
    character.achievements = AchievementProgress{{{6, 1u, 2u, 24u, true, std::nullopt}},
                                                 {{9, true, 3.0, std::string("3/3")}},
                                                 {{92, {6, 7}}}};
    state.character = character;
    expect_cases({{"__SKV_WORLD_STATE.playerRaceName", "Night Elf"},
                  {"__SKV_WORLD_STATE.characterCalls.GetNumClasses[''].n", "3"},
                  {"__SKV_WORLD_STATE.characterCalls.GetNumClasses[''][1]", "13"},
                  {"__SKV_WORLD_STATE.characterCalls.GetNumClasses[''][2]", "nil"},
                  {"__SKV_WORLD_STATE.characterCalls.GetNumClasses[''][3]", "x"},
                  {"__SKV_WORLD_STATE.achievementProgress.completed[6].year", "24"},
                  {"__SKV_WORLD_STATE.achievementProgress.completed[6].wasEarnedByMe", "true"},
                  {"__SKV_WORLD_STATE.achievementProgress.completed[6].earnedBy", "nil"},
                  {"__SKV_WORLD_STATE.achievementProgress.criteria[9].quantityString", "3/3"},
                  {"__SKV_WORLD_STATE.achievementProgress.categories[92][2]", "7"}});
}

// Goes beyond the table and calls the Lua functions themselves. Arguments are joined with commas
// to find the recording, so UnitStat('player', 1) looks up "player,1".
TEST_F(WorldStateMirror, RecordedCharacterCallsAnswerInTheWorld) {
    CharacterRecord character;
    character.name = "Thrall";
    character.realm = "Nagrand";
    // A nil among the returns is kept by its count.
    character.calls.functions["UnitStat"]["player,1"] = {JsonValue(), JsonValue(std::int64_t{512})};
    character.calls.functions["GetCombatRating"]["1"] = {JsonValue(std::int64_t{7})};
    character.calls.functions["GetNumSpecializations"][""] = {JsonValue(std::int64_t{3})};
    state.character = character;
    sync_world_state(world, state);
    // select('#') counts trailing and leading nils alike, so 2 proves that the nil first return
    // was passed on and 512 stayed in second place.
    EXPECT_EQ(run_lua(world, "local a, b = UnitStat('player', 1) "
                             "return select('#', UnitStat('player', 1)) .. ' ' .. tostring(a) .. ' ' .. tostring(b)"),
              "2 nil 512");
    EXPECT_EQ(run_lua(world, "return GetCombatRating(1)"), "7");
    EXPECT_EQ(run_lua(world, "return GetNumSpecializations()"), "3");

    // Dropping the character must clear the mirrored calls on the next sync, and the function must
    // stop answering with the recorded 3.
    state.character.reset();
    sync_world_state(world, state);
    EXPECT_EQ(evaluate(world, "type(__SKV_WORLD_STATE.characterCalls)"), "nil");
    EXPECT_NE(run_lua(world, "return tostring(GetNumSpecializations())"), "3");
}

TEST_F(WorldStateMirror, KeepsKeysLuaAddedAndOverwritesItsOwn) {
    // KEPT holds on to the bags table from before the sync. That table stays empty afterwards
    // while the new one has item 5, which shows that the sync puts a fresh table in place instead
    // of refilling the old one. Code that caches such a table goes stale.
    ASSERT_EQ(run_lua(world, "__SKV_WORLD_STATE.mine = 1 __SKV_WORLD_STATE.mailboxOpen = true "
                             "KEPT = __SKV_WORLD_STATE.bags"),
              "nil");
    state.bags.items = {{0, 1, 5, 1}};
    expect_cases({{"__SKV_WORLD_STATE.mine", "1"},
                  {"__SKV_WORLD_STATE.mailboxOpen", "false"},
                  {"next(KEPT[0])", "nil"},
                  {"__SKV_WORLD_STATE.bags[0][1].itemID", "5"}});
}

// The install hook runs even when there is no table to write to. The second half sets a non-table
// value and a hook that raises an error: the sync must leave the 5 untouched, and the error must
// not escape from it.
TEST_F(WorldStateMirror, WithoutTheTableWritesNothingAndStillInstallsCharacterCalls) {
    ASSERT_EQ(run_lua(world, "__SKV_WORLD_STATE = nil INSTALLED = 0 "
                             "function __SKV_InstallCharacterCalls() INSTALLED = INSTALLED + 1 end"),
              "nil");
    sync_world_state(world, state);
    EXPECT_EQ(evaluate(world, "__SKV_WORLD_STATE"), "nil");
    EXPECT_EQ(evaluate(world, "INSTALLED"), "1");
    ASSERT_EQ(run_lua(world, "__SKV_WORLD_STATE = 5 function __SKV_InstallCharacterCalls() error('boom') end"), "nil");
    sync_world_state(world, state);
    EXPECT_EQ(evaluate(world, "__SKV_WORLD_STATE"), "5");
}

// No sync is called here: the World constructor alone must have filled the mirror.
TEST_F(WorldStateMirror, ANewWorldMirrorsTheDefaultWorld) {
    EXPECT_EQ(evaluate(world, "__SKV_WORLD_STATE.playerName"), "Player");
    EXPECT_EQ(evaluate(world, "__SKV_WORLD_STATE.realmName"), "Skarvel");
}

TEST(LuaSnippet, QuotesEveryTextAsOneLiteral) {
    struct QuoteCase {
        std::string text;
        std::string literal;
    };
    // Control bytes become three-digit decimal escapes, since Lua reads up to three digits after a
    // backslash. A zero byte followed by the character 1 must be \0001; a short \01 would be read
    // as the single byte 1. Bytes 27 and 127 give \027 and \127, while UTF-8 text passes through
    // unchanged.
    for (const QuoteCase& c : std::vector<QuoteCase>{{"plain", "\"plain\""},
                                                     {"a\"b\\c", "\"a\\\"b\\\\c\""},
                                                     {"t\tr\rn\n", "\"t\\tr\\rn\\n\""},
                                                     {std::string("\0" "1", 2), "\"\\0001\""},
                                                     {"\x1b\x7f", "\"\\027\\127\""},
                                                     {"Ünï", "\"Ünï\""}}) {
        EXPECT_EQ(quote_lua_string(c.text), c.literal);
    }
    World world{std::string(bootstrap_source())};
    std::string nasty = std::string("x\"]] .. os.exit() --\n\r\t\\\0" "9\x01\xff", 20);
    EXPECT_EQ(evaluate(world, quote_lua_string(nasty) + " == " + quote_lua_string(nasty)), "true");
    EXPECT_EQ(run_lua(world, "return #" + quote_lua_string(nasty)), std::to_string(nasty.size()));
}

TEST(LuaSnippet, HandsFloatsOverAsTheShortestPlainDecimal) {
    EXPECT_EQ(lua_number_of_float(1.0f), 1.0);
    EXPECT_EQ(lua_number_of_float(0.5f), 0.5);
    // Plain widening of 0.1f to double would give about 0.1000000015, which isn't equal to the 0.1
    // a Lua script would write.
    EXPECT_EQ(lua_number_of_float(0.1f), 0.1);
    // Here the expected result is the float's exact value, not the rounder 1e20.
    EXPECT_EQ(lua_number_of_float(1e20f), 100000002004087734272.0);
}

}  // namespace
}  // namespace skv::lua
