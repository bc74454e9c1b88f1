-- Client UI services: the collection journals' filters, kept for the Lua
-- state and starting where the client's defaults put them, and answers for
-- a character that has collected nothing and equips nothing.
do
  local ui = __SKV_CLIENT_UI
  local warn = ui.warn

  -- A set of boxes by index: a default and the boxes set apart from it.
  local sets = {}
  local function set(name)
    local s = sets[name]
    if not s then
      s = { default = true, boxes = {} }
      sets[name] = s
    end
    return s
  end
  local function boxKey(index) return tonumber(index) or index end
  local function isChecked(name, index)
    local s = set(name)
    local value = s.boxes[boxKey(index)]
    if value == nil then return s.default end
    return value
  end
  local function setChecked(name, index, on) set(name).boxes[boxKey(index)] = on and true or false end
  local function setAll(name, on) sets[name] = { default = on and true or false, boxes = {} } end
  local function setAtDefault(name)
    local s = sets[name]
    if not s then return true end
    if not s.default then return false end
    for _, value in pairs(s.boxes) do
      if value == false then return false end
    end
    return true
  end

  local SWITCH_DEFAULTS = { toyCollected = true, toyUncollected = true, toyUnusable = true, heirloomCollected = true,
    heirloomUncollected = true, transmogCollected = true, transmogUncollected = true, transmogAllFactions = false,
    transmogAllRaces = false }
  local switches = {}
  local function switch(name)
    local value = switches[name]
    if value == nil then return SWITCH_DEFAULTS[name] end
    return value
  end
  local function setSwitch(name, on) switches[name] = on and true or false end

  local function journal(setNames, switchNames)
    local function usingDefaults()
      for _, name in ipairs(setNames) do
        if not setAtDefault(name) then return false end
      end
      for _, name in ipairs(switchNames) do
        if switch(name) ~= SWITCH_DEFAULTS[name] then return false end
      end
      return true
    end
    local function setDefaults()
      for _, name in ipairs(setNames) do sets[name] = nil end
      for _, name in ipairs(switchNames) do switches[name] = nil end
    end
    return usingDefaults, setDefaults
  end

  local rows = {}
  local function boxFunctions(namespace, setName, getter, setter, allSetter)
    rows[#rows + 1] = { namespace .. "." .. getter, fn = function(index) return isChecked(setName, index) end }
    rows[#rows + 1] = { namespace .. "." .. setter, fn = function(index, on) setChecked(setName, index, on) end }
    if allSetter then rows[#rows + 1] = { allSetter, fn = function(on) setAll(setName, on) end } end
  end
  local function switchFunctions(namespace, switchName, getter, setter)
    rows[#rows + 1] = { namespace .. "." .. getter, fn = function() return switch(switchName) end }
    rows[#rows + 1] = { namespace .. "." .. setter, fn = function(on) setSwitch(switchName, on) end }
  end
  local function defaultsFunctions(usingName, settingName, setNames, switchNames)
    local using, setDefaults = journal(setNames, switchNames)
    rows[#rows + 1] = { usingName, fn = using }
    rows[#rows + 1] = { settingName, fn = setDefaults }
  end

  rows[#rows + 1] = { "C_MountJournal.GetCollectedFilterSetting", fn = function(i) return isChecked("mountCollected", i) end }
  rows[#rows + 1] = { "C_MountJournal.SetCollectedFilterSetting", fn = function(i, on) setChecked("mountCollected", i, on) end }
  boxFunctions("C_MountJournal", "mountType", "IsTypeChecked", "SetTypeFilter", "C_MountJournal.SetAllTypeFilters")
  boxFunctions("C_MountJournal", "mountSource", "IsSourceChecked", "SetSourceFilter", "C_MountJournal.SetAllSourceFilters")
  defaultsFunctions("C_MountJournal.IsUsingDefaultFilters", "C_MountJournal.SetDefaultFilters",
    { "mountCollected", "mountType", "mountSource" }, {})

  boxFunctions("C_PetJournal", "petFilter", "IsFilterChecked", "SetFilterChecked")
  boxFunctions("C_PetJournal", "petType", "IsPetTypeChecked", "SetPetTypeFilter", "C_PetJournal.SetAllPetTypesChecked")
  boxFunctions("C_PetJournal", "petSource", "IsPetSourceChecked", "SetPetSourceChecked",
    "C_PetJournal.SetAllPetSourcesChecked")
  defaultsFunctions("C_PetJournal.IsUsingDefaultFilters", "C_PetJournal.SetDefaultFilters",
    { "petFilter", "petType", "petSource" }, {})

  switchFunctions("C_ToyBox", "toyCollected", "GetCollectedShown", "SetCollectedShown")
  switchFunctions("C_ToyBox", "toyUncollected", "GetUncollectedShown", "SetUncollectedShown")
  switchFunctions("C_ToyBox", "toyUnusable", "GetUnusableShown", "SetUnusableShown")
  boxFunctions("C_ToyBox", "toySource", "IsSourceTypeFilterChecked", "SetSourceTypeFilter", "C_ToyBox.SetAllSourceTypeFilters")
  boxFunctions("C_ToyBox", "toyExpansion", "IsExpansionTypeFilterChecked", "SetExpansionTypeFilter",
    "C_ToyBox.SetAllExpansionTypeFilters")
  defaultsFunctions("C_ToyBoxInfo.IsUsingDefaultFilters", "C_ToyBoxInfo.SetDefaultFilters", { "toySource", "toyExpansion" },
    { "toyCollected", "toyUncollected", "toyUnusable" })

  switchFunctions("C_Heirloom", "heirloomCollected", "GetCollectedHeirloomFilter", "SetCollectedHeirloomFilter")
  switchFunctions("C_Heirloom", "heirloomUncollected", "GetUncollectedHeirloomFilter", "SetUncollectedHeirloomFilter")
  boxFunctions("C_Heirloom", "heirloomSource", "GetHeirloomSourceFilter", "SetHeirloomSourceFilter",
    "C_HeirloomInfo.SetAllSourceFilters")
  defaultsFunctions("C_HeirloomInfo.IsUsingDefaultFilters", "C_HeirloomInfo.SetDefaultFilters", { "heirloomSource" },
    { "heirloomCollected", "heirloomUncollected" })

  switchFunctions("C_TransmogCollection", "transmogCollected", "GetCollectedShown", "SetCollectedShown")
  switchFunctions("C_TransmogCollection", "transmogUncollected", "GetUncollectedShown", "SetUncollectedShown")
  switchFunctions("C_TransmogCollection", "transmogAllFactions", "GetAllFactionsShown", "SetAllFactionsShown")
  switchFunctions("C_TransmogCollection", "transmogAllRaces", "GetAllRacesShown", "SetAllRacesShown")
  boxFunctions("C_TransmogCollection", "transmogSource", "IsSourceTypeFilterChecked", "SetSourceTypeFilter",
    "C_TransmogCollection.SetAllSourceTypeFilters")
  defaultsFunctions("C_TransmogCollection.IsUsingDefaultFilters", "C_TransmogCollection.SetDefaultFilters",
    { "transmogSource" }, { "transmogCollected", "transmogUncollected", "transmogAllFactions", "transmogAllRaces" })

  boxFunctions("C_TransmogSets", "transmogSets", "GetSetsFilter", "SetSetsFilter")
  boxFunctions("C_TransmogSets", "transmogBaseSets", "GetBaseSetsFilter", "SetBaseSetsFilter")
  defaultsFunctions("C_TransmogSets.IsUsingDefaultSetsFilters", "C_TransmogSets.SetDefaultSetsFilters", { "transmogSets" }, {})
  defaultsFunctions("C_TransmogSets.IsUsingDefaultBaseSetsFilters", "C_TransmogSets.SetDefaultBaseSetsFilters",
    { "transmogBaseSets" }, {})

  -- Kept values.
  local viewedOutfit, classFilter
  local function numberOr0(v) return type(v) == "number" and v or 0 end
  local simple = {
    -- baseSourceID, baseVisualID, appliedSourceID, appliedVisualID, pendingSourceID, pendingVisualID, hasUndo,
    -- isHideVisual, itemSubclass: nine values, as Blizzard's wardrobe reads them.
    { "C_Transmog.GetSlotVisualInfo", 0, 0, 0, 0, 0, 0, false, false, 0 },
    { "C_Heirloom.GetClassAndSpecFilters", fn = function()
      local kept = rawget(_G, "__SKV_HEIRLOOM_FILTER")
      if type(kept) == "table" then return kept[1], kept[2] end
      warn("C_Heirloom.GetClassAndSpecFilters", "0, 0 (the client's starting filter isn't known; none was set yet)")
      return 0, 0
    end },
    { "C_Heirloom.SetClassAndSpecFilters", fn = function(class, spec)
      __SKV_HEIRLOOM_FILTER = { numberOr0(class), numberOr0(spec) }
    end },
    { "C_TransmogCollection.GetClassFilter", fn = function()
      if classFilter ~= nil then return classFilter end
      local classID = select(3, UnitClass("player"))
      if type(classID) == "number" then return classID end
      warn("C_TransmogCollection.GetClassFilter", "0 (the player's class isn't in the install)")
      return 0
    end },
    { "C_TransmogCollection.SetClassFilter", fn = function(class) classFilter = numberOr0(class) end },
    { "C_TransmogCollection.IsSearchInProgress", false },
    { "C_TransmogCollection.ClearSearch", true },
    { "C_TransmogCollection.EndSearch", n = 0 },
    { "C_TransmogCollection.SetSearchAndFilterCategory", n = 0 },
    { "C_TransmogCollection.GetLatestAppearance", n = 0 },
    { "C_TransmogOutfitInfo.ClearAllPendingTransmogs", n = 0 },
    { "C_TransmogOutfitInfo.ClearAllPendingSituations", n = 0 },
    { "C_TransmogOutfitInfo.GetPendingTransmogCost", n = 0 },
    { "C_TransmogOutfitInfo.HasPendingOutfitSituations", false },
    { "C_TransmogOutfitInfo.InTransmogEvent", false },
    { "C_TransmogOutfitInfo.TransmogEventActive", false },
    { "C_TransmogOutfitInfo.ChangeViewedOutfit", fn = function(outfit)
      viewedOutfit = outfit
      __SKV_FireEvent("VIEWED_TRANSMOG_OUTFIT_CHANGED")
    end },
    { "C_TransmogOutfitInfo.GetCurrentlyViewedOutfitID", fn = function()
      if viewedOutfit ~= nil then return viewedOutfit end
      warn("C_TransmogOutfitInfo.GetCurrentlyViewedOutfitID", "0 (the client's value before a panel opens isn't known)")
      return 0
    end },
    { "C_MountJournal.ClearRecentFanfares", n = 0 },
    { "C_PetJournal.GetSummonBattlePetCooldown", 0, 0, true },
    { "C_PetJournal.IsFindBattleEnabled", false },
    { "C_Reputation.GetGuildFactionData", nil, n = 1 },
    { "C_Reputation.GetSelectedFaction", fn = function()
      local kept = rawget(_G, "__SKV_REPUTATION_SELECTED")
      if kept ~= nil then return kept end
      warn("C_Reputation.GetSelectedFaction", "0 (the client's starting selection isn't known; none was set yet)")
      return 0
    end },
  }
  for _, row in ipairs(simple) do rows[#rows + 1] = row end
  ui.defineRows(rows)
end
