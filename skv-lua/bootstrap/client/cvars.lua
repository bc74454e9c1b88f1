-- Client UI services: console variables, the client build, engine values
-- the companion recorded, action bars with nothing placed on them, classes
-- and specializations.
do
  local ui = __SKV_CLIENT_UI
  local callHost, warn = ui.callHost, ui.warn

  UISpecialFrames = rawget(_G, "UISpecialFrames") or {}
  NUM_BAG_SLOTS = 4
  NUM_REAGENTBAG_SLOTS = 1
  -- The bank's sizes are the engine's: the documented inventory constants
  -- name these globals as their values.
  BANK_NUM_GENERIC_SLOTS = 28
  NUM_BANKBAG_SLOTS = 7
  NUM_ACCOUNTBANK_SLOTS = 5
  NUM_TOTAL_EQUIPPED_BAG_SLOTS = 5
  LE_PARTY_CATEGORY_HOME = 1
  LE_PARTY_CATEGORY_INSTANCE = 2

  -- Console variables. Names are matched without case: every store is keyed
  -- by the lower-cased name. Registered defaults and temporary values belong
  -- to this Lua state; session values outlive it in the host.
  local registeredDefaults = {}
  local tempValues = {}

  local function keyOf(name) return string.lower(tostring(name)) end
  local function textOf(value)
    if value == true then return "1" elseif value == false then return "0" elseif value == nil then return "" end
    return tostring(value)
  end

  local function defaultOf(name)
    local key = keyOf(name)
    local recorded = callHost("__host_recorded_cvar_default", key)
    if recorded ~= nil then return recorded end
    local carried = __SKV_SURFACE.carriedCVar(key)
    if carried then return carried.default end
    return registeredDefaults[key]
  end

  local function valueOf(name)
    local key = keyOf(name)
    if tempValues[key] ~= nil then return tempValues[key] end
    local session = callHost("__host_session_cvar", key)
    if session ~= nil then return session end
    local imported = callHost("__host_imported_cvar", key)
    if imported ~= nil then return imported end
    return defaultOf(name)
  end

  local cvar = rawget(_G, "C_CVar") or {}
  C_CVar = cvar

  function cvar.GetCVar(name) return valueOf(name) end

  function cvar.GetCVarBool(name)
    local value = valueOf(name)
    if value == nil then return nil end
    return (tonumber(value) or 0) ~= 0
  end

  function cvar.GetCVarDefault(name) return defaultOf(name) end

  function cvar.GetCVarInfo(name)
    local value = valueOf(name)
    if value == nil then return nil end
    local carried = __SKV_SURFACE.carriedCVar(name)
    if carried then
      return value, defaultOf(name) or "", carried.account, carried.character, false, carried.secure, false
    end
    return value, defaultOf(name) or "", false, false, false, false, false
  end

  function cvar.RegisterCVar(name, default)
    local key = keyOf(name)
    if registeredDefaults[key] == nil then registeredDefaults[key] = textOf(default) end
  end

  function cvar.SetCVar(name, value)
    local key = keyOf(name)
    local old = valueOf(name)
    local text = textOf(value)
    callHost("__host_set_session_cvar", key, text)
    if tempValues[key] == nil and old ~= text then __SKV_FireEvent("CVAR_UPDATE", name, text) end
    return true
  end

  function cvar.AreCVarsLoaded() return true end

  local function isPlaceholder(value)
    return type(value) == "table" and getmetatable(value) == "SKV placeholder"
  end

  local function bitsOf(text)
    local bytes = {}
    text = type(text) == "string" and text or ""
    for i = 1, #text do
      local b = string.byte(text, i)
      bytes[i] = (b >= 0x40 and b <= 0x7F) and (b - 0x40) or 0
    end
    return bytes
  end

  local function checkIndex(fnName, index)
    if type(index) ~= "number" then
      error("bad argument #2 to '" .. fnName .. "' (number expected, got " .. tostring(index) .. ")", 4)
    end
  end

  function cvar.GetCVarBitfield(name, index)
    if isPlaceholder(index) then
      warn("C_CVar.GetCVarBitfield", "nil (the flag's bit isn't in the install)", name, index)
      return nil
    end
    checkIndex("GetCVarBitfield", index)
    if index < 1 then return false end
    local bytes = bitsOf(valueOf(name))
    local slot = math.floor((index - 1) / 6) + 1
    local bit = (index - 1) % 6
    local b = bytes[slot] or 0
    return math.floor(b / 2 ^ bit) % 2 == 1
  end

  function cvar.SetCVarBitfield(name, index, on)
    if isPlaceholder(index) then
      warn("C_CVar.SetCVarBitfield", "false (the flag's bit isn't in the install; nothing changed)", name, index, on)
      return false
    end
    checkIndex("SetCVarBitfield", index)
    if index < 1 then return false end
    local bytes = bitsOf(valueOf(name))
    local slot = math.floor((index - 1) / 6) + 1
    for i = #bytes + 1, slot do bytes[i] = 0 end
    local weight = 2 ^ ((index - 1) % 6)
    local set = math.floor(bytes[slot] / weight) % 2 == 1
    if on and not set then bytes[slot] = bytes[slot] + weight
    elseif not on and set then bytes[slot] = bytes[slot] - weight end
    while #bytes > 0 and bytes[#bytes] == 0 do bytes[#bytes] = nil end
    local chars = {}
    for i, b in ipairs(bytes) do chars[i] = string.char(0x40 + b) end
    return cvar.SetCVar(name, table.concat(chars))
  end
  -- checkIndex raises at the caller of the engine's closure over these.
  cvar.GetCVarBitfield = __SKV_BASE.engineFunction(cvar.GetCVarBitfield)
  cvar.SetCVarBitfield = __SKV_BASE.engineFunction(cvar.SetCVarBitfield)

  ui.defineWhereDocumented("C_CVar.SetTempCVar", function(name, value)
    if value == nil then
      warn("C_CVar.SetTempCVar", "nothing (what a temporary CVar without a value means isn't documented)", name, value)
      return
    end
    local before = valueOf(name)
    local text = textOf(value)
    tempValues[keyOf(name)] = text
    if before ~= text then __SKV_FireEvent("CVAR_UPDATE", name, text) end
  end)
  ui.defineWhereDocumented("C_CVar.RemoveTempCVar", function(name)
    local key = keyOf(name)
    local old = tempValues[key]
    if old == nil then return end
    tempValues[key] = nil
    local now = valueOf(name)
    if now ~= old then __SKV_FireEvent("CVAR_UPDATE", name, now) end
  end)

  GetCVar, SetCVar, GetCVarBool = cvar.GetCVar, cvar.SetCVar, cvar.GetCVarBool
  GetCVarDefault, GetCVarInfo, RegisterCVar = cvar.GetCVarDefault, cvar.GetCVarInfo, cvar.RegisterCVar
  GetCVarBitfield, SetCVarBitfield = cvar.GetCVarBitfield, cvar.SetCVarBitfield

  function GetActionBarToggles()
    local flags = tonumber(valueOf("enableMultiActionBars")) or 0
    local out = {}
    for i = 1, 7 do out[i] = math.floor(flags / 2 ^ (i - 1)) % 2 == 1 end
    return unpack(out, 1, 7)
  end

  function SetActionBarToggles(...)
    local sum = 0
    for i = 1, 7 do
      if (select(i, ...)) then sum = sum + 2 ^ (i - 1) end
    end
    cvar.SetCVar("enableMultiActionBars", sum)
  end

  -- Build and recorded engine values: decided once, when this section runs.
  local PLACEHOLDER_REASON = "a placeholder (the install's .build.info doesn't have it; the companion addon records it)"
  -- The game gives these as text, and addons parse them at load (the date's
  -- year, the build flavour), so a placeholder is text of the game's form.
  local PLACEHOLDER_TEXTS = { buildDate = "Oct 22 2024", localizedVersion = "Release", buildInfo = "Release (x64)" }
  local function recordedOrPlaceholder(name)
    local value = callHost("__host_recorded_engine_value", name)
    if value ~= nil then return value end
    return __SKV_TextPlaceholder("GetBuildInfo." .. name, PLACEHOLDER_TEXTS[name], PLACEHOLDER_REASON)
  end
  local version = callHost("__host_client_version")
  local major, minor, patch, build
  if type(version) == "string" then
    major, minor, patch, build = string.match(version, "^(%d+)%.(%d+)%.(%d+)%.(%d+)$")
  end
  if major then
    local interface = tonumber(major) * 10000 + tonumber(minor) * 100 + tonumber(patch)
    function GetBuildInfo()
      return major .. "." .. minor .. "." .. patch, build, recordedOrPlaceholder("buildDate"), interface,
        recordedOrPlaceholder("localizedVersion"), recordedOrPlaceholder("buildInfo")
    end
  else
    -- Without an install addons still read the build at load (a version
    -- check, the interface number against a threshold), so every answer is a
    -- placeholder of the game's kind: text where the game gives text, a
    -- number where it gives a number. They match the placeholder date.
    local answers = { "11.0.5", "57171", PLACEHOLDER_TEXTS.buildDate, 110005, PLACEHOLDER_TEXTS.localizedVersion,
      PLACEHOLDER_TEXTS.buildInfo }
    local shown = {}
    for i, value in ipairs(answers) do shown[i] = type(value) == "string" and string.format("%q", value) or value end
    local answerText = table.concat(shown, ", ") .. ", a placeholder (the build isn't known without a client install)"
    function GetBuildInfo()
      __host_unimplemented_api_warn("GetBuildInfo", __SKV_CallerLocation("Console:1"), "", answerText)
      return unpack(answers, 1, 6)
    end
  end

  local minScale = callHost("__host_recorded_engine_value", "GetMinRenderScale")
  local maxScale = callHost("__host_recorded_engine_value", "GetMaxRenderScale")
  if type(minScale) == "number" and type(maxScale) == "number" then
    function GetMinRenderScale() return minScale end
    function GetMaxRenderScale() return maxScale end
  end

  local apis = callHost("__host_recorded_graphics_apis")
  if type(apis) == "table" then
    local current = callHost("__host_recorded_engine_value", "GetCurrentGraphicsAPI")
    function GetGraphicsAPIs() return unpack(ui.deepCopy(apis)) end
    function GetCurrentGraphicsAPI() return current end
  end

  local locales = callHost("__host_recorded_locales", false)
  if type(locales) == "table" then
    local function localeList(ignoreRestrictions)
      if ignoreRestrictions == true then
        local all = callHost("__host_recorded_locales", true)
        if type(all) == "table" then return all end
      end
      return locales
    end
    function GetAvailableLocaleInfo(ignoreRestrictions) return ui.deepCopy(localeList(ignoreRestrictions)) end
    function GetAvailableLocales(ignoreRestrictions)
      local names = {}
      for i, entry in ipairs(localeList(ignoreRestrictions)) do names[i] = entry.localeName end
      return unpack(names)
    end
  else
    -- Without a recording the client still offers its own text locale, by
    -- the client's number for it.
    local localeIds = { enUS = 0, koKR = 1, frFR = 2, deDE = 3, zhCN = 4, zhTW = 5, esES = 6, esMX = 7, ruRU = 8,
      ptBR = 10, itIT = 11 }
    function GetAvailableLocaleInfo()
      local name = GetLocale()
      return { { localeId = localeIds[name] or 0, localeName = name } }
    end
    function GetAvailableLocales() return GetLocale() end
  end

  local eventUtils = rawget(_G, "C_EventUtils") or {}
  C_EventUtils = eventUtils
  function eventUtils.IsEventValid(event)
    return __SKV_SURFACE.isKnownEvent(event)
  end

  -- Tutorials seen in this Lua state.
  local tutorials = {}
  function IsTutorialFlagged(n) return tutorials[tonumber(n) or n] == true end
  function FlagTutorial(n) tutorials[tonumber(n) or n] = true end
  function ClearTutorials() tutorials = {} end

  ui.defineRows({
    { "CanAutoSetGamePadCursorControl", false },
    { "SetGamePadCursorControl", n = 0 },
    { "HasPetUI", false, false },
    { "GetPetIcon", nil, n = 1 },
    { "RestoreGMChatFrameSession", n = 0 },
    { "GetActionInfo", nil, n = 1 },
    { "GetActionTexture", nil, n = 1 },
    { "GetActionText", nil, n = 1 },
    { "GetActionCount", 0 },
    { "SetActionUIButton", n = 0 },
    { "IsGMClient", false },
    { "SwapToGlobalEnvironment", n = 0 },
    { "C_SpecializationInfo.IsInitialized", true },
  })

  -- Action bars: every slot is empty and no special bar replaces the main one.
  local actionBar = rawget(_G, "C_ActionBar") or {}
  C_ActionBar = actionBar
  local page = 1
  function actionBar.GetActionBarPage() return page end
  function actionBar.SetActionBarPage(index)
    if not ui.isWhole(index) or index < 1 then error("Usage: C_ActionBar.SetActionBarPage(pageIndex)", 3) end
    if index == page then return end
    page = index
    __SKV_FireEvent("ACTIONBAR_PAGE_CHANGED")
  end
  actionBar.SetActionBarPage = __SKV_BASE.engineFunction(actionBar.SetActionBarPage)
  local rows = {
    { "C_ActionBar.GetBonusBarOffset", 0 },
    { "C_ActionBar.GetActionUseCount", 0 },
    { "C_ActionBar.IsUsableAction", false, false },
    { "C_ActionBar.IsActionInRange", nil, n = 1 },
    { "C_ActionBar.GetActionTexture", nil, n = 1 },
    { "C_ActionBar.GetActionText", nil, n = 1 },
    { "C_ActionBar.GetActionDisplayCount", "" },
    { "C_ActionBar.GetActionCooldown", { startTime = 0, duration = 0, isEnabled = false, isActive = false, modRate = 0 } },
    { "C_ActionBar.GetActionCharges", { currentCharges = 0, maxCharges = 0, cooldownStartTime = 0,
      cooldownDuration = 0, chargeModRate = 0, isActive = false } },
    { "C_ActionBar.GetActionLossOfControlCooldownInfo", { startTime = 0, duration = 0, modRate = 0, isActive = false,
      shouldReplaceNormalCooldown = false } },
    { "C_ActionBar.FindSpellActionButtons", {} },
    { "C_ActionBar.FindFlyoutActionButtons", {} },
    { "C_ActionBar.FindPetActionButtons", {} },
    { "C_ActionBar.FindAssistedCombatActionButtons", {} },
    { "C_ActionBar.RegisterActionUIButton", n = 0 },
    { "C_ActionBar.UnregisterActionUIButton", n = 0 },
    { "C_ActionBar.EnableActionRangeCheck", n = 0 },
  }
  for _, name in ipairs({ "HasAction", "IsAttackAction", "IsAutoRepeatAction", "IsConsumableAction", "IsCurrentAction",
    "IsEquippedAction", "IsItemAction", "IsStackableAction", "IsHarmfulAction", "IsHelpfulAction", "UsesActionText",
    "HasRangeRequirements", "IsAssistedCombatAction", "IsInterruptAction", "HasBonusActionBar", "HasExtraActionBar",
    "HasOverrideActionBar", "HasVehicleActionBar", "HasTempShapeshiftActionBar", "IsPossessBarVisible",
    "HasAssistedCombatActionButtons", "HasSpellActionButtons", "HasFlyoutActionButtons", "HasPetActionButtons",
    "IsOnBarOrSpecialBar", "IsAutoCastPetAction", "IsEnabledAutoCastPetAction", "IsEquippedGearOutfitAction" }) do
    rows[#rows + 1] = { "C_ActionBar." .. name, false }
  end
  ui.defineRows(rows)

  -- The client still has most of the action-bar set as globals, and Blizzard's
  -- action buttons and bar addons call those. A global answers what its
  -- C_ActionBar namesake answers at call time; where that one gives a table,
  -- the global gives the fields as values, in the client's order.
  local sameAnswer = { "HasAction", "IsAttackAction", "IsAutoRepeatAction", "IsConsumableAction", "IsCurrentAction",
    "IsEquippedAction", "IsItemAction", "IsStackableAction", "IsUsableAction", "IsActionInRange", "GetActionBarPage",
    "GetBonusBarOffset", "HasBonusActionBar", "HasExtraActionBar", "HasOverrideActionBar",
    "HasVehicleActionBar", "HasTempShapeshiftActionBar", "IsPossessBarVisible" }
  for _, name in ipairs(sameAnswer) do
    if rawget(_G, name) == nil then
      rawset(_G, name, function(...) return C_ActionBar[name](...) end)
    end
  end
  -- The pages of the special bars are engine constants that secure action
  -- buttons compute their actions from: (page - 1) * 12 + the button's ID.
  -- They are plain globals; clients that also have them in C_ActionBar
  -- answer the same there (a recording of the client's answer wins). A bonus
  -- bar's page follows the six pages of the main bar.
  local barPages = {
    { "GetMultiCastBarIndex", function() return 12 end },
    { "GetVehicleBarIndex", function() return 16 end },
    { "GetTempShapeshiftBarIndex", function() return 17 end },
    { "GetOverrideBarIndex", function() return 18 end },
    { "GetExtraBarIndex", function() return 19 end },
    { "GetBonusBarIndex", function() return 6 + (tonumber(actionBar.GetBonusBarOffset()) or 0) end },
  }
  for _, page in ipairs(barPages) do
    local name, fn = page[1], page[2]
    if rawget(_G, name) == nil then rawset(_G, name, fn) end
    ui.defineWhereDocumented("C_ActionBar." .. name, fn)
  end
  local fieldAnswers = {
    GetActionCooldown = { "GetActionCooldown", "startTime", "duration", "isEnabled", "modRate" },
    GetActionCharges = { "GetActionCharges", "currentCharges", "maxCharges", "cooldownStartTime", "cooldownDuration",
      "chargeModRate" },
    GetActionLossOfControlCooldown = { "GetActionLossOfControlCooldownInfo", "startTime", "duration", "modRate" },
  }
  for global, fields in pairs(fieldAnswers) do
    if rawget(_G, global) == nil then
      rawset(_G, global, function(...)
        local answer = C_ActionBar[fields[1]](...)
        if type(answer) ~= "table" then return end
        local values = {}
        for i = 2, #fields do values[i - 1] = answer[fields[i]] end
        return unpack(values, 1, #fields - 1)
      end)
    end
  end
  function ActionHasRange(slot) return C_ActionBar.HasRangeRequirements(slot) end
  function ChangeActionBarPage(page) return C_ActionBar.SetActionBarPage(page) end

  -- Classes from the install's table.
  local function classRows()
    local list = callHost("__host_classes")
    return type(list) == "table" and list or {}
  end
  local function classById(id)
    id = tonumber(id)
    for _, row in ipairs(classRows()) do
      if row[1] == id then return row end
    end
    return nil
  end
  local function classByFile(file)
    for _, row in ipairs(classRows()) do
      if row[2] == file then return row end
    end
    return nil
  end

  function GetNumClasses()
    local highest = 0
    for _, row in ipairs(classRows()) do
      if type(row[1]) == "number" and row[1] > highest then highest = row[1] end
    end
    return highest
  end
  function GetClassInfo(id)
    local row = classById(id)
    if not row then return end
    return row[3], row[2], row[1]
  end
  local creatureInfo = rawget(_G, "C_CreatureInfo") or {}
  C_CreatureInfo = creatureInfo
  function creatureInfo.GetClassInfo(id)
    local row = classById(id)
    if not row then return end
    return { className = row[3], classFile = row[2], classID = row[1] }
  end
  function LocalizedClassList(female)
    local list = {}
    for _, row in ipairs(classRows()) do
      local name = female and row[4] or row[5]
      if name == nil or name == "" then name = row[3] end
      list[row[2]] = name
    end
    return list
  end

  -- Specializations: the install's rows and the companion's recording of
  -- which of them each class lists.
  local ROLE_NAMES = { [0] = "TANK", [1] = "HEALER", [2] = "DAMAGER" }
  local function specRow(id)
    local row = callHost("__host_specialization", tonumber(id) or id)
    return type(row) == "table" and row or nil
  end
  local function recordedSpecs(classID)
    local list = callHost("__host_recorded_class_specs", tonumber(classID) or classID)
    return type(list) == "table" and list or nil
  end
  local function femaleName(row, sex)
    if sex == 3 and type(row.nameFemale) == "string" and row.nameFemale ~= "" then return row.nameFemale end
    return row.name
  end
  local function mastery(row, i)
    return type(row.masterySpells) == "table" and row.masterySpells[i] or nil
  end
  local function infoResult(row, entry, sex)
    return row.id, femaleName(row, sex), row.description, row.icon, ROLE_NAMES[row.role],
      entry ~= nil and entry.recommended == true, entry ~= nil and entry.allowedForBoost == true,
      mastery(row, 1), mastery(row, 2)
  end
  local function playerClassID()
    local file = select(2, UnitClass("player"))
    local row = file and classByFile(file)
    return row and row[1]
  end

  local specInfo = rawget(_G, "C_SpecializationInfo") or {}
  C_SpecializationInfo = specInfo

  function specInfo.GetNumSpecializationsForClassID(classID)
    if not classById(classID) then return 0 end
    local list = recordedSpecs(classID)
    if not list then
      warn("C_SpecializationInfo.GetNumSpecializationsForClassID", "0 (which specializations a class lists comes from the companion addon's recording)", classID)
      return 0
    end
    return #list
  end
  GetNumSpecializationsForClassID = specInfo.GetNumSpecializationsForClassID

  function GetSpecializationInfoForClassID(classID, index, gender)
    local list = recordedSpecs(classID)
    if not list then
      if classById(classID) then
        warn("GetSpecializationInfoForClassID", "nothing (which specializations a class lists comes from the companion addon's recording)",
          classID, index, gender)
      end
      return
    end
    local entry = list[tonumber(index) or 0]
    local row = entry and specRow(entry.id)
    if not row then return end
    return infoResult(row, entry, gender)
  end

  local function recordedEntryFor(row)
    local list = recordedSpecs(row.classID)
    for _, entry in ipairs(list or {}) do
      if entry.id == row.id then return entry end
    end
    return nil
  end

  function GetSpecializationInfoForSpecID(specID, gender)
    local row = specRow(specID)
    if not row then return end
    local entry = recordedEntryFor(row)
    if not entry then
      warn("GetSpecializationInfoForSpecID", "the install's specialization, not recommended or allowed for a boost (those come from the companion addon's recording)",
        specID, gender)
    end
    return infoResult(row, entry, gender)
  end

  function GetSpecializationNameForSpecID(specID, gender)
    local row = specRow(specID)
    if not row then return nil end
    return femaleName(row, gender)
  end

  function specInfo.GetClassIDFromSpecID(specID)
    local row = specRow(specID)
    if not row or row.classID == 0 then return end
    return row.classID
  end

  function GetSpecializationInfoByID(specID, gender)
    local row = specRow(specID)
    if not row then return end
    local class = classById(row.classID)
    local className = class and class[3]
    if class and gender == 3 and class[4] ~= nil and class[4] ~= "" then className = class[4] end
    return row.id, femaleName(row, gender), row.description, row.icon, ROLE_NAMES[row.role], class and class[2],
      className
  end

  function GetSpecializationRoleByID(specID)
    local row = specRow(specID)
    return row and ROLE_NAMES[row.role] or nil
  end
  function GetSpecializationRoleEnumByID(specID)
    local row = specRow(specID)
    return row and row.role or nil
  end

  local function playerSpecs()
    local classID = playerClassID()
    return classID and recordedSpecs(classID)
  end
  function GetNumSpecializations(isInspect, isPet)
    if isInspect or isPet then return 0 end
    local list = playerSpecs()
    return list and #list or 0
  end
  local function playerSpecRow(index, isInspect, isPet)
    if isInspect or isPet then return nil end
    local list = playerSpecs()
    local entry = list and list[tonumber(index) or 0]
    return entry and specRow(entry.id)
  end
  function GetSpecializationRole(index, isInspect, isPet)
    local row = playerSpecRow(index, isInspect, isPet)
    return row and ROLE_NAMES[row.role] or nil
  end
  function GetSpecializationRoleEnum(index, isInspect, isPet)
    local row = playerSpecRow(index, isInspect, isPet)
    return row and row.role or nil
  end

  local function rolesOf(list)
    local tank, healer, damager = false, false, false
    for _, entry in ipairs(list or {}) do
      local row = specRow(entry.id)
      local role = row and ROLE_NAMES[row.role]
      if role == "TANK" then tank = true elseif role == "HEALER" then healer = true elseif role == "DAMAGER" then damager = true end
    end
    return tank, healer, damager
  end
  local lfgList = rawget(_G, "C_LFGList") or {}
  C_LFGList = lfgList
  function lfgList.GetAvailableRoles() return rolesOf(playerSpecs()) end

  function UnitGetAvailableRoles(unit)
    local file = select(2, UnitClass(unit))
    local class = file and classByFile(file)
    local list = class and recordedSpecs(class[1])
    if not list then
      warn("UnitGetAvailableRoles", "false, false, false (the companion addon records the class's specializations)", unit)
      return false, false, false
    end
    return rolesOf(list)
  end

  function GetMerchantFilter()
    local filter = rawget(_G, "__SKV_MERCHANT_FILTER")
    if type(filter) ~= "number" then
      warn("GetMerchantFilter", "nothing (the companion addon records the merchant filter)")
      return
    end
    return filter
  end
  function SetMerchantFilter(filter)
    __SKV_MERCHANT_FILTER = tonumber(filter)
  end

  -- The player's (or a recorded class's) specialization at an index. 12.0
  -- brought it into C_SpecializationInfo, so it exists only where the
  -- mounted client documents it, and without an install, for today's
  -- client; a default is called the documentation's only where it is.
  local api = "C_SpecializationInfo.GetSpecializationInfo"
  local function getSpecializationInfo(index, isInspect, isPet, inspectTarget, sex, groupIndex, classID)
    local args = { index, isInspect, isPet, inspectTarget, sex, groupIndex, classID }
    local none = callHost("__host_doc_defaults", api) ~= nil and "the docs' default"
      or "no specialization (0, nil, nil, nil, nil, nil, 0, nil, 0, true)"
    local list
    if classID ~= nil and not isInspect and not isPet then
      list = recordedSpecs(classID)
      if not list then
        warn(api, none .. " (the companion addon records the class's specializations)", unpack(args, 1, 7))
      end
    else
      if isInspect or isPet then
        warn(api, "nothing (SKV has no inspected unit or pet)", unpack(args, 1, 7))
        return
      end
      list = playerSpecs()
      if not list then
        warn(api, none .. " (the companion addon records the class's specializations)", unpack(args, 1, 7))
      end
    end
    local entry = list and list[tonumber(index) or 0]
    local row = entry and specRow(entry.id)
    if not row then
      if list then warn(api, none .. " (the recording lists no specialization there)", unpack(args, 1, 7)) end
      return 0, nil, nil, nil, nil, nil, 0, nil, 0, true
    end
    return row.id, femaleName(row, sex), row.description, row.icon, ROLE_NAMES[row.role], entry.primaryStat, 0,
      entry.background, 0, true
  end
  ui.defineWhereDocumented(api, getSpecializationInfo)
end
