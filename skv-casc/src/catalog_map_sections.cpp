// The catalog sections of the world map: UI maps and their art, map groups,
// overlays, links, dungeon entrances and fog of war.

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "catalog_sections.h"

namespace skv::catalog {

// Fills ui_maps and ui_map_arts. It has to run before build_dungeon_entrances, which looks up each
// map's type in ui_maps.
SectionResult build_maps(BuildContext& context) {
    const Db2Table maps = SKV_TRY(context.open(
        "UiMap", {"ID", "Name_lang", "ParentUiMapID", "Flags", "System", "Type", "BkgAtlasID", "HelpTextPosition",
                  "MapArtZoneTextPosition"}));
    // The atlas table comes as a pointer from the context and is used by reference, so the
    // sections that need it don't each hold a copy.
    const Db2Table& elements = *SKV_TRY(context.atlas_elements());
    const Db2Table map_arts_of_maps = SKV_TRY(context.open("UiMapXMapArt", {"ID", "PhaseID", "UiMapArtID", "UiMapID"}));
    const Db2Table arts =
        SKV_TRY(context.open("UiMapArt", {"ID", "UiMapArtStyleID", "HighlightFileDataID", "HighlightAtlasID"}));
    const Db2Table layers = SKV_TRY(context.open(
        "UiMapArtStyleLayer", {"ID", "LayerIndex", "LayerWidth", "LayerHeight", "TileWidth", "TileHeight", "MinScale",
                               "MaxScale", "AdditionalZoomSteps", "UiMapArtStyleID"}));
    const Db2Table tiles = SKV_TRY(context.open(
        "UiMapArtTile", {"ID", "RowIndex", "ColIndex", "LayerIndex", "FileDataID", "UiMapArtID"}));
    context.count_encrypted({&maps, &elements, &map_arts_of_maps, &arts, &layers, &tiles});
    Db2GameCatalog& catalog = context.catalog;

    std::unordered_map<std::uint32_t, std::uint32_t> art_of_map;
    for (const auto& [id, row] : map_arts_of_maps.rows) {
        // Only rows with a non-zero phase are skipped; a row without a phase value counts the same
        // as phase 0.
        if (const auto phase = db2_row_int(map_arts_of_maps, id, "PhaseID"); phase && *phase != 0) continue;
        // try_emplace keeps the first art found for a map: if the rows for map 5 name art 10 and
        // then art 11, the map keeps 10. With operator[] the last row would win.
        art_of_map.try_emplace(clamped(map_arts_of_maps, id, "UiMapID"), clamped(map_arts_of_maps, id, "UiMapArtID"));
    }

    for (const auto& [id, row] : maps.rows) {
        UiMapInfo info;
        info.id = id;
        info.name = text(maps, id, "Name_lang");
        info.map_type = low32_signed(maps, id, "Type");
        info.parent_id = clamped(maps, id, "ParentUiMapID");
        info.flags = low32(maps, id, "Flags");
        info.system = low32_signed(maps, id, "System");
        // A map with no art outside a phase keeps the default map_art_id.
        if (const auto art = art_of_map.find(id); art != art_of_map.end()) info.map_art_id = art->second;
        info.background_atlas = atlas_element_name(elements, clamped(maps, id, "BkgAtlasID"));
        info.help_text_position = low32_signed(maps, id, "HelpTextPosition");
        info.zone_text_position = low32_signed(maps, id, "MapArtZoneTextPosition");
        catalog.ui_maps.insert_or_assign(id, std::move(info));
    }

    // Layers belong to a style, not to an art, so they are grouped by style first and handed to
    // the arts below.
    std::unordered_map<std::uint32_t, std::vector<UiMapArtLayer>> style_layers;
    for (const auto& [id, row] : layers.rows) {
        UiMapArtLayer layer;
        layer.layer_index = clamped(layers, id, "LayerIndex");
        layer.layer_width = clamped(layers, id, "LayerWidth");
        layer.layer_height = clamped(layers, id, "LayerHeight");
        layer.tile_width = clamped(layers, id, "TileWidth");
        layer.tile_height = clamped(layers, id, "TileHeight");
        layer.min_scale = float_cell(layers, id, "MinScale");
        layer.max_scale = float_cell(layers, id, "MaxScale");
        layer.additional_zoom_steps = low32_signed(layers, id, "AdditionalZoomSteps");
        style_layers[clamped(layers, id, "UiMapArtStyleID")].push_back(layer);
    }
    for (auto& [style, list] : style_layers) {
        // The stable sort keeps layers with equal indexes in row order, which makes the result
        // repeatable although only one field is compared.
        std::stable_sort(list.begin(), list.end(), [](const UiMapArtLayer& a, const UiMapArtLayer& b) {
            return a.layer_index < b.layer_index;
        });
    }

    for (const auto& [id, row] : arts.rows) {
        UiMapArtInfo info;
        info.id = id;
        info.style_id = clamped(arts, id, "UiMapArtStyleID");
        // Copied, not moved, because several arts can use the same style.
        if (const auto found = style_layers.find(info.style_id); found != style_layers.end()) info.layers = found->second;
        info.highlight_file = clamped(arts, id, "HighlightFileDataID");
        info.highlight_atlas = atlas_element_name(elements, clamped(arts, id, "HighlightAtlasID"));
        catalog.ui_map_arts.insert_or_assign(id, std::move(info));
    }
    // Tiles are attached by looking up their art in the catalog, so this loop has to follow the
    // one that stores the arts.
    for (const auto& [id, row] : tiles.rows) {
        const auto art = catalog.ui_map_arts.find(clamped(tiles, id, "UiMapArtID"));
        // A tile of an unknown art is dropped; it must not create an art entry of its own.
        if (art == catalog.ui_map_arts.end()) continue;
        // The order layer, row, column, file is what lets the plain sort below arrange tiles layer
        // by layer and row by row: (0, 0, 3) comes before (0, 1, 0), and both before (1, 0, 0).
        art->second.tiles.emplace_back(clamped(tiles, id, "LayerIndex"), clamped(tiles, id, "RowIndex"),
                                       clamped(tiles, id, "ColIndex"), clamped(tiles, id, "FileDataID"));
    }
    for (auto& [id, art] : catalog.ui_map_arts) std::sort(art.tiles.begin(), art.tiles.end());
    return {};
}

SectionResult build_map_groups(BuildContext& context) {
    const Db2Table members = SKV_TRY(context.open(
        "UiMapGroupMember", {"ID", "Name_lang", "UiMapGroupID", "UiMapID", "FloorIndex", "RelativeHeightIndex"}));
    context.count_encrypted({&members});

    // The row ID is kept beside each member as the last sort key, since the member record has no
    // field for it.
    std::vector<std::pair<UiMapGroupMemberInfo, std::uint32_t>> list;
    for (const auto& [id, row] : members.rows) {
        UiMapGroupMemberInfo info;
        info.group_id = clamped(members, id, "UiMapGroupID");
        info.map_id = clamped(members, id, "UiMapID");
        info.floor_index = low32_signed(members, id, "FloorIndex");
        info.relative_height_index = low32_signed(members, id, "RelativeHeightIndex");
        info.name = text(members, id, "Name_lang");
        list.emplace_back(std::move(info), id);
    }
    // Orders by group, then floor, then row ID. Floors are signed: group 2 floor 0, group 1 floor
    // 3 and group 1 floor -1 come out as (1, -1), (1, 3), (2, 0).
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.group_id, a.first.floor_index, a.second) <
               std::tie(b.first.group_id, b.first.floor_index, b.second);
    });
    std::vector<UiMapGroupMemberInfo> out;
    out.reserve(list.size());
    // Moves the names out of the temporary pairs; their row IDs have done their work and are
    // dropped.
    for (auto& entry : list) out.push_back(std::move(entry.first));
    context.catalog.ui_map_groups = std::move(out);
    return {};
}

