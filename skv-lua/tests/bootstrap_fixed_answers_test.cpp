/*
 * Checks the API functions that answer with constants, with a little state kept in the world, or
 * with values recorded from the game. Scripts compare the joined return values, then read
 * reports() to prove either that a call stayed silent or that it told exactly which answer it gave
 * and why. Calls that stand for server requests fire their events at the next tick, so those
 * scripts read fired() before and after it. Two tests first load C++ data, a recording or a
 * catalog, and then ask about it.
 */
#include <gtest/gtest.h>

#include "game_api_test_world.h"

namespace skv::lua {
namespace {

using testing::GameApiWorld;

using FixedAnswers = GameApiWorld;

// Arity, nil/false/0 choices and fresh tables of a sample of the fixed rows.
TEST_F(FixedAnswers, AnswerWithTheirExactValues) {
    // The joined text shows how many values came back as well as what they are: NoPlayTime's "nil"
    // is one nil, and the lone comma of GetQuestLogQuestText is two empty strings. A dotted name
    // is looked up in its namespace table, any other in _G. The name goes to eq as its third
    // argument to tell the rows apart. None of these answers may leave a report.
    EXPECT_EQ(check(R"lua(
      local cases = {
        { "GetPetitionInfo", "nil,nil,nil,0,nil,false,0" },
        { "BNGetInfo", "nil,nil,nil,nil,false,false,false,false" },
        { "C_FriendList.GetNumWhoResults", "0,0" },
        { "C_Calendar.GetEventIndex", "" },
        { "C_Calendar.GetFirstPendingInvite", "nil" },
        { "GetPersonalRatedInfo", "0,0,0,0,0,0,0,0,false,nil,nil,0,0,0,0" },
        { "C_PvP.GetArenaRewards", "0,0,nil" },
        { "C_PvP.GetBrawlRewards", "0,0,nil,nil,nil,false" },
        { "C_PvP.GetZonePVPInfo", "nil,false,nil" },
        { "GetBattlefieldStatus", "none" },
        { "IsLFGDungeonJoinable", "false,false,false" },
        { "GetTradePlayerItemInfo", "nil,nil,0,nil,nil,false,false,0" },
        { "GetTradeTargetItemInfo", "nil,nil,0,nil,false,nil,0" },
        { "GetRewardSkillPoints", "nil,nil,0" },
        { "GetQuestLogQuestText", "," },
        { "ItemTextGetPage", "1" },
        { "SortQuests", "" },
        { "C_QuestLog.GetNumQuestLogEntries", "0,0" },
        { "C_Scenario.GetInfo", "nil,0,0,0,false,false,false,0,0" },
        { "C_HousingCatalog.GetDecorTotalOwnedCount", "0,0" },
        { "GetExpansionTrialInfo", "false,nil" },
        { "C_Discord.GetGuildLinkStatus", "false,," },
        { "NoPlayTime", "nil" },
        { "C_PetBattles.GetSelectedAction", "" },
        { "IsMacClient", "false" },
      }
      for _, case in ipairs(cases) do
        local ns, name = case[1]:match("^([^.]+)%.(.+)$")
        local fn = ns and _G[ns][name] or _G[case[1]]
        eq(values(fn()), case[2], case[1])
      end
      eq(reports(), "")
    )lua"),
              "ok");
}

// A name goes into a namespace only when one dot parts two non-empty names.
TEST_F(FixedAnswers, DefinitionsSplitNamesAtTheirOneDot) {
    // rawget is used so that a metatable on _G can't answer for a name that was never stored. A
    // name with a leading, trailing, doubled or second dot must land in _G whole: "SkvProbeA.B.C"
    // is one global key. The empty table stands in when a namespace is absent, so the lookup gives
    // nil and doesn't raise an error.
    EXPECT_EQ(check(R"lua(
      local fn = function() end
      local cases = {
        { "SkvProbeGlobal", nil, "SkvProbeGlobal" },
        { "SkvProbeNs.Fn", "SkvProbeNs", "Fn" },
        { ".SkvProbeLead", nil, ".SkvProbeLead" },
        { "SkvProbeTrail.", nil, "SkvProbeTrail." },
        { "SkvProbe..Two", nil, "SkvProbe..Two" },
        { "SkvProbeA.B.C", nil, "SkvProbeA.B.C" },
        { ".", nil, "." },
      }
      for _, case in ipairs(cases) do
        __SKV_DefineFunction(case[1], fn)
        local placed = case[2] and rawget(rawget(_G, case[2]) or {}, case[3]) or rawget(_G, case[3])
        eq(placed == fn, true, case[1])
      end
    )lua"),
              "ok");
}

// A caller may change the table it was given, so two calls must never share one; a ~= b compares
// identity, not contents. The club settings are counted as well as compared, because a loop over
// an empty table would pass without checking anything.
TEST_F(FixedAnswers, GiveANewTableOnEveryCall) {
    EXPECT_EQ(check(R"lua(
      local calls = {
        C_ClubFinder.GetClubRecruitmentSettings, C_PvP.GetRandomBGInfo, C_Housing.GetVisitCooldownInfo,
        C_RecruitAFriend.GetRAFInfo, GetTasksTable, C_NamePlate.GetNamePlates,
        C_NeighborhoodInitiative.GetTrackedInitiativeTasks, C_Bank.FetchPurchasedBankTabData,
      }
      for i, fn in ipairs(calls) do
        local a, b = fn(), fn()
        assert(type(a) == "table" and a ~= b, "call " .. i)
      end
      local settings = C_ClubFinder.GetClubRecruitmentSettings()
      local n = 0
      for _, v in pairs(settings) do n = n + 1 eq(v, false) end
      eq(n, 18)
      local a, b = C_LFGList.GetFilteredSearchResults()
      eq(a, 0) eq(type(b), "table")
      eq(C_Housing.GetVisitCooldownInfo().modRate, 1)
    )lua"),
              "ok");
}

// The roles are bits 1, 2, 4 and 8 in the order of the return values, so "10" (8 + 2) gives
// false,true,false,true. The PvP variant has no bit 1: "12" (8 + 4) gives false,true,true, and its
// first role alone stores 2. A truthy argument such as 1 sets its bit, nil clears it, and text
// that isn't a number reads as no roles.
TEST_F(FixedAnswers, LfgRolesReadAndWriteTheRoleBits) {
    EXPECT_EQ(check(R"lua(
      eq(values(GetLFGRoles()), "false,false,false,false")
      SetCVar("lfgSelectedRoles", "10")
      eq(count(GetLFGRoles()), 4)
      eq(values(GetLFGRoles()), "false,true,false,true")
      SetLFGRoles(true, true, true, true)
      eq(tostring(GetCVar("lfgSelectedRoles")), "15")
      SetLFGRoles(false, nil, 1, false)
      eq(tostring(GetCVar("lfgSelectedRoles")), "4")
      SetCVar("lfgSelectedRoles", "tank")
      eq(values(GetLFGRoles()), "false,false,false,false")
      SetCVar("pvpSelectedRoles", "12")
      eq(values(GetPVPRoles()), "false,true,true")
      SetPVPRoles(true, false, false)
      eq(tostring(GetCVar("pvpSelectedRoles")), "2")
    )lua"),
              "ok");
}

// The caller's own table is emptied and returned, named keys included, so code holding a reference
// to it sees the change. GetLFGQueuedList takes the table as its second argument. A call without a
// table still gets one back.
TEST_F(FixedAnswers, ChoiceListsEmptyTheTableGiven) {
    EXPECT_EQ(check(R"lua(
      local given = { 1, 2, x = 3 }
      eq(GetLFDChoiceOrder(given), given)
      eq(next(given), nil)
      eq(type(GetScenariosChoiceOrder()), "table")
      local list = { 5 }
      eq(GetLFGQueuedList(1, list), list)
      eq(#list, 0)
    )lua"),
              "ok");
}

// Nothing may fire during the call itself, since a caller may register for the event just after
// asking. One tick then delivers the events in the order of the requests, and a second tick
// delivers none. The table in PLAYER_HOUSE_LIST_UPDATED prints with an address that changes from
// run to run, so the expected text copies it from the result. A quest ID that isn't a number
// yields a report and no event.
TEST_F(FixedAnswers, ServerRequestsAnswerOnTheNextTick) {
    EXPECT_EQ(check(R"lua(
      C_FriendList.ShowFriends()
      C_Calendar.OpenCalendar()
      RequestPVPOptionsEnabled()
      C_QuestLog.RequestLoadQuestByID(123)
      eq(count(C_Housing.GetPlayerOwnedHouses()), 0)
      eq(fired(), "")
      tick()
      local lines = fired()
      eq(lines, table.concat({ "FRIENDLIST_UPDATE:", "CALENDAR_UPDATE_EVENT_LIST:",
        "PVP_TYPES_ENABLED:false,false,false,false,false", "QUEST_DATA_LOAD_RESULT:123,false",
        "PLAYER_HOUSE_LIST_UPDATED:" .. lines:match("PLAYER_HOUSE_LIST_UPDATED:(table: %w+)") }, "\n"))
      tick()
      eq(fired(), "")
      C_QuestLog.RequestLoadQuestByID("abc")
      tick()
      eq(fired(), "")
      eq(reports(), 'C_QuestLog.RequestLoadQuestByID|"abc"|nothing (not a quest ID, so no QUEST_DATA_LOAD_RESULT)')
    )lua"),
              "ok");
}

// The bank tab takes numbers only, so the string "3" leaves it at 1. Name plate sizes and insets
// answer zeros with a report until they are set, and silently afterwards.
// SetNamePlateHitTestInsets(2, 1, "x", 3) stores 1,0,3,0: the text and the missing fourth inset
// both count as 0.
TEST_F(FixedAnswers, KeepTheWorldsSmallState) {
    EXPECT_EQ(check(R"lua(
      eq(GetCurrentGuildBankTab(), 1)
      SetCurrentGuildBankTab("3")
      eq(GetCurrentGuildBankTab(), 1)
      SetCurrentGuildBankTab(4)
      eq(GetCurrentGuildBankTab(), 4)
      eq(C_Calendar.GetNextClubId(), nil)
      C_Calendar.SetNextClubId(77)
      eq(C_Calendar.GetNextClubId(), 77)
      eq(BNFeaturesEnabled(), true)
      eq(BNFeaturesEnabledAndConnected(), false)
      eq(values(C_NamePlate.GetNamePlateSize()), "0,0")
      eq(reports(), "C_NamePlate.GetNamePlateSize||0, 0 (never set; the client's default isn't documented)")
      C_NamePlate.SetNamePlateSize(110, 45)
      eq(values(C_NamePlate.GetNamePlateSize()), "110,45")
      eq(values(C_NamePlateManager.GetNamePlateHitTestInsets(2)), "0,0,0,0")
      eq(reports(), "C_NamePlateManager.GetNamePlateHitTestInsets|2|0, 0, 0, 0 (never set; the client's default isn't documented)")
      C_NamePlateManager.SetNamePlateHitTestInsets(2, 1, "x", 3)
      eq(values(C_NamePlateManager.GetNamePlateHitTestInsets(2)), "1,0,3,0")
      eq(reports(), "")
    )lua"),
              "ok");
}

// Outside a group false is simply right and needs no report. With groupSize 5 the same answer
// rests on a simplification, so each call adds a line made of the function, its arguments, the
// answer and the reason. Lines are joined by a line break in call order.
TEST_F(FixedAnswers, CrossFactionRulesAreReportedOnlyInAGroup) {
    EXPECT_EQ(check(R"lua(
      eq(C_PartyInfo.IsCrossFactionParty(), false)
      eq(reports(), "")
      __SKV_WORLD_STATE.groupSize = 5
      eq(C_PartyInfo.IsCrossFactionParty(1), false)
      eq(C_PartyInfo.AllowedToDoPartyConversion(true), false)
      eq(reports(), "C_PartyInfo.IsCrossFactionParty|1|false (SKV's group members have no faction)\n"
        .. "C_PartyInfo.AllowedToDoPartyConversion|true|false (the client's rules aren't documented)")
    )lua"),
              "ok");
}

// Setting characterCalls, even to an empty table, is what makes the world count as a recorded
// character. From then on a false answer about a quest may differ from the real character's, so it
// is reported.
TEST_F(FixedAnswers, QuestCompletionIsReportedForARecordedCharacter) {
    EXPECT_EQ(check(R"lua(
      eq(C_QuestLog.IsQuestFlaggedCompleted(100), false)
      eq(reports(), "")
      __SKV_WORLD_STATE.characterCalls = {}
      eq(C_QuestLog.IsQuestFlaggedCompletedOnAccount(100), false)
      eq(reports(), "C_QuestLog.IsQuestFlaggedCompletedOnAccount|100|false")
    )lua"),
              "ok");
}

// With no recording the functions fall back to false, an empty list and nil, and each call names
// that fallback in its report.
TEST_F(FixedAnswers, UnrecordedDiminishingReturnsAreReported) {
    EXPECT_EQ(check(R"lua(
      eq(C_SpellDiminish.IsSystemSupported(), false)
      eq(#C_SpellDiminish.GetAllSpellDiminishCategories(), 0)
      eq(C_SpellDiminish.GetSpellDiminishCategoryInfo(3), nil)
      eq(reports(), "C_SpellDiminish.IsSystemSupported||false (not in the install; the companion addon records it)\n"
        .. "C_SpellDiminish.GetAllSpellDiminishCategories||{} (not in the install; the companion addon records it)\n"
        .. "C_SpellDiminish.GetSpellDiminishCategoryInfo|3|nil (not in the install; the companion addon records it)")
    )lua"),
              "ok");
}

// The recording keeps three states apart: a known list, a list that isn't known (nullopt), and
// functions that weren't available at all. The checks below go through them in that order.
TEST_F(FixedAnswers, RecordedDiminishingReturnsAnswerFromTheRecording) {
    RecordedSpellDiminish recorded;
    recorded.supported = true;
    recorded.available = true;
    // Root has no icon on purpose; the two others do, and the script reads Stun's 100 back.
    recorded.categories = {{1, "Stun", 100u}, {2, "Root", std::nullopt}, {3, "Fear", 300u}};
    // Category 9 isn't among the three above, so it must be skipped. The rest keep this list's
    // order and not the order of their IDs: Fear (3), then Stun (1).
    recorded.rulesets["PvP"] = std::vector<std::uint32_t>{3, 1, 9};
    recorded.tracked["PvP"] = std::vector<std::uint32_t>{1};
    // An unknown tracking list is not an empty one. A question about PvE answers false with a
    // report, while the PvP question about category 3 is a known false and stays silent.
    recorded.tracked["PvE"] = std::nullopt;
    world.stores().recorded_spell_diminish.replace(recorded);
    // The recording is keyed by ruleset name but Lua passes numbers, so the script defines the
    // enum that links them: 1 reaches "PvP" and 0 reaches "PvE".
    EXPECT_EQ(check(R"lua(
      Enum.SpellDiminishRuleset = { PvE = 0, PvP = 1 }
      eq(C_SpellDiminish.IsSystemSupported(), true)
      local all = C_SpellDiminish.GetAllSpellDiminishCategories()
      eq(#all, 3) eq(all[2].name, "Root") eq(all[1].icon, 100)
      assert(all ~= C_SpellDiminish.GetAllSpellDiminishCategories())
      local pvp = C_SpellDiminish.GetAllSpellDiminishCategories(1)
      eq(#pvp, 2) eq(pvp[1].name, "Fear") eq(pvp[2].name, "Stun")
      eq(C_SpellDiminish.GetSpellDiminishCategoryInfo(2).name, "Root")
      eq(C_SpellDiminish.ShouldTrackSpellDiminishCategory(1, 1), true)
      eq(C_SpellDiminish.ShouldTrackSpellDiminishCategory(3, 1), false)
      eq(reports(), "")
      eq(C_SpellDiminish.ShouldTrackSpellDiminishCategory(1, 0), false)
      eq(reports(), "C_SpellDiminish.ShouldTrackSpellDiminishCategory|1, 0|false (not in the install; the companion addon records it)")
    )lua"),
              "ok");
    // supported is still true here, yet the functions must now return no values at all, neither
    // false nor an empty table. That is a recorded answer too, so it leaves no report.
    recorded.available = false;
    world.stores().recorded_spell_diminish.replace(recorded);
    EXPECT_EQ(check(R"lua(
      eq(count(C_SpellDiminish.GetAllSpellDiminishCategories()), 0)
      eq(count(C_SpellDiminish.IsSystemSupported()), 0)
      eq(reports(), "")
    )lua"),
              "ok");
}

// A search without options leaves the featured category out, and includeFeaturedCategory brings it
// back. withStoredEntriesOnly finds nothing. An editor mode context isn't used for filtering, so
// the full answer comes with a report.
TEST_F(FixedAnswers, HousingCatalogSearchesLeaveOutTheFeaturedCategory) {
    Db2GameCatalog catalog;
    catalog.decor_categories[1] = DecorCategoryInfo{.order_index = 0, .name = "All"};
    catalog.decor_categories[2] = DecorCategoryInfo{.order_index = 1, .name = "Featured"};
    // Subcategory 7 points at category 1, which lets the name lookup return both names: All and
    // Chairs. Subcategory 8 isn't in the catalog and answers two nils.
    catalog.decor_subcategories[7] = DecorSubcategoryInfo{.category_id = 1, .order_index = 0, .name = "Chairs"};
    install(catalog);
    // The script itself sets the constant that says which category is the featured one. Its value
    // must match the ID 2 given to "Featured" in the catalog above, or the first search would list
    // both.
    EXPECT_EQ(check(R"lua(
      Constants.HousingCatalogConsts = { HOUSING_CATALOG_FEATURED_CATEGORY_ID = 2 }
      eq(values(unpack(C_HousingCatalog.SearchCatalogCategories())), "1")
      eq(values(unpack(C_HousingCatalog.SearchCatalogCategories({ includeFeaturedCategory = true }))), "1,2")
      eq(#C_HousingCatalog.SearchCatalogCategories({ withStoredEntriesOnly = true }), 0)
      eq(values(unpack(C_HousingCatalog.SearchCatalogSubcategories({ editorModeContext = 3 }))), "7")
      eq(reports(), "C_HousingCatalog.SearchCatalogSubcategories|editorModeContext=3|every subcategory")
      eq(values(C_HousingCatalog.GetCatalogCategoryAndSubcategoryNames(7)), "All,Chairs")
      eq(values(C_HousingCatalog.GetCatalogCategoryAndSubcategoryNames(8)), "nil,nil")
      eq(C_Housing.GetMaxHouseLevel(), 0)
      eq(reports(), "C_Housing.GetMaxHouseLevel||0")
    )lua"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
