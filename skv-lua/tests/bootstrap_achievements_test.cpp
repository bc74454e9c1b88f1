/*
 * Checks the bootstrap's achievement functions over a small catalog that SetUp installs. Their
 * answers combine that fixed catalog with __SKV_WORLD_STATE, whose playerFaction and
 * achievementProgress the scripts replace as they go; without recorded progress nothing is
 * completed. Each script compares results inside Lua, and check answers "ok" when they all hold.
 */
#include <gtest/gtest.h>

#include "game_api_test_world.h"

namespace skv::lua {
namespace {

// A character tree (1 > 2), a guild tree (10 > 11) and a statistics tree
// (20 > 21); achievement 101 is the second step of 100 in the same category,
// 104 a later step kept in another one.
class Achievements : public testing::GameApiWorld {
protected:
    void SetUp() override {
        GameApiWorld::SetUp();
        Db2GameCatalog catalog;
        auto category = [&](std::uint32_t id, std::int32_t parent, const char* name, std::int32_t order) {
            catalog.achievement_categories[id] = AchievementCategoryInfo{id, parent, name, order};
        };
        category(1, -1, "Character", 1);
        category(2, 1, "Quests", 2);
        category(10, -1, "Guild", 3);
        category(11, 10, "Guild Quests", 4);
        category(20, -1, "Statistics", 5);
        category(21, 20, "Combat", 6);
        // Returns a reference to the catalog's entry so that the caller can attach criteria. The
        // supercedes argument names the earlier step of a series, 0 for none, and a faction of -1
        // admits both sides.
        auto achievement = [&](std::uint32_t id, std::uint32_t category_id, std::uint32_t flags, std::int32_t faction,
                               std::uint32_t supercedes, std::int32_t order) -> AchievementInfo& {
            AchievementInfo& a = catalog.achievements[id];
            a = AchievementInfo{.id = id, .title = "A" + std::to_string(id), .description = "D",
                                .reward = "R", .flags = flags, .faction = faction, .category = category_id,
                                .points = 10, .ui_order = order, .icon = 5, .supercedes = supercedes};
            return a;
        };
        // Flag 2 hides the second criterion: it is counted and answered only when the caller
        // passes true.
        achievement(100, 1, 0, -1, 0, 1).criteria = {
            AchievementCriterionInfo{.description = "kill", .criteria_type = 0, .asset = 7, .amount = 10,
                                     .flags = 0, .criteria_id = 501},
            AchievementCriterionInfo{.description = "hidden", .criteria_type = 1, .amount = 1, .flags = 2,
                                     .criteria_id = 502}};
        achievement(101, 1, 0, -1, 100, 2);
        // 0x800 keeps an achievement out of the default list until it is completed.
        achievement(102, 1, 0x800, -1, 0, 3);
        // Faction 0 is Horde, so this one doesn't count for the Alliance player set below.
        achievement(103, 1, 0, 0, 0, 4);
        achievement(104, 2, 0, -1, 100, 1);
        // 0x4000 marks a guild achievement and 0x1, on the next line, a statistic. They set the
        // 12th and the 15th result of GetAchievementInfo.
        achievement(110, 11, 0x4000, -1, 0, 1);
        achievement(120, 21, 0x1, -1, 0, 1);
        install(catalog);
        ASSERT_EQ(check("__SKV_WORLD_STATE.playerFaction = 'Alliance'"), "ok");
    }
};

// The roots 10 and 20 aren't listed, and Combat reports parent -1 although the catalog gives it
// 20. Two calls return different tables, so a caller that changes its list doesn't change the next
// one's.
TEST_F(Achievements, ListsCategoriesByTree) {
    EXPECT_EQ(check(R"lua(
      eq(values(unpack(GetCategoryList())), "1,2")
      eq(values(unpack(GetGuildCategoryList())), "11")
      eq(values(unpack(GetStatisticsCategoryList())), "21")
      assert(GetCategoryList() ~= GetCategoryList())
      eq(values(GetCategoryInfo(21)), "Combat,-1,0")
      eq(values(GetCategoryInfo(2)), "Quests,1,0")
      eq(values(GetCategoryInfo(1)), "Character,-1,0")
      eq(values(GetCategoryInfo(99)), "nil")
    )lua"),
              "ok");
}

// The three counts are total, completed and uncompleted. Category 1 has 1 by default, since 101
// waits behind 100, 102 is hidden and 103 is for the Horde; with true it has 3, leaving out just
// 103. 104 does count in category 2, as its earlier step is in another category.
// GetAchievementInfo takes either an ID or a category and a position in the default list.
TEST_F(Achievements, TheSimulatedCharacterHasCompletedNothing) {
    EXPECT_EQ(check(R"lua(
      eq(values(GetCategoryNumAchievements(1)), "1,0,1")
      eq(values(GetCategoryNumAchievements(1, true)), "3,0,3")
      eq(values(GetAchievementInfo(1, 1)), "100,A100,10,false,nil,nil,nil,D,0,5,R,false,false,nil,false")
      eq(count(GetAchievementInfo(100)), 15)
      eq(values(GetAchievementInfo(1, 2)), "nil")
      eq(values(GetAchievementInfo(110)), "110,A110,10,false,nil,nil,nil,D,16384,5,R,true,false,nil,false")
      eq(select(15, GetAchievementInfo(120)), true)
      eq(values(GetCategoryNumAchievements(2)), "1,0,1")
      eq(values(GetNumCompletedAchievements()), "2,0")
      eq(count(GetLatestCompletedAchievements()), 0)
      eq(HasCompletedAnyAchievement(), false)
      eq(values(GetAchievementCriteriaInfo(100, 1)), "kill,0,false,0,10,nil,0,7,0/10,501,true,0,0")
      eq(GetAchievementNumCriteria(100), 1)
      eq(GetAchievementNumCriteria(100, true), 2)
      eq(GetAchievementCriteriaInfo(100, 2), nil)
      eq(select(1, GetAchievementCriteriaInfo(100, 2, true)), "hidden")
    )lua"),
              "ok");
}

// Once the player is Horde, 103 raises both counts by one.
TEST_F(Achievements, FactionAchievementsFollowThePlayersFaction) {
    EXPECT_EQ(check(R"lua(
      eq(values(GetCategoryNumAchievements(1, true)), "3,0,3")
      __SKV_WORLD_STATE.playerFaction = "Horde"
      -- A new progress table drops the list caches; the world state is refilled so.
      __SKV_WORLD_STATE.achievementProgress = { completed = {}, criteria = {}, categories = {} }
      eq(values(GetCategoryNumAchievements(1, true)), "4,0,4")
      eq(values(GetCategoryNumAchievements(1)), "2,0,2")
    )lua"),
              "ok");
}

// The first count fills the list caches, so the later ones show that a new progress table drops
// them. Criterion 501 has 3 recorded, but a completed achievement answers 10/10; the 3 shows once
// 100 is no longer completed. categories[2] replaces the default list, even with 120 from another
// category, while true still reads the catalog. The latest are sorted by date, and 102 comes
// before 100 on the same day.
TEST_F(Achievements, ARecordedCharacterAnswersItsProgress) {
    EXPECT_EQ(check(R"lua(
      eq(values(GetCategoryNumAchievements(1)), "1,0,1")
      __SKV_WORLD_STATE.achievementProgress = {
        completed = {
          [100] = { month = 5, day = 2, year = 24, wasEarnedByMe = true, earnedBy = "Me" },
          [102] = { month = 5, day = 2, year = 24, wasEarnedByMe = false, earnedBy = "Alt" },
          [110] = { month = 1, day = 1, year = 25 },
          [120] = { month = 12, day = 31, year = 23 },
        },
        criteria = { [501] = { completed = false, quantity = 3 } },
        categories = { [2] = { 104, 120 } },
      }
      eq(values(GetAchievementInfo(100)), "100,A100,10,true,5,2,24,D,0,5,R,false,true,Me,false")
      eq(values(GetAchievementInfo(102)), "102,A102,10,true,5,2,24,D,2048,5,R,false,false,Alt,false")
      eq(values(GetCategoryNumAchievements(1)), "2,2,0")
      eq(values(GetCategoryNumAchievements(2)), "2,1,1")
      eq(values(GetCategoryNumAchievements(2, true)), "1,0,1")
      eq(values(GetAchievementCriteriaInfo(100, 1)), "kill,0,true,10,10,nil,0,7,10/10,501,true,0,0")
      eq(values(GetLatestCompletedAchievements()), "110,102,100,120")
      eq(HasCompletedAnyAchievement(), true)
      __SKV_WORLD_STATE.achievementProgress.completed[100] = nil
      eq(select(9, GetAchievementCriteriaInfo(100, 1)), "3/10")
      __SKV_WORLD_STATE.achievementProgress = nil
      eq(values(GetCategoryNumAchievements(1)), "1,0,1")
    )lua"),
              "ok");
}

// 101 and 104 both follow 100, but the next step is 101, the one in the same category. For 104 no
// value at all is returned, rather than nil. rawget bypasses any metatable of _G, so a missing
// UnitGUID gives an empty guid.
TEST_F(Achievements, SeriesStepsAndLinks) {
    EXPECT_EQ(check(R"lua(
      eq(values(GetNextAchievement(100)), "101,false")
      eq(count(GetNextAchievement(104)), 0)
      eq(GetPreviousAchievement(101), 100)
      eq(GetPreviousAchievement(100), nil)
      eq(GetAchievementCategory(104), 2)
      local guid = rawget(_G, "UnitGUID") and UnitGUID("player") or ""
      eq(GetAchievementLink(100), "|cffffff00|Hachievement:100:" .. guid .. ":0:0:0:-1:0:0:0:0|h[A100]|h|r")
      eq(GetAchievementLink(5), nil)
      eq(values(GetTotalAchievementPoints(), CanShowAchievementUI()), "0,true")
    )lua"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
