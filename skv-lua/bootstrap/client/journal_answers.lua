-- Client UI services: the journals' counts and names read from the
-- install's global strings, the pet battle states, and what the spellbook,
-- reputation panel, Adventure Guide and achievement panel ask for a character
-- that has collected nothing.
do
  local ui = __SKV_CLIENT_UI
  local callHost, warn = ui.callHost, ui.warn

  local function characterCalls()
    local calls = __SKV_WORLD_STATE.characterCalls
    if type(calls) == "table" then return calls end
    return nil
  end
  -- The loaded character's recorded answer of a call without arguments.
  local function recordedFirst(name)
    local calls = characterCalls()
    local byKey = calls and calls[name]
    local packed = type(byKey) == "table" and byKey[""] or nil
    if type(packed) ~= "table" then return nil end
    return packed[1]
  end

  -- How many of the globals prefix .. 1, prefix .. 2, ... the install defines.
  local function consecutiveGlobals(prefix)
    local n = 0
    while rawget(_G, prefix .. (n + 1)) ~= nil do n = n + 1 end
    return n
  end

  local function isSingleSchool(value)
    if value < 1 or value ~= math.floor(value) then return false end
    while value > 1 and value % 2 == 0 do value = value / 2 end
    return value == 1
  end
  local function schoolString(mask)
    local enum = Enum.Damageclass
    local collected = {}
    if type(enum) == "table" then
      for name, value in pairs(enum) do
        local school = type(name) == "string" and string.match(name, "^Mask(.+)$")
        if school and type(value) == "number" then
          school = string.upper(school)
          local text = rawget(_G, "STRING_SCHOOL_" .. school)
          if value == mask and type(text) == "string" then return text end
          if isSingleSchool(value) and type(mask) == "number" and math.floor(mask / value) % 2 == 1 then
            collected[#collected + 1] = school
          end
        end
      end
    end
    -- The install names some two-school strings by their schools, in an
    -- order of its own (STRING_SCHOOL_SHADOWHOLY is Twilight).
    if #collected == 2 then
      for _, name in ipairs({ collected[1] .. collected[2], collected[2] .. collected[1] }) do
        local text = rawget(_G, "STRING_SCHOOL_" .. name)
        if type(text) == "string" then return text end
      end
    end
    warn("C_Spell.GetSchoolString", '"" (no school string in the install)', mask)
    return ""
  end

  -- The Adventure Guide's slot filter; none kept is the NoFilter value.
  local slotFilter
  function ui.keptSlotFilter()
    if slotFilter ~= nil then return slotFilter end
    return __SKV_EnumValue("ItemSlotFilterType", "NoFilter", nil)
  end
  local FROM_RECORD = " (the loaded character's record doesn't say)"

  local rows = {
    { "C_Spell.GetSchoolString", fn = schoolString },
    { "C_PetJournal.GetNumPetSources", fn = function() return consecutiveGlobals("BATTLE_PET_SOURCE_") end },
    { "C_PetJournal.GetNumPetTypes", fn = function() return consecutiveGlobals("BATTLE_PET_NAME_") end },
    { "C_TransmogCollection.GetNumTransmogSources", fn = function() return consecutiveGlobals("TRANSMOG_SOURCE_") end },
    { "IsTitleKnown", fn = function(titleID)
      -- A record made before titles were recorded can't say which are known.
      local calls = characterCalls()
      if calls and calls.IsTitleKnown == nil then
        warn("IsTitleKnown", "false (the loaded character's record doesn't list its titles)", titleID)
      end
      return false
    end },
    { "C_PetBattles.GetAllStates", fn = function(environment)
      local states = callHost("__host_battle_pet_states")
      if type(states) ~= "table" or next(states) == nil then
        warn("C_PetBattles.GetAllStates", "nothing (no BattlePetState rows: no install, or none in it)", environment)
        return
      end
      if type(environment) == "table" then
        for name, id in pairs(states) do environment["STATE_" .. name] = id end
      end
    end },
    { "C_MountJournal.NeedsFanfare", fn = function(mountID)
      if recordedFirst("C_MountJournal.GetNumMountsNeedingFanfare") ~= 0 then
        warn("C_MountJournal.NeedsFanfare", "false (which mounts wait for their fanfare is character data)", mountID)
      end
      return false
    end },
    { "C_TransmogCollection.GetCustomSets", fn = function()
      if characterCalls() then warn("C_TransmogCollection.GetCustomSets", "{}" .. FROM_RECORD) end
      return {}
    end },
    { "C_TransmogSets.HasAvailableSets", fn = function()
      if characterCalls() then warn("C_TransmogSets.HasAvailableSets", "false" .. FROM_RECORD) end
      return false
    end },
    { "C_TransmogSets.GetAvailableSets", fn = function()
      if characterCalls() and recordedFirst("C_TransmogSets.HasAvailableSets") ~= false then
        warn("C_TransmogSets.GetAvailableSets", "{}" .. FROM_RECORD)
      end
      return {}
    end },
    { "C_TransmogSets.GetLatestSource", fn = function()
      local constants = rawget(_G, "Constants")
      local transmog = type(constants) == "table" and constants.Transmog or nil
      local id = type(transmog) == "table" and transmog.NoTransmogID or nil
      if type(id) == "number" then return id end
      warn("C_TransmogSets.GetLatestSource", "0 (no Constants.Transmog.NoTransmogID without docs)")
      return 0
    end },
    { "C_Reputation.SetSelectedFaction", fn = function(index)
      __SKV_REPUTATION_SELECTED = type(index) == "number" and index or 0
    end },
    { "C_SpellBook.HasPetSpells", n = 0 },
    -- No spell book slot is simulated: a walk over the slots ends at the
    -- first (a recorded character answers its recorded slots).
    { "C_SpellBook.GetSpellBookItemType", nil, n = 1 },
    { "C_SpellBook.GetSpellBookItemCooldown",
      { startTime = 0, duration = 0, isEnabled = true, isActive = false, modRate = 1.0 } },
    { "C_EncounterJournal.GetSlotFilter", fn = function()
      local filter = ui.keptSlotFilter()
      if filter == nil then warn("C_EncounterJournal.GetSlotFilter", "nil (no Enum.ItemSlotFilterType without docs)") end
      return filter
    end },
    { "C_EncounterJournal.SetSlotFilter", fn = function(filter) slotFilter = tonumber(filter) end },
    { "C_EncounterJournal.ResetSlotFilter", fn = function() slotFilter = nil end },
  }
  for _, name in ipairs({ "C_EncounterJournal.OnOpen", "C_EncounterJournal.OnClose", "C_EncounterJournal.SetTab",
    "EJ_EndSearch", "C_AchievementTelemetry.ShowAchievements", "C_AchievementTelemetry.SwitchAchievementSearchTab" }) do
    rows[#rows + 1] = { name, n = 0 }
  end
  ui.defineRows(rows)
end
