-- Section 12: protected frames, protected functions and secure action
-- buttons. Addon code may not move, show or re-attribute a protected frame
-- in combat, and may never call a protected function; each refusal is
-- reported and fires the game's event inside the call, which then returns
-- nothing.
do
  -- Asked on every object the UI builds: upvalues, not look-ups in the
  -- global table, which Blizzard's UI fills with tens of thousands of names.
  local type, rawget, rawset, tostring, ipairs = type, rawget, rawset, tostring, ipairs
  local model = __SKV_FRAME_MODEL
  local common = model.common

  local function callGlobal(name, ...)
    local fn = rawget(_G, name)
    if type(fn) == "function" then return fn(...) end
  end
  local function inCombat()
    local state = rawget(_G, "__SKV_WORLD_STATE")
    return type(state) == "table" and state.inCombatLockdown == true
  end

  model.blocked = function(frame, method)
    if type(frame) ~= "table" or rawget(frame, "_protected") ~= true or not inCombat() or issecure() then return false end
    local caller = __SKV_CallerLocation("AddonCode:1")
    local name = rawget(frame, "_name")
    if type(name) ~= "string" or name == "" then name = "ProtectedFrame" end
    __host_taint_blocked_warn(name, method, caller)
    __SKV_FireEvent("ADDON_ACTION_BLOCKED", caller, name .. ":" .. method .. "()")
    return true
  end

  function common.IsProtected(self)
    local object = self
    if rawget(self, "_type") == nil then
      local found = __SKV_OBJECT_OF[rawget(self, 0)]
      if found then object = found end
    end
    local protected = rawget(object, "_protected") == true
    return protected, protected
  end
  function common.SetProtected(self, protected)
    self._protected = protected == true
  end
  function common.CanChangeProtectedState(self)
    return not (rawget(self, "_protected") == true and inCombat())
  end

  C_RestrictedActions = rawget(_G, "C_RestrictedActions") or {}
  function C_RestrictedActions.CheckAllowProtectedFunctions(object, silent)
    if type(object) ~= "table" or rawget(object, "_protected") ~= true then return true end
    if not inCombat() or issecure() then return true end
    if not silent then model.blocked(object, "CheckAllowProtectedFunctions") end
    return false
  end

  -- Where a protected function was called from: a tail call leaves no frame
  -- for its caller, so the first real Lua frame above it stands in.
  local function protectedCaller()
    local info = __debug.getinfo(3, "Sl")
    if info and info.what == "tail" then
      for level = 3, 32 do
        local up = __debug.getinfo(level, "Sl")
        if not up then break end
        if up.what ~= "tail" and up.what ~= "C" then
          return __SKV_SourceName(up) .. ":" .. math.max(1, up.currentline or 1), true
        end
      end
      return "AddonCode:1", true
    end
    if not info or info.what == "C" then return "AddonCode:1", false end
    return __SKV_SourceName(info) .. ":" .. math.max(1, info.currentline or 1), false
  end

  local secureActions = {}
  function __SKV_ProtectedCall(name, secureAction)
    if secureAction ~= nil then secureActions[name] = secureAction end
    return function(...)
      local caller, tail = protectedCaller()
      if issecure() and (tail or string.sub(caller, 1, 9) == "Blizzard_") then
        local action = secureActions[name]
        if action then return action(...) end
        __host_unimplemented_api_warn(name, caller, __SKV_API.stubArguments(...), "nothing (a secure call SKV doesn't simulate)")
        return
      end
      __host_protected_call_warn("ADDON_ACTION_FORBIDDEN", name, caller)
      __SKV_FireEvent("ADDON_ACTION_FORBIDDEN", caller, name .. "()")
    end
  end

  local function nothing() end
  local function targetUnit(unit)
    local current = callGlobal("UnitName", "target")
    if type(unit) == "string" and unit ~= "" and unit == current then return end
    local kind, member = callGlobal("__SKV_UnitKind", unit)
    local state = __SKV_WORLD_STATE
    if kind == "player" then
      __SKV_TARGET_REQUEST = { kind = "player" }
      state.targetName, state.targetClass, state.targetLevel = state.playerName, state.playerClass, state.playerLevel
      state.targetHealthPct, state.targetAuras = state.playerHealthPct, state.playerAuras
    elseif kind == "member" and type(member) == "table" then
      __SKV_TARGET_REQUEST = { kind = "member", name = member.name, realm = member.realm or "" }
      state.targetName, state.targetClass = member.name, member.classFile
      state.targetLevel, state.targetHealthPct, state.targetAuras = callGlobal("UnitLevel", unit), 100, {}
    else
      return
    end
    __SKV_FireEvent("PLAYER_TARGET_CHANGED")
  end
  local function clearTarget()
    if not callGlobal("UnitExists", "target") then return false end
    __SKV_TARGET_REQUEST = { kind = "clear" }
    local state = __SKV_WORLD_STATE
    state.targetName, state.targetClass, state.targetLevel, state.targetHealthPct, state.targetAuras = nil, nil, nil, nil, nil
    __SKV_FireEvent("PLAYER_TARGET_CHANGED")
    return true
  end
  local quietStops = { MoveForwardStop = true, MoveBackwardStop = true, TurnLeftStop = true, TurnRightStop = true,
    StrafeLeftStop = true, StrafeRightStop = true, AscendStop = true, ReleaseAction = true }
  for _, name in ipairs({ "CastSpellByName", "CastSpellByID", "UseAction", "ReleaseAction", "UseItemByName", "RunMacro",
    "RunMacroText", "MoveForwardStart", "MoveBackwardStart", "TurnLeftStart", "TurnRightStart", "StrafeLeftStart",
    "StrafeRightStart", "JumpOrAscendStart", "MoveForwardStop", "MoveBackwardStop", "TurnLeftStop", "TurnRightStop",
    "StrafeLeftStop", "StrafeRightStop", "AscendStop", "TargetUnit", "ClearTarget", "FocusUnit", "ClearFocus",
    "SpellStopCasting" }) do
    local action
    if name == "TargetUnit" then
      action = targetUnit
    elseif name == "ClearTarget" then
      action = clearTarget
    elseif quietStops[name] then
      action = nothing
    end
    rawset(_G, name, __SKV_ProtectedCall(name, action))
  end

  -- Secure action buttons.
  function SecureButton_GetModifierPrefix()
    local prefix = ""
    if callGlobal("IsAltKeyDown") then prefix = prefix .. "alt-" end
    if callGlobal("IsControlKeyDown") then prefix = prefix .. "ctrl-" end
    if callGlobal("IsShiftKeyDown") then prefix = prefix .. "shift-" end
    return prefix
  end
  local suffixes = { LeftButton = "1", RightButton = "2", MiddleButton = "3", Button4 = "4", Button5 = "5" }
  function SecureButton_GetButtonSuffix(button)
    if suffixes[button] then return suffixes[button] end
    if type(button) == "string" and button ~= "" then return "-" .. button end
    return ""
  end
  function SecureButton_GetModifiedAttribute(frame, name, button, prefix, suffix)
    prefix = prefix or SecureButton_GetModifierPrefix(frame)
    suffix = suffix or SecureButton_GetButtonSuffix(button)
    return frame:GetAttribute(prefix, name, suffix)
  end
  function SecureButton_GetAttribute(frame, name)
    return frame:GetAttribute("", name, "")
  end
  function SecureButton_GetUnit(frame)
    local unit = frame:GetAttribute("unit")
    if unit == nil then return nil end
    local suffix = frame:GetAttribute("unitsuffix")
    if suffix ~= nil then
      unit = tostring(unit) .. tostring(suffix)
      local base, number, pet = string.match(unit, "^(%a+)(%d+)(pet)$")
      if base then unit = base .. pet .. number end
    end
    return unit
  end

  local function log(line)
    __host_secure_action_log(line)
  end
  function model.performSecureAction(frame, button)
    local prefix = SecureButton_GetModifierPrefix(frame)
    local function attribute(name) return SecureButton_GetModifiedAttribute(frame, name, button, prefix) end
    local name = rawget(frame, "_name")
    local label = (type(name) == "string" and name ~= "") and name or "SecureActionButton"
    local pressed = prefix .. tostring(button)
    local kind = attribute("type")
    if kind == nil then
      log(label .. " (" .. pressed .. ") has no 'type' attribute; nothing happens")
      return
    end
    local detail
    if kind == "spell" then
      detail = "cast spell " .. tostring(attribute("spell"))
    elseif kind == "item" then
      detail = "use item " .. tostring(attribute("item"))
    elseif kind == "macro" then
      local text = attribute("macrotext")
      if text ~= nil then
        detail = "run macrotext " .. string.format("%q", tostring(text))
      else
        detail = "run macro " .. tostring(attribute("macro"))
      end
    elseif kind == "target" then
      detail = "target unit " .. tostring(attribute("unit"))
    elseif kind == "click" then
      local target = attribute("clickbutton")
      local scripts = type(target) == "table" and rawget(target, "_scripts")
      if type(scripts) == "table" and scripts.OnClick then
        log(label .. " (" .. pressed .. ") -> click " .. tostring(target:GetName()))
        runAttributed(target, scripts.OnClick, button, false)
        return
      end
      detail = "click " .. tostring(target) .. " (no clickable frame)"
    else
      detail = "type=" .. tostring(kind) .. " (not simulated by SKV)"
    end
    log(label .. " (" .. pressed .. ") -> " .. detail)
  end

  __SKV_TEMPLATES.SecureActionButtonTemplate = {
    onCreate = function(frame)
      frame:SetScript("OnClick", function(self, button, down)
        local scripts = rawget(self, "_scripts") or {}
        if scripts.PreClick then scripts.PreClick(self, button, down) end
        model.performSecureAction(self, button)
        if scripts.PostClick then scripts.PostClick(self, button, down) end
      end)
    end,
  }

  -- What kind of widget a value is. The client asks the object's own
  -- userdata, so a table that carries a live object's [0] answers as that
  -- object; Blizzard's secure handlers check every header and frame
  -- reference with IsFrameWidget.
  local function liveObject(value)
    if type(value) ~= "table" then return nil end
    local handle = rawget(value, 0)
    if handle == nil then return nil end
    return __SKV_OBJECT_OF[handle]
  end
  -- Animation groups, animations and their control points are widgets that
  -- draw nothing; they carry their object type in the table.
  local function isAnimationObject(value)
    return type(value) == "table" and type(rawget(value, "_objType")) == "string" and getmetatable(value) ~= nil
  end
  C_Widget = rawget(_G, "C_Widget") or {}
  function C_Widget.IsFrameWidget(value)
    local object = liveObject(value)
    return object ~= nil and not model.isRegion(object)
  end
  function C_Widget.IsRenderableWidget(value)
    return liveObject(value) ~= nil
  end
  function C_Widget.IsWidget(value)
    return liveObject(value) ~= nil or isAnimationObject(value)
  end
end
