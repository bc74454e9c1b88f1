-- Client UI services: the screen, modifier keys and modified clicks, the
-- macro-option parser, and answers about units, roster, guild, Battle.net
-- and the loot window beyond the simulated world.
do
  local ui = __SKV_CLIENT_UI
  local callHost, warn = ui.callHost, ui.warn

  -- The game's own functions are looked up the same way as the host's.
  local callGlobal = callHost
  local function callIn(namespace, name, ...)
    local ns = rawget(_G, namespace)
    local fn = type(ns) == "table" and ns[name] or nil
    if type(fn) ~= "function" then return nil end
    return fn(...)
  end

  function GetScreenWidth() return (callHost("__host_display")) end
  function GetScreenHeight() return (select(2, callHost("__host_display"))) end
  function GetPhysicalScreenSize()
    local _, _, _, width, height = callHost("__host_display")
    return width, height
  end
  -- A display of height 0 counts as one pixel high, as the layout does.
  function GetDefaultScale()
    local _, height = GetPhysicalScreenSize()
    height = tonumber(height) or 0
    if height <= 0 then height = 1 end
    return 768 / height
  end

  local consoleHeight
  function ConsoleSetFontHeight(height) consoleHeight = height end
  function ConsoleGetFontHeight()
    if consoleHeight == nil then
      warn("ConsoleGetFontHeight", "0 (the console's font height is the engine's)")
      return 0
    end
    return consoleHeight
  end

  -- Modifier keys, all released when the Lua state starts.
  local KEYS = { "LSHIFT", "RSHIFT", "LCTRL", "RCTRL", "LALT", "RALT" }
  local held = {}
  for _, key in ipairs(KEYS) do held[key] = false end

  function __SKV_SetModifiers(...)
    local changed = 0
    for i, key in ipairs(KEYS) do
      local now = (select(i, ...)) and true or false
      if held[key] ~= now then
        held[key] = now
        changed = changed + 1
        __SKV_FireEvent("MODIFIER_STATE_CHANGED", key, now and 1 or 0)
      end
    end
    return changed
  end

  function IsLeftShiftKeyDown() return held.LSHIFT end
  function IsRightShiftKeyDown() return held.RSHIFT end
  function IsLeftControlKeyDown() return held.LCTRL end
  function IsRightControlKeyDown() return held.RCTRL end
  function IsLeftAltKeyDown() return held.LALT end
  function IsRightAltKeyDown() return held.RALT end
  function IsShiftKeyDown() return held.LSHIFT or held.RSHIFT end
  function IsControlKeyDown() return held.LCTRL or held.RCTRL end
  function IsAltKeyDown() return held.LALT or held.RALT end
  function IsModifierKeyDown() return IsShiftKeyDown() or IsControlKeyDown() or IsAltKeyDown() end
  function IsMouseButtonDown() return false end

  -- Modified clicks, filled from the install's bindings on first use.
  local bindings, order
  local function clickBindings()
    if bindings then return bindings, order end
    bindings, order = {}, {}
    local rows = callHost("__host_modified_clicks")
    for _, row in ipairs(type(rows) == "table" and rows or {}) do
      local action, binding = row[1], row[2]
      if type(action) == "string" then
        if bindings[action] == nil then order[#order + 1] = action end
        bindings[action] = binding
      end
    end
    return bindings, order
  end

  local BUTTON_BINDINGS = { LeftButton = "BUTTON1", RightButton = "BUTTON2", MiddleButton = "BUTTON3",
    Button4 = "BUTTON4", Button5 = "BUTTON5" }
  local lastButtonBinding
  function __SKV_NoteClickButton(button)
    if button == nil then return end
    __SKV_LastClickButton = button
    lastButtonBinding = BUTTON_BINDINGS[button] or string.upper(tostring(button))
  end

  function GetModifiedClick(action) return (clickBindings())[action] end
  function SetModifiedClick(action, binding)
    local map, list = clickBindings()
    if map[action] == nil then list[#list + 1] = action end
    map[action] = binding
  end
  function GetNumModifiedClickActions() return #select(2, clickBindings()) end
  function GetModifiedClickAction(index) return (select(2, clickBindings()))[tonumber(index) or 0] end

  local SIDE_KEYS = { LSHIFT = "LSHIFT", RSHIFT = "RSHIFT", LCTRL = "LCTRL", RCTRL = "RCTRL", LALT = "LALT", RALT = "RALT" }
  function IsModifiedClick(action)
    if action == nil then return IsModifierKeyDown() end
    local binding = (clickBindings())[action]
    if type(binding) ~= "string" or binding == "NONE" then return false end
    local want = { SHIFT = false, CTRL = false, ALT = false }
    for part in string.gmatch((string.upper(binding) .. "-"), "([^%-]*)%-") do
      local side, mod = string.match(part, "^([LR]?)(SHIFT)$")
      if not mod then side, mod = string.match(part, "^([LR]?)(CTRL)$") end
      if not mod then side, mod = string.match(part, "^([LR]?)(ALT)$") end
      if mod then
        want[mod] = true
        if side ~= "" and not held[SIDE_KEYS[side .. mod]] then return false end
      elseif string.match(part, "^BUTTON%d+$") then
        if part ~= lastButtonBinding then return false end
      else
        return false
      end
    end
    return want.SHIFT == (IsShiftKeyDown() and true or false) and want.CTRL == (IsControlKeyDown() and true or false)
      and want.ALT == (IsAltKeyDown() and true or false)
  end

  -- The macro-option parser.
  local function trim(s) return (string.gsub(string.gsub(s, "^%s+", ""), "%s+$", "")) end
  local function numberCompare(value, args)
    value = tonumber(value) or 0
    if #args == 0 then return value > 0 end
    for _, a in ipairs(args) do
      if tonumber(a) == value then return true end
    end
    return false
  end
  local MODIFIER_TESTS = {
    shift = IsShiftKeyDown, ctrl = IsControlKeyDown, alt = IsAltKeyDown,
    lshift = IsLeftShiftKeyDown, rshift = IsRightShiftKeyDown, lctrl = IsLeftControlKeyDown,
    rctrl = IsRightControlKeyDown, lalt = IsLeftAltKeyDown, ralt = IsRightAltKeyDown,
  }
  local BUTTON_NUMBERS = { LeftButton = 1, RightButton = 2, MiddleButton = 3, Button4 = 4, Button5 = 5 }
  local function worldState() return rawget(_G, "__SKV_WORLD_STATE") or {} end
  local function truthy(v) return v and true or false end

  local conditions = {}
  conditions.combat = function() return worldState().inCombatLockdown == true end
  conditions.mod = function(_, args)
    if #args == 0 then return truthy(IsModifierKeyDown()) end
    for _, a in ipairs(args) do
      local test = MODIFIER_TESTS[string.lower(a)]
      if test then
        if test() then return true end
      elseif IsModifiedClick(string.upper(a)) then
        return true
      end
    end
    return false
  end
  conditions.modifier = conditions.mod
  conditions.group = function(_, args)
    if #args == 0 then return truthy(callGlobal("IsInGroup")) end
    for _, a in ipairs(args) do
      local word = string.lower(a)
      if word == "raid" and callGlobal("IsInRaid") then return true end
      if word == "party" and callGlobal("IsInGroup") then return true end
    end
    return false
  end
  conditions.exists = function(unit) return truthy(callGlobal("UnitExists", unit)) end
  conditions.dead = function(unit) return truthy(callGlobal("UnitIsDeadOrGhost", unit)) end
  conditions.help = function(unit) return truthy(callGlobal("UnitCanAssist", "player", unit)) end
  conditions.harm = function(unit) return truthy(callGlobal("UnitCanAttack", "player", unit)) end
  conditions.party = function(unit) return truthy(callGlobal("UnitInParty", unit)) end
  conditions.raid = function(unit) return truthy(callGlobal("UnitInRaid", unit)) end
  conditions.unithasvehicleui = function(unit) return truthy(callGlobal("UnitHasVehicleUI", unit)) end
  conditions.pet = function(_, args)
    if not callGlobal("UnitExists", "pet") then return false end
    if #args == 0 then return true end
    local name, family = callGlobal("UnitName", "pet"), callGlobal("UnitCreatureFamily", "pet")
    for _, a in ipairs(args) do
      if a == name or a == family then return true end
    end
    return false
  end
  conditions.actionbar = function(_, args) return numberCompare(callIn("C_ActionBar", "GetActionBarPage"), args) end
  conditions.bar = conditions.actionbar
  conditions.bonusbar = function(_, args) return numberCompare(callIn("C_ActionBar", "GetBonusBarOffset"), args) end
  conditions.stance = function(_, args) return numberCompare(callGlobal("GetShapeshiftForm"), args) end
  conditions.form = conditions.stance
  conditions.spec = function(_, args) return numberCompare(callGlobal("GetSpecialization"), args) end
  conditions.btn = function(_, args)
    if #args == 0 then return true end
    local button = rawget(_G, "__SKV_LastClickButton") or "LeftButton"
    for _, a in ipairs(args) do
      if a == button or tonumber(a) == BUTTON_NUMBERS[button] then return true end
    end
    return false
  end
  conditions.button = conditions.btn
  conditions.channeling = function(_, args)
    local name = callGlobal("UnitChannelInfo", "player")
    if not name then return false end
    if #args == 0 then return true end
    for _, a in ipairs(args) do
      if a == name then return true end
    end
    return false
  end
  conditions.equipped = function(_, args)
    for _, a in ipairs(args) do
      if callGlobal("IsEquippedItemType", a) then return true end
    end
    return false
  end
  conditions.worn = conditions.equipped
  conditions.cursor = function() return callGlobal("GetCursorInfo") ~= nil end
  conditions.vehicleui = function() return truthy(callGlobal("UnitHasVehicleUI", "player")) end
  conditions.overridebar = function() return truthy(callIn("C_ActionBar", "HasOverrideActionBar")) end
  conditions.possessbar = function() return truthy(callIn("C_ActionBar", "IsPossessBarVisible")) end
  conditions.extrabar = function() return truthy(callIn("C_ActionBar", "HasExtraActionBar")) end
  conditions.petbattle = function() return truthy(callIn("C_PetBattles", "IsInBattle")) end
  for condition, fnName in pairs({ stealth = "IsStealthed", mounted = "IsMounted", flying = "IsFlying",
    swimming = "IsSwimming", indoors = "IsIndoors", outdoors = "IsOutdoors", resting = "IsResting",
    flyable = "IsFlyableArea", advflyable = "IsAdvancedFlyableArea", canexitvehicle = "CanExitVehicle" }) do
    conditions[condition] = function() return truthy(callGlobal(fnName)) end
  end

  local warnedConditions = {}
  local function evaluate(part, unit)
    local name, rest = string.match(part, "^(%a+)%s*(.*)$")
    if not name then name, rest = part, "" end
    local args = {}
    local argText = string.match(rest, "^:%s*(.*)$")
    if argText then
      for a in string.gmatch((argText .. "/"), "([^/]*)/") do
        a = trim(a)
        if a ~= "" then args[#args + 1] = a end
      end
    end
    local lower = string.lower(name)
    local test = conditions[lower]
    local negate = false
    if not test and string.sub(lower, 1, 2) == "no" and conditions[string.sub(lower, 3)] then
      test, negate = conditions[string.sub(lower, 3)], true
    end
    if not test then
      if not warnedConditions[lower] then
        warnedConditions[lower] = true
        __host_unimplemented_api_warn("SecureCmdOptionParse", __SKV_CallerLocation("Console:1"),
          "[" .. part .. "]", "false (SKV doesn't simulate the [" .. lower .. "] condition)")
      end
      return false
    end
    local result = test(unit or "target", args) and true or false
    if negate then return not result end
    return result
  end

  local function matchGroup(group)
    local unit
    local tests = {}
    for part in string.gmatch((group .. ","), "([^,]*),") do
      part = trim(part)
      local atUnit = string.match(part, "^@(.+)$")
      local targetUnit = string.match(part, "^[Tt][Aa][Rr][Gg][Ee][Tt]%s*=%s*(.+)$")
      if atUnit or targetUnit then
        unit = trim(atUnit or targetUnit)
      elseif part ~= "" then
        tests[#tests + 1] = part
      end
    end
    for _, part in ipairs(tests) do
      if not evaluate(part, unit) then return false end
    end
    return true, unit
  end

  function SecureCmdOptionParse(options)
    if type(options) ~= "string" then return nil end
    for clause in string.gmatch((options .. ";"), "([^;]*);") do
      clause = trim(clause)
      local hadGroups, matched, unit = false, false, nil
      while string.sub(clause, 1, 1) == "[" do
        local close = string.find(clause, "]", 2, true)
        if not close then break end
        hadGroups = true
        if not matched then
          local ok, groupUnit = matchGroup(string.sub(clause, 2, close - 1))
          if ok then matched, unit = true, groupUnit end
        end
        clause = trim(string.sub(clause, close + 1))
      end
      if matched or not hadGroups then return clause, unit end
    end
    return nil
  end

  -- Units, roster, guild, Battle.net and the loot window.
  function UnitAffectingCombat(unit)
    if type(unit) == "string" and string.lower(unit) == "player" then
      return worldState().inCombatLockdown == true
    end
    return __SKV_MakeAutoStub(nil, "UnitAffectingCombat")(unit)
  end

  function GetUnitName(unit, showServer)
    local name, realm = UnitName(unit)
    if showServer and type(realm) == "string" and realm ~= "" then return name .. "-" .. realm end
    return name
  end

  function UnitFullName(unit)
    local name = UnitName(unit)
    if name == nil then return nil end
    local kind, member = __SKV_UnitKind(unit)
    if kind == "player" then return name, GetNormalizedRealmName() end
    if kind == "member" and type(member) == "table" then return name, member.fullRealm end
    return name, nil
  end

  function GetRaidRosterInfo(index)
    if type(index) ~= "number" or not callGlobal("IsInRaid") then return nil end
    local unit = "raid" .. index
    if not callGlobal("UnitExists", unit) then
      -- A raid of the world's group size has a row at each place up to
      -- GetNumGroupMembers, as the game's roster does; a place no fake
      -- player fills is a member whose data hasn't come (the game's
      -- roster then has no name yet), in its subgroup of five.
      if index < 1 or index ~= math.floor(index) or index > (tonumber(callGlobal("GetNumGroupMembers")) or 0) then
        return nil
      end
      return nil, 0, math.floor((index - 1) / 5) + 1, 0, nil, nil, nil, false, false, nil, false, "NONE"
    end
    local name, realm = UnitName(unit)
    if type(realm) == "string" and realm ~= "" then name = name .. "-" .. realm end
    local className, classFile = UnitClass(unit)
    return name, index == 1 and 2 or 0, math.floor((index - 1) / 5) + 1, UnitLevel(unit), className, classFile, nil,
      truthy(callGlobal("UnitIsConnected", unit)), false, nil, false, "NONE"
  end

  function UnitGetIncomingHeals(unit)
    if not callGlobal("UnitExists", unit) then return nil end
    return 0
  end
  function IsEncounterInProgress() return worldState().encounterInProgress == true end

  ui.defineRows({
    { "C_Glue.IsOnGlueScreen", false },
    { "UnitGetTotalAbsorbs", 0 },
    { "UnitGetTotalHealAbsorbs", 0 },
    { "GetNumGuildMembers", 0, 0, 0 },
    { "GetGuildRosterInfo", nil, n = 1 },
    { "BNGetNumFriends", 0, 0, 0, 0 },
    { "BNGetNumFriendInvites", 0 },
    { "BNGetNumBlocked", 0 },
    { "BNGetSelectedBlock", 0 },
    { "BNGetBlockedInfo", nil, n = 1 },
    { "BNGetFriendIndex", nil, n = 1 },
    { "BNIsBlocked", false },
    { "BNIsFriend", false },
    { "GetSpecialization", nil, n = 1 },
    { "GetSpecializationInfo", nil, n = 1 },
    { "GetLootSpecialization", 0 },
    { "GetNumLootItems", 0 },
    { "GetLootSlotType", 0 },
    { "GetLootSlotInfo", nil, n = 1 },
    { "GetLootSlotLink", nil, n = 1 },
    { "GetLootSourceInfo", nil, n = 1 },
    { "LootSlot", n = 0 },
    { "CloseLoot", n = 0 },
  })

  if not rawget(_G, "__SKV_BLIZZARD_UI") then
    local STATE_DRIVER_TEXT = "nothing: state drivers and secure handlers are Blizzard's code, which SKV loads from a mounted install"
    local rows = {}
    for _, name in ipairs({ "RegisterStateDriver", "UnregisterStateDriver", "RegisterAttributeDriver",
      "UnregisterAttributeDriver", "RegisterUnitWatch", "UnregisterUnitWatch", "UnitWatchRegistered",
      "SecureHandlerWrapScript", "SecureHandlerUnwrapScript", "SecureHandlerExecute", "SecureHandlerSetFrameRef" }) do
      rows[#rows + 1] = { name, n = 0, warn = STATE_DRIVER_TEXT }
    end
    ui.defineRows(rows)
    -- The secure handler templates' OnLoad gives the frame its methods,
    -- each the handler function of the same work.
    function SecureHandler_OnLoad(self)
      self.Execute = function(frame, body) return SecureHandlerExecute(frame, body) end
      self.WrapScript = function(frame, target, script, preBody, postBody)
        return SecureHandlerWrapScript(target, script, frame, preBody, postBody)
      end
      self.UnwrapScript = function(_, target, script) return SecureHandlerUnwrapScript(target, script) end
      self.SetFrameRef = function(frame, id, ref) return SecureHandlerSetFrameRef(frame, id, ref) end
    end
  end
end
