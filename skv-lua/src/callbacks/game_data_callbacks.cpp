/*
 * Gives Lua scripts read access to the game catalog by registering host functions whose names
 * start with __host_. A registered function checks its arguments, looks up an entry in the catalog
 * held by a CatalogStore, pushes plain Lua values or tables, and returns how many results it
 * pushed. Simple lookups by id pair a catalog member with a small push function through id_lookup,
 * while those with several keys or fallbacks do the work by hand inside read_catalog. The push
 * functions leave their results on top of the Lua stack, which the nested barber tables rely on.
 * The register functions at the end are the way in, and must run before scripts call these names.
 */
#include "skv/lua/callbacks/game_data_callbacks.h"

#include <algorithm>

#include "callbacks/catalog_callback_support.h"
#include "skv/casc/catalog_globals.h"
#include "skv/casc/game_catalog_lookups.h"
#include "skv/lua/callbacks/binding_callbacks.h"

namespace skv::lua {

using namespace catalog_support;

namespace {

// ---- Items, spells and currencies ----

int push_item(lua_State* L, std::uint32_t id, const ItemInfo& item, const Db2GameCatalog& catalog) {
    // ItemInfo lacks the last four fields, so they come from separate catalog containers keyed by
    // the same item id. The 16 is the 12 plain fields, the three flags and the optional crafting
    // quality; it only presizes the table, so a new field should raise it but still works if it
    // does not.
    lua_createtable(L, 0, 16);
    set_text(L, "name", item.name);
    set_number(L, "quality", item.quality);
    set_number(L, "itemLevel", item.item_level);
    set_number(L, "requiredLevel", item.required_level);
    set_number(L, "icon", item.icon);
    set_number(L, "classID", item.class_id);
    set_number(L, "subclassID", item.subclass_id);
    set_number(L, "inventoryType", item.inventory_type);
    set_number(L, "stackCount", item.stack_count);
    set_number(L, "sellPrice", item.sell_price);
    set_number(L, "bindType", item.bind_type);
    set_number(L, "expansionID", item.expansion_id);
    set_bool(L, "azeriteEmpowered", catalog.azerite_empowered_items.count(id) != 0);
    set_bool(L, "conduit", catalog.conduit_items.count(id) != 0);
    set_bool(L, "reagentQuality", catalog.reagent_quality_items.count(id) != 0);
    // An item without an entry gets no craftingQuality key, so Lua reads nil there rather than a
    // tier of 0.
    auto quality = catalog.item_crafting_qualities.find(id);
    if (quality != catalog.item_crafting_qualities.end()) set_number(L, "craftingQuality", quality->second);
    return 1;
}

// The id and catalog parameters are unnamed because nothing here needs them; they stay in the
// signature so that the function has the same shape as the other push functions given to
// id_lookup.
int push_crafting_quality(lua_State* L, std::uint32_t, const CraftingQualityInfo& info, const Db2GameCatalog&) {
    lua_createtable(L, 0, 13);
    set_number(L, "quality", info.quality_tier);
    set_text(L, "icon", info.icon);
    set_text(L, "iconSmall", info.icon_small);
    set_text(L, "iconInventory", info.icon_inventory);
    set_text(L, "iconMixed", info.icon_mixed);
    set_text(L, "iconAppear", info.icon_appear);
    set_text(L, "iconDissolve", info.icon_dissolve);
    set_text(L, "barFill", info.bar_fill);
    set_text(L, "barBackground", info.bar_background);
    set_text(L, "barBackgroundCap", info.bar_background_cap);
    set_text(L, "barHighlight", info.bar_highlight);
    set_text(L, "iconChat", info.icon_chat);
    set_text(L, "iconQuestObjective", info.icon_quest_objective);
    return 1;
}

// The name arrives from the spell_names entry, and the rest is fetched by a second lookup with the
// same id. The two sources can differ in coverage, so the fields after spellID may be missing.
int push_spell_info(lua_State* L, std::uint32_t id, const std::string& name, const Db2GameCatalog& catalog) {
    lua_createtable(L, 0, 8);
    set_text(L, "name", name);
    set_number(L, "spellID", id);
    auto details = find_spell_info(catalog, id);
    // A spell with a name but no details still counts as found: the caller gets a table with just
    // name and spellID.
    if (!details) return 1;
    set_number(L, "icon", details->icon);
    // The test is for presence, not for a nonzero value, so an instant spell with a stored cast
    // time of 0 still gets castTime = 0, while an unknown cast time leaves the key out.
    if (details->cast_time) set_number(L, "castTime", *details->cast_time);
    // The four range keys are written together or not at all, so a script that finds one of them
    // can rely on the other three.
    if (details->range) {
        set_number(L, "enemyMinRange", details->range->enemy_range.first);
        set_number(L, "enemyMaxRange", details->range->enemy_range.second);
        set_number(L, "friendlyMinRange", details->range->friendly_range.first);
        set_number(L, "friendlyMaxRange", details->range->friendly_range.second);
    }
    return 1;
}

int push_flyout(lua_State* L, std::uint32_t, const SpellFlyoutInfo& flyout, const Db2GameCatalog&) {
    lua_createtable(L, 0, 4);
    set_text(L, "name", flyout.name);
    set_text(L, "description", flyout.description);
    set_number(L, "icon", flyout.icon);
    set_number_list(L, "spells", flyout.spells);
    return 1;
}

// The two flag words are tested separately, and the same bit value means different things in each:
// 0x1 marks a tradeable currency in the first and useTotalEarnedForMaxQty in the second.
int push_currency(lua_State* L, std::uint32_t id, const CurrencyTypeInfo& currency, const Db2GameCatalog&) {
    const std::uint32_t flags = currency.flags.first;
    const std::uint32_t flags2 = currency.flags.second;
    // Currencies flagged 0x8 store their quantities in hundredths.
    const std::uint32_t scale = (flags & 0x8) != 0 ? 100 : 1;
    lua_createtable(L, 0, 16);
    set_text(L, "name", currency.name);
    set_text(L, "description", currency.description);
    set_number(L, "currencyID", id);
    set_number(L, "iconFileID", currency.icon);
    // With bit 0x8 set, a stored maximum of 50000 is reported as 500; without it the scale is 1
    // and the value passes through. Both maximums need the same scale to stay comparable.
    set_number(L, "maxQuantity", currency.max_quantity / scale);
    set_number(L, "maxWeeklyQuantity", currency.max_weekly_quantity / scale);
    // Tests the stored amount rather than the scaled one, so the answer does not depend on the
    // division above.
    set_bool(L, "canEarnPerWeek", currency.max_weekly_quantity != 0);
    set_bool(L, "isTradeable", (flags & 0x1) != 0);
    set_number(L, "quality", currency.quality);
    set_bool(L, "useTotalEarnedForMaxQty", (flags2 & 0x1) != 0);
    set_bool(L, "isAccountWide", (flags & 0x1000000) != 0);
    set_bool(L, "isAccountTransferable", currency.transfer_percentage > 0);
    // The percentage is left out when it is not positive, in step with isAccountTransferable being
    // false.
    if (currency.transfer_percentage > 0) set_number(L, "transferPercentage", currency.transfer_percentage);
    set_number(L, "rechargingCycleDurationMS", currency.recharging_cycle_duration_ms);
    set_number(L, "rechargingAmountPerCycle", currency.recharging_amount_per_cycle);
    // One of three signs is enough: a world state for the maximum, bit 0x40000 in the first word,
    // or either of bits 0x40 and 0x80 in the second, since 0xC0 covers both.
    set_bool(L, "_serverMaximum",
             currency.max_quantity_world_state != 0 || (flags & 0x40000) != 0 || (flags2 & 0xC0) != 0);
    return 1;
}

// Returns two values, the class name and then the subclass name, and keeps that count on the paths
// that find nothing. Each is nil on its own account, so a known class with an unknown subclass
// gives a name followed by nil.
HostResult item_class_names(const CatalogStore& store, lua_State* L) {
    auto class_id = optional_integer_arg<std::int64_t>(L, 1);
    if (!class_id) return unexpected(std::move(class_id).error());
    auto subclass_id = optional_integer_arg<std::int64_t>(L, 2);
    if (!subclass_id) return unexpected(std::move(subclass_id).error());
    auto klass = as_i32(*class_id);
    auto subclass = as_i32(*subclass_id);
    // Without a class there is nothing to look up, as the subclass is only meaningful together
    // with its class, so the catalog is not read.
    if (!klass) return push_nils(L, 2);
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        std::optional<std::string_view> subclass_name;
        // The subclass lookup is skipped when no subclass was given, leaving the view empty so
        // that nil is pushed for it below.
        if (subclass) subclass_name = find_item_subclass_name(catalog, *klass, *subclass);
        auto class_name = find_item_class_name(catalog, *klass);
        if (class_name) push_text(L, *class_name);
        else lua_pushnil(L);
        if (subclass_name) push_text(L, *subclass_name);
        else lua_pushnil(L);
        return 2;
    });
}

