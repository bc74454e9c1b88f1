-- Section 8, second half: recorded answers. A loaded recorded character's
-- answers (world state `characterCalls`) and the engine's answers recorded
-- once per client replace the emulated ones for the calls they recorded,
-- argument by argument; any other call gets the function that stood there.
do
  -- What a recorded character answers (stats, talents, collections and more).
  __SKV_CHARACTER_STAT_CALLS = {
    "UnitStat", "UnitArmor", "UnitAttackPower", "UnitRangedAttackPower", "UnitDamage", "UnitRangedDamage",
    "UnitAttackSpeed", "UnitHPPerStamina", "UnitEffectiveLevel", "GetUnitMaxHealthModifier", "GetUnitSpeed",
    "GetCombatRating", "GetCombatRatingBonus", "GetVersatilityBonus", "GetCritChance", "GetRangedCritChance",
    "GetSpellCritChance", "GetSpellBonusDamage", "GetSpellBonusHealing", "GetHaste", "GetMeleeHaste",
    "GetMasteryEffect", "GetDodgeChance", "GetParryChance", "GetBlockChance", "GetShieldBlock",
    "GetDodgeChanceFromAttribute", "GetParryChanceFromAttribute", "GetCritChanceProvidesParryEffect", "GetLifesteal",
    "GetAvoidance", "GetSpeed", "GetManaRegen", "GetPowerRegen", "GetExpertise", "GetModResilienceDamageReduction",
    "GetOverrideSpellPowerByAP", "GetOverrideAPBySpellPower", "GetAverageItemLevel", "GetNumSpecializations",
    "GetSpecializationRole", "UnitPowerType", "C_SpecializationInfo.GetSpecialization",
    "C_SpecializationInfo.GetSpecializationInfo", "C_PaperDollInfo.GetStaggerPercentage",
    "C_PaperDollInfo.GetMinItemLevel", "GetTotalAchievementPoints", "HasCompletedAnyAchievement",
    "GetNumCompletedAchievements", "GetLatestCompletedAchievements", "GetStatistic", "GetCategoryAchievementPoints",
    "C_GameRules.GetActiveGameMode", "C_GameRules.IsGameRuleActive", "C_GameRules.GetGameRuleAsFloat",
    "IsTrialAccount", "PlayerIsTimerunning", "C_PlayerInfo.IsPlayerNPERestricted", "C_StorePublic.IsEnabled",
    "C_CatalogShop.IsShop2Enabled", "C_CatalogShop.HasNewProducts", "C_Housing.IsHousingServiceEnabled",
    "C_Housing.HasHousingExpansionAccess", "C_QuestLog.IsQuestFlaggedCompleted",
    "C_QuestLog.IsQuestFlaggedCompletedOnAccount", "UnitXP", "UnitXPMax", "GetXPExhaustion", "GetRestState",
    "IsResting", "UnitTrialBankedLevels", "C_PlayerInfo.IsPlayerInRPE", "C_PlayerInfo.GetAlternateFormInfo",
    "C_UnitAuras.WantsAlteredForm", "C_PvP.IsWarModeDesired", "UnitIsPVP", "UnitPVPName", "UnitHonor", "UnitHonorMax",
    "UnitHonorLevel", "IsPVPTimerRunning", "UnitQuestTrivialLevelRange", "C_GameRules.IsStandard",
    "C_GameRules.IsHardcoreActive", "C_GameRules.IsSelfFoundAllowed", "C_GameRules.GetForeverExperiencePreset",
    "C_GameRules.AccountHasSDEnabled", "C_GameRules.IsSDHDToggleEnabled", "UnitDefenseSkill", "UnitResistance",
    "UnitSpellHaste", "GetHitModifier", "GetSpellHitModifier", "GetOffhandHitModifier", "GetRangedHitModifier",
    "GetRangedHaste", "GetExpertisePercent", "GetArmorPenetration", "GetSpellPenetration", "GetHealthRegen",
    "GetHealthRegenFromSpirit", "GetManaRegenFromSpirit", "GetCritChanceFromStat", "GetSpellCritChanceFromStat",
    "GetAttackPowerForStat", "GetRangedAttackPowerForStat", "IsDualWielding", "IsRangedWeapon", "UnitUsesAmmo",
    "C_PaperDollInfo.AmmoNeeded", "C_PaperDollInfo.IsRangedSlotShown", "C_SkillInfo.GetNumSkillLines",
    "C_SkillInfo.GetSkillLineInfo", "C_SkillInfo.GetSkillLineInfoByID", "C_QuestLog.GetTrivialRange",
    "C_PaperDollInfo.OffhandHasShield", "C_PaperDollInfo.OffhandHasWeapon", "C_PaperDollInfo.GetArmorEffectiveness",
    "HasAPEffectsSpellPower", "HasSPEffectsAttackPower", "GetNumTotemSlots", "GetNumSpecGroups",
    "C_SpecializationInfo.CanPlayerUseTalentUI", "C_SpecializationInfo.CanPlayerUseTalentSpecUI",
    "C_SpecializationInfo.GetPvpTalentSlotInfo", "C_SpecializationInfo.GetPvpTalentInfo", "GetPvpTalentInfoByID",
    "C_ClassTalents.GetActiveConfigID", "C_ClassTalents.GetConfigIDsBySpecID", "C_ClassTalents.GetHasStarterBuild",
    "C_SpecializationInfo.GetActiveSpecGroup", "C_SpecializationInfo.GetCombatConfigIDForSpecGroup",
    "C_StableInfo.GetNumStableSlots", "C_StableInfo.GetNextStableSlotCost", "C_SpellBook.GetClassSkillLineInfo",
    "C_TransmogOutfitInfo.IsTransmogEnabled", "GetRealmID", "PlayerGetTimerunningSeasonID", "IsCharacterNewlyBoosted",
    "C_PlayerInfo.IsTradingPostAvailable", "C_PlayerInfo.IsTravelersLogAvailable",
    "C_PlayerInfo.IsTutorialsTabAvailable", "C_PlayerInfo.GetPlayerCharacterData", "C_PlayerInfo.GetDisplayID",
    "C_PlayerInfo.GetNativeDisplayID", "GetSheathState", "C_Reputation.GetSelectedFaction",
    "C_Heirloom.GetClassAndSpecFilters", "C_SpecializationInfo.HasPlayerEarnedATalentPoint", "GetDefaultLanguage",
    "GetAlternativeDefaultLanguage", "GetNumLanguages", "GetLanguageByIndex", "C_Minimap.GetNumTrackingTypes",
    "C_Minimap.GetTrackingInfo", "C_Minimap.GetTrackingFilter", "C_Minimap.IsFilteredOut",
    "C_Minimap.CanTrackBattlePets", "GetDungeonDifficultyID", "C_LFGList.GetAvailableRoles",
    "C_ClubFinder.GetPlayerApplicantSettings", "C_ClubFinder.GetPlayerApplicantLocaleFlags", "GetMerchantFilter",
    "C_AssistedCombat.IsAvailable", "C_CooldownViewer.IsCooldownViewerAvailable",
    "C_DamageMeter.IsDamageMeterAvailable", "C_PvP.CanPlayerUseRatedPVPUI", "C_PvP.CanPlayerUseTrainingGroundsUI",
    "C_Covenants.GetActiveCovenantID", "C_Soulbinds.GetActiveSoulbindID", "C_CovenantSanctumUI.GetRenownLevel",
    "C_CovenantCallings.AreCallingsUnlocked", "C_TransmogCollection.HasAnyAppearance",
    "C_MountJournal.HasDisplayableMount", "C_ToyBoxInfo.HasAnyToy", "C_PetJournal.GetNumPets",
    "C_MajorFactions.GetCurrentRenownLevel", "HasKey", "GetCurrentArenaSeason",
    "C_MajorFactions.GetMajorFactionProgressionInfo", "C_MajorFactions.GetTotalReputationForRenownLevel",
    "C_Reputation.IsFactionActive", "C_PlayerInfo.ShouldDisplaySurname", "C_MajorFactions.GetRenownRewardsForLevel",
    "C_PartyInfo.CanFormCrossFactionParties", "C_MountJournal.GetNumMounts",
    "C_MountJournal.GetNumMountsNeedingFanfare", "C_MountJournal.GetAppliedMountEquipmentID",
    "C_MountJournal.AreMountEquipmentEffectsSuppressed", "C_PlayerInfo.CanPlayerUseMountEquipment",
    "C_MountJournal.IsDragonridingUnlocked", "C_PetJournal.GetNumPetsNeedingFanfare",
    "C_PetJournal.GetPetSortParameter", "C_MountJournal.GetMountInfoByID", "C_PetJournal.GetPetInfoByIndex",
    "C_MountJournal.GetNumDisplayedMounts", "C_MountJournal.GetDisplayedMountInfo",
    "C_MountJournal.GetDisplayedMountID", "C_MountJournal.GetMountInfoExtraByID",
    "C_MountJournal.GetMountAllCreatureDisplayInfoByID", "C_MountJournal.NeedsFanfare", "C_ToyBox.GetNumFilteredToys",
    "C_ToyBox.GetNumTotalDisplayedToys", "C_ToyBox.GetNumLearnedDisplayedToys", "C_ToyBox.GetToyFromIndex",
    "C_ToyBox.GetToyInfo", "C_ToyBox.HasFavorites", "C_PetJournal.GetPetStats", "C_PetJournal.GetPetInfoByPetID",
    "C_PetJournal.PetNeedsFanfare", "C_PetJournal.PetIsSummonable", "C_PetJournal.GetPetSummonInfo",
    "C_Reputation.GetNumFactions", "C_Reputation.GetFactionDataByIndex", "C_Reputation.GetWatchedFactionData",
    "C_Reputation.GetReputationSortType", "C_SpellBook.GetNumSpellBookSkillLines",
    "C_SpellBook.GetSpellBookSkillLineInfo", "C_SpellBook.IsSpellInSpellBook", "C_TransmogOutfitInfo.GetOutfitsInfo",
    "C_TransmogOutfitInfo.GetActiveOutfitID", "C_TransmogOutfitInfo.GetNumberOfOutfitsUnlockedForSource",
    "C_TransmogOutfitInfo.GetMaxNumberOfTotalOutfitsForSource", "C_TransmogOutfitInfo.GetMaxNumberOfUsableOutfits",
    "C_TransmogOutfitInfo.GetOutfitSituationsEnabled", "C_TransmogOutfitInfo.GetUISituationCategoriesAndOptions",
    "C_TransmogOutfitInfo.IsEquippedGearOutfitDisplayed", "C_TransmogOutfitInfo.IsEquippedGearOutfitLocked",
    "C_TransmogOutfitInfo.IsUsableDiscountAvailable", "C_TransmogOutfitInfo.CanPlayerTransmogSlot",
    "C_TransmogCollection.GetCustomSets", "C_TransmogSets.HasAvailableSets", "C_TransmogSets.HasAnyValidSets",
    "C_Calendar.GetDefaultGuildFilter", "C_SpellBook.GetSpellBookItemInfo", "C_SpellBook.GetSpellBookItemType",
    "C_SpellBook.GetSpellBookItemTexture", "C_SpellBook.IsSpellBookItemPassive",
    "C_SpellBook.GetSpellBookItemAutoCast", "C_SpellBook.GetSpellBookItemLevelLearned",
    "C_SpellBook.IsSpellBookItemLowRank", "C_SpellBook.IsSpellBookItemLooseFlyoutMember", "C_SpellBook.IsSpellKnown",
    "C_SpellBook.IsSpellKnownOrInSpellBook", "C_Flyout.GetNumFlyouts", "C_Flyout.GetFlyoutID", "GetFlyoutInfo",
    "GetFlyoutSlotInfo", "C_Flyout.GetFlyoutInfo", "C_Flyout.GetFlyoutSlotInfo", "C_ActionBar.IsHighestSpellRank",
    "GetHitDodgeParryChance", "GetCriticalHitChance", "GetGlancingBlowChance", "GetGlancingBlowPenalty",
    "HasAttachedGlyph", "C_Spell.IsSpellPassive", "C_Spell.IsAutoAttackSpell", "C_Spell.IsRangedAutoAttackSpell",
    "C_SpellBook.FindBaseSpellByID", "C_SpellBook.FindSpellOverrideByID", "C_Spell.GetSpellCharges",
    "C_Spell.IsSpellUsable", "C_ClassTalents.GetActiveHeroTalentSpec", "C_ActionBar.GetBonusBarIndex",
    "C_ClassTalents.HasUnspentTalentPoints", "C_ClassTalents.HasUnspentHeroTalentPoints",
    "C_ClassTalents.GetHeroTalentSpecsForClassSpec", "C_ClassTalents.GetStarterBuildActive",
    "C_ClassTalents.CanChangeTalents", "C_ClassTalents.GetLastSelectedSavedConfigID",
    "C_SpecializationInfo.GetSpellsDisplay", "C_Traits.GetConfigInfo", "C_Traits.GetSubTreeInfo",
    "C_SpecializationInfo.GetTalentInfo", "C_PvP.GetWarModeRewardBonus", "IsTitleKnown", "GetTitleName",
    "GetCurrentTitle", "C_Reputation.IsFactionParagonForCurrentPlayer", "C_Reputation.IsMajorFaction",
    "C_Reputation.IsAccountWideReputation", "C_GossipInfo.GetFriendshipReputation",
    "C_MajorFactions.GetMajorFactionData", "C_MajorFactions.HasMaximumRenown", "C_Reputation.GetFactionParagonInfo",
    "C_GossipInfo.GetFriendshipReputationRanks", "C_Reputation.AreLegacyReputationsShown", "IsXPUserDisabled",
    "GetItemLevelColor", "C_CurrencyInfo.GetCurrencyFilter",
    "C_CurrencyInfo.DoesCurrentFilterRequireAccountCurrencyData", "C_PetJournal.IsJournalUnlocked",
    "C_MajorFactions.IsMajorFactionHiddenFromExpansionPage", "C_MajorFactions.ShouldDisplayMajorFactionAsJourney",
    "C_Reputation.IsFactionParagon", "C_Traits.GetConfigIDBySystemID", "C_Traits.GetTreeCurrencyInfo",
    "C_Traits.GetTreeNodes", "C_Traits.GetNodeCost", "C_Traits.GetNodeInfo", "C_Traits.CanPurchaseRank",
    "C_LFGList.GetPremadeGroupFinderStyle", "C_LFGInfo.CanPlayerUsePremadeGroup", "C_LFGListRoles.GetSavedRoles",
    "C_LFGListRoles.GetRoles",
  }
  -- What the engine answers the same for every character of a client.
  __SKV_ENGINE_CALLS = {
    "C_GameRules.IsGameRuleActive", "C_GameRules.GetGameRuleAsFloat", "C_GameRules.GetGameRuleAsFrameStrata",
    "C_GameRules.IsMultiActionBarVisibilityForced", "GetBuildOption", "GetNumClasses", "GetExpansionLevel",
    "GetServerExpansionLevel", "GetNumExpansions", "GetMaxLevelForPlayerExpansion", "GetMaxLevelForLatestExpansion",
    "GetMaxPlayerLevel", "GetClassicExpansionLevel", "ClassicExpansionAtLeast",
    "C_SeasonInfo.GetCurrentDisplaySeasonID", "GetTutorialsEnabled", "C_PvP.AreTrainingGroundsEnabled",
    "C_Covenants.GetCovenantIDs", "C_Covenants.GetCovenantData", "C_MajorFactions.GetMajorFactionIDs",
    "C_IslandsQueue.GetIslandsMaxGroupSize", "GetMaxLevelForExpansionLevel", "C_ActionBar.GetMultiCastBarIndex",
    "C_GamepadUI.GetFirstGamepadActionStorageSlotIndex", "C_GamepadUI.GetFirstGamepadPetActionStorageSlotIndex",
    "C_ActionBar.GetExtraBarIndex", "C_ActionBar.GetOverrideBarIndex", "C_ActionBar.GetTempShapeshiftBarIndex",
    "C_ActionBar.GetVehicleBarIndex", "C_KeyBindings.GetSearchTagsForAction", "C_VoiceChat.GetTtsVoices",
    "C_TTSSettings.GetSpeechRate", "C_TTSSettings.GetSpeechVolume",
    "C_VideoOptions.IsSpellVisualDensitySystemSupported", "SupportsClipCursor", "GetCameraFOVDefaults",
    "C_Ping.GetDefaultPingOptions", "C_ScriptedAnimations.GetAllScriptedAnimationEffects", "IsAccountSecured",
    "IsVeteranTrialAccount", "GetExpansionTrialInfo", "IsRestrictedAccount", "GetRestrictedAccountData", "NoPlayTime",
    "PartialPlayTime", "C_RecruitAFriend.GetRAFSystemInfo", "C_EditMode.GetEditModeDefaultLayout",
    "RegionalUniqueNamesEnabled", "C_ActionBar.ShouldShowKeyring", "C_GameRules.IsAccountKeyBindingsEnabled",
    "C_MountJournal.MountEquipmentAvailable", "C_HeirloomInfo.HeirloomsAvailable",
    "C_WarbandScene.WarbandScenesAvailable", "C_Bank.ShouldUsePlayerBagsInBank",
    "C_VoiceChat.GetActiveVoiceProviderID", "C_SpecializationInfo.GetAllClassIDs",
    "C_BattleNet.IsFriendTagSupportedForCurrentGameType",
    "C_RecentAllies.IsInteractionCategoryFilterSupportedForCurrentGameType",
    "C_SpecializationInfo.IsSpecSelectionEnabled", "AntiAliasingSupported", "MultiSampleAntiAliasingSupported",
    "C_VideoOptions.IsOutlineModeSupported", "C_VideoOptions.IsPBRWaterSupported",
    "C_VideoOptions.IsSecondaryLightingSupported", "C_ChatInfo.GetGeneralChannelID", "C_QuestLog.GetMaxNumQuests",
    "C_UIWidgetManager.GetTopCenterWidgetSetID", "C_UIWidgetManager.GetBelowMinimapWidgetSetID",
    "C_UIWidgetManager.GetPowerBarWidgetSetID", "C_UIWidgetManager.GetObjectiveTrackerWidgetSetID",
    "C_ContentTracking.GetCollectableSourceTypes", "C_ContentTracking.GetCollectableSourceTrackingEnabled",
    "C_Minimap.GetDefaultTrackingValue", "GetDifficultyInfo", "C_EncounterTimeline.IsFeatureAvailable",
    "C_EncounterTimeline.GetTrackList", "C_EncounterWarnings.IsFeatureAvailable", "GetMonitorCount", "GetMonitorName",
    "C_VideoOptions.GetDefaultGameWindowSize", "C_VideoOptions.GetGameWindowSizes", "C_VideoOptions.GetGxAdapterInfo",
    "IsGraphicsSettingValueSupported", "IsGraphicsCVarValueSupported", "GetGraphicsCVarValueForQualityLevel",
    "Sound_GameSystem_GetNumOutputDrivers", "Sound_GameSystem_GetOutputDriverNameByIndex", "C_ClubFinder.IsEnabled",
    "C_ClubFinder.IsCommunityFinderEnabled", "C_SocialUI.IsSystemEnabled", "C_RecentAllies.IsSystemEnabled",
    "C_FriendList.IsLegacyFriendSystemEnabled", "C_BattleNet.IsBattleNetFriendsListSupported",
    "C_BattleNet.IsBattleNetFriendsListEnabled", "C_RecentAllies.IsSystemSupported",
    "C_RecruitAFriend.IsSystemSupported", "C_SocialQueue.IsSystemSupported", "C_SocialQueue.IsSystemEnabled",
    "C_Club.ShouldAllowClubType", "C_GuildBank.IsGuildBankEnabled", "C_TradeSkillUI.IsGuildTradeSkillsEnabled",
    "C_SocialQueue.GetConfig", "C_MountJournal.IsValidSourceFilter", "C_MountJournal.IsValidTypeFilter",
    "C_HeirloomInfo.IsHeirloomSourceValid", "C_ToyBoxInfo.IsToySourceValid",
    "C_TransmogCollection.IsValidTransmogSource", "C_MountJournal.GetMountEquipmentUnlockLevel",
    "C_MountJournal.GetDynamicFlightModeSpellID", "C_TransmogCollection.GetCategoryInfo",
    "C_PetBattles.GetAllEffectNames", "GetNumTitles", "C_TransmogCollection.GetNumMaxCustomSets",
    "C_AuctionHouse.SupportsCopperValues", "C_AuctionHouse.GetFilterGroups",
    "C_AuctionHouse.GetAuctionItemSubClasses", "C_AuctionHouse.GetTimeLeftBandInfo",
    "C_AuctionHouse.ShouldAutoPopulatePrice", "C_Calendar.GetMinDate", "C_Calendar.GetMaxCreateDate",
    "C_Calendar.EventGetTypesDisplayOrdered", "C_ChallengeMode.GetMapTable",
    "C_TransmogCollection.GetNumTransmogSources", "C_AccountServices.GetPreferredDatacenterLocalities",
    "C_AccountServices.GetPreferredLocales", "C_AccountServices.GetPreferredPlaySettingsFeatures",
    "C_VideoOptions.AreHighResTexturesAvailable", "C_VideoOptions.IsLinearEnabledOnStart",
    "C_LFGInfo.IsGroupFinderEnabled", "C_PartyInfo.IsRaidListSupported", "C_MythicPlus.IsMythicPlusActive",
    "C_WowTokenUI.ShouldDisplayInAuctionHouse", "C_BattleNet.AreRealIDFriendsEnabled",
    "C_BattleNet.AreHighResTexturesInstalled", "C_RaidLocks.IsRaidLockExtendFeatureSupported",
    "C_PartyInfo.IsRaidListEnabled", "ShouldDisplayRaidRolesInSocialFrame",
    "ShouldDisplayStoryModeTooltipInSocialFrame", "ReagentsFromBankAllowed", "C_PvP.GetPvpTalentsUnlockedLevel",
    "C_PvP.GetWarModeRewardBonusDefault", "C_MountJournal.GetMountIDs", "C_FriendList.GetWhoRaceFilters",
    "C_Map.IsMapValidForNavBarDropdown", "C_EncounterWarnings.GetEditModeWarningInfo", "GetEvictionTimeRemaining",
    "Kiosk.IsSessionTimed", "Kiosk.IsSessionActive", "Kiosk.IsExpired", "Kiosk.GetSecondsRemaining",
    "Kiosk.GetCharacterTemplateSetID", "Kiosk.GetSessionDuration",
  }

  local names, isEngine = {}, {}
  do
    local seen = {}
    for _, name in ipairs(__SKV_CHARACTER_STAT_CALLS) do
      names[#names + 1] = name
      seen[name] = true
    end
    for _, name in ipairs(__SKV_ENGINE_CALLS) do
      isEngine[name] = true
      if not seen[name] then names[#names + 1] = name end
    end
  end

  -- Each argument as text, tables one level deep with their fields sorted,
  -- the way the companion writes its keys.
  local function argumentText(value)
    if type(value) ~= "table" then return tostring(value) end
    local fields = {}
    for k, v in pairs(value) do fields[#fields + 1] = { tostring(k), tostring(v) } end
    table.sort(fields, function(a, b) return a[1] < b[1] end)
    local parts = {}
    for i, field in ipairs(fields) do parts[i] = field[1] .. "=" .. field[2] end
    return "{" .. table.concat(parts, ";") .. "}"
  end
  local function argumentKey(first, ...)
    local parts = {}
    for i = first, select("#", ...) do parts[#parts + 1] = argumentText((select(i, ...))) end
    return table.concat(parts, ",")
  end
  __SKV_RecordedArgumentKey = function(...) return argumentKey(1, ...) end

  local function deepCopy(value, seen)
    if type(value) ~= "table" then return value end
    seen = seen or {}
    if seen[value] then return seen[value] end
    local copy = {}
    seen[value] = copy
    for k, v in pairs(value) do copy[deepCopy(k, seen)] = deepCopy(v, seen) end
    return copy
  end
  -- A copy of the whole value: keys and values alike, shared parts and
  -- cycles kept as they are; metatables are not copied.
  __SKV_WORLD.deepCopy = deepCopy

  local function colorObject(color)
    if type(color) ~= "table" then return color end
    local create = rawget(_G, "CreateColor")
    if type(create) ~= "function" then return color end
    return create(color.r, color.g, color.b, color.a)
  end
  local function call(namespaceName, fnName, ...)
    local ns = rawget(_G, namespaceName)
    local fn = type(ns) == "table" and ns[fnName]
    if type(fn) ~= "function" then return nil end
    return fn(...)
  end
  local function trackingSet()
    local set = rawget(_G, "__SKV_TRACKING_SET")
    if type(set) == "table" then return set end
    return {}
  end
  local function listRoles(values)
    local roles = rawget(_G, "__SKV_LFG_LIST_ROLES")
    if roles then values[1] = __SKV_CopyListRoles(roles) end
    return values
  end
  local function mountNotActive(values)
    if values.n >= 4 then values[4] = false end
    return values
  end

  -- What the running world changed wins over the recording. Each receives
  -- the packed copy of the answer and the call's arguments.
  local LATER_CHANGES = {
    ["C_Spell.GetSpellCharges"] = function(values)
      local charges = values[1]
      if type(charges) == "table" then
        if type(charges.maxCharges) == "number" then charges.currentCharges = charges.maxCharges end
        charges.cooldownStartTime = 0
        charges.isActive = false
      end
      return values
    end,
    ["C_Minimap.GetTrackingInfo"] = function(values, index)
      local set = trackingSet()[tonumber(index) or index]
      if set ~= nil and type(values[1]) == "table" then values[1].active = set end
      return values
    end,
    ["C_Minimap.IsFilteredOut"] = function(values, filterID)
      local wanted = tonumber(filterID)
      for index, set in pairs(trackingSet()) do
        local filter = call("C_Minimap", "GetTrackingFilter", index)
        if type(filter) == "table" and filter.filterID == wanted then
          values[1] = not set
          return values
        end
      end
      return values
    end,
    ["C_Reputation.GetSelectedFaction"] = function(values)
      local selected = rawget(_G, "__SKV_REPUTATION_SELECTED")
      if selected ~= nil then return { n = 1, selected } end
      return values
    end,
    ["C_Heirloom.GetClassAndSpecFilters"] = function(values)
      local filter = rawget(_G, "__SKV_HEIRLOOM_FILTER")
      if type(filter) == "table" then
        return { n = 2, filter.classID or filter[1], filter.specID or filter[2] }
      end
      return values
    end,
    ["GetMerchantFilter"] = function(values)
      local filter = rawget(_G, "__SKV_MERCHANT_FILTER")
      if filter ~= nil then return { n = 1, filter } end
      return values
    end,
    ["C_LFGListRoles.GetSavedRoles"] = listRoles,
    ["C_LFGListRoles.GetRoles"] = listRoles,
    ["C_EncounterWarnings.GetEditModeWarningInfo"] = function(values)
      if type(values[1]) == "table" then values[1].color = colorObject(values[1].color) end
      return values
    end,
    ["C_MajorFactions.GetMajorFactionData"] = function(values)
      local data = values[1]
      if type(data) == "table" and type(data.factionFontColor) == "table" then
        data.factionFontColor.color = colorObject(data.factionFontColor.color)
      end
      return values
    end,
    ["C_MountJournal.GetMountInfoByID"] = mountNotActive,
    ["C_MountJournal.GetDisplayedMountInfo"] = mountNotActive,
  }

  -- A recorded answer holds only while the world is as it was recorded.
  local function usingDefaultFilters(namespaceName)
    return function() return call(namespaceName, "IsUsingDefaultFilters") == true end
  end
  local function skillHeadersUnchanged()
    local changed = rawget(_G, "__SKV_SkillHeadersChanged")
    if type(changed) == "function" then changed = changed() end
    return not changed
  end
  local petFilters = usingDefaultFilters("C_PetJournal")
  local mountFilters = usingDefaultFilters("C_MountJournal")
  local toyFilters = usingDefaultFilters("C_ToyBoxInfo")
  local ANSWERS_HOLD = {
    ["C_PetJournal.GetPetInfoByIndex"] = petFilters,
    ["C_MountJournal.GetNumDisplayedMounts"] = mountFilters,
    ["C_MountJournal.GetDisplayedMountInfo"] = mountFilters,
    ["C_MountJournal.GetDisplayedMountID"] = mountFilters,
    ["C_ToyBox.GetNumFilteredToys"] = toyFilters,
    ["C_ToyBox.GetNumTotalDisplayedToys"] = toyFilters,
    ["C_ToyBox.GetNumLearnedDisplayedToys"] = toyFilters,
    ["C_ToyBox.GetToyFromIndex"] = toyFilters,
    ["C_SkillInfo.GetNumSkillLines"] = skillHeadersUnchanged,
    ["C_SkillInfo.GetSkillLineInfo"] = skillHeadersUnchanged,
  }

  local function characterCalls()
    local calls = __SKV_WORLD_STATE.characterCalls
    if type(calls) == "table" then return calls end
    return nil
  end

  local function recordedAnswer(name, key)
    local hold = ANSWERS_HOLD[name]
    if hold and not hold() then return nil end
    local calls = characterCalls()
    local byKey = calls and calls[name]
    local packed = type(byKey) == "table" and byKey[key] or nil
    if type(packed) ~= "table" and isEngine[name] then packed = __host_recorded_engine_call(name, key) end
    if type(packed) == "table" then return packed end
    return nil
  end

  -- The answer as the client gives it: a new table on every call.
  local function answerValues(packed)
    local n = tonumber(packed.n) or #packed
    local hasTable = false
    for i = 1, n do
      if type(packed[i]) == "table" then hasTable = true end
    end
    local values = { n = n }
    for i = 1, n do values[i] = hasTable and deepCopy(packed[i]) or packed[i] end
    return values
  end

  local function placeOf(name)
    local namespaceName, fnName = string.match(name, "^([^%.]+)%.(.+)$")
    if not namespaceName then return _G, name, nil end
    local ns = rawget(_G, namespaceName)
    if type(ns) ~= "table" and string.sub(namespaceName, 1, 2) == "C_" then ns = __SKV_BlizzardOnlyNamespace(namespaceName) end
    if type(ns) ~= "table" then return nil end
    return ns, fnName, ns
  end

  -- The value the table gives without the wrapper: its look-up, normally
  -- the documented stub.
  local function unwrappedLookup(tbl, key)
    local meta = getmetatable(tbl)
    local index = type(meta) == "table" and rawget(meta, "__index") or nil
    if type(index) == "function" then return index(tbl, key) end
    if type(index) == "table" then return index[key] end
    return nil
  end

  local remembered, wrapped = {}, {}

  local function makeWrapper(name, tbl, key, ns)
    return function(...)
      local first = 1
      if ns ~= nil and select("#", ...) > 0 and rawequal((...), ns) then first = 2 end
      local argsKey = argumentKey(first, ...)
      local packed = recordedAnswer(name, argsKey)
      if packed then
        local values = answerValues(packed)
        local change = LATER_CHANGES[name]
        if change then values = change(values, select(first, ...)) end
        return unpack(values, 1, values.n)
      end
      local fn = remembered[name]
      if fn == nil then fn = unwrappedLookup(tbl, key) end
      if fn == nil then error("attempt to call '" .. name .. "' (a nil value)", 2) end
      return fn(...)
    end
  end

  -- Runs at every sync of the world state, where mostly nothing changes:
  -- only a name whose wrapping changes is placed, as placing asks for its
  -- namespace (and makes a Blizzard-only one where the client lacks it).
  function __SKV_InstallCharacterCalls()
    local calls = characterCalls()
    local engineHeld = __host_recorded_engine_calls_held()
    -- Nothing recorded and nothing wrapped: no name's wrapping can change.
    if not engineHeld and (calls == nil or next(calls) == nil) and next(wrapped) == nil then return end
    for _, name in ipairs(names) do
      local recorded = (calls ~= nil and calls[name] ~= nil)
        or (engineHeld and isEngine[name] and __host_recorded_engine_call(name) and true or false)
      if recorded ~= (wrapped[name] == true) then
        local tbl, key, ns = placeOf(name)
        if tbl and recorded then
          remembered[name] = rawget(tbl, key)
          wrapped[name] = true
          rawset(tbl, key, makeWrapper(name, tbl, key, ns))
        elseif tbl then
          rawset(tbl, key, remembered[name])
          remembered[name], wrapped[name] = nil, nil
        end
      end
    end
  end
end
