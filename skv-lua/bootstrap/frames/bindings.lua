-- Section 12: key bindings. Every load starts from the player's bindings
-- that the host supplies; normal, override and per-context bindings are kept
-- as the game keeps them, binding bodies come from the addons' Bindings.xml
-- and the install's bindings file, and a key the developer presses runs what
-- it is bound to. The state is one global table: the main chunk has no
-- locals to spare.
do
  ACCOUNT_BINDINGS, CHARACTER_BINDINGS = 1, 2
  __SKV_BINDINGS = {}
  __SKV_OVERRIDE_BINDINGS = {}

  local callHost = __SKV_BASE.callHost

  local state = { order = {}, last = 0, set = ACCOUNT_BINDINGS, contextOf = {}, contexts = {} }
  __SKV_BINDING_STATE = state

  local function contextName(context)
    if type(context) == "number" then
      local enum = rawget(Enum, "BindingContext")
      if type(enum) == "table" then
        for name, value in pairs(enum) do
          if value == context then return name end
        end
      end
      return "Context" .. context
    end
    return context
  end
  function state.map(context)
    local name = contextName(context)
    if name == nil or name == "None" then return __SKV_BINDINGS, state.order end
    local entry = state.contexts[name]
    if not entry then
      entry = { bindings = {}, order = {} }
      state.contexts[name] = entry
    end
    return entry.bindings, entry.order
  end
  function state.bind(key, command, context)
    local bindings, order = state.map(context)
    bindings[key] = command
    if command == nil then
      order[key] = nil
    elseif order[key] == nil then
      state.last = state.last + 1
      order[key] = state.last
    end
  end

  local contexts = callHost("__host_binding_contexts")
  if type(contexts) == "table" then state.contextOf = contexts end
  local rows, set = callHost("__host_player_bindings")
  for _, row in ipairs(type(rows) == "table" and rows or {}) do
    if type(row) == "table" and row[1] ~= nil and row[2] ~= nil then
      state.bind(string.upper(tostring(row[1])), tostring(row[2]), state.contextOf[tostring(row[2])])
    end
  end
  if set == ACCOUNT_BINDINGS or set == CHARACTER_BINDINGS then state.set = set end

  -- The install's rows and bodies are asked for once, when first needed.
  local installRows, gameBodies
  local function install()
    if installRows == nil then
      installRows = {}
      for _, row in ipairs(callHost("__host_binding_commands") or {}) do
        if type(row) == "table" then installRows[#installRows + 1] = { command = row[1], category = row[2] } end
      end
      gameBodies = {}
      for _, body in ipairs(callHost("__host_blizzard_binding_bodies") or {}) do
        if type(body) == "table" and type(body.name) == "string" then gameBodies[body.name] = body end
      end
    end
    return installRows, gameBodies
  end
  local addonRows, addonBodies = {}, {}

  -- The caller of the public function that called the change step.
  local function blockedInCombat(functionName)
    local worldState = rawget(_G, "__SKV_WORLD_STATE")
    if not (type(worldState) == "table" and worldState.inCombatLockdown == true) then return false end
    local caller = __SKV_CallerLocation("AddonCode:1")
    __host_protected_call_warn("ADDON_ACTION_BLOCKED", functionName, caller)
    __SKV_FireEvent("ADDON_ACTION_BLOCKED", caller, functionName .. "()")
    return true
  end

  local function change(functionName, key, command, context)
    if blockedInCombat(functionName) then return false end
    if key == nil or key == "" then return false end
    key = string.upper(tostring(key))
    if command == "" then command = nil end
    if command ~= nil then command = tostring(command) end
    if context == nil and command ~= nil then context = state.contextOf[command] end
    state.bind(key, command, context)
    __SKV_FireEvent("UPDATE_BINDINGS")
    return true
  end

  function SetBinding(key, command, context)
    local applied = change("SetBinding", key, command, context)
    return applied
  end
  function SetBindingClick(key, buttonName, mouseButton)
    local applied = change("SetBindingClick", key, "CLICK " .. tostring(buttonName) .. ":" .. tostring(mouseButton or "LeftButton"))
    return applied
  end
  function SetBindingSpell(key, spell)
    local applied = change("SetBindingSpell", key, "SPELL " .. tostring(spell))
    return applied
  end
  function SetBindingItem(key, item)
    local applied = change("SetBindingItem", key, "ITEM " .. tostring(item))
    return applied
  end
  function SetBindingMacro(key, macro)
    local applied = change("SetBindingMacro", key, "MACRO " .. tostring(macro))
    return applied
  end

  function GetBindingAction(key, _, context)
    if key == nil then return "" end
    local bindings = state.map(context)
    return bindings[string.upper(tostring(key))] or ""
  end
  GetBindingByKey = GetBindingAction

  function GetBindingKey(command, _, context)
    if context == nil then context = state.contextOf[command] end
    local bindings, order = state.map(context)
    local keys = {}
    for key, bound in pairs(bindings) do
      if bound == command then keys[#keys + 1] = key end
    end
    table.sort(keys, function(a, b)
      local oa, ob = order[a] or 0, order[b] or 0
      if oa ~= ob then return oa < ob end
      return a < b
    end)
    return unpack(keys, 1, #keys)
  end

  function GetBindingText(key, prefix, abbreviate)
    if type(key) ~= "string" or key == "" then return "" end
    if prefix ~= nil and type(prefix) ~= "string" then
      abbreviate, prefix = prefix, nil
    end
    local parts = {}
    for part in string.gmatch(key, "[^%-]+") do parts[#parts + 1] = part end
    if string.sub(key, -1) == "-" then parts[#parts + 1] = "-" end
    local labels = {}
    for i, part in ipairs(parts) do
      local label
      if abbreviate then
        local name = i < #parts and (part .. "_KEY_TEXT_ABBR") or ("KEY_ABBR_" .. part)
        label = rawget(_G, name)
      end
      if type(label) ~= "string" then
        label = rawget(_G, prefix and (prefix .. part) or ("KEY_" .. part))
      end
      if type(label) ~= "string" then label = part end
      labels[i] = label
    end
    return table.concat(labels, "-")
  end

  function IsBindingForGamePad(key)
    return type(key) == "string" and string.find(key, "PAD", 1, true) ~= nil and string.find(key, "NUMPAD", 1, true) == nil
  end

  -- Row `index` of the install's rows followed by the addons': Blizzard walks GetBinding(1 ..
  -- GetNumBindings()), and a list of both joined at each call cost the square of their length.
  local function bindingRow(index)
    local rows = install()
    if index <= #rows then return rows[index] end
    return addonRows[index - #rows]
  end
  function GetNumBindings()
    return #install() + #addonRows
  end
  function GetBinding(index)
    local row = bindingRow(tonumber(index) or 0)
    if not row then return nil end
    local category = row.category
    if category == "" then category = nil end
    return row.command, category, GetBindingKey(row.command)
  end

  C_KeyBindings = rawget(_G, "C_KeyBindings") or {}
  function C_KeyBindings.GetBindingIndex(action)
    if type(action) ~= "string" then return nil end
    for index = 1, #install() + #addonRows do
      if bindingRow(index).command == action then return index end
    end
    return nil
  end
  -- Served only where the mounted client documents them. The documented-stub
  -- section comes later in the bootstrap, so the namespace answers through a
  -- look-up of its own that falls back to the documented stubs.
  local documentedOnly = {}
  documentedOnly.GetBindingContextForAction = function(action)
    if type(action) ~= "string" then return nil end
    local context = state.contextOf[action]
    local _, bodies = install()
    if context == nil and not C_KeyBindings.GetBindingIndex(action) and not addonBodies[action] and not bodies[action] then
      return nil
    end
    local enum = rawget(Enum, "BindingContext")
    if type(enum) ~= "table" then return nil end
    return enum[context or "None"]
  end
  documentedOnly.GetBindingByKey = function(key, context)
    local action = GetBindingAction(key, nil, context)
    if action == "" then return "NONE" end
    return action
  end
  local stubs
  setmetatable(C_KeyBindings, {
    __index = function(namespace, key)
      local fn = documentedOnly[key]
      if fn and (callHost("__host_docs_authoritative") ~= true
          or callHost("__host_doc_defaults", "C_KeyBindings." .. key) ~= nil) then
        return fn
      end
      if not namespaceIndex then return nil end
      stubs = stubs or namespaceIndex("C_KeyBindings", false)
      return stubs(namespace, key)
    end,
  })
  function SaveBindings() end
  function LoadBindings() end
  function GetCurrentBindingSet()
    return state.set
  end

  -- Overrides.
  local function overrideChange(functionName, owner, isPriority, key, command)
    if blockedInCombat(functionName) then return end
    if key == nil or key == "" then return end
    key = string.upper(tostring(key))
    local overrides = __SKV_OVERRIDE_BINDINGS
    for i = #overrides, 1, -1 do
      if overrides[i].owner == owner and overrides[i].key == key then table.remove(overrides, i) end
    end
    if command ~= nil and command ~= "" then
      overrides[#overrides + 1] = { owner = owner, priority = isPriority == true, key = key, command = tostring(command) }
    end
  end
  function SetOverrideBinding(owner, isPriority, key, command)
    overrideChange("SetOverrideBinding", owner, isPriority, key, command)
  end
  function SetOverrideBindingClick(owner, isPriority, key, buttonName, mouseButton)
    overrideChange("SetOverrideBindingClick", owner, isPriority, key,
      "CLICK " .. tostring(buttonName) .. ":" .. tostring(mouseButton or "LeftButton"))
  end
  function SetOverrideBindingSpell(owner, isPriority, key, spell)
    overrideChange("SetOverrideBindingSpell", owner, isPriority, key, "SPELL " .. tostring(spell))
  end
  function SetOverrideBindingItem(owner, isPriority, key, item)
    overrideChange("SetOverrideBindingItem", owner, isPriority, key, "ITEM " .. tostring(item))
  end
  function SetOverrideBindingMacro(owner, isPriority, key, macro)
    overrideChange("SetOverrideBindingMacro", owner, isPriority, key, "MACRO " .. tostring(macro))
  end
  function ClearOverrideBindings(owner)
    if blockedInCombat("ClearOverrideBindings") then return end
    local overrides = __SKV_OVERRIDE_BINDINGS
    for i = #overrides, 1, -1 do
      if overrides[i].owner == owner then table.remove(overrides, i) end
    end
  end

  function __SKV_ResolveBinding(key)
    key = string.upper(tostring(key or ""))
    local first
    for _, override in ipairs(__SKV_OVERRIDE_BINDINGS) do
      if override.key == key then
        if override.priority then return override.command, true end
        first = first or override
      end
    end
    if first then return first.command, true end
    return __SKV_BINDINGS[key], false
  end

  function __SKV_ListBindings()
    local rows, listed = {}, {}
    for _, override in ipairs(__SKV_OVERRIDE_BINDINGS) do
      if not listed[override.key] then
        listed[override.key] = true
        rows[#rows + 1] = { key = override.key, command = (__SKV_ResolveBinding(override.key)), override = true }
      end
    end
    for key, command in pairs(__SKV_BINDINGS) do
      if not listed[key] then
        listed[key] = true
        rows[#rows + 1] = { key = key, command = command, override = false }
      end
    end
    table.sort(rows, function(a, b) return a.key < b.key end)
    return rows
  end

  -- Bodies.
  function __SKV_RegisterBindings(element, file, warn)
    local addon = string.match(tostring(file or ""), "^([^/]+)/") or tostring(file or "")
    for i = 1, #element do
      local child = element[i]
      if type(child) == "table" then
        local attrs = type(child.attrs) == "table" and child.attrs or {}
        if string.lower(tostring(child.tag)) == "binding" and attrs.name ~= nil then
          local name = attrs.name
          local category = attrs.category or ""
          local line = tonumber(child.line) or 1
          if attrs.bindingcontext ~= nil then
            __host_ui_warn(tostring(file) .. ":" .. line, "<Binding name=\"" .. name
              .. "\"> sets bindingContext, which SKV reads only from the install's bindings file: its keys run outside that context")
          end
          if attrs.header ~= nil then addonRows[#addonRows + 1] = { command = "HEADER_" .. attrs.header, category = category } end
          if string.lower(tostring(attrs.hidden or "")) ~= "true" then
            addonRows[#addonRows + 1] = { command = name, category = category }
          end
          addonBodies[name] = { name = name, text = type(child.text) == "string" and child.text or "", line = line,
            file = tostring(file), runOnUp = string.lower(tostring(attrs.runonup or "")) == "true", addon = addon }
        else
          warn(child)
        end
      end
    end
  end

  function __SKV_BindingBody(command)
    local body = addonBodies[command]
    if body then return body end
    local _, bodies = install()
    if bodies[command] then
      if __SKV_BLIZZARD_UI then return bodies[command] end
      return nil, "blizzard"
    end
    return nil, "unknown"
  end

  -- The names a game body calls, comments left out.
  local function calledNames(text)
    local names = {}
    local code = string.gsub(string.gsub(text, "%-%-%[%[.-%]%]", ""), "%-%-[^\n]*", "")
    for before, name in string.gmatch(("\n" .. code), "([^%w_%.:])([%a_][%w_]*)%s*%(") do
      names[name] = true
    end
    return names
  end
  local function gameEnvironment(body)
    local called = calledNames(body.text)
    local stubs = {}
    return setmetatable({}, {
      __index = function(_, name)
        local value = _G[name]
        if value ~= nil or not called[name] then return value end
        local stub = stubs[name]
        if not stub then
          stub = function(...)
            local parts = {}
            for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
            __host_unimplemented_api_warn(name, __SKV_CallerLocation("Console:1"), table.concat(parts, ", "),
              "nothing (an engine function or Blizzard addon SKV doesn't simulate)")
          end
          stubs[name] = stub
        end
        return stub
      end,
      __newindex = function(_, name, value) _G[name] = value end,
    })
  end

  local function compileBody(body)
    if body.fn ~= nil then return body.fn end
    local source = string.rep("\n", math.max(0, body.line - 1)) .. "return function(keystate) " .. body.text .. "\nend"
    local chunk, err = loadstring(source, "@" .. body.file)
    if not chunk then
      body.fn = false
      error(err, 0)
    end
    if body.addon == nil then setfenv(chunk, gameEnvironment(body)) end
    body.fn = chunk()
    return body.fn
  end

  function RunBinding(command, keystate)
    local body = __SKV_BindingBody(command)
    if not body then return end
    __SKV_SafeDispatchFor(body.addon, function()
      local fn = compileBody(body)
      if fn then fn(keystate or "down") end
    end)
  end

  local function log(line)
    __host_secure_action_log(line)
  end
  function __SKV_PressKey(key)
    key = string.upper(tostring(key or ""))
    local command = __SKV_ResolveBinding(key)
    if command == nil then return nil end
    local clicked = string.match(command, "^CLICK (.+)$")
    if clicked then
      local name, button = string.match(clicked, "^(.-):(.*)$")
      if not name then name, button = clicked, nil end
      if button == nil or button == "" then button = "LeftButton" end
      local frame = rawget(_G, name)
      local scripts = type(frame) == "table" and rawget(frame, "_scripts")
      if type(scripts) == "table" and scripts.OnClick then
        local ok, err = pcall(runAttributed, frame, scripts.OnClick, button, false)
        if not ok then reportScriptError(err) end
      else
        log("Key " .. key .. " -> " .. command .. ": no clickable frame named '" .. name .. "'")
      end
    elseif string.find(command, "^SPELL ") or string.find(command, "^ITEM ") or string.find(command, "^MACRO ") then
      log("Key " .. key .. " -> " .. command)
    else
      local body, reason = __SKV_BindingBody(command)
      if body then
        RunBinding(command, "down")
        if body.runOnUp then RunBinding(command, "up") end
      elseif reason == "blizzard" then
        log("Key " .. key .. " -> binding command " .. command .. ": Blizzard's binding commands run with Blizzard's UI loaded")
      else
        log("Key " .. key .. " -> binding command " .. command .. ": no bindings file defines it")
      end
    end
    return command
  end
end
