/*
 * Exercises read-only lookups over Db2GameCatalog, a set of plain tables that each test fills by
 * hand with the rows it needs. The lookups join rows by id, so many cases leave out one row of the
 * join and check what remains of the answer. Several lookups hand back pointers or views into the
 * catalog, which is why some tests compare addresses: the catalog must outlive such results.
 */
#include "skv/casc/game_catalog_lookups.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace skv {
namespace {

// Keeps the order of the entries, so comparing its result checks the sorting as well as the
// membership. The pointers must not be null.
template <class T>
std::vector<std::uint32_t> ids_of(const std::vector<const T*>& entries) {
    std::vector<std::uint32_t> ids;
    for (const T* entry : entries) ids.push_back(entry->id);
    return ids;
}

UiMapInfo ui_map(std::uint32_t id, std::uint32_t parent, std::int32_t type = 3, std::optional<std::uint32_t> art = {}) {
    UiMapInfo map;
    map.id = id;
    map.parent_id = parent;
    map.map_type = type;
    map.map_art_id = art;
    return map;
}

UiMapLinkInfo link(std::uint32_t id, std::uint32_t parent, std::uint32_t child, std::pair<float, float> min,
                   std::pair<float, float> max, std::int32_t condition = 0) {
    UiMapLinkInfo info;
    info.id = id;
    info.parent_id = parent;
    info.child_id = child;
    info.ui_min = min;
    info.ui_max = max;
    info.player_condition = condition;
    return info;
}

// ---- Atlases, spells and item classes ----

TEST(AtlasLookup, IgnoresAsciiCaseOnly) {
    auto catalog = std::make_shared<Db2GameCatalog>();
    catalog->atlases["foo-bar"] = AtlasInfo{"Foo-Bar", 1, 64, 64};
    catalog->atlases["\xC3\x84tlas"] = AtlasInfo{"\xC3\x84tlas", 2};
    const std::shared_ptr<const Db2GameCatalog> shared = catalog;

    const AtlasInfo* found = find_atlas_info(*shared, "FOO-BAR");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "Foo-Bar");
    EXPECT_EQ(found, &shared->atlases.at("foo-bar"));  // a reference into the catalog, not a copy
    // C3 84 is a non-ASCII capital letter in UTF-8. Its bytes must pass through unchanged while T,
    // L, A and S are folded; folding it too would look for a key that isn't stored.
    EXPECT_NE(find_atlas_info(*shared, "\xC3\x84TLAS"), nullptr);
    EXPECT_EQ(find_atlas_info(*shared, " foo-bar"), nullptr);
    EXPECT_EQ(find_atlas_info(*shared, ""), nullptr);
}

TEST(SpellLookup, JoinsMiscCastTimeAndRange) {
    Db2GameCatalog catalog;
    catalog.spell_misc[100] = SpellMiscInfo{136, 4, 5};
    catalog.spell_misc[200] = SpellMiscInfo{137, 9, 5};
    catalog.spell_cast_times[4] = 1500;
    catalog.spell_ranges[5] = SpellRangeInfo{{5.0f, 30.0f}, {0.0f, 40.0f}};

    EXPECT_EQ(find_spell_info(catalog, 100),
              (CatalogSpellInfo{1500, SpellRangeInfo{{5.0f, 30.0f}, {0.0f, 40.0f}}, 136}));
    // A missing cast-time row leaves only that part absent.
    EXPECT_EQ(find_spell_info(catalog, 200),
              (CatalogSpellInfo{std::nullopt, SpellRangeInfo{{5.0f, 30.0f}, {0.0f, 40.0f}}, 137}));
    // Without the misc row there is nothing to join from, so the whole answer is absent rather
    // than a record with empty parts.
    EXPECT_EQ(find_spell_info(catalog, 300), std::nullopt);
}

TEST(ItemClassLookup, FindsNamesByClassAndSubclass) {
    Db2GameCatalog catalog;
    catalog.item_classes[2] = "Weapon";
    catalog.item_classes[0] = "";
    catalog.item_subclasses[{2, 15}] = "Daggers";

    EXPECT_EQ(find_item_class_name(catalog, 2), "Weapon");
    EXPECT_EQ(find_item_class_name(catalog, 0), "");  // present, with an empty name
    EXPECT_EQ(find_item_class_name(catalog, 3), std::nullopt);
    EXPECT_EQ(find_item_subclass_name(catalog, 2, 15), "Daggers");
    EXPECT_EQ(find_item_subclass_name(catalog, 15, 2), std::nullopt);
}