// Subclasses are keyed by a (class, subclass) pair, so collecting those of one class means
// scanning the whole container. For keys (2, 7), (4, 1) and (2, 0), asking for class 2 gives the
// list 0, 7.
HostResult item_subclass_ids(const CatalogStore& store, lua_State* L) {
    auto class_id = optional_integer_arg<std::int64_t>(L, 1);
    if (!class_id) return unexpected(std::move(class_id).error());
    auto klass = as_i32(*class_id);
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        std::vector<std::int32_t> ids;
        // Without a usable class the list stays empty and the caller still receives a list rather
        // than nil, unlike the class name lookup above.
        if (klass) {
            for (const auto& [key, name] : catalog.item_subclasses) {
                if (key.first == *klass) ids.push_back(key.second);
            }
        }
        // Sorting gives scripts ascending ids whatever order the container iterates in.
        std::sort(ids.begin(), ids.end());
        push_number_list(L, ids);
        return 1;
    });
}

void register_items_and_spells(lua_State* L, const CatalogStore& store) {
    register_host_function(L, "__host_item_info", id_lookup(store, &Db2GameCatalog::items, IdKind::Int64, {}, push_item));
    register_host_function(L, "__host_crafting_quality",
                           id_lookup(store, &Db2GameCatalog::crafting_qualities, IdKind::Int64, {}, push_crafting_quality));
    register_host_function(
        L, "__host_spell_name",
        id_lookup(store, &Db2GameCatalog::spell_names, IdKind::Int64, {},
                  [](lua_State* L, std::uint32_t, const std::string& name, const Db2GameCatalog&) {
                      push_text(L, name);
                      return 1;
                  }));
    register_host_function(L, "__host_spell_flyout",
                           id_lookup(store, &Db2GameCatalog::spell_flyouts, IdKind::Int64, {1, 1}, push_flyout));
    register_host_function(L, "__host_currency_info",
                           id_lookup(store, &Db2GameCatalog::currencies, IdKind::Int64, {1, 1}, push_currency));
    // Looks up spell_names, the same member as __host_spell_name, and leaves push_spell_info to
    // add the details. A spell that has details but no name entry is therefore not found here.
    register_host_function(L, "__host_spell_info",
                           id_lookup(store, &Db2GameCatalog::spell_names, IdKind::Int64, {}, push_spell_info));
    register_host_function(L, "__host_has_spell_names", [store](lua_State* L) -> HostResult {
        // The shared catalog can be null, so it is tested before spell_names is touched. This
        // function then answers false, making no difference between no catalog and a catalog
        // without names.
        bool any = store.read([](const SharedGameCatalog& catalog) { return catalog && !catalog->spell_names.empty(); });
        lua_pushboolean(L, any ? 1 : 0);
        return 1;
    });
    // The lambda captures the store by value because it is called long after this function has
    // returned; capturing the reference parameter would tie it to the lifetime of the caller's
    // object.
    register_host_function(L, "__host_item_class_names", [store](lua_State* L) { return item_class_names(store, L); });
    register_host_function(L, "__host_item_subclass_ids", [store](lua_State* L) { return item_subclass_ids(store, L); });
}

