#pragma once
// The questions the emulated game API asks of a built game catalog. Every
// look-up only reads the catalog, keeps no state and never fails: none or an
// empty list means no match. Pointers and views in the results point into
// the catalog and stay valid while the caller holds the catalog (in the Lua
// world, while it holds the read side of the catalog store's lock).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "skv/casc/game_catalog.h"

namespace skv {

// ---- Atlases, spells and item classes ----

// The atlas region of a name, ignoring ASCII letter case and nothing else.
const AtlasInfo* find_atlas_info(const Db2GameCatalog& catalog, std::string_view name);

// What the spell information call needs of one spell.
struct CatalogSpellInfo {
    std::optional<std::int32_t> cast_time;  // none when the cast-time row is missing
    std::optional<SpellRangeInfo> range;    // none when the range row is missing
    std::uint32_t icon = 0;
    bool operator==(const CatalogSpellInfo&) const = default;
};

// None when the catalog has no misc row for the spell.
std::optional<CatalogSpellInfo> find_spell_info(const Db2GameCatalog& catalog, std::uint32_t spell_id);

std::optional<std::string_view> find_item_class_name(const Db2GameCatalog& catalog, std::int32_t class_id);
std::optional<std::string_view> find_item_subclass_name(const Db2GameCatalog& catalog, std::int32_t class_id,
                                                        std::int32_t subclass_id);

// ---- Achievements ----

// Achievement counts under one root of the category tree.
struct AchievementRootCounts {
    std::uint64_t total = 0;
    std::uint64_t guild = 0;    // flags bit 0x4000
    std::uint64_t counter = 0;  // flags bit 0x1: statistics
};

enum class AchievementRootCount { Guild, Counter };

// The one root whose tested count is more than half of its achievements;
// none when no root or more than one qualifies.
std::optional<std::uint32_t> pick_single_root(const std::unordered_map<std::uint32_t, AchievementRootCounts>& counts,
                                              AchievementRootCount tested);

struct AchievementRoots {
    std::optional<std::uint32_t> guild;
    std::optional<std::uint32_t> statistics;
};

// The roots of the category tree that hold the guild achievements and the
// statistics. Each category chain is followed at most 16 steps, so parent
// links that form a cycle cannot hang it.
AchievementRoots achievement_roots(const Db2GameCatalog& catalog);

// ---- Maps ----

const UiMapArtInfo* find_ui_map_art(const Db2GameCatalog& catalog, std::uint32_t map_id);

// The maps whose parent is the map (or, with all_descendants, the whole
// subtree below it), ascending by ID; with only_one_type, just those of
// map_type (a descendant is still walked through when its own type differs).
// The map itself is never part of the result, and each map appears once,
// even when the parent links form a cycle.
std::vector<const UiMapInfo*> find_ui_map_children(const Db2GameCatalog& catalog, std::uint32_t map_id,
                                                   bool only_one_type, std::int32_t map_type,
                                                   bool all_descendants);

// The highlight drawn over a map link.
struct MapHighlight {
    std::optional<std::string> atlas;
    std::uint32_t file = 0;  // 0 for none
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const MapHighlight&) const = default;
};

struct MapHighlightLookup {
    std::optional<MapHighlight> highlight;
    // A highlight exists on this map that the result does not show: a hit
    // link that depends on a player condition, or a child map with highlight
    // art that no link of the map places.
    bool has_hidden_highlight = false;
};

// The highlight under the point (x, y), in the coordinates of the links' areas.
MapHighlightLookup find_map_highlight(const Db2GameCatalog& catalog, std::uint32_t map_id, float x, float y);

// The one map of type 1 in system 0; none when there is none or more than one.
std::optional<std::uint32_t> find_fallback_world_map(const Db2GameCatalog& catalog);

// The group of the first member entry of the map whose group is not 0.
std::optional<std::uint32_t> find_ui_map_group(const Db2GameCatalog& catalog, std::uint32_t map_id);

// The members of a group in stored order (by floor, then row).
std::vector<const UiMapGroupMemberInfo*> find_ui_map_group_members(const Db2GameCatalog& catalog,
                                                                   std::uint32_t group_id);

// ---- Barber shop ----

enum class ReqCheck { Allowed, Denied, Undecided };

struct BarberOption {
    const CustomizationOptionInfo* option_info = nullptr;
    std::vector<const CustomizationChoiceInfo*> kept_choices;  // never empty, in the option's order
};

struct BarberCategory {
    const CustomizationCategoryInfo* category_info = nullptr;
    std::vector<BarberOption> option_entries;  // in the model's option order
};

struct BarberCustomizations {
    std::vector<BarberCategory> category_entries;  // by the category's order index, then ID
    std::uint64_t hidden_count = 0;  // options and choices left out because they could not be decided
};

// The race of a race file name (ignoring ASCII case) on the faction's side
// ("Alliance" or "Horde", exactly); a race with one row is found for any faction.
std::optional<std::uint32_t> find_race_id(const Db2GameCatalog& catalog, std::string_view race_file,
                                          std::string_view faction);

ReqCheck check_customization_req(const Db2GameCatalog& catalog, std::uint32_t requirement_id,
                                 std::uint32_t race_id, std::uint32_t class_id);

// None when the catalog has no body model for the race and sex.
std::optional<BarberCustomizations> find_barber_customizations(const Db2GameCatalog& catalog, std::uint32_t race_id,
                                                               std::uint8_t sex, std::uint32_t class_id);

// ---- Professions and languages ----

// The skill line of the first entry of the profession that has one.
std::optional<std::uint32_t> find_profession_skill_line(const Db2GameCatalog& catalog, std::int32_t profession);

// The base language (ID and name) of a race file name on the faction's side.
std::optional<std::pair<std::uint32_t, std::string_view>> find_race_base_language(const Db2GameCatalog& catalog,
                                                                                  std::string_view race_file,
                                                                                  std::string_view faction);

}  // namespace skv