// ---- Achievements ----

AchievementInfo achievement(std::uint32_t id, std::uint32_t category, std::uint32_t flags) {
    AchievementInfo info;
    info.id = id;
    info.category = category;
    info.flags = flags;
    return info;
}

// An achievement counts for the root of its category. Odd entries sit in category 12, which leads
// through 11 to 1, so R1 collects 6 guild entries out of 10, over half. R2 ends with 5 out of 21
// once the statistics are added.
TEST(AchievementRoots, GuildRootNeedsAMajorityAtOneRootOnly) {
    Db2GameCatalog catalog;
    catalog.achievement_categories[1] = AchievementCategoryInfo{1, -1, "R1", 0};
    catalog.achievement_categories[2] = AchievementCategoryInfo{2, 0, "R2", 0};
    catalog.achievement_categories[11] = AchievementCategoryInfo{11, 1, "Child of R1", 0};
    catalog.achievement_categories[12] = AchievementCategoryInfo{12, 11, "Grandchild of R1", 0};
    auto add = [&catalog](std::uint32_t category, std::uint32_t flags) {
        const auto id = static_cast<std::uint32_t>(catalog.achievements.size() + 1);
        catalog.achievements[id] = achievement(id, category, flags);
    };
    // R1: 10 achievements, 6 guild (spread over its subtree); R2: 10, 5 guild.
    for (int i = 0; i < 10; ++i) add(i % 2 ? 12 : 1, i < 6 ? 0x4000 : 0);
    for (int i = 0; i < 10; ++i) add(2, i < 5 ? 0x4000 : 0);
    // Statistics are a majority at two roots: 40 (a missing category) and R2.
    add(40, 0x1);
    // R2 now holds 21 achievements, 11 of them statistics, which is over half; category 40 holds 1
    // out of 1. Two winners mean no answer, not the larger one.
    for (int i = 0; i < 11; ++i) add(2, 0x1);

    const AchievementRoots roots = achievement_roots(catalog);
    EXPECT_EQ(roots.guild, 1u);
    EXPECT_EQ(roots.statistics, std::nullopt);
    EXPECT_EQ(achievement_roots(Db2GameCatalog{}).guild, std::nullopt);
}

// Step 15 is back at category 1, because 15 is a multiple of 3, and step 16 lands on 2. Changing
// the limit can change the expected root, and without a limit the walk wouldn't end.
TEST(AchievementRoots, CyclicCategoryChainStopsAfterSixteenSteps) {
    Db2GameCatalog catalog;
    // 1 -> 2 -> 3 -> 1: sixteen steps from 1 end at category 2.
    catalog.achievement_categories[1] = AchievementCategoryInfo{1, 2, "A", 0};
    catalog.achievement_categories[2] = AchievementCategoryInfo{2, 3, "B", 0};
    catalog.achievement_categories[3] = AchievementCategoryInfo{3, 1, "C", 0};
    catalog.achievements[1] = achievement(1, 1, 0x1);

    EXPECT_EQ(achievement_roots(catalog).statistics, 2u);
}

// ---- Maps ----

TEST(MapLookup, MapArtNeedsBothTheMapsArtIdAndTheArt) {
    Db2GameCatalog catalog;
    // The maps cover each way the chain can end: map 1 has no art id, map 2 names art 77, which
    // has no row, map 3 reaches art 5, and map 4 doesn't exist.
    catalog.ui_maps[1] = ui_map(1, 0);
    catalog.ui_maps[2] = ui_map(2, 0, 3, 77);
    catalog.ui_maps[3] = ui_map(3, 0, 3, 5);
    catalog.ui_map_arts[5] = UiMapArtInfo{5, 1, {}, {}, 9, std::nullopt};

    EXPECT_EQ(find_ui_map_art(catalog, 1), nullptr);
    EXPECT_EQ(find_ui_map_art(catalog, 2), nullptr);
    EXPECT_EQ(find_ui_map_art(catalog, 3), &catalog.ui_map_arts.at(5));
    EXPECT_EQ(find_ui_map_art(catalog, 4), nullptr);
}

