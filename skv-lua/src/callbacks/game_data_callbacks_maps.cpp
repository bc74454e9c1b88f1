// UI maps and what the world map draws on them: records, children, art and
// tiles, map groups, boss pins, explored-area overlays, the highlight under
// a point, dungeon entrances and fog of war.

#include <algorithm>

#include "callbacks/catalog_callback_support.h"
#include "skv/casc/game_catalog_lookups.h"

namespace skv::lua {

using namespace catalog_support;

namespace {

// Leaves one new table on the stack and returns nothing. Both the single-map lookup and the child
// list use it, so a map has the same fields in either answer.
void push_map_info(lua_State* L, const UiMapInfo& map) {
    lua_createtable(L, 0, 5);
    set_number(L, "mapID", map.id);
    set_text(L, "name", map.name);
    set_number(L, "mapType", map.map_type);
    set_number(L, "parentMapID", map.parent_id);
    set_number(L, "flags", map.flags);
}

// A map ID whose absence means map 0.
Result<std::uint32_t, std::string> map_arg(lua_State* L, int index) {
    // An argument error is passed on as it is; only a missing value turns into 0. Callbacks that
    // must tell an absent map from map 0 read the argument themselves instead.
    auto id = optional_integer_arg<std::uint32_t>(L, index);
    if (!id) return unexpected(std::move(id).error());
    return id->value_or(0);
}

HostResult ui_map_children(const CatalogStore& store, lua_State* L) {
    auto map_id = map_arg(L, 1);
    if (!map_id) return unexpected(std::move(map_id).error());
    // The type stays optional because 0 is also a possible number. The search gets both a flag for
    // whether a type was given and the value, so a missing type is not mistaken for type 0.
    auto map_type = optional_integer_arg<std::int32_t>(L, 2);
    if (!map_type) return unexpected(std::move(map_type).error());
    // lua_toboolean takes nil and a missing argument as false and any other value except false as
    // true, including the number 0.
    const bool all_descendants = lua_toboolean(L, 3) != 0;
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        // The walk visits each map once, so parent links that form a cycle
        // in the install's data cannot keep it going.
        auto children = find_ui_map_children(catalog, *map_id, map_type->has_value(), map_type->value_or(0),
                                             all_descendants);
        // The search returns pointers to catalog rows, so the tables are filled in while the
        // catalog is still open. The children keep the order in which the search returned them.
        lua_createtable(L, static_cast<int>(children.size()), 0);
        int index = 0;
        for (const UiMapInfo* child : children) {
            push_map_info(L, *child);
            append_top(L, ++index);
        }
        return 1;
    });
}

// Here the pusher needs the key and the catalog, since the map row holds only an art ID and the
// art itself has to be looked up.
int push_map_art(lua_State* L, std::uint32_t map_id, const UiMapInfo& map, const Db2GameCatalog& catalog) {
    lua_createtable(L, 0, 5);
    set_optional_text(L, "background", map.background_atlas);
    set_number(L, "helpText", map.help_text_position);
    set_number(L, "zoneText", map.zone_text_position);
    const UiMapArtInfo* art = find_ui_map_art(catalog, map_id);
    // A map without art still gives a table, with the text positions and any background, but
    // without the keys artID and layers.
    if (!art) return 1;
    // Dereferencing the optional relies on the lookup above: art can be found for a map only
    // through its art ID, so this line must stay behind the early return.
    set_number(L, "artID", *map.map_art_id);
    lua_createtable(L, static_cast<int>(art->layers.size()), 0);
    int index = 0;
    for (const UiMapArtLayer& layer : art->layers) {
        lua_createtable(L, 0, 7);
        set_number(L, "layerWidth", layer.layer_width);
        set_number(L, "layerHeight", layer.layer_height);
        set_number(L, "tileWidth", layer.tile_width);
        set_number(L, "tileHeight", layer.tile_height);
        set_number(L, "minScale", layer.min_scale);
        set_number(L, "maxScale", layer.max_scale);
        set_number(L, "additionalZoomSteps", layer.additional_zoom_steps);
        append_top(L, ++index);
    }
    // Attaches the finished layer array to the map table below it. This has to follow the loop,
    // once the last layer has been appended and the array is back on top.
    set_top(L, "layers");
    return 1;
}

