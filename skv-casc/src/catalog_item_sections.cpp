// The catalog sections of atlases, items, spells, item classes, encounters,
// spell flyouts and item kinds.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

#include "catalog_sections.h"

#include "skv/core/ascii_text.h"

namespace skv::catalog {

namespace {

// An atlas edge in pixels: the integer cell as a float (a float cell as
// is); none gives 0.
float pixel_edge(const Db2Table& t, std::uint32_t id, std::string_view column) {
    // An integer cell of 0 is a real edge and is returned here; the float reading is used only
    // when there is no integer value.
    if (const auto value = db2_row_int(t, id, column)) return static_cast<float>(*value);
    return float_cell(t, id, column);
}

// A pixel extent converted to unsigned 32 bits with saturation; a NaN (from
// a float edge) has no extent.
std::uint32_t saturated_extent(float difference) {
    // The absolute value makes swapped edges give the same size: 42 to 10 is 32, like 10 to 42.
    const float extent = std::fabs(difference);
    // Written as a negated comparison because every comparison with NaN is false, so NaN ends up
    // here together with 0.
    if (!(extent > 0.0f)) return 0;
    // The literal rounds to 2^32 as a float, so whatever passes this test fits the cast below;
    // converting a larger float would be undefined behaviour.
    if (extent >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(extent);
}

// An override of 1 or more wins over the edges, capped at the unsigned 32-bit maximum. With edges
// 10 and 42, an override of 64 gives 64, while 0, a negative value or a missing cell gives 32.
std::uint32_t atlas_extent(const Db2Table& members, std::uint32_t id, std::string_view override_column, float from,
                           float to) {
    const auto override_value = db2_row_int(members, id, override_column);
    if (override_value && *override_value >= 1)
        return static_cast<std::uint32_t>(std::min<std::int64_t>(*override_value, std::numeric_limits<std::uint32_t>::max()));
    return saturated_extent(to - from);
}

// The result is used as a divisor for the texture coordinates, so sizes below 1 are raised to 1 to
// avoid dividing by zero.
float atlas_size(std::int64_t size) { return static_cast<float>(size < 1 ? 1 : size); }

}  // namespace

// Walks the member rows and joins each to its element row for a name and to its atlas row for the
// file and size. The result is keyed by lower-case name, and the first row to claim a key keeps
// it.
SectionResult build_atlases(BuildContext& context) {
    const Db2Table atlases = SKV_TRY(context.open("UiTextureAtlas", {"ID", "FileDataID", "AtlasWidth", "AtlasHeight"}));
    const Db2Table members = SKV_TRY(context.open(
        "UiTextureAtlasMember", {"ID", "CommittedName", "UiTextureAtlasID", "UiTextureAtlasElementID", "CommittedLeft",
                                 "CommittedRight", "CommittedTop", "CommittedBottom", "CommittedFlags",
                                 "OverrideWidth", "OverrideHeight"}));
    // This table is borrowed from the context, not held by value like the two above;
    // build_item_kinds asks for the same one.
    const Db2Table& elements = *SKV_TRY(context.atlas_elements());
    context.count_encrypted({&atlases, &members, &elements});

    auto& out = context.catalog.atlases;
    for (const auto& [id, row] : members.rows) {
        // A member can have two names, one from its element row and one of its own. Both become
        // keys for the same data, with the element name entered first; a row with neither cannot
        // be looked up and is skipped.
        std::vector<std::string> names;
        if (const auto element = db2_row_int(members, id, "UiTextureAtlasElementID")) {
            if (auto name = non_empty_text(elements, static_cast<std::uint32_t>(*element), "Name"))
                names.push_back(std::move(*name));
        }
        if (auto committed = non_empty_text(members, id, "CommittedName")) names.push_back(std::move(*committed));
        if (names.empty()) continue;

        const auto atlas_id = static_cast<std::uint32_t>(db2_row_int(members, id, "UiTextureAtlasID").value_or(0));
        const auto file = db2_row_int(atlases, atlas_id, "FileDataID");
        const auto width = db2_row_int(atlases, atlas_id, "AtlasWidth");
        const auto height = db2_row_int(atlases, atlas_id, "AtlasHeight");
        // Only missing values drop the member. A width or height of 0 is present, passes here and
        // is raised to 1 by atlas_size.
        if (!file || !width || !height) continue;

        const float left = pixel_edge(members, id, "CommittedLeft");
        const float right = pixel_edge(members, id, "CommittedRight");
        const float top = pixel_edge(members, id, "CommittedTop");
        const float bottom = pixel_edge(members, id, "CommittedBottom");
        const float w = atlas_size(*width);
        const float h = atlas_size(*height);
        // Bit 0x4 tiles horizontally and bit 0x2 vertically, so 6 sets both and 4 only the first.
        const std::uint32_t flags = low32(members, id, "CommittedFlags");
        AtlasInfo info;
        info.file = static_cast<std::uint32_t>(*file);
        info.width = atlas_extent(members, id, "OverrideWidth", left, right);
        info.height = atlas_extent(members, id, "OverrideHeight", top, bottom);
        // Coordinates are fractions of the atlas size: a left edge of 128 in an atlas 512 wide
        // gives 0.25. They come from the signed edges, so an override changes the size but not the
        // coordinates, and swapped edges stay swapped.
        info.left_tex_coord = left / w;
        info.right_tex_coord = right / w;
        info.top_tex_coord = top / h;
        info.bottom_tex_coord = bottom / h;
        info.tiles_horizontally = (flags & 0x4u) != 0;
        info.tiles_vertically = (flags & 0x2u) != 0;
        for (const std::string& name : names) {
            // The key is lower-case while info.name keeps the original spelling. If both names
            // differ only in case, the second finds its key taken and adds nothing.
            std::string key = ascii::lowered(name);
            if (out.contains(key)) continue;
            info.name = name;
            // The record is copied, not moved, because the next name in the loop uses it again.
            out.emplace(std::move(key), info);
        }
    }
    return {};
}

// ItemSparse decides which items exist; Item only adds details to them. An id found in Item alone
// gets no entry.
SectionResult build_items(BuildContext& context) {
    const Db2Table sparse = SKV_TRY(context.open(
        "ItemSparse", {"ID", "Display_lang", "OverallQualityID", "ItemLevel", "RequiredLevel", "Stackable",
                       "SellPrice", "Bonding", "ExpansionID", "InventoryType"}));
    const Db2Table items = SKV_TRY(context.open(
        "Item", {"ID", "IconFileDataID", "ClassID", "SubclassID", "InventoryType", "CraftingQualityID"}));
    context.count_encrypted({&sparse, &items});

    auto& out = context.catalog.items;
    out.reserve(sparse.rows.size());
    for (const auto& [id, row] : sparse.rows) {
        if (items.rows.contains(id)) {
            const auto quality = db2_row_int(items, id, "CraftingQualityID");
            // Qualities below 1 are not stored, so having no entry in this map stands for having
            // no crafting quality.
            if (quality && *quality >= 1) context.catalog.item_crafting_qualities[id] = static_cast<std::uint32_t>(*quality);
        }
        ItemInfo info;
        info.id = id;
        info.name = text(sparse, id, "Display_lang");
        info.quality = static_cast<std::uint8_t>(low32(sparse, id, "OverallQualityID"));
        info.item_level = low32(sparse, id, "ItemLevel");
        info.required_level = low32_signed(sparse, id, "RequiredLevel");
        // Icon, class and subclass come from Item. The inventory type below is taken from
        // ItemSparse, not from the Item column of the same name.
        info.icon = low32(items, id, "IconFileDataID");
        info.class_id = low32_signed(items, id, "ClassID");
        info.subclass_id = low32_signed(items, id, "SubclassID");
        info.inventory_type = low32_signed(sparse, id, "InventoryType");
        info.stack_count = low32_signed(sparse, id, "Stackable");
        info.sell_price = low32(sparse, id, "SellPrice");
        info.bind_type = low32_signed(sparse, id, "Bonding");
        info.expansion_id = low32_signed(sparse, id, "ExpansionID");
        out.insert_or_assign(id, std::move(info));
    }
    return {};
}

SectionResult build_spell_names(BuildContext& context) {
    const Db2Table names = SKV_TRY(context.open("SpellName", {"ID", "Name_lang"}));
    context.count_encrypted({&names});
    auto& out = context.catalog.spell_names;
    out.reserve(names.rows.size());
    for (const auto& [id, row] : names.rows) {
        // Spells without a name get no entry, so readers see a missing key and not an empty name.
        if (auto name = non_empty_text(names, id, "Name_lang")) out.insert_or_assign(id, std::move(*name));
    }
    return {};
}

namespace {

CatalogIdMap<std::int32_t> read_spell_cast_times(const Db2Table& cast_times) {
    CatalogIdMap<std::int32_t> out;
    for (const auto& [id, row] : cast_times.rows) out.emplace(id, low32_signed(cast_times, id, "Base"));
    return out;
}

// A range edge: an array gives its (first, second) elements, a single float
// gives its value for both.
std::pair<float, float> range_edges(const Db2Table& ranges, std::uint32_t id, std::string_view column) {
    // Reads the raw cell because the column may hold either an array of floats or a single float,
    // and the two cases are filled differently.
    const Db2Value* cell = db2_row_value(ranges, id, column);
    if (!cell) return {0.0f, 0.0f};
    if (const auto* values = std::get_if<std::vector<float>>(cell)) {
        // Elements missing from a short array count as 0: {30} gives (30, 0), whereas a single
        // float of 30 gives (30, 30).
        return {values->size() > 0 ? (*values)[0] : 0.0f, values->size() > 1 ? (*values)[1] : 0.0f};
    }
    if (const auto* value = std::get_if<float>(cell)) return {*value, *value};
    return {0.0f, 0.0f};
}

CatalogIdMap<SpellRangeInfo> read_spell_ranges(const Db2Table& ranges) {
    CatalogIdMap<SpellRangeInfo> out;
    for (const auto& [id, row] : ranges.rows) {
        const auto minimum = range_edges(ranges, id, "RangeMin");
        const auto maximum = range_edges(ranges, id, "RangeMax");
        // Regroups the values from one pair per column to one (minimum, maximum) pair per
        // position: RangeMin {0, 5} with RangeMax {30, 40} becomes {0, 30} and {5, 40}.
        out.emplace(id, SpellRangeInfo{{minimum.first, maximum.first}, {minimum.second, maximum.second}});
    }
    return out;
}

}  // namespace

// A spell can have several SpellMisc rows, one record of which is kept: the one with the lowest
// DifficultyID, or the first met when they tie. Cast times and ranges are stored by their own row
// ids.
SectionResult build_spell_icons(BuildContext& context) {
    const Db2Table misc = SKV_TRY(context.open(
        "SpellMisc", {"ID", "SpellID", "DifficultyID", "CastingTimeIndex", "RangeIndex", "SpellIconFileDataID"}));
    const Db2Table cast_times = SKV_TRY(context.open("SpellCastTimes", {"ID", "Base"}));
    const Db2Table ranges = SKV_TRY(context.open("SpellRange", {"ID", "RangeMin", "RangeMax"}));
    context.count_encrypted({&misc, &cast_times, &ranges});

    // Values outside 0 to 65535 become 0. A plain cast would wrap them to an unrelated index, such
    // as 65537 to 1.
    const auto index16 = [&](std::uint32_t id, std::string_view column) -> std::uint16_t {
        const auto value = db2_row_int(misc, id, column);
        return value && *value >= 0 && *value <= 0xFFFF ? static_cast<std::uint16_t>(*value) : 0;
    };
    // Remembers the difficulty of the row now stored for each spell, because the stored record is
    // built without it.
    std::unordered_map<std::uint32_t, std::int64_t> chosen_difficulty;
    auto& out = context.catalog.spell_misc;
    out.reserve(misc.rows.size());
    for (const auto& [id, row] : misc.rows) {
        const auto spell = db2_row_int(misc, id, "SpellID");
        // The bounds guarantee that the narrowing to 32 bits below is exact, so two different
        // spells cannot fall on one key.
        if (!spell || *spell < 1 || *spell > 0xFFFFFFFFll) continue;
        const auto spell_id = static_cast<std::uint32_t>(*spell);
        const std::int64_t difficulty = int64_or_zero(misc, id, "DifficultyID");
        const auto chosen = chosen_difficulty.find(spell_id);
        // With difficulties 8, 0, 0 in that order, the first row is stored, the second replaces it
        // and the third is skipped because it is not lower.
        if (chosen != chosen_difficulty.end() && chosen->second <= difficulty) continue;
        chosen_difficulty[spell_id] = difficulty;
        // Has to overwrite: emplace would leave the row of the higher difficulty in place.
        out.insert_or_assign(spell_id, SpellMiscInfo{u32_value(misc, id, "SpellIconFileDataID"),
                                                     index16(id, "CastingTimeIndex"), index16(id, "RangeIndex")});
    }
    context.catalog.spell_cast_times = read_spell_cast_times(cast_times);
    context.catalog.spell_ranges = read_spell_ranges(ranges);
    return {};
}

// Both maps are keyed by the class numbers in the columns and not by row id. If two rows carry the
// same numbers, the later one in the walk overwrites the earlier.
SectionResult build_item_classes(BuildContext& context) {
    const Db2Table classes = SKV_TRY(context.open("ItemClass", {"ID", "ClassName_lang", "ClassID"}));
    const Db2Table subclasses = SKV_TRY(context.open(
        "ItemSubClass", {"ID", "DisplayName_lang", "VerboseName_lang", "ClassID", "SubClassID"}));
    context.count_encrypted({&classes, &subclasses});
    for (const auto& [id, row] : classes.rows)
        context.catalog.item_classes.insert_or_assign(low32_signed(classes, id, "ClassID"),
                                                      text(classes, id, "ClassName_lang"));
    for (const auto& [id, row] : subclasses.rows) {
        std::string name = text(subclasses, id, "VerboseName_lang");
        // The verbose name is preferred and the display name fills in when it is empty. If both
        // are empty, the subclass is still stored, with an empty name.
        if (name.empty()) name = text(subclasses, id, "DisplayName_lang");
        // The key is the pair of class and subclass, so one SubClassID can appear under several
        // classes without a clash.
        context.catalog.item_subclasses.insert_or_assign(
            std::pair{low32_signed(subclasses, id, "ClassID"), low32_signed(subclasses, id, "SubClassID")},
            std::move(name));
    }
    return {};
}

// Produces a list ordered for reading, not a map. It is built and sorted in a local vector and
// then replaces the catalog's list in one step.
SectionResult build_encounters(BuildContext& context) {
    const Db2Table encounters = SKV_TRY(context.open(
        "JournalEncounter", {"ID", "Name_lang", "JournalInstanceID", "DungeonEncounterID", "OrderIndex"}));
    const Db2Table instances = SKV_TRY(context.open("JournalInstance", {"ID", "Name_lang"}));
    context.count_encrypted({&encounters, &instances});

    std::vector<EncounterInfo> out;
    for (const auto& [id, row] : encounters.rows) {
        const std::uint32_t dungeon_encounter = low32(encounters, id, "DungeonEncounterID");
        // Rows without a dungeon encounter number are left out, so dungeon_encounter_id is never 0
        // in the list.
        if (dungeon_encounter == 0) continue;
        EncounterInfo info;
        info.dungeon_encounter_id = dungeon_encounter;
        info.journal_encounter_id = id;
        info.name = text(encounters, id, "Name_lang");
        info.instance_name = text(instances, low32(encounters, id, "JournalInstanceID"), "Name_lang");
        info.order_index = low32(encounters, id, "OrderIndex");
        out.push_back(std::move(info));
    }
    // Groups encounters by instance name, then by order index, then by name. Rows equal in all
    // three keep the order in which they were read, and std::tie compares references, so no
    // strings are copied.
    std::stable_sort(out.begin(), out.end(), [](const EncounterInfo& a, const EncounterInfo& b) {
        return std::tie(a.instance_name, a.order_index, a.name) < std::tie(b.instance_name, b.order_index, b.name);
    });
    context.catalog.encounters = std::move(out);
    return {};
}

// Runs in two passes: item rows are first grouped by flyout id, then each flyout row picks up its
// group. Groups whose flyout has no row are never picked up and are dropped with the local map.
SectionResult build_spell_flyouts(BuildContext& context) {
    const Db2Table flyouts = SKV_TRY(context.open("SpellFlyout", {"ID", "Name_lang", "Description_lang", "SpellIconFileID"}));
    const Db2Table items = SKV_TRY(context.open("SpellFlyoutItem", {"ID", "SpellFlyoutID", "SpellID", "Slot"}));
    context.count_encrypted({&flyouts, &items});

    using FlyoutItem = std::tuple<std::int64_t, std::uint32_t, std::uint32_t>;  // slot, item row, spell
    std::unordered_map<std::uint32_t, std::vector<FlyoutItem>> lists;
    for (const auto& [id, row] : items.rows) {
        const auto flyout = db2_row_int(items, id, "SpellFlyoutID");
        if (!flyout || *flyout <= 0) continue;
        const auto spell = db2_row_int(items, id, "SpellID");
        if (!spell || *spell <= 0) continue;
        // The slot comes first in the tuple so that plain tuple comparison sorts by it; the item
        // row id second settles equal slots.
        lists[static_cast<std::uint32_t>(*flyout)].emplace_back(int64_or_zero(items, id, "Slot"), id,
                                                                  static_cast<std::uint32_t>(*spell));
    }
    CatalogIdMap<SpellFlyoutInfo> out;
    for (const auto& [id, row] : flyouts.rows) {
        // Stays empty when no items name this flyout, and the flyout is then stored with no
        // spells.
        std::vector<FlyoutItem> list;
        if (const auto found = lists.find(id); found != lists.end()) {
            // The group can be moved out because row ids are unique keys, so no later flyout will
            // ask for it.
            list = std::move(found->second);
            lists.erase(found);
        }
        // The map walk gives no useful order, so the spells are ordered here. Slot 2 row 10 spell
        // 100, slot 1 row 12 spell 300 and slot 1 row 11 spell 200 come out as 200, 300, 100.
        std::sort(list.begin(), list.end());
        SpellFlyoutInfo info;
        info.name = text(flyouts, id, "Name_lang");
        info.description = text(flyouts, id, "Description_lang");
        info.icon = clamped(flyouts, id, "SpellIconFileID");
        for (const FlyoutItem& item : list) info.spells.push_back(std::get<2>(item));
        out.emplace(id, std::move(info));
    }
    context.catalog.spell_flyouts = std::move(out);
    return {};
}

namespace {

// Collects the ItemID column and ignores the row ids. Missing, zero and negative ids are left out,
// and an item listed in several rows appears once.
CatalogIdSet positive_item_ids(const Db2Table& table) {
    CatalogIdSet out;
    for (const auto& [id, row] : table.rows) {
        const auto item = db2_row_int(table, id, "ItemID");
        if (item && *item > 0) out.insert(static_cast<std::uint32_t>(*item));
    }
    return out;
}

}  // namespace

// Builds three membership sets of item ids and one map of crafting qualities. All tables are
// opened before the first write, so the sets and the map are filled from a full set of inputs.
SectionResult build_item_kinds(BuildContext& context) {
    const Db2Table azerite = SKV_TRY(context.open("AzeriteEmpoweredItem", {"ID", "ItemID"}));
    const Db2Table conduits = SKV_TRY(context.open("SoulbindConduitItem", {"ID", "ItemID"}));
    const Db2Table reagents = SKV_TRY(context.open("CraftingReagentQuality", {"ID", "ItemID"}));
    const Db2Table qualities = SKV_TRY(context.open("CraftingQuality", {"ID", "QualityTier", "CraftingQualityAtlasSetID"}));
    const Db2Table atlas_sets = SKV_TRY(context.open(
        "CraftingQualityAtlasSet", {"ID", "Icon", "IconSmall", "IconInv", "IconMixedInv", "AppearFlipbook",
                                    "DissolveFlipbook", "BarBG", "BarHighlight", "BarBGCap", "BarFillFlipbook",
                                    "IconChat", "IconQuestObjective"}));
    const Db2Table& elements = *SKV_TRY(context.atlas_elements());
    // The atlas element table of this section is not counted: it only names
    // the atlases of the quality sets.
    context.count_encrypted({&azerite, &conduits, &reagents, &qualities, &atlas_sets});

    context.catalog.azerite_empowered_items = positive_item_ids(azerite);
    context.catalog.conduit_items = positive_item_ids(conduits);
    context.catalog.reagent_quality_items = positive_item_ids(reagents);

    CatalogIdMap<CraftingQualityInfo> out;
    for (const auto& [id, row] : qualities.rows) {
        const std::uint32_t set = low32(qualities, id, "CraftingQualityAtlasSetID");
        // Follows a chain of three tables: the quality names an atlas set, the set's column names
        // an element, and the element row has the atlas name. With set 7 and an Icon of 50 there,
        // the result is the Name of element 50.
        const auto atlas = [&](std::string_view column) -> std::string {
            const auto element = db2_row_int(atlas_sets, set, column);
            // A quality without a set row, or a set without a value in this column, gives an empty
            // name; the quality itself is still stored.
            if (!element) return {};
            return text(elements, static_cast<std::uint32_t>(*element), "Name");
        };
        CraftingQualityInfo info;
        info.quality_tier = low32_signed(qualities, id, "QualityTier");
        // Several columns and fields differ in name, such as AppearFlipbook for icon_appear and
        // IconMixedInv for icon_mixed. A misspelt column would not fail to compile, so check it
        // against the list passed to open.
        info.icon = atlas("Icon");
        info.icon_small = atlas("IconSmall");
        info.icon_inventory = atlas("IconInv");
        info.icon_mixed = atlas("IconMixedInv");
        info.icon_appear = atlas("AppearFlipbook");
        info.icon_dissolve = atlas("DissolveFlipbook");
        info.bar_fill = atlas("BarFillFlipbook");
        info.bar_background = atlas("BarBG");
        info.bar_background_cap = atlas("BarBGCap");
        info.bar_highlight = atlas("BarHighlight");
        info.icon_chat = atlas("IconChat");
        info.icon_quest_objective = atlas("IconQuestObjective");
        out.emplace(id, std::move(info));
    }
    context.catalog.crafting_qualities = std::move(out);
    return {};
}

}  // namespace skv::catalog