// Map 10 has the children 11 and 12, and 13 hangs below 11. The cases all pass type 3, so the
// results that include 11, of type 4, show that the type is ignored unless only_one_type is set.
TEST(MapLookup, ChildrenAndDescendantsByIdWithTypeFilter) {
    Db2GameCatalog catalog;
    catalog.ui_maps[10] = ui_map(10, 0, 2);
    catalog.ui_maps[12] = ui_map(12, 10, 3);
    catalog.ui_maps[11] = ui_map(11, 10, 4);
    catalog.ui_maps[13] = ui_map(13, 11, 3);
    catalog.ui_maps[20] = ui_map(20, 0, 3);

    struct Case {
        bool only_one_type;
        bool all_descendants;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {false, false, {11, 12}},
        {false, true, {11, 12, 13}},
        {true, false, {12}},
        // 13 is reached through 11 although 11 is left out.
        {true, true, {12, 13}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids_of(find_ui_map_children(catalog, 10, c.only_one_type, 3, c.all_descendants)), c.expected)
            << c.only_one_type << c.all_descendants;
    }
    EXPECT_TRUE(find_ui_map_children(catalog, 99, false, 0, true).empty());
}

TEST(MapLookup, DescendantWalkEndsOnCyclicParents) {
    Db2GameCatalog catalog;
    // 1 -> 2 -> 3 -> 1 form a ring; 4 is its own parent; 5 hangs below 3.
    catalog.ui_maps[1] = ui_map(1, 3);
    catalog.ui_maps[2] = ui_map(2, 1);
    catalog.ui_maps[3] = ui_map(3, 2);
    catalog.ui_maps[4] = ui_map(4, 4);
    catalog.ui_maps[5] = ui_map(5, 3);

    // The starting map is left out even though the ring leads back to it. From 3, maps 1 and 5 are
    // one step away and 2 is two steps away, yet the list is 1, 2, 5: ids set the order, not
    // distance.
    EXPECT_EQ(ids_of(find_ui_map_children(catalog, 1, false, 0, true)), (std::vector<std::uint32_t>{2, 3, 5}));
    EXPECT_EQ(ids_of(find_ui_map_children(catalog, 3, false, 0, true)), (std::vector<std::uint32_t>{1, 2, 5}));
    EXPECT_TRUE(find_ui_map_children(catalog, 4, false, 0, true).empty());
    EXPECT_TRUE(find_ui_map_children(catalog, 4, false, 0, false).empty());
}

// Map 1 is the parent, with child 2 highlighted by an atlas and child 3 by file 9. GoogleTest
// builds a fresh fixture for each test, so the links start out empty and rows added in one test
// don't reach the next.
class MapHighlightTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalog.ui_maps[1] = ui_map(1, 0);
        catalog.ui_maps[2] = ui_map(2, 1, 3, 20);
        catalog.ui_maps[3] = ui_map(3, 1, 3, 30);
        catalog.ui_map_arts[20] = UiMapArtInfo{20, 0, {}, {}, 0, "child-highlight"};
        catalog.ui_map_arts[30] = UiMapArtInfo{30, 0, {}, {}, 9, std::nullopt};
    }
    Db2GameCatalog catalog;
};

