// The Encounter Journal (tiers, instances, bosses, sections, loot) and the
// achievement tables.

#include <algorithm>
#include <unordered_map>

#include "callbacks/catalog_callback_support.h"
#include "skv/casc/game_catalog_lookups.h"

namespace skv::lua {

using namespace catalog_support;

namespace {

// ---- Encounter Journal ----

bool has_digit(std::string_view text) {
    // Comparing against '0' and '9' directly avoids std::isdigit, which depends on the locale and
    // is undefined for negative char values. Bytes of multi-byte UTF-8 characters do not fall in
    // this range, and an empty text has no digit.
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The highest n whose EXPANSION_NAME<n> counts as an expansion's name: the
// strings are read for n = 0, 1, 2 ... until one is missing, and a text with
// a digit in it names no expansion.
std::optional<std::int64_t> newest_expansion(const Db2GameCatalog& catalog) {
    // Indexing the strings once makes each probe below a hash lookup instead of another pass over
    // the list. Keys and values are views into the catalog, so the map must not outlive it. If a
    // name occurs twice, emplace keeps the first text.
    std::unordered_map<std::string_view, std::string_view> strings;
    for (const auto& [name, text] : catalog.global_strings) strings.emplace(name, text);
    std::optional<std::int64_t> newest;
    for (std::int64_t n = 0;; ++n) {
        // The concatenated name is a temporary that lives until the end of this statement, long
        // enough for the lookup through a view of it.
        auto found = strings.find("EXPANSION_NAME" + std::to_string(n));
        // The first gap ends the count: with names for 0, 1 and 3, number 3 is not reached.
        if (found == strings.end()) break;
        // A text with a digit is passed over without ending the loop, so a later number can still
        // become the newest.
        if (!has_digit(found->second)) newest = n;
    }
    return newest;
}

// The position (from 1) of the tier the journal opens first: the tier of
// the expansion after the newest named one (tiers store expansions in
// hundreds), else the last tier.
std::size_t default_tier(const Db2GameCatalog& catalog) {
    // Taking at least 1 keeps the result a valid Lua position even when there are no tiers.
    const std::size_t last = std::max<std::size_t>(catalog.journal_tiers.size(), 1);
    auto newest = newest_expansion(catalog);
    // Without a single usable expansion name there is nothing to compare with, so the last tier is
    // the answer.
    if (!newest) return last;
    // If the newest named expansion is 9, the wanted value is 100 * (9 + 1) = 1000. A tier at
    // index 10 that stores 1000 then gives position 11.
    const std::int64_t wanted = 100 * (*newest + 1);
    for (std::size_t i = 0; i < catalog.journal_tiers.size(); ++i) {
        if (catalog.journal_tiers[i].expansion == wanted) return i + 1;
    }
    // Reached when no tier carries the wanted number, for example when the strings name an
    // expansion that has no following tier in the table.
    return last;
}

// Returns two values: the array of tiers in catalog order, and the position in that same array of
// the tier to open first.
HostResult ej_tiers(const CatalogStore& store, lua_State* L) {
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        lua_createtable(L, static_cast<int>(catalog.journal_tiers.size()), 0);
        int index = 0;
        for (const JournalTierInfo& tier : catalog.journal_tiers) {
            lua_createtable(L, 0, 3);
            set_text(L, "name", tier.name);
            set_number(L, "expansion", tier.expansion);
            set_number_list(L, "instances", tier.instances);
            // The loop relies on append_top taking the finished tier off the stack. The callback
            // returns the top two values, so a leftover tier table would be handed out in place of
            // the array.
            append_top(L, ++index);
        }
        // The position indexes the array built above, so any filtering or sorting of the tiers
        // there would have to be applied in default_tier as well.
        lua_pushnumber(L, static_cast<double>(default_tier(catalog)));
        return 2;
    });
}

// The unnamed key and catalog parameters belong to the pusher signature that id_lookup takes. They
// are not needed here because the row carries its own ID; push_map_art is a pusher that uses both.
int push_instance(lua_State* L, std::uint32_t, const JournalInstanceInfo& instance, const Db2GameCatalog&) {
    lua_createtable(L, 0, 12);
    set_number(L, "id", instance.id);
    set_text(L, "name", instance.name);
    set_text(L, "description", instance.description);
    set_number(L, "mapID", instance.map_id);
    set_number(L, "background", instance.background);
    set_number(L, "button", instance.button);
    set_number(L, "buttonSmall", instance.button_small);
    set_number(L, "lore", instance.lore);
    set_number(L, "covenantID", instance.covenant_id);
    set_bool(L, "isRaid", instance.is_raid);
    // Difficulties and encounters are nested arrays of plain numbers. The encounters appear as
    // IDs, and their details come from a separate lookup through push_encounter.
    set_number_list(L, "difficulties", instance.difficulties);
    set_number_list(L, "encounters", instance.encounters);
    return 1;
}

int push_encounter(lua_State* L, std::uint32_t, const JournalEncounterInfo& encounter, const Db2GameCatalog&) {
    lua_createtable(L, 0, 8);
    set_number(L, "id", encounter.id);
    set_text(L, "name", encounter.name);
    set_text(L, "description", encounter.description);
    set_number(L, "instanceID", encounter.instance_id);
    set_number(L, "firstSectionID", encounter.first_section_id);
    set_number(L, "dungeonEncounterID", encounter.dungeon_encounter_id);
    set_number_list(L, "difficulties", encounter.difficulties);
    // The creature array is built on top of the unfinished encounter table, which stays below it
    // on the stack until set_top files the array.
    lua_createtable(L, static_cast<int>(encounter.creatures.size()), 0);
    int index = 0;
    for (const JournalCreatureInfo& creature : encounter.creatures) {
        lua_createtable(L, 0, 6);
        set_number(L, "id", creature.id);
        set_text(L, "name", creature.name);
        set_text(L, "description", creature.description);
        set_number(L, "displayInfo", creature.display_info);
        set_number(L, "icon", creature.icon);
        set_number(L, "uiModelSceneID", creature.ui_model_scene_id);
        append_top(L, ++index);
    }
    // The creature array must be on top at this point, which holds because each creature was
    // appended inside the loop. An encounter without creatures gets an empty array, not a missing
    // key.
    set_top(L, "creatures");
    return 1;
}

// Parent, first child and next sibling are pushed as IDs and not as nested tables. One call
// therefore copies one section, whatever the size or shape of the section tree.
int push_section(lua_State* L, std::uint32_t, const JournalSectionInfo& section, const Db2GameCatalog&) {
    lua_createtable(L, 0, 14);
    set_number(L, "id", section.id);
    set_number(L, "encounterID", section.encounter_id);
    set_number(L, "parentID", section.parent_id);
    set_number(L, "firstChildID", section.first_child_id);
    set_number(L, "nextSiblingID", section.next_sibling_id);
    set_number(L, "headerType", section.header_type);
    set_number(L, "iconFlags", section.icon_flags);
    set_text(L, "title", section.title);
    set_text(L, "body", section.body);
    set_number_list(L, "difficulties", section.difficulties);
    set_number(L, "iconDisplayInfo", section.icon_display_info);
    set_number(L, "spellID", section.spell_id);
    set_number(L, "icon", section.icon);
    set_number(L, "uiModelSceneID", section.ui_model_scene_id);
    return 1;
}

HostResult ej_loot(const CatalogStore& store, lua_State* L) {
    // An absent encounter is not an error. It becomes ID 0 in the lookup below and normally ends
    // as an empty list.
    auto encounter_id = optional_integer_arg<std::uint32_t>(L, 1);
    if (!encounter_id) return unexpected(std::move(encounter_id).error());
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        auto found = catalog.journal_loot.find(encounter_id->value_or(0));
        // The end check comes first so that `found->second` is not touched when the encounter has
        // no loot entry. The count is an int because lua_createtable takes one.
        const int count = found == catalog.journal_loot.end() ? 0 : static_cast<int>(found->second.size());
        // The result is a table in every case, so the Lua side can loop over it without testing
        // for nil.
        lua_createtable(L, count, 0);
        for (int i = 0; i < count; ++i) {
            const JournalLootInfo& loot = found->second[static_cast<std::size_t>(i)];
            lua_createtable(L, 0, 6);
            set_number(L, "itemID", loot.item_id);
            set_number(L, "factionMask", loot.faction_mask);
            set_number(L, "flags", loot.flags);
            set_number_list(L, "difficulties", loot.difficulties);
            set_number(L, "season", loot.display_season);
            set_number(L, "worldState", loot.world_state_expression);
            // The C++ index runs from 0 and Lua arrays from 1, hence the + 1. Loot keeps the order
            // it has in the catalog.
            append_top(L, i + 1);
        }
        return 1;
    });
}

