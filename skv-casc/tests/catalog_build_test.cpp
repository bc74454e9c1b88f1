/*
 * Writes a small client to a temporary folder, opens it as storage, builds the whole game catalog
 * from it and compares the result with literal values. build_from runs these steps, and
 * mini_catalog keeps one build of the unchanged client for the tests that only read. The later
 * tests change the tables, the definitions or the download function first, then check which
 * sections fail, in what order and wording, and what the other sections still hold. The expected
 * numbers depend on the rows that test::mini_client supplies, so a change there has to be followed
 * here.
 */
#include "skv/casc/catalog_build.h"

#include <gtest/gtest.h>

#include "casc_test_support.h"
#include "mini_client.h"
#include "skv/casc/catalog_globals.h"
#include "skv/casc/game_catalog_lookups.h"

namespace skv {
namespace {

using test::MiniClient;
using test::MiniClientOptions;
using test::TempDir;

struct BuiltCatalog {
    Db2GameCatalog catalog;
    std::vector<std::string> downloaded;
};

// The folder is declared first and so destroyed last, after the storage opened on it. The catalog
// is returned by value and outlives both.
BuiltCatalog build_from(const MiniClient& client, const MiniClientOptions& options = {}) {
    TempDir dir;
    auto written = test::write_mini_client(dir.path(), client, options);
    EXPECT_TRUE(written) << written.error().text();
    auto storage = open_casc_storage(written->install.data_folder, written->install.build_key);
    EXPECT_TRUE(storage) << storage.error().text();
    DefinitionSource definitions(written->definitions);
    // Braces evaluate their initializers from left to right, so the build has finished before the
    // list of downloads is copied. Swapping the two members would copy the list before the build.
    BuiltCatalog built{build_game_catalog(*storage, definitions), definitions.downloaded};
    return built;
}

// The mini-client is built once; most tests only read the catalog.
const Db2GameCatalog& mini_catalog() {
    // The first test that asks pays for the build, so the tests can run alone or in any order. The
    // result is const because they share it.
    static const Db2GameCatalog catalog = build_from(test::mini_client()).catalog;
    return catalog;
}

TEST(CatalogBuild, MiniClientBuildsEverySectionWithoutProblems) {
    const Db2GameCatalog& c = mini_catalog();
    // Comparing with an empty list, rather than asking for empty(), prints the problem texts when
    // the check fails. Hidden sections are counted below but are not problems.
    EXPECT_EQ(c.problems, std::vector<std::string>{});
    // One hidden section in SpellName and two in GlobalColor.
    EXPECT_EQ(c.encrypted_sections, 3u);
    EXPECT_EQ(c.spell_names.size(), 1u);
    EXPECT_EQ(c.global_colors.size(), 3u);
}

TEST(CatalogBuild, AtlasesTakeCoordinatesFromTheAtlasSizeAndKeepTheFirstMember) {
    const Db2GameCatalog& c = mini_catalog();
    // The query differs from the stored "Foo-Bar" only in case, so the lookup ignores case.
    const AtlasInfo* foo = find_atlas_info(c, "FOO-BAR");
    ASSERT_NE(foo, nullptr);
    // Texture coordinates are pixel edges divided by the atlas size. A width of 64 spans 0 to
    // 0.25, so the atlas is 256 wide; a height of 64 spans 0.25 to 0.75, so it is 128 high.
    EXPECT_EQ(*foo, (AtlasInfo{"Foo-Bar", 5000, 64, 64, 0.0f, 0.25f, 0.25f, 0.75f, true, true}));
    // Registered under the element name and the committed name alike; the
    // override width wins over right minus left, the coordinates stay.
    const AtlasInfo* by_element = find_atlas_info(c, "element-a");
    const AtlasInfo* by_committed = find_atlas_info(c, "committed-b");
    ASSERT_NE(by_element, nullptr);
    ASSERT_NE(by_committed, nullptr);
    EXPECT_EQ(by_element->name, "Element-A");
    // The coordinates 0.25 and 0 on an atlas 256 wide are 64 pixels apart; the override replaces
    // that 64 with 10 and leaves the coordinates as they are.
    EXPECT_EQ(by_element->width, 10u);
    EXPECT_EQ(by_element->height, 16u);
    EXPECT_EQ(by_element->left_tex_coord, 0.25f);
    EXPECT_EQ(by_element->right_tex_coord, 0.0f);
    EXPECT_TRUE(by_element->tiles_horizontally);
    EXPECT_FALSE(by_element->tiles_vertically);
    EXPECT_EQ(by_committed->width, by_element->width);
    // An atlas of width 0 counts as width 1: the coordinates are the pixels.
    const AtlasInfo* raw = find_atlas_info(c, "onlycommitted");
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->left_tex_coord, 3.0f);
    EXPECT_EQ(raw->bottom_tex_coord, 2.0f);
    EXPECT_EQ(raw->width, 2u);
    EXPECT_FALSE(raw->tiles_horizontally);
    EXPECT_TRUE(raw->tiles_vertically);
    // Edges given the wrong way round still give a positive size.
    EXPECT_EQ(*find_atlas_info(c, "Reversed"), (AtlasInfo{"Reversed", 5000, 64, 128, 0.25f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(find_atlas_info(c, "orphan"), nullptr);
    // The two names of one element count separately: Foo-Bar, Element-A, Committed-B,
    // OnlyCommitted and Reversed make five.
    EXPECT_EQ(c.atlases.size(), 5u);
}

TEST(CatalogBuild, ItemsSpellsAndItemClassesTakeTheirDefaults) {
    const Db2GameCatalog& c = mini_catalog();
    ASSERT_EQ(c.items.size(), 2u);
    // The -1 and the 4294967295 check that signed and unsigned columns keep their sign and full
    // 32-bit range.
    EXPECT_EQ(c.items.at(100), (ItemInfo{100, "Sword", 4, 50, -1, 777, 2, 7, 13, 1, 4294967295u, 1, 9}));
    // Fields without data equal those of a default ItemInfo. Item 101 also has no entry in the
    // crafting qualities below, rather than an entry of 0.
    EXPECT_EQ(c.items.at(101), (ItemInfo{101}));
    EXPECT_EQ(c.item_crafting_qualities, (CatalogIdMap<std::uint32_t>{{100, 5}}));

    EXPECT_EQ(c.spell_names, (CatalogIdMap<std::string>{{1, "Fireball"}}));
    EXPECT_EQ(c.spell_misc.at(100), (SpellMiscInfo{136, 3, 4}));    // lowest difficulty, then lowest row
    EXPECT_EQ(c.spell_misc.at(200), (SpellMiscInfo{0, 0, 4}));      // cast-time index out of range
    EXPECT_EQ(c.spell_misc.at(300).icon, 13u);                      // difficulty -1 beats 0
    EXPECT_EQ(c.spell_misc.size(), 3u);
    const auto fireball = find_spell_info(c, 100);
    ASSERT_TRUE(fireball);
    // The lookup joins tables: spell 100 stores cast-time index 3 and range index 4, and these
    // lead to 1500 and to the two ranges. Each range is a minimum and a maximum, one for enemies
    // and one for friends.
    EXPECT_EQ(fireball->cast_time, 1500);
    EXPECT_EQ(fireball->range, (SpellRangeInfo{{5.0f, 30.0f}, {0.0f, 40.0f}}));
    // The rejected index was stored as 0, and the lookup turns it into nullopt, which a caller can
    // tell from a cast time of 0.
    EXPECT_EQ(find_spell_info(c, 200)->cast_time, std::nullopt);

    EXPECT_EQ(find_item_class_name(c, 2), "Weapons");
    EXPECT_EQ(find_item_class_name(c, 0), "Misc");
    EXPECT_EQ(find_item_subclass_name(c, 2, 15), "Daggers");
    EXPECT_EQ(find_item_subclass_name(c, 2, 7), "One-Handed Swords");
    // The key is the class followed by the subclass. Swapping the 2 and 15 that found "Daggers"
    // finds nothing.
    EXPECT_EQ(find_item_subclass_name(c, 15, 2), std::nullopt);
}

TEST(CatalogBuild, EncountersSortByInstanceNameBytesThenOrder) {
    std::vector<std::string> names;
    for (const EncounterInfo& e : mini_catalog().encounters) names.push_back(e.instance_name + "/" + e.name);
    // Bytes are compared, not letters: "Zul" sorts before "a" because 'Z' is 0x5A and 'a' is 0x61.
    // An empty instance name sorts first and its encounter is kept.
    EXPECT_EQ(names, (std::vector<std::string>{"/Lost", "Azure/Boss One", "Azure/Boss Two", "Zul/Zul Boss", "a/Lower"}));
    // The journal id and the dungeon id of one encounter are different numbers, and code that
    // joins on them must pick the right one.
    EXPECT_EQ(mini_catalog().encounters[1].journal_encounter_id, 201u);
    EXPECT_EQ(mini_catalog().encounters[1].dungeon_encounter_id, 1002u);
}

TEST(CatalogBuild, AdventureGuideOrdersTiersInstancesAndCreatures) {
    const Db2GameCatalog& c = mini_catalog();
    std::vector<std::uint32_t> tiers;
    for (const JournalTierInfo& tier : c.journal_tiers) tiers.push_back(tier.id);
    // The expected ids are out of numeric order, so a build that sorted tiers by id would fail
    // here. The same holds for the instances and encounters checked below.
    EXPECT_EQ(tiers, (std::vector<std::uint32_t>{4, 9, 3, 5}));
    EXPECT_EQ(c.journal_tiers[1].instances, (std::vector<std::uint32_t>{50, 51, 49}));

    const JournalInstanceInfo& zul = c.journal_instances.at(50);
    EXPECT_TRUE(zul.is_raid);
    EXPECT_EQ(zul.difficulties, (std::vector<std::uint32_t>{1, 2, 23}));
    // Difficulties belong to the map, so two instances on one map carry equal lists.
    EXPECT_EQ(c.journal_instances.at(52).difficulties, zul.difficulties);  // same map
    EXPECT_FALSE(c.journal_instances.at(51).is_raid);
    EXPECT_EQ(c.journal_instances.at(51).encounters, (std::vector<std::uint32_t>{205, 201, 206, 200}));
    EXPECT_EQ(c.journal_instances.at(52).encounters, (std::vector<std::uint32_t>{203}));

    const JournalEncounterInfo& boss = c.journal_encounters.at(200);
    EXPECT_EQ(boss.map_position, std::pair(0.25f, 0.75f));
    EXPECT_EQ(boss.difficulties, (std::vector<std::uint32_t>{14, 16}));
    ASSERT_EQ(boss.creatures.size(), 3u);
    EXPECT_EQ(boss.creatures[0].name, "Boss");
    EXPECT_EQ(boss.creatures[0].display_info, 4242u);
    EXPECT_EQ(boss.creatures[1].name, "Pet");
    EXPECT_EQ(boss.creatures[2].name, "Add");
    EXPECT_TRUE(c.journal_encounters.contains(204));  // its instance is missing

    const JournalSectionInfo& overview = c.journal_sections.at(300);
    EXPECT_EQ(overview.header_type, -1);
    // Sections link both ways: 300 names 301 as its first child, and 301 names 300 as its parent.
    EXPECT_EQ(overview.first_child_id, 301u);
    EXPECT_EQ(overview.difficulties, (std::vector<std::uint32_t>{3, 5}));
    EXPECT_EQ(c.journal_sections.at(301).parent_id, 300u);
}

TEST(CatalogBuild, AchievementCriteriaFollowOrderIndexThenTreeRow) {
    const Db2GameCatalog& c = mini_catalog();
    const AchievementInfo& first = c.achievements.at(1000);
    std::vector<std::uint32_t> trees;
    for (const AchievementCriterionInfo& criterion : first.criteria) trees.push_back(criterion.tree_id);
    // Trees 20 and 14 come first although their ids are higher than 9 and 11, so the order index
    // decides before the row does.
    EXPECT_EQ(trees, (std::vector<std::uint32_t>{20, 14, 9, 11}));
    // The amount needs 64 bits. Cut to 32 bits, both 1 << 40 and the 1 << 33 of the next check
    // would become 0.
    EXPECT_EQ(first.criteria[2], (AchievementCriterionInfo{9, "Nine", 27, std::int64_t{1} << 40, 0, 0, 7}));
    EXPECT_EQ(first.criteria[3].amount, std::int64_t{1} << 33);
    EXPECT_EQ(first.criteria[0].criteria_type, 0);  // its criterion is missing
    EXPECT_EQ(first.faction, -1);
    // Each achievement holds its own copy of the criteria, so two that name the same tree compare
    // equal instead of the second one ending up empty.
    EXPECT_EQ(c.achievements.at(1001).criteria, first.criteria);  // a shared tree
    EXPECT_TRUE(c.achievements.at(1002).criteria.empty());
    EXPECT_EQ(c.achievement_categories.at(2), (AchievementCategoryInfo{2, 1, "Quests", 3}));
    // The categories 10 and 11 name each other as parents; the walk still ends.
    EXPECT_EQ(achievement_roots(c).guild, 20u);
}

TEST(CatalogBuild, GlobalColorsClassesAndStrings) {
    const Db2GameCatalog& c = mini_catalog();
    // Duplicate names are all kept, in a fixed order. The lookup below returns the first "A",
    // which is 1, and unlike the atlas lookup it respects case.
    EXPECT_EQ(c.global_colors, (std::vector<GlobalColorEntry>{{"A", 1}, {"A", 3}, {"ITEM_EPIC_COLOR", 0xffa335eeu}}));
    EXPECT_EQ(find_global_color(c, "A"), 1u);
    EXPECT_EQ(find_global_color(c, "a"), std::nullopt);

    ASSERT_EQ(c.classes.size(), 3u);
    EXPECT_EQ(c.classes[0], (ChrClassInfo{1, "WARRIOR", "Warrior", "", "", {255, 0, 10}, 0, 71}));
    EXPECT_EQ(c.classes[1].file, "DEATHKNIGHT");
    // The result points into the catalog's own vector, so it is valid only while the catalog
    // lives. Case is ignored, but the trailing space in the next query is not trimmed, so that
    // query finds nothing.
    EXPECT_EQ(find_class_info(c, "mage"), &c.classes[2]);
    EXPECT_EQ(find_class_info(c, "Mage "), nullptr);

    // The expected text is A, A, B, a newline, one backslash and a percent sign; the source line
    // doubles the backslash. The index 6 also pins the position of the entry in the list.
    EXPECT_EQ(c.global_strings[6], (GlobalStringEntry{"ESCAPED", "AAB\n\\%"}));
    EXPECT_EQ(c.global_strings.size(), 10u);  // the row without flag bit 0 is left out
    // The values jump from 3 to 5, so they do not come from counting the rows. Code must not use
    // the position in this list as the value.
    EXPECT_EQ(build_expansion_enum(c),
              (std::vector<EnumRow>{{"ORIGINS", 0}, {"SECOND_TIDE", 1}, {"RISE_OF_THE_OLD_KINGS", 2},
                                    {"SKY_FORGED_ISLES", 3}, {"THE", 5}}));
    EXPECT_EQ(build_unit_stat_enum(c), (std::vector<EnumRow>{{"STRENGTH", 1}}));
}

TEST(CatalogBuild, MapsResolveArtLayersTilesAndAtlases) {
    const Db2GameCatalog& c = mini_catalog();
    EXPECT_EQ(c.ui_maps.at(1).parent_id, 0u);
    EXPECT_EQ(c.ui_maps.at(13).map_type, -1);
    EXPECT_EQ(c.ui_maps.at(11).map_art_id, 100u);  // the lower row wins
    EXPECT_EQ(c.ui_maps.at(12).map_art_id, std::nullopt);  // only a phased row
    EXPECT_EQ(c.ui_maps.at(11).background_atlas, "Element-A");
    EXPECT_EQ(c.ui_maps.at(12).background_atlas, std::nullopt);

    // Map 11 resolved to art 100 above, so this is the same art reached through the map. Map 12
    // has no art id and would have none to find.
    const UiMapArtInfo* art = find_ui_map_art(c, 11);
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->highlight_atlas, "Element-A");
    ASSERT_EQ(art->layers.size(), 3u);
    EXPECT_EQ(art->layers[0].layer_width, 1002u);
    EXPECT_EQ(art->layers[1].additional_zoom_steps, -1);
    EXPECT_EQ(art->layers[2].min_scale, 0.5f);
    EXPECT_EQ(c.ui_map_arts.at(101).layers, art->layers);
    // Tiles are ordered by their first three numbers. The file ids 8, 9, 7 are not sorted, which
    // shows that they play no part in the order.
    EXPECT_EQ(art->tiles, (std::vector<UiMapArtTile>{{0, 0, 0, 8}, {0, 0, 1, 9}, {0, 1, 0, 7}}));
    EXPECT_EQ(find_fallback_world_map(c), 1u);
}

TEST(CatalogBuild, WidgetSetsModelScenesHousingAndCurrencies) {
    const Db2GameCatalog& c = mini_catalog();
    EXPECT_EQ(c.ui_widget_sets.at(1), std::pair(1, 5));
    const ModelSceneInfo& scene = c.model_scenes.at(4);
    EXPECT_EQ(scene.flags, std::int64_t{1} << 40);
    EXPECT_EQ(scene.actor_ids, (std::vector<std::uint32_t>{12, 25, 30}));
    EXPECT_EQ(scene.camera_ids, (std::vector<std::uint32_t>{40}));
    // Actor 31 is in the catalog although scene 4 does not list it, so actors are stored without
    // regard to that list.
    EXPECT_TRUE(c.model_scene_actors.contains(31));
    EXPECT_EQ(c.model_scene_actors.at(12).position, (CatalogVector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(c.model_scene_actors.at(12).display_id, 0u);
    EXPECT_EQ(c.model_scene_actors.at(12).yaw, 1.5f);
    EXPECT_EQ(c.model_scene_actor_displays.at(1).alpha, 0.5f);
    EXPECT_EQ(c.model_scene_cameras.at(40).camera_type, -1);
    EXPECT_EQ(c.model_scene_cameras.at(40).zoom_distance, 8.0f);

    EXPECT_EQ(c.decor_categories.at(1), (DecorCategoryInfo{-1, "Seating", "Element-A"}));
    // A missing atlas is nullopt here, while other records, such as the crafting qualities and the
    // map fogs, use an empty string.
    EXPECT_EQ(c.decor_categories.at(2).atlas, std::nullopt);
    EXPECT_EQ(c.decor_subcategories.at(1).category_id, 0u);
    EXPECT_EQ(c.max_house_level, 7);
    const CurrencyTypeInfo& coin = c.currencies.at(1);
    EXPECT_EQ(coin.max_quantity, 0u);
    EXPECT_EQ(coin.quality, -1);
    EXPECT_EQ(coin.flags, std::pair(5u, 9u));
    EXPECT_EQ(coin.transfer_percentage, 0.5f);
    EXPECT_EQ(coin.icon, 1001u);
}

TEST(CatalogBuild, SpellFlyoutsAndItemKinds) {
    const Db2GameCatalog& c = mini_catalog();
    // The repeated 10 stays: the spells form an ordered list, not a set.
    EXPECT_EQ(c.spell_flyouts.at(1).spells, (std::vector<std::uint32_t>{5, 10, 10, 20, 30}));
    EXPECT_EQ(c.spell_flyouts.at(1).icon, 55u);
    // Flyout 3 is present with default values only. It counts toward the size of two, so a caller
    // must not take an existing entry for a filled one.
    EXPECT_EQ(c.spell_flyouts.at(3), (SpellFlyoutInfo{}));
    EXPECT_EQ(c.spell_flyouts.size(), 2u);
    EXPECT_EQ(c.azerite_empowered_items, (CatalogIdSet{100}));
    EXPECT_EQ(c.conduit_items, (CatalogIdSet{200}));
    EXPECT_EQ(c.reagent_quality_items, (CatalogIdSet{300}));
    EXPECT_EQ(c.crafting_qualities.at(1).icon, "Quality-Icon");
    EXPECT_EQ(c.crafting_qualities.at(1).icon_chat, "Element-A");
    EXPECT_EQ(c.crafting_qualities.at(1).bar_fill, "");
    EXPECT_EQ(c.crafting_qualities.at(2), (CraftingQualityInfo{2}));
}

TEST(CatalogBuild, CharacterCustomizationSortsOptionsAndChoices) {
    const Db2GameCatalog& c = mini_catalog();
    EXPECT_EQ(c.race_bits, (CatalogIdMap<std::uint32_t>{{1, 0}, {3, 5}}));
    EXPECT_EQ(c.race_models.at({1, 0}), 10u);
    // The second half of the key ranges up to 255, so it must be compared as an unsigned number.
    EXPECT_EQ(c.race_models.at({1, 255}), 30u);
    EXPECT_EQ(c.race_models.at({2, 0}), 40u);

    const CustomizationCategoryInfo& face = c.customization_categories.at(1);
    EXPECT_EQ(face.icon, "Element-A");
    EXPECT_EQ(face.selected_icon, std::nullopt);
    EXPECT_TRUE(face.undress_model);
    EXPECT_TRUE(face.subcategory);
    EXPECT_EQ(face.camera_distance_offset, 0.25f);
    EXPECT_FALSE(c.customization_categories.at(2).undress_model);

    // The key 10 is the value race_models holds for {1, 0}; this is how a caller gets from a race
    // to its options.
    const auto& options = c.customization_options.at(10);
    ASSERT_EQ(options.size(), 3u);
    // The options come as 40, 20, 30, so their own order decides and not the id. Choices are
    // checked by position below for the same reason.
    EXPECT_EQ(options[0].id, 40u);
    EXPECT_EQ(options[1].id, 20u);
    EXPECT_EQ(options[2].id, 30u);
    ASSERT_EQ(options[1].choices.size(), 3u);
    EXPECT_EQ(options[1].choices[0].id, 2u);
    EXPECT_EQ(options[1].choices[0].swatch_colors, std::pair(0xff0000u, 0x00ff00u));
    EXPECT_TRUE(options[1].choices[1].has_visibility_requirement);
    EXPECT_EQ(options[1].choices[2].name, "Blue");

    EXPECT_EQ(c.customization_reqs.at(1), (CustomizationReqInfo{true, 4, {1, 0}, false}));
    EXPECT_TRUE(c.customization_reqs.at(2).has_other_conditions);  // OverrideArchive 0
    // Mask 4 is 1 << (3 - 1), so the last argument 3 passes while 2, whose bit would be 2, is
    // denied. Race 1 has bit 0 in race_bits, and the race mask 1 contains it.
    EXPECT_EQ(check_customization_req(c, 1, 1, 3), ReqCheck::Allowed);
    EXPECT_EQ(check_customization_req(c, 1, 1, 2), ReqCheck::Denied);
}

TEST(CatalogBuild, MapGroupsOverlaysAndLinksAreSorted) {
    const Db2GameCatalog& c = mini_catalog();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> groups;
    for (const UiMapGroupMemberInfo& m : c.ui_map_groups) groups.emplace_back(m.group_id, m.map_id);
    // Groups ascend, but inside group 7 the maps come as 14, 12, 13, 11, so members follow an
    // order of their own and not the map id.
    EXPECT_EQ(groups, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                          {0, 15}, {3, 11}, {7, 14}, {7, 12}, {7, 13}, {7, 11}}));
    // Map 11 belongs to groups 3 and 7, and the lookup returns the first. Map 15 is only in group
    // 0, which the lookup treats as no group, although asking for the members of group 0 still
    // returns it.
    EXPECT_EQ(find_ui_map_group(c, 11), 3u);
    EXPECT_EQ(find_ui_map_group(c, 15), std::nullopt);
    EXPECT_EQ(find_ui_map_group_members(c, 0).size(), 1u);

    const auto& overlays = c.world_map_overlays.at(100);
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_EQ(overlays[0].file_data_ids, (std::vector<std::uint32_t>{4, 8, 9, 7}));
    EXPECT_EQ(overlays[0].offset_x, -3);
    // An overlay whose art is 0 is kept under the key 0 and not dropped. Journal loot does the
    // same with encounter 0.
    EXPECT_EQ(c.world_map_overlays.at(0)[0].id, 2u);

    std::vector<std::uint32_t> links;
    for (const UiMapLinkInfo& link : c.ui_map_links) links.push_back(link.id);
    EXPECT_EQ(links, (std::vector<std::uint32_t>{20, 30, 10}));
    EXPECT_EQ(c.ui_map_links[1].override_atlas, "Element-A");
    EXPECT_EQ(c.ui_map_links[1].ui_max, std::pair(0.3f, 0.4f));
    EXPECT_EQ(c.ui_map_links[0].override_atlas, std::nullopt);
}

TEST(CatalogBuild, DungeonEntrancesArePlacedOnZonesOfTheirArea) {
    const Db2GameCatalog& c = mini_catalog();
    // The entrance's area chain (5, then 4, whose parent is 5 again) holds the
    // zone assignment's area; the first assignment of the zone places it.
    ASSERT_EQ(c.dungeon_entrances.size(), 1u);
    EXPECT_EQ(c.dungeon_entrances.at(11), (std::vector<DungeonEntranceInfo>{{1, 50, {0.5f, 0.5f}, -1}}));
    // The continent never receives it; the mismatching zone is not counted
    // because the entrance was placed elsewhere. The far entrance lies only
    // inside the continent's and the mismatching zone's regions.
    EXPECT_EQ(c.dungeon_entrances_unplaced, (CatalogIdMap<std::uint32_t>{{10, 2}, {12, 1}}));

    ASSERT_EQ(c.ui_map_fogs.size(), 2u);
    EXPECT_EQ(c.ui_map_fogs[0], (UiMapFogInfo{1, 11, -3, "Element-A", "", 0.5f}));
    EXPECT_EQ(c.ui_map_fogs[1], (UiMapFogInfo{2, 0, 0, "", "", 0.0f}));
}

TEST(CatalogBuild, DungeonEntrancesCountMapsThatCannotPlaceThem) {
    // One change to the client and the counts it should lead to. The lambdas capture nothing, so
    // they convert to the plain function pointer.
    struct Case {
        std::string name;
        void (*change)(MiniClient&);
        CatalogIdMap<std::uint32_t> unplaced;
        std::size_t placed_on_zone;
    };
    // The unchanged client gives {10, 2} and {12, 1} with one entrance placed. Once the near
    // entrance finds no zone, map 12 counts it as well and rises to 2.
    const std::vector<Case> cases = {
        // Without UI maps (their section failed) no candidate is a zone.
        {"no UI maps", [](MiniClient& c) { c.erase("UiMap"); }, {{10, 2}, {11, 1}, {12, 2}}, 0},
        // A WMO assignment never places; the zone's plain assignment still does.
        {"WMO assignment",
         [](MiniClient& c) { c.at("UiMapAssignment").rows[1]["WMOGroupID"] = std::int64_t{5}; },
         {{10, 2}, {12, 1}}, 1},
        // A region without width holds the entrance but places nothing and
        // records nothing; the mismatching zone then counts it.
        {"degenerate regions",
         [](MiniClient& c) {
             for (std::uint32_t id : {1u, 2u})
                 c.at("UiMapAssignment").rows[id]["Region"] = std::vector<float>{50, 0, -10, 50, 100, 10};
         },
         {{10, 2}, {12, 2}}, 0},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        // Each case starts from a fresh client, so one change cannot leak into the next.
        MiniClient client = test::mini_client();
        test_case.change(client);
        const Db2GameCatalog c = build_from(client).catalog;
        EXPECT_EQ(c.dungeon_entrances_unplaced, test_case.unplaced);
        const auto zone = c.dungeon_entrances.find(11);
        // A zone that received nothing may have no entry in the map, so absence is read as zero.
        EXPECT_EQ(zone == c.dungeon_entrances.end() ? 0u : zone->second.size(), test_case.placed_on_zone);
    }
}

TEST(CatalogBuild, JournalLootAndSlots) {
    const Db2GameCatalog& c = mini_catalog();
    const auto& loot = c.journal_loot.at(200);
    ASSERT_EQ(loot.size(), 1u);
    // The repeated 16 is kept, so a reader that needs distinct difficulties has to remove
    // duplicates itself.
    EXPECT_EQ(loot[0].difficulties, (std::vector<std::uint32_t>{2, 16, 16, 23}));
    EXPECT_EQ(loot[0].faction_mask, -1);
    EXPECT_EQ(c.journal_loot.at(0)[0].item_id, 0u);
    EXPECT_EQ(c.inventory_slots, (std::vector<InventorySlotInfo>{{"CharacterHeadSlot", 1, 136516}}));
    EXPECT_EQ(c.transmog_slots, (std::vector<TransmogSlotInfo>{{1, 3, 1, 0, "", 1, 0, 0}}));
}

TEST(CatalogBuild, ProfessionsSpecializationsLanguagesAndChannels) {
    const Db2GameCatalog& c = mini_catalog();
    EXPECT_EQ(c.professions, (std::vector<ProfessionInfo>{{5, 0}, {5, 171}}));
    // Two entries exist for profession 5, and the lookup passes over the one whose skill line is 0
    // to return 171.
    EXPECT_EQ(find_profession_skill_line(c, 5), 171u);
    ASSERT_EQ(c.specializations.size(), 2u);  // class 99 is unknown
    EXPECT_EQ(c.specializations[0].mastery_spells, (std::vector<std::uint32_t>{5, 0}));
    EXPECT_EQ(c.specializations[1].name, "Ferocity");
    EXPECT_EQ(c.language_names, (CatalogIdMap<std::string>{{1, "Orcish"}, {7, "Common"}}));
    ASSERT_EQ(c.race_languages.size(), 2u);
    // The name is a view into the catalog's own string, so it must not outlive the catalog.
    EXPECT_EQ(find_race_base_language(c, "HUMAN", "Alliance"), std::pair(7u, std::string_view("Common")));
    EXPECT_EQ(c.chat_channel_shortcuts, (CatalogIdMap<std::string>{{1, "General"}}));
}

TEST(CatalogBuild, BattlePetAbilitiesComeTierByTier) {
    const Db2GameCatalog& c = mini_catalog();
    EXPECT_EQ(c.battle_pet_states, (CatalogIdMap<std::string>{{1, "Stat_Power"}}));
    EXPECT_EQ(c.battle_pet_model_scenes.at(1), std::pair(0u, 5u));
    EXPECT_EQ(c.battle_pet_abilities.at(2), (BattlePetAbilityInfo{"", 0, 0}));
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // The second numbers rise through 0, 1, 2, 4, 10, 15 and 20, while the abilities go 11, 21, 31
    // and then 12, 22, 32. The list therefore crosses all slots of one tier before it starts the
    // next.
    EXPECT_EQ(c.battle_pet_species_abilities.at(1),
              (Pairs{{40, 0}, {11, 1}, {21, 2}, {31, 4}, {12, 10}, {22, 15}, {32, 20}}));
    EXPECT_EQ(c.battle_pet_species_abilities.size(), 1u);
}

TEST(CatalogBuild, WalksOverParentLinksEndOnCycles) {
    const Db2GameCatalog& c = mini_catalog();
    // Maps 14 and 15 are each other's parent; the map asked about is never
    // its own descendant.
    const auto below = find_ui_map_children(c, 14, false, 0, true);
    // Going from 14 to 15 leads back to 14. Without stopping at maps already seen, the walk would
    // never end.
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below[0]->id, 15u);
    const auto world = find_ui_map_children(c, 1, false, 0, true);
    EXPECT_EQ(world.size(), 4u);  // 10, 11, 12, 13
}

TEST(CatalogBuild, CellsOfAnotherKindTakeTheirDefaults) {
    MiniClient client = test::mini_client();
    // Gives a column another type ('i' for integer, 'f' for float) and another element count. The
    // rows keep their cells, so a test that needs a value of the new type sets it separately. An
    // unknown column name changes nothing.
    const auto retype = [&](const std::string& table, const std::string& column, char kind, std::uint32_t array) {
        for (test::MiniColumn& c : client.at(table).columns) {
            if (c.name == column) c = test::MiniColumn{column, kind, array};
        }
    };
    retype("UiMapArtStyleLayer", "MinScale", 'i', 1);
    // A real 5 is written so that the expected 0.0 means an integer was refused for a float
    // column, not that the cell was empty. The transfer percentage of 1 below works the same way.
    client.at("UiMapArtStyleLayer").rows[1]["MinScale"] = std::int64_t{5};
    // Two floats where three are needed: the reader takes none of them, and the whole position
    // becomes zero.
    retype("UiModelSceneActor", "Position", 'f', 2);
    retype("CurrencyTypes", "Flags", 'i', 1);
    retype("CurrencyTypes", "WarbondTransferPercentage", 'i', 1);
    client.at("CurrencyTypes").rows[1]["WarbondTransferPercentage"] = std::int64_t{1};
    retype("ChrCustomizationChoice", "SwatchColor", 'i', 1);
    retype("ChrCustomizationReq", "RaceMasks", 'i', 1);
    retype("UiMapLink", "UiMin", 'f', 1);
    retype("JournalEncounter", "Map", 'f', 1);
    retype("JournalInstanceEntrance", "Position", 'f', 4);
    retype("SpellRange", "RangeMin", 'f', 1);
    retype("ChrSpecialization", "MasterySpellID", 'i', 1);
    retype("ItemSparse", "Display_lang", 'i', 1);
    const Db2GameCatalog c = build_from(client).catalog;
    // A column of an unexpected type is not a problem of its section. The build goes on with
    // defaults, so problems alone does not tell a caller that the data had the expected shape.
    ASSERT_EQ(c.problems, std::vector<std::string>{});

    EXPECT_EQ(c.ui_map_arts.at(100).layers[2].min_scale, 0.0f);
    EXPECT_EQ(c.model_scene_actors.at(12).position, (CatalogVector3{0.0f, 0.0f, 0.0f}));
    // A single value is not used for half of the pair: both flags become 0. The range minimum
    // below is the exception, where one value is accepted for both sides.
    EXPECT_EQ(c.currencies.at(1).flags, std::pair(0u, 0u));
    EXPECT_EQ(c.currencies.at(1).transfer_percentage, 0.0f);
    EXPECT_EQ(c.customization_options.at(10)[1].choices[0].swatch_colors, std::pair(0u, 0u));
    EXPECT_EQ(c.customization_reqs.at(1).race_masks, std::pair(0, 0));
    EXPECT_EQ(c.ui_map_links[1].ui_min, std::pair(0.0f, 0.0f));
    EXPECT_EQ(c.journal_encounters.at(200).map_position, std::pair(0.0f, 0.0f));
    // An entrance without a three-part position is neither placed nor counted.
    EXPECT_TRUE(c.dungeon_entrances.empty());
    EXPECT_TRUE(c.dungeon_entrances_unplaced.empty());
    // A single range value serves both the enemy and the friendly minimum.
    EXPECT_EQ(c.spell_ranges.at(4), (SpellRangeInfo{{5.0f, 30.0f}, {5.0f, 40.0f}}));
    // A single mastery spell is a list of one, 0 included.
    EXPECT_EQ(c.specializations[0].mastery_spells, (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(c.specializations[1].mastery_spells, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(c.items.at(100).name, "");
}

TEST(CatalogBuild, MissingItemSparseFailsOnlyTheItemsSection) {
    MiniClient client = test::mini_client();
    client.erase("ItemSparse");
    const Db2GameCatalog c = build_from(client).catalog;
    EXPECT_EQ(c.problems, (std::vector<std::string>{
                              "items: 'DBFilesClient\\ItemSparse.db2' is not in the root manifest (unknown or unnamed file)"}));
    EXPECT_TRUE(c.items.empty());
    EXPECT_TRUE(c.item_crafting_qualities.empty());
    // The rest of the catalog is compared as a whole: a copy of the normal result loses its item
    // data and takes over the problem text. A change in any other section, or in the
    // hidden-section count, then fails the test.
    Db2GameCatalog expected = mini_catalog();
    expected.items.clear();
    expected.item_crafting_qualities.clear();
    expected.problems = c.problems;
    EXPECT_TRUE(c == expected);
}

TEST(CatalogBuild, FailingOpensLeaveOnlyTheirSectionsEmpty) {
    struct Case {
        std::vector<std::string> removed;
        std::vector<std::string> sections;
    };
    // Sections are listed in build order, not in order of removal: without
    // BattlePetSpeciesXAbility and SpellRange, "spell icons" still comes first. A table that
    // several sections read fails each of them, up to seven for UiTextureAtlasElement.
    const std::vector<Case> cases = {
        {{"JournalSectionXDifficulty"}, {"adventure guide"}},
        {{"UiModelSceneCamera"}, {"model scenes"}},
        {{"WorldMapOverlayTile"}, {"map overlays"}},
        {{"CraftingQualityAtlasSet"}, {"item kinds"}},
        {{"ChrRaces"}, {"character customization", "languages"}},
        {{"BattlePetSpeciesXAbility", "SpellRange"}, {"spell icons", "battle pet abilities"}},
        {{"UiTextureAtlasElement"},
         {"atlases", "maps", "housing catalog", "item kinds", "character customization", "map links", "map fog"}},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.removed.front());
        MiniClient client = test::mini_client();
        for (const std::string& table : test_case.removed) client.erase(table);
        const Db2GameCatalog c = build_from(client).catalog;
        std::vector<std::string> sections;
        // A problem starts with the section name and a colon. Cutting at the first colon works
        // because no section name contains one.
        for (const std::string& problem : c.problems) sections.push_back(problem.substr(0, problem.find(':')));
        EXPECT_EQ(sections, test_case.sections);
    }
}

TEST(CatalogBuild, LaterOpenFailuresKeepWhatTheSectionWroteBefore) {
    MiniClient client = test::mini_client();
    client.erase("ChrCustomizationReq");
    client.erase("JournalSectionXDifficulty");
    client.erase("CurrencyTypes");
    // The hidden sections of a table whose section fails later are not counted.
    client.erase("Item");
    // If the four hidden sections were counted, the total would be 3 + 4 = 7. The items section
    // fails over Item, so the total stays at 3.
    client.at("ItemSparse").encrypted_sections = 4;
    const Db2GameCatalog c = build_from(client).catalog;
    // The race bits are stored before ChrCustomizationReq is opened and survive its failure, while
    // the models and options come after it and stay empty. Moving an open within a section changes
    // what remains after an error.
    EXPECT_EQ(c.race_bits, mini_catalog().race_bits);
    EXPECT_TRUE(c.race_models.empty());
    EXPECT_TRUE(c.customization_options.empty());
    // The adventure guide needs all of its tables open before it stores anything, so one missing
    // table also empties the tiers and encounters.
    EXPECT_TRUE(c.journal_tiers.empty());
    EXPECT_TRUE(c.journal_encounters.empty());
    EXPECT_EQ(c.decor_categories, mini_catalog().decor_categories);
    EXPECT_EQ(c.encrypted_sections, 3u);

    MiniClient no_races = test::mini_client();
    no_races.erase("ChrRaces");
    const Db2GameCatalog without_races = build_from(no_races).catalog;
    // The language names are stored before ChrRaces is opened; the languages of the races need
    // that table and are lost.
    EXPECT_EQ(without_races.language_names, mini_catalog().language_names);
    EXPECT_TRUE(without_races.race_languages.empty());
    EXPECT_TRUE(without_races.race_bits.empty());
}

TEST(CatalogBuild, WithoutDefinitionsOrDownloadsEverySectionFails) {
    TempDir dir;
    auto written = test::write_mini_client(dir.path(), test::mini_client(), {.definitions = false});
    ASSERT_TRUE(written);
    auto storage = open_casc_storage(written->install.data_folder, written->install.build_key);
    ASSERT_TRUE(storage);
    // No download function is passed, so a definition that is not in the folder cannot be had and
    // the section that needs it fails.
    DefinitionSource definitions(written->definitions);
    const Db2GameCatalog c = build_game_catalog(*storage, definitions);
    ASSERT_EQ(c.problems.size(), 34u);
    std::vector<std::string> sections;
    for (const std::string& problem : c.problems) sections.push_back(problem.substr(0, problem.find(':')));
    // This is the order in which the sections run, with one problem for each. Other tests index
    // into this list, so inserting a section shifts their numbers.
    EXPECT_EQ(sections,
              (std::vector<std::string>{
                  "atlases", "items", "spell names", "spell icons", "item classes", "encounters", "adventure guide",
                  "achievements", "global colors", "classes", "global strings", "maps", "widget sets", "model scenes",
                  "housing catalog", "currencies", "spell flyouts", "item kinds", "character customization",
                  "map groups", "map overlays", "map links", "dungeon entrances", "map fog", "journal loot",
                  "inventory slots", "transmog slots", "professions", "specializations", "languages", "chat channels",
                  "battle pet states", "battle pet species", "battle pet abilities"}));
    EXPECT_EQ(c.problems.front(), "atlases: DB2 definition problem: definitions/UiTextureAtlas.dbd is not in " +
                                      written->definitions.string() + " and downloading is off");
    EXPECT_TRUE(c.problems.back().starts_with("battle pet abilities: DB2 definition problem: "
                                              "definitions/BattlePetAbility.dbd is not in "));
    // Apart from the problems, the catalog must equal a default one, so no section leaves partial
    // data and no hidden section is counted.
    Db2GameCatalog empty;
    empty.problems = c.problems;
    EXPECT_TRUE(c == empty);
    EXPECT_TRUE(definitions.downloaded.empty());
}

TEST(CatalogBuild, TablesWithoutARootNameAreFoundThroughTheTableManifest) {
    MiniClientOptions options;
    // These two tables are left without a name in the root, so their files can only be reached
    // through the manifest, which maps a table name to a file id.
    options.unnamed = {"ItemSparse", "BattlePetState"};
    const Db2GameCatalog found = build_from(test::mini_client(), options).catalog;
    EXPECT_EQ(found.problems, std::vector<std::string>{});
    EXPECT_EQ(found.items, mini_catalog().items);
    EXPECT_EQ(found.battle_pet_states, mini_catalog().battle_pet_states);

    // Without the definitions folder the manifest cannot be had either.
    options.definitions = false;
    const Db2GameCatalog lost = build_from(test::mini_client(), options).catalog;
    // Index 1 is "items" and index 31 is "battle pet states" in the section order. The missing
    // root name is reported, not the missing definition, so a failed file lookup takes precedence.
    EXPECT_EQ(lost.problems[1], "items: 'DBFilesClient\\ItemSparse.db2' is not in the root manifest (unknown or unnamed file)");
    EXPECT_EQ(lost.problems[31],
              "battle pet states: 'DBFilesClient\\BattlePetState.db2' is not in the root manifest (unknown or unnamed file)");
}

TEST(CatalogBuild, ATableTheManifestNamesButTheClientLacksReportsTheReadError) {
    MiniClientOptions options;
    options.unnamed = {"ChatChannels"};
    TempDir dir;
    auto written = test::write_mini_client(dir.path(), test::mini_client(), options);
    ASSERT_TRUE(written);
    // Replaces the manifest that was written with the client, so it must run after
    // write_mini_client and before the build. Only this table needs an entry, as the others have
    // names in the root. The lower-case name must still match "ChatChannels".
    test::write_text_file(written->definitions / "manifest.json",
                          R"([{"tableName":"chatchannels","db2FileDataID":424242}])");
    auto storage = open_casc_storage(written->install.data_folder, written->install.build_key);
    ASSERT_TRUE(storage);
    DefinitionSource definitions(written->definitions);
    const Db2GameCatalog c = build_game_catalog(*storage, definitions);
    ASSERT_EQ(c.problems.size(), 1u);
    // The table was found by its id, so the message names 424242 and does not say that the file
    // name is unknown.
    EXPECT_EQ(c.problems[0], "chat channels: " + CascError::file_data_id_not_in_root(424242).text());
}

TEST(CatalogBuild, DownloadsMissingDefinitionsThroughTheFetchAndKeepsThem) {
    TempDir dir;
    const MiniClient client = test::mini_client();
    auto written = test::write_mini_client(dir.path(), client, {.definitions = false});
    ASSERT_TRUE(written);
    auto storage = open_casc_storage(written->install.data_folder, written->install.build_key);
    ASSERT_TRUE(storage);
    std::size_t fetches = 0;
    DefinitionSource definitions(written->definitions, [&](std::string_view path) -> Result<std::string, std::string> {
        ++fetches;
        const std::string_view prefix = "definitions/";
        // Other paths, such as the manifest, are refused. The build does not need it here because
        // every table has a name in the root.
        if (!path.starts_with(prefix) || !path.ends_with(".dbd")) return unexpected(std::string("404"));
        // Cuts the table name out of the path: "definitions/Item.dbd" has 20 characters, less 12
        // for the prefix and 4 for the ending, which leaves the 4 of "Item".
        const std::string name(path.substr(prefix.size(), path.size() - prefix.size() - 4));
        return test::mini_definition(client.at(name));
    });
    const Db2GameCatalog c = build_game_catalog(*storage, definitions);
    EXPECT_EQ(c.problems, std::vector<std::string>{});
    // Each of the 76 tables is fetched once, however many sections open it.
    EXPECT_EQ(fetches, 76u);
    EXPECT_EQ(definitions.downloaded.size(), 76u);
    // Downloaded definitions must lead to exactly the catalog that definitions on disk give.
    EXPECT_TRUE(c == mini_catalog());
}

// A build whose downloads fail asks for each file once: the manifest that
// every section looks its table up in is not fetched again per section.
TEST(CatalogBuild, AFailedDownloadIsAskedForOncePerBuild) {
    TempDir dir;
    MiniClientOptions options;
    options.definitions = false;
    options.unnamed = {"ItemSparse", "BattlePetState"};
    auto written = test::write_mini_client(dir.path(), test::mini_client(), options);
    ASSERT_TRUE(written);
    auto storage = open_casc_storage(written->install.data_folder, written->install.build_key);
    ASSERT_TRUE(storage);
    std::map<std::string, int> asked;
    DefinitionSource definitions(written->definitions, [&](std::string_view path) -> Result<std::string, std::string> {
        // Counts the requests for each path and refuses every one, so a second request for any
        // file shows up as a count of 2.
        ++asked[std::string(path)];
        return unexpected(std::string("no network"));
    });
    const Db2GameCatalog c = build_game_catalog(*storage, definitions);
    EXPECT_EQ(c.problems.size(), 34u);
    // The unnamed tables force a look into the manifest. Without this check the loop below could
    // pass although the manifest was never requested.
    ASSERT_TRUE(asked.contains("manifest.json"));
    for (const auto& [path, count] : asked) EXPECT_EQ(count, 1) << path;
    // The text returned by the download function is passed on at the end of the problem, so the
    // user sees the cause.
    EXPECT_EQ(c.problems.front(),
              "atlases: DB2 definition problem: downloading definitions/UiTextureAtlas.dbd from WoWDBDefs failed: no network");
}

}  // namespace
}  // namespace skv
