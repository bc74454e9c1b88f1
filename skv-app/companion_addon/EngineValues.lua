-- What the engine knows and the install's files do not, recorded once per
-- client: build values, LE_* constants, Enum and Constants tables, encrypted
-- global strings, locales, graphics APIs, the display, diminishing returns,
-- class specializations and the answers of a fixed list of engine calls.
local _, ns = ...

local function isConstName(name)
  return type(name) == "string" and name:match("^[A-Z0-9_]+$") ~= nil
end

local function enumValues(enumName)
  return function()
    local lists = {}
    local enum = Enum and Enum[enumName]
    if type(enum) ~= "table" then return lists end
    for _, value in pairs(enum) do
      if type(value) == "number" then lists[#lists + 1] = { n = 1, value } end
    end
    return lists
  end
end

local function expansionLevels()
  local seen, lists = {}, {}
  for name, value in pairs(_G) do
    if type(name) == "string" and name:match("^LE_EXPANSION_[A-Z_]+$") and type(value) == "number" and not seen[value] then
      seen[value] = true
      lists[#lists + 1] = { n = 1, value }
    end
  end
  return lists
end

local FLOAT_RULES = { "ActionButtonTypeOverlayStrategy", "CustomActionbarOverlayHeightOffset", "ForcedPartyFrameScale",
  "MicrobarScale" }

function ns.GameRulesAsFloat()
  local lists = {}
  local rules = Enum and Enum.GameRule
  if type(rules) ~= "table" then return lists end
  for _, name in ipairs(FLOAT_RULES) do
    local value = rules[name]
    if value ~= nil then
      lists[#lists + 1] = { n = 1, value }
      lists[#lists + 1] = { n = 2, value, 1 }
      lists[#lists + 1] = { n = 2, value, 2 }
    end
  end
  return lists
end

local QUALITY_SETTINGS = { { "ShadowQuality", 5 }, { "LiquidDetail", 3 }, { "PBRLiquidDetail", 2 },
  { "ParticleDensity", 5 }, { "SSAO", 4 }, { "DepthEffects", 3 }, { "ComputeEffects", 4 }, { "OutlineMode", 2 },
  { "SpellDensity", 2 }, { "ProjectedTextures", 1 }, { "LightMode", 3 } }
local GRAPHICS_CVARS = { { "LowLatencyMode", 5 }, { "msaaAlphaTest", 1 }, { "textureFilteringMode", 5 },
  { "shadowrt", 3 }, { "vrsValar", 2 }, { "GxCompatOptionalGpuFeatures", 1 }, { "GxCompatAsyncShaderCompilation", 1 },
  { "GxCompatCommandListMultiThreading", 1 }, { "GxCompatWorkSubmitOptimizations", 1 } }
local SLIDER_SETTINGS = { "ShadowQuality", "LiquidDetail", "PBRLiquidDetail", "ParticleDensity", "SSAO",
  "DepthEffects", "ComputeEffects", "OutlineMode", "TextureResolution", "SpellDensity", "ProjectedTextures", "LightMode",
  "ViewDistance", "EnvironmentDetail", "GroundClutter" }

local function cvarExists(name)
  return C_CVar and C_CVar.GetCVar and C_CVar.GetCVar(name) ~= nil
end

local function upTo(count)
  local lists = {}
  if type(count) ~= "number" then return lists end
  for i = 1, count do lists[#lists + 1] = { n = 1, i } end
  return lists
end

local function petSources()
  local count = C_PetJournal and C_PetJournal.GetNumPetSources
  return upTo(count and count() or 0)
end

local NO_ARGS = { { n = 0 } }
local ENGINE_CALLS = {
  ["C_GameRules.IsGameRuleActive"] = enumValues("GameRule"),
  ["C_BattleNet.IsFriendTagSupportedForCurrentGameType"] = enumValues("BattleNetFriendTag"),
  ["C_RecentAllies.IsInteractionCategoryFilterSupportedForCurrentGameType"] =
    enumValues("RecentAlliesInteractionCategoryFilter"),
  ["C_Minimap.GetDefaultTrackingValue"] = enumValues("MinimapTrackingFilter"),
  ["C_Club.ShouldAllowClubType"] = enumValues("ClubType"),
  ["C_TransmogCollection.GetCategoryInfo"] = enumValues("TransmogCollectionType"),
  ["C_AuctionHouse.GetAuctionItemSubClasses"] = enumValues("ItemClass"),
  ["C_AuctionHouse.GetTimeLeftBandInfo"] = enumValues("AuctionHouseTimeLeftBand"),
  ["C_EncounterWarnings.GetEditModeWarningInfo"] = enumValues("EncounterEventSeverity"),
  ["Kiosk.GetCharacterTemplateSetID"] = enumValues("KioskExperience"),
  ["Kiosk.GetSessionDuration"] = enumValues("KioskExperience"),
  ["C_GameRules.GetGameRuleAsFloat"] = function() return ns.GameRulesAsFloat() end,
  ["C_GameRules.GetGameRuleAsFrameStrata"] = function()
    local rule = Enum and Enum.GameRule and Enum.GameRule.WorldMapFrameStrata
    if rule == nil then return {} end
    return { { n = 1, rule } }
  end,
  ["GetBuildOption"] = function()
    local lists = { { n = 1, "DisableNagleAndIPV6Options" }, { n = 1, "RestrictedAuraAPI" } }
    if ns.IsForever() then lists[#lists + 1] = { n = 1, "CanChangeAutoRangedCombatSpell" } end
    return lists
  end,
  ["GetMaxLevelForExpansionLevel"] = expansionLevels,
  ["ClassicExpansionAtLeast"] = expansionLevels,
  ["C_MajorFactions.GetMajorFactionIDs"] = expansionLevels,
  ["C_Covenants.GetCovenantData"] = function()
    local lists = {}
    local ok, ids = pcall(C_Covenants.GetCovenantIDs)
    if ok and type(ids) == "table" then
      for _, id in ipairs(ids) do lists[#lists + 1] = { n = 1, id } end
    end
    return lists
  end,
  ["C_KeyBindings.GetSearchTagsForAction"] = function()
    local lists = {}
    if not GetNumBindings then return lists end
    for index = 1, GetNumBindings() do
      local command = GetBinding(index)
      if type(command) == "string" and command:sub(1, 7) ~= "HEADER_" then lists[#lists + 1] = { n = 1, command } end
    end
    return lists
  end,
  ["C_SpecializationInfo.IsSpecSelectionEnabled"] = function()
    local lists = {}
    local all = C_SpecializationInfo and C_SpecializationInfo.GetAllClassIDs
    if not all then return lists end
    for _, id in ipairs(all() or {}) do lists[#lists + 1] = { n = 1, id } end
    return lists
  end,
  ["GetDifficultyInfo"] = function()
    local lists, seen = { { n = 1, 0 } }, { [0] = true }
    for id = 1, 1000 do
      local ok, name = pcall(GetDifficultyInfo, id)
      if ok and name ~= nil and ns.Readable(name) and not seen[id] then
        seen[id] = true
        lists[#lists + 1] = { n = 1, id }
      end
    end
    if DifficultyUtil and type(DifficultyUtil.ID) == "table" then
      for _, id in pairs(DifficultyUtil.ID) do
        if type(id) == "number" and not seen[id] then
          seen[id] = true
          lists[#lists + 1] = { n = 1, id }
        end
      end
    end
    return lists
  end,
  ["GetMonitorName"] = function()
    local lists = {}
    for i = 1, (GetMonitorCount and GetMonitorCount() or 0) do lists[#lists + 1] = { n = 1, i } end
    return lists
  end,
  ["C_VideoOptions.GetDefaultGameWindowSize"] = function()
    local lists = {}
    for i = 0, (GetMonitorCount and GetMonitorCount() or 0) - 1 do lists[#lists + 1] = { n = 1, i } end
    return lists
  end,
  ["C_VideoOptions.GetGameWindowSizes"] = function()
    local lists = {}
    for i = 0, (GetMonitorCount and GetMonitorCount() or 0) - 1 do
      lists[#lists + 1] = { n = 2, i, true }
      lists[#lists + 1] = { n = 2, i, false }
    end
    return lists
  end,
  ["IsGraphicsSettingValueSupported"] = function()
    local lists = {}
    for _, setting in ipairs(QUALITY_SETTINGS) do
      for _, raid in ipairs({ false, true }) do
        local cvar = (raid and "raidGraphics" or "graphics") .. setting[1]
        if cvarExists(cvar) then
          for value = 0, setting[2] do lists[#lists + 1] = { n = 3, cvar, value, raid } end
        end
      end
    end
    for _, proxy in ipairs({ "PROXY_TEXTURE_RESOLUTION", "PROXY_RAID_TEXTURE_RESOLUTION" }) do
      for value = 0, 2 do lists[#lists + 1] = { n = 3, proxy, value, nil } end
    end
    return lists
  end,
  ["IsGraphicsCVarValueSupported"] = function()
    local lists = {}
    for _, setting in ipairs(GRAPHICS_CVARS) do
      if cvarExists(setting[1]) then
        for value = 0, setting[2] do lists[#lists + 1] = { n = 2, setting[1], value } end
      end
    end
    return lists
  end,
  ["GetGraphicsCVarValueForQualityLevel"] = function()
    local lists = {}
    for _, setting in ipairs(SLIDER_SETTINGS) do
      for _, raid in ipairs({ false, true }) do
        local cvar = (raid and "raidGraphics" or "graphics") .. setting
        if cvarExists(cvar) then
          for level = 0, 9 do lists[#lists + 1] = { n = 3, cvar, level, raid } end
        end
      end
    end
    return lists
  end,
  ["Sound_GameSystem_GetOutputDriverNameByIndex"] = function()
    local count = Sound_GameSystem_GetNumOutputDrivers and Sound_GameSystem_GetNumOutputDrivers() or 0
    local lists = {}
    for i = 0, count - 1 do lists[#lists + 1] = { n = 1, i } end
    return lists
  end,
  ["C_MountJournal.IsValidSourceFilter"] = petSources,
  ["C_HeirloomInfo.IsHeirloomSourceValid"] = petSources,
  ["C_ToyBoxInfo.IsToySourceValid"] = petSources,
  ["C_MountJournal.IsValidTypeFilter"] = function()
    local meta = Enum and Enum.MountTypeMeta
    return upTo(meta and meta.NumValues or 0)
  end,
  ["C_TransmogCollection.IsValidTransmogSource"] = function()
    local count = C_TransmogCollection and C_TransmogCollection.GetNumTransmogSources
    return upTo(count and count() or 0)
  end,
  ["C_Map.IsMapValidForNavBarDropdown"] = function()
    local lists = {}
    if not (C_Map and C_Map.GetMapInfo) then return lists end
    for id = 1, 10000 do
      if C_Map.GetMapInfo(id) then lists[#lists + 1] = { n = 1, id } end
    end
    return lists
  end,
}
for _, name in ipairs({ "C_GameRules.IsMultiActionBarVisibilityForced", "GetNumClasses", "GetExpansionLevel",
  "GetServerExpansionLevel", "GetNumExpansions", "GetMaxLevelForPlayerExpansion", "GetMaxLevelForLatestExpansion",
  "GetMaxPlayerLevel", "C_PvP.AreTrainingGroundsEnabled", "C_Covenants.GetCovenantIDs",
  "C_IslandsQueue.GetIslandsMaxGroupSize", "GetEvictionTimeRemaining", "C_ActionBar.GetMultiCastBarIndex",
  "C_GamepadUI.GetFirstGamepadActionStorageSlotIndex", "C_GamepadUI.GetFirstGamepadPetActionStorageSlotIndex",
  "C_ActionBar.GetExtraBarIndex", "C_ActionBar.GetOverrideBarIndex", "C_ActionBar.GetTempShapeshiftBarIndex",
  "C_ActionBar.GetVehicleBarIndex", "GetClassicExpansionLevel", "C_SeasonInfo.GetCurrentDisplaySeasonID",
  "GetTutorialsEnabled", "C_VoiceChat.GetTtsVoices", "C_TTSSettings.GetSpeechRate", "C_TTSSettings.GetSpeechVolume",
  "C_VideoOptions.IsSpellVisualDensitySystemSupported", "SupportsClipCursor", "GetCameraFOVDefaults",
  "C_Ping.GetDefaultPingOptions", "C_ScriptedAnimations.GetAllScriptedAnimationEffects", "IsAccountSecured",
  "IsVeteranTrialAccount", "GetExpansionTrialInfo", "IsRestrictedAccount", "GetRestrictedAccountData", "NoPlayTime",
  "PartialPlayTime", "C_RecruitAFriend.GetRAFSystemInfo", "C_EditMode.GetEditModeDefaultLayout",
  "RegionalUniqueNamesEnabled", "C_ActionBar.ShouldShowKeyring", "C_GameRules.IsAccountKeyBindingsEnabled",
  "C_MountJournal.MountEquipmentAvailable", "C_HeirloomInfo.HeirloomsAvailable",
  "C_WarbandScene.WarbandScenesAvailable", "C_Bank.ShouldUsePlayerBagsInBank", "C_VoiceChat.GetActiveVoiceProviderID",
  "C_SpecializationInfo.GetAllClassIDs", "AntiAliasingSupported", "MultiSampleAntiAliasingSupported",
  "C_VideoOptions.IsOutlineModeSupported", "C_VideoOptions.IsPBRWaterSupported",
  "C_VideoOptions.IsSecondaryLightingSupported", "C_ChatInfo.GetGeneralChannelID", "C_QuestLog.GetMaxNumQuests",
  "C_UIWidgetManager.GetTopCenterWidgetSetID", "C_UIWidgetManager.GetBelowMinimapWidgetSetID",
  "C_UIWidgetManager.GetPowerBarWidgetSetID", "C_UIWidgetManager.GetObjectiveTrackerWidgetSetID",
  "C_ContentTracking.GetCollectableSourceTypes", "C_ContentTracking.GetCollectableSourceTrackingEnabled",
  "C_EncounterTimeline.IsFeatureAvailable", "C_EncounterTimeline.GetTrackList", "C_EncounterWarnings.IsFeatureAvailable",
  "GetMonitorCount", "C_VideoOptions.GetGxAdapterInfo", "Sound_GameSystem_GetNumOutputDrivers", "C_ClubFinder.IsEnabled",
  "C_ClubFinder.IsCommunityFinderEnabled", "C_SocialUI.IsSystemEnabled", "C_RecentAllies.IsSystemEnabled",
  "C_FriendList.IsLegacyFriendSystemEnabled", "C_BattleNet.IsBattleNetFriendsListSupported",
  "C_BattleNet.IsBattleNetFriendsListEnabled", "C_RecentAllies.IsSystemSupported", "C_RecruitAFriend.IsSystemSupported",
  "C_SocialQueue.IsSystemSupported", "C_SocialQueue.IsSystemEnabled", "C_GuildBank.IsGuildBankEnabled",
  "C_TradeSkillUI.IsGuildTradeSkillsEnabled", "C_SocialQueue.GetConfig", "C_MountJournal.GetMountEquipmentUnlockLevel",
  "C_MountJournal.GetDynamicFlightModeSpellID", "C_PetBattles.GetAllEffectNames",
  "C_TransmogCollection.GetNumMaxCustomSets", "GetNumTitles", "C_AuctionHouse.SupportsCopperValues",
  "C_AuctionHouse.GetFilterGroups", "C_AuctionHouse.ShouldAutoPopulatePrice", "C_Calendar.GetMinDate",
  "C_Calendar.GetMaxCreateDate", "C_Calendar.EventGetTypesDisplayOrdered", "C_ChallengeMode.GetMapTable",
  "C_TransmogCollection.GetNumTransmogSources", "C_AccountServices.GetPreferredDatacenterLocalities",
  "C_AccountServices.GetPreferredLocales", "C_AccountServices.GetPreferredPlaySettingsFeatures",
  "C_VideoOptions.AreHighResTexturesAvailable", "C_VideoOptions.IsLinearEnabledOnStart", "C_LFGInfo.IsGroupFinderEnabled",
  "C_PartyInfo.IsRaidListSupported", "C_MythicPlus.IsMythicPlusActive", "C_WowTokenUI.ShouldDisplayInAuctionHouse",
  "C_BattleNet.AreRealIDFriendsEnabled", "C_BattleNet.AreHighResTexturesInstalled",
  "C_RaidLocks.IsRaidLockExtendFeatureSupported", "C_PartyInfo.IsRaidListEnabled", "ShouldDisplayRaidRolesInSocialFrame",
  "ShouldDisplayStoryModeTooltipInSocialFrame", "ReagentsFromBankAllowed", "C_PvP.GetPvpTalentsUnlockedLevel",
  "C_PvP.GetWarModeRewardBonusDefault", "C_MountJournal.GetMountIDs", "C_FriendList.GetWhoRaceFilters",
  "C_EditMode.GetAccountSettings", "Kiosk.IsSessionTimed", "Kiosk.IsSessionActive", "Kiosk.IsExpired",
  "Kiosk.GetSecondsRemaining" }) do
  ENGINE_CALLS[name] = NO_ARGS
end

local function globalScan()
  local constants, globalStrings = {}, {}
  for name, value in pairs(_G) do
    if isConstName(name) then
      if type(value) == "number" and (name:match("^LE_") or name:match("^NUM_LE_") or name:match("^WOW_PROJECT_")) then
        constants[name] = value
      elseif type(value) == "string" and name:find("DISCORD", 1, true) and issecurevariable
        and issecurevariable(_G, name) then
        globalStrings[name] = value
      end
    end
  end
  return constants, globalStrings
end

local function enumTables()
  local enums = {}
  for enumName, enum in pairs(Enum or {}) do
    if type(enum) == "table" then
      local fields, any = {}, false
      for field, value in pairs(enum) do
        if type(field) == "string" and type(value) == "number" then
          fields[field] = value
          any = true
        end
      end
      if any then enums[enumName] = fields end
    end
  end
  return enums
end

local function constantTables()
  local numbers, strings = {}, {}
  for tableName, tbl in pairs(Constants or {}) do
    if type(tbl) == "table" then
      local n, s = {}, {}
      for field, value in pairs(tbl) do
        if type(field) == "string" and ns.Readable(value) then
          if type(value) == "number" then n[field] = value elseif type(value) == "string" then s[field] = value end
        end
      end
      if next(n) then numbers[tableName] = n end
      if next(s) then strings[tableName] = s end
    end
  end
  return numbers, strings
end

local function staticConstants()
  if type(STATIC_CONSTANTS) ~= "table" then return nil end
  local values = {}
  for name, value in pairs(STATIC_CONSTANTS) do
    if type(name) == "string" and ns.Readable(value) and (type(value) == "number" or type(value) == "string") then
      values[name] = value
    end
  end
  return values
end

local function spellDiminish()
  local system = C_SpellDiminish
  if not (system and system.IsSystemSupported) then return nil end
  local result = { supported = system.IsSystemSupported() and true or false }
  local all = system.GetAllSpellDiminishCategories
  local list = all and all()
  result.available = type(list) == "table"
  if not result.available then return result end
  result.categories, result.rulesets, result.tracked = {}, {}, {}
  for _, entry in ipairs(list) do
    result.categories[#result.categories + 1] = { category = entry.category, name = entry.name, icon = entry.icon }
  end
  for rulesetName, ruleset in pairs(Enum and Enum.SpellDiminishRuleset or {}) do
    local listed, tracked = {}, {}
    for _, entry in ipairs(all(ruleset) or {}) do listed[#listed + 1] = entry.category end
    for _, entry in ipairs(list) do
      local ok, yes = pcall(system.ShouldTrackSpellDiminishCategory, entry.category, ruleset)
      if ok and ns.Readable(yes) and yes == true then tracked[#tracked + 1] = entry.category end
    end
    result.rulesets[rulesetName] = listed
    result.tracked[rulesetName] = tracked
  end
  return result
end

local function specializations()
  local info = C_SpecializationInfo
  if not (GetNumClasses and GetSpecializationInfoForClassID and info and info.GetNumSpecializationsForClassID) then
    return nil
  end
  local classIDs = {}
  if info.GetAllClassIDs then
    classIDs = info.GetAllClassIDs() or {}
  else
    for id = 1, GetNumClasses() do
      if select(3, GetClassInfo(id)) == id then classIDs[#classIDs + 1] = id end
    end
  end
  local result = {}
  for _, classID in ipairs(classIDs) do
    local list = {}
    for index = 1, info.GetNumSpecializationsForClassID(classID) or 0 do
      local id, _, _, _, _, recommended, allowedForBoost = GetSpecializationInfoForClassID(classID, index)
      if id then
        local entry = { id = id, recommended = recommended and true or false,
          allowedForBoost = allowedForBoost and true or false }
        if info.GetSpecializationInfo then
          local specID, _, _, _, _, primaryStat, _, background =
            info.GetSpecializationInfo(index, false, false, nil, nil, nil, classID)
          if specID == id then
            entry.primaryStat = primaryStat
            if background ~= nil and background ~= "" then entry.background = background end
          end
        end
        list[#list + 1] = entry
      end
    end
    result[tostring(classID)] = list
  end
  return result
end

function ns.RecordEngineValues(quiet)
  local started = debugprofilestop()
  local _, _, buildDate, _, localizedVersion, buildInfo = GetBuildInfo()
  local values = { buildDate = buildDate, localizedVersion = localizedVersion, buildInfo = buildInfo }
  for _, name in ipairs({ "GetMinRenderScale", "GetMaxRenderScale" }) do
    if _G[name] then values[name] = _G[name]() end
  end
  local payload = { values = values }
  payload.constants, payload.globalStrings = globalScan()
  payload.enums = enumTables()
  payload.constantTables, payload.constantStrings = constantTables()
  payload.staticConstants = staticConstants()
  payload.calls = ns.RecordCalls(ENGINE_CALLS)
  if GetAvailableLocaleInfo then
    payload.locales = GetAvailableLocaleInfo()
    payload.allLocales = GetAvailableLocaleInfo(true)
  end
  if GetGraphicsAPIs then payload.graphicsApis = { GetGraphicsAPIs() } end
  if GetCurrentGraphicsAPI then values.GetCurrentGraphicsAPI = GetCurrentGraphicsAPI() end
  if GetPhysicalScreenSize then
    local width, height = GetPhysicalScreenSize()
    if width and height then
      payload.display = { physicalWidth = width, physicalHeight = height, uiWidth = UIParent:GetWidth(),
        uiHeight = UIParent:GetHeight() }
    end
  end
  payload.spellDiminish = spellDiminish()
  payload.specializations = specializations()

  local unchanged = ns.Unchanged("engineValues", 1, payload)
  if not unchanged then ns.StoreData("engineValues", 1, payload) end
  SKV_CompanionDB.engineValues = nil
  if unchanged and quiet then return end
  ns.Report("Engine values", string.format("%d values, %d constants, %d enums, %d locales, %d calls%s",
    ns.Count(payload.values), ns.Count(payload.constants), ns.Count(payload.enums), #(payload.allLocales or {}),
    ns.Count(payload.calls), unchanged and ", unchanged" or ""), debugprofilestop() - started)
end

local frame = CreateFrame("Frame")
frame:RegisterEvent("PLAYER_LOGIN")
frame:RegisterEvent("DISPLAY_SIZE_CHANGED")
frame:RegisterEvent("UI_SCALE_CHANGED")
frame:SetScript("OnEvent", function(_, event)
  if event == "PLAYER_LOGIN" then
    ns.RecordEngineValues(false)
  elseif IsLoggedIn() then
    C_Timer.After(0, function() ns.RecordEngineValues(true) end)
  end
end)