HostResult ui_map_art_textures(const CatalogStore& store, lua_State* L) {
    // The map stays optional here, so an absent one skips the art lookup altogether and is not
    // treated as map 0.
    auto map_id = optional_integer_arg<std::uint32_t>(L, 1);
    if (!map_id) return unexpected(std::move(map_id).error());
    // Callers count layers from 1 and the tiles from 0, so 3 becomes 2 and 1 becomes 0. The value
    // 0 is handled apart because subtracting 1 from an unsigned 0 would wrap to 4294967295.
    auto layer_index = optional_integer_arg<std::uint32_t>(L, 2);
    if (!layer_index) return unexpected(std::move(layer_index).error());
    // Counted from 1 by the caller; 0 and absent also mean the first layer.
    const std::uint32_t layer = layer_index->value_or(0) == 0 ? 0 : **layer_index - 1;
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        std::vector<std::uint32_t> files;
        if (*map_id) {
            if (const UiMapArtInfo* art = find_ui_map_art(catalog, **map_id)) {
                for (const UiMapArtTile& tile : art->tiles) {
                    // Element 0 of a tile is its layer and element 3 its file. The files keep the
                    // stored order of the tiles, which the list passes on without any row or
                    // column, so sorting or removing duplicates would lose their placement.
                    if (std::get<0>(tile) == layer) files.push_back(std::get<3>(tile));
                }
            }
        }
        // An absent map, a map without art and a layer without tiles all give the same empty list.
        push_number_list(L, files);
        return 1;
    });
}

HostResult ui_map_group_members(const CatalogStore& store, lua_State* L) {
    auto group_id = optional_integer_arg<std::uint32_t>(L, 1);
    if (!group_id) return unexpected(std::move(group_id).error());
    // Nothing can be found without a group ID, so this returns before the catalog is opened.
    if (!*group_id) return push_nils(L, 1);
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        auto members = find_ui_map_group_members(catalog, **group_id);
        // A group without members is reported as nil and not as an empty table, the same answer as
        // for an absent group ID.
        if (members.empty()) return push_nils(L, 1);
        lua_createtable(L, static_cast<int>(members.size()), 0);
        int index = 0;
        for (const UiMapGroupMemberInfo* member : members) {
            lua_createtable(L, 0, 3);
            set_number(L, "mapID", member->map_id);
            set_number(L, "relativeHeightIndex", member->relative_height_index);
            set_text(L, "name", member->name);
            append_top(L, ++index);
        }
        return 1;
    });
}

// Returns the boss pins of one map and, as a second result, how many more the map has that were
// held back.
HostResult ui_map_encounters(const CatalogStore& store, lua_State* L) {
    auto map_id = map_arg(L, 1);
    if (!map_id) return unexpected(std::move(map_id).error());
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        std::vector<const JournalEncounterInfo*> pins;
        std::uint32_t left_out = 0;
        // Map 0 stands for no map. Without the test it would collect the encounters whose
        // ui_map_id is 0.
        if (*map_id != 0) {
            for (const auto& [id, encounter] : catalog.journal_encounters) {
                if (encounter.ui_map_id != *map_id) continue;
                // A pin with a display condition is counted but not shown, since the condition is
                // not evaluated here. Three encounters on a map, one of them conditional, give two
                // pins and a count of 1.
                if (encounter.map_display_condition_id != 0) ++left_out;
                else pins.push_back(&encounter);
            }
        }
        // Sorting by encounter ID gives the pins a fixed order, independent of the container's
        // iteration.
        std::sort(pins.begin(), pins.end(), [](auto* a, auto* b) { return a->id < b->id; });
        lua_createtable(L, static_cast<int>(pins.size()), 0);
        int index = 0;
        for (const JournalEncounterInfo* pin : pins) {
            lua_createtable(L, 0, 3);
            set_number(L, "encounterID", pin->id);
            set_number(L, "mapX", pin->map_position.first);
            set_number(L, "mapY", pin->map_position.second);
            append_top(L, ++index);
        }
        lua_pushnumber(L, left_out);
        return 2;
    });
}

