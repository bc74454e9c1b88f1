-- World map, zones and minimap. Maps answer from the install's map tables;
-- the simulated world places no unit anywhere and the player has explored
-- nothing, so every provider of what happens in the world finds nothing.
-- Questions the tables leave open are answered with a noisy stub.
do
  local SHOW_TAXI_NODES, SHOW_TASK_OBJECTIVES, HIDE_ICONS = 0x4, 0x40, 0x400
  local FORCE_ALL_OVERLAYS_EXPLORED, FORCE_ON_NAV_BAR, NOT_ON_NAV_BAR = 0x1000, 0x8000, 0x80000

  -- An argument that can name no map answers as an unknown map, not with
  -- the callbacks' conversion error.
  local mapID = __SKV_API.recordId
  local function mapInfo(id)
    id = mapID(id)
    return id and __host_ui_map(id) or nil
  end
  local function mapHasFlag(id, flag)
    local map = mapInfo(id)
    return map ~= nil and __SKV_API.hasFlag(map.flags, flag)
  end
  local function mapArt(id)
    id = mapID(id)
    local art = id and __host_ui_map_art(id) or nil
    if art == nil or art.artID == nil then return nil end
    return art
  end

  __SKV_API.defineAnswers({
    { { "C_Map.GetBestMapForUnit", "C_Map.GetPlayerMapPosition", "C_Map.GetUserWaypoint",
        "C_Map.GetUserWaypointPositionForMap", "C_Map.GetMapHighlightPulseInfo" }, "nil" },
    { { "C_Map.HasUserWaypoint", "C_Map.CanSetUserWaypointOnMap" }, "false" },
    { "C_Map.CloseWorldMapInteraction", "" },
    { { "C_Map.GetMapBannersForMap", "C_Map.GetMapLinksForMap" }, "{}" },

    -- Data providers with nothing to show.
    { { "C_AreaPoiInfo.GetAreaPOIForMap", "C_AreaPoiInfo.GetDelvesForMap", "C_AreaPoiInfo.GetEventsForMap",
        "C_VignetteInfo.GetVignettes", "C_QuestLog.GetQuestsOnMap", "C_TaskQuest.GetQuestsOnMap",
        "C_ContributionCollector.GetContributionCollectorsForMap", "C_DeathInfo.GetGraveyardsForMap",
        "C_Garrison.GetGarrisonPlotsInstancesForMap", "C_ResearchInfo.GetDigSitesForMap",
        "C_PetInfo.GetPetTamersForMap" }, "{}" },
    -- No navigation frame, so Blizzard's super-tracked frame stays hidden.
    { { "C_QuestLog.GetBountiesForMapID", "C_QuestLog.GetBountySetInfoForMapID", "C_GossipInfo.GetPoiForUiMapID",
        "C_InvasionInfo.GetInvasionForUiMapID", "C_Navigation.GetNextWaypointForMap", "C_Navigation.GetFrame" },
      "nil" },
    { "C_QuestLog.SetMapForQuestPOIs", "" },
    { { "C_Housing.IsOnNeighborhoodMap", "IsInJailersTower" }, "false" },

    -- Zones and instances: the player is placed nowhere. Blizzard's minimap
    -- shows its difficulty banner for any instance type but "none".
    { "IsInInstance", "false, \"none\"" },
    { "GetInstanceInfo", "\"\", \"none\", 0, \"\", 0, 0, false, 0, 0, nil, false" },
    { { "GetZoneText", "GetRealZoneText", "GetSubZoneText", "GetMinimapZoneText" }, "\"\"" },
    { "GetZonePVPInfo", "nil" },
    { "GetNumBattlefieldFlagPositions", "0" },
    { { "C_DelvesUI.HasActiveDelve", "C_DelvesUI.IsInLair", "C_Minimap.ShouldUseHybridMinimap" }, "false" },

    -- Flight master: none is simulated.
    { { "CloseTaxiMap", "SetTaxiMap" }, "" },
    { { "NumTaxiNodes", "GetNumRoutes", "TaxiNodeCost" }, "0" },
    { "TaxiGetNodeSlot", "nil" },
    { "TaxiIsDirectFlight", "false" },
    { "TaxiNodeGetType", "\"NONE\"" },
    { "TaxiNodeName", "\"\"" },
    { "TaxiNodePosition", "0, 0" },
    { "C_TaxiMap.GetAllTaxiNodes", "{}" },
  })

  local Map = __SKV_WORLD.namespace("C_Map")

  function Map.GetFallbackWorldMapID()
    local id = __host_fallback_world_map()
    if id ~= nil then return id end
    __SKV_WORLD.reportAnswer("C_Map.GetFallbackWorldMapID", "", "0 (the install doesn't have exactly one World-type map)")
    return 0
  end
  -- The client's flight map cannot draw without a map.
  function GetTaxiMapID()
    return C_Map.GetFallbackWorldMapID()
  end

  function Map.GetMapInfo(uiMapID)
    return mapInfo(uiMapID)
  end
  function Map.GetMapChildrenInfo(uiMapID, mapType, allDescendants)
    local id = mapID(uiMapID)
    if id == nil then return {} end
    local kind = tonumber(mapType)
    if kind ~= nil and (kind < -2147483648 or kind > 2147483647) then return {} end
    return __host_ui_map_children(id, kind, allDescendants and true or false)
  end

  function Map.MapHasArt(uiMapID)
    local art = mapArt(uiMapID)
    return art ~= nil and type(art.layers) == "table" and #art.layers > 0
  end
  function Map.GetMapArtID(uiMapID)
    local art = mapArt(uiMapID)
    return art and art.artID or nil
  end
  function Map.GetMapArtLayers(uiMapID)
    local art = mapArt(uiMapID)
    return art and art.layers or {}
  end
  function Map.GetMapArtLayerTextures(uiMapID, layerIndex)
    local id = mapID(uiMapID)
    local layer = mapID(layerIndex or 1)
    if id == nil or layer == nil then return {} end
    return __host_ui_map_art_textures(id, layer)
  end
  function Map.GetMapArtBackgroundAtlas(uiMapID)
    local art = mapArt(uiMapID)
    return art and art.background or ""
  end
  function Map.GetMapArtHelpTextPosition(uiMapID)
    local art = mapArt(uiMapID)
    return art and art.helpText or 0
  end
  function Map.GetMapArtZoneTextPosition(uiMapID)
    local art = mapArt(uiMapID)
    return art and art.zoneText or 0
  end

  function Map.GetMapDisplayInfo(uiMapID)
    local map = mapInfo(uiMapID)
    if map == nil then return end
    return __SKV_API.hasFlag(map.flags, HIDE_ICONS)
  end
  function Map.GetMapGroupID(uiMapID)
    local id = mapID(uiMapID)
    local group = id and __host_ui_map_group(id) or nil
    if group == nil then return end
    return group
  end
  function Map.GetMapGroupMembersInfo(groupID)
    local id = mapID(groupID)
    local members = id and __host_ui_map_group_members(id) or nil
    if members == nil then return end
    return members
  end

  -- Blizzard's highlight pin asks on every frame the cursor is over the map,
  -- so each doubt is reported once per map and kind.
  local reportedDoubts = {}
  function Map.GetMapHighlightInfoAtPosition(uiMapID, x, y)
    local id = mapID(uiMapID)
    if id == nil then return end
    local highlight, doubtful = __host_map_highlight_at(id, tonumber(x), tonumber(y))
    if doubtful then
      local kind = highlight and "found" or "none"
      local key = id .. ":" .. kind
      if not reportedDoubts[key] then
        reportedDoubts[key] = true
        local answer = highlight
          and "the first map link here (one has a player condition, which SKV doesn't evaluate)"
          or "nothing (SKV reads only the map's UiMapLink rows; this map has other children with highlight art)"
        __SKV_WORLD.reportAnswer("C_Map.GetMapHighlightInfoAtPosition",
          table.concat({ tostring(uiMapID), tostring(x), tostring(y) }, ", "), answer)
      end
    end
    if not highlight then return end
    return highlight.file, highlight.atlas, 1, 1, highlight.width, highlight.height, highlight.left, highlight.top
  end

  function Map.IsMapValidForNavBarDropdown(uiMapID)
    if mapHasFlag(uiMapID, FORCE_ON_NAV_BAR) then return true end
    if mapHasFlag(uiMapID, NOT_ON_NAV_BAR) then return false end
    __SKV_WORLD.reportAnswer("C_Map.IsMapValidForNavBarDropdown", __SKV_API.stubArguments(uiMapID),
      "false (the engine's rule isn't in the install)")
    return false
  end

  __SKV_DefineFunction("C_TaskQuest.DoesMapShowTaskQuestObjectives", function(uiMapID)
    return mapHasFlag(uiMapID, SHOW_TASK_OBJECTIVES)
  end)
  __SKV_DefineFunction("C_TaxiMap.ShouldMapShowTaxiNodes", function(uiMapID)
    return mapHasFlag(uiMapID, SHOW_TAXI_NODES)
  end)

  -- The journal's map functions.
  local EJ = __SKV_WORLD.namespace("C_EncounterJournal")
  function EJ.GetEncountersOnMap(uiMapID)
    local id = mapID(uiMapID)
    if id == nil then return {} end
    local pins, leftOut = __host_ui_map_encounters(id)
    if leftOut > 0 then
      __SKV_WORLD.reportAnswer("C_EncounterJournal.GetEncountersOnMap", __SKV_API.stubArguments(uiMapID),
        "the bosses without a player condition (" .. leftOut .. " on this map have one, which SKV doesn't evaluate)")
    end
    return pins
  end
  function EJ.GetInstanceForGameMap(gameMapID)
    local id = mapID(gameMapID)
    local ids = id and __host_ej_instances_for_map(id) or {}
    if #ids > 1 then
      __SKV_WORLD.reportAnswer("C_EncounterJournal.GetInstanceForGameMap", __SKV_API.stubArguments(gameMapID),
        ids[1] .. " (the first of " .. #ids .. " journal instances on this map)")
    end
    return ids[1]
  end
  function EJ.GetDungeonEntrancesForMap(uiMapID)
    local id = mapID(uiMapID)
    if id == nil then return {} end
    local entrances, unplaced = __host_dungeon_entrances(id)
    if unplaced > 0 then
      __SKV_WORLD.reportAnswer("C_EncounterJournal.GetDungeonEntrancesForMap", __SKV_API.stubArguments(uiMapID),
        "the entrances placed on this zone (" .. unplaced
          .. " more lie on this map, and the install doesn't say whether the client lists them)")
    end
    local player = __SKV_WORLD_STATE.playerFaction
    local makeVector = rawget(_G, "CreateVector2D")
    local list = {}
    for _, entrance in ipairs(entrances) do
      local faction = entrance.faction
      if faction == -1 or (faction == 0 and player == "Horde") or (faction == 1 and player == "Alliance") then
        local position
        if type(makeVector) == "function" then
          position = makeVector(entrance.x, entrance.y)
        else
          position = { x = entrance.x, y = entrance.y }
        end
        list[#list + 1] = { areaPoiID = 0, position = position, name = entrance.name,
          description = entrance.description, atlasName = entrance.isRaid and "Raid" or "Dungeon",
          journalInstanceID = entrance.journalInstanceID }
      end
    end
    return list
  end

  -- Exploration and fog.
  __SKV_DefineFunction("C_MapExplorationInfo.GetExploredMapTextures", function(uiMapID)
    if not mapHasFlag(uiMapID, FORCE_ALL_OVERLAYS_EXPLORED) then return {} end
    local overlays, leftOut = __host_map_overlays(mapID(uiMapID))
    if leftOut > 0 then
      __SKV_WORLD.reportAnswer("C_MapExplorationInfo.GetExploredMapTextures", __SKV_API.stubArguments(uiMapID),
        "the overlays without a player condition (" .. leftOut .. " on this map have one, which SKV doesn't evaluate)")
    end
    return overlays
  end)
  __SKV_DefineFunction("C_FogOfWar.GetFogOfWarForMap", function(uiMapID)
    local id = mapID(uiMapID)
    if id == nil then return nil end
    local fog, conditional = __host_map_fog(id)
    if conditional then
      __SKV_WORLD.reportAnswer("C_FogOfWar.GetFogOfWarForMap", __SKV_API.stubArguments(uiMapID),
        tostring(fog) .. " (the map has fog behind a player condition, which SKV doesn't evaluate)")
    end
    return fog
  end)
  __SKV_DefineFunction("C_FogOfWar.GetFogOfWarInfo", function(fogID)
    local id = mapID(fogID)
    return id and __host_map_fog_info(id) or nil
  end)

  -- Minimap tracking: however many types are set before the next tick, the
  -- update event fires once.
  __SKV_TRACKING_SET = {}
  local trackingUpdatePending = false
  __SKV_DefineFunction("C_Minimap.SetTracking", function(index, on)
    local number = tonumber(index)
    if number == nil then return end
    __SKV_TRACKING_SET[number] = on and true or false
    if trackingUpdatePending then return end
    trackingUpdatePending = true
    C_Timer.After(0, function()
      trackingUpdatePending = false
      __SKV_FireEvent("MINIMAP_UPDATE_TRACKING")
    end)
  end)
end
