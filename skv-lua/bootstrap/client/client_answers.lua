-- Client UI services: what a load of the game's own interface asks at
-- start-up, what its settings panel asks about the machine, the combat HUD,
-- and the answers that only some clients document. Documented rows exist
-- only where the mounted client's documentation has them.
do
  local ui = __SKV_CLIENT_UI
  local callHost, warn = ui.callHost, ui.warn

  local function worldState() return rawget(_G, "__SKV_WORLD_STATE") or {} end
  local function enumValue(enumName, key)
    local enum = Enum[enumName]
    if type(enum) ~= "table" then return nil end
    return enum[key]
  end
  local function cvarValue(name) return GetCVar(name) end

  -- Kept for this Lua state.
  local viewType
  local chatDisabled, declineGuild, declineNeighborhood, alliesSeeLocation = false, false, false, true
  local hiddenGroupBuffs, groupBuffAlerts = {}, {}

  local function featureEnabled(api, firstCVar, secondCVar, namespace)
    local a, b = cvarValue(firstCVar), cvarValue(secondCVar)
    if a == nil or b == nil then
      warn(api, "false (its settings aren't recorded)")
      return false
    end
    if a == "0" or b == "0" then return false end
    local ns = rawget(_G, namespace)
    local available = type(ns) == "table" and ns.IsFeatureAvailable
    return type(available) == "function" and available() == true
  end

  local function knownSpell(spellID)
    return not (callHost("__host_has_spell_names") == true and callHost("__host_spell_info", spellID) == nil)
  end

  local MONITORS = "(the companion addon records the monitors)"
  local SOUND = "(the companion addon records the sound devices)"
  local rows = {
    -- Start-up.
    { "C_Spell.GetVisibilityInfo", when = "documented", fn = function(spellID)
      if not knownSpell(spellID) then return end
      warn("C_Spell.GetVisibilityInfo", "false, false, false (SKV doesn't read the spell's rules)", spellID)
      return false, false, false
    end },
    { "C_Spell.IsPriorityAura", when = "documented", fn = function(spellID)
      if knownSpell(spellID) then warn("C_Spell.IsPriorityAura", "false (SKV doesn't read the spell's rules)", spellID) end
      return false
    end },
    { "C_Spell.IsSelfBuff", when = "documented", fn = function(spellID)
      if knownSpell(spellID) then warn("C_Spell.IsSelfBuff", "false (SKV doesn't read the spell's rules)", spellID) end
      return false
    end },
    { "C_EncounterTimeline.IsFeatureEnabled", when = "documented", fn = function()
      return featureEnabled("C_EncounterTimeline.IsFeatureEnabled", "combatWarningsEnabled", "encounterTimelineEnabled",
        "C_EncounterTimeline")
    end },
    { "C_EncounterWarnings.IsFeatureEnabled", when = "documented", fn = function()
      return featureEnabled("C_EncounterWarnings.IsFeatureEnabled", "combatWarningsEnabled", "encounterWarningsEnabled",
        "C_EncounterWarnings")
    end },
    { "C_EncounterTimeline.GetEventHighlightTime", when = "documented", fn = function()
      local ms = tonumber(cvarValue("encounterTimelineHighlightDuration"))
      if ms == nil then
        warn("C_EncounterTimeline.GetEventHighlightTime", "0 (its setting isn't recorded)")
        return 0
      end
      return ms / 1000
    end },
    { "C_EncounterTimeline.AddEditModeEvents", 0, when = "documented" },
    { "C_EncounterTimeline.CancelEditModeEvents", n = 0, when = "documented" },
    { "C_EncounterTimeline.SetViewType", when = "documented", fn = function(newType)
      if newType == viewType then return end
      local old = viewType
      viewType = newType
      if old ~= nil then __SKV_FireEvent("ENCOUNTER_TIMELINE_VIEW_DEACTIVATED", old) end
      if newType ~= enumValue("EncounterTimelineViewType", "None") then
        __SKV_FireEvent("ENCOUNTER_TIMELINE_VIEW_ACTIVATED", newType)
      end
    end },
    { "C_EncounterTimeline.GetViewType", when = "documented", fn = function()
      if viewType ~= nil then return viewType end
      warn("C_EncounterTimeline.GetViewType", "None (the client's first view isn't known)")
      return enumValue("EncounterTimelineViewType", "None")
    end },
    { "C_InstanceEncounter.IsEncounterInProgress", when = "documented", fn = function()
      return worldState().encounterInProgress == true
    end },
    { "C_EncounterTimeline.GetEventList", {}, when = "documented" },
    { "C_EncounterTimeline.GetSortedEventList", {}, when = "documented" },
    { "C_EncounterTimeline.HasAnyEvents", false, when = "documented" },
    { "C_EncounterTimeline.HasActiveEvents", false, when = "documented" },
    { "C_EncounterTimeline.HasVisibleEvents", false, when = "documented" },
    { "C_EncounterTimeline.HasPausedEvents", false, when = "documented" },

    -- The settings panel: one monitor that supports nothing.
    { "GetMonitorCount", 1, warn = "1 " .. MONITORS },
    { "GetMonitorName", nil, n = 1, warn = "nil " .. MONITORS },
    { "IsGraphicsSettingValueSupported", fn = function(...)
      warn("IsGraphicsSettingValueSupported", "Unsupported (the companion addon records what the machine supports)", ...)
      return enumValue("GraphicsValidationResult", "Unsupported")
    end },
    { "IsGraphicsCVarValueSupported", fn = function(...)
      warn("IsGraphicsCVarValueSupported", "Unsupported (the companion addon records what the machine supports)", ...)
      return enumValue("GraphicsValidationResult", "Unsupported")
    end },
    { "GetGraphicsCVarValueForQualityLevel", fn = function(cvar, ...)
      warn("GetGraphicsCVarValueForQualityLevel", "the setting's current value (the companion addon records each level's)",
        cvar, ...)
      return tonumber(cvarValue(cvar)) or 0
    end },
    { "Sound_GameSystem_GetNumOutputDrivers", 0, warn = "0 " .. SOUND },
    { "Sound_GameSystem_GetOutputDriverNameByIndex", nil, n = 1, warn = "nil " .. SOUND },
    { "C_UI.DoesAnyDisplayHaveNotch", false, when = "documented" },
    { "C_SettingsUtil.OpenSettingsPanel", when = "documented", fn = function(category, element)
      __SKV_FireEvent("SETTINGS_PANEL_OPEN", category, element)
    end },
    { "C_SocialRestrictions.IsAgeVerificationRestricted", false, when = "documented" },
    { "C_SocialRestrictions.IsAgeVerificationRestrictedMinor", false, when = "documented" },
    { "C_VoiceChat.GetPushToTalkBinding", nil, n = 1, when = "documented" },
    { "C_SocialRestrictions.IsChatDisabled", when = "documented", fn = function() return chatDisabled end },
    { "C_SocialRestrictions.SetChatDisabled", when = "documented", fn = function(flag)
      flag = flag and true or false
      if flag == chatDisabled then return end
      chatDisabled = flag
      __SKV_FireEvent("CHAT_DISABLED_CHANGED", flag)
    end },
    { "GetAutoDeclineGuildInvites", when = "documented", fn = function() return declineGuild end },
    { "SetAutoDeclineGuildInvites", when = "documented", fn = function(flag) declineGuild = flag and true or false end },
    { "GetAutoDeclineNeighborhoodInvites", when = "documented", fn = function() return declineNeighborhood end },
    { "SetAutoDeclineNeighborhoodInvites", when = "documented",
      fn = function(flag) declineNeighborhood = flag and true or false end },
    { "GetAllowRecentAlliesSeeLocation", when = "documented", fn = function() return alliesSeeLocation end },
    { "SetAllowRecentAlliesSeeLocation", when = "documented", fn = function(flag)
      alliesSeeLocation = flag and true or false
      __SKV_FireEvent("LET_RECENT_ALLIES_SEE_LOCATION_SETTING_UPDATED")
    end },

    -- Items.
    { "C_Container.GetContainerItemCooldown", 0, 0, 0, when = "documented" },
    { "C_ItemUpgrade.CanUpgradeItem", false, when = "documented" },

    -- Combat HUD: no combat is simulated.
    { "C_DamageMeter.GetAvailableCombatSessions", {}, when = "documented" },
    { "C_DamageMeter.GetCombatSessionFromType", { combatSources = {}, maxAmount = 0, totalAmount = 0 }, when = "documented" },
    { "C_DamageMeter.GetCombatSessionFromID", { combatSources = {}, maxAmount = 0, totalAmount = 0 }, when = "documented" },
    { "C_DamageMeter.GetCombatSessionSourceFromType", { combatSpells = {}, maxAmount = 0, totalAmount = 0 },
      when = "documented" },
    { "C_DamageMeter.GetCombatSessionSourceFromID", { combatSpells = {}, maxAmount = 0, totalAmount = 0 },
      when = "documented" },
    { "C_DamageMeter.GetSessionDurationSeconds", nil, n = 1, when = "documented" },
    { "C_DamageMeter.ResetAllCombatSessions", when = "documented", fn = function()
      C_Timer.After(0, function() __SKV_FireEvent("DAMAGE_METER_RESET") end)
    end },
    { "C_ZoneAbility.GetActiveAbilities", {}, when = "documented" },
    { "C_UnitAuras.GetHiddenGroupBuffs", when = "documented", fn = function() return ui.deepCopy(hiddenGroupBuffs) end },
    { "C_UnitAuras.SetHiddenGroupBuffs", when = "documented", fn = function(list)
      hiddenGroupBuffs = ui.deepCopy(type(list) == "table" and list or {})
      __SKV_FireEvent("HIDDEN_GROUP_BUFFS_CHANGED", ui.deepCopy(hiddenGroupBuffs))
    end },
    { "C_UnitAuras.GetGroupBuffVisualAlerts", when = "documented", fn = function() return ui.deepCopy(groupBuffAlerts) end },
    { "C_UnitAuras.SetGroupBuffVisualAlerts", when = "documented", fn = function(list)
      groupBuffAlerts = ui.deepCopy(type(list) == "table" and list or {})
      __SKV_FireEvent("GROUP_BUFF_VISUAL_ALERTS_CHANGED", ui.deepCopy(groupBuffAlerts))
    end },

    -- Additions of the newest documentation.
    { "C_InputInterfaceStyle.GetCurrentStyle", when = "documented", fn = function()
      return enumValue("InputDeviceInterfaceType", "Mkb")
    end },
    { "C_GamePad.SetAllowHoverEventsWithFreeLook", n = 0, when = "documented" },
    { "UnitPosition", n = 0, when = "documented" },
    { "C_Minimap.SetMinimapInsetInfo", n = 0, when = "documented" },
    { "C_Minimap.ClearMinimapInsetInfo", n = 0, when = "documented" },
    { "C_GamePad.GetDeviceMappedState", nil, n = 1, when = "documented" },
    { "C_RecentAllies.IsRecentAllyByFullName", false, when = "documented" },
    { "C_SpecializationInfo.GetAllClassIDs", when = "documented", fn = function()
      local ids = {}
      for _, row in ipairs(callHost("__host_classes") or {}) do ids[#ids + 1] = row[1] end
      return ids
    end },
    { "C_Spell.GetTargetSpellID", 0, when = "documented" },
    { "C_Item.GetWeaponEnchantInfo", {}, when = "documented" },
    { "C_Discord.IsVoiceEnabled", false, when = "documented" },
    { "C_GameRules.IsRewardsShopEnabled", false, when = "documented" },
    { "C_StorePublic.IsRewardsShopOverrideEnabled", false, when = "documented" },
    { "C_ExternalEventURL.CanShow", false, when = "documented" },
    { "CanPortGraveyard", false, when = "documented" },

    -- The Forever client's interface.
    { "PlatformIsHandheld", false, when = "documented" },
    { "IsCursorVisible", true, when = "documented" },
    { "C_PetInfo.IsPetOrderMoveToPending", false, when = "documented" },
    { "SetPreferredGamepadInteractTarget", n = 0, when = "documented" },
    { "C_PetInfo.GetPetHappiness", n = 0, when = "documented" },
    { "C_PetInfo.GetPetFoodTypes", {}, when = "documented" },
    { "C_PetInfo.CanPetEatItem", false, when = "documented" },
    { "C_PetInfo.GetPetLoyalty", "", when = "documented" },
    { "C_PetInfo.GetPetTrainingPoints", 0, 0, when = "documented" },
    { "C_PetInfo.GetPetUIModelSceneID", 0, when = "documented" },
    { "GetPetCritChance", 0, 0, when = "documented" },
    { "GetPetDodgeChance", 0, when = "documented" },
    { "GetPetHitChanceModifier", 0, when = "documented" },
    { "GetPetSpellHitChanceModifier", 0, when = "documented" },
    { "C_SwingTimer.IsTargetWithinSwingRange", n = 0, when = "documented" },
    { "C_SwingTimer.EnableRangeCheck", n = 0, when = "documented" },
    { "C_Spell.IsActiveSpell", false, when = "documented" },
    { "C_AutoLoot.SetUseAutoLootToggle", n = 0, when = "documented" },
    { "C_LootFrame.TryAutoLoot", n = 0, when = "documented" },
    { "UnitHasMouseoverHighlight", false, when = "documented" },
    { "C_SpellBook.AbortSpellIntro", n = 0, when = "documented" },
    { "C_BlizzCon2026.IsActive", false, when = "documented" },
    { "C_BlizzCon2026.IsColdSwapFeatureEnabled", false, when = "documented" },
    { "C_VoiceChat.SetActiveVoiceProvider", false, when = "documented" },
    { "C_VoiceChat.RestoreActiveVoiceProvider", false, when = "documented" },
    { "C_PlayerInteractionManager.ShardTransferConfirm", n = 0, when = "documented" },
    { "C_SeasonInfo.GetTimeUntilCurrentPVPSeasonEnd", 0, when = "documented" },
    { "C_GuildInfo.GetPreferredPlaySettings", false, 0, 0, 0, 0, 0, when = "documented" },
    { "C_GuildInfo.GetPreferredPlaySettingsFeatures", false, false, when = "documented" },
    { "C_GuildInfo.RequestPreferredPlaySettings", false, when = "documented" },
    { "C_GuildInfo.SetPreferredPlaySettings", false, when = "documented" },
    { "C_Tutorial.SendTutorialStartButtonTelem", n = 0, when = "documented" },
    { "C_Spell.GetItemCooldown", when = "documented", fn = function(item)
      if callHost("__host_item_info", tonumber(item) or item) == nil then return nil end
      return { startTime = 0, duration = 0, isEnabled = true, isActive = false, modRate = 1.0 }
    end },
    { "C_Trainer.GetCategorizeTrainerUI", when = "documented", fn = function()
      local value = cvarValue("categorizeTrainerUI")
      if value == nil then
        warn("C_Trainer.GetCategorizeTrainerUI", "false (the categorizeTrainerUI CVar isn't saved or recorded)")
        return false
      end
      return value ~= "0" and value ~= ""
    end },
    { "C_Trainer.SetCategorizeTrainerUI", when = "documented", fn = function(flag)
      SetCVar("categorizeTrainerUI", flag and "1" or "0")
    end },
    { "UnitHasLootInteraction", when = "documented", fn = function(unit)
      local lower = string.lower(tostring(unit))
      if lower ~= "softenemy" and lower ~= "softfriend" and lower ~= "softinteract" then
        warn("UnitHasLootInteraction", "false (whether a unit can be looted isn't simulated)", unit)
      end
      return false
    end },
    { "UnitIsInInteractRange", when = "documented", fn = function(unit)
      local lower = string.lower(tostring(unit))
      if lower ~= "softenemy" and lower ~= "softfriend" and lower ~= "softinteract" then
        warn("UnitIsInInteractRange", "false (interaction range isn't simulated: SKV places no unit)", unit)
      end
      return false
    end },
    { "GetNextAvailableRaidTargetMarkerIndex", when = "documented", fn = function(start, reverse, wrap)
      local consts = Constants.RaidMarkerConsts
      local highest = type(consts) == "table" and consts.MAX_RAID_TARGETS_USER or nil
      if type(highest) ~= "number" then
        warn("GetNextAvailableRaidTargetMarkerIndex",
          "the start index (Constants.RaidMarkerConsts.MAX_RAID_TARGETS_USER has no value)", start, reverse, wrap)
        return type(start) == "number" and start or 0
      end
      if type(start) ~= "number" then return 0 end
      if start >= 1 and start <= highest then return start end
      if not wrap then return 0 end
      if reverse then return highest end
      return 1
    end },
  }

  -- Item checks over the install's item record; kinds are named by the
  -- API's item enumerations and match only when both values exist.
  local UNKNOWN_ITEM = " (SKV doesn't know this item)"
  local function isKind(record, className, subEnum, subName)
    local class = enumValue("ItemClass", className)
    local sub = subEnum and enumValue(subEnum, subName)
    if type(class) ~= "number" or record.classID ~= class then return false end
    if subEnum == nil then return true end
    return type(sub) == "number" and record.subclassID == sub
  end
  local function itemCheck(api, default, answer)
    rows[#rows + 1] = { api, when = "documented", fn = function(item, ...)
      local record = __SKV_KnownItem(item)
      if type(record) ~= "table" then
        warn(api, tostring(default) .. UNKNOWN_ITEM, item, ...)
        return default
      end
      return answer(record, item, ...)
    end }
  end
  itemCheck("C_Item.IsCorruptedItem", nil, function() return false end)
  itemCheck("C_Item.IsCurioItem", nil, function(r)
    return isKind(r, "Consumable", "ItemConsumableSubclass", "UtilityCurio")
      or isKind(r, "Consumable", "ItemConsumableSubclass", "CombatCurio")
  end)
  itemCheck("C_Item.IsRelicItem", nil, function(r) return isKind(r, "Consumable", "ItemConsumableSubclass", "Relic") end)
  itemCheck("C_Item.IsDecorItem", nil, function(r) return isKind(r, "Housing", "ItemHousingSubclass", "Decor") end)
  itemCheck("C_ItemSocketInfo.IsArtifactRelicItem", false, function(r)
    return isKind(r, "Gem", "ItemGemSubclass", "Artifactrelic")
  end)
  itemCheck("C_AzeriteEmpoweredItem.IsAzeriteEmpoweredItemByID", false, function(r) return r.azeriteEmpowered == true end)
  itemCheck("C_Soulbinds.IsItemConduitByItemInfo", false, function(r) return r.conduit == true end)
  itemCheck("C_Item.IsCosmeticItem", nil, function(r, item)
    if isKind(r, "Armor", "ItemArmorSubclass", "Cosmetic") then return true end
    if (tonumber(r.inventoryType) or 0) == 0 then return false end
    warn("C_Item.IsCosmeticItem", "false (no table says whether this gear is cosmetic)", item)
    return false
  end)
  local function craftingQualityInfo(r)
    if r.craftingQuality == nil or r.craftingQuality == 0 then return nil end
    return callHost("__host_crafting_quality", r.craftingQuality)
  end
  local function isReagent(r) return r.reagentQuality ~= nil and r.reagentQuality ~= false and r.reagentQuality ~= 0 end
  itemCheck("C_TradeSkillUI.GetItemReagentQualityInfo", nil, function(r)
    if not isReagent(r) then return nil end
    return craftingQualityInfo(r)
  end)
  itemCheck("C_TradeSkillUI.GetItemCraftedQualityInfo", nil, function(r)
    if isReagent(r) then return nil end
    return craftingQualityInfo(r)
  end)
  itemCheck("C_TradeSkillUI.GetItemReagentQualityByItemInfo", nil, function(r)
    if not isReagent(r) then return nil end
    local info = craftingQualityInfo(r)
    return type(info) == "table" and info.quality or nil
  end)

  -- Combat audio alerts: their settings are CVars.
  rows[#rows + 1] = { "C_CombatAudioAlert.IsEnabled", when = "documented", fn = function()
    local value = cvarValue("CAAEnabled")
    if value == nil then
      warn("C_CombatAudioAlert.IsEnabled", "false (its setting isn't recorded)")
      return false
    end
    return value ~= "0"
  end }
  local THROTTLE_CVARS = { PlayerHealth = "CAAPlayerHealthThrottle", TargetHealth = "CAATargetHealthThrottle",
    PlayerCast = "CAAPlayerCastThrottle", TargetCast = "CAATargetCastThrottle", PlayerResource1 = "CAAResource1Throttle",
    PlayerResource2 = "CAAResource2Throttle" }
  local THROTTLE_CONSTANTS = { Sample = "CAASampleTextThrottleTime",
    PlayerHealthSamePercent = "CAASamePercentThrottleTime", TargetHealthSamePercent = "CAASamePercentThrottleTime",
    PlayerResource1SamePercent = "CAASamePercentThrottleTime", PlayerResource2SamePercent = "CAASamePercentThrottleTime" }
  rows[#rows + 1] = { "C_CombatAudioAlert.GetThrottle", when = "documented", fn = function(throttle)
    local enum = Enum.CombatAudioAlertThrottle
    local name
    if type(enum) == "table" then
      for key, value in pairs(enum) do
        if value == throttle then name = key end
      end
    end
    local value
    if name and THROTTLE_CVARS[name] then
      value = tonumber(cvarValue(THROTTLE_CVARS[name]))
    elseif name and THROTTLE_CONSTANTS[name] then
      local consts = Constants.CAAConstants
      value = type(consts) == "table" and tonumber(consts[THROTTLE_CONSTANTS[name]]) or nil
    end
    if value == nil then
      warn("C_CombatAudioAlert.GetThrottle", "0 (its setting isn't recorded)", throttle)
      return 0
    end
    return value
  end }

  -- Aura lists over the simulated auras, in the list's own order.
  local function sorted(sortRule, sortDirection)
    local unsorted = enumValue("UnitAuraSortRule", "Unsorted")
    local normal = enumValue("UnitAuraSortDirection", "Normal")
    return not ((sortRule == nil or sortRule == unsorted) and (sortDirection == nil or sortDirection == normal))
  end
  local function auraSlots(unit, filter)
    local slots = { select(2, C_UnitAuras.GetAuraSlots(unit, filter)) }
    return slots
  end
  rows[#rows + 1] = { "C_UnitAuras.GetUnitAuraInstanceIDs", when = "documented", fn = function(unit, filter, maxCount,
      sortRule, sortDirection)
    local slots = auraSlots(unit, filter)
    if #slots > 1 and sorted(sortRule, sortDirection) then
      warn("C_UnitAuras.GetUnitAuraInstanceIDs", "the IDs in the list's own order (a typed aura has nothing to sort by)",
        unit, filter, maxCount, sortRule, sortDirection)
    end
    return slots
  end }
  rows[#rows + 1] = { "C_UnitAuras.IsAuraFilteredOutByInstanceID", when = "documented", fn = function(unit, id, filter)
    for _, slot in ipairs(auraSlots(unit, filter)) do
      if slot == id then return false end
    end
    return true
  end }
  rows[#rows + 1] = { "C_UnitAuras.GetUnitAuras", when = "documented", fn = function(unit, filter, maxCount, sortRule,
      sortDirection)
    local slots = auraSlots(unit, filter)
    if #slots > 1 and sorted(sortRule, sortDirection) then
      warn("C_UnitAuras.GetUnitAuras", "the auras in the list's own order (a typed aura has nothing to sort by)",
        unit, filter, maxCount, sortRule, sortDirection)
    end
    local auras = {}
    for _, slot in ipairs(slots) do auras[#auras + 1] = C_UnitAuras.GetAuraDataBySlot(unit, slot) end
    return auras
  end }

  ui.defineRows(rows)

  -- Sounds play silently: each one the game would play gets its own handle,
  -- which StopSound accepts like any other.
  local lastSoundHandle = 0
  local function playedSound()
    lastSoundHandle = lastSoundHandle + 1
    return true, lastSoundHandle
  end
  function PlaySound(soundKitID)
    if type(soundKitID) ~= "number" then
      error("Usage: PlaySound(soundKitID [, channel, forceNoDuplicates, runFinishCallback])", 3)
    end
    return playedSound()
  end
  function PlaySoundFile(sound)
    if type(sound) ~= "string" and type(sound) ~= "number" then error("Usage: PlaySoundFile(sound [, channel])", 3) end
    return playedSound()
  end
  PlaySound, PlaySoundFile = __SKV_BASE.engineFunction(PlaySound), __SKV_BASE.engineFunction(PlaySoundFile)

  if rawget(_G, "__SKV_CLIENT_FLAVOR") == "forever" then
    ui.defineRows({
      { "GetHitDodgeParryChance", 0, warn = "0 (the character's, not recorded)" },
      { "GetCriticalHitChance", 0, warn = "0 (the character's, not recorded)" },
    })
  end
end
