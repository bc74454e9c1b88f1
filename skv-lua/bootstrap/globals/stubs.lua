-- Section 13, first part: documented auto-stubs. Every documented function the
-- bootstrap does not write answers its documented defaults and reports each
-- call with the addon line that made it.
do
  local function defaultsList(names, ...)
    local values = { ... }
    for _, name in ipairs(names) do __SKV_DOC_DEFAULTS[name] = values end
  end
  -- Functions the client has but the documentation leaves out, and answers
  -- that Blizzard's UI needs to differ from the documentation's.
  __SKV_DOC_DEFAULTS = {}
  defaultsList({ "HasAttachedGlyph", "GetTrainerServiceTypeFilter", "SetSendMailMoney", "IsChatChannelRaid",
    "IsDisplayChannelModerator", "GetAchievementComparisonInfo", "GetTutorialsEnabled", "IsSpellKnown",
    "IsSpellKnownOrOverridesKnown" }, "false")
  defaultsList({ "EJ_IsSearchFinished" }, "true")
  defaultsList({ "C_Garrison.GetAllEncounterThreats", "C_Garrison.GetBuildingSizes", "C_Garrison.GetBuildingsForSize",
    "C_Garrison.GetFollowerXPTable", "C_Garrison.GetFollowerQualityTable", "C_Garrison.GetRecruiterAbilityCategories",
    "C_Garrison.GetAutoCombatDamageClassValues", "C_Garrison.GetFollowerAbilityCountersForMechanicTypes" }, "{}")
  defaultsList({ "C_PetJournal.GetNumPetsNeedingFanfare", "GetGuildCharterCost", "GetGuildBankTabCost",
    "GetTabardCreationCost", "GetSendMailPrice", "C_ToyBox.GetNumFilteredToys", "C_ToyBox.GetNumTotalDisplayedToys",
    "C_ToyBox.GetNumLearnedDisplayedToys", "C_Heirloom.GetNumDisplayedHeirlooms", "EJ_GetInvTypeSortOrder",
    "EJ_GetSearchSize", "EJ_GetNumSearchResults", "EJ_GetSearchProgress", "GetCurrentArenaSeason",
    "GetComparisonAchievementPoints", "GetGuildAchievementNumMembers", "GetAchievementSearchProgress",
    "GetAchievementSearchSize", "GetNumFilteredAchievements", "GetNumSpecGroups", "GetCombatRating",
    "GetCombatRatingBonus", "GetCombatRatingBonusForCombatRatingValue", "GetSpellBonusDamage" }, "0")
  defaultsList({ "C_PetJournal.GetNumPets", "GetComparisonCategoryNumAchievements" }, "0", "0")
  defaultsList({ "GetStatistic", "GetComparisonStatistic" }, "\"0\"")
  defaultsList({ "C_MountJournal.GetMountInfoByID" }, "\"\"", "0", "0", "false")
  defaultsList({ "C_PerksActivities.GetPerksActivitiesInfo" },
    "{ activePerksMonth = 0, displayMonthName = \"\", secondsRemaining = 0, activities = {}, thresholds = {} }")
  defaultsList({ "C_PerksActivities.GetAllPerksActivityTags" }, "{ tagName = \"\" }")
  defaultsList({ "C_PerksActivities.GetPerksActivitiesPendingCompletion" }, "{ pendingIDs = {} }")
  defaultsList({ "C_GuildInfo.GetGuildNewsInfo" }, "{ isSticky = false, newsType = 0 }")
  defaultsList({ "AcceptQuest", "AcknowledgeAutoAcceptQuest", "CompleteQuest", "GetQuestReward",
    "QuestChooseRewardError", "SelectActiveQuest", "SelectAvailableQuest", "BuyMerchantItem", "BuybackItem",
    "PickupMerchantItem", "RepairAllItems", "ShowRepairCursor", "HideRepairCursor", "ShowBuybackSellCursor",
    "CancelTradeAccept", "ClickTradeButton", "ClickTargetTradeButton", "SignPetition", "BuyGuildCharter",
    "AcceptSpellConfirmationPrompt", "DeclineSpellConfirmationPrompt", "DoMasterLootRoll", "GiveMasterLoot",
    "LootMoneyNotify", "ItemTextNextPage", "ItemTextPrevPage", "TakeTaxiNode", "BuyTrainerService",
    "SelectTrainerService", "SetTrainerServiceTypeFilter", "AutoStoreGuildBankItem", "DepositGuildBankMoney",
    "PickupGuildBankItem", "SetGuildBankTabInfo", "SetGuildBankText", "SplitGuildBankItem",
    "ClickSendMailItemButton", "SetSendMailCOD", "SendMail", "TakeInboxItem", "TakeInboxMoney", "TakeInboxTextItem",
    "AutoLootMailItem", "ReturnInboxItem", "DeleteInboxItem", "JoinPermanentChannel", "LeaveChannelByName",
    "SetSelectedDisplayChannel", "EJ_SetSearch", "EJ_ClearSearch", "EJ_GetSearchResult", "EJ_GetContentTuningID",
    "SetAchievementComparisonUnit", "ClearAchievementComparisonUnit", "GetAchievementGuildRep",
    "GetGuildAchievementMembers", "GetGuildAchievementMemberInfo", "SetAchievementSearchString",
    "GetFilteredAchievementID", "C_ModifiedInstance.GetModifiedInstanceInfoFromMapID", "GetItemLevelColor",
    "GetPvpTalentInfoByID", "ResetSetMerchantFilter", "AcceptTrade", "OfferPetition", "TurnInGuildCharter",
    "VehicleAimUpStart", "VehicleAimUpStop", "VehicleAimDownStart", "VehicleAimDownStop" })

  local docDefaults = __SKV_DOC_DEFAULTS

  __SKV_BLIZZARD_GLOBALS = rawget(_G, "__SKV_BLIZZARD_GLOBALS") or {}
  -- No pet is simulated.
  __SKV_BLIZZARD_GLOBALS.GetPetExperience = function() return 0, 0 end

  local callHost = __SKV_BASE.callHost
  local function authoritative()
    return callHost("__host_docs_authoritative") == true
  end

  -- A stub can run thousands of times in a load: each answer text compiles once.
  local compiled = {}
  local function compile(text)
    local fn = compiled[text]
    if fn == nil then
      fn = loadstring("return " .. text, "=SKV_StubAnswer") or false
      compiled[text] = fn
    end
    return fn
  end

  -- Tables such as data providers are only skimmed for the warning.
  local function argumentText(value)
    if type(value) ~= "table" or type(rawget(value, "_dagId")) == "string" then return __SKV_FormatValue(value) end
    local parts = {}
    for k, v in pairs(value) do
      if #parts == 4 then
        parts[#parts + 1] = "..."
        break
      end
      parts[#parts + 1] = tostring(k) .. " = " .. (type(v) == "table" and "{...}" or __SKV_FormatValue(v))
    end
    return "{ " .. table.concat(parts, ", ") .. " }"
  end
  local function argumentsText(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = argumentText((select(i, ...))) end
    return table.concat(parts, ", ")
  end

  local function override(key)
    local overrides = __SKV_WORLD_STATE and __SKV_WORLD_STATE.apiOverrides
    if type(overrides) ~= "table" then return nil end
    local text = overrides[key]
    if text == nil then return nil end
    return tostring(text)
  end

  local carriedAnswer = __SKV_SURFACE.carriedAnswer
  local emptyTooltipData = __SKV_WORLD.emptyTooltipData
  local function defaultsFor(namespace, name)
    local full = namespace and (namespace .. "." .. name) or name
    local defaults = docDefaults[full]
    if defaults then return defaults end
    if namespace then
      defaults = callHost("__host_doc_defaults", full)
    else
      defaults = callHost("__host_doc_global_defaults", name)
    end
    -- Every tooltip getter answers tooltip data, a structure the
    -- documentation names without defining it: its lines, never a bare table.
    if namespace == "C_TooltipInfo" and (defaults ~= nil or __SKV_SURFACE.carriedFunction(full)) then
      return { emptyTooltipData(name) }
    end
    if defaults ~= nil then return defaults end
    return carriedAnswer(full)
  end

  local function answer(full, caller, args, defaults)
    local userText = override(full)
    if userText then
      __host_unimplemented_api_warn(full, caller, args, userText .. " (User Override)")
      local fn = compile(userText)
      if fn then return fn() end
      return userText
    end
    if type(defaults) == "table" then
      local joined = table.concat(defaults, ", ")
      __host_unimplemented_api_warn(full, caller, args, "(" .. joined .. ")")
      local fn = compile(joined)
      if fn then return fn() end
    end
    __host_unimplemented_api_warn(full, caller, args, "nil")
    return nil
  end

  local function makeStub(namespace, name)
    local full = namespace and (namespace .. "." .. name) or name
    local stub
    stub = function(...)
      -- Taken here, before any tail call, so the walk starts at the caller.
      local caller = __SKV_CallerLocation("Console:1", __SKV_StubLookupSite(stub))
      return answer(full, caller, argumentsText(...), defaultsFor(namespace, name))
    end
    return stub
  end
  __SKV_MakeAutoStub = makeStub

  local widgetStubs = {}
  function __SKV_MakeWidgetStub(typeName, method, defaults)
    local key = tostring(typeName) .. ":" .. tostring(method)
    local stub
    stub = function(self, ...)
      local caller = __SKV_CallerLocation("Console:1", __SKV_StubLookupSite(stub))
      local args = argumentsText(...)
      local userText = override(key)
      if userText then
        __host_unimplemented_api_warn(key, caller, args, userText .. " (User Override)")
        local fn = compile(userText)
        if fn then return fn() end
        return
      end
      local joined = table.concat(defaults or {}, ", ")
      __host_unimplemented_api_warn(key, caller, args, "(" .. joined .. ")")
      local fn = compile(joined)
      if fn then return fn() end
    end
    return stub
  end

  local function hasNamespaceDefaults(full)
    return docDefaults[full] ~= nil or callHost("__host_doc_defaults", full) ~= nil
  end

  -- With authoritative documentation a function exists when it or the
  -- carried lists name it. Without it every name is a stub: the carried lists
  -- are an older client's, and a name they lack may be a newer client's.
  local carriedFunction = __SKV_SURFACE.carriedFunction
  namespaceIndex = function(namespace, documentedOnly)
    local stubs, blizzardStubs = {}, {}
    return function(_, key)
      if type(key) ~= "string" then return nil end
      local stub = stubs[key]
      if not stub then
        local full = namespace .. "." .. key
        if (documentedOnly or authoritative()) and not carriedFunction(full)
            and not hasNamespaceDefaults(full) then
          if not __SKV_CalledFromBlizzard() then return nil end
          stub = blizzardStubs[key]
          if not stub then
            stub = makeStub(namespace, key)
            blizzardStubs[key] = stub
          end
        else
          stub = makeStub(namespace, key)
          stubs[key] = stub
        end
      end
      __SKV_NoteStubLookup(stub)
      return stub
    end
  end

  local blizzardOnly = {}
  function __SKV_BlizzardOnlyNamespace(name)
    local ns = blizzardOnly[name]
    if not ns then
      ns = setmetatable({}, { __index = namespaceIndex(name, true) })
      blizzardOnly[name] = ns
    end
    return ns
  end

  -- Answers that exist only where the mounted client documents them.
  local whereDocumented = {}
  local function isDocumented(entry, documentsDecide)
    if not documentsDecide then return true end
    if entry.namespace then
      local full = entry.namespace .. "." .. entry.name
      return callHost("__host_doc_defaults", full) ~= nil or __SKV_SURFACE.carriedFunction(full) == true
    end
    return callHost("__host_doc_global_defaults", entry.name) ~= nil or __SKV_SURFACE.carriedFunction(entry.name) == true
  end
  -- Only this registry's own functions are put in or taken out: a value the
  -- addon set, or a recorded answer wrapped around one, stays as it is when
  -- the documentation is applied again.
  function __SKV_ApplyWhereDocumented()
    -- Asked once a pass, not once an entry: nothing a pass runs changes it.
    local documentsDecide = authoritative()
    for i = 1, #whereDocumented do
      local entry = whereDocumented[i]
      -- Without the documentation to decide, every entry is documented.
      local documented = not documentsDecide or isDocumented(entry, true)
      local namespace = entry.namespace
      if namespace then
        local ns = rawget(_G, namespace)
        if documented then
          if type(ns) ~= "table" then
            ns = {}
            rawset(_G, namespace, ns)
          end
          local name = entry.name
          if rawget(ns, name) == nil then rawset(ns, name, entry.fn) end
        elseif type(ns) == "table" and rawget(ns, entry.name) == entry.fn then
          rawset(ns, entry.name, nil)
          if entry.madeNamespace and next(ns) == nil then rawset(_G, namespace, nil) end
        end
      else
        local current = rawget(_G, entry.name)
        if documented and current == nil then
          rawset(_G, entry.name, entry.fn)
        elseif not documented and current == entry.fn then
          rawset(_G, entry.name, nil)
        end
      end
    end
  end
  -- Namespaces this registry made: every later entry of one may remove it
  -- again, so the namespace goes when its last documented function does.
  local madeNamespaces = {}
  local function registerWhereDocumented(fullName, fn)
    local namespace, name = splitFullName(tostring(fullName))
    if not namespace then name = tostring(fullName) end
    local made = namespace ~= nil and (rawget(_G, namespace) == nil or madeNamespaces[namespace] == true)
    if made then madeNamespaces[namespace] = true end
    whereDocumented[#whereDocumented + 1] = {
      namespace = namespace,
      name = name,
      fn = fn,
      madeNamespace = made,
    }
  end
  function __SKV_DefineWhereDocumented(fullName, fn)
    registerWhereDocumented(fullName, fn)
    __SKV_ApplyWhereDocumented()
  end
  -- Earlier sections queue their documented-only definitions until now; the
  -- queue is registered whole and applied in one pass (a namespace one of its
  -- entries makes is marked as made for the later ones all the same).
  for _, pending in ipairs(rawget(_G, "__SKV_PENDING_WHERE_DOCUMENTED") or {}) do
    registerWhereDocumented(pending[1], pending[2])
  end
  __SKV_PENDING_WHERE_DOCUMENTED = nil
  __SKV_ApplyWhereDocumented()

  function __SKV_ApplyDocumentedStubs()
    if __SKV_ResetGlobalStubMisses then __SKV_ResetGlobalStubMisses() end
    __SKV_ApplyWhereDocumented()
    if applyDocumentedEnums then applyDocumentedEnums() end
    if applyDocumentedConstants then applyDocumentedConstants() end
    local resetWidgetStubs = rawget(_G, "__SKV_ResetWidgetStubCache")
    if resetWidgetStubs then resetWidgetStubs() end
    for _, name in ipairs(callHost("__host_doc_namespaces") or {}) do
      local ns = rawget(_G, name)
      if name ~= "C_SKV" and type(ns) == "table" and getmetatable(ns) == nil then
        setmetatable(ns, { __index = namespaceIndex(name, true) })
      end
    end
    -- Every global is walked, by the host: the client namespaces ("C_…",
    -- C_SKV aside) whose tables have no metatable yet.
    for _, name in ipairs(__host_bare_client_namespaces()) do
      setmetatable(rawget(_G, name), { __index = namespaceIndex(name, false) })
    end
  end

  -- List roles.
  __SKV_LFG_LIST_ROLES = nil
  function __SKV_CopyListRoles(roles)
    return { tank = roles.tank, healer = roles.healer, dps = roles.dps }
  end
  local function getRoles(apiName)
    return function()
      local roles = rawget(_G, "__SKV_LFG_LIST_ROLES")
      if roles then return __SKV_CopyListRoles(roles) end
      __host_unimplemented_api_warn(apiName, __SKV_CallerLocation("Console:1"), "",
        "no roles (the character's aren't recorded)")
      return { tank = false, healer = false, dps = false }
    end
  end
  -- Registered together and applied in one pass, as one pass for each
  -- applied every entry again.
  registerWhereDocumented("C_LFGListRoles.GetRoles", getRoles("C_LFGListRoles.GetRoles"))
  registerWhereDocumented("C_LFGListRoles.GetSavedRoles", getRoles("C_LFGListRoles.GetSavedRoles"))
  registerWhereDocumented("C_LFGListRoles.SetRoles", function(roles, limitToClassRoles)
    if type(roles) ~= "table" then error("Usage: C_LFGListRoles.SetRoles(roles [, limitToClassRoles])", 2) end
    local result = { tank = roles.tank == true, healer = roles.healer == true, dps = roles.dps == true }
    if limitToClassRoles then
      local lfgList = rawget(_G, "C_LFGList")
      local available = lfgList and rawget(lfgList, "GetAvailableRoles")
      local tank, healer, dps = false, false, false
      if available then tank, healer, dps = available() end
      result.tank, result.healer, result.dps = result.tank and tank == true, result.healer and healer == true,
        result.dps and dps == true
    end
    __SKV_LFG_LIST_ROLES = result
    __SKV_FireEvent("LFG_LIST_ROLE_UPDATE")
    return true
  end)
  __SKV_ApplyWhereDocumented()
end