HostResult ej_instances_for_map(const CatalogStore& store, lua_State* L) {
    auto map_id = optional_integer_arg<std::uint32_t>(L, 1);
    if (!map_id) return unexpected(std::move(map_id).error());
    // Absent and 0 are the same from here on: both mean that no map was given.
    const std::uint32_t map = map_id->value_or(0);
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        std::vector<std::uint32_t> ids;
        // Without this test an absent map would match the instances whose map_id is 0. With it the
        // answer for map 0 is an empty list.
        if (map != 0) {
            for (const auto& [id, instance] : catalog.journal_instances) {
                if (instance.map_id == map) ids.push_back(id);
            }
        }
        // Sorting makes the order depend on the IDs alone and not on how the container happens to
        // iterate.
        std::sort(ids.begin(), ids.end());
        push_number_list(L, ids);
        return 1;
    });
}

// ---- Achievements ----

template <class Record>
bool by_display_order(const Record* a, const Record* b) {
    // The display order decides first and the ID breaks ties, because std::sort does not keep
    // equal elements in place. Rows (order 2, ID 7) and (order 2, ID 3) come out as 3, then 7, on
    // each call. A row compared with itself gives false, which std::sort requires.
    if (a->ui_order != b->ui_order) return a->ui_order < b->ui_order;
    return a->id < b->id;
}

