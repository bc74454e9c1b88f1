-- PvP, diminishing returns and the group finder. No server, match, queue or
-- group finder exists; requests get an empty answer on the next tick. The
-- roles the player picks live in the character's CVars.
do
  __SKV_API.defineAnswers({
    -- PvP panel and matches.
    { { "C_PvP.IsActiveBattlefield", "C_PvP.IsMatchConsideredArena", "C_PvP.IsPVPMap", "C_PvP.IsMatchActive",
        "C_PvP.IsMatchComplete", "C_PvP.IsInBrawl", "HaveQuestRewardData" }, "false" },
    { "C_PvP.IsBattlegroundEnlistmentBonusActive", "false, false" },
    { "C_PvP.GetActiveMatchState", function() return __SKV_EnumValue("PvPMatchState", "Inactive", 0) end },
    { { "C_PvP.GetOutdoorPvPWaitTime", "C_PvP.GetAvailableBrawlInfo", "C_PvP.GetSpecialEventBrawlInfo" }, "nil" },
    { { "C_PvP.GetArenaCrowdControlInfo", "GetArenaOpponentSpec" }, "" },
    -- A zone without a PvP type, as an instance is: the type is nil, the subzone flag false.
    { "C_PvP.GetZonePVPInfo", "nil, false, nil" },
    { "C_PvP.GetTrainingGrounds", "{}" },
    { { "C_PvP.GetRandomBGInfo", "C_PvP.GetRandomEpicBGInfo" },
      "{ canQueue = false, bgID = 0, bgIndex = 0, hasRandomWinToday = false, minLevel = 0, maxLevel = 0, name = \"\" }" },
    { { "C_PvP.GetRandomBGRewards", "C_PvP.GetRandomEpicBGRewards", "C_PvP.GetArenaSkirmishRewards",
        "C_PvP.GetArenaRewards", "C_PvP.GetRatedBGRewards", "C_PvP.GetRatedSoloShuffleRewards",
        "C_PvP.GetRatedSoloRBGRewards", "C_PvP.GetRandomTrainingGroundBGRewards",
        "C_PvP.GetRandomTrainingGroundArenaRewards" }, "0, 0, nil" },
    { "C_PvP.GetBrawlRewards", "0, 0, nil, nil, nil, false" },
    { "GetPersonalRatedInfo", "0, 0, 0, 0, 0, 0, 0, 0, false, nil, nil, 0, 0, 0, 0" },
    { { "RequestRandomBattlegroundInstanceInfo", "ClearBattlemaster" }, "" },
    { "GetNumBattlegroundTypes", "0" },
    { "C_GameRules.GetCurrentEventRealmQueues", function() return __SKV_EnumValue("EventRealmQueues", "None", 0) end },
    { { "C_LobbyMatchmakerInfo.GetQueueFromMainlineEnabled", "C_LobbyMatchmakerInfo.IsInQueue",
        "C_Commentator.IsSpectating", "C_SpectatingUI.IsSpectating" }, "false" },

    -- Arenas and world PvP.
    { { "GetNumArenaOpponentSpecs", "GetNumArenaOpponents", "GetMaxBattlefieldID" }, "0" },
    { { "IsInActiveWorldPVP", "IsPartyWorldPVP", "CanHearthAndResurrectFromArea" }, "false" },
    { "IsActiveBattlefieldArena", "false, false" },
    { "UnitInBattleground", "nil" },
    { { "GetBattlefieldStatus", "GetWorldPVPQueueStatus" }, "\"none\"" },

    -- Group finder: no LFG system.
    { { "C_LFGList.GetApplications", "C_LFGList.GetAvailableCategories" }, "{}" },
    { "C_LFGList.GetNumApplications", "0, 0" },
    { { "C_LFGList.HasActiveEntryInfo", "C_LFGList.IsCensoredActiveEntryUnresolved",
        "C_LFGInfo.IsInMatchmadeRaidWithoutRoleRequirements" }, "false" },
    { "C_LFGList.GetActiveEntryInfo", "nil" },
    { "C_LFGList.GetFilteredSearchResults", "0, {}" },
    { "C_LFGList.ClearCreationTextFields", "" },
    { { "GetNumRandomDungeons", "GetNumRFDungeons", "GetNumRandomScenarios" }, "0" },
    { { "GetLFGRandomDungeonInfo", "GetRandomDungeonBestChoice", "GetRFDungeonInfo", "GetBestRFChoice",
        "GetRandomScenarioInfo", "GetRandomScenarioBestChoice", "GetLFGDungeonInfo",
        "GetLFGRandomCooldownExpiration", "GetLFGDeserterExpiration", "GetPartyLFGID" }, "nil" },
    { { "IsLFGDungeonJoinable", "GetLFGInfoServer" }, "false, false, false" },
    { { "IsInLFGDungeon", "UnitHasLFGDeserter", "UnitHasLFGRandomCooldown", "HasLFGRestrictions",
        "CanPartyLFGBackfill", "IsPartyLFG", "GetLFGProposal", "GetLFGRoleUpdate", "GetLFGReadyCheckUpdate" },
      "false" },
    { { "RequestLFDPlayerLockInfo", "RequestLFDPartyLockInfo" }, "" },
    { "C_PartyInfo.IsPartyWalkIn", "false" },
    { "C_PartyInfo.GetInstanceAbandonVoteTime", "0, 0" },

    -- Saved instances and tickets: the server would answer; there are none.
    { { "RequestRaidInfo", "GetGMStatus", "GetWebTicket" }, "" },
    { { "GetNumSavedInstances", "GetNumSavedWorldBosses" }, "0" },
    { { "GetSavedInstanceInfo", "GetSavedWorldBossInfo" }, "nil" },
  })

  -- Blizzard's loops over the group finder's categories find no queue.
  NUM_LE_LFG_CATEGORYS = 0

  __SKV_DefineFunction("RequestRatedInfo", function() __SKV_API.fireNextTick("PVP_RATED_STATS_UPDATE") end)
  __SKV_DefineFunction("RequestPVPRewards", function() __SKV_API.fireNextTick("PVP_REWARDS_UPDATE") end)
  -- Wargames, rated battlegrounds, rated arenas, Solo Shuffle and Blitz are closed.
  __SKV_DefineFunction("RequestPVPOptionsEnabled", function()
    __SKV_API.fireNextTick("PVP_TYPES_ENABLED", false, false, false, false, false)
  end)

  -- Role bits of the role CVars: leader 1, tank 2, healer 4, damage 8.
  local function roleBits(cvar)
    return tonumber(GetCVar(cvar)) or 0
  end
  local function bitValue(flag, on)
    return on and flag or 0
  end
  __SKV_DefineFunction("GetLFGRoles", function()
    local bits = roleBits("lfgSelectedRoles")
    return __SKV_API.hasFlag(bits, 1), __SKV_API.hasFlag(bits, 2), __SKV_API.hasFlag(bits, 4), __SKV_API.hasFlag(bits, 8)
  end)
  __SKV_DefineFunction("SetLFGRoles", function(leader, tank, healer, dps)
    SetCVar("lfgSelectedRoles", bitValue(1, leader) + bitValue(2, tank) + bitValue(4, healer) + bitValue(8, dps))
  end)
  __SKV_DefineFunction("GetPVPRoles", function()
    local bits = roleBits("pvpSelectedRoles")
    return __SKV_API.hasFlag(bits, 2), __SKV_API.hasFlag(bits, 4), __SKV_API.hasFlag(bits, 8)
  end)
  __SKV_DefineFunction("SetPVPRoles", function(tank, healer, dps)
    SetCVar("pvpSelectedRoles", bitValue(2, tank) + bitValue(4, healer) + bitValue(8, dps))
  end)

  -- Choice lists the engine fills: the table given (or a new one), emptied.
  local function emptiedList(list)
    if type(list) ~= "table" then return {} end
    for k in pairs(list) do list[k] = nil end
    return list
  end
  for _, name in ipairs({ "GetLFDChoiceOrder", "GetScenariosChoiceOrder", "GetLFDChoiceCollapseState",
      "GetLFDChoiceEnabledState" }) do
    __SKV_DefineFunction(name, emptiedList)
  end
  __SKV_DefineFunction("GetLFGQueuedList", function(_, list)
    return emptiedList(list)
  end)

  -- Blizzard's group finder registers its edit boxes here; nothing reads them.
  local secureReferences = {}
  __SKV_DefineFunction("StoreSecureReference", function(name, object)
    secureReferences[tostring(name)] = object
  end)

  local function crossFactionRule(apiName, reason)
    return function(argument)
      if (tonumber(__SKV_WORLD_STATE.groupSize) or 1) > 1 then
        __SKV_WORLD.reportAnswer(apiName, tostring(argument), "false (" .. reason .. ")")
      end
      return false
    end
  end
  __SKV_DefineFunction("C_PartyInfo.IsCrossFactionParty",
    crossFactionRule("C_PartyInfo.IsCrossFactionParty", "SKV's group members have no faction"))
  __SKV_DefineFunction("C_PartyInfo.AllowedToDoPartyConversion",
    crossFactionRule("C_PartyInfo.AllowedToDoPartyConversion", "the client's rules aren't documented"))

  -- Diminishing returns: the install does not describe them; the companion
  -- records them per client. With a recording whose categories did not
  -- answer, nothing is ever diminished and each call answers nothing.
  local unrecordedSuffix = " (not in the install; the companion addon records it)"
  local function diminishing(apiName, unrecordedText, unrecorded, recorded)
    return function(...)
      local recording = __host_recorded_spell_diminish()
      if type(recording) ~= "table" then
        __SKV_WORLD.reportAnswer(apiName, __SKV_API.stubArguments(...), unrecordedText .. unrecordedSuffix)
        return unrecorded()
      end
      if not recording.available then return end
      return recorded(recording, unrecorded, ...)
    end
  end
  local function categoryInfo(recording, number)
    for _, entry in ipairs(recording.categories or {}) do
      if entry.category == number then return { category = entry.category, name = entry.name, icon = entry.icon } end
    end
  end
  -- A ruleset is named through Enum.SpellDiminishRuleset.
  local function rulesetName(ruleset)
    return __SKV_EnumName("SpellDiminishRuleset", ruleset) or tostring(ruleset)
  end

  C_SpellDiminish = __SKV_WORLD.namespace("C_SpellDiminish")
  C_SpellDiminish.IsSystemSupported = diminishing("C_SpellDiminish.IsSystemSupported", "false",
    function() return false end,
    function(recording) return recording.supported == true end)
  C_SpellDiminish.GetSpellDiminishCategoryInfo = diminishing("C_SpellDiminish.GetSpellDiminishCategoryInfo", "nil",
    function() return nil end,
    function(recording, _, category) return categoryInfo(recording, category) end)
  C_SpellDiminish.GetAllSpellDiminishCategories = diminishing("C_SpellDiminish.GetAllSpellDiminishCategories", "{}",
    function() return {} end,
    function(recording, unrecorded, ruleset)
      local result = {}
      if ruleset == nil then
        for _, entry in ipairs(recording.categories or {}) do
          result[#result + 1] = { category = entry.category, name = entry.name, icon = entry.icon }
        end
        return result
      end
      local numbers = (recording.rulesets or {})[rulesetName(ruleset)]
      if type(numbers) ~= "table" then
        __SKV_WORLD.reportAnswer("C_SpellDiminish.GetAllSpellDiminishCategories", __SKV_API.stubArguments(ruleset),
          "{}" .. unrecordedSuffix)
        return unrecorded()
      end
      for _, number in ipairs(numbers) do
        local info = categoryInfo(recording, number)
        if info then result[#result + 1] = info end
      end
      return result
    end)
  C_SpellDiminish.ShouldTrackSpellDiminishCategory = diminishing("C_SpellDiminish.ShouldTrackSpellDiminishCategory",
    "false", function() return false end,
    function(recording, unrecorded, category, ruleset)
      local numbers = (recording.tracked or {})[rulesetName(ruleset)]
      if type(numbers) ~= "table" then
        __SKV_WORLD.reportAnswer("C_SpellDiminish.ShouldTrackSpellDiminishCategory",
          __SKV_API.stubArguments(category, ruleset), "false" .. unrecordedSuffix)
        return unrecorded()
      end
      for _, number in ipairs(numbers) do
        if number == category then return true end
      end
      return false
    end)
end
