#pragma once
// The sections of the catalog build and the cell reading rules they share.
// Each section opens its tables through its build context, in its fixed
// order; the first open that fails ends the section with that error. Once
// its tables are open a section never fails: odd cells only give defaults.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/casc/catalog_build.h"
#include "skv/casc/catalog_cells.h"
#include "skv/casc/db2_table.h"
#include "skv/casc/game_catalog.h"

namespace skv::catalog {

struct BuildContext {
    const CascStorage& storage;
    DefinitionSource& definitions;
    Db2GameCatalog& catalog;

    Result<Db2Table, CascError> open(std::string_view table, std::initializer_list<std::string_view> columns) const {
        return open_catalog_table(storage, definitions, table, std::vector<std::string>(columns.begin(), columns.end()));
    }

    // The atlas element names, which many sections read: the table is opened
    // at the first section that asks, and every later one gets that same
    // table, or that same error, without reading the file again.
    Result<const Db2Table*, CascError> atlas_elements() {
        if (!atlas_elements_) atlas_elements_ = open("UiTextureAtlasElement", {"ID", "Name"});
        if (!*atlas_elements_) return unexpected(atlas_elements_->error());
        return &**atlas_elements_;
    }

    // Tables of a section are counted once all of them have opened.
    void count_encrypted(std::initializer_list<const Db2Table*> tables) const {
        for (const Db2Table* table : tables) catalog.encrypted_sections += table->skipped_encrypted_sections;
    }

    std::optional<Result<Db2Table, CascError>> atlas_elements_{};
};

using SectionResult = Result<void, CascError>;

// ---- Cell reading rules ----

// The integer when above 0, else 0, kept as its low 32 bits.
inline std::uint32_t clamped(const Db2Table& t, std::uint32_t id, std::string_view column) {
    const auto value = db2_row_int(t, id, column);
    return value && *value > 0 ? static_cast<std::uint32_t>(*value) : 0;
}

// The integer cut to 32 bits, 0 when none.
inline std::uint32_t low32(const Db2Table& t, std::uint32_t id, std::string_view column) {
    return db2_row_int_or_zero(t, id, column);
}

inline std::int32_t low32_signed(const Db2Table& t, std::uint32_t id, std::string_view column) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(db2_row_int(t, id, column).value_or(0)));
}

// The integer when it lies in 0..4294967295, else 0.
inline std::uint32_t u32_value(const Db2Table& t, std::uint32_t id, std::string_view column) {
    const auto value = db2_row_int(t, id, column);
    return value && *value >= 0 && *value <= 0xFFFFFFFFll ? static_cast<std::uint32_t>(*value) : 0;
}

inline std::int64_t int64_or_zero(const Db2Table& t, std::uint32_t id, std::string_view column) {
    return db2_row_int(t, id, column).value_or(0);
}

inline std::string text(const Db2Table& t, std::uint32_t id, std::string_view column) {
    return db2_row_string_or_empty(t, id, column);
}

// A present, non-empty text cell.
inline std::optional<std::string> non_empty_text(const Db2Table& t, std::uint32_t id, std::string_view column) {
    const auto value = db2_row_str(t, id, column);
    if (!value || value->empty()) return std::nullopt;
    return std::string(*value);
}

// The cell only when it is a single Float.
inline float float_cell(const Db2Table& t, std::uint32_t id, std::string_view column) {
    const Db2Value* cell = db2_row_value(t, id, column);
    if (const auto* value = cell ? std::get_if<float>(cell) : nullptr) return *value;
    return 0.0f;
}

// The cell only when it is a FloatArray.
inline const std::vector<float>* float_array(const Db2Table& t, std::uint32_t id, std::string_view column) {
    const Db2Value* cell = db2_row_value(t, id, column);
    return cell ? std::get_if<std::vector<float>>(cell) : nullptr;
}

// The cell only when it is an IntArray.
inline const std::vector<std::int64_t>* int_array(const Db2Table& t, std::uint32_t id, std::string_view column) {
    const Db2Value* cell = db2_row_value(t, id, column);
    return cell ? std::get_if<std::vector<std::int64_t>>(cell) : nullptr;
}

// The first two elements of a FloatArray of at least `minimum` elements
// (a missing second element reads 0.0); (0, 0) otherwise.
inline std::pair<float, float> float_pair(const Db2Table& t, std::uint32_t id, std::string_view column,
                                          std::size_t minimum) {
    const auto* values = float_array(t, id, column);
    if (!values || values->size() < minimum || values->empty()) return {0.0f, 0.0f};
    return {(*values)[0], values->size() > 1 ? (*values)[1] : 0.0f};
}

// The first two elements of an IntArray, each cut to 32 bits (0 for a
// missing element); (0, 0) for any other cell.
inline std::pair<std::uint32_t, std::uint32_t> int_pair(const Db2Table& t, std::uint32_t id, std::string_view column) {
    const auto* values = int_array(t, id, column);
    if (!values) return {0, 0};
    return {values->size() > 0 ? static_cast<std::uint32_t>((*values)[0]) : 0u,
            values->size() > 1 ? static_cast<std::uint32_t>((*values)[1]) : 0u};
}

// The Name of the atlas element with that ID, when present and not empty.
inline std::optional<std::string> atlas_element_name(const Db2Table& elements, std::uint32_t element_id) {
    return non_empty_text(elements, element_id, "Name");
}

// ---- The sections, in the order the build runs them ----

SectionResult build_atlases(BuildContext& context);
SectionResult build_items(BuildContext& context);
SectionResult build_spell_names(BuildContext& context);
SectionResult build_spell_icons(BuildContext& context);
SectionResult build_item_classes(BuildContext& context);
SectionResult build_encounters(BuildContext& context);
SectionResult build_adventure_guide(BuildContext& context);
SectionResult build_achievements(BuildContext& context);
SectionResult build_global_colors(BuildContext& context);
SectionResult build_classes(BuildContext& context);
SectionResult build_global_strings(BuildContext& context);
SectionResult build_maps(BuildContext& context);
SectionResult build_widget_sets(BuildContext& context);
SectionResult build_model_scenes(BuildContext& context);
SectionResult build_housing_catalog(BuildContext& context);
SectionResult build_currencies(BuildContext& context);
SectionResult build_spell_flyouts(BuildContext& context);
SectionResult build_item_kinds(BuildContext& context);
SectionResult build_character_customization(BuildContext& context);
SectionResult build_map_groups(BuildContext& context);
SectionResult build_map_overlays(BuildContext& context);
SectionResult build_map_links(BuildContext& context);
SectionResult build_dungeon_entrances(BuildContext& context);
SectionResult build_map_fog(BuildContext& context);
SectionResult build_journal_loot(BuildContext& context);
SectionResult build_inventory_slots(BuildContext& context);
SectionResult build_transmog_slots(BuildContext& context);
SectionResult build_professions(BuildContext& context);
SectionResult build_specializations(BuildContext& context);
SectionResult build_languages(BuildContext& context);
SectionResult build_chat_channels(BuildContext& context);
SectionResult build_battle_pet_states(BuildContext& context);
SectionResult build_battle_pet_species(BuildContext& context);
SectionResult build_battle_pet_abilities(BuildContext& context);

}  // namespace skv::catalog