HostResult map_overlays(const CatalogStore& store, lua_State* L) {
    auto map_id = map_arg(L, 1);
    if (!map_id) return unexpected(std::move(map_id).error());
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        // The pointer stays null if the map is unknown, if it has no art or if its art has no
        // overlays. All three cases end below as an empty table and a count of 0.
        const std::vector<WorldMapOverlayInfo>* overlays = nullptr;
        auto map = catalog.ui_maps.find(*map_id);
        if (map != catalog.ui_maps.end() && map->second.map_art_id) {
            // Overlays are keyed by art ID and not by map ID, so maps that share an art share its
            // overlays too.
            auto found = catalog.world_map_overlays.find(*map->second.map_art_id);
            if (found != catalog.world_map_overlays.end()) overlays = &found->second;
        }
        // The table is created without a size because the number of entries is known only after
        // the conditional ones have been skipped.
        lua_newtable(L);
        int index = 0;
        std::uint32_t left_out = 0;
        if (overlays) {
            for (const WorldMapOverlayInfo& overlay : *overlays) {
                // An overlay tied to a player condition is left out and counted, as with the boss
                // pins. The index does not advance for it, so the Lua array has no holes.
                if (overlay.player_condition != 0) {
                    ++left_out;
                    continue;
                }
                lua_createtable(L, 0, 8);
                set_number(L, "textureWidth", overlay.texture_width);
                set_number(L, "textureHeight", overlay.texture_height);
                set_number(L, "offsetX", overlay.offset_x);
                set_number(L, "offsetY", overlay.offset_y);
                // Bit 0 and bit 1 are tested separately: flags of 2 set only isDrawOnTopLayer, 3
                // sets both. Other bits are not passed on.
                set_bool(L, "isShownByMouseOver", (overlay.flags & 0x1) != 0);
                set_bool(L, "isDrawOnTopLayer", (overlay.flags & 0x2) != 0);
                set_number_list(L, "fileDataIDs", overlay.file_data_ids);
                // The hit rectangle is a table of its own inside the overlay. It must be attached
                // before append_top, which expects the overlay table on top.
                lua_createtable(L, 0, 4);
                set_number(L, "top", overlay.hit_top);
                set_number(L, "bottom", overlay.hit_bottom);
                set_number(L, "left", overlay.hit_left);
                set_number(L, "right", overlay.hit_right);
                set_top(L, "hitRect");
                append_top(L, ++index);
            }
        }
        lua_pushnumber(L, left_out);
        return 2;
    });
}

// A coordinate: a number narrowed to single precision; absent means -1.
Result<float, std::string> coordinate_arg(lua_State* L, int index) {
    // Absence is tested first, so a missing coordinate becomes -1 and only a value that is present
    // goes through the float conversion.
    if (is_nil_or_none(L, index)) return -1.0f;
    return float_arg(L, index);
}

HostResult map_highlight_at(const CatalogStore& store, lua_State* L) {
    // The arguments are checked in order, so when several are bad the error is about the first of
    // them.
    auto map_id = map_arg(L, 1);
    if (!map_id) return unexpected(std::move(map_id).error());
    auto x = coordinate_arg(L, 2);
    if (!x) return unexpected(std::move(x).error());
    auto y = coordinate_arg(L, 3);
    if (!y) return unexpected(std::move(y).error());
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        // The lookup object is local to the callback, and the reference taken from it below is
        // used only while it exists.
        MapHighlightLookup lookup = find_map_highlight(catalog, *map_id, *x, *y);
        if (lookup.highlight) {
            const MapHighlight& highlight = *lookup.highlight;
            lua_createtable(L, 0, 6);
            set_number(L, "file", highlight.file);
            set_optional_text(L, "atlas", highlight.atlas);
            set_number(L, "left", highlight.left);
            set_number(L, "top", highlight.top);
            set_number(L, "width", highlight.width);
            set_number(L, "height", highlight.height);
        } else {
            // The nil holds the first position, so the boolean is the second result whether or not
            // a highlight was found.
            lua_pushnil(L);
        }
        // Pushed in both cases, so a caller can tell a point with nothing under it from one where
        // a highlight exists but is hidden.
        lua_pushboolean(L, lookup.has_hidden_highlight ? 1 : 0);
        return 2;
    });
}