// Attaches each overlay's tile files and files the overlay under its art. Overlays are not checked
// against ui_map_arts, so the section doesn't depend on build_maps.
SectionResult build_map_overlays(BuildContext& context) {
    const Db2Table overlays = SKV_TRY(context.open(
        "WorldMapOverlay", {"ID", "UiMapArtID", "TextureWidth", "TextureHeight", "OffsetX", "OffsetY", "HitRectTop",
                            "HitRectBottom", "HitRectLeft", "HitRectRight", "PlayerConditionID", "Flags"}));
    const Db2Table tiles = SKV_TRY(context.open(
        "WorldMapOverlayTile", {"ID", "RowIndex", "ColIndex", "LayerIndex", "FileDataID", "WorldMapOverlayID"}));
    context.count_encrypted({&overlays, &tiles});

    using Tile = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::uint32_t>;  // layer, row, column, file
    std::unordered_map<std::uint32_t, std::vector<Tile>> tile_lists;
    for (const auto& [id, row] : tiles.rows) {
        tile_lists[clamped(tiles, id, "WorldMapOverlayID")].emplace_back(
            int64_or_zero(tiles, id, "LayerIndex"), int64_or_zero(tiles, id, "RowIndex"),
            int64_or_zero(tiles, id, "ColIndex"), clamped(tiles, id, "FileDataID"));
    }
    CatalogIdMap<std::vector<WorldMapOverlayInfo>> out;
    for (const auto& [id, row] : overlays.rows) {
        std::vector<Tile> list;
        // Takes the list out of the grouping, as each overlay is the sole owner of its tiles. An
        // overlay without tiles is still stored, with an empty file list.
        if (const auto found = tile_lists.find(id); found != tile_lists.end()) {
            list = std::move(found->second);
            tile_lists.erase(found);
        }
        // The sort matters because only the file IDs are kept: their position in file_data_ids is
        // all that remains of layer, row and column. Tiles at (0, 1, 0), (0, 0, 1) and (0, 0, 0)
        // are listed in the reverse of that order.
        std::sort(list.begin(), list.end());
        const std::int32_t art = low32_signed(overlays, id, "UiMapArtID");
        WorldMapOverlayInfo info;
        info.id = id;
        info.texture_width = low32_signed(overlays, id, "TextureWidth");
        info.texture_height = low32_signed(overlays, id, "TextureHeight");
        info.offset_x = low32_signed(overlays, id, "OffsetX");
        info.offset_y = low32_signed(overlays, id, "OffsetY");
        info.hit_top = low32_signed(overlays, id, "HitRectTop");
        info.hit_bottom = low32_signed(overlays, id, "HitRectBottom");
        info.hit_left = low32_signed(overlays, id, "HitRectLeft");
        info.hit_right = low32_signed(overlays, id, "HitRectRight");
        info.player_condition = low32_signed(overlays, id, "PlayerConditionID");
        info.flags = low32(overlays, id, "Flags");
        for (const Tile& tile : list) info.file_data_ids.push_back(std::get<3>(tile));
        // Art IDs of 0 or below share the key 0: 12 stays 12, while -5 becomes 0. Casting a
        // negative ID directly would turn it into a huge key.
        out[art > 0 ? static_cast<std::uint32_t>(art) : 0u].push_back(std::move(info));
    }
    // Overlays arrive by ascending ID, so every art's list is already in ID order.
    context.catalog.world_map_overlays = std::move(out);
    return {};
}

