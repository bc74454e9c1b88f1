/*
 * Runs Lua scripts against a small hand-built dungeon journal and compares what the EJ_ and
 * C_EncounterJournal functions answer. SetUp puts the catalog in place and fixes the player's
 * faction before a script starts. A script then moves one shared selection of tier, instance,
 * difficulty, encounter and loot filter, and the answers depend on it, so the order of lines
 * inside a script matters. fired() and reports() hand over what has gathered since they were last
 * read, which is why some scripts call them just to empty them.
 */
#include <gtest/gtest.h>

#include "game_api_test_world.h"

namespace skv::lua {
namespace {

// Tier 2 holds dungeon 20 (difficulties 1 and 2; boss 201 only on 2) and
// raid 21 (14, 15, 16). Boss 200's loot: 1000 for everyone, 1001 for the
// Horde, 1002 behind a world state, 1003 only on difficulty 2; boss 201
// drops 1000 too.
class EncounterJournal : public testing::GameApiWorld {
protected:
    void SetUp() override {
        GameApiWorld::SetUp();
        Db2GameCatalog catalog;
        // Tier 1 has no instances, so selecting it must make EJ_GetInstanceByIndex(1, true) answer
        // nil. Tier 2, the last one, is the tier that is current before a script selects any.
        catalog.journal_tiers = {JournalTierInfo{.id = 1, .name = "Classic", .expansion = 0, .instances = {}},
                                 JournalTierInfo{.id = 2, .name = "Modern", .expansion = 100, .instances = {20, 21}}};
        // The four art fields hold different numbers so that a swapped return value shows. The
        // expected row reads 1,2,4,3 because lore (4) comes ahead of the small button (3).
        catalog.journal_instances[20] = JournalInstanceInfo{.id = 20, .name = "Dungeon A", .description = "dA",
                                                            .map_id = 500, .background = 1, .button = 2,
                                                            .button_small = 3, .lore = 4, .is_raid = false,
                                                            .difficulties = {1, 2}, .encounters = {200, 201}};
        // The raid shares no difficulty with the dungeon, so moving from 20 to 21 with difficulty
        // 2 chosen has to fall back. It has no loot rows either, which makes InstanceHasLoot(21)
        // false.
        catalog.journal_instances[21] = JournalInstanceInfo{.id = 21, .name = "Raid B", .map_id = 501, .is_raid = true,
                                                            .difficulties = {14, 15, 16}, .encounters = {210}};
        // Creature 1 has icon 0, which Lua must see as nil, while creature 2's 99 comes through as
        // it is. With no difficulties listed, this boss shows at both 1 and 2.
        catalog.journal_encounters[200] = JournalEncounterInfo{
            .id = 200, .name = "Boss One", .description = "b1", .instance_id = 20, .first_section_id = 300,
            .dungeon_encounter_id = 9000,
            .creatures = {JournalCreatureInfo{.id = 1, .name = "c1", .display_info = 11, .icon = 0},
                          JournalCreatureInfo{.id = 2, .name = "c2", .display_info = 12, .icon = 99}}};
        catalog.journal_encounters[201] = JournalEncounterInfo{.id = 201, .name = "Boss Two", .instance_id = 20,
                                                               .difficulties = {2}};
        catalog.journal_encounters[210] = JournalEncounterInfo{.id = 210, .name = "Raid Boss", .instance_id = 21};
        // Flags 5 are bits 0 and 2, and GetSectionIconFlags answers those bit positions as 0 and
        // 2. Section 301 has no flags and answers nil, not an empty table. The empty body must
        // likewise read as a nil description.
        catalog.journal_sections[300] = JournalSectionInfo{.id = 300, .encounter_id = 200, .first_child_id = 301,
                                                           .icon_flags = 5, .title = "Overview", .body = ""};
        // Sections 300, 301 and 302 are chained through parent_id, so GetSectionPath(302) climbs
        // to 302,301,300. The difficulty list turns filteredByDifficulty on at difficulty 1 and
        // off at 2.
        catalog.journal_sections[301] = JournalSectionInfo{.id = 301, .encounter_id = 200, .parent_id = 300,
                                                           .title = "Heroic", .body = "text", .difficulties = {2}};
        catalog.journal_sections[302] = JournalSectionInfo{.id = 302, .encounter_id = 200, .parent_id = 301};
        // At difficulty 2 an Alliance player keeps 1000 and 1003: mask 1 drops 1001, and 1002 is
        // left out but counted in the report. A Horde player keeps three. Flag 0x8 on the first
        // row must read as displayAsVeryRare and not as displayAsPerPlayerLoot.
        catalog.journal_loot[200] = {
            JournalLootInfo{.item_id = 1000, .faction_mask = -1, .flags = 0x8},
            JournalLootInfo{.item_id = 1001, .faction_mask = 1},
            JournalLootInfo{.item_id = 1002, .faction_mask = -1, .world_state_expression = 55},
            JournalLootInfo{.item_id = 1003, .faction_mask = -1, .difficulties = {2}, .display_season = 7}};
        // The repeat of item 1000 must merge into one loot entry with two encounters, 200 first
        // and 201 second.
        catalog.journal_loot[201] = {JournalLootInfo{.item_id = 1000, .faction_mask = -1}};
        // Item 1003 gets no such row, so its loot entry still has an item ID and a season but a
        // nil name. Inventory type 1 ties the helm to the slot that filter value 0 keeps and value
        // 4 drops.
        catalog.items[1000] = ItemInfo{.id = 1000, .name = "Helm", .quality = 4, .class_id = 4, .subclass_id = 4,
                                       .inventory_type = 1};
        install(catalog);
        // Loot counts depend on the faction, so it is set here and not left to a default. A fatal
        // failure in SetUp keeps the test body from running on a half-prepared world.
        ASSERT_EQ(check("__SKV_WORLD_STATE.playerFaction = 'Alliance'"), "ok");
    }
};

// Difficulty is nil until an instance is selected, and selecting one fires no event. The raid
// refuses difficulty 2: the value stays 14 and nothing is fired. Selecting the unknown instance 99
// leaves Raid B selected.
TEST_F(EncounterJournal, SelectInstanceFallsBackToItsLowestDifficulty) {
    EXPECT_EQ(check(R"lua(
      eq(EJ_GetDifficulty(), nil)
      EJ_SelectInstance(20)
      eq(EJ_GetDifficulty(), 1)
      EJ_SetDifficulty(2)
      eq(fired(), "EJ_DIFFICULTY_UPDATE:2")
      EJ_SelectInstance(21)
      eq(EJ_GetDifficulty(), 14)
      eq(EJ_InstanceIsRaid(), true)
      EJ_SetDifficulty(2)
      eq(EJ_GetDifficulty(), 14)
      eq(fired(), "")
      eq(EJ_IsValidInstanceDifficulty(16), true)
      eq(C_EncounterJournal.InstanceHasDifficultyID(1), false)
      EJ_SelectInstance(99)
      eq(select(1, EJ_GetInstanceInfo()), "Raid B")
    )lua"),
              "ok");
}

// An unknown tier such as 5 changes nothing. The last number in the journal link is 0 here because
// no difficulty is selected yet. The count of 13 is checked besides the joined text, and both -1
// and the NaN from 0/0 must answer nil.
TEST_F(EncounterJournal, TiersAndInstances) {
    EXPECT_EQ(check(R"lua(
      eq(EJ_GetNumTiers(), 2)
      eq(EJ_GetCurrentTier(), 2)
      eq(EJ_GetTierInfo(1), "Classic")
      EJ_SelectTier(5)
      eq(EJ_GetCurrentTier(), 2)
      eq(count(EJ_GetInstanceByIndex(1, false)), 13)
      eq(values(EJ_GetInstanceByIndex(1, false)),
        "20,Dungeon A,dA,1,2,4,3,nil,|cff66bbff|Hjournal:0:20:0|h[Dungeon A]|h|r,true,500,0,false")
      eq(select(1, EJ_GetInstanceByIndex(1, true)), 21)
      eq(EJ_GetInstanceByIndex(2, false), nil)
      EJ_SelectTier(1)
      eq(EJ_GetInstanceByIndex(1, true), nil)
      C_EncounterJournal.InitalizeSelectedTier()
      eq(EJ_GetCurrentTier(), 2)
      eq(EJ_GetInstanceInfo(-1), nil) eq(EJ_GetInstanceInfo(0/0), nil)
    )lua"),
              "ok");
}

// The last field of the links follows the difficulty: 1 in Boss One's link, 2 in the overview's.
// EJ_GetCreatureInfo(2) names no encounter and so reads the selected one. Two calls of
// GetSectionInfo must give different tables.
TEST_F(EncounterJournal, BossesCreaturesAndSectionsFollowTheDifficulty) {
    EXPECT_EQ(check(R"lua(
      EJ_SelectInstance(20)
      eq(values(EJ_GetEncounterInfoByIndex(1)),
        "Boss One,b1,200,300,|cff66bbff|Hjournal:1:200:1|h[Boss One]|h|r,20,9000,500")
      eq(EJ_GetEncounterInfoByIndex(2), nil)
      EJ_SetDifficulty(2)
      eq(select(1, EJ_GetEncounterInfoByIndex(2, 20)), "Boss Two")
      eq(values(EJ_GetCreatureInfo(1, 200)), "1,c1,,11,nil,0")
      EJ_SelectEncounter(200)
      eq(select(5, EJ_GetCreatureInfo(2)), 99)
      eq(values(EJ_GetSectionPath(302)), "302,301,300")
      local overview = C_EncounterJournal.GetSectionInfo(300)
      eq(overview.description, nil) eq(overview.firstChildSectionID, 301) eq(overview.siblingSectionID, nil)
      eq(overview.startsOpen, false) eq(overview.link, "|cff66bbff|Hjournal:2:300:2|h[Overview]|h|r")
      assert(overview ~= C_EncounterJournal.GetSectionInfo(300))
      eq(C_EncounterJournal.GetSectionInfo(301).filteredByDifficulty, false)
      EJ_SetDifficulty(1)
      eq(C_EncounterJournal.GetSectionInfo(301).filteredByDifficulty, true)
      eq(values(unpack(C_EncounterJournal.GetSectionIconFlags(300))), "0,2")
      eq(C_EncounterJournal.GetSectionIconFlags(301), nil)
      eq(C_EncounterJournal.GetSectionInfo(999), nil)
    )lua"),
              "ok");
}

// Out-of-range indexes answer 0 encounters or no values at all. The class filter is stored but not
// applied, and the report says so, while the slot filter does change the count. The Horde count
// and the later count for boss 201 leave a single report between them, since boss 201 has nothing
// behind a world state.
TEST_F(EncounterJournal, LootListsAnItemOncePerBossesAndReportsWhatItLeavesOut) {
    EXPECT_EQ(check(R"lua(
      EJ_SelectInstance(20)
      EJ_SetDifficulty(2)
      eq(EJ_GetNumLoot(), 2)
      eq(reports(), "EJ_GetNumLoot||2 (1 left out behind a world state expression)")
      eq(EJ_GetNumEncountersForLootByIndex(1), 2)
      eq(EJ_GetNumEncountersForLootByIndex(3), 0)
      local first = C_EncounterJournal.GetLootInfoByIndex(1)
      eq(first.itemID, 1000) eq(first.encounterID, 200) eq(first.displayAsVeryRare, true)
      eq(first.displayAsPerPlayerLoot, false) eq(first.displaySeasonID, nil)
      eq(first.name, "Helm") eq(first.itemQuality, first.link:match("|c(%x%x%x%x%x%x%x%x)"))
      eq(first.slot, C_Item.GetItemInventorySlotInfo(1)) eq(first.armorType, (select(7, C_Item.GetItemInfo(1000))) or "")
      eq(C_EncounterJournal.GetLootInfoByIndex(1, 2).encounterID, 201)
      eq(count(C_EncounterJournal.GetLootInfoByIndex(1, 3)), 0)
      local unknown = C_EncounterJournal.GetLootInfoByIndex(2)
      eq(unknown.itemID, 1003) eq(unknown.displaySeasonID, 7) eq(unknown.name, nil)
      eq(count(C_EncounterJournal.GetLootInfoByIndex(3)), 0)
      -- Item look-ups may report on their own (a slot name the install lacks).
      reports()
      EJ_SetLootFilter(2, "x")
      eq(values(EJ_GetLootFilter()), "2,0")
      eq(EJ_GetNumLoot(), 2)
      eq(reports(), "EJ_GetNumLoot||2 (1 left out behind a world state expression; the class filter isn't applied)")
      EJ_ResetLootFilter()
      -- A Horde player also gets the Horde-only row.
      __SKV_WORLD_STATE.playerFaction = "Horde"
      eq(EJ_GetNumLoot(), 3)
      EJ_SelectEncounter(201)
      __SKV_WORLD_STATE.playerFaction = "Alliance"
      eq(EJ_GetNumLoot(), 1)
      eq(reports(), "EJ_GetNumLoot||3 (1 left out behind a world state expression)")
      -- The Adventure Guide's slot filter keeps the loot of that slot only.
      Enum.ItemSlotFilterType = { Head = 0, Chest = 4, NoFilter = 15 }
      C_EncounterJournal.SetSlotFilter(4) eq(EJ_GetNumLoot(), 0)
      C_EncounterJournal.SetSlotFilter(0) eq(EJ_GetNumLoot(), 1)
      C_EncounterJournal.ResetSlotFilter() eq(EJ_GetNumLoot(), 1) eq(reports(), "")
      eq(C_EncounterJournal.InstanceHasLoot(20), true)
      eq(C_EncounterJournal.InstanceHasLoot(21), false)
    )lua"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