TEST_F(MapHighlightTest, HitLinkTakesTheChildArtsHighlightWithinEdges) {
    catalog.ui_map_links.push_back(link(1, 1, 2, {0.1f, 0.2f}, {0.5f, 0.6f}));
    catalog.ui_map_links.push_back(link(2, 1, 3, {0.6f, 0.6f}, {0.9f, 0.9f}));

    // The point is the maximum corner of the first link, so equality with an edge counts as
    // inside. The rectangle comes from the link, not from the art: left and top are ui_min, and
    // the width is 0.5 - 0.1 = 0.4, compared with a tolerance because of float rounding.
    const MapHighlightLookup on_edge = find_map_highlight(catalog, 1, 0.5f, 0.6f);
    ASSERT_TRUE(on_edge.highlight.has_value());
    EXPECT_EQ(on_edge.highlight->atlas, "child-highlight");
    EXPECT_EQ(on_edge.highlight->file, 0u);
    EXPECT_FLOAT_EQ(on_edge.highlight->left, 0.1f);
    EXPECT_FLOAT_EQ(on_edge.highlight->top, 0.2f);
    EXPECT_FLOAT_EQ(on_edge.highlight->width, 0.4f);
    EXPECT_FLOAT_EQ(on_edge.highlight->height, 0.4f);
    EXPECT_FALSE(on_edge.has_hidden_highlight);

    // Every child is placed by a link, so a miss shows nothing and hides nothing.
    const MapHighlightLookup miss = find_map_highlight(catalog, 1, 0.95f, 0.95f);
    EXPECT_FALSE(miss.highlight.has_value());
    EXPECT_FALSE(miss.has_hidden_highlight);
}

TEST_F(MapHighlightTest, ConditionalLinkIsPassedOverAndFlagged) {
    // The conditional link comes first and covers the point, yet the next link decides. The flag
    // is set although a highlight was found, so it doesn't mean that nothing was shown.
    catalog.ui_map_links.push_back(link(1, 1, 3, {0.0f, 0.0f}, {1.0f, 1.0f}, 7));
    catalog.ui_map_links.push_back(link(2, 1, 2, {0.0f, 0.0f}, {1.0f, 1.0f}));

    const MapHighlightLookup lookup = find_map_highlight(catalog, 1, 0.5f, 0.5f);
    ASSERT_TRUE(lookup.highlight.has_value());
    EXPECT_EQ(lookup.highlight->atlas, "child-highlight");
    EXPECT_TRUE(lookup.has_hidden_highlight);
}

TEST_F(MapHighlightTest, OneOverrideKeepsTheArtOut) {
    UiMapLinkInfo with_file = link(1, 1, 2, {0.0f, 0.0f}, {1.0f, 1.0f});
    // An override on the link replaces the art as a whole. File 5 is used and the atlas stays
    // absent although child 2's art has one; merging the two would give both.
    with_file.override_file = 5;
    catalog.ui_map_links.push_back(with_file);

    const MapHighlightLookup lookup = find_map_highlight(catalog, 1, 0.5f, 0.5f);
    ASSERT_TRUE(lookup.highlight.has_value());
    EXPECT_EQ(lookup.highlight->file, 5u);
    EXPECT_EQ(lookup.highlight->atlas, std::nullopt);
}

TEST_F(MapHighlightTest, DecidingLinkWithoutAnyHighlightSkipsTheChildCheck) {
    catalog.ui_maps[4] = ui_map(4, 1);  // no art
    catalog.ui_map_links.push_back(link(1, 1, 4, {0.0f, 0.0f}, {1.0f, 1.0f}));

    // Children 2 and 3 have highlight art that no link places, yet the
    // deciding link ends the search.
    const MapHighlightLookup lookup = find_map_highlight(catalog, 1, 0.5f, 0.5f);
    EXPECT_FALSE(lookup.highlight.has_value());
    EXPECT_FALSE(lookup.has_hidden_highlight);
}

TEST_F(MapHighlightTest, UnlinkedChildWithHighlightArtIsFlagged) {
    // The point misses the only link, so the children are examined next. Child 2 has a link,
    // though elsewhere, and doesn't count; child 3 has none and sets the flag.
    catalog.ui_map_links.push_back(link(1, 1, 2, {0.0f, 0.0f}, {0.1f, 0.1f}));

    const MapHighlightLookup lookup = find_map_highlight(catalog, 1, 0.5f, 0.5f);
    EXPECT_FALSE(lookup.highlight.has_value());
    EXPECT_TRUE(lookup.has_hidden_highlight);  // child 3, art 30 with highlight file 9
}

