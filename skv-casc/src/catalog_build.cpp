/*
 * Reads game tables out of CASC storage and assembles them into one catalog. open_catalog_table
 * turns a table name into parsed rows, and its errors go back to the caller as results.
 * build_game_catalog runs the section builders in the order of kSections, and they share one
 * BuildContext, through which a later section can read what an earlier one stored. A section that
 * fails adds a line to the problems list and the rest still run, so the returned catalog may be
 * partial.
 */
#include "skv/casc/catalog_build.h"

#include <fmt/format.h>

#include <array>

#include "catalog_sections.h"

namespace skv {

// The table name is given without folder or extension: "Map" becomes "DBFilesClient\Map.db2". The
// first step that fails ends the call with its error.
Result<Db2Table, CascError> open_catalog_table(const CascStorage& storage, DefinitionSource& definitions,
                                               std::string_view table, const std::vector<std::string>& columns) {
    const std::string path = fmt::format("DBFilesClient\\{}.db2", table);
    std::optional<std::uint32_t> file_data_id = root_lookup_path(storage.root, path);
    // The manifest is asked just when the root has no entry for the path; the error names the path
    // if neither knows the table.
    if (!file_data_id) file_data_id = manifest_file_data_id(definitions, table);
    if (!file_data_id) return unexpected(CascError::path_not_in_root(path));
    const Bytes bytes = SKV_TRY(read_file_by_id(storage, *file_data_id));
    // The header comes first because its layout hash picks the column layout, without which the
    // rows cannot be parsed.
    const Db2Header header = SKV_TRY(parse_db2_header(bytes));
    const DbdLayout layout = SKV_TRY(resolve_dbd_layout(definitions, table, header.layout_hash));
    return parse_db2(bytes, layout, columns);
}

namespace {

// The array of sections has a fixed size, so adding one means raising that count too. A count
// above the number of entries would leave null build pointers for the loop to call.
struct Section {
    std::string_view name;
    catalog::SectionResult (*build)(catalog::BuildContext&);
};

// The order matters: "specializations" reads the classes and "dungeon
// entrances" the UI maps that earlier sections filled.
constexpr std::array<Section, 34> kSections{{
    {"atlases", catalog::build_atlases},
    {"items", catalog::build_items},
    {"spell names", catalog::build_spell_names},
    {"spell icons", catalog::build_spell_icons},
    {"item classes", catalog::build_item_classes},
    {"encounters", catalog::build_encounters},
    {"adventure guide", catalog::build_adventure_guide},
    {"achievements", catalog::build_achievements},
    {"global colors", catalog::build_global_colors},
    {"classes", catalog::build_classes},
    {"global strings", catalog::build_global_strings},
    {"maps", catalog::build_maps},
    {"widget sets", catalog::build_widget_sets},
    {"model scenes", catalog::build_model_scenes},
    {"housing catalog", catalog::build_housing_catalog},
    {"currencies", catalog::build_currencies},
    {"spell flyouts", catalog::build_spell_flyouts},
    {"item kinds", catalog::build_item_kinds},
    {"character customization", catalog::build_character_customization},
    {"map groups", catalog::build_map_groups},
    {"map overlays", catalog::build_map_overlays},
    {"map links", catalog::build_map_links},
    {"dungeon entrances", catalog::build_dungeon_entrances},
    {"map fog", catalog::build_map_fog},
    {"journal loot", catalog::build_journal_loot},
    {"inventory slots", catalog::build_inventory_slots},
    {"transmog slots", catalog::build_transmog_slots},
    {"professions", catalog::build_professions},
    {"specializations", catalog::build_specializations},
    {"languages", catalog::build_languages},
    {"chat channels", catalog::build_chat_channels},
    {"battle pet states", catalog::build_battle_pet_states},
    {"battle pet species", catalog::build_battle_pet_species},
    {"battle pet abilities", catalog::build_battle_pet_abilities},
}};

}  // namespace

Db2GameCatalog build_game_catalog(const CascStorage& storage, DefinitionSource& definitions) {
    Db2GameCatalog catalog;
    catalog::BuildContext context{storage, definitions, catalog};
    for (const Section& section : kSections) {
        const catalog::SectionResult result = section.build(context);
        // The section name goes in front of the error text, so a reader of the list can tell which
        // part of the catalog is affected.
        if (!result) catalog.problems.push_back(std::string(section.name) + ": " + result.error().text());
    }
    return catalog;
}

}  // namespace skv
