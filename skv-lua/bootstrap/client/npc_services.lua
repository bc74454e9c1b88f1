-- Client UI services: the garrison, covenant, barber shop, Delves companion
-- and battle pet journal panels, and the small service answers beside them.
-- The character has no garrison, covenant or companion; what the install's
-- tables know (barber choices, pet abilities, model scenes) is read from them.
do
  local ui = __SKV_CLIENT_UI
  local callHost, warn = ui.callHost, ui.warn

  -- The catalog look-ups refuse IDs that aren't whole numbers of their
  -- range with a Lua error; the game answers such IDs as unknown, so they
  -- are asked as nil, which still tells a missing table from a missing row.
  local function catalogId(id)
    if ui.isWhole(id) and id >= 0 and id <= 4294967295 then return id end
    return nil
  end

  -- A list the caller passes in to be filled comes back emptied.
  local function emptied(list)
    if type(list) ~= "table" then return {} end
    for k in pairs(list) do list[k] = nil end
    return list
  end

  local rows = {
    -- Garrison, Order Hall and adventure map: the character has none.
    { "C_Garrison.GetAvailableMissions", fn = emptied },
    { "C_Garrison.GetInProgressMissions", fn = emptied },
    { "C_Garrison.RequestGarrisonUpgradeable", fn = function()
      __SKV_API.fireNextTick("GARRISON_UPGRADEABLE_RESULT", false)
    end },
    { "C_Garrison.RequestLandingPageShipmentInfo", fn = function()
      __SKV_API.fireNextTick("GARRISON_LANDINGPAGE_SHIPMENTS")
    end },

    -- Covenants: none chosen, which Blizzard's checks read as none.
    { "C_Covenants.GetActiveCovenantID", 0, when = "documented" },
    { "C_Covenants.GetCovenantData", when = "documented", fn = function(covenantID)
      if covenantID ~= 0 then
        warn("C_Covenants.GetCovenantData", "nil (a covenant's data isn't in the install; the companion records it)",
          covenantID)
      end
      return nil
    end },
    { "C_CovenantCallings.AreCallingsUnlocked", false, when = "documented" },
    { "C_CovenantSanctumUI.EndInteraction", n = 0, when = "documented" },
    { "C_CovenantSanctumUI.GetRenownLevel", 0, when = "documented" },
    { "C_Soulbinds.GetActiveSoulbindID", 0, when = "documented" },

    -- The Delves companion: its tree and nodes are the game's.
    { "C_DelvesUI.GetFlavorNodeNameForCompanion", "", when = "documented" },
    { "C_DelvesUI.GetUnseenCuriosBySlotType", {}, when = "documented" },
    { "C_DelvesUI.SaveSeenCuriosBySlotType", n = 0, when = "documented" },
    { "C_Traits.GetConfigIDByTreeID", when = "documented", fn = function(treeID)
      if treeID ~= 0 then warn("C_Traits.GetConfigIDByTreeID", "nothing", treeID) end
    end },
    { "C_Traits.GetTreeNodes", when = "documented", fn = function(treeID)
      if treeID ~= 0 then warn("C_Traits.GetTreeNodes", "{}", treeID) end
      return {}
    end },

    -- Service answers a load of Blizzard's UI asks for.
    { "C_Commentator.SendAddonMessage", when = "documented", fn = function(...)
      return C_ChatInfo.SendAddonMessage(...)
    end },
    { "C_Commentator.SendAddonMessageLogged", when = "documented", fn = function(...)
      return C_ChatInfo.SendAddonMessageLogged(...)
    end },
    { "C_WowTokenPublic.GetCurrentMarketPrice", n = 0 },
    { "C_WowTokenPublic.UpdateMarketPrice", n = 0 },
    { "InCinematic", false },
    { "FlashClientIcon", n = 0 },
    { "CreateWindow", n = 0 },
    { "GetEvictionTimeRemaining", fn = function()
      if callHost("__host_doc_global_defaults", "GetEvictionTimeRemaining") ~= nil then return 0 end
    end },
    { "GetArchaeologyInfo", fn = function()
      local name = rawget(_G, "PROFESSIONS_ARCHAEOLOGY")
      if name ~= nil then return name end
      warn("GetArchaeologyInfo", "nil (no name in the install)")
      return nil
    end },
    { "GetNumArchaeologyRaces", 0 },
  }

  for _, name in ipairs({ "HasGarrison", "IsLandingPageMinimapButtonVisible", "IsPlayerInGarrison", "IsOnShipyardMap",
    "IsAtGarrisonMissionNPC", "HasShipyard", "HasAdventures", "IsInvasionAvailable", "ShouldShowMapTab",
    "CanUpgradeGarrison", "CanGenerateRecruits", "CanSetRecruitmentPreference" }) do
    rows[#rows + 1] = { "C_Garrison." .. name, false }
  end
  for _, name in ipairs({ "C_Garrison.GetGarrisonInfo", "C_Garrison.GetCombatAllyMission",
    "C_Garrison.GetCurrentGarrTalentTreeID", "C_Garrison.GetCurrentGarrTalentTreeFriendshipFactionID",
    "C_Garrison.GetCompleteTalent", "C_Garrison.CloseArchitect", "C_Garrison.CloseMissionNPC",
    "C_Garrison.CloseRecruitmentNPC", "C_Garrison.CloseTalentNPC", "C_Garrison.CloseTradeskillCrafter",
    "C_Garrison.RequestShipmentInfo", "C_AdventureMap.Close", "C_AdventureMap.GetAdventureMapTextureKit",
    "C_AdventureMap.GetMapID", "C_Trophy.MonumentLoadList", "C_Trophy.MonumentRevertAppearanceToSaved" }) do
    rows[#rows + 1] = { name, n = 0 }
  end
  for _, name in ipairs({ "C_Garrison.GetLandingPageGarrisonType", "C_Garrison.GetNumFollowers",
    "C_Garrison.GetNumActiveFollowers", "C_Garrison.GetNumPendingShipments", "C_AdventureMap.GetNumMapInsets",
    "C_AdventureMap.GetNumQuestOffers", "C_AdventureMap.GetNumZoneChoices" }) do
    rows[#rows + 1] = { name, 0 }
  end
  for _, name in ipairs({ "GetLandingPageItems", "GetCompleteMissions", "GetAllBonusAbilityEffects", "GetFollowers",
    "GetAutoTroops", "GetAvailableRecruits", "GetBuildings", "GetPlots", "GetLooseShipments",
    "GetFollowerShipments" }) do
    rows[#rows + 1] = { "C_Garrison." .. name, {} }
  end
  for _, name in ipairs({ "GetTraitTreeForCompanion", "GetPlayerCompanionPDEID", "GetRoleNodeForCompanion",
    "GetCurioNodeForCompanion", "GetFlavorNodeForCompanion", "GetFactionForCompanion",
    "GetCreatureDisplayInfoForCompanion" }) do
    rows[#rows + 1] = { "C_DelvesUI." .. name, 0, when = "documented" }
  end

  -- The barber shop: the install's choices for the player's race, sex and
  -- class, none of them current, and a camera whose zoom the panel keeps.
  local barber = { zoom = nil, custom = false }
  local function barberSex() return UnitSex("player") == 3 and 1 or 0 end
  local function text(value) return type(value) == "string" and value or "" end
  local function recordedCharacterData()
    local calls = __SKV_WORLD_STATE.characterCalls
    local byKey = type(calls) == "table" and calls["C_PlayerInfo.GetPlayerCharacterData"] or nil
    local packed = type(byKey) == "table" and byKey[""] or nil
    if type(packed) == "table" and type(packed[1]) == "table" then return ui.deepCopy(packed[1]) end
    return nil
  end
  local barberRows = {
    { "C_BarberShop.GetAvailableCustomizations", fn = function()
      local world = __SKV_WORLD_STATE
      local categories, leftOut = callHost("__host_barber_customizations", text(world.playerRace),
        text(world.playerFaction), barberSex(), text(world.playerClass))
      if type(categories) ~= "table" then
        warn("C_BarberShop.GetAvailableCustomizations", "no categories")
        return {}
      end
      warn("C_BarberShop.GetAvailableCustomizations",
        "the install's choices, none of them current, " .. tostring(leftOut or 0) .. " left out")
      for _, category in ipairs(categories) do
        for _, option in ipairs(category.options or {}) do
          for _, choice in ipairs(option.choices or {}) do
            if type(choice.swatchColor1) == "table" then __SKV_DocMixin("ColorMixin", choice.swatchColor1) end
            if type(choice.swatchColor2) == "table" then __SKV_DocMixin("ColorMixin", choice.swatchColor2) end
          end
        end
      end
      return categories
    end },
    { "C_BarberShop.GetCurrentCharacterData", fn = function()
      local recorded = recordedCharacterData()
      if recorded then return recorded end
      warn("C_BarberShop.GetCurrentCharacterData", "the race and sex, no icon")
      local name, file = UnitRace("player")
      return { name = name, fileName = file, createScreenIconAtlas = "", sex = barberSex() }
    end },
    { "C_BarberShop.GetViewingChrModel", nil, n = 1 },
    { "C_BarberShop.GetCurrentCost", 0 },
    { "C_BarberShop.GetCurrentCameraZoom", fn = function() return tonumber(barber.zoom) or 0 end },
    { "C_BarberShop.SetCameraZoomLevel", fn = function(level, keepCustomZoom)
      if keepCustomZoom and barber.custom then return end
      barber.zoom, barber.custom = level, false
    end },
    { "C_BarberShop.ZoomCamera", fn = function(amount)
      local zoom = (tonumber(barber.zoom) or 0) + (tonumber(amount) or 0)
      barber.zoom, barber.custom = math.max(0, math.min(100, zoom)), true
    end },
    { "C_BarberShop.Cancel", fn = function() __SKV_FireEvent("BARBER_SHOP_CLOSE") end },
  }
  for _, name in ipairs({ "HasCustomizationFeature", "IsViewingAlteredForm", "HasAnyChanges" }) do
    barberRows[#barberRows + 1] = { "C_BarberShop." .. name, false }
  end
  for _, name in ipairs({ "ClearPreviewChoices", "SaveSeenChoices", "RotateCamera", "ResetCameraRotation",
    "SetCameraDistanceOffset", "SetModelDressState" }) do
    barberRows[#barberRows + 1] = { "C_BarberShop." .. name, n = 0 }
  end
  for _, row in ipairs(barberRows) do
    row.when = "documented"
    rows[#rows + 1] = row
  end

  -- The battle pet journal, from the install's pet tables. A look-up answers
  -- false when its table isn't loaded and nil for an ID it lacks.
  local NOT_LOADED = "nothing (the install's %s table isn't loaded)"
  local function abilitiesOf(api, speciesID, ...)
    local abilities, levels = callHost("__host_battle_pet_species_abilities", catalogId(speciesID))
    if abilities == false then
      warn(api, string.format(NOT_LOADED, "BattlePetSpeciesXAbility"), speciesID, ...)
      return nil
    end
    if type(abilities) ~= "table" or #abilities == 0 then return nil end
    return abilities, levels
  end
  rows[#rows + 1] = { "C_PetJournal.GetPetModelSceneInfoBySpeciesID", fn = function(speciesID)
    local card, loadout = callHost("__host_battle_pet_model_scenes", catalogId(speciesID))
    if card == false then
      warn("C_PetJournal.GetPetModelSceneInfoBySpeciesID", string.format(NOT_LOADED, "BattlePetSpecies"), speciesID)
      return
    end
    if card == nil then return end
    return card, loadout
  end }
  rows[#rows + 1] = { "C_PetJournal.GetPetAbilityList", fn = function(speciesID, abilityList, levelList)
    -- The given lists are emptied even when nothing is found: Blizzard's
    -- journal reuses them from one pet to the next.
    if type(abilityList) == "table" then emptied(abilityList) end
    if type(levelList) == "table" then emptied(levelList) end
    local abilities, levels = abilitiesOf("C_PetJournal.GetPetAbilityList", speciesID, abilityList, levelList)
    if not abilities then return end
    local outAbilities = type(abilityList) == "table" and abilityList or {}
    local outLevels = (type(abilityList) == "table" and type(levelList) == "table") and levelList or {}
    for i = 1, #abilities do
      outAbilities[i] = abilities[i]
      outLevels[i] = levels[i]
    end
    return outAbilities, outLevels
  end }
  rows[#rows + 1] = { "C_PetJournal.GetPetAbilityListTable", fn = function(speciesID)
    local abilities, levels = abilitiesOf("C_PetJournal.GetPetAbilityListTable", speciesID)
    if not abilities then return end
    local list = {}
    for i = 1, #abilities do list[i] = { abilityID = abilities[i], level = levels[i] } end
    return list
  end }
  rows[#rows + 1] = { "C_PetJournal.GetPetAbilityInfo", fn = function(abilityID)
    local name, icon, petType = callHost("__host_battle_pet_ability", catalogId(abilityID))
    if name == false then
      warn("C_PetJournal.GetPetAbilityInfo", string.format(NOT_LOADED, "BattlePetAbility"), abilityID)
      return
    end
    if name == nil then return end
    return name, icon, petType
  end }

  -- Model scenes from the install's tables.
  local NO_SCENES = "nothing (no UiModelScene rows: no install, or none in it)"
  local function sceneRecord(api, hostName, id)
    local record = callHost(hostName, catalogId(id))
    if type(record) == "table" then return record end
    if callHost("__host_has_model_scenes") ~= true then warn(api, NO_SCENES, id) end
    return nil
  end
  local function vector(list)
    if type(list) ~= "table" then return list end
    local create = rawget(_G, "CreateVector3D")
    if type(create) == "function" then return create(list[1], list[2], list[3]) end
    return { x = list[1], y = list[2], z = list[3] }
  end
  local function actorFlag(name)
    local enum = Enum.UIModelSceneActorFlag
    local value = type(enum) == "table" and rawget(enum, name) or nil
    if type(value) == "number" and value > 0 then return value end
    return nil
  end
  local modelRows = {
    { "C_ModelInfo.GetModelSceneInfoByID", fn = function(sceneID)
      local scene = sceneRecord("C_ModelInfo.GetModelSceneInfoByID", "__host_model_scene", sceneID)
      if not scene then return end
      return scene.modelSceneType, scene.modelCameraIDs, scene.modelActorsIDs, scene.flags
    end },
    { "C_ModelInfo.GetModelSceneActorInfoByID", fn = function(actorID)
      local actor = sceneRecord("C_ModelInfo.GetModelSceneActorInfoByID", "__host_model_scene_actor", actorID)
      if not actor then return end
      local bits = tonumber(actor.__flags) or 0
      actor.__flags = nil
      actor.position = vector(actor.position)
      for field, flagName in pairs({ addDropShadowAtM2Feet = "AddDropShadowAtM2Feet",
        showFloatingProjectedTextures = "ShowFloatingProjectedTextures" }) do
        local flag = actorFlag(flagName)
        if flag then actor[field] = math.floor(bits / flag) % 2 == 1 end
      end
      return actor
    end },
    { "C_ModelInfo.GetModelSceneActorDisplayInfoByID", fn = function(displayID)
      return sceneRecord("C_ModelInfo.GetModelSceneActorDisplayInfoByID", "__host_model_scene_actor_display", displayID)
    end },
    { "C_ModelInfo.GetModelSceneCameraInfoByID", fn = function(cameraID)
      local camera = sceneRecord("C_ModelInfo.GetModelSceneCameraInfoByID", "__host_model_scene_camera", cameraID)
      if not camera then return end
      local cameraType = camera.cameraType
      if cameraType == 0 then
        camera.cameraType = "OrbitCamera"
      else
        warn("C_ModelInfo.GetModelSceneCameraInfoByID", "camera type " .. tostring(cameraType) .. " has no known name",
          cameraID)
        camera.cameraType = ""
      end
      camera.target = vector(camera.target)
      camera.zoomedTargetOffset = vector(camera.zoomedTargetOffset)
      return camera
    end },
  }
  for _, name in ipairs({ "AddActiveModelScene", "AddActiveModelSceneActor", "ClearActiveModelScene",
    "ClearActiveModelSceneActor" }) do
    modelRows[#modelRows + 1] = { "C_ModelInfo." .. name, n = 0 }
  end
  for _, row in ipairs(modelRows) do
    row.when = "documented"
    rows[#rows + 1] = row
  end

  ui.defineRows(rows)
end