TEST(MapLookup, FallbackWorldMapNeedsExactlyOne) {
    Db2GameCatalog catalog;
    // Map 949 differs from 947 only in its id and system, and that rules it out as a candidate.
    // Adding 948 makes two candidates, and the answer becomes absent instead of the lower id.
    UiMapInfo world = ui_map(947, 0, 1);
    UiMapInfo other_world = ui_map(948, 0, 1);
    UiMapInfo other_system = ui_map(949, 0, 1);
    other_system.system = 1;
    catalog.ui_maps[947] = world;
    catalog.ui_maps[949] = other_system;
    EXPECT_EQ(find_fallback_world_map(catalog), 947u);
    catalog.ui_maps[948] = other_world;
    EXPECT_EQ(find_fallback_world_map(catalog), std::nullopt);
    EXPECT_EQ(find_fallback_world_map(Db2GameCatalog{}), std::nullopt);
}

TEST(MapGroupLookup, FirstNonZeroGroupAndMembersInStoredOrder) {
    Db2GameCatalog catalog;
    // Stored sorted by group, then floor, then row.
    catalog.ui_map_groups = {
        {0, 50, 0, 0, "Ungrouped"},
        {3, 50, 0, 0, "Lower"},
        {3, 51, 1, 0, "Upper"},
        {5, 50, 0, 0, "Other"},
    };
    // Group 0 is no answer here, so map 50 skips its first row and gets 3, ahead of 5. The member
    // lookup makes no such exception and returns the one row stored under 0.
    EXPECT_EQ(find_ui_map_group(catalog, 50), 3u);
    EXPECT_EQ(find_ui_map_group(catalog, 52), std::nullopt);

    const auto members = find_ui_map_group_members(catalog, 3);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0], &catalog.ui_map_groups[1]);
    EXPECT_EQ(members[1], &catalog.ui_map_groups[2]);
    ASSERT_EQ(find_ui_map_group_members(catalog, 0).size(), 1u);
    EXPECT_TRUE(find_ui_map_group_members(catalog, 9).empty());
}

// ---- Races, barber shop, professions and languages ----

class RaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The columns are race id, file name, faction side and language id. Pandaren has a row for
        // each of the sides 0, 1 and 2, Human has a single row, and Dracthyr has none for side 2.
        // Language 99 has no entry among the names.
        catalog.race_languages = {
            {1, "Pandaren", 2, 42},
            {2, "Pandaren", 0, 7},
            {3, "Pandaren", 1, 1},
            {4, "Human", 0, 7},
            {5, "Dracthyr", 0, 7},
            {6, "Dracthyr", 1, 1},
            {7, "Vulpera", 1, 99},
        };
        catalog.language_names = {{7, "Common"}, {1, "Orcish"}, {42, "Pandaren"}};
    }
    Db2GameCatalog catalog;
};

// Alliance is side 0, Horde side 1 and other text side 2. The faction is compared exactly, the
// race file name without regard to case. A race with several rows but none for the side, such as
// Dracthyr with Neutral, gives no id instead of falling back to another side.
TEST_F(RaceTest, RaceIdFollowsTheFactionSide) {
    struct Case {
        const char* file;
        const char* faction;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"Pandaren", "Horde", 3},
        {"PANDAREN", "Alliance", 2},
        {"Pandaren", "horde", 1},  // not exactly "Horde": side 2
        {"Pandaren", "", 1},
        {"Human", "Horde", 4},  // a race with one row is found for any faction
        {"Dracthyr", "Neutral", std::nullopt},
        {"Humans", "Alliance", std::nullopt},
        {"", "Alliance", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_race_id(catalog, c.file, c.faction), c.expected) << c.file << " " << c.faction;
    }
}

// Follows the same side rule as the race id, then needs a name for the row's language: Pandaren
// with Horde is race 3, language 1, Orcish.
TEST_F(RaceTest, BaseLanguageNeedsANamedLanguage) {
    EXPECT_EQ(find_race_base_language(catalog, "pandaren", "Horde"), (std::pair<std::uint32_t, std::string_view>(1, "Orcish")));
    EXPECT_EQ(find_race_base_language(catalog, "Pandaren", "Alliance"),
              (std::pair<std::uint32_t, std::string_view>(7, "Common")));
    EXPECT_EQ(find_race_base_language(catalog, "Pandaren", "other"),
              (std::pair<std::uint32_t, std::string_view>(42, "Pandaren")));
    EXPECT_EQ(find_race_base_language(catalog, "Human", "Horde"), (std::pair<std::uint32_t, std::string_view>(7, "Common")));
    EXPECT_EQ(find_race_base_language(catalog, "Dracthyr", ""), std::nullopt);
    EXPECT_EQ(find_race_base_language(catalog, "Vulpera", "Horde"), std::nullopt);  // language 99 has no name
    // The view points into the catalog.
    EXPECT_EQ(find_race_base_language(catalog, "Human", "Alliance")->second.data(),
              catalog.language_names.at(7).data());
}

