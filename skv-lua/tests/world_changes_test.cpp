#include "skv/lua/world/world_changes.h"

#include <gtest/gtest.h>

#include "bootstrap_test_support.h"
#include "skv/casc/game_catalog.h"

namespace skv::lua {
namespace {

class WorldChangesTest : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};
    EngineWorldState state;
    Db2GameCatalog catalog;

    Result<WorldChanges, std::string> parse(const std::string& table) {
        lua_State* L = world.state();
        int top = lua_gettop(L);
        auto loaded = load_text_chunk(L, "return " + table, "=test");
        EXPECT_TRUE(loaded) << table;
        auto ran = protected_call(L, 0, 1);
        EXPECT_TRUE(ran) << table;
        auto changes = parse_world_changes(L, -1, state, catalog);
        EXPECT_EQ(lua_gettop(L), top + 1);
        lua_settop(L, top);
        return changes;
    }

    std::string message(const std::string& table) {
        auto changes = parse(table);
        return changes ? "accepted" : changes.error();
    }
};

TEST_F(WorldChangesTest, RefusesTablesWithTheFirstProblem) {
    state.realm_name = "Old Harbor";
    state.bags.items = {{1, 10, 77, 1}};
    state.bags.slots = {16, 12, 0, 0, 0, 0};
    struct MessageCase {
        std::string table;
        std::string message;
    };
    std::vector<MessageCase> cases = {
        {"{}", "accepted"},
        {"{ Money = 5 }",
         "unknown key \"Money\" (it takes combat, money, group, fakePlayers, target, health, power, encounter, "
         "lootRolls, bags, bagSizes, mailbox, auctionHouse)"},
        {"{ 5 }", "the world has a integer key: its keys are names"},
        {"{ health = 100.0 }", "accepted"},
        {"{ health = 50.5 }", "health is a whole number, not 50.5"},
        {"{ health = 101 }", "health is from 0 to 100, not 101"},
        {"{ health = '50' }", "health is a number, not a string"},
        {"{ money = 1e20 }", "money is a whole number, not 100000000000000000000"},
        {"{ health = 1/0 }", "health is a whole number, not inf"},
        {"{ money = -1 }", "money is from 0 to 9223372036854775807, not -1"},
        {"{ combat = 1 }", "combat is true or false, not a integer"},
        {"{ group = 'Raid' }", "group is \"solo\", \"party\", \"raid20\", or \"raid40\", not \"Raid\""},
        {"{ group = 5 }", "group is a string, not a integer"},
        {"{ target = true }", "target is a table, or false for none, not a boolean"},
        {"{ target = {} }", "target.name is missing; it must be a string"},
        {"{ target = { name = '  ' } }", "target.name is empty"},
        {"{ target = { name = 'Boss', hp = 5 } }",
         "target has an unknown field \"hp\" (it takes name, class, level, health, power)"},
        {"{ target = { 'Boss' } }", "target has a integer key: its keys are names"},
        {"{ encounter = 'x' }", "encounter is a table, or false for none, not a string"},
        {"{ bags = { [1] = { slot = 1, itemID = 5 }, [3] = { slot = 2, itemID = 6 } } }",
         "bags is a list without gaps: it has 3 but not every entry before it"},
        {"{ bags = { x = 1 } }", "bags is a list: it has a key \"x\""},
        {"{ bags = { [0.5] = 1 } }", "bags is a list: it has a key 0.5"},
        {"{ bags = { [true] = 1 } }", "bags is a list: it has a key of type boolean"},
        {"{ bags = 3 }", "bags is a list, not a integer"},
        {"{ fakePlayers = { { name = 'Ann', class = 'MAGE' }, { name = 'Ann', class = 'PRIEST', realm = 'Old-Harbor' } } }",
         "fakePlayers[2] is \"Ann-OldHarbor\" again"},
        {"{ fakePlayers = { { name = 'Ann' } } }", "fakePlayers[1].class is missing; it must be a string"},
        {"{ lootRolls = { { itemID = 1, name = 'A' }, { itemID = 2, name = 'B', rollID = 1 } } }",
         "lootRolls[2]'s rollID 1 is another roll's"},
        {"{ lootRolls = { { itemID = 19 } } }", "lootRolls[1] has no name, and the install doesn't know item 19"},
        {"{ bagSizes = { [1] = 4 } }", "bag 1 has 4 slot(s), so slot 10 can't hold item 77 (bagSizes gives it more)"},
        {"{ bagSizes = { [1] = 4 }, bags = {} }", "accepted"},
        {"{ bagSizes = { [6] = 4 } }", "a bagSizes bag is from 0 to 5, not 6"},
        {"{ bagSizes = 'x' }", "bagSizes is a table of bag -> slots, not a string"},
        {"{ bags = { { slot = 1, itemID = 5 }, { slot = 1, itemID = 6 } } }", "bag 0's slot 1 holds two items"},
        {"{ bags = { { bag = 2, slot = 1, itemID = 5 } } }",
         "bag 2 has 0 slot(s), so slot 1 can't hold item 5 (bagSizes gives it more)"},
        {"{ mailbox = {}, auctionHouse = {} }", "accepted"},
        {"{ mailbox = { mail = { { sender = 'A', itemID = 0 } } } }",
         "mailbox.mail[1].itemID is from 1 to 4294967295, not 0"},
        {"{ auctionHouse = { results = { { itemID = 1 } } } }",
         "auctionHouse.results[1].price is missing; it must be a number"},
        {"{ auctionHouse = { open = 'yes' } }", "auctionHouse.open is true or false, not a string"},
    };
    for (const MessageCase& c : cases) EXPECT_EQ(message(c.table), c.message) << c.table;
}