HostResult dungeon_entrances(const CatalogStore& store, lua_State* L) {
    auto map_id = map_arg(L, 1);
    if (!map_id) return unexpected(std::move(map_id).error());
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        auto found = catalog.dungeon_entrances.find(*map_id);
        // A map without entrances gives count 0 and an empty array, and `found->second` is then
        // left alone.
        const int count = found == catalog.dungeon_entrances.end() ? 0 : static_cast<int>(found->second.size());
        lua_createtable(L, count, 0);
        for (int i = 0; i < count; ++i) {
            const DungeonEntranceInfo& entrance = found->second[static_cast<std::size_t>(i)];
            // An entrance stores only the ID of its journal instance. Name, description and raid
            // flag come from the instance table, joined here.
            auto instance = catalog.journal_instances.find(entrance.journal_instance_id);
            const bool known = instance != catalog.journal_instances.end();
            lua_createtable(L, 0, 7);
            set_number(L, "journalInstanceID", entrance.journal_instance_id);
            set_number(L, "x", entrance.position.first);
            set_number(L, "y", entrance.position.second);
            set_number(L, "faction", entrance.faction);
            // An entrance whose instance is missing from the journal is still listed, with empty
            // texts, so its position is not lost. Both branches produce a string_view, which
            // avoids copying the text.
            set_text(L, "name", known ? instance->second.name : std::string_view());
            set_text(L, "description", known ? instance->second.description : std::string_view());
            // `known` must come first: the short circuit keeps the end iterator from being
            // dereferenced.
            set_bool(L, "isRaid", known && instance->second.is_raid);
            append_top(L, i + 1);
        }
        // The number of entrances without a place on this map is kept in a separate table, so it
        // can be above 0 even when the array is empty. No entry means 0.
        auto unplaced = catalog.dungeon_entrances_unplaced.find(*map_id);
        lua_pushnumber(L, unplaced == catalog.dungeon_entrances_unplaced.end() ? 0 : unplaced->second);
        return 2;
    });
}

HostResult map_fog(const CatalogStore& store, lua_State* L) {
    auto map_id = map_arg(L, 1);
    if (!map_id) return unexpected(std::move(map_id).error());
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        // The first fog without a condition wins, while conditional ones only set the flag. Rows 5
        // (conditional), 8 and 9 for one map give 8 and true.
        std::optional<std::uint32_t> usable;
        bool conditional = false;
        // The loop runs to the end even after a usable fog is found, because a conditional row may
        // come later and the flag has to cover it.
        for (const UiMapFogInfo& fog : catalog.ui_map_fogs) {
            if (fog.ui_map_id != *map_id) continue;
            if (fog.player_condition != 0) conditional = true;
            else if (!usable) usable = fog.id;
        }
        // Nil together with true means that the map has fog, but each of its rows depends on a
        // player condition.
        if (usable) lua_pushnumber(L, *usable);
        else lua_pushnil(L);
        lua_pushboolean(L, conditional ? 1 : 0);
        return 2;
    });
}