HostResult ach_categories(const CatalogStore& store, lua_State* L) {
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        // Pointers are sorted instead of copied rows. They point into the catalog and stay within
        // this callback.
        std::vector<const AchievementCategoryInfo*> categories;
        categories.reserve(catalog.achievement_categories.size());
        // The binding has to remain a reference: taken by value, each stored address would point
        // to a loop copy that is gone after the iteration.
        for (const auto& [id, category] : catalog.achievement_categories) categories.push_back(&category);
        // The template argument is spelled out because std::sort cannot deduce which instance of
        // by_display_order is meant.
        std::sort(categories.begin(), categories.end(), by_display_order<AchievementCategoryInfo>);
        lua_createtable(L, static_cast<int>(categories.size()), 0);
        int index = 0;
        for (const AchievementCategoryInfo* category : categories) {
            lua_createtable(L, 0, 3);
            set_number(L, "id", category->id);
            set_number(L, "parent", category->parent);
            set_text(L, "name", category->name);
            append_top(L, ++index);
        }
        // The root walk follows each category chain at most 16 steps, so a
        // cycle among the parent links cannot hang it.
        AchievementRoots roots = achievement_roots(catalog);
        // The two roots are results 2 and 3, after the category array. A missing one is pushed as
        // nil and not skipped; otherwise a statistics root without a guild root would arrive in
        // the guild position.
        for (const auto& root : {roots.guild, roots.statistics}) {
            if (root) lua_pushnumber(L, *root);
            else lua_pushnil(L);
        }
        return 3;
    });
}

HostResult ach_in_category(const CatalogStore& store, lua_State* L) {
    // The category is read with integer_arg, not the optional form used for the journal IDs, so
    // there is no fallback to 0 here.
    auto category = integer_arg<std::uint32_t>(L, 1);
    if (!category) return unexpected(std::move(category).error());
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        // The rows are gathered first and reduced to IDs only after sorting, because the
        // comparison needs the display order, which an ID alone does not carry.
        std::vector<const AchievementInfo*> found;
        for (const auto& [id, achievement] : catalog.achievements) {
            if (achievement.category == *category) found.push_back(&achievement);
        }
        std::sort(found.begin(), found.end(), by_display_order<AchievementInfo>);
        std::vector<std::uint32_t> ids;
        ids.reserve(found.size());
        for (const AchievementInfo* achievement : found) ids.push_back(achievement->id);
        // An unknown or empty category ends here with an empty list.
        push_number_list(L, ids);
        return 1;
    });
}

