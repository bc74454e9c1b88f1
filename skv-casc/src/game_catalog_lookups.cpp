/*
 * Answers questions about spells, items, achievements, maps, barber shop options, professions and
 * languages from a Db2GameCatalog held in memory. The functions only read the catalog, follow ids
 * from one table to the next, and return null or an empty optional when a row is missing. Many
 * results are pointers or string views into the catalog, so it must outlive them and stay
 * unchanged while they are used. The larger lookups build on the small ones: highlights use the
 * art and child lookups, and barber options use the requirement check.
 */
#include "skv/casc/game_catalog_lookups.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "skv/core/ascii_text.h"

namespace skv {

namespace {

// The side code the race rows store: 0 Alliance, 1 Horde; any other text
// (the empty one included) picks the rows of neither side.
std::int32_t faction_code(std::string_view faction) {
    if (faction == "Alliance") return 0;
    if (faction == "Horde") return 1;
    return 2;
}

// The race row of a file name on the faction's side; a file name with a
// single row gives that row whatever its side.
const RaceLanguageInfo* choose_race(const Db2GameCatalog& catalog, std::string_view race_file,
                                    std::string_view faction) {
    const std::int32_t side = faction_code(faction);
    const RaceLanguageInfo* only = nullptr;
    std::size_t candidates = 0;
    for (const RaceLanguageInfo& race : catalog.race_languages) {
        if (!ascii::equals_ignoring_case(race.file, race_file)) continue;
        // The first row on the wanted side ends the search, even if other rows share the file
        // name.
        if (race.side == side) return &race;
        only = &race;
        ++candidates;
    }
    // With several rows and none on the wanted side there is no basis for a choice, so the result
    // is null and not the last row seen.
    return candidates == 1 ? only : nullptr;
}

// Ascending ids give callers an order that doesn't depend on how the catalog's container iterates.
void sort_by_id(std::vector<const UiMapInfo*>& maps) {
    std::stable_sort(maps.begin(), maps.end(), [](const UiMapInfo* a, const UiMapInfo* b) { return a->id < b->id; });
}

// Takes null, so the result of find_ui_map_art can be passed straight in. A file id of 0 counts as
// no file.
bool has_highlight_art(const UiMapArtInfo* art) {
    return art != nullptr && (art->highlight_file != 0 || art->highlight_atlas.has_value());
}

}  // namespace

// ---- Atlases, spells and item classes ----

const AtlasInfo* find_atlas_info(const Db2GameCatalog& catalog, std::string_view name) {
    // The name is lowered before the search, so the case of the argument doesn't matter; it relies
    // on the catalog's keys being stored in lower case.
    const auto found = catalog.atlases.find(ascii::lowered(name));
    return found == catalog.atlases.end() ? nullptr : &found->second;
}

// The misc row is the one that must exist. A missing cast time or range row only leaves that
// member at its initial value, and the icon is still returned.
std::optional<CatalogSpellInfo> find_spell_info(const Db2GameCatalog& catalog, std::uint32_t spell_id) {
    const auto misc = catalog.spell_misc.find(spell_id);
    if (misc == catalog.spell_misc.end()) return std::nullopt;
    CatalogSpellInfo info;
    info.icon = misc->second.icon;
    if (const auto cast = catalog.spell_cast_times.find(misc->second.cast_time_index);
        cast != catalog.spell_cast_times.end()) {
        info.cast_time = cast->second;
    }
    if (const auto range = catalog.spell_ranges.find(misc->second.range_index); range != catalog.spell_ranges.end()) {
        info.range = range->second;
    }
    return info;
}

std::optional<std::string_view> find_item_class_name(const Db2GameCatalog& catalog, std::int32_t class_id) {
    const auto found = catalog.item_classes.find(class_id);
    if (found == catalog.item_classes.end()) return std::nullopt;
    // The view points at the catalog's own string; nothing is copied.
    return std::string_view(found->second);
}

std::optional<std::string_view> find_item_subclass_name(const Db2GameCatalog& catalog, std::int32_t class_id,
                                                        std::int32_t subclass_id) {
    // Class and subclass form the key together, so the same subclass number under two classes can
    // have two names.
    const auto found = catalog.item_subclasses.find({class_id, subclass_id});
    if (found == catalog.item_subclasses.end()) return std::nullopt;
    return std::string_view(found->second);
}

// ---- Achievements ----

std::optional<std::uint32_t> pick_single_root(const std::unordered_map<std::uint32_t, AchievementRootCounts>& counts,
                                              AchievementRootCount tested) {
    std::optional<std::uint32_t> found;
    for (const auto& [root, count] : counts) {
        const std::uint64_t flagged = tested == AchievementRootCount::Guild ? count.guild : count.counter;
        // A root qualifies only with more than half of its achievements flagged: 6 of 10 passes, 5
        // of 10 doesn't. The doubling is done in 64 bits.
        if (flagged * 2 <= count.total) continue;
        // Two qualifying roots make the answer ambiguous, so none is given. This also keeps the
        // result independent of the hash map's iteration order.
        if (found) return std::nullopt;
        found = root;
    }
    return found;
}

// Counts achievements per top category, then looks for the one root where guild flags dominate and
// the one where counter flags do. An achievement in category 30, whose parent is 20, whose parent
// is -1, is counted under 20.
AchievementRoots achievement_roots(const Db2GameCatalog& catalog) {
    constexpr int kMaxChainSteps = 16;
    std::unordered_map<std::uint32_t, AchievementRootCounts> counts;
    for (const auto& [id, achievement] : catalog.achievements) {
        std::uint32_t root = achievement.category;
        if (!catalog.achievement_categories.empty()) {
            // The step limit ends the climb if the parent links form a cycle.
            for (int step = 0; step < kMaxChainSteps; ++step) {
                const auto category = catalog.achievement_categories.find(root);
                // The climb stops at a category without a row or without a positive parent, and
                // the id reached so far is the root. The sign is tested before the cast below,
                // which would turn a negative parent into a huge id.
                if (category == catalog.achievement_categories.end() || category->second.parent <= 0) break;
                root = static_cast<std::uint32_t>(category->second.parent);
            }
        }
        AchievementRootCounts& count = counts[root];
        ++count.total;
        // The two flags are counted separately, so one achievement may add to both counts while
        // adding one to the total they share.
        if ((achievement.flags & 0x4000u) != 0) ++count.guild;
        if ((achievement.flags & 0x1u) != 0) ++count.counter;
    }
    return AchievementRoots{pick_single_root(counts, AchievementRootCount::Guild),
                            pick_single_root(counts, AchievementRootCount::Counter)};
}

// ---- Maps ----

const UiMapArtInfo* find_ui_map_art(const Db2GameCatalog& catalog, std::uint32_t map_id) {
    // Goes from the map to its art id and from there to the art row; a gap at either step gives
    // null.
    const auto map = catalog.ui_maps.find(map_id);
    if (map == catalog.ui_maps.end() || !map->second.map_art_id) return nullptr;
    const auto art = catalog.ui_map_arts.find(*map->second.map_art_id);
    return art == catalog.ui_map_arts.end() ? nullptr : &art->second;
}

// The maps below map_id, in ascending id order: direct children, or the whole subtree with
// all_descendants. map_type matters only when only_one_type is set.
std::vector<const UiMapInfo*> find_ui_map_children(const Db2GameCatalog& catalog, std::uint32_t map_id,
                                                   bool only_one_type, std::int32_t map_type,
                                                   bool all_descendants) {
    // One scan gathers every map's children; the walk below then reads them
    // per parent instead of scanning all maps again for each one.
    std::unordered_map<std::uint32_t, std::vector<const UiMapInfo*>> children_of;
    for (const auto& [id, map] : catalog.ui_maps) {
        // Without all_descendants only the one parent's children are gathered, as no other list
        // will be read.
        if (all_descendants || map.parent_id == map_id) children_of[map.parent_id].push_back(&map);
    }

    // The parent links come from the game's data and may form a cycle; each
    // map is visited once, and the starting map is never its own descendant.
    std::unordered_set<std::uint32_t> visited{map_id};
    std::vector<std::uint32_t> stack{map_id};
    std::vector<const UiMapInfo*> result;
    while (!stack.empty()) {
        const std::uint32_t parent = stack.back();
        stack.pop_back();
        const auto found = children_of.find(parent);
        if (found == children_of.end()) continue;
        std::vector<const UiMapInfo*>& children = found->second;
        sort_by_id(children);
        for (const UiMapInfo* child : children) {
            if (!visited.insert(child->id).second) continue;
            // When only direct children are wanted nothing more is pushed, and the walk ends after
            // the starting map.
            if (all_descendants) stack.push_back(child->id);
            // The type filter decides what is returned, not what is walked: a map of another type
            // is left out, but its own children are still reached.
            if (!only_one_type || child->map_type == map_type) result.push_back(child);
        }
    }
    sort_by_id(result);
    return result;
}

// Finds the highlight under a point of the map. The first link in catalog order that contains the
// point and has no player condition decides the result. Separately, has_hidden_highlight reports
// that a highlight may exist that can't be placed or decided here.
MapHighlightLookup find_map_highlight(const Db2GameCatalog& catalog, std::uint32_t map_id, float x, float y) {
    MapHighlightLookup lookup;
    std::unordered_set<std::uint32_t> linked_children;
    for (const UiMapLinkInfo& link : catalog.ui_map_links) {
        if (link.parent_id != map_id) continue;
        // Every linked child is noted before the hit test, because the last loop must skip linked
        // children even when the point lies outside their rectangles.
        linked_children.insert(link.child_id);
    }
    for (const UiMapLinkInfo& link : catalog.ui_map_links) {
        if (link.parent_id != map_id) continue;
        // The edges are part of the rectangle, so on a border shared by two links the earlier one
        // wins.
        const bool hit = x >= link.ui_min.first && x <= link.ui_max.first && y >= link.ui_min.second &&
                         y <= link.ui_max.second;
        if (!hit) continue;
        // The condition isn't evaluated here. The link is only reported as hidden, and the search
        // goes on to other links under the same point.
        if (link.player_condition != 0) {
            lookup.has_hidden_highlight = true;
            continue;
        }
        MapHighlight highlight;
        highlight.file = link.override_file;
        highlight.atlas = link.override_atlas;
        // The child's own art is used only if the link overrides neither value. An override file
        // alone therefore leaves the atlas empty and doesn't mix in the child's atlas.
        if (highlight.file == 0 && !highlight.atlas) {
            if (const UiMapArtInfo* art = find_ui_map_art(catalog, link.child_id)) {
                highlight.file = art->highlight_file;
                highlight.atlas = art->highlight_atlas;
            }
        }
        if (highlight.file != 0 || highlight.atlas) {
            // The link stores two corners, the highlight a corner and a size: from 0.25 to 0.75
            // gives left 0.25 and width 0.5.
            highlight.left = link.ui_min.first;
            highlight.top = link.ui_min.second;
            highlight.width = link.ui_max.first - link.ui_min.first;
            highlight.height = link.ui_max.second - link.ui_min.second;
            lookup.highlight = std::move(highlight);
        }
        // Returns even when no art was found, so this link still hides later links and the scan of
        // unlinked children.
        return lookup;
    }

    // Direct children of any type are checked. Without a link they have no rectangle to test
    // against the point, so their art can only set the flag, and one such child is enough.
    for (const UiMapInfo* child : find_ui_map_children(catalog, map_id, false, 0, false)) {
        if (linked_children.count(child->id) != 0) continue;
        if (has_highlight_art(find_ui_map_art(catalog, child->id))) {
            lookup.has_hidden_highlight = true;
            break;
        }
    }
    return lookup;
}

// Gives a map only if exactly one has type 1 and system 0. A second match gives nothing, so the
// answer never depends on which map comes first.
std::optional<std::uint32_t> find_fallback_world_map(const Db2GameCatalog& catalog) {
    std::optional<std::uint32_t> found;
    for (const auto& [id, map] : catalog.ui_maps) {
        if (map.map_type != 1 || map.system != 0) continue;
        if (found) return std::nullopt;
        found = map.id;
    }
    return found;
}

std::optional<std::uint32_t> find_ui_map_group(const Db2GameCatalog& catalog, std::uint32_t map_id) {
    for (const UiMapGroupMemberInfo& member : catalog.ui_map_groups) {
        // The first row with a non-zero group wins, so a map listed in several groups gets the one
        // that comes first in the catalog.
        if (member.map_id == map_id && member.group_id != 0) return member.group_id;
    }
    return std::nullopt;
}

// The members keep the catalog's row order, and an unknown group gives an empty list.
std::vector<const UiMapGroupMemberInfo*> find_ui_map_group_members(const Db2GameCatalog& catalog,
                                                                   std::uint32_t group_id) {
    std::vector<const UiMapGroupMemberInfo*> members;
    for (const UiMapGroupMemberInfo& member : catalog.ui_map_groups) {
        if (member.group_id == group_id) members.push_back(&member);
    }
    return members;
}

// ---- Barber shop ----

std::optional<std::uint32_t> find_race_id(const Db2GameCatalog& catalog, std::string_view race_file,
                                          std::string_view faction) {
    const RaceLanguageInfo* race = choose_race(catalog, race_file, faction);
    if (race == nullptr) return std::nullopt;
    return race->race_id;
}

// Allowed and Denied are firm answers; Undecided means the data here isn't enough to tell. The
// tests run in order and the first one that settles the matter returns, so an unusable class id
// gives Undecided before the race is looked at.
ReqCheck check_customization_req(const Db2GameCatalog& catalog, std::uint32_t requirement_id,
                                 std::uint32_t race_id, std::uint32_t class_id) {
    // Id 0 stands for no requirement, whereas a non-zero id without a row can't be judged.
    if (requirement_id == 0) return ReqCheck::Allowed;
    const auto found = catalog.customization_reqs.find(requirement_id);
    if (found == catalog.customization_reqs.end()) return ReqCheck::Undecided;
    const CustomizationReqInfo& req = found->second;
    if (!req.req_type_bit0) return ReqCheck::Denied;

    // A mask of 0 or with all bits set restricts nothing, so the class id isn't needed then.
    if (req.class_mask != 0 && req.class_mask != -1) {
        // Class ids count from 1 and bits from 0: class 3 tests bit 2, value 4. The range check
        // also keeps the shift below 32, beyond which it would be undefined.
        if (class_id < 1 || class_id > 32) return ReqCheck::Undecided;
        const auto mask = static_cast<std::uint32_t>(req.class_mask);
        if ((mask & (std::uint32_t{1} << (class_id - 1))) == 0) return ReqCheck::Denied;
    }

    // Each half goes through an unsigned 32-bit type first. Widening a negative lower half
    // directly would extend its sign and set all the bits of the upper half.
    const std::uint64_t race_mask = std::uint64_t{static_cast<std::uint32_t>(req.race_masks.first)} |
                                    (std::uint64_t{static_cast<std::uint32_t>(req.race_masks.second)} << 32);
    if (race_mask != 0 && race_mask != ~std::uint64_t{0}) {
        // The bit position comes from the catalog's table and not from the race id itself; a race
        // without an entry can't be judged.
        const auto bit = catalog.race_bits.find(race_id);
        if (bit == catalog.race_bits.end()) return ReqCheck::Undecided;
        // The comparison with 63 must come first, since shifting a 64-bit value by 64 or more is
        // undefined. A larger position counts as not set.
        const bool set = bit->second <= 63 && (race_mask & (std::uint64_t{1} << bit->second)) != 0;
        if (!set) return ReqCheck::Denied;
    }

    // Both masks let the character through, but conditions that aren't evaluated here may still
    // refuse it.
    return req.has_other_conditions ? ReqCheck::Undecided : ReqCheck::Allowed;
}

// Collects the options and choices open to a race, sex and class, grouped by category. No model
// for the race and sex gives no result, while a model without options gives an empty one. Denied
// entries vanish silently; undecided ones are left out but added to hidden_count.
std::optional<BarberCustomizations> find_barber_customizations(const Db2GameCatalog& catalog, std::uint32_t race_id,
                                                               std::uint8_t sex, std::uint32_t class_id) {
    const auto model = catalog.race_models.find({race_id, sex});
    if (model == catalog.race_models.end()) return std::nullopt;

    BarberCustomizations result;
    const auto options = catalog.customization_options.find(model->second);
    if (options == catalog.customization_options.end()) return result;

    std::unordered_map<std::uint32_t, std::vector<BarberOption>> by_category;
    for (const CustomizationOptionInfo& option : options->second) {
        const ReqCheck option_check = check_customization_req(catalog, option.requirement, race_id, class_id);
        if (option_check == ReqCheck::Denied) continue;
        if (option_check == ReqCheck::Undecided) {
            // An undecided option counts as one, however many choices it has, because they are
            // never looked at.
            ++result.hidden_count;
            continue;
        }
        BarberOption entry{&option, {}};
        for (const CustomizationChoiceInfo& choice : option.choices) {
            const ReqCheck choice_check = check_customization_req(catalog, choice.requirement, race_id, class_id);
            if (choice_check == ReqCheck::Denied) continue;
            // A visibility requirement hides the choice even when its ordinary requirement is met.
            if (choice_check == ReqCheck::Undecided || choice.has_visibility_requirement) {
                ++result.hidden_count;
                continue;
            }
            entry.kept_choices.push_back(&choice);
        }
        // An option with no choice left is dropped without being counted itself; its undecided
        // choices were already counted above.
        if (entry.kept_choices.empty()) continue;
        by_category[option.category].push_back(std::move(entry));
    }

    for (auto& [category_id, option_entries] : by_category) {
        const auto category = catalog.customization_categories.find(category_id);
        if (category == catalog.customization_categories.end()) {
            // Options whose category has no row can't be shown anywhere, so each of them counts as
            // hidden.
            result.hidden_count += option_entries.size();
            continue;
        }
        result.category_entries.push_back(BarberCategory{&category->second, std::move(option_entries)});
    }
    // The hash map has no useful order, so categories are sorted by order index, with the id
    // settling ties. Options inside a category keep the catalog's order.
    std::sort(result.category_entries.begin(), result.category_entries.end(),
              [](const BarberCategory& a, const BarberCategory& b) {
                  if (a.category_info->order_index != b.category_info->order_index) {
                      return a.category_info->order_index < b.category_info->order_index;
                  }
                  return a.category_info->id < b.category_info->id;
              });
    return result;
}

// ---- Professions and languages ----

std::optional<std::uint32_t> find_profession_skill_line(const Db2GameCatalog& catalog, std::int32_t profession) {
    for (const ProfessionInfo& entry : catalog.professions) {
        // A matching row without a skill line is passed over, so a later row for the same
        // profession can still answer.
        if (entry.profession == profession && entry.skill_line != 0) return entry.skill_line;
    }
    return std::nullopt;
}

std::optional<std::pair<std::uint32_t, std::string_view>> find_race_base_language(const Db2GameCatalog& catalog,
                                                                                  std::string_view race_file,
                                                                                  std::string_view faction) {
    // Uses the same choice of race row as find_race_id, so both agree for the same file name and
    // faction. A language without a name gives nothing, even though its id is known.
    const RaceLanguageInfo* race = choose_race(catalog, race_file, faction);
    if (race == nullptr) return std::nullopt;
    const auto name = catalog.language_names.find(race->base_language);
    if (name == catalog.language_names.end()) return std::nullopt;
    return std::pair<std::uint32_t, std::string_view>(race->base_language, name->second);
}

}  // namespace skv