SectionResult build_map_links(BuildContext& context) {
    const Db2Table links = SKV_TRY(context.open(
        "UiMapLink", {"ID", "UiMin", "UiMax", "ParentUiMapID", "OrderIndex", "ChildUiMapID", "PlayerConditionID",
                      "OverrideHighlightFdID", "OverrideHighlightAtlasID"}));
    const Db2Table& elements = *SKV_TRY(context.atlas_elements());
    context.count_encrypted({&links, &elements});

    std::vector<UiMapLinkInfo> out;
    for (const auto& [id, row] : links.rows) {
        UiMapLinkInfo info;
        info.id = id;
        info.parent_id = clamped(links, id, "ParentUiMapID");
        info.child_id = clamped(links, id, "ChildUiMapID");
        info.order = low32_signed(links, id, "OrderIndex");
        info.ui_min = float_pair(links, id, "UiMin", 2);
        info.ui_max = float_pair(links, id, "UiMax", 2);
        info.player_condition = low32_signed(links, id, "PlayerConditionID");
        info.override_file = clamped(links, id, "OverrideHighlightFdID");
        info.override_atlas = atlas_element_name(elements, clamped(links, id, "OverrideHighlightAtlasID"));
        out.push_back(std::move(info));
    }
    // Orders by parent map, then order index, then ID: (7, 2, ID 1), (7, 1, ID 9), (3, 5, ID 4)
    // gives the links 4, 9, 1. The ID settles ties, so the unstable sort still has one possible
    // result for distinct rows.
    std::sort(out.begin(), out.end(), [](const UiMapLinkInfo& a, const UiMapLinkInfo& b) {
        return std::tie(a.parent_id, a.order, a.id) < std::tie(b.parent_id, b.order, b.id);
    });
    context.catalog.ui_map_links = std::move(out);
    return {};
}

