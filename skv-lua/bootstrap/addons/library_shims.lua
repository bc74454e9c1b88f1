-- Built-in substitutes of common addon libraries, for addons that expect
-- another addon to have loaded them. Each enters LibStub only when asked for
-- and no addon registered the library; a real copy replaces it outright.
-- They hold only what callers of each library rely on.
do
  local shims = __SKV_LIB_SHIMS
  local function shim(major, lib)
    shims[major] = { minor = 1, lib = lib }
    return lib
  end
  local function callHandler(object, handler, ...)
    if type(handler) == "function" then return handler(...) end
    if type(handler) == "string" and type(object) == "table" and type(object[handler]) == "function" then
      return object[handler](object, ...)
    end
  end
  local function embedder(names)
    return function(lib, target)
      for _, name in ipairs(names) do target[name] = lib[name] end
      return target
    end
  end

  -- CallbackHandler-1.0
  local callbackHandler = shim("CallbackHandler-1.0", {})
  function callbackHandler:New(target, regName, unregName, unregAllName)
    target = target or {}
    regName = regName or "RegisterCallback"
    unregName = unregName or "UnregisterCallback"
    unregAllName = unregAllName or "UnregisterAllCallbacks"
    local events = {}
    local registry = { events = events }
    target[regName] = function(subscriber, event, method)
      events[event] = events[event] or {}
      events[event][subscriber] = method == nil and event or method
    end
    target[unregName] = function(subscriber, event)
      if events[event] then events[event][subscriber] = nil end
    end
    if unregAllName then
      target[unregAllName] = function(subscriber)
        for _, handlers in pairs(events) do handlers[subscriber] = nil end
      end
    end
    function registry:Fire(event, ...)
      for subscriber, handler in pairs(events[event] or {}) do
        if type(handler) == "function" then
          handler(event, ...)
        elseif type(subscriber) == "table" and type(subscriber[handler]) == "function" then
          subscriber[handler](subscriber, event, ...)
        end
      end
    end
    return registry
  end

  -- AceEvent-3.0: one frame receives every registered event.
  local aceEvent = shim("AceEvent-3.0", {})
  local eventListeners, messageListeners = {}, {}
  local bus = CreateFrame("Frame", nil, UIParent)
  bus:SetScript("OnEvent", function(_, event, ...)
    for object, handler in pairs(eventListeners[event] or {}) do callHandler(object, handler, event, ...) end
  end)
  function aceEvent:RegisterEvent(event, method)
    eventListeners[event] = eventListeners[event] or {}
    eventListeners[event][self] = method == nil and event or method
    bus:RegisterEvent(event)
  end
  function aceEvent:UnregisterEvent(event)
    if eventListeners[event] then eventListeners[event][self] = nil end
  end
  function aceEvent:RegisterMessage(message, method)
    messageListeners[message] = messageListeners[message] or {}
    messageListeners[message][self] = method == nil and message or method
  end
  function aceEvent:SendMessage(message, ...)
    for object, handler in pairs(messageListeners[message] or {}) do callHandler(object, handler, message, ...) end
  end
  aceEvent.Embed = embedder({ "RegisterEvent", "UnregisterEvent", "RegisterMessage", "SendMessage" })

  -- AceConsole-3.0
  local aceConsole = shim("AceConsole-3.0", {})
  function aceConsole:Print(...)
    local prefix = "[AceConsole]:"
    if type(self) == "table" and self.name ~= nil then prefix = "|cff33ff99" .. tostring(self.name) .. "|r:" end
    print(prefix, ...)
  end
  function aceConsole:Printf(format, ...) aceConsole.Print(self, string.format(format, ...)) end
  function aceConsole:RegisterChatCommand(command, func)
    local stem = string.gsub(tostring(command), "^/", "")
    local key = "ACECONSOLE_" .. string.upper(stem)
    _G["SLASH_" .. key .. "1"] = "/" .. string.lower(stem)
    local object = self
    SlashCmdList[key] = function(message, editBox)
      if type(func) == "function" then
        func(message, editBox)
      elseif type(func) == "string" and type(object) == "table" and type(object[func]) == "function" then
        object[func](object, message, editBox)
      end
    end
  end
  aceConsole.Embed = embedder({ "Print", "Printf", "RegisterChatCommand" })

  -- AceTimer-3.0
  local aceTimer = shim("AceTimer-3.0", {})
  function aceTimer:ScheduleTimer(func, delay, arg)
    local handle = { cancelled = false }
    local object = self
    C_Timer.After(delay, function()
      if not handle.cancelled then callHandler(object, func, arg) end
    end)
    return handle
  end
  function aceTimer:ScheduleRepeatingTimer(func, delay, arg)
    local object = self
    return C_Timer.NewTicker(delay, function() callHandler(object, func, arg) end)
  end
  function aceTimer:CancelTimer(handle)
    if type(handle) == "table" then handle.cancelled = true end
  end
  aceTimer.Embed = embedder({ "ScheduleTimer", "ScheduleRepeatingTimer", "CancelTimer" })

  -- AceDB-3.0
  local aceDB = shim("AceDB-3.0", {})
  local function applyDefaults(destination, defaults)
    if type(defaults) ~= "table" then return end
    for key, value in pairs(defaults) do
      if key ~= "*" then
        if type(value) == "table" then
          if type(destination[key]) ~= "table" then destination[key] = {} end
          applyDefaults(destination[key], value)
        elseif destination[key] == nil then
          destination[key] = value
        end
      end
    end
  end
  function aceDB:New(tableOrName, defaults, defaultProfile)
    local sv
    if type(tableOrName) == "string" then
      sv = rawget(_G, tableOrName)
      if type(sv) ~= "table" then
        sv = {}
        _G[tableOrName] = sv
      end
    elseif type(tableOrName) == "table" then
      sv = tableOrName
    else
      sv = {}
    end
    local profileName = type(defaultProfile) == "string" and defaultProfile or "Default"
    sv.profiles = sv.profiles or {}
    sv.profiles[profileName] = sv.profiles[profileName] or {}
    sv.global = sv.global or {}
    sv.char = sv.char or {}
    local parts = type(defaults) == "table" and defaults or {}
    applyDefaults(sv.profiles[profileName], parts.profile)
    applyDefaults(sv.global, parts.global)
    applyDefaults(sv.char, parts.char)
    local realm = GetRealmName()
    local db = { sv = sv, defaults = defaults, profile = sv.profiles[profileName], global = sv.global, char = sv.char,
      keys = { profile = profileName, char = tostring(UnitName("player")) .. " - " .. tostring(realm), realm = realm,
        class = select(2, UnitClass("player")) } }
    function db:GetCurrentProfile() return self.keys.profile end
    function db:SetProfile(name)
      name = type(name) == "string" and name or "Default"
      sv.profiles[name] = sv.profiles[name] or {}
      applyDefaults(sv.profiles[name], parts.profile)
      self.profile, self.keys.profile = sv.profiles[name], name
    end
    function db:ResetProfile()
      local fresh = {}
      applyDefaults(fresh, parts.profile)
      sv.profiles[self.keys.profile] = fresh
      self.profile = fresh
    end
    function db:RegisterCallback() end
    return db
  end

  -- AceAddon-3.0, with the lifecycle run at every ADDON_LOADED.
  local aceAddon = shim("AceAddon-3.0", { addons = {} })
  local initialized = {}
  local function newAddon(object, name, libraries)
    object.name = name == nil and "UnnamedAceAddon" or tostring(name)
    object.modules = object.modules or {}
    object.enabledState = true
    for _, libName in ipairs(libraries) do
      local lib = LibStub:GetLibrary(libName, true)
      if type(lib) == "table" and type(lib.Embed) == "function" then lib:Embed(object) end
    end
    function object:NewModule(moduleName, ...)
      local module = newAddon({}, self.name .. "_" .. tostring(moduleName), { ... })
      self.modules[moduleName] = module
      return module
    end
    function object:GetModule(moduleName, silent)
      local module = self.modules[moduleName]
      if module == nil and not silent then error("Cannot find module " .. tostring(moduleName), 2) end
      return module
    end
    function object:Enable()
      self.enabledState = true
      if type(self.OnEnable) == "function" then self:OnEnable() end
    end
    function object:Disable()
      self.enabledState = false
      if type(self.OnDisable) == "function" then self:OnDisable() end
    end
    aceAddon.addons[object.name] = object
    return object
  end
  function aceAddon:NewAddon(objectOrName, ...)
    if type(objectOrName) == "table" then
      local name = ...
      return newAddon(objectOrName, name, { select(2, ...) })
    end
    return newAddon({}, objectOrName, { ... })
  end
  function aceAddon:GetAddon(name, silent)
    local addon = self.addons[name]
    if addon == nil and not silent then error("Cannot find AceAddon " .. tostring(name), 2) end
    return addon
  end
  function aceAddon:IterateAddons() return pairs(self.addons) end
  local lifecycle = CreateFrame("Frame", nil, UIParent)
  lifecycle:RegisterEvent("ADDON_LOADED")
  lifecycle:SetScript("OnEvent", function()
    for _, addon in pairs(aceAddon.addons) do
      if not initialized[addon] then
        initialized[addon] = true
        if type(addon.OnInitialize) == "function" then addon:OnInitialize() end
        if addon.enabledState == true and type(addon.OnEnable) == "function" then addon:OnEnable() end
      end
    end
  end)

  -- LibDataBroker-1.1
  local broker = shim("LibDataBroker-1.1", { proxystorage = {} })
  function broker:NewDataObject(name, dataObject)
    dataObject = dataObject or {}
    if dataObject.type == nil then dataObject.type = "data source" end
    self.proxystorage[name] = dataObject
    return dataObject
  end
  function broker:GetDataObjectByName(name) return self.proxystorage[name] end
  function broker:DataObjectIterator() return pairs(self.proxystorage) end

  -- LibDBIcon-1.0
  local dbIcon = shim("LibDBIcon-1.0", { objects = {} })
  function dbIcon:Register(name, dataObject, db)
    local button = CreateFrame("Button", "LibDBIcon10_" .. tostring(name), MinimapCluster)
    button:SetSize(32, 32)
    button:SetPoint("TOPLEFT", MinimapCluster, "TOPLEFT", -12, -12)
    button.dataObject, button.db = dataObject, db
    if type(db) == "table" and db.hide then button:Hide() end
    self.objects[name] = button
    return button
  end
  function dbIcon:Show(name)
    if self.objects[name] then self.objects[name]:Show() end
  end
  function dbIcon:Hide(name)
    if self.objects[name] then self.objects[name]:Hide() end
  end
  function dbIcon:IsRegistered(name) return self.objects[name] ~= nil end
  function dbIcon:GetMinimapButton(name) return self.objects[name] end

  -- LibSharedMedia-3.0
  local media = shim("LibSharedMedia-3.0", {
    MediaType = { BACKGROUND = "background", BORDER = "border", FONT = "font", STATUSBAR = "statusbar", SOUND = "sound" },
    DefaultMedia = { background = "None", border = "None", font = "Friz Quadrata TT", statusbar = "Blizzard",
      sound = "None" },
    MediaTable = {
      background = { None = "", ["Blizzard Tooltip"] = "Interface\\Tooltips\\UI-Tooltip-Background" },
      border = { None = "Interface\\None", ["Blizzard Tooltip"] = "Interface\\Tooltips\\UI-Tooltip-Border" },
      font = { ["Friz Quadrata TT"] = "Fonts\\FRIZQT__.TTF", ["Arial Narrow"] = "Fonts\\ARIALN.TTF",
        Morpheus = "Fonts\\MORPHEUS.TTF", Skurri = "Fonts\\SKURRI.TTF" },
      statusbar = { Blizzard = "Interface\\TargetingFrame\\UI-StatusBar" },
      sound = { None = "Interface\\Quiet.ogg" },
    },
    OverrideMedia = {},
  })
  media.callbacks = LibStub("CallbackHandler-1.0"):New(media)
  local USAGE = "Usage: LSM:Register(mediatype, key, data[, langmask]): "
  function media:Register(mediatype, key, data)
    if type(mediatype) ~= "string" then error(USAGE .. "'mediatype' - string expected got " .. type(mediatype), 2) end
    if type(key) ~= "string" then error(USAGE .. "'key' - string expected got " .. type(key), 2) end
    mediatype = string.lower(mediatype)
    local list = self.MediaTable[mediatype]
    if not list then
      list = {}
      self.MediaTable[mediatype] = list
    end
    if list[key] ~= nil then return false end
    list[key] = data
    self.callbacks:Fire("LibSharedMedia_Registered", mediatype, key)
    return true
  end
  function media:Fetch(mediatype, key, noDefault)
    local list = self.MediaTable[mediatype]
    if not list then return nil end
    local override = self.OverrideMedia[mediatype]
    if override ~= nil and list[override] ~= nil then return list[override] end
    local value = list[key]
    if value ~= nil or noDefault then return value end
    return list[self.DefaultMedia[mediatype]]
  end
  function media:IsValid(mediatype, key)
    local list = self.MediaTable[mediatype]
    if not list then return false end
    return key == nil or list[key] ~= nil
  end
  function media:HashTable(mediatype) return self.MediaTable[mediatype] end
  function media:List(mediatype)
    local list = self.MediaTable[mediatype]
    if not list then return nil end
    local keys = {}
    for key in pairs(list) do keys[#keys + 1] = key end
    table.sort(keys)
    return keys
  end
  function media:GetDefault(mediatype) return self.DefaultMedia[mediatype] end
  function media:SetDefault(mediatype, key)
    local list = self.MediaTable[mediatype]
    if list and list[key] ~= nil and self.DefaultMedia[mediatype] == nil then
      self.DefaultMedia[mediatype] = key
      return true
    end
    return false
  end
  function media:GetGlobal(mediatype) return self.OverrideMedia[mediatype] end
  function media:SetGlobal(mediatype, key)
    local list = self.MediaTable[mediatype]
    if not list then return false end
    if list[key] ~= nil then self.OverrideMedia[mediatype] = key else self.OverrideMedia[mediatype] = nil end
    self.callbacks:Fire("LibSharedMedia_SetGlobal", mediatype, self.OverrideMedia[mediatype])
    return true
  end
end