// A required field left out is named as missing, with what it must be; a
// field given with the wrong type still names the type it was given.
TEST_F(WorldChangesTest, NamesARequiredFieldThatIsMissing) {
    struct MessageCase {
        std::string table;
        std::string message;
    };
    const MessageCase cases[] = {
        {"{ encounter = { name = 'X' } }", "encounter.id is missing; it must be a number"},
        {"{ encounter = { id = 1 } }", "encounter.name is missing; it must be a string"},
        {"{ encounter = { id = 'one', name = 'X' } }", "encounter.id is a number, not a string"},
        {"{ target = { class = 'MAGE' } }", "target.name is missing; it must be a string"},
        {"{ fakePlayers = { { class = 'MAGE' } } }", "fakePlayers[1].name is missing; it must be a string"},
        {"{ lootRolls = { { name = 'A' } } }", "lootRolls[1].itemID is missing; it must be a number"},
        {"{ bags = { { itemID = 5 } } }", "bags[1].slot is missing; it must be a number"},
        {"{ bags = { { slot = 1 } } }", "bags[1].itemID is missing; it must be a number"},
        {"{ mailbox = { mail = { { subject = 'Hi' } } } }", "mailbox.mail[1].sender is missing; it must be a string"},
        {"{ auctionHouse = { results = { { price = 5 } } } }",
         "auctionHouse.results[1].itemID is missing; it must be a number"},
    };
    for (const MessageCase& c : cases) EXPECT_EQ(message(c.table), c.message) << c.table;
}

TEST_F(WorldChangesTest, FillsDefaultsFromTheWorldAndTheCatalog) {
    state.player.level = 70;
    catalog.items[19] = ItemInfo{19, "Thunderfury", 5, 80, 60, 1234};
    auto changes = parse("{ target = { name = 'Boss' }, lootRolls = { { itemID = 19 } }, "
                         "fakePlayers = { { name = 'A', class = 'MAGE' }, { name = 'B', class = 'MAGE', inGroup = false } }, "
                         "encounter = { id = 1, name = 'Boss' } }");
    ASSERT_TRUE(changes) << changes.error();
    ASSERT_TRUE(changes->target && *changes->target);
    EXPECT_EQ((*changes->target)->level, 70u);
    EXPECT_EQ((*changes->target)->health_pct, 100);
    EXPECT_EQ((*changes->target)->unit_token, "target");
    const LootRollEntry& roll = changes->loot_rolls->at(0);
    EXPECT_EQ(roll.item_name, "Thunderfury");
    EXPECT_EQ(roll.quality, 5);
    EXPECT_EQ(roll.item_level, 80u);
    EXPECT_EQ(roll.icon_file_id, 1234u);
    EXPECT_EQ(roll.roll_id, 1u);
    EXPECT_EQ(roll.duration_ms, 60000u);
    EXPECT_EQ(changes->fake_players->at(0).reply_latency_ms, 200u);
    EXPECT_EQ((*changes->encounter)->group_size, 2);
    EXPECT_FALSE((*changes->encounter)->in_progress);

    state.group_composition = GroupComposition::Raid40;
    auto raid = parse("{ encounter = { id = 1, name = 'Boss' } }");
    ASSERT_TRUE(raid);
    EXPECT_EQ((*raid->encounter)->group_size, 40);
}

using ShownEvents = std::vector<std::pair<std::string, std::string>>;

// The events as the dev log shows them: name and arguments.
ShownEvents shown(const std::vector<FiredEvent>& events) {
    ShownEvents texts;
    for (const FiredEvent& event : events) texts.emplace_back(event.name, event_arguments_text(event));
    return texts;
}

struct EventCase {
    std::string name;
    std::function<void(EngineWorldState&)> change;
    ShownEvents events;
};