// ---- Character customisation, battle pets, chat channels and atlas ----

HostResult race_base_language(const CatalogStore& store, lua_State* L) {
    // Race and faction together select the language, and the result is its number followed by its
    // name. When nothing matches, two nils keep the result count the same.
    auto race = string_arg(L, 1);
    if (!race) return unexpected(std::move(race).error());
    auto faction = string_arg(L, 2);
    if (!faction) return unexpected(std::move(faction).error());
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        auto language = find_race_base_language(catalog, *race, *faction);
        if (!language) return push_nils(L, 2);
        lua_pushnumber(L, language->first);
        push_text(L, language->second);
        return 2;
    });
}

void set_swatch(lua_State* L, const char* key, std::uint32_t color) {
    // Zero stands for no swatch, so the key is left out. A colour of exactly 0x000000 can
    // therefore not be shown as black, whereas 0xFF000000 is nonzero and does produce a table.
    if (color == 0) return;
    lua_createtable(L, 0, 3);
    // Red, green and blue sit in bits 16, 8 and 0 upwards. For 0x336699 the shifted values end in
    // the bytes 0x33, 0x66 and 0x99.
    set_number(L, "r", channel(color >> 16));
    set_number(L, "g", channel(color >> 8));
    set_number(L, "b", channel(color));
    set_top(L, key);
}

