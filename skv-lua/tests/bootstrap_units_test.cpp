/*
 * Puts made-up players, groups and targets into `__SKV_WORLD_STATE` and checks what the unit
 * functions answer about them. The answers follow the table as it stands at the call, so a test
 * changes a field and asks again with no refresh between. Several tests also check warnings: where
 * the state can't settle a question, the function gives a default and reports it, while a unit
 * that doesn't exist gets its default in silence. `check` runs a snippet and is expected to answer
 * "ok".
 */
#include <gtest/gtest.h>

#include "bootstrap_case_support.h"

namespace skv::lua {
namespace {

class BootstrapUnits : public testing::BootstrapCases {
protected:
    void SetUp() override {
        BootstrapCases::SetUp();
        // `member` and `setGroup` are globals because later snippets are separate chunks. A member
        // without a realm gets the player's as `fullRealm`. The list passed to `setGroup` leaves
        // the player out while `size` counts them, so two members go with a size of 3. The
        // assertion is fatal, and GoogleTest skips the test body when SetUp fails that way.
        ASSERT_EQ(check(R"lua(
          local s = __SKV_WORLD_STATE
          s.playerName, s.realmName, s.playerClass, s.playerLevel = "Me", "Argent Dawn", "MAGE", 80
          s.playerHealthPct, s.playerPowerPct = 75, 40
          s.playerRace, s.playerFaction, s.playerSex = "Scourge", "Horde", 3
          function member(name, realm, online, index, guid)
            return { name = name, realm = realm, fullRealm = realm or s.realmName, classFile = "PRIEST", level = 70,
                     online = online, index = index, guid = guid }
          end
          function setGroup(list, size, raid)
            s.groupMembers, s.groupSize, s.isInRaid = list, size, raid
            s.fakePlayers = list
          end
        )lua"),
                  "ok");
    }
};

TEST_F(BootstrapUnits, SoloHasNoGroupTokens) {
    // Absence takes different forms that callers can tell apart: UnitInRaid gives nil, UnitExists
    // gives false, UnitLevel gives 0, and UnitClassBase returns no values at all, which is what
    // `count` checks. Two tokens for nobody are not the same unit. GetText takes the "_FEMALE"
    // string for sex 3, and warns only when it is given an ordinal.
    EXPECT_EQ(check(R"lua(
      eq(IsInGroup(), false) eq(IsInRaid(), false)
      eq(GetNumGroupMembers(), 0) eq(GetNumSubgroupMembers(), 0)
      eq(UnitExists("party1"), false) eq(UnitExists("raid1"), false)
      eq(UnitInParty("player"), false) eq(UnitInRaid("player"), nil)
      eq(joined(UnitName("PLAYER")), "Me,nil")
      eq(joined(UnitClass("player")), "Mage,MAGE,8") eq(joined(UnitClassBase("player")), "MAGE,8")
      eq(joined(UnitRace("player")), "Undead,Scourge,5")
      eq(UnitSex("player"), 3) eq(joined(UnitFactionGroup("player")), "Horde,Horde")
      eq(UnitGUID("player"), "Player-0000-00000001")
      eq(UnitLevel("nobody"), 0) eq(UnitHealth("nobody"), 0) eq(UnitHealthMax("nobody"), 0)
      eq(UnitHealth("player"), 75) eq(UnitHealthMax("player"), 100)
      eq(UnitIsUnit("player", "player"), true) eq(UnitIsUnit("nobody", "nobody"), false)
      eq(GetNormalizedRealmName(), "ArgentDawn") eq(GetRealmName(), "Argent Dawn")
      eq(count(UnitClassBase("nobody")), 0)
      SKV_TEST_TEXT, SKV_TEST_TEXT_FEMALE = "He", "She"
      eq(GetText("SKV_TEST_TEXT", 2), "He") eq(GetText("SKV_TEST_TEXT", 3), "She") eq(warnCount(), 0)
      eq(GetText("SKV_TEST_TEXT", 3, 2), "She")
      eq(lastWarn(), "GetText(SKV_TEST_TEXT, 3, 2) -> She (the ordinal is ignored)")
    )lua"),
              "ok");
}

TEST_F(BootstrapUnits, EnumerationHelpersReadValuesAndNames) {
    // The third argument of `__SKV_EnumValue` is the fallback for an unknown entry. Without one
    // the answer is nil, and a missing enumeration gives nil too instead of raising an error.
    EXPECT_EQ(check(R"lua(
      Enum.SkvTestKind = { First = 1, Second = 2 }
      eq(__SKV_EnumValue("SkvTestKind", "Second", 9), 2) eq(__SKV_EnumValue("SkvTestKind", "Third", 9), 9)
      eq(__SKV_EnumValue("SkvTestMissing", "First"), nil)
      eq(__SKV_EnumName("SkvTestKind", 1), "First") eq(__SKV_EnumName("SkvTestKind", 3), nil)
      eq(__SKV_EnumName("SkvTestMissing", 1), nil)
      Enum.SkvTestKind = nil
    )lua"),
              "ok");
}

TEST_F(BootstrapUnits, RaidTokensStartWithThePlayer) {
    // The player takes raid1, so the list is shifted by one: Bob, with index 1, is raid2. Subgroup
    // members leave the player out, which gives 2 of 3. Party tokens don't exist in this raid, and
    // asking for the instance category (2) finds no group.
    EXPECT_EQ(check(R"lua(
      setGroup({ member("Bob", nil, true, 1, "Player-0000-00000002"), member("Ann", nil, true, 2, "Player-0000-00000003") },
               3, true)
      eq(IsInRaid(), true) eq(GetNumGroupMembers(), 3) eq(GetNumSubgroupMembers(), 2)
      eq(UnitName("raid1"), "Me") eq(UnitIsUnit("raid1", "player"), true)
      eq(UnitName("raid2"), "Bob") eq(UnitName("raid3"), "Ann") eq(UnitExists("raid4"), false)
      eq(UnitExists("party1"), false)
      eq(UnitInRaid("raid2"), 2) eq(UnitInRaid("player"), 1)
      eq(IsInRaid(LE_PARTY_CATEGORY_INSTANCE or 2), false) eq(GetNumGroupMembers(2), 0)
      eq(UnitIsGroupLeader("player"), true) eq(UnitIsGroupLeader("raid2"), false)
      eq(GetGroupMemberCounts().NOROLE, 3)
    )lua"),
              "ok");
}

TEST_F(BootstrapUnits, PartyMembersAreFoundByTokenAndName) {
    // Here the player has no number, so party1 is the first in the list. Names match in any letter
    // case, with or without a realm; "bob-argent dawn" works because Bob's `fullRealm` fell back
    // to the player's, and a wrong realm finds nobody.
    EXPECT_EQ(check(R"lua(
      setGroup({ member("Bob", nil, true, 1, "Player-0000-00000002"),
                 member("Cid", "Twisting Nether", false, 2, "Player-0000-00000003") }, 3, false)
      eq(GetNumSubgroupMembers(), 2) eq(UnitInParty("player"), true) eq(UnitInParty("party1"), true)
      eq(UnitName("party1"), "Bob") eq(UnitExists("raid2"), false)
      eq(joined(UnitName("CID")), "Cid,Twisting Nether")
      eq(UnitGUID("bob-argent dawn"), "Player-0000-00000002")
      eq(UnitGUID("cid-twisting nether"), "Player-0000-00000003")
      eq(UnitExists("bob-other realm"), false)
      -- An offline member is neither reachable nor dead.
      eq(UnitHealth("party2"), 0) eq(UnitIsConnected("party2"), false)
      eq(joined(UnitInRange("party2")), "false,false") eq(UnitIsDead("party2"), false)
      eq(joined(UnitInRange("party1")), "true,true")
      eq(GroupHasOfflineMember(), true)
      eq(UnitIsUnit("party1", "bob"), true) eq(UnitIsUnit("party1", "party2"), false)
      eq(UnitIsFriend("player", "party1"), true) eq(UnitIsPlayer("party1"), true)
      eq(UnitClassification("party1"), "normal")
      eq(UnitRace("party1"), nil)
      -- A member from another realm: whether it is connected is unknown.
      eq(UnitRealmRelationship("party2"), nil)
      eq(lastWarn(), "UnitRealmRelationship(party2) -> nil (whether Twisting Nether is connected to the player's realm isn't in the install)")
    )lua"),
              "ok");
}

TEST_F(BootstrapUnits, TargetAndBossFollowTheEncounter) {
    // boss1 needs both an encounter and a target: the encounter alone gives neither unit, the
    // target alone gives only "target", and with both they are one unit with one GUID. With the
    // target's level and health known, none of these answers needs a warning.
    EXPECT_EQ(check(R"lua(
      local s = __SKV_WORLD_STATE
      s.encounterID, s.encounterName = 2902, "Ulgrax"
      eq(UnitExists("target"), false) eq(UnitExists("boss1"), false)
      s.encounterID = nil
      s.targetName, s.targetLevel, s.targetHealthPct = "Ulgrax", 82, 0
      eq(UnitExists("target"), true) eq(UnitExists("boss1"), false)
      s.encounterID = 2902
      eq(UnitGUID("boss1"), "Creature-0-0000-0000-00000-0-0000000001") eq(UnitGUID("boss1"), UnitGUID("target"))
      eq(UnitIsUnit("boss1", "target"), true)
      eq(UnitIsEnemy("player", "boss1"), true) eq(UnitCanAttack("player", "target"), true)
      eq(UnitIsFriend("player", "target"), false) eq(UnitIsBossMob("target"), true)
      eq(UnitIsPlayer("target"), false) eq(UnitIsDead("target"), true)
      eq(warnCount(), 0)
    )lua"),
              "ok");
}

TEST_F(BootstrapUnits, ATargetKnownOnlyByNameIsReported) {
    // The warning count is traced through the snippet: friend, player and boss make 3,
    // classification 4, and the PvP flag 5. Asking about "nobody" adds none, as there is no unit
    // to be unsure of, and neither does a target that carries the player's own name.
    EXPECT_EQ(check(R"lua(
      __SKV_WORLD_STATE.targetName = "Training Dummy"
      eq(UnitIsFriend("player", "target"), false)
      eq(lastWarn(), "UnitIsFriend(player, target) -> false (SKV knows the target only by its name)")
      eq(UnitIsPlayer("target"), false)
      eq(lastWarn(), "UnitIsPlayer(target) -> false (SKV knows the target only by its name)")
      eq(UnitIsBossMob("target"), false) eq(warnCount(), 3)
      eq(UnitClassification("target"), "")
      eq(lastWarn(), "UnitClassification(target) ->  (SKV doesn't know a creature's classification)")
      eq(UnitIsFriend("player", "nobody"), false) eq(warnCount(), 4)
      eq(UnitIsPVP("player"), false)
      eq(lastWarn(), "UnitIsPVP(player) -> false (the player's PvP flag is the character's; the companion addon records it)")
      -- A target named like the player is a character, so a friend.
      __SKV_WORLD_STATE.targetName = "Me"
      eq(UnitIsFriend("player", "target"), true) eq(UnitIsPlayer("target"), true) eq(warnCount(), 5)
    )lua"),
              "ok");
}

// An install built from the public UI source has no class table; the
// client's classes still have their power (Blizzard's nameplate bar reads it
// as it loads).
TEST_F(BootstrapUnits, PowerFollowsTheClassWithoutAClassTable) {
    // A class the client doesn't have gives no values rather than a guessed power.
    EXPECT_EQ(check(R"lua(
      __SKV_WORLD_STATE.playerClass = "WARRIOR"
      eq(joined(UnitPowerType("player")), "1,RAGE,0,0,0")
      __SKV_WORLD_STATE.playerClass = "ADVENTURER"
      eq(count(UnitPowerType("player")), 0)
    )lua"),
              "ok");
}

TEST_F(BootstrapUnits, PowerIsTheClassDisplayPower) {
    Db2GameCatalog catalog;
    catalog.classes.push_back(ChrClassInfo{.id = 8, .file = "MAGE", .name = "Mage", .display_power = 0});
    catalog.classes.push_back(ChrClassInfo{.id = 6, .file = "DEATHKNIGHT", .name = "Death Knight", .display_power = 6});
    install(catalog);
    // The token is made from the enumeration's name, so RunicPower becomes "RUNIC_POWER". The
    // player's 40 percent belongs to the class's display power; another type reads 0. For a class
    // that isn't in the catalog, asking for power 0 gives a maximum of 0, while asking without a
    // type still gives 100.
    EXPECT_EQ(check(R"lua(
      rawset(Enum, "PowerType", { Mana = 0, RunicPower = 6 })
      eq(joined(UnitPowerType("player")), "0,MANA,0,0,0")
      eq(UnitPowerMax("player"), 100) eq(UnitPowerMax("player", 0), 100) eq(UnitPowerMax("player", 3), 0)
      eq(UnitPower("player"), 40) eq(UnitPower("player", 6), 0)
      __SKV_WORLD_STATE.playerClass = "DEATHKNIGHT"
      eq(select(2, UnitPowerType("player")), "RUNIC_POWER")
      eq(count(UnitPowerType("nobody")), 0)
      __SKV_WORLD_STATE.playerClass = "ADVENTURER"
      eq(count(UnitPowerType("player")), 0) eq(UnitPowerMax("player", 0), 0) eq(UnitPowerMax("player"), 100)
    )lua"),
              "ok");
}

TEST_F(BootstrapUnits, PlayerInfoByGuidCoversFakePlayersOutsideTheGroup) {
    // Zed is in `fakePlayers` but in no group, so the lookup can't rely on group members alone.
    // His missing race comes back as empty strings and his missing sex as 1. An empty GUID or a
    // creature's returns no values.
    EXPECT_EQ(check(R"lua(
      eq(count(GetPlayerInfoByGUID("")), 0)
      eq(count(GetPlayerInfoByGUID("Creature-0-0000-0000-00000-0-0000000001")), 0)
      eq(joined(GetPlayerInfoByGUID("Player-0000-00000001")), "Mage,MAGE,Undead,Scourge,3,Me,,80")
      __SKV_WORLD_STATE.fakePlayers = { { name = "Zed", classFile = "MONK", level = 12, guid = "Player-0000-00000002" } }
      eq(joined(GetPlayerInfoByGUID("Player-0000-00000002")), "Monk,MONK,,,1,Zed,,12")
    )lua"),
              "ok");
}

TEST_F(BootstrapUnits, ContentDifficultyComparesLevels) {
    // The player is level 80, so the cases are differences of +5, +3, -4 and -20. A target without
    // a level is rated Fair, which is 2, with a warning. The level goes into the failure text
    // because the cases share one check.
    EXPECT_EQ(check(R"lua(
      __SKV_WORLD_STATE.targetName = "Boar"
      eq(C_PlayerInfo.GetContentDifficultyCreatureForPlayer("target"), Enum.RelativeContentDifficulty.Fair)
      eq(lastWarn(), "C_PlayerInfo.GetContentDifficultyCreatureForPlayer(target) -> 2 (SKV doesn't know this unit's level)")
      local cases = { { 85, 4 }, { 83, 3 }, { 76, 2 }, { 60, 0 } }
      for _, case in ipairs(cases) do
        __SKV_WORLD_STATE.targetLevel = case[1]
        eq(C_PlayerInfo.GetContentDifficultyCreatureForPlayer("target"), case[2], "level " .. case[1])
      end
    )lua"),
              "ok");
}

TEST_F(BootstrapUnits, DeathFollowsHealth) {
    // Dead means a health of exactly 0 in the state, and it turns the release time from 0 to -1
    // without making the player a ghost. Timer and totem slots with nothing in them still return
    // their full row of values, so callers can unpack them.
    EXPECT_EQ(check(R"lua(
      eq(UnitIsDead("player"), false) eq(GetReleaseTimeRemaining(), 0)
      __SKV_WORLD_STATE.playerHealthPct = 0
      eq(UnitIsDeadOrGhost("player"), true) eq(GetReleaseTimeRemaining(), -1)
      eq(UnitIsGhost("player"), false)
      eq(joined(GetMirrorTimerInfo(1)), "UNKNOWN,0,0,0,0,,0")
      eq(joined(GetTotemInfo(1)), "false,,0,0,0,0,0")
      eq(InCombatLockdown(), false)
      __SKV_WORLD_STATE.inCombatLockdown = true
      eq(InCombatLockdown(), true)
    )lua"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
