-- The characters played: who they are and what the client answers to the
-- calls of the character panel and its neighbours, one record per
-- character key in the `characters` data type.
local _, ns = ...

local function lists(from, to, build)
  local result = {}
  for i = from, to do result[#result + 1] = build(i) end
  return result
end

local function numStats() return NUM_STATS or 4 end

local function readableSet(value)
  return value ~= nil and value ~= false and ns.Readable(value)
end

function ns.GameRules()
  local result = {}
  for _, value in pairs(Enum and Enum.GameRule or {}) do
    if type(value) == "number" then result[#result + 1] = { n = 1, value } end
  end
  return result
end

local function specCount()
  local count = GetNumSpecializations and GetNumSpecializations() or 0
  if type(count) ~= "number" or not ns.Readable(count) then return 0 end
  return count
end

local function specIDs()
  local ids = {}
  local info = C_SpecializationInfo and C_SpecializationInfo.GetSpecializationInfo
  if not info then return ids end
  for i = 1, specCount() do
    local id = info(i)
    if readableSet(id) and id ~= 0 then ids[#ids + 1] = { n = 1, id } end
  end
  return ids
end

local function talentGroups()
  local count = GetNumSpecGroups and GetNumSpecGroups() or 0
  if type(count) ~= "number" or not ns.Readable(count) then count = 0 end
  return math.max(2, count)
end

local function enumNumbers(name)
  return function()
    local result = {}
    for _, value in pairs(Enum and Enum[name] or {}) do
      if type(value) == "number" then result[#result + 1] = { n = 1, value } end
    end
    return result
  end
end

local function fromStat(i)
  local _, effective = UnitStat("player", i)
  if readableSet(effective) then return { n = 2, i, effective } end
  return nil
end

local function statLists()
  local result = {}
  for i = 1, numStats() do
    local args = fromStat(i)
    if args then result[#result + 1] = args end
  end
  return result
end

local NO_ARGS = { { n = 0 } }
local PLAYER = { { n = 1, "player" } }
local BOTH = { { n = 0 }, { n = 1, false } }

local CALLS = {
  ["UnitStat"] = function() return lists(1, numStats(), function(i) return { n = 2, "player", i } end) end,
  ["UnitResistance"] = lists(0, 6, function(i) return { n = 2, "player", i } end),
  ["GetCombatRating"] = lists(1, 40, function(i) return { n = 1, i } end),
  ["GetCombatRatingBonus"] = lists(1, 40, function(i) return { n = 1, i } end),
  ["GetVersatilityBonus"] = lists(1, 40, function(i) return { n = 1, i } end),
  ["GetSpellBonusDamage"] = lists(1, 7, function(i) return { n = 1, i } end),
  ["GetSpellCritChance"] = function()
    local result = lists(1, 7, function(i) return { n = 1, i } end)
    if WOW_PROJECT_CAMELOT ~= nil and WOW_PROJECT_ID == WOW_PROJECT_CAMELOT then result[#result + 1] = { n = 0 } end
    return result
  end,
  ["GetCritChanceFromStat"] = statLists,
  ["GetSpellCritChanceFromStat"] = statLists,
  ["GetAttackPowerForStat"] = statLists,
  ["GetRangedAttackPowerForStat"] = statLists,
  ["C_PaperDollInfo.GetArmorEffectiveness"] = function()
    local _, armor = UnitArmor("player")
    local level = UnitEffectiveLevel("player")
    if readableSet(armor) and readableSet(level) then return { { n = 2, armor, level } } end
    return {}
  end,
  ["GetSpecializationRole"] = function() return lists(1, specCount(), function(i) return { n = 1, i } end) end,
  ["C_SpecializationInfo.GetSpecializationInfo"] = function()
    local sex = UnitSex("player")
    local result = lists(1, specCount(), function(i) return { n = 1, i } end)
    for i = 1, specCount() do result[#result + 1] = { n = 5, i, false, false, nil, sex } end
    return result
  end,
  ["C_SpecializationInfo.GetSpecialization"] = function()
    local result = { { n = 0 } }
    for g = 1, talentGroups() do result[#result + 1] = { n = 3, nil, false, g } end
    return result
  end,
  ["C_SpecializationInfo.GetCombatConfigIDForSpecGroup"] = function()
    return lists(1, talentGroups(), function(g) return { n = 1, g } end)
  end,
  ["C_ClassTalents.GetConfigIDsBySpecID"] = function()
    local result = { { n = 0 } }
    for _, args in ipairs(specIDs()) do result[#result + 1] = args end
    return result
  end,
  ["C_ClassTalents.GetLastSelectedSavedConfigID"] = specIDs,
  ["C_SpecializationInfo.GetSpellsDisplay"] = specIDs,
  ["C_SpecializationInfo.GetPvpTalentSlotInfo"] = lists(1, 3, function(s) return { n = 1, s } end),
  ["C_GameRules.IsGameRuleActive"] = function() return ns.GameRules() end,
  ["C_GameRules.GetGameRuleAsFloat"] = ns.GameRulesAsFloat,
  ["C_TransmogOutfitInfo.GetNumberOfOutfitsUnlockedForSource"] = enumNumbers("TransmogOutfitEntrySource"),
  ["C_TransmogOutfitInfo.GetMaxNumberOfTotalOutfitsForSource"] = enumNumbers("TransmogOutfitEntrySource"),
  ["C_TransmogOutfitInfo.CanPlayerTransmogSlot"] = enumNumbers("TransmogOutfitSlot"),
  ["C_Minimap.IsFilteredOut"] = enumNumbers("MinimapTrackingFilter"),
  ["GetLanguageByIndex"] = function()
    return lists(1, GetNumLanguages and GetNumLanguages() or 0, function(i) return { n = 1, i } end)
  end,
  ["C_Reputation.IsFactionActive"] = function()
    local count = C_Reputation and C_Reputation.GetNumFactions and C_Reputation.GetNumFactions() or 0
    return lists(1, count, function(i) return { n = 1, i } end)
  end,
  ["C_Reputation.GetFactionDataByIndex"] = function()
    local count = C_Reputation and C_Reputation.GetNumFactions and C_Reputation.GetNumFactions() or 0
    return lists(0, count, function(i) return { n = 1, i } end)
  end,
  ["C_MajorFactions.GetMajorFactionProgressionInfo"] = { { n = 1, 2800 } },
  ["IsTitleKnown"] = function()
    local result = { { n = 1, 0 } }
    for id = 1, GetNumTitles and GetNumTitles() or 0 do
      local known = IsTitleKnown(id)
      if ns.Readable(known) and known then result[#result + 1] = { n = 1, id } end
    end
    return result
  end,
  ["GetTitleName"] = function()
    local result = {}
    for id = 1, GetNumTitles and GetNumTitles() or 0 do
      local known = IsTitleKnown(id)
      if ns.Readable(known) and known then result[#result + 1] = { n = 1, id } end
    end
    return result
  end,
}

for _, name in ipairs({ "GetCritChance", "GetRangedCritChance", "GetSpellBonusHealing", "GetHaste", "GetMeleeHaste",
  "GetMasteryEffect", "GetDodgeChance", "GetParryChance", "GetBlockChance", "GetShieldBlock",
  "GetDodgeChanceFromAttribute", "GetParryChanceFromAttribute", "GetCritChanceProvidesParryEffect", "GetLifesteal",
  "GetAvoidance", "GetSpeed", "GetManaRegen", "GetPowerRegen", "GetExpertise", "GetModResilienceDamageReduction",
  "GetOverrideSpellPowerByAP", "GetOverrideAPBySpellPower", "GetAverageItemLevel", "GetNumSpecializations",
  "C_PaperDollInfo.GetMinItemLevel", "HasCompletedAnyAchievement", "C_GameRules.GetActiveGameMode", "IsTrialAccount",
  "PlayerIsTimerunning", "C_PlayerInfo.IsPlayerNPERestricted", "C_StorePublic.IsEnabled",
  "C_CatalogShop.IsShop2Enabled", "C_CatalogShop.HasNewProducts", "C_Housing.IsHousingServiceEnabled",
  "C_Housing.HasHousingExpansionAccess", "GetXPExhaustion", "GetRestState", "IsResting", "C_PlayerInfo.IsPlayerInRPE",
  "C_PlayerInfo.GetAlternateFormInfo", "C_TransmogOutfitInfo.GetOutfitsInfo", "C_TransmogOutfitInfo.GetActiveOutfitID",
  "C_TransmogOutfitInfo.GetMaxNumberOfUsableOutfits", "C_TransmogOutfitInfo.GetOutfitSituationsEnabled",
  "C_TransmogOutfitInfo.GetUISituationCategoriesAndOptions", "C_TransmogOutfitInfo.IsEquippedGearOutfitDisplayed",
  "C_TransmogOutfitInfo.IsEquippedGearOutfitLocked", "C_TransmogOutfitInfo.IsUsableDiscountAvailable",
  "C_TransmogCollection.GetCustomSets", "C_TransmogSets.HasAvailableSets", "C_TransmogSets.HasAnyValidSets",
  "C_Calendar.GetDefaultGuildFilter", "C_PvP.IsWarModeDesired", "IsPVPTimerRunning", "C_GameRules.IsStandard",
  "C_GameRules.IsHardcoreActive", "C_GameRules.IsSelfFoundAllowed", "C_GameRules.GetForeverExperiencePreset",
  "C_GameRules.AccountHasSDEnabled", "C_GameRules.IsSDHDToggleEnabled", "GetHitModifier", "GetSpellHitModifier",
  "GetOffhandHitModifier", "GetRangedHitModifier", "GetRangedHaste", "GetExpertisePercent", "GetArmorPenetration",
  "GetSpellPenetration", "GetHealthRegen", "GetHealthRegenFromSpirit", "GetManaRegenFromSpirit", "IsDualWielding",
  "IsRangedWeapon", "C_PaperDollInfo.AmmoNeeded", "C_PaperDollInfo.IsRangedSlotShown", "C_SkillInfo.GetNumSkillLines",
  "C_QuestLog.GetTrivialRange", "C_PaperDollInfo.OffhandHasShield", "C_PaperDollInfo.OffhandHasWeapon",
  "HasAPEffectsSpellPower", "HasSPEffectsAttackPower", "GetNumTotemSlots", "C_SpecializationInfo.CanPlayerUseTalentUI",
  "C_SpecializationInfo.CanPlayerUseTalentSpecUI", "C_ClassTalents.GetActiveConfigID",
  "C_ClassTalents.GetHasStarterBuild", "C_StableInfo.GetNumStableSlots", "C_StableInfo.GetNextStableSlotCost",
  "C_SpellBook.GetClassSkillLineInfo", "C_TransmogOutfitInfo.IsTransmogEnabled", "GetRealmID",
  "PlayerGetTimerunningSeasonID", "IsCharacterNewlyBoosted", "C_PlayerInfo.IsTradingPostAvailable",
  "C_PlayerInfo.IsTravelersLogAvailable", "C_PlayerInfo.IsTutorialsTabAvailable", "C_PlayerInfo.GetPlayerCharacterData",
  "C_PlayerInfo.GetDisplayID", "C_PlayerInfo.GetNativeDisplayID", "GetSheathState",
  "C_SpecializationInfo.HasPlayerEarnedATalentPoint", "GetDefaultLanguage", "GetAlternativeDefaultLanguage",
  "GetNumLanguages", "C_Minimap.GetNumTrackingTypes", "C_Minimap.CanTrackBattlePets", "GetDungeonDifficultyID",
  "C_LFGList.GetAvailableRoles", "C_AssistedCombat.IsAvailable", "C_CooldownViewer.IsCooldownViewerAvailable",
  "C_DamageMeter.IsDamageMeterAvailable", "C_PvP.CanPlayerUseRatedPVPUI", "C_PvP.CanPlayerUseTrainingGroundsUI",
  "C_Covenants.GetActiveCovenantID", "C_Soulbinds.GetActiveSoulbindID", "C_CovenantSanctumUI.GetRenownLevel",
  "C_CovenantCallings.AreCallingsUnlocked", "C_TransmogCollection.HasAnyAppearance",
  "C_MountJournal.HasDisplayableMount", "C_ToyBoxInfo.HasAnyToy", "C_PetJournal.GetNumPets", "HasKey",
  "GetCurrentArenaSeason", "C_PlayerInfo.ShouldDisplaySurname", "C_PartyInfo.CanFormCrossFactionParties",
  "C_ClubFinder.GetPlayerApplicantSettings", "C_ClubFinder.GetPlayerApplicantLocaleFlags",
  "C_MountJournal.GetNumMounts", "C_MountJournal.GetNumMountsNeedingFanfare", "C_MountJournal.GetAppliedMountEquipmentID",
  "C_MountJournal.AreMountEquipmentEffectsSuppressed", "C_PlayerInfo.CanPlayerUseMountEquipment",
  "C_MountJournal.IsDragonridingUnlocked", "C_PetJournal.GetNumPetsNeedingFanfare", "C_PetJournal.GetPetSortParameter",
  "C_Reputation.GetNumFactions", "C_Reputation.GetWatchedFactionData", "C_Reputation.GetReputationSortType",
  "C_Reputation.GetSelectedFaction", "C_Heirloom.GetClassAndSpecFilters", "C_SpellBook.GetNumSpellBookSkillLines",
  "C_Flyout.GetNumFlyouts", "C_ClassTalents.GetActiveHeroTalentSpec", "C_ClassTalents.HasUnspentTalentPoints",
  "C_ClassTalents.HasUnspentHeroTalentPoints", "C_ClassTalents.GetStarterBuildActive", "C_ClassTalents.CanChangeTalents",
  "C_PvP.GetWarModeRewardBonus", "GetCurrentTitle", "C_Reputation.AreLegacyReputationsShown", "IsXPUserDisabled",
  "GetItemLevelColor", "GetMerchantFilter", "C_CurrencyInfo.GetCurrencyFilter",
  "C_CurrencyInfo.DoesCurrentFilterRequireAccountCurrencyData", "C_PetJournal.IsJournalUnlocked",
  "C_LFGList.GetPremadeGroupFinderStyle", "C_LFGInfo.CanPlayerUsePremadeGroup", "C_LFGListRoles.GetSavedRoles",
  "C_LFGListRoles.GetRoles" }) do
  CALLS[name] = NO_ARGS
end
for _, name in ipairs({ "UnitArmor", "UnitAttackPower", "UnitRangedAttackPower", "UnitDamage", "UnitRangedDamage",
  "UnitAttackSpeed", "UnitHPPerStamina", "UnitEffectiveLevel", "UnitPowerType", "GetUnitMaxHealthModifier",
  "GetUnitSpeed", "C_PaperDollInfo.GetStaggerPercentage", "UnitXP", "UnitXPMax", "UnitQuestTrivialLevelRange",
  "UnitTrialBankedLevels", "C_UnitAuras.WantsAlteredForm", "UnitIsPVP", "UnitPVPName", "UnitHonor", "UnitHonorMax",
  "UnitHonorLevel", "UnitDefenseSkill", "UnitSpellHaste", "UnitUsesAmmo" }) do
  CALLS[name] = PLAYER
end
for _, name in ipairs({ "GetTotalAchievementPoints", "GetNumCompletedAchievements", "GetLatestCompletedAchievements",
  "GetNumSpecGroups", "C_SpecializationInfo.GetActiveSpecGroup" }) do
  CALLS[name] = BOTH
end

-- Recorded only in some states: a recording made in another keeps the
-- earlier answer.
local KEPT_WHEN_NOT_ASKED = { ["C_ActionBar.GetBonusBarIndex"] = true }
CALLS["C_ActionBar.GetBonusBarIndex"] = function()
  local offset = C_ActionBar and C_ActionBar.GetBonusBarOffset or GetBonusBarOffset
  local value = offset and offset()
  if ns.Readable(value) and value == 0 then return NO_ARGS end
  return {}
end

local pending, reported, waitingReport = false, false, false

function ns.CharacterKey()
  local name, realm = UnitFullName("player")
  realm = realm or GetRealmName()
  if not name or not realm or realm == "" then return nil end
  return name .. "-" .. realm, name, realm
end

local function storedCharacters()
  local envelope = ns.GetData("characters")
  return envelope and envelope.payload and envelope.payload.characters or nil
end

function ns.GetCharacter()
  local key = ns.CharacterKey()
  local characters = storedCharacters()
  return key and characters and characters[key] or nil
end

local function expandSkillHeaders()
  local skills = C_SkillInfo
  if not (skills and skills.ExpandSkillHeader and skills.CollapseSkillHeader and skills.GetNumSkillLines) then
    return nil
  end
  if ns.Restricted() then return nil end
  local collapsed = {}
  for index = skills.GetNumSkillLines(), 1, -1 do
    local line = skills.GetSkillLineInfo(index)
    if type(line) == "table" and ns.Readable(line) and line.isHeader and line.isCollapsed then
      collapsed[line.skillID] = true
      skills.ExpandSkillHeader(index)
    end
  end
  if next(collapsed) == nil then return nil end
  return collapsed
end

local function collapseSkillHeaders(collapsed)
  if not collapsed then return end
  local skills = C_SkillInfo
  for index = skills.GetNumSkillLines(), 1, -1 do
    local line = skills.GetSkillLineInfo(index)
    if type(line) == "table" and line.isHeader and collapsed[line.skillID] then skills.CollapseSkillHeader(index) end
  end
end

local afterRestrictions
local function waitForRestrictions(report)
  waitingReport = waitingReport or report
  ns.WhenUnrestricted(afterRestrictions)
  if report then ns.Report("Character", "waiting until combat or the encounter ends") end
end

function ns.RecordCharacter(report)
  if ns.Restricted() then
    waitForRestrictions(report)
    return
  end
  local started = debugprofilestop()
  local key, name, realm = ns.CharacterKey()
  if not key then return end
  local className, classFile = UnitClass("player")
  local raceName, raceFile = UnitRace("player")
  local characters = storedCharacters()
  local previous = characters and characters[key] or nil

  local collapsed = expandSkillHeaders()
  local calls = ns.RecordCalls(CALLS)
  collapseSkillHeaders(collapsed)
  if calls == nil then
    waitForRestrictions(report)
    return
  end
  if previous and previous.calls then
    for callName, byKey in pairs(previous.calls) do
      if (CALLS[callName] == nil or KEPT_WHEN_NOT_ASKED[callName]) and calls[callName] == nil then
        calls[callName] = byKey
      end
    end
  end
  local record = {
    name = name, realm = realm, classFile = classFile, className = className, raceFile = raceFile,
    raceName = raceName, sex = UnitSex("player"), faction = (UnitFactionGroup("player")), level = UnitLevel("player"),
    recorded = time(), client = ns.ClientInfo(), calls = calls, achievements = previous and previous.achievements,
  }
  local unchanged = previous ~= nil and ns.Same(previous, record, { recorded = true })
    and ns.HeaderCurrent("characters", 1)
  if not unchanged then
    local map = characters or {}
    map[key] = record
    ns.StoreData("characters", 1, { characters = map })
  end
  if report or not reported then
    reported = true
    local functions, keys = 0, 0
    for callName in pairs(CALLS) do
      if calls[callName] then
        functions = functions + 1
        keys = keys + ns.Count(calls[callName])
      end
    end
    ns.Report("Character", string.format("%s, %d functions, %d calls%s", key, functions, keys,
      unchanged and ", unchanged" or ""), debugprofilestop() - started)
  end
end

afterRestrictions = function()
  local report = waitingReport
  waitingReport = false
  ns.RecordCharacter(report)
end

function ns.UpdateCharacter(update)
  local key = ns.CharacterKey()
  if not key then return end
  if not ns.GetCharacter() then ns.RecordCharacter() end
  local characters = storedCharacters()
  local record = characters and characters[key]
  if not record then return end
  update(record)
  ns.StoreData("characters", 1, { characters = characters })
end

local frame = CreateFrame("Frame")
for _, event in ipairs({ "PLAYER_LOGIN", "PLAYER_EQUIPMENT_CHANGED", "PLAYER_SPECIALIZATION_CHANGED", "PLAYER_LEVEL_UP",
  "COMBAT_RATING_UPDATE", "PLAYER_XP_UPDATE", "UPDATE_EXHAUSTION", "PLAYER_UPDATE_RESTING" }) do
  frame:RegisterEvent(event)
end
frame:RegisterUnitEvent("UNIT_STATS", "player")
for _, event in ipairs({ "SPELLS_CHANGED", "TRAIT_CONFIG_UPDATED", "PLAYER_TALENT_UPDATE", "KNOWN_TITLES_UPDATE",
  "UPDATE_FACTION", "MAJOR_FACTION_RENOWN_LEVEL_CHANGED" }) do
  pcall(frame.RegisterEvent, frame, event)
end
frame:SetScript("OnEvent", function()
  if pending then return end
  pending = true
  C_Timer.After(1, function()
    pending = false
    ns.RecordCharacter()
  end)
end)