int push_achievement(lua_State* L, std::uint32_t, const AchievementInfo& achievement, const Db2GameCatalog&) {
    lua_createtable(L, 0, 11);
    set_number(L, "id", achievement.id);
    set_text(L, "title", achievement.title);
    set_text(L, "description", achievement.description);
    set_text(L, "reward", achievement.reward);
    set_number(L, "flags", achievement.flags);
    set_number(L, "faction", achievement.faction);
    set_number(L, "category", achievement.category);
    set_number(L, "points", achievement.points);
    set_number(L, "icon", achievement.icon);
    // This is the link back to the earlier achievement. ach_successors searches the same field in
    // the other direction.
    set_number(L, "supercedes", achievement.supercedes);
    // As with the creatures of an encounter, the criteria array is completed above the achievement
    // table and then attached by set_top.
    lua_createtable(L, static_cast<int>(achievement.criteria.size()), 0);
    int index = 0;
    for (const AchievementCriterionInfo& criterion : achievement.criteria) {
        lua_createtable(L, 0, 6);
        set_text(L, "description", criterion.description);
        set_number(L, "type", criterion.criteria_type);
        // Asset and amount are converted to double explicitly. A double holds whole numbers
        // exactly up to 2^53.
        set_number(L, "asset", static_cast<double>(criterion.asset));
        set_number(L, "amount", static_cast<double>(criterion.amount));
        set_number(L, "flags", criterion.flags);
        set_number(L, "criteriaID", criterion.criteria_id);
        append_top(L, ++index);
    }
    set_top(L, "criteria");
    return 1;
}

// Follows the supercedes link backwards by scanning all achievements. If 20 and 35 both store 12
// there, asking for 12 gives {20, 35}. Several successors are possible, so the result is a list,
// empty when nothing follows.
HostResult ach_successors(const CatalogStore& store, lua_State* L) {
    auto predecessor = integer_arg<std::uint32_t>(L, 1);
    if (!predecessor) return unexpected(std::move(predecessor).error());
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        std::vector<std::uint32_t> ids;
        for (const auto& [id, achievement] : catalog.achievements) {
            if (achievement.supercedes == *predecessor) ids.push_back(id);
        }
        // The IDs are put in ascending order here, unlike ach_in_category, which uses the display
        // order.
        std::sort(ids.begin(), ids.end());
        push_number_list(L, ids);
        return 1;
    });
}

}  // namespace

void register_journal_callbacks(lua_State* L, const WorldStores& stores) {
    // As with the class callbacks, the lambdas copy `store`, so they do not depend on the `stores`
    // reference after registration.
    const CatalogStore& store = stores.game_catalog;
    constexpr IdKind kId = IdKind::OptionalU32;
    register_host_function(L, "__host_ej_loot", [store](lua_State* L) { return ej_loot(store, L); });
    register_host_function(L, "__host_ej_instances_for_map",
                           [store](lua_State* L) { return ej_instances_for_map(store, L); });
    register_host_function(L, "__host_ej_tiers", [store](lua_State* L) { return ej_tiers(store, L); });
    // The three single-record callbacks share one lookup: the pointer to member selects the table,
    // and the last argument turns the found row into Lua values. A new record type needs just a
    // pusher and a registration like this one.
    register_host_function(L, "__host_ej_instance",
                           id_lookup(store, &Db2GameCatalog::journal_instances, kId, {}, push_instance));
    register_host_function(L, "__host_ej_encounter",
                           id_lookup(store, &Db2GameCatalog::journal_encounters, kId, {}, push_encounter));
    register_host_function(L, "__host_ej_section",
                           id_lookup(store, &Db2GameCatalog::journal_sections, kId, {}, push_section));
}

void register_achievement_callbacks(lua_State* L, const WorldStores& stores) {
    const CatalogStore& store = stores.game_catalog;
    register_host_function(L, "__host_ach_categories", [store](lua_State* L) { return ach_categories(store, L); });
    register_host_function(L, "__host_ach_in_category", [store](lua_State* L) { return ach_in_category(store, L); });
    // Uses the same lookup as the journal records, with the achievements table and its own pusher.
    register_host_function(L, "__host_achievement",
                           id_lookup(store, &Db2GameCatalog::achievements, IdKind::OptionalU32, {}, push_achievement));
    register_host_function(L, "__host_ach_successors", [store](lua_State* L) { return ach_successors(store, L); });
}

}  // namespace skv::lua
