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
    if ns.IsForever() then result[#result + 1] = { n = 0 } end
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

-- The lists that follow the character's journals, books and trees, built
-- when the character is recorded.
local function returnsOf(ok, ...)
  if not ok then return nil end
  return ...
end

local function call(name, ...)
  local space, field = name:match("^([^%.]+)%.(.+)$")
  local fn
  if space then
    local tbl = _G[space]
    fn = type(tbl) == "table" and tbl[field] or nil
  else
    fn = _G[name]
  end
  if type(fn) ~= "function" then return nil end
  return returnsOf(pcall(fn, ...))
end

local function usableNumber(value)
  return type(value) == "number" and ns.Readable(value) and value ~= 0
end

local function readableTable(value)
  return type(value) == "table" and ns.Readable(value)
end

-- Lists of one argument each, a value kept once.
local function onceEach(values)
  local lists, seen = {}, {}
  for _, value in ipairs(values) do
    if value ~= nil and not seen[value] then
      seen[value] = true
      lists[#lists + 1] = { n = 1, value }
    end
  end
  return lists
end

local function countOf(name)
  local count = call(name)
  if type(count) ~= "number" or not ns.Readable(count) then return 0 end
  return count
end

local function indexes(from, count)
  local lists = {}
  for i = from, count do lists[#lists + 1] = { n = 1, i } end
  return lists
end

local function pvpTalentIDs()
  local ids = {}
  for slot = 1, 3 do
    local info = call("C_SpecializationInfo.GetPvpTalentSlotInfo", slot)
    if readableTable(info) then
      if usableNumber(info.selectedTalentID) then ids[#ids + 1] = info.selectedTalentID end
      for _, id in ipairs(info.availableTalentIDs or {}) do
        if ns.Readable(id) and id ~= nil then ids[#ids + 1] = id end
      end
    end
  end
  return onceEach(ids)
end

local function housingQuests()
  local values = {}
  for _, id in pairs(type(HousingTutorialQuestIDs) == "table" and HousingTutorialQuestIDs or {}) do
    values[#values + 1] = id
  end
  return onceEach(values)
end

local function skillLines()
  local lines = {}
  for i = 1, countOf("C_SkillInfo.GetNumSkillLines") do
    local line = call("C_SkillInfo.GetSkillLineInfo", i)
    if readableTable(line) then lines[#lines + 1] = line end
  end
  return lines
end

local function skillIDs()
  local ids = {}
  for _, line in ipairs(skillLines()) do
    if usableNumber(line.skillID) then ids[#ids + 1] = line.skillID end
  end
  return onceEach(ids)
end

local function weaponSkills()
  local values = {}
  for _, line in ipairs(skillLines()) do
    if not line.isHeader and type(line.rank) == "number" and type(line.modifier) == "number" then
      values[#values + 1] = line.rank + line.modifier
    end
  end
  return onceEach(values)
end

local function listedFactions()
  local ids = {}
  for i = 1, countOf("C_Reputation.GetNumFactions") do
    local data = call("C_Reputation.GetFactionDataByIndex", i)
    if readableTable(data) and usableNumber(data.factionID) then ids[#ids + 1] = data.factionID end
  end
  return onceEach(ids)
end

local function answersTrue(name, id)
  local answer = call(name, id)
  return ns.Readable(answer) and answer == true
end

local function journeyFactions()
  local ids, seen = {}, {}
  local function add(id)
    if usableNumber(id) and not seen[id] then
      seen[id] = true
      ids[#ids + 1] = id
    end
  end
  for _, args in ipairs(listedFactions()) do
    if answersTrue("C_Reputation.IsMajorFaction", args[1]) then add(args[1]) end
  end
  if C_MajorFactions and C_MajorFactions.GetMajorFactionIDs then
    local expansions = {}
    for name, value in pairs(_G) do
      if type(name) == "string" and name:match("^LE_EXPANSION_[A-Z_]+$") and type(value) == "number" then
        expansions[value] = true
      end
    end
    for expansion in pairs(expansions) do
      local list = call("C_MajorFactions.GetMajorFactionIDs", expansion)
      if readableTable(list) then
        for _, id in ipairs(list) do add(id) end
      end
    end
    table.sort(ids)
  end
  return onceEach(ids)
end

local function paragonFactions()
  local ids = {}
  for _, args in ipairs(listedFactions()) do
    if answersTrue("C_Reputation.IsFactionParagonForCurrentPlayer", args[1]) then ids[#ids + 1] = args[1] end
  end
  for _, args in ipairs(journeyFactions()) do
    if answersTrue("C_Reputation.IsFactionParagon", args[1]) then ids[#ids + 1] = args[1] end
  end
  return onceEach(ids)
end

local function friendshipFactions()
  local ids = {}
  for _, args in ipairs(listedFactions()) do
    local data = call("C_GossipInfo.GetFriendshipReputation", args[1])
    if readableTable(data) and usableNumber(data.friendshipFactionID) then ids[#ids + 1] = data.friendshipFactionID end
  end
  return onceEach(ids)
end

local function renownLevels()
  local info = call("C_MajorFactions.GetMajorFactionProgressionInfo", 2800)
  local lists = {}
  if not readableTable(info) or type(info.maxLevel) ~= "number" then return lists end
  for level = 0, math.min(100, info.maxLevel) do lists[#lists + 1] = { n = 2, 2800, level } end
  return lists
end

local function playerBank()
  return Enum and Enum.SpellBookSpellBank and Enum.SpellBookSpellBank.Player
end

local function spellBookSlots()
  local bank = playerBank()
  local lists = {}
  if bank == nil then return lists end
  local last = 0
  for line = 1, countOf("C_SpellBook.GetNumSpellBookSkillLines") do
    local info = call("C_SpellBook.GetSpellBookSkillLineInfo", line)
    if readableTable(info) and type(info.itemIndexOffset) == "number" and type(info.numSpellBookItems) == "number" then
      last = math.max(last, info.itemIndexOffset + info.numSpellBookItems)
    end
  end
  for slot = 1, last do lists[#lists + 1] = { n = 2, slot, bank } end
  return lists
end

local function spellBookItems(wanted)
  local values = {}
  local types = Enum and Enum.SpellBookItemType or {}
  for _, args in ipairs(spellBookSlots()) do
    local kind, actionID, spellID = call("C_SpellBook.GetSpellBookItemType", args[1], args[2])
    if ns.Readable(kind) and kind ~= nil then
      for _, name in ipairs(wanted) do
        if kind == types[name] then
          if usableNumber(actionID) then values[#values + 1] = actionID end
          if wanted.spells and usableNumber(spellID) then values[#values + 1] = spellID end
        end
      end
    end
  end
  return values
end

local function spellBookSpells()
  return onceEach(spellBookItems({ "Spell", "FutureSpell", spells = true }))
end

local function flyouts()
  local values = spellBookItems({ "Flyout" })
  local count = call("C_Flyout.GetNumFlyouts")
  if type(count) == "number" and ns.Readable(count) then
    for i = 1, count do
      local id = call("C_Flyout.GetFlyoutID", i)
      if usableNumber(id) then values[#values + 1] = id end
    end
  end
  return onceEach(values)
end

local function flyoutSlots()
  local lists = {}
  for _, args in ipairs(flyouts()) do
    local slots
    if C_Flyout and C_Flyout.GetFlyoutInfo then
      local info = call("C_Flyout.GetFlyoutInfo", args[1])
      slots = readableTable(info) and info.numSlots or nil
    else
      slots = select(3, call("GetFlyoutInfo", args[1]))
    end
    if type(slots) == "number" and ns.Readable(slots) then
      for s = 1, slots do lists[#lists + 1] = { n = 2, args[1], s } end
    end
  end
  return lists
end

local function usableSpells()
  local values = { 125439 }
  for _, args in ipairs(flyoutSlots()) do
    local spellID, overrideSpellID
    if C_Flyout and C_Flyout.GetFlyoutSlotInfo then
      local info = call("C_Flyout.GetFlyoutSlotInfo", args[1], args[2])
      if readableTable(info) then spellID, overrideSpellID = info.spellID, info.overrideSpellID end
    else
      spellID, overrideSpellID = call("GetFlyoutSlotInfo", args[1], args[2])
    end
    for _, id in ipairs({ spellID or false, overrideSpellID or false }) do
      if type(id) == "number" and ns.Readable(id) and id > 0 then values[#values + 1] = id end
    end
  end
  return onceEach(values)
end

local function activeSpecID()
  local config = call("C_ClassTalents.GetActiveConfigID")
  local spec = call("C_SpecializationInfo.GetSpecialization")
  if not usableNumber(config) or type(spec) ~= "number" or not ns.Readable(spec) or spec <= 0 then return nil end
  local specID = call("C_SpecializationInfo.GetSpecializationInfo", spec)
  if not usableNumber(specID) then return nil end
  return config, specID
end

local function heroSubTrees()
  local config, specID = activeSpecID()
  local lists = {}
  if not config then return lists end
  local trees = call("C_ClassTalents.GetHeroTalentSpecsForClassSpec", config, specID)
  if readableTable(trees) then
    for _, subTree in ipairs(trees) do
      if type(subTree) == "number" then lists[#lists + 1] = { n = 2, config, subTree } end
    end
  end
  return lists
end

local function traitConfigs()
  local values = { (call("C_ClassTalents.GetActiveConfigID")) }
  for _, args in ipairs(specIDs()) do
    local ids = call("C_ClassTalents.GetConfigIDsBySpecID", args[1])
    if readableTable(ids) then
      for _, id in ipairs(ids) do values[#values + 1] = id end
    end
  end
  for g = 1, talentGroups() do values[#values + 1] = (call("C_SpecializationInfo.GetCombatConfigIDForSpecGroup", g)) end
  local kept = {}
  for _, id in pairs(values) do
    if usableNumber(id) then kept[#kept + 1] = id end
  end
  return onceEach(kept)
end

local function talentGrid()
  local tiers = Constants and Constants.TalentTierConstants and Constants.TalentTierConstants.MAX_TALENT_TIERS
  local columns = Constants and Constants.TalentConsts and Constants.TalentConsts.NumTalentColumns
  local groups = GetNumSpecGroups and GetNumSpecGroups(false)
  local lists = {}
  if type(tiers) ~= "number" or type(columns) ~= "number" or type(groups) ~= "number" then return lists end
  for group = 1, groups do
    for tier = 1, tiers do
      for column = 1, columns do
        lists[#lists + 1] = { n = 1, { tier = tier, column = column, specializationIndex = group } }
      end
    end
  end
  return lists
end

-- Skyriding: the system's configuration and the tree's nodes.
local function skyriding()
  local consts = Constants and Constants.MountDynamicFlightConsts
  local system = consts and consts.TRAIT_SYSTEM_ID
  local tree = consts and consts.TREE_ID
  if type(system) ~= "number" or type(tree) ~= "number" then return nil end
  local config = call("C_Traits.GetConfigIDBySystemID", system)
  if not usableNumber(config) then return system end
  return system, config, tree
end

local function skyridingNodes()
  local _, config, tree = skyriding()
  local lists = {}
  if not config then return lists end
  local nodes = call("C_Traits.GetTreeNodes", tree)
  if readableTable(nodes) then
    for _, node in ipairs(nodes) do lists[#lists + 1] = { n = 2, config, node } end
  end
  return lists
end

local function nodeInfoLists()
  local lists = skyridingNodes()
  for _, args in ipairs(heroSubTrees()) do
    local info = call("C_Traits.GetSubTreeInfo", args[1], args[2])
    if readableTable(info) then
      for _, node in ipairs(info.subTreeSelectionNodeIDs or {}) do
        if type(node) == "number" then lists[#lists + 1] = { n = 2, args[1], node } end
      end
    end
  end
  return lists
end

local function purchaseLists()
  local lists = {}
  for _, args in ipairs(skyridingNodes()) do
    local info = call("C_Traits.GetNodeInfo", args[1], args[2])
    if readableTable(info) then
      for _, entry in ipairs(info.entryIDs or {}) do lists[#lists + 1] = { n = 3, args[1], args[2], entry } end
    end
  end
  return lists
end

local function hitChanceLists()
  local lists = {}
  local level = UnitLevel("player")
  for _, args in ipairs(weaponSkills()) do
    lists[#lists + 1] = { n = 2, 0, args[1] }
    if type(level) == "number" and ns.Readable(level) then lists[#lists + 1] = { n = 2, 63 - level, args[1] } end
  end
  return lists
end

local function glancingLists()
  local lists = {}
  for _, args in ipairs(weaponSkills()) do lists[#lists + 1] = { n = 2, args[1], 315 } end
  return lists
end

local GENERATED = {
  ["C_SpecializationInfo.GetPvpTalentInfo"] = pvpTalentIDs,
  ["GetPvpTalentInfoByID"] = pvpTalentIDs,
  ["C_QuestLog.IsQuestFlaggedCompleted"] = housingQuests,
  ["C_QuestLog.IsQuestFlaggedCompletedOnAccount"] = housingQuests,
  ["C_SkillInfo.GetSkillLineInfo"] = function() return indexes(1, countOf("C_SkillInfo.GetNumSkillLines")) end,
  ["C_SkillInfo.GetSkillLineInfoByID"] = skillIDs,
  ["C_Minimap.GetTrackingInfo"] = function() return indexes(1, countOf("C_Minimap.GetNumTrackingTypes")) end,
  ["C_Minimap.GetTrackingFilter"] = function() return indexes(1, countOf("C_Minimap.GetNumTrackingTypes")) end,
  ["C_MajorFactions.GetCurrentRenownLevel"] = function()
    local legacy = Constants and Constants.LegacyConsts and Constants.LegacyConsts.LEGACY_REWARD_TRACK_FACTION_ID
    if legacy == nil then return {} end
    return { { n = 1, legacy } }
  end,
  ["C_MajorFactions.GetTotalReputationForRenownLevel"] = renownLevels,
  ["C_MajorFactions.GetRenownRewardsForLevel"] = renownLevels,
  ["C_Reputation.IsMajorFaction"] = listedFactions,
  ["C_Reputation.IsAccountWideReputation"] = listedFactions,
  ["C_GossipInfo.GetFriendshipReputation"] = listedFactions,
  ["C_Reputation.IsFactionParagonForCurrentPlayer"] = function()
    local lists = listedFactions()
    lists[#lists + 1] = { n = 1, 0 }
    return lists
  end,
  ["C_MajorFactions.GetMajorFactionData"] = journeyFactions,
  ["C_MajorFactions.HasMaximumRenown"] = journeyFactions,
  ["C_MajorFactions.IsMajorFactionHiddenFromExpansionPage"] = journeyFactions,
  ["C_MajorFactions.ShouldDisplayMajorFactionAsJourney"] = journeyFactions,
  ["C_Reputation.IsFactionParagon"] = journeyFactions,
  ["C_Reputation.GetFactionParagonInfo"] = paragonFactions,
  ["C_GossipInfo.GetFriendshipReputationRanks"] = friendshipFactions,
  ["C_SpellBook.GetSpellBookSkillLineInfo"] = function()
    local meta = Enum and Enum.SpellBookSkillLineIndexMeta
    local maxValue = type(meta) == "table" and type(meta.MaxValue) == "number" and meta.MaxValue or 0
    return indexes(1, math.max(countOf("C_SpellBook.GetNumSpellBookSkillLines"), maxValue))
  end,
  ["C_SpellBook.IsSpellInSpellBook"] = function()
    local bank = playerBank()
    if bank == nil then return {} end
    return { { n = 3, 125439, bank, false } }
  end,
  ["C_Flyout.GetFlyoutID"] = function()
    local count = call("C_Flyout.GetNumFlyouts")
    if type(count) ~= "number" or not ns.Readable(count) then return {} end
    return indexes(1, count)
  end,
  ["GetFlyoutInfo"] = flyouts,
  ["C_Flyout.GetFlyoutInfo"] = flyouts,
  ["GetFlyoutSlotInfo"] = flyoutSlots,
  ["C_Flyout.GetFlyoutSlotInfo"] = flyoutSlots,
  ["C_Spell.IsSpellUsable"] = usableSpells,
  ["C_ClassTalents.GetHeroTalentSpecsForClassSpec"] = function()
    local lists = { { n = 0 } }
    local config, specID = activeSpecID()
    if config then lists[#lists + 1] = { n = 2, config, specID } end
    return lists
  end,
  ["C_Traits.GetConfigInfo"] = traitConfigs,
  ["C_Traits.GetSubTreeInfo"] = heroSubTrees,
  ["C_SpecializationInfo.GetTalentInfo"] = talentGrid,
  ["IsTitleKnown"] = CALLS["IsTitleKnown"],
  ["C_Traits.GetConfigIDBySystemID"] = function()
    local system = skyriding()
    if system == nil then return {} end
    return { { n = 1, system } }
  end,
  ["C_Traits.GetTreeCurrencyInfo"] = function()
    local _, config, tree = skyriding()
    if not config then return {} end
    return { { n = 3, config, tree, false } }
  end,
  ["C_Traits.GetTreeNodes"] = function()
    local _, config, tree = skyriding()
    if not config then return {} end
    return { { n = 1, tree } }
  end,
  ["C_Traits.GetNodeCost"] = skyridingNodes,
  ["C_Traits.GetNodeInfo"] = nodeInfoLists,
  ["C_Traits.CanPurchaseRank"] = purchaseLists,
  ["GetHitDodgeParryChance"] = hitChanceLists,
  ["GetCriticalHitChance"] = hitChanceLists,
  ["GetGlancingBlowChance"] = glancingLists,
  ["GetGlancingBlowPenalty"] = glancingLists,
}
for name, lists in pairs(GENERATED) do CALLS[name] = lists end
for _, name in ipairs({ "C_SpellBook.GetSpellBookItemInfo", "C_SpellBook.GetSpellBookItemType",
  "C_SpellBook.GetSpellBookItemTexture", "C_SpellBook.IsSpellBookItemPassive", "C_SpellBook.GetSpellBookItemAutoCast",
  "C_SpellBook.GetSpellBookItemLevelLearned", "C_SpellBook.IsSpellBookItemLowRank",
  "C_SpellBook.IsSpellBookItemLooseFlyoutMember" }) do
  CALLS[name] = spellBookSlots
end
for _, name in ipairs({ "C_SpellBook.IsSpellKnown", "C_SpellBook.IsSpellKnownOrInSpellBook",
  "C_ActionBar.IsHighestSpellRank", "HasAttachedGlyph", "C_Spell.IsSpellPassive", "C_Spell.IsAutoAttackSpell",
  "C_Spell.IsRangedAutoAttackSpell", "C_SpellBook.FindBaseSpellByID", "C_SpellBook.FindSpellOverrideByID",
  "C_Spell.GetSpellCharges" }) do
  CALLS[name] = spellBookSpells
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