TEST(ProfessionLookup, SkipsEntriesWithoutSkillLine) {
    Db2GameCatalog catalog;
    // The row {3, 0} comes before the usable one, so the search has to go on past a zero skill
    // line instead of stopping at the first match. -1 is looked up like the other ids.
    catalog.professions = {{3, 0}, {3, 164}, {4, 0}, {-1, 333}};
    EXPECT_EQ(find_profession_skill_line(catalog, 3), 164u);
    EXPECT_EQ(find_profession_skill_line(catalog, 4), std::nullopt);
    EXPECT_EQ(find_profession_skill_line(catalog, -1), 333u);
    EXPECT_EQ(find_profession_skill_line(catalog, 9), std::nullopt);
}

// Splits the 64-bit race mask into two signed words, low word first. Bit 40 therefore becomes bit
// 8 of the second word, and a mask of all ones becomes -1 in both. A mask of 0 restricts nothing,
// so a requirement can test one check alone.
CustomizationReqInfo req(std::int32_t class_mask, std::uint64_t race_mask, bool other = false, bool bit0 = true) {
    return CustomizationReqInfo{bit0, class_mask,
                                {static_cast<std::int32_t>(race_mask & 0xFFFFFFFFu),
                                 static_cast<std::int32_t>(race_mask >> 32)},
                                other};
}

TEST(BarberLookup, RequirementChecks) {
    Db2GameCatalog catalog;
    // Class 3 is bit 2, since 1 << (3 - 1) is 0x4, so requirement 1 admits class 3 and denies
    // class 2. Class 0 has no bit and class 33 would need bit 32, so both stay undecided; the mask
    // -1 admits class 33 without needing its bit.
    catalog.customization_reqs[1] = req(0x4, 0);
    catalog.customization_reqs[2] = req(-1, 0);
    catalog.customization_reqs[3] = req(0, ~std::uint64_t{0});
    catalog.customization_reqs[4] = req(0, 0x1);
    catalog.customization_reqs[5] = req(0, 0, true);
    catalog.customization_reqs[6] = req(0, 0, false, false);
    catalog.customization_reqs[7] = req(0, std::uint64_t{1} << 40);
    // Maps a race id to its mask bit, which is a different number. Race 99 has no entry, so a real
    // race restriction can't be decided for it, while a full mask doesn't need the bit.
    catalog.race_bits = {{1, 0}, {2, 70}, {3, 40}};

    struct Case {
        std::uint32_t req;
        std::uint32_t race;
        std::uint32_t class_id;
        ReqCheck expected;
    };
    const Case cases[] = {
        {0, 1, 1, ReqCheck::Allowed},
        {99, 1, 1, ReqCheck::Undecided},
        {1, 1, 3, ReqCheck::Allowed},
        {1, 1, 2, ReqCheck::Denied},
        {1, 1, 0, ReqCheck::Undecided},
        {1, 1, 33, ReqCheck::Undecided},
        {2, 1, 33, ReqCheck::Allowed},
        {3, 99, 1, ReqCheck::Allowed},  // all 64 race bits: no race restriction
        {4, 1, 1, ReqCheck::Allowed},
        {4, 2, 1, ReqCheck::Denied},  // a bit above 63 counts as clear
        {4, 99, 1, ReqCheck::Undecided},
        {7, 3, 1, ReqCheck::Allowed},  // a bit of the high word
        {5, 1, 1, ReqCheck::Undecided},
        {6, 1, 3, ReqCheck::Denied},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check_customization_req(catalog, c.req, c.race, c.class_id), c.expected)
            << "req " << c.req << " race " << c.race << " class " << c.class_id;
    }
    EXPECT_EQ(check_customization_req(Db2GameCatalog{}, 4, 1, 1), ReqCheck::Undecided);
}