// Adds exactly one value to the stack, the option's table, which push_barber_category then appends
// to its array. The option_info pointer and the choice pointers are dereferenced without a check,
// so they must not be null.
void push_barber_option(lua_State* L, const BarberOption& entry) {
    const CustomizationOptionInfo& option = *entry.option_info;
    bool is_sound = false;
    lua_createtable(L, static_cast<int>(entry.kept_choices.size()), 0);
    int index = 0;
    // Walking the choices before the option's own table is made means is_sound is settled by the
    // time it is written.
    for (const CustomizationChoiceInfo* choice : entry.kept_choices) {
        lua_createtable(L, 0, 9);
        set_number(L, "id", choice->id);
        set_text(L, "name", choice->name);
        set_bool(L, "ineligibleChoice", false);
        set_bool(L, "isNew", false);
        set_swatch(L, "swatchColor1", choice->swatch_colors.first);
        set_swatch(L, "swatchColor2", choice->swatch_colors.second);
        // A single choice with a sound kit marks the whole option as a sound option; choices
        // without one get no soundKit key.
        if (choice->sound_kit != 0) {
            set_number(L, "soundKit", choice->sound_kit);
            is_sound = true;
        }
        set_bool(L, "isLocked", false);
        // The index is raised before use because Lua arrays start at 1. This also takes the
        // finished choice off the stack, leaving the array on top for the next round.
        append_top(L, ++index);
    }
    // The choices array is on top; the option's table is filled after it.
    lua_createtable(L, 0, 7);
    set_number(L, "id", option.id);
    set_text(L, "name", option.name);
    set_number(L, "orderIndex", option.order_index);
    set_number(L, "optionType", option.option_type);
    // The stack holds the choices array with the option's table above it. Pushing a copy of the
    // array puts a value on top for set_top to store in the option's table, which then is on top
    // again for the fields that follow.
    lua_pushvalue(L, -2);
    set_top(L, "choices");
    set_bool(L, "hasNewChoices", false);
    set_bool(L, "isSound", is_sound);
    // Drops the original array reference from beneath the option's table. The array lives on
    // through the choices key, and without this step the caller's append would find the wrong
    // value below the top.
    lua_remove(L, -2);
}

// Built the same way as an option: the child array first, then the category's table above it, with
// the array attached and its leftover reference removed. One value is left for the caller, and
// category_info must not be null.
void push_barber_category(lua_State* L, const BarberCategory& entry) {
    const CustomizationCategoryInfo& category = *entry.category_info;
    lua_createtable(L, static_cast<int>(entry.option_entries.size()), 0);
    int index = 0;
    for (const BarberOption& option : entry.option_entries) {
        push_barber_option(L, option);
        append_top(L, ++index);
    }
    lua_createtable(L, 0, 13);
    set_number(L, "id", category.id);
    set_number(L, "orderIndex", category.order_index);
    set_text(L, "name", category.name);
    set_text(L, "icon", category.icon.value_or(""));
    set_text(L, "selectedIcon", category.selected_icon.value_or(""));
    set_bool(L, "undressModel", category.undress_model);
    set_bool(L, "subcategory", category.subcategory);
    set_number(L, "cameraZoomLevel", category.camera_zoom_level);
    set_number(L, "cameraDistanceOffset", category.camera_distance_offset);
    // Only categories tied to a shapeshift form carry this key; scripts can test for nil instead
    // of comparing with 0.
    if (category.spell_shapeshift_form_id != 0) set_number(L, "spellShapeshiftFormID", category.spell_shapeshift_form_id);
    lua_pushvalue(L, -2);
    set_top(L, "options");
    set_bool(L, "hasNewChoices", false);
    set_bool(L, "needsNativeFormCategory", false);
    lua_remove(L, -2);
}