namespace {

// The entrance's area and its ancestors; a cycle in the parent links ends it.
std::vector<std::int64_t> area_chain(const Db2Table& areas, std::int64_t area) {
    // Starts with the area itself and climbs: with parents 30 to 20 to 10 to 0 the chain is {30,
    // 20, 10}. An area of 0 or below gives an empty chain.
    std::vector<std::int64_t> chain;
    while (area >= 1) {
        // Stops before an area is added twice, so 5 and 6 naming each other as parent gives {5, 6}
        // and not an endless loop.
        if (std::find(chain.begin(), chain.end(), area) != chain.end()) break;
        chain.push_back(area);
        // The cast to a row ID would cut off the high bits of a larger value and look up an
        // unrelated area, so such an area ends the chain. A missing parent does the same through
        // 0.
        area = area <= 0xFFFFFFFFll ? db2_row_int(areas, static_cast<std::uint32_t>(area), "ParentAreaID").value_or(0) : 0;
    }
    return chain;
}

// Either field is enough if it is non-zero; a missing value counts as zero.
// build_dungeon_entrances places no entrance through such an assignment.
bool is_wmo_assignment(const Db2Table& assignments, std::uint32_t id) {
    const auto doodad = db2_row_int(assignments, id, "WMODoodadPlacementID");
    if (doodad && *doodad != 0) return true;
    const auto group = db2_row_int(assignments, id, "WMOGroupID");
    return group && *group != 0;
}

}  // namespace

// Projects each entrance's game position onto the UI maps whose regions contain it, and counts per
// map the entrances that couldn't be placed. Needs ui_maps from build_maps: if that is empty,
// every region hit counts as unplaced and no entrance gets a position.
SectionResult build_dungeon_entrances(BuildContext& context) {
    const Db2Table entrances = SKV_TRY(context.open(
        "JournalInstanceEntrance", {"ID", "Position", "MapID", "AreaTableID", "Faction", "JournalInstanceID"}));
    const Db2Table assignments = SKV_TRY(context.open(
        "UiMapAssignment", {"ID", "UiMin", "UiMax", "Region", "UiMapID", "MapID", "AreaID", "WMODoodadPlacementID",
                            "WMOGroupID"}));
    const Db2Table areas = SKV_TRY(context.open("AreaTable", {"ID", "ParentAreaID"}));
    context.count_encrypted({&entrances, &assignments, &areas});
    Db2GameCatalog& catalog = context.catalog;

    // Assignments are indexed by game map, so an entrance is tested only against regions of its
    // own map. A missing map ID becomes -1 on both sides, which keeps it apart from map 0.
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> by_game_map;
    for (const auto& [id, row] : assignments.rows)
        by_game_map[db2_row_int(assignments, id, "MapID").value_or(-1)].push_back(id);

    for (const auto& [entrance, row] : entrances.rows) {
        const auto* position = float_array(entrances, entrance, "Position");
        // An entrance without exactly three coordinates is left out altogether: it is neither
        // placed nor counted as unplaced.
        if (!position || position->size() != 3) continue;
        const float x = (*position)[0];
        const float y = (*position)[1];
        const float z = (*position)[2];
        const std::vector<std::int64_t> chain = area_chain(areas,
                                                           int64_or_zero(entrances, entrance, "AreaTableID"));
        // Sorts the hits into three groups: a position per UI map, maps that are unknown or can't
        // take a placement, and maps whose area doesn't fit. The containers hold a UI map once
        // however many assignments name it, and iterate in ascending ID.
        std::map<std::uint32_t, std::pair<float, float>> placements;
        std::set<std::uint32_t> other_maps;
        std::set<std::uint32_t> mismatched_maps;

        const auto candidates = by_game_map.find(db2_row_int(entrances, entrance, "MapID").value_or(-1));
        if (candidates != by_game_map.end()) {
            for (std::uint32_t assignment : candidates->second) {
                const auto* region = float_array(assignments, assignment, "Region");
                if (!region || region->size() != 6) continue;
                const float min_x = (*region)[0], min_y = (*region)[1], min_z = (*region)[2];
                const float max_x = (*region)[3], max_y = (*region)[4], max_z = (*region)[5];
                // Bounds are inclusive, so an entrance exactly on the border of two regions lies
                // in both.
                if (z > max_z || z < min_z || y > max_y || y < min_y || x < min_x || x > max_x) continue;
                const std::uint32_t ui_map = clamped(assignments, assignment, "UiMapID");
                const auto map = catalog.ui_maps.find(ui_map);
                if (map != catalog.ui_maps.end() && !is_wmo_assignment(assignments, assignment) &&
                    map->second.map_type == 3) {
                    const auto area = db2_row_int(assignments, assignment, "AreaID");
                    // An assignment without an area accepts any entrance inside its region.
                    // Otherwise its area must be the entrance's own or an ancestor: with the chain
                    // {30, 20, 10}, area 20 passes and area 40 is a mismatch.
                    if (area && *area != 0 && std::find(chain.begin(), chain.end(), *area) == chain.end()) {
                        mismatched_maps.insert(ui_map);
                        continue;
                    }
                } else {
                    other_maps.insert(ui_map);
                    continue;
                }
                // The widths are divisors below, so a region flat in x or y is skipped. The
                // negated form also rejects bounds that are not numbers.
                if (!(min_x < max_x) || !(min_y < max_y)) continue;
                const auto ui_min = float_pair(assignments, assignment, "UiMin", 2);
                const auto ui_max = float_pair(assignments, assignment, "UiMax", 2);
                // The axes swap and reverse: the map's x comes from the game's y, and its y from
                // the game's x, both falling as the game value grows. With UI bounds 0 to 1, y =
                // 200 in -100 to 300 gives 100 / 400 = 0.25, and x = 50 in 0 to 200 gives 150 /
                // 200 = 0.75.
                const float map_x = ui_min.first + (ui_max.first - ui_min.first) * (max_y - y) / (max_y - min_y);
                const float map_y = ui_min.second + (ui_max.second - ui_min.second) * (max_x - x) / (max_x - min_x);
                // The first usable assignment decides the position on a UI map; later ones for the
                // same map are ignored.
                placements.try_emplace(ui_map, map_x, map_y);
            }
        }

        std::set<std::uint32_t> counted = other_maps;
        // An area mismatch counts only if the entrance found no place on any map. Placed on map 1
        // and mismatched on map 2, it adds nothing for map 2; with no placement, map 2 is counted.
        if (placements.empty()) counted.insert(mismatched_maps.begin(), mismatched_maps.end());
        for (std::uint32_t ui_map : counted) {
            // A map in other_maps may still have been placed through another assignment, in which
            // case it isn't counted. One entrance raises a map's count by at most one.
            if (!placements.contains(ui_map)) ++catalog.dungeon_entrances_unplaced[ui_map];
        }
        const std::uint32_t instance = clamped(entrances, entrance, "JournalInstanceID");
        const auto faction = db2_row_int(entrances, entrance, "Faction");
        // A missing faction is stored as -1; a present one keeps its low 32 bits, so 4294967295
        // also becomes -1.
        const std::int32_t faction_value =
            faction ? static_cast<std::int32_t>(static_cast<std::uint32_t>(*faction)) : -1;
        // An entrance is listed under every UI map it was placed on, each time with that map's own
        // coordinates.
        for (const auto& [ui_map, place] : placements)
            catalog.dungeon_entrances[ui_map].push_back(DungeonEntranceInfo{entrance, instance, place, faction_value});
    }
    return {};
}