TEST(WorldChangeEvents, FollowTheDifferenceInTheGamesOrder) {
    auto in_combat = [](EngineWorldState& s) { s.in_combat_lockdown = true; };
    std::vector<EventCase> cases = {
        {"nothing", [](EngineWorldState&) {}, {}},
        {"combat", in_combat, {{"PLAYER_REGEN_DISABLED", ""}}},
        {"new target", [](EngineWorldState& s) { s.target = UnitState{"target", "Boss", "", 80, 100, 100, {}}; },
         {{"PLAYER_TARGET_CHANGED", ""}}},
        {"player",
         [](EngineWorldState& s) {
             s.player.health_pct = 5;
             s.player.power_pct = 5;
             s.player.auras = {{1, "A", true}};
         },
         {{"UNIT_HEALTH", "\"player\""},
          {"UNIT_POWER_UPDATE", "\"player\", (select(2, UnitPowerType(\"player\")))"},
          {"UNIT_AURA", "\"player\""}}},
        {"encounter start",
         [](EngineWorldState& s) { s.active_encounter = EncounterState{2, "Boss", 0, 1, true}; },
         {{"ENCOUNTER_START", "2, \"Boss\", 0, 1"}}},
        {"encounter without inProgress", [](EngineWorldState& s) { s.active_encounter = EncounterState{2, "Boss", 0, 1, false}; }, {}},
        {"bags",
         [](EngineWorldState& s) {
             s.bags.slots[2] = 4;
             s.bags.slots[4] = 8;
             s.bags.items.push_back({2, 1, 5, 1});
         },
         {{"BAG_UPDATE", "2"}, {"BAG_UPDATE", "4"}, {"BAG_UPDATE_DELAYED", ""}}},
        {"mailbox opens with mail",
         [](EngineWorldState& s) {
             s.mailbox_open = true;
             s.inbox_mails = {{"Ann", "Hi", 0, std::nullopt}};
         },
         {{"MAIL_SHOW", ""},
          {"PLAYER_INTERACTION_MANAGER_FRAME_SHOW", "Enum.PlayerInteractionType and Enum.PlayerInteractionType.MailInfo"},
          {"UPDATE_PENDING_MAIL", ""},
          {"MAIL_INBOX_UPDATE", ""}}},
        {"auction results only", [](EngineWorldState& s) { s.auction_house.browse_results = {{1, 1, 1, 1, false}}; }, {}},
        {"money and roster",
         [](EngineWorldState& s) {
             s.money_copper = 5;
             s.fake_players = {new_fake_player("A", "", "MAGE")};
         },
         {{"GROUP_ROSTER_UPDATE", ""}, {"PLAYER_MONEY", ""}}},
    };
    for (const EventCase& c : cases) {
        EngineWorldState before;
        EngineWorldState after = before;
        c.change(after);
        EXPECT_EQ(shown(fire_world_change_events(snapshot_test_world(before), snapshot_test_world(after))), c.events)
            << c.name;
    }
}

TEST(WorldChangeEvents, EndTheOldEncounterBeforeStartingTheNext) {
    EngineWorldState before;
    before.active_encounter = EncounterState{2, "Boss", 0, 1, true};
    before.target = UnitState{"target", "Boss", "", 80, 100, 100, {}};
    EngineWorldState killed = before;
    killed.target->health_pct = 0;
    killed.active_encounter.reset();
    EXPECT_EQ(shown(fire_world_change_events(snapshot_test_world(before), snapshot_test_world(killed))),
              (ShownEvents{{"UNIT_HEALTH", "\"target\""}, {"ENCOUNTER_END", "2, \"Boss\", 0, 1, 1"}}));
    EngineWorldState next = before;
    next.active_encounter = EncounterState{3, "Other \"One\"", 0, 1, true};
    EXPECT_EQ(shown(fire_world_change_events(snapshot_test_world(before), snapshot_test_world(next))),
              (ShownEvents{{"ENCOUNTER_END", "2, \"Boss\", 0, 1, 0"},
                                       {"ENCOUNTER_START", "3, \"Other \\\"One\\\"\", 0, 1"}}));
}

TEST(WorldChangeEvents, NewOrChangedLootRollsStartAndReorderedBagsAreQuiet) {
    EngineWorldState before;
    before.active_loot_rolls = {{1, 5, "A", 4, 0, 0, {}, {}, 60000}};
    before.bags.items = {{0, 1, 5, 1}, {0, 2, 6, 1}};
    EngineWorldState after = before;
    after.active_loot_rolls.push_back({2, 6, "B", 4, 0, 0, {}, {}, 1000});
    after.active_loot_rolls[0].duration_ms = 5;
    std::swap(after.bags.items[0], after.bags.items[1]);
    EXPECT_EQ(shown(fire_world_change_events(snapshot_test_world(before), snapshot_test_world(after))),
              (ShownEvents{{"START_LOOT_ROLL", "1, 5"}, {"START_LOOT_ROLL", "2, 1000"}}));
}

}  // namespace
}  // namespace skv::lua