// Returns two values: the array of categories, or nil, and the number of hidden entries. The four
// arguments are checked in order, and the first bad one ends the call with its error before the
// catalog is read.
HostResult barber_customizations(const CatalogStore& store, lua_State* L) {
    auto race = string_arg(L, 1);
    if (!race) return unexpected(std::move(race).error());
    auto faction = string_arg(L, 2);
    if (!faction) return unexpected(std::move(faction).error());
    auto sex = integer_arg<std::uint8_t>(L, 3);
    if (!sex) return unexpected(std::move(sex).error());
    auto class_file = string_arg(L, 4);
    if (!class_file) return unexpected(std::move(class_file).error());
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        const ChrClassInfo* klass = find_class_info(catalog, *class_file);
        // An unknown class is not a failure: the search goes on with class id 0. An unknown race,
        // in contrast, ends the call with nil and 0.
        const std::uint32_t class_id = klass != nullptr ? klass->id : 0;
        auto race_id = find_race_id(catalog, *race, *faction);
        if (!race_id) {
            lua_pushnil(L);
            lua_pushnumber(L, 0);
            return 2;
        }
        auto found = find_barber_customizations(catalog, *race_id, *sex, class_id);
        // A result without categories is reported just like no result, with a count of 0 rather
        // than its hidden_count, so a nonzero count comes only with a table.
        if (!found || found->category_entries.empty()) {
            lua_pushnil(L);
            lua_pushnumber(L, 0);
            return 2;
        }
        lua_createtable(L, static_cast<int>(found->category_entries.size()), 0);
        int index = 0;
        for (const BarberCategory& category : found->category_entries) {
            push_barber_category(L, category);
            append_top(L, ++index);
        }
        lua_pushnumber(L, static_cast<double>(found->hidden_count));
        return 2;
    });
}

// Gives one table for a known atlas name and a single nil for an unknown one. The file number and
// texture coordinates travel together, so a script can draw the region from this one result.
HostResult atlas_info(const CatalogStore& store, lua_State* L) {
    auto name = string_arg(L, 1);
    if (!name) return unexpected(std::move(name).error());
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        const AtlasInfo* atlas = find_atlas_info(catalog, *name);
        if (!atlas) return push_nils(L, 1);
        lua_createtable(L, 0, 9);
        set_number(L, "width", atlas->width);
        set_number(L, "height", atlas->height);
        set_number(L, "leftTexCoord", atlas->left_tex_coord);
        set_number(L, "rightTexCoord", atlas->right_tex_coord);
        set_number(L, "topTexCoord", atlas->top_tex_coord);
        set_number(L, "bottomTexCoord", atlas->bottom_tex_coord);
        set_bool(L, "tilesHorizontally", atlas->tiles_horizontally);
        set_bool(L, "tilesVertically", atlas->tiles_vertically);
        set_number(L, "file", atlas->file);
        return 1;
    });
}