SectionResult build_map_fog(BuildContext& context) {
    const Db2Table fogs =
        SKV_TRY(context.open("UiMapFogOfWar", {"ID", "UiMapID", "PlayerConditionID", "UiMapFogOfWarVisID"}));
    const Db2Table visuals = SKV_TRY(
        context.open("UiMapFogOfWarVisualization", {"ID", "BackgroundAtlasID", "MaskAtlasID", "MaskScalar"}));
    const Db2Table& elements = *SKV_TRY(context.atlas_elements());
    context.count_encrypted({&fogs, &visuals, &elements});

    std::vector<UiMapFogInfo> out;
    for (const auto& [id, row] : fogs.rows) {
        // Atlas names are two steps away: the fog row names a visualization, and that row names
        // the background and mask elements. The scalar comes from the visualization itself.
        const std::uint32_t visual = clamped(fogs, id, "UiMapFogOfWarVisID");
        UiMapFogInfo info;
        info.id = id;
        info.ui_map_id = clamped(fogs, id, "UiMapID");
        info.player_condition = low32_signed(fogs, id, "PlayerConditionID");
        info.background_atlas = text(elements, clamped(visuals, visual, "BackgroundAtlasID"), "Name");
        info.mask_atlas = text(elements, clamped(visuals, visual, "MaskAtlasID"), "Name");
        info.mask_scalar = float_cell(visuals, visual, "MaskScalar");
        out.push_back(std::move(info));
    }
    // The list keeps the table's row order, without a sort, and replaces the previous one.
    context.catalog.ui_map_fogs = std::move(out);
    return {};
}

}  // namespace skv::catalog
