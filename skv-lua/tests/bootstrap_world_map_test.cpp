/*
 * Checks the Lua functions for maps, journal entrances, tracking and the player's place against a
 * small hand-made catalog. SetUp fills a Db2GameCatalog and installs it, then each test hands one
 * Lua chunk to check, which answers "ok" when its comparisons hold. Two logs back the return
 * values: reports() gives the doubts SKV noted while answering, fired() the events sent. Reading a
 * log empties it, so the order of calls and reads inside a chunk matters.
 */
#include <gtest/gtest.h>

#include "game_api_test_world.h"

namespace skv::lua {
namespace {

// Map 10 has art and every flag the map functions read except 0x1000;
// map 11 has no art and forces its overlays explored; map 12 is the only
// World-type map.
class WorldMap : public testing::GameApiWorld {
protected:
    void SetUp() override {
        GameApiWorld::SetUp();
        Db2GameCatalog catalog;
        // The maps form a chain by parent_id, 12 over 10 over 11. A child search through all
        // levels from 12 therefore finds 2 maps, and 1 when it is narrowed to type 5.
        catalog.ui_maps[10] = UiMapInfo{.id = 10, .name = "Zone", .map_type = 3, .parent_id = 12,
                                        .flags = 0x4 | 0x40 | 0x400 | 0x8000, .map_art_id = 70,
                                        .background_atlas = "bg", .help_text_position = 2, .zone_text_position = 3};
        // The map names a background atlas, yet GetMapArtBackgroundAtlas must give an empty text
        // for it: the missing art record decides, not the map's own field.
        catalog.ui_maps[11] = UiMapInfo{.id = 11, .name = "Cave", .map_type = 5, .parent_id = 10,
                                        .flags = 0x1000 | 0x80000, .map_art_id = 71, .background_atlas = "cave"};
        catalog.ui_maps[12] = UiMapInfo{.id = 12, .name = "World", .map_type = 1, .system = 0};
        catalog.ui_map_arts[70] = UiMapArtInfo{.id = 70, .layers = {UiMapArtLayer{.layer_width = 1002}},
                                               .tiles = {{0, 0, 0, 555}}};
        // Overlays are keyed by art ID, not map ID, so key 71 serves map 11. The entry with a
        // player condition is left out of the result and counted in the report instead.
        catalog.world_map_overlays[71] = {WorldMapOverlayInfo{.texture_width = 64, .file_data_ids = {1}},
                                          WorldMapOverlayInfo{.texture_width = 32, .player_condition = 9}};
        catalog.world_map_overlays[70] = {WorldMapOverlayInfo{.texture_width = 16}};
        catalog.journal_instances[20] = JournalInstanceInfo{.id = 20, .name = "Deep", .description = "d",
                                                            .map_id = 900, .is_raid = true};
        catalog.journal_instances[21] = JournalInstanceInfo{.id = 21, .name = "Shallow", .map_id = 900};
        // A Horde player is given the -1 row and one of the rows marked 0 and 1, so these three
        // rows make a list of 2.
        catalog.dungeon_entrances[10] = {DungeonEntranceInfo{.journal_instance_id = 20, .position = {0.5f, 0.25f}, .faction = -1},
                                         DungeonEntranceInfo{.journal_instance_id = 21, .faction = 0},
                                         DungeonEntranceInfo{.journal_instance_id = 21, .faction = 1}};
        catalog.dungeon_entrances_unplaced[10] = 2;
        catalog.ui_map_fogs = {UiMapFogInfo{.id = 4, .ui_map_id = 10, .player_condition = 3}};
        install(catalog);
    }
};

// The dropdown answer is false for both map 11 and map 12, but just 12 adds a report; reading
// reports() in between tells a known false from an assumed one. Unknown, negative and NaN IDs must
// give false, nil or no values, not an error.
TEST_F(WorldMap, MapArtAndFlags) {
    EXPECT_EQ(check(R"lua(
      eq(C_Map.MapHasArt(10), true) eq(C_Map.GetMapArtID(10), 70) eq(#C_Map.GetMapArtLayers(10), 1)
      eq(C_Map.GetMapArtBackgroundAtlas(10), "bg")
      eq(values(C_Map.GetMapArtHelpTextPosition(10), C_Map.GetMapArtZoneTextPosition(10)), "2,3")
      eq(values(unpack(C_Map.GetMapArtLayerTextures(10))), "555")
      -- Map 11's art ID names no art record.
      eq(C_Map.MapHasArt(11), false) eq(#C_Map.GetMapArtLayers(11), 0) eq(C_Map.GetMapArtBackgroundAtlas(11), "")
      eq(values(C_Map.GetMapArtHelpTextPosition(11), C_Map.GetMapArtZoneTextPosition(11)), "0,0")
      eq(C_Map.MapHasArt(999), false) eq(C_Map.MapHasArt(-5), false)
      eq(C_Map.GetMapInfo(10).name, "Zone") eq(C_Map.GetMapInfo(-1), nil) eq(C_Map.GetMapInfo(0/0), nil)
      eq(#C_Map.GetMapChildrenInfo(12, nil, true), 2)
      eq(#C_Map.GetMapChildrenInfo(12, 5, true), 1)
      eq(values(C_Map.GetMapDisplayInfo(10)), "true")
      eq(count(C_Map.GetMapDisplayInfo(999)), 0)
      eq(C_TaskQuest.DoesMapShowTaskQuestObjectives(10), true)
      eq(C_TaxiMap.ShouldMapShowTaxiNodes(11), false)
      eq(C_Map.IsMapValidForNavBarDropdown(10), true)
      eq(C_Map.IsMapValidForNavBarDropdown(11), false)
      eq(reports(), "")
      eq(C_Map.IsMapValidForNavBarDropdown(12), false)
      eq(reports(), "C_Map.IsMapValidForNavBarDropdown|12|false (the engine's rule isn't in the install)")
      eq(C_Map.GetFallbackWorldMapID(), 12)
      eq(GetTaxiMapID(), 12)
    )lua"),
              "ok");
}

TEST_F(WorldMap, ExploredOverlaysNeedTheForceExploredFlag) {
    EXPECT_EQ(check(R"lua(
      eq(#C_MapExplorationInfo.GetExploredMapTextures(10), 0)
      local overlays = C_MapExplorationInfo.GetExploredMapTextures(11)
      eq(#overlays, 1) eq(overlays[1].textureWidth, 64)
      eq(reports(), "C_MapExplorationInfo.GetExploredMapTextures|11|the overlays without a player condition (1 on this map have one, which SKV doesn't evaluate)")
      eq(C_FogOfWar.GetFogOfWarForMap(10), nil)
      eq(reports(), "C_FogOfWar.GetFogOfWarForMap|10|nil (the map has fog behind a player condition, which SKV doesn't evaluate)")
    )lua"),
              "ok");
}

// playerFaction has to be set before the call that filters by it. The atlas follows is_raid, which
// is set for instance 20 and not for 21.
TEST_F(WorldMap, EntrancesFollowThePlayersFaction) {
    EXPECT_EQ(check(R"lua(
      __SKV_WORLD_STATE.playerFaction = "Horde"
      local list = C_EncounterJournal.GetDungeonEntrancesForMap(10)
      eq(#list, 2)
      eq(list[1].atlasName, "Raid") eq(list[1].name, "Deep") eq(list[1].areaPoiID, 0)
      eq(list[1].position.x, 0.5) eq(list[1].position.y, 0.25)
      eq(list[2].atlasName, "Dungeon") eq(list[2].journalInstanceID, 21)
      eq(reports(), "C_EncounterJournal.GetDungeonEntrancesForMap|10|the entrances placed on this zone (2 more lie on this map, and the install doesn't say whether the client lists them)")
      eq(C_EncounterJournal.GetInstanceForGameMap(900), 20)
      eq(reports(), "C_EncounterJournal.GetInstanceForGameMap|900|20 (the first of 2 journal instances on this map)")
      eq(C_EncounterJournal.GetInstanceForGameMap(901), nil)
    )lua"),
              "ok");
}

// The replaced host function returns true as its second value, which marks the answer as doubtful.
// Left of 0.5 it also gives a highlight, elsewhere nil, and these are the two kinds. Five calls
// make 3 reports: on map 10, 0.2 repeats the kind of 0.1 and 0.8 that of 0.7, while map 11 starts
// anew.
TEST_F(WorldMap, HighlightDoubtsAreReportedOncePerMapAndKind) {
    EXPECT_EQ(check(R"lua(
      __host_map_highlight_at = function(id, x, y)
        if x < 0.5 then return { file = 9, left = 1, top = 2, width = 3, height = 4 }, true end
        return nil, true
      end
      eq(values(C_Map.GetMapHighlightInfoAtPosition(10, 0.1, 0.2)), "9,nil,1,1,3,4,1,2")
      C_Map.GetMapHighlightInfoAtPosition(10, 0.2, 0.2)
      eq(count(C_Map.GetMapHighlightInfoAtPosition(10, 0.7, 0.2)), 0)
      C_Map.GetMapHighlightInfoAtPosition(10, 0.8, 0.2)
      C_Map.GetMapHighlightInfoAtPosition(11, 0.1, 0.5)
      eq(reports(), table.concat({
        "C_Map.GetMapHighlightInfoAtPosition|10, 0.1, 0.2|the first map link here (one has a player condition, which SKV doesn't evaluate)",
        "C_Map.GetMapHighlightInfoAtPosition|10, 0.7, 0.2|nothing (SKV reads only the map's UiMapLink rows; this map has other children with highlight art)",
        "C_Map.GetMapHighlightInfoAtPosition|11, 0.1, 0.5|the first map link here (one has a player condition, which SKV doesn't evaluate)",
      }, "\n"))
    )lua"),
              "ok");
}

// SetTracking sends nothing itself; the next tick does, so a burst of changes costs one event. The
// key "3" is stored as the number 3 and nil as false. The last change shows that a new event can
// be queued once the first has fired.
TEST_F(WorldMap, ThreeTrackingChangesFireOneUpdateOnTheNextTick) {
    EXPECT_EQ(check(R"lua(
      C_Minimap.SetTracking(1, true)
      C_Minimap.SetTracking(2, true)
      C_Minimap.SetTracking("3", nil)
      eq(fired(), "")
      tick()
      eq(fired(), "MINIMAP_UPDATE_TRACKING:")
      tick()
      eq(fired(), "")
      eq(values(__SKV_TRACKING_SET[1], __SKV_TRACKING_SET[2], __SKV_TRACKING_SET[3]), "true,true,false")
      C_Minimap.SetTracking(1, false)
      tick()
      eq(fired(), "MINIMAP_UPDATE_TRACKING:")
    )lua"),
              "ok");
}

// GetInstanceInfo must keep its 11 values although the tenth is nil, since callers unpack them by
// position. Each GetAreaPOIForMap call makes a new empty table, so code that writes into one
// result can't change the next.
TEST_F(WorldMap, ThePlayerIsPlacedNowhere) {
    EXPECT_EQ(check(R"lua(
      eq(values(IsInInstance()), "false,none")
      eq(values(GetInstanceInfo()), ",none,0,,0,0,false,0,0,nil,false")
      eq(count(GetInstanceInfo()), 11)
      eq(values(GetZoneText(), C_Map.GetBestMapForUnit("player")), ",nil")
      local a, b = C_AreaPoiInfo.GetAreaPOIForMap(10), C_AreaPoiInfo.GetAreaPOIForMap(10)
      assert(a ~= b and #a == 0)
      eq(values(TaxiNodePosition(1)), "0,0")
      eq(TaxiNodeGetType(1), "NONE")
    )lua"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
