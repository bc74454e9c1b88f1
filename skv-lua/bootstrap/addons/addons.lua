-- Section 10: the addon registry, C_AddOns, on-demand loading and modules.
do
  __SKV_ADDON_REGISTRY = {}
  __SKV_ADDON_ORDER = {}
  __SKV_ADDON_ENABLE_CHANGES = {}
  __SKV_ADDON_UNSAVED = {}

  local isBlizzard = __SKV_IsBlizzardAddon
  local stockLower = string.lower

  -- fields: every directive of the addon's .toc, keyed by its lower-case
  -- name; nil for an addon the host knows without a .toc.
  function __SKV_RegisterAddOnMeta(name, title, version, notes, loadOnDemand, enabled, loaded, reason, fields)
    name = name == nil and "UnknownAddon" or tostring(name)
    local registry = __SKV_ADDON_REGISTRY
    if registry[name] == nil and not isBlizzard(name) then
      __SKV_ADDON_ORDER[#__SKV_ADDON_ORDER + 1] = name
    end
    registry[name] = {
      name = name,
      title = title or name,
      version = version or "1.0.0",
      notes = notes or "",
      loadOnDemand = loadOnDemand == true,
      enabled = enabled ~= false,
      loaded = loaded == true,
      reason = reason,
      interface = {},
      bootstrapped = false,
      reportedUnavailable = false,
      fields = type(fields) == "table" and fields or nil,
    }
  end

  function __SKV_SetAddOnInterface(name, numbers)
    local entry = __SKV_ADDON_REGISTRY[name]
    if entry then entry.interface = numbers end
  end

  function __SKV_MarkAddOnLoaded(name, isLoaded)
    __SKV_BASE.keepPrintsInConsole()
    local entry = __SKV_ADDON_REGISTRY[name]
    if not entry then
      __SKV_RegisterAddOnMeta(name, name, "1.0.0", "", false, true, isLoaded == true)
      return isLoaded == true
    end
    if entry.loadOnDemand and not entry.loaded then
      -- Only its [Bootstrap] files ran: no ADDON_LOADED, as in the client.
      entry.bootstrapped = true
      return false
    end
    entry.loaded = isLoaded == true
    return entry.loaded
  end

  -- Modules: what addon files returned, for import.
  local modules = {}
  local function moduleKey(chunkName)
    local key = string.gsub(tostring(__SKV_BASE.shortFileLabels(chunkName)), "^[@=]", "")
    if string.sub(string.lower(key), -4) == ".lua" then key = string.sub(key, 1, -5) end
    return string.lower((string.gsub(key, "[/\\]", ".")))
  end
  function __SKV_NoteModule(chunkName, value)
    if value ~= nil then modules[moduleKey(chunkName)] = value end
  end
  function __SKV_RunModuleFile(chunkName, fn, ...)
    __SKV_NoteModule(chunkName, (fn(...)))
  end

  local function import(name)
    if type(name) ~= "string" then
      error("bad argument #1 to 'import' (string expected, got " .. type(name) .. ")", 2)
    end
    local key = string.lower(name)
    if string.sub(key, 1, 1) == "." then
      local info = __debug.getinfo(2, "S")
      local base = moduleKey(info and info.source or "")
      base = string.match(base, "^(.*)%.[^%.]*$") or ""
      key = base .. key
    end
    local value = modules[key]
    if value == nil then error("import: no module '" .. name .. "' has loaded", 2) end
    return value
  end
  if __SKV_CLIENT_FLAVOR == "forever" then
    _G.import = import
  else
    __SKV_BLIZZARD_GLOBALS = rawget(_G, "__SKV_BLIZZARD_GLOBALS") or {}
    __SKV_BLIZZARD_GLOBALS.import = import
  end

  function __SKV_NoteAddOnChange(entry)
    if __SKV_ADDON_UNSAVED[entry.name] == nil then
      __SKV_ADDON_UNSAVED[entry.name] = { enabled = entry.enabled, change = __SKV_ADDON_ENABLE_CHANGES[entry.name] }
    end
  end

  local function resolve(nameOrIndex)
    if type(nameOrIndex) == "number" then
      local name = __SKV_ADDON_ORDER[nameOrIndex]
      return name and __SKV_ADDON_REGISTRY[name], name
    end
    local name = tostring(nameOrIndex)
    return __SKV_ADDON_REGISTRY[name], name
  end

  local function warn(api, args, answer)
    __host_unimplemented_api_warn(api, __SKV_CallerLocation("Console:1"), args, answer)
  end

  C_AddOns = rawget(_G, "C_AddOns") or {}
  function C_AddOns.GetNumAddOns()
    return #__SKV_ADDON_ORDER
  end
  function C_AddOns.GetAddOnInfo(nameOrIndex)
    local entry, name = resolve(nameOrIndex)
    if not entry then
      local text = tostring(name or nameOrIndex)
      return text, text, "", false, "MISSING", "INSECURE", false
    end
    -- An enabled addon answers its own reason, which is nil when it can load.
    local reason = entry.reason
    if not entry.enabled then reason = "DISABLED" end
    return entry.name, entry.title, entry.notes, reason == nil, reason, "INSECURE", false
  end
  -- Loaded or loading, and finished: the addon whose files are running is
  -- loading, and finishes only when its ADDON_LOADED fires.
  function C_AddOns.IsAddOnLoaded(nameOrIndex)
    local entry, name = resolve(nameOrIndex)
    if entry then name = entry.name end
    local loading = rawget(_G, "__SKV_CURRENT_LOADING_ADDON")
    if loading ~= nil and loading == name then return true, false end
    if not entry then return false, false end
    return entry.loaded, entry.loaded
  end
  -- Any directive of the .toc answers, as written and whatever its letter
  -- case: addons read their own X-* fields, Author or IconTexture.
  function C_AddOns.GetAddOnMetadata(nameOrIndex, field)
    local entry = resolve(nameOrIndex)
    if not entry or type(field) ~= "string" then return nil end
    if entry.fields then return entry.fields[stockLower(field)] end
    if field == "Version" then return entry.version end
    if field == "Title" then return entry.title end
    if field == "Notes" then return entry.notes end
    return nil
  end
  function C_AddOns.GetAddOnEnableState(nameOrIndex)
    local entry = resolve(nameOrIndex)
    return entry and entry.enabled and 2 or 0
  end

  local function setEnabled(nameOrIndex, enabled)
    local entry = resolve(nameOrIndex)
    if not entry then return end
    __SKV_NoteAddOnChange(entry)
    entry.enabled = enabled
    -- Blizzard's code enables an on-demand addon right before loading it:
    -- that change lives only in this Lua state.
    if not isBlizzard(entry.name) then __SKV_ADDON_ENABLE_CHANGES[entry.name] = enabled end
  end
  function C_AddOns.EnableAddOn(nameOrIndex) setEnabled(nameOrIndex, true) end
  function C_AddOns.DisableAddOn(nameOrIndex) setEnabled(nameOrIndex, false) end
  function C_AddOns.SaveAddOns()
    __SKV_ADDON_UNSAVED = {}
  end
  function C_AddOns.ResetAddOns()
    for name, saved in pairs(__SKV_ADDON_UNSAVED) do
      local entry = __SKV_ADDON_REGISTRY[name]
      if entry then entry.enabled = saved.enabled end
      if not isBlizzard(name) then __SKV_ADDON_ENABLE_CHANGES[name] = saved.change end
    end
    __SKV_ADDON_UNSAVED = {}
  end

  function C_AddOns.GetAddOnInterfaceVersion(name)
    local api = "C_AddOns.GetAddOnInterfaceVersion"
    local args = tostring(name)
    local entry = resolve(name)
    if not entry then
      warn(api, args, "0 (no such addon; what the client answers isn't documented)")
      return 0
    end
    local numbers = entry.interface or {}
    if #numbers == 0 then
      warn(api, args, "0 (its .toc has no ## Interface number; what the client answers isn't documented)")
      return 0
    end
    local highest, lowest = numbers[1], numbers[1]
    for _, n in ipairs(numbers) do
      if n > highest then highest = n end
      if n < lowest then lowest = n end
    end
    local version = __host_client_version and __host_client_version()
    local major, minor, patch = string.match(tostring(version or ""), "^(%d+)%.(%d+)%.(%d+)")
    if not major then
      warn(api, args, highest .. " (the highest of its numbers: no client is mounted to compare them with)")
      return highest
    end
    local client = tonumber(major) * 10000 + tonumber(minor) * 100 + tonumber(patch)
    local best
    for _, n in ipairs(numbers) do
      if n <= client and (best == nil or n > best) then best = n end
    end
    if best then return best end
    warn(api, args, lowest .. " (the lowest of its numbers: all are newer than the client's " .. client
      .. ", which the wiki doesn't cover)")
    return lowest
  end

  local ownLoadstring = loadstring
  -- Running one on-demand addon's files from the install.
  local function runOnDemandAddon(name, skipBootstrap)
    if not __host_on_demand_steps then return false end
    local steps, problems = __host_on_demand_steps(name, skipBootstrap == true)
    if steps == nil then return false end
    for _, problem in ipairs(problems or {}) do
      __SKV_SafeDispatchFor(name, function() error(problem, 0) end)
    end
    local savedLoading = rawget(_G, "__SKV_CURRENT_LOADING_ADDON")
    local heapBefore = collectgarbage("count")
    local namespace = {}
    for _, step in ipairs(steps) do
      __SKV_CURRENT_LOADING_ADDON = name
      if step.kind == "lua" then
        local chunkName = __host_addon_chunk_name(tostring(step.name))
        local fn, syntaxError
        -- An addon that replaced the global loadstring sees these compiles
        -- as before; one that removed it takes nothing away.
        local globalLoadstring = rawget(_G, "loadstring")
        if globalLoadstring == ownLoadstring or type(globalLoadstring) ~= "function" then
          fn, syntaxError = __host_load_install_chunk(step.code, chunkName)
        else
          fn, syntaxError = globalLoadstring(step.code, chunkName)
        end
        if fn then
          __SKV_SafeDispatchFor(name, __SKV_RunModuleFile, chunkName, fn, name, namespace)
        else
          __SKV_SafeDispatchFor(name, function() error(syntaxError, 0) end)
        end
      elseif step.kind == "xml" then
        __SKV_SafeDispatchFor(name, __SKV_LoadXml, step.file, step.elements)
      end
    end
    __SKV_CURRENT_LOADING_ADDON = savedLoading
    local growth = collectgarbage("count") - heapBefore
    if growth < 0 then growth = 0 end
    __SKV_ADDON_MEM_KB[name] = (__SKV_ADDON_MEM_KB[name] or 0) + growth
    local entry = __SKV_ADDON_REGISTRY[name]
    if entry then
      entry.loaded = true
    else
      __SKV_RegisterAddOnMeta(name, name, "", "", true, true, true)
    end
    __SKV_FireEvent("ADDON_LOADED", name)
    return true
  end
  -- What a Blizzard addon's files raise as they load on demand is
  -- Blizzard's, whoever asked for the load: the walk for an addon's call
  -- under an error stops here, as at the engine's own entries.
  engineEntries[runOnDemandAddon] = true

  local function loadOnDemand(name)
    if not __host_on_demand_order then return false end
    local order = __host_on_demand_order(name)
    if order == nil then return false end
    for _, addon in ipairs(order) do
      local entry = __SKV_ADDON_REGISTRY[addon]
      if not (entry and entry.loaded) then
        local ok = runOnDemandAddon(addon, entry and entry.bootstrapped)
        -- A dependency that fails is passed over; the requested addon is not.
        if not ok and addon == name then return false end
      end
    end
    return true
  end

  function C_AddOns.LoadAddOn(nameOrIndex)
    local entry, name = resolve(nameOrIndex)
    if entry then name = entry.name end
    if isBlizzard(name) and not (entry and entry.loaded) then
      if entry and not entry.enabled then return false, "DISABLED" end
      if loadOnDemand(name) then return true, nil end
      if not entry then return false, "MISSING" end
      if not entry.reportedUnavailable then
        entry.reportedUnavailable = true
        warn("C_AddOns.LoadAddOn", stockFormat("%q", name),
          "false, \"NOT_AVAILABLE\" (no install to read Blizzard's addons from)")
      end
      return false, "NOT_AVAILABLE"
    end
    if not entry then return false, "MISSING" end
    if not entry.enabled then return false, "DISABLED" end
    if entry.reason then return false, entry.reason end
    if not entry.loaded then
      entry.loaded = true
      __SKV_FireEvent("ADDON_LOADED", entry.name)
    end
    return true, nil
  end

  function C_AddOns.IsAddonVersionCheckEnabled()
    local cvar = rawget(_G, "C_CVar")
    local value = cvar and cvar.GetCVar and cvar.GetCVar("checkAddonVersion")
    if value == nil then
      warn("C_AddOns.IsAddonVersionCheckEnabled", "",
        "false (the checkAddonVersion CVar has no value: record the CVar defaults with the companion addon)")
      return false
    end
    return value == "1"
  end
  function C_AddOns.SetAddonVersionCheck(enabled)
    local cvar = rawget(_G, "C_CVar")
    if cvar and cvar.SetCVar then cvar.SetCVar("checkAddonVersion", enabled and "1" or "0") end
  end

  GetNumAddOns = C_AddOns.GetNumAddOns
  GetAddOnInfo = C_AddOns.GetAddOnInfo
  IsAddOnLoaded = C_AddOns.IsAddOnLoaded
  GetAddOnMetadata = C_AddOns.GetAddOnMetadata
  LoadAddOn = C_AddOns.LoadAddOn
end
