-- Game rules, client, account and system functions. The emulated client is
-- the standard Windows client of the chosen target with a regular account;
-- the store, shop and the other account services are off or empty. It runs
-- after the client-UI services because it adds to their namespaces
-- (C_PetBattles among them).
do
  local callHost = __SKV_BASE.callHost

  -- Decided once per Lua world, from what the client and its recordings say
  -- when the bootstrap runs.
  if __SKV_CLIENT_FLAVOR == "retail" then
    __SKV_API.defineAnswers({ { "C_GameRules.IsStandard", "true" } })
    local modes = callHost("__host_recorded_enum", "GameMode")
    local standard = type(modes) == "table" and modes.Standard or nil
    if type(standard) == "number" then
      __SKV_DefineFunction("C_GameRules.GetActiveGameMode", function() return standard end)
    end
  end
  -- The expansion the client runs: its recording, else, on retail, the one
  -- its version names (a retail client's major version is one past its
  -- expansion's number: 11.0.5 runs expansion 10); nil when neither says.
  local retail = __SKV_CLIENT_FLAVOR == "retail"
  local function currentExpansionLevel()
    local recorded = callHost("__host_recorded_engine_constant", "LE_EXPANSION_LEVEL_CURRENT")
    if type(recorded) == "number" then return recorded end
    if not retail then return nil end
    local major = tonumber(string.match(tostring(callHost("__host_client_version") or ""), "^(%d+)%."))
    if major and major >= 1 then return major - 1 end
    return nil
  end
  __SKV_API.currentExpansionLevel = currentExpansionLevel
  if retail then
    -- Retail runs the newest expansion, so every expansion up to it counts.
    __SKV_DefineWhereDocumented("ClassicExpansionAtLeast", function(expansionLevel)
      local level = tonumber(expansionLevel)
      -- A missing LE_EXPANSION_ constant of the emulation gets an answer, not a load error.
      if level == nil then
        callHost("__host_unimplemented_api_warn", "ClassicExpansionAtLeast", __SKV_CallerLocation("Console:1"),
          tostring(expansionLevel), "false (the expansion level isn't a number)")
        return false
      end
      local current = currentExpansionLevel()
      if current ~= nil then return level <= current end
      callHost("__host_unimplemented_api_warn", "ClassicExpansionAtLeast", __SKV_CallerLocation("Console:1"),
        tostring(level), "true (no client version says which expansion is the newest)")
      return true
    end)
  end

  local target = callHost("__host_client_target")
  if type(target) == "string" then
    local testBuild = target == "ptr" or target == "xptr" or target == "beta"
    __SKV_DefineFunction("IsTestBuild", function() return testBuild end)
    -- Today's client says the same of itself through this name too.
    __SKV_DefineFunction("IsPublicTestClient", function() return testBuild end)
  end

  __SKV_API.defineAnswers({
    { { "C_GameRules.IsPlunderstorm", "C_GameRules.IsWoWHack" }, "false" },
    { { "IsMacClient", "C_UI.ShouldUIParentAvoidNotch", "InClickBindingMode" }, "false" },

    -- Account and services.
    { { "IsTrialAccount", "IsVeteranTrialAccount", "IsRestrictedAccount", "PlayerIsTimerunning",
        "IsCharacterNewlyBoosted", "C_PlayerInfo.IsPlayerNPERestricted", "C_PlayerInfo.IsTradingPostAvailable",
        "C_PlayerInfo.IsTravelersLogAvailable", "C_PlayerInfo.IsTutorialsTabAvailable" }, "false" },
    { "GetExpansionTrialInfo", "false, nil" },
    { { "NoPlayTime", "PartialPlayTime" }, "nil" },
    { "C_PlayerMentorship.GetMentorshipStatus",
      function() return __SKV_EnumValue("PlayerMentorshipStatus", "None", 0) end },
    { { "C_StorePublic.IsEnabled", "C_CatalogShop.IsShop2Enabled", "C_CatalogShop.HasNewProducts",
        "C_Housing.IsHousingServiceEnabled", "C_Discord.IsEnabled", "C_Discord.IsUserOAuthed",
        "C_PhotoSharing.IsEnabled", "C_RecruitAFriend.IsSystemEnabled", "C_RecruitAFriend.IsRecruitingEnabled",
        "C_EventScheduler.CanShowEvents", "C_ExternalEventURL.HasURL", "C_SplashScreen.CanViewSplashScreen" },
      "false" },
    { "C_CatalogShop.GetAvailableCategoryIDs", "{}" },
    { "C_CatalogShop.OpenCatalogShopInteractionFromShop", "\"\"" },
    { "C_Discord.GetGuildLinkStatus", "false, \"\", \"\"" },
    { "C_RecruitAFriend.GetRAFInfo", "{ versions = {}, recruits = {}, claimInProgress = false }" },
    { { "C_StorePublic.EventStoreUISetShown", "C_CatalogShop.CloseCatalogShopInteraction",
        "C_PerksProgram.RequestPendingChestRewards", "C_Discord.UpdateDiscordServers",
        "C_Discord.UpdateGuildLobby" }, "" },
    { "C_AdventureJournal.CanBeShown", "true" },

    -- Name plates: no unit is placed, so none has a plate. The documented
    -- default, an empty table, would pass for the player's own plate.
    { "C_NamePlate.GetNamePlateForUnit", "nil" },
    { "C_NamePlate.GetNamePlates", "{}" },
    { "UnitNameplateShowsWidgetsOnly", "false" },
    { "C_NamePlateManager.SetNamePlateSimplified", "" },
    { "C_NamePlateManager.IsNamePlateUnitBehindCamera", "false" },

    -- Pet battles: none runs; a battle's state only compares with the states.
    { { "C_PetBattles.IsInBattle", "C_PetBattles.ShouldShowPetSelect", "C_PetBattles.IsTrapAvailable",
        "C_PetBattles.IsSkipAvailable", "C_PetBattles.CanPetSwapIn" }, "false" },
    { { "C_PetBattles.GetNumPets", "C_PetBattles.GetHealth", "C_PetBattles.GetMaxHealth" }, "0" },
    { { "C_PetBattles.GetBattleState", "C_PetBattles.GetPVPMatchmakingInfo" }, "nil" },
    { "C_PetBattles.GetSelectedAction", "" },

    -- Pings, sounds, macros and settings: nothing plays or runs.
    { "C_Ping.IsPingSystemEnabled", "false" },
    { { "C_PingSecure.CreateFrame", "C_Sound.PlaySound", "C_Macro.SetMacroExecuteLineCallback",
        "C_SettingsUtil.NotifySettingsLoaded" }, "" },

    -- The client's error and log windows: the dev log already holds every error.
    { { "addframetext", "C_Log.LogErrorMessage", "C_Log.LogMessage", "C_Debug.PrintToDebugWindow" }, "" },
    { "C_AzeriteItem.FindActiveAzeriteItem", "nil" },
    { "C_AzeriteItem.IsAzeriteItemAtMaxLevel", "false" },
  })

  __SKV_DefineFunction("PlayerGetTimerunningSeasonID", function()
    if PlayerIsTimerunning() == true then
      __SKV_WORLD.reportAnswer("PlayerGetTimerunningSeasonID", "",
        "nil (the character's season isn't recorded: log in with the companion addon)")
    end
    return nil
  end)

  __SKV_DefineFunction("C_GameRules.IsPersonalResourceDisplayEnabled", function()
    local rules = callHost("__host_recorded_enum", "GameRule")
    local rule = type(rules) == "table" and rules.PersonalResourceDisplayDisabled or nil
    if type(rule) ~= "number" then
      __SKV_WORLD.reportAnswer("C_GameRules.IsPersonalResourceDisplayEnabled", "",
        "false (Enum.GameRule isn't recorded: log in with the companion addon)")
      return false
    end
    return C_GameRules.IsGameRuleActive(rule) == false and C_CVar.GetCVar("nameplateShowSelf") == "1"
  end)

  __SKV_DefineFunction("C_VideoOptions.GetCurrentGameWindowSize", function()
    local width, height = GetPhysicalScreenSize()
    local makeVector = rawget(_G, "CreateVector2D")
    if type(makeVector) == "function" then return makeVector(width, height) end
    return { x = width, y = height }
  end)

  -- Kiosk mode is for demo builds; Blizzard_Kiosk adds its data to this table.
  Kiosk = rawget(_G, "Kiosk") or {}
  Kiosk.IsEnabled = function() return false end

  -- What the plates are told is kept for the world and changes nothing.
  local plateSize
  local plateInsets = {}
  local function numberOrZero(value)
    return type(value) == "number" and value or 0
  end
  __SKV_DefineFunction("C_NamePlate.SetNamePlateSize", function(width, height)
    plateSize = { numberOrZero(width), numberOrZero(height) }
  end)
  __SKV_DefineFunction("C_NamePlate.GetNamePlateSize", function()
    if plateSize then return plateSize[1], plateSize[2] end
    __SKV_WORLD.reportAnswer("C_NamePlate.GetNamePlateSize", "", "0, 0 (never set; the client's default isn't documented)")
    return 0, 0
  end)
  __SKV_DefineFunction("C_NamePlateManager.SetNamePlateHitTestInsets", function(plateType, left, right, top, bottom)
    plateInsets[tostring(plateType)] = { numberOrZero(left), numberOrZero(right), numberOrZero(top), numberOrZero(bottom) }
  end)
  __SKV_DefineFunction("C_NamePlateManager.GetNamePlateHitTestInsets", function(plateType)
    local insets = plateInsets[tostring(plateType)]
    if insets then return insets[1], insets[2], insets[3], insets[4] end
    __SKV_WORLD.reportAnswer("C_NamePlateManager.GetNamePlateHitTestInsets", tostring(plateType),
      "0, 0, 0, 0 (never set; the client's default isn't documented)")
    return 0, 0, 0, 0
  end)

  -- The ping system keeps its callbacks and never calls them.
  local pingCallbacks = {}
  for _, name in ipairs({ "SetPendingPingOffScreenCallback", "SetPingCooldownStartedCallback",
      "SetPingPinFrameAddedCallback", "SetPingPinFrameRemovedCallback", "SetPingPinFrameScreenClampStateUpdatedCallback",
      "SetPingRadialWheelCreatedCallback", "SetSendMacroPingCallback", "SetTogglePingListenerCallback" }) do
    __SKV_DefineFunction("C_PingSecure." .. name, function(callback) pingCallbacks[name] = callback end)
  end

  -- Blizzard's error frame shows an error whenever the scriptErrors CVar is
  -- on; the predicate keeps it hidden unless the developer's setting says so.
  local predicateInstalled = false
  function __SKV_InstallErrorFramePredicate()
    if predicateInstalled then return end
    local setPredicate = rawget(_G, "SetHideErrorFramePredicate")
    if type(setPredicate) ~= "function" then return end
    predicateInstalled = true
    setPredicate(function() return not __host_show_blizzard_error_frame() end)
  end
end