CustomizationChoiceInfo choice(std::uint32_t id, std::uint32_t requirement, bool visibility = false) {
    return CustomizationChoiceInfo{id, "", requirement, visibility, {0, 0}, 0};
}

CustomizationOptionInfo option(std::uint32_t id, std::uint32_t category, std::uint32_t requirement,
                               std::vector<CustomizationChoiceInfo> choices) {
    return CustomizationOptionInfo{id, "", 100, category, 0, 0, requirement, std::move(choices)};
}

TEST(BarberLookup, KeepsAllowedChoicesAndCountsUndecidedOnes) {
    Db2GameCatalog catalog;
    // The key joins the race with the second number passed to the lookup, and the value is the
    // model whose options are read. No model means no result, while model 101 gives an empty one.
    catalog.race_models[{1, 0}] = 100;
    catalog.race_models[{1, 1}] = 101;  // a model with no options
    catalog.customization_reqs[1] = req(0, 0, false, false);  // denied
    catalog.customization_reqs[2] = req(0, 0, true);          // undecided
    catalog.customization_categories[5] = CustomizationCategoryInfo{5, "Five", {}, {}, 2};
    catalog.customization_categories[9] = CustomizationCategoryInfo{9, "Nine", {}, {}, 1};
    catalog.customization_categories[7] = CustomizationCategoryInfo{7, "Seven", {}, {}, 1};
    // Denied parts vanish without being counted. Undecided parts raise hidden_count, by one for a
    // whole option however many choices it has. The total is choice 12, choice 20, option 5 and
    // option 7, which makes 4.
    catalog.customization_options[100] = {
        option(1, 5, 0, {choice(10, 0), choice(11, 1), choice(12, 404)}),  // one kept, one counted
        option(2, 9, 0, {choice(20, 0, true), choice(21, 0)}),             // visibility: counted
        option(3, 7, 0, {choice(30, 0)}),
        option(4, 7, 1, {choice(40, 0)}),             // denied option: not counted
        option(5, 7, 2, {choice(50, 0)}),             // undecided option: counted
        option(6, 9, 0, {choice(60, 1), choice(61, 1)}),  // all choices denied: dropped silently
        option(7, 8, 0, {choice(70, 0), choice(71, 0)}),  // missing category: counted once
        option(8, 7, 0, {choice(80, 0)}),
    };

    EXPECT_EQ(find_barber_customizations(catalog, 1, 2, 1), std::nullopt);
    EXPECT_EQ(find_barber_customizations(catalog, 2, 0, 1), std::nullopt);
    const auto empty = find_barber_customizations(catalog, 1, 1, 1);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->category_entries.empty());
    EXPECT_EQ(empty->hidden_count, 0u);

    const auto result = find_barber_customizations(catalog, 1, 0, 1);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->hidden_count, 4u);
    std::vector<std::uint32_t> categories;
    for (const BarberCategory& category : result->category_entries) categories.push_back(category.category_info->id);
    // Categories are sorted by their last column, then by id: 7 and 9 share the value 1, and 5 has
    // 2. The order of first use would have been 5, 9, 7.
    EXPECT_EQ(categories, (std::vector<std::uint32_t>{7, 9, 5}));

    const BarberCategory& seven = result->category_entries[0];
    ASSERT_EQ(seven.option_entries.size(), 2u);
    EXPECT_EQ(seven.option_entries[0].option_info->id, 3u);
    EXPECT_EQ(seven.option_entries[1].option_info->id, 8u);
    const BarberCategory& nine = result->category_entries[1];
    ASSERT_EQ(nine.option_entries.size(), 1u);
    ASSERT_EQ(nine.option_entries[0].kept_choices.size(), 1u);
    EXPECT_EQ(nine.option_entries[0].kept_choices[0]->id, 21u);
    const BarberCategory& five = result->category_entries[2];
    ASSERT_EQ(five.option_entries.size(), 1u);
    ASSERT_EQ(five.option_entries[0].kept_choices.size(), 1u);
    // Kept choices point into the catalog's own vector, so growing or replacing that vector would
    // leave them dangling.
    EXPECT_EQ(five.option_entries[0].kept_choices[0], &catalog.customization_options.at(100)[0].choices[0]);
}

}  // namespace
}  // namespace skv