void register_customisation_pets_atlas(lua_State* L, const CatalogStore& store) {
    register_host_function(L, "__host_race_base_language", [store](lua_State* L) { return race_base_language(store, L); });
    register_host_function(L, "__host_barber_customizations",
                           [store](lua_State* L) { return barber_customizations(store, L); });
    register_host_function(
        L, "__host_chat_channel_shortcut",
        id_lookup(store, &Db2GameCatalog::chat_channel_shortcuts, IdKind::OptionalInt64, {},
                  [](lua_State* L, std::uint32_t, const std::string& text, const Db2GameCatalog&) {
                      push_text(L, text);
                      return 1;
                  }));
    register_host_function(L, "__host_battle_pet_states", [store](lua_State* L) -> HostResult {
        return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
            // Lets a script tell missing data (nil) from a filled table; an empty table is not
            // returned.
            if (catalog.battle_pet_states.empty()) return push_nils(L, 1);
            lua_createtable(L, 0, static_cast<int>(catalog.battle_pet_states.size()));
            for (const auto& [id, name] : catalog.battle_pet_states) {
                // The table maps name to id, the reverse of the catalog's order, so the name is
                // pushed first as the key. Should two ids share a name, the one visited last wins.
                push_text(L, name);
                lua_pushnumber(L, id);
                // With key and value pushed, the table is at index -3. The call pops both, so the
                // table is on top again for the next pair.
                lua_rawset(L, -3);
            }
            return 1;
        });
    });
    register_host_function(
        L, "__host_battle_pet_model_scenes",
        id_lookup(store, &Db2GameCatalog::battle_pet_model_scenes, IdKind::OptionalInt64, {2, 2},
                  [](lua_State* L, std::uint32_t, const std::pair<std::uint32_t, std::uint32_t>& scenes,
                     const Db2GameCatalog&) {
                      // The pair is returned as two separate Lua results, not as a table.
                      lua_pushnumber(L, scenes.first);
                      lua_pushnumber(L, scenes.second);
                      return 2;
                  }));
    register_host_function(
        L, "__host_battle_pet_species_abilities",
        id_lookup(store, &Db2GameCatalog::battle_pet_species_abilities, IdKind::OptionalInt64, {2, 2},
                  [](lua_State* L, std::uint32_t, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& list,
                     const Db2GameCatalog&) {
                      // Splits the list of pairs into two parallel arrays, so position n in one
                      // belongs to position n in the other. The pairs (10, 1) and (20, 5) become
                      // {10, 20} and {1, 5}, and an empty list gives two empty tables.
                      const int count = static_cast<int>(list.size());
                      lua_createtable(L, count, 0);
                      for (int i = 0; i < count; ++i) {
                          lua_pushnumber(L, list[i].first);
                          lua_rawseti(L, -2, i + 1);
                      }
                      // The first array stays on the stack below this one, which makes it the
                      // first result and this the second.
                      lua_createtable(L, count, 0);
                      for (int i = 0; i < count; ++i) {
                          lua_pushnumber(L, list[i].second);
                          lua_rawseti(L, -2, i + 1);
                      }
                      return 2;
                  }));
    register_host_function(
        L, "__host_battle_pet_ability",
        id_lookup(store, &Db2GameCatalog::battle_pet_abilities, IdKind::OptionalInt64, {0, 1},
                  [](lua_State* L, std::uint32_t, const BattlePetAbilityInfo& ability, const Db2GameCatalog&) {
                      // The order of the pushes is the order of the results: name, icon, then pet
                      // type. A catalog type of 0 reaches the script as 1.
                      push_text(L, ability.name);
                      lua_pushnumber(L, ability.icon);
                      // The catalog counts pet types from 0, the game's API from 1.
                      lua_pushnumber(L, static_cast<double>(ability.pet_type) + 1);
                      return 3;
                  }));
    register_host_function(L, "__host_atlas_info", [store](lua_State* L) { return atlas_info(store, L); });
}

}  // namespace

// Passes on only the catalog store, as none of the functions in this group reads another one.
void register_item_spell_callbacks(lua_State* L, const WorldStores& stores) {
    register_items_and_spells(L, stores.game_catalog);
}

void register_character_data_callbacks(lua_State* L, const WorldStores& stores) {
    register_customisation_pets_atlas(L, stores.game_catalog);
}

// Sets up the full collection in one call: the two groups defined above, then the class, scene
// decor, map, journal, achievement and binding groups, which receive the whole WorldStores. A new
// group has to be added here to be part of that call.
void register_game_data_callbacks(lua_State* L, const WorldStores& stores) {
    register_item_spell_callbacks(L, stores);
    register_character_data_callbacks(L, stores);
    register_class_callbacks(L, stores);
    register_scene_decor_callbacks(L, stores);
    register_map_callbacks(L, stores);
    register_journal_callbacks(L, stores);
    register_achievement_callbacks(L, stores);
    register_binding_callbacks(L, stores);
}

}  // namespace skv::lua
