// The catalog sections of the adventure guide, the achievements and the
// journal's loot.

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "catalog_sections.h"

namespace skv::catalog {

namespace {

// Sorting comes first because std::unique drops only equal neighbours: {2, 1, 2} becomes {1, 2, 2}
// and then {1, 2}. An empty list stays empty.
void sort_unique(std::vector<std::uint32_t>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// Takes a key's list out of a grouping; an absent key gives an empty list.
template <class V>
std::vector<V> take_list(std::unordered_map<std::uint32_t, std::vector<V>>& lists, std::uint32_t key) {
    const auto found = lists.find(key);
    if (found == lists.end()) return {};
    // The list is moved out before the erase destroys its node. A key can therefore be taken once;
    // a second call for it gives an empty list, so this suits only groupings whose lists have a
    // single owner.
    std::vector<V> list = std::move(found->second);
    lists.erase(found);
    return list;
}

// Groups a child table's value column by its key column, in row order.
std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> group_ids(const Db2Table& table, std::string_view key,
                                                                        std::string_view value) {
    // Nothing is filtered here: rows whose key reads as 0 share one list under 0, and repeated
    // values stay in. Callers that need distinct values run sort_unique on the list.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> lists;
    for (const auto& [id, row] : table.rows)
        lists[db2_row_int_or_zero(table, id, key)].push_back(db2_row_int_or_zero(table, id, value));
    return lists;
}

// Must run before add_journal_encounters, which appends encounter IDs to the entries stored here.
// The encounters list of each entry is left untouched at this stage.
void add_journal_instances(Db2GameCatalog& catalog, const Db2Table& instances, const Db2Table& maps,
                           const Db2Table& map_difficulties) {
    // Const because the lists are copied, not taken: two instances may name the same map, and
    // take_list would leave the second one without difficulties.
    const auto map_difficulty_lists = group_ids(map_difficulties, "MapID", "DifficultyID");
    for (const auto& [id, row] : instances.rows) {
        JournalInstanceInfo info;
        info.id = id;
        info.name = text(instances, id, "Name_lang");
        info.description = text(instances, id, "Description_lang");
        info.map_id = db2_row_int_or_zero(instances, id, "MapID");
        info.background = db2_row_int_or_zero(instances, id, "BackgroundFileDataID");
        info.button = db2_row_int_or_zero(instances, id, "ButtonFileDataID");
        info.button_small = db2_row_int_or_zero(instances, id, "ButtonSmallFileDataID");
        info.lore = db2_row_int_or_zero(instances, id, "LoreFileDataID");
        info.covenant_id = db2_row_int_or_zero(instances, id, "CovenantID");
        // The raid flag comes from the map's row, not the instance's. An optional without a value
        // compares unequal to 2, so an instance whose map type can't be read counts as no raid.
        info.is_raid = db2_row_int(maps, info.map_id, "InstanceType") == 2;
        if (const auto found = map_difficulty_lists.find(info.map_id); found != map_difficulty_lists.end()) {
            info.difficulties = found->second;
            sort_unique(info.difficulties);
        }
        // Replaces a whole entry with the same ID, including any encounters it had gathered, so a
        // repeated build has to run the encounter step again to refill them.
        catalog.journal_instances.insert_or_assign(id, std::move(info));
    }
}

// Encounters carry their difficulties and creatures; each instance lists its
// encounters by their order index.
void add_journal_encounters(Db2GameCatalog& catalog, const Db2Table& encounters,
                            const Db2Table& encounter_difficulties, const Db2Table& creatures) {
    // Not const, since take_list removes each encounter's list as it is used.
    auto encounter_difficulty_lists = group_ids(encounter_difficulties, "JournalEncounterID", "DifficultyID");
    using OrderedCreature = std::pair<std::uint32_t, JournalCreatureInfo>;
    // The order index is needed only for sorting, so it travels beside the creature record and is
    // dropped when the record joins its encounter.
    std::unordered_map<std::uint32_t, std::vector<OrderedCreature>> creature_lists;
    for (const auto& [id, row] : creatures.rows) {
        JournalCreatureInfo creature;
        creature.id = id;
        creature.name = text(creatures, id, "Name_lang");
        creature.description = text(creatures, id, "Description_lang");
        creature.display_info = db2_row_int_or_zero(creatures, id, "CreatureDisplayInfoID");
        creature.icon = db2_row_int_or_zero(creatures, id, "FileDataID");
        creature.ui_model_scene_id = db2_row_int_or_zero(creatures, id, "UiModelSceneID");
        creature_lists[db2_row_int_or_zero(creatures, id, "JournalEncounterID")].emplace_back(
            db2_row_int_or_zero(creatures, id, "OrderIndex"), std::move(creature));
    }

    using OrderedId = std::pair<std::uint32_t, std::uint32_t>;  // (order index, row ID)
    std::unordered_map<std::uint32_t, std::vector<OrderedId>> instance_encounters;
    for (const auto& [id, row] : encounters.rows) {
        const std::uint32_t instance = db2_row_int_or_zero(encounters, id, "JournalInstanceID");
        // Encounters are gathered per instance here and attached only after the loop, when each
        // list is complete and can be sorted once.
        instance_encounters[instance].emplace_back(db2_row_int_or_zero(encounters, id, "OrderIndex"), id);

        JournalEncounterInfo info;
        info.id = id;
        info.name = text(encounters, id, "Name_lang");
        info.description = text(encounters, id, "Description_lang");
        info.instance_id = instance;
        info.first_section_id = db2_row_int_or_zero(encounters, id, "FirstSectionID");
        info.dungeon_encounter_id = db2_row_int_or_zero(encounters, id, "DungeonEncounterID");
        info.ui_map_id = db2_row_int_or_zero(encounters, id, "UiMapID");
        info.map_position = float_pair(encounters, id, "Map", 1);
        info.map_display_condition_id = db2_row_int_or_zero(encounters, id, "MapDisplayConditionID");
        info.difficulties = take_list(encounter_difficulty_lists, id);
        sort_unique(info.difficulties);
        std::vector<OrderedCreature> ordered = take_list(creature_lists, id);
        // Creatures go by order index, then by row ID: (2, ID 50), (1, ID 90), (1, ID 70) come out
        // as 70, 90, 50. The comparison names both keys itself because the second half of the pair
        // is a whole record, whose other fields should have no say in the order.
        std::stable_sort(ordered.begin(), ordered.end(), [](const OrderedCreature& a, const OrderedCreature& b) {
            return std::tie(a.first, a.second.id) < std::tie(b.first, b.second.id);
        });
        // The loop variable is a non-const reference so that the names and descriptions are moved,
        // not copied; the list is discarded afterwards.
        for (OrderedCreature& creature : ordered) info.creatures.push_back(std::move(creature.second));
        catalog.journal_encounters.insert_or_assign(id, std::move(info));
    }
    for (auto& [instance, list] : instance_encounters) {
        const auto found = catalog.journal_instances.find(instance);
        // An encounter whose instance isn't in the catalog is still stored in journal_encounters
        // and just isn't listed anywhere. Using find instead of operator[] keeps such IDs from
        // creating blank instances.
        if (found == catalog.journal_instances.end()) continue;
        // Pairs compare by order index and then row ID, so (3, 10), (1, 40), (1, 20) lists the
        // encounters as 20, 40, 10.
        std::sort(list.begin(), list.end());
        for (const OrderedId& entry : list) found->second.encounters.push_back(entry.second);
    }
}

// Sections form a tree through their parent, first child and next sibling IDs. The links are
// stored as read and aren't checked against the table, so a reader that walks them has to handle
// an ID with no entry.
void add_journal_sections(Db2GameCatalog& catalog, const Db2Table& sections, const Db2Table& section_difficulties) {
    auto section_difficulty_lists =
        group_ids(section_difficulties, "JournalEncounterSectionID", "DifficultyID");
    for (const auto& [id, row] : sections.rows) {
        JournalSectionInfo info;
        info.id = id;
        info.encounter_id = db2_row_int_or_zero(sections, id, "JournalEncounterID");
        info.parent_id = db2_row_int_or_zero(sections, id, "ParentSectionID");
        info.first_child_id = db2_row_int_or_zero(sections, id, "FirstChildSectionID");
        info.next_sibling_id = db2_row_int_or_zero(sections, id, "NextSiblingSectionID");
        info.header_type = low32_signed(sections, id, "Type");
        info.flags = db2_row_int_or_zero(sections, id, "Flags");
        info.icon_flags = db2_row_int_or_zero(sections, id, "IconFlags");
        info.title = text(sections, id, "Title_lang");
        info.body = text(sections, id, "BodyText_lang");
        // A section that no difficulty row names gets an empty list. It is stored as such and not
        // widened to a list of every difficulty.
        info.difficulties = take_list(section_difficulty_lists, id);
        sort_unique(info.difficulties);
        info.icon_display_info = db2_row_int_or_zero(sections, id, "IconCreatureDisplayInfoID");
        info.spell_id = db2_row_int_or_zero(sections, id, "SpellID");
        info.icon = db2_row_int_or_zero(sections, id, "IconFileDataID");
        info.ui_model_scene_id = db2_row_int_or_zero(sections, id, "UiModelSceneID");
        catalog.journal_sections.insert_or_assign(id, std::move(info));
    }
}

// Tiers in expansion order, each listing its instances by their order index.
void add_journal_tiers(Db2GameCatalog& catalog, const Db2Table& tiers, const Db2Table& tier_instances) {
    using TierInstance = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;  // order, row, instance
    std::unordered_map<std::uint32_t, std::vector<TierInstance>> tier_lists;
    for (const auto& [id, row] : tier_instances.rows) {
        // The fields stand in sort order: the row ID comes before the instance ID so that entries
        // with equal order indexes fall back on row order, not on which instance they name.
        tier_lists[db2_row_int_or_zero(tier_instances, id, "JournalTierID")].emplace_back(
            db2_row_int_or_zero(tier_instances, id, "OrderIndex"), id,
            db2_row_int_or_zero(tier_instances, id, "JournalInstanceID"));
    }
    std::vector<JournalTierInfo> tier_list;
    for (const auto& [id, row] : tiers.rows) {
        JournalTierInfo info;
        info.id = id;
        info.name = text(tiers, id, "Name_lang");
        info.expansion = low32_signed(tiers, id, "Expansion");
        info.player_condition_id = db2_row_int_or_zero(tiers, id, "PlayerConditionID");
        // Lists filed under an ID that has no tier row are never taken and vanish with tier_lists.
        std::vector<TierInstance> list = take_list(tier_lists, id);
        // For example, (2, 7, 300), (1, 9, 100), (1, 8, 200) sorts to rows 8, 9, 7 and gives the
        // instances 200, 100, 300.
        std::sort(list.begin(), list.end());
        // Instance IDs are copied without a lookup in journal_instances and without removing
        // repeats, so this step doesn't depend on the instance step.
        for (const TierInstance& entry : list) info.instances.push_back(std::get<2>(entry));
        tier_list.push_back(std::move(info));
    }
    // The expansion is signed, so a negative value sorts ahead of 0. Tiers of the same expansion
    // are ordered by ID.
    std::stable_sort(tier_list.begin(), tier_list.end(), [](const JournalTierInfo& a, const JournalTierInfo& b) {
        return std::tie(a.expansion, a.id) < std::tie(b.expansion, b.id);
    });
    // Assigns the whole list, so tiers from an earlier build don't survive, whereas the ID-keyed
    // journal maps are updated entry by entry.
    catalog.journal_tiers = std::move(tier_list);
}

}  // namespace

// All ten tables are opened before the first write to the catalog, so an early return from a
// failed open leaves the journal data as it was. Keep new opens above the add calls to preserve
// this.
SectionResult build_adventure_guide(BuildContext& context) {
    const Db2Table tiers = SKV_TRY(context.open("JournalTier", {"ID", "Name_lang", "Expansion", "PlayerConditionID"}));
    const Db2Table tier_instances =
        SKV_TRY(context.open("JournalTierXInstance", {"ID", "JournalTierID", "JournalInstanceID", "OrderIndex"}));
    const Db2Table instances = SKV_TRY(context.open(
        "JournalInstance", {"ID", "Name_lang", "Description_lang", "MapID", "BackgroundFileDataID", "ButtonFileDataID",
                            "ButtonSmallFileDataID", "LoreFileDataID", "CovenantID"}));
    // Needed only for the raid flag of the instances.
    const Db2Table maps = SKV_TRY(context.open("Map", {"ID", "InstanceType"}));
    const Db2Table map_difficulties = SKV_TRY(context.open("MapDifficulty", {"ID", "MapID", "DifficultyID"}));
    const Db2Table encounters = SKV_TRY(context.open(
        "JournalEncounter", {"ID", "Name_lang", "Description_lang", "JournalInstanceID", "OrderIndex", "FirstSectionID",
                             "DungeonEncounterID", "UiMapID", "Map", "MapDisplayConditionID"}));
    const Db2Table encounter_difficulties =
        SKV_TRY(context.open("JournalEncounterXDifficulty", {"ID", "JournalEncounterID", "DifficultyID"}));
    const Db2Table creatures = SKV_TRY(context.open(
        "JournalEncounterCreature", {"ID", "JournalEncounterID", "CreatureDisplayInfoID", "OrderIndex", "FileDataID",
                                     "Name_lang", "Description_lang", "UiModelSceneID"}));
    const Db2Table sections = SKV_TRY(context.open(
        "JournalEncounterSection", {"ID", "JournalEncounterID", "NextSiblingSectionID", "FirstChildSectionID",
                                    "ParentSectionID", "Type", "Flags", "IconFlags", "Title_lang", "BodyText_lang",
                                    "IconCreatureDisplayInfoID", "SpellID", "IconFileDataID", "UiModelSceneID"}));
    const Db2Table section_difficulties =
        SKV_TRY(context.open("JournalSectionXDifficulty", {"ID", "JournalEncounterSectionID", "DifficultyID"}));
    context.count_encrypted({&tiers, &tier_instances, &instances, &maps, &map_difficulties, &encounters,
                             &encounter_difficulties, &creatures, &sections, &section_difficulties});
    // Instances have to come before encounters, or no encounter would find its instance to be
    // listed in. The section and tier steps read nothing the others write and could run in any
    // order.
    add_journal_instances(context.catalog, instances, maps, map_difficulties);
    add_journal_encounters(context.catalog, encounters, encounter_difficulties, creatures);
    add_journal_sections(context.catalog, sections, section_difficulties);
    add_journal_tiers(context.catalog, tiers, tier_instances);
    return {};
}

// Stores the categories, groups the criteria trees by parent, then gives each achievement the
// direct children of its root tree as criteria. Only that one level is read: the children of a
// child are not followed or flattened into the list.
SectionResult build_achievements(BuildContext& context) {
    const Db2Table categories = SKV_TRY(context.open("Achievement_Category", {"ID", "Parent", "Name_lang", "Ui_order"}));
    const Db2Table achievements = SKV_TRY(context.open(
        "Achievement", {"ID", "Title_lang", "Description_lang", "Reward_lang", "Flags", "Faction", "Category", "Points",
                        "Ui_order", "IconFileID", "Supercedes", "Criteria_tree"}));
    const Db2Table trees = SKV_TRY(context.open(
        "CriteriaTree", {"ID", "CriteriaID", "Amount", "Parent", "Flags", "Description_lang", "OrderIndex"}));
    const Db2Table criteria = SKV_TRY(context.open("Criteria", {"ID", "Type", "Asset"}));
    context.count_encrypted({&categories, &achievements, &trees, &criteria});
    Db2GameCatalog& catalog = context.catalog;

    for (const auto& [id, row] : categories.rows) {
        catalog.achievement_categories.insert_or_assign(
            id, AchievementCategoryInfo{id, low32_signed(categories, id, "Parent"), text(categories, id, "Name_lang"),
                                        low32_signed(categories, id, "Ui_order")});
    }

    using Child = std::pair<std::int64_t, std::uint32_t>;  // (order index, tree row ID)
    std::unordered_map<std::uint32_t, std::vector<Child>> children;
    for (const auto& [id, row] : trees.rows) {
        const std::uint32_t parent = low32(trees, id, "Parent");
        // Trees without a parent are left out of the grouping. This also protects achievements
        // whose Criteria_tree is 0: with these rows filed under key 0, such an achievement would
        // receive every root tree in the table as its criteria.
        if (parent == 0) continue;
        children[parent].emplace_back(int64_or_zero(trees, id, "OrderIndex"), id);
    }

    for (const auto& [id, row] : achievements.rows) {
        AchievementInfo info;
        info.id = id;
        info.title = text(achievements, id, "Title_lang");
        info.description = text(achievements, id, "Description_lang");
        info.reward = text(achievements, id, "Reward_lang");
        info.flags = low32(achievements, id, "Flags");
        info.faction = low32_signed(achievements, id, "Faction");
        info.category = low32(achievements, id, "Category");
        info.points = low32_signed(achievements, id, "Points");
        info.ui_order = low32_signed(achievements, id, "Ui_order");
        info.icon = low32(achievements, id, "IconFileID");
        info.supercedes = low32(achievements, id, "Supercedes");
        std::vector<Child> list;
        // The children are copied, not moved, because another achievement may point at the same
        // root tree. Without a match the list stays empty and the achievement is stored with no
        // criteria.
        if (const auto found = children.find(low32(achievements, id, "Criteria_tree")); found != children.end())
            list = found->second;
        // Sorts by order index, then by tree ID: (1, 12), (0, 30), (1, 11) gives the trees 30, 11,
        // 12.
        std::sort(list.begin(), list.end());
        for (const auto& [order, tree] : list) {
            AchievementCriterionInfo criterion;
            criterion.tree_id = tree;
            criterion.description = text(trees, tree, "Description_lang");
            criterion.criteria_id = low32(trees, tree, "CriteriaID");
            // The type and asset belong to the Criteria row that the tree names, while the
            // description, amount and flags belong to the tree. Trees that share one criterion can
            // thus ask for different amounts.
            criterion.criteria_type = low32_signed(criteria, criterion.criteria_id, "Type");
            criterion.asset = int64_or_zero(criteria, criterion.criteria_id, "Asset");
            criterion.amount = int64_or_zero(trees, tree, "Amount");
            criterion.flags = low32(trees, tree, "Flags");
            info.criteria.push_back(std::move(criterion));
        }
        catalog.achievements.insert_or_assign(id, std::move(info));
    }
    return {};
}

// Collects the loot rows per encounter, each with its difficulties. The encounter ID is used as a
// key without checking that the encounter exists, so this section doesn't need the adventure guide
// to be built first.
SectionResult build_journal_loot(BuildContext& context) {
    const Db2Table loot = SKV_TRY(context.open(
        "JournalEncounterItem",
        {"ID", "JournalEncounterID", "ItemID", "FactionMask", "Flags", "DisplaySeasonID", "WorldStateExpressionID"}));
    const Db2Table difficulties =
        SKV_TRY(context.open("JournalItemXDifficulty", {"ID", "DifficultyID", "JournalEncounterItemID"}));
    context.count_encrypted({&loot, &difficulties});

    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> index;
    for (const auto& [id, row] : difficulties.rows)
        index[clamped(difficulties, id, "JournalEncounterItemID")].push_back(clamped(difficulties, id, "DifficultyID"));
    // Built apart and moved into the catalog at the end, so the new loot replaces the old instead
    // of being appended to it.
    CatalogIdMap<std::vector<JournalLootInfo>> out;
    for (const auto& [id, row] : loot.rows) {
        JournalLootInfo info;
        info.id = id;
        info.encounter_id = clamped(loot, id, "JournalEncounterID");
        info.item_id = clamped(loot, id, "ItemID");
        info.faction_mask = low32_signed(loot, id, "FactionMask");
        info.flags = low32(loot, id, "Flags");
        info.difficulties = take_list(index, id);
        // Sorted but not made unique, unlike the encounter and section difficulties: rows for 2, 1
        // and 2 are kept as {1, 2, 2}.
        std::sort(info.difficulties.begin(), info.difficulties.end());
        info.display_season = clamped(loot, id, "DisplaySeasonID");
        info.world_state_expression = clamped(loot, id, "WorldStateExpressionID");
        // Reading encounter_id beside the move is fine: std::move is only a cast, and the record
        // is emptied inside push_back, after the key has been used.
        out[info.encounter_id].push_back(std::move(info));
    }
    // Rows arrive by ascending ID, so every list is already in ID order.
    context.catalog.journal_loot = std::move(out);
    return {};
}

}  // namespace skv::catalog