// Looks up a fog by its own ID, the kind of number map_fog returns first, and not by map.
HostResult map_fog_info(const CatalogStore& store, lua_State* L) {
    auto fog_id = optional_integer_arg<std::uint32_t>(L, 1);
    if (!fog_id) return unexpected(std::move(fog_id).error());
    if (!*fog_id) return push_nils(L, 1);
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        for (const UiMapFogInfo& fog : catalog.ui_map_fogs) {
            // The player condition is not looked at here, so a conditional fog can be read as well
            // if its ID is known.
            if (fog.id != **fog_id) continue;
            lua_createtable(L, 0, 4);
            set_number(L, "fogOfWarID", fog.id);
            set_text(L, "backgroundAtlas", fog.background_atlas);
            set_text(L, "maskAtlas", fog.mask_atlas);
            set_number(L, "maskScalar", fog.mask_scalar);
            return 1;
        }
        return push_nils(L, 1);
    });
}

}  // namespace

void register_map_callbacks(lua_State* L, const WorldStores& stores) {
    const CatalogStore& store = stores.game_catalog;
    // push_map_info returns nothing, while a pusher for id_lookup has to return its number of
    // results, so a small lambda adapts it.
    register_host_function(L, "__host_ui_map",
                           id_lookup(store, &Db2GameCatalog::ui_maps, IdKind::OptionalU32, {},
                                     [](lua_State* L, std::uint32_t, const UiMapInfo& map, const Db2GameCatalog&) {
                                         push_map_info(L, map);
                                         return 1;
                                     }));
    register_host_function(L, "__host_ui_map_children", [store](lua_State* L) { return ui_map_children(store, L); });
    // Reads the same table as __host_ui_map; only the pusher differs, so both take the same kind
    // of map ID.
    register_host_function(L, "__host_ui_map_art",
                           id_lookup(store, &Db2GameCatalog::ui_maps, IdKind::OptionalU32, {}, push_map_art));
    register_host_function(L, "__host_ui_map_art_textures",
                           [store](lua_State* L) { return ui_map_art_textures(store, L); });
    // Uses the store directly instead of read_catalog. Only a number is copied out of the read,
    // and the Lua push happens after it, with nothing still pointing into the catalog.
    register_host_function(L, "__host_fallback_world_map", [store](lua_State* L) -> HostResult {
        auto id = store.read([](const SharedGameCatalog& catalog) -> std::optional<std::uint32_t> {
            // The shared catalog can be empty, so it is tested before being dereferenced. The
            // caller gets nil both then and when no fallback map is found.
            if (!catalog) return std::nullopt;
            return find_fallback_world_map(*catalog);
        });
        if (id) lua_pushnumber(L, *id);
        else lua_pushnil(L);
        return 1;
    });
    register_host_function(L, "__host_ui_map_group", [store](lua_State* L) -> HostResult {
        auto map_id = optional_integer_arg<std::uint32_t>(L, 1);
        if (!map_id) return unexpected(std::move(map_id).error());
        // A missing map ends the call before the store is read.
        if (!*map_id) return push_nils(L, 1);
        // `**map_id` in this lambda is valid because both layers were checked above: the argument
        // error first, then the absence.
        auto group = store.read([&](const SharedGameCatalog& catalog) -> std::optional<std::uint32_t> {
            if (!catalog) return std::nullopt;
            return find_ui_map_group(*catalog, **map_id);
        });
        // The group ID pushed here is what __host_ui_map_group_members takes as its argument, so
        // the two calls can be chained. Nil passed along gives nil again.
        if (group) lua_pushnumber(L, *group);
        else lua_pushnil(L);
        return 1;
    });
    register_host_function(L, "__host_ui_map_group_members",
                           [store](lua_State* L) { return ui_map_group_members(store, L); });
    register_host_function(L, "__host_ui_map_encounters", [store](lua_State* L) { return ui_map_encounters(store, L); });
    register_host_function(L, "__host_map_overlays", [store](lua_State* L) { return map_overlays(store, L); });
    register_host_function(L, "__host_map_highlight_at", [store](lua_State* L) { return map_highlight_at(store, L); });
    register_host_function(L, "__host_dungeon_entrances", [store](lua_State* L) { return dungeon_entrances(store, L); });
    register_host_function(L, "__host_map_fog", [store](lua_State* L) { return map_fog(store, L); });
    register_host_function(L, "__host_map_fog_info", [store](lua_State* L) { return map_fog_info(store, L); });
}

}  // namespace skv::lua
