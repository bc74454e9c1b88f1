-- Edit Mode without Blizzard's UI, and the game screen's Edit Mode toolbar.
-- Addons listen for "EditMode.Enter" and "EditMode.Exit" on EventRegistry
-- and ask EditModeManagerFrame whether it is active; without Blizzard's UI a
-- fallback registry and manager answer. With it, Blizzard's own registry and
-- manager take their place and the toolbar's entry points work with them.
-- It runs after the frame sections so that a registry they made is kept.
do
  local fallbackManager
  if not __SKV_BLIZZARD_UI then
    if rawget(_G, "EventRegistry") == nil then
      EventRegistry = CreateFromMixins(CallbackRegistryMixin)
      EventRegistry:OnLoad()
      EventRegistry:SetUndefinedEventsAllowed(true)
      -- Game events reach the registry's callbacks through a frame of its
      -- own, registered for an event while a callback counts on it. The
      -- frame is made when the first event is asked for: most sessions ask
      -- for none, and every frame at start costs each of them.
      local counts = {}
      local function eventFrame(registry)
        local frame = rawget(registry, "frameEventFrame")
        if frame == nil then
          frame = CreateFrame("Frame", nil, UIParent)
          frame:SetScript("OnEvent", function(_, event, ...) registry:TriggerEvent(event, ...) end)
          registry.frameEventFrame = frame
        end
        return frame
      end
      function EventRegistry:RegisterFrameEvent(frameEvent)
        counts[frameEvent] = (counts[frameEvent] or 0) + 1
        if counts[frameEvent] == 1 then eventFrame(self):RegisterEvent(frameEvent) end
      end
      function EventRegistry:UnregisterFrameEvent(frameEvent)
        local count = counts[frameEvent] or 0
        if count <= 0 then return end
        counts[frameEvent] = count > 1 and count - 1 or nil
        if count == 1 then eventFrame(self):UnregisterEvent(frameEvent) end
      end
      -- A callback that isn't a function is refused before the event is
      -- counted, naming the caller's line rather than this file's (a tail
      -- call's too: the two methods run under engineFunction's closure).
      local function requireCallback(callback)
        if type(callback) ~= "function" then
          error("CallbackRegistryMixin:RegisterCallback 'func' requires function type.", 4)
        end
      end
      function EventRegistry:RegisterFrameEventAndCallback(frameEvent, ...)
        requireCallback((...))
        self:RegisterFrameEvent(frameEvent)
        return self:RegisterCallback(frameEvent, ...)
      end
      function EventRegistry:RegisterFrameEventAndCallbackWithHandle(frameEvent, ...)
        requireCallback((...))
        self:RegisterFrameEvent(frameEvent)
        local handle = self:RegisterCallbackWithHandle(frameEvent, ...)
        local registry = self
        return {
          Unregister = function()
            registry:UnregisterFrameEvent(frameEvent)
            handle:Unregister()
          end,
        }
      end
      EventRegistry.RegisterFrameEventAndCallback =
        __SKV_BASE.engineFunction(EventRegistry.RegisterFrameEventAndCallback)
      EventRegistry.RegisterFrameEventAndCallbackWithHandle =
        __SKV_BASE.engineFunction(EventRegistry.RegisterFrameEventAndCallbackWithHandle)
      function EventRegistry:UnregisterFrameEventAndCallback(frameEvent, ...)
        self:UnregisterFrameEvent(frameEvent)
        self:UnregisterCallback(frameEvent, ...)
      end
      function EventRegistry:GetEventCounts(...)
        local lines = {}
        for i = 1, select("#", ...) do
          local frameEvent = select(i, ...)
          lines[i] = tostring(frameEvent) .. " : " .. tostring(counts[frameEvent] or "?")
        end
        return table.concat(lines, "\n")
      end
    end

    if rawget(_G, "EditModeManagerFrame") == nil then
      -- A frame, as the game's is (addons ask it for its events), hidden:
      -- it enters and leaves Edit Mode directly rather than as a panel.
      EditModeManagerFrame = CreateFrame("Frame", "EditModeManagerFrame", UIParent)
      EditModeManagerFrame:Hide()
      EditModeManagerFrame._editModeActive = false
      fallbackManager = EditModeManagerFrame
      function EditModeManagerFrame:IsEditModeActive()
        return self._editModeActive
      end
      function EditModeManagerFrame:EnterEditMode()
        if self._editModeActive then return end
        self._editModeActive = true
        EventRegistry:TriggerEvent("EditMode.Enter")
      end
      function EditModeManagerFrame:ExitEditMode()
        if not self._editModeActive then return end
        self._editModeActive = false
        local editMode = rawget(_G, "C_EditMode")
        local onExit = type(editMode) == "table" and rawget(editMode, "OnEditModeExit") or nil
        if type(onExit) == "function" then onExit() end
        EventRegistry:TriggerEvent("EditMode.Exit")
      end
    end
  end

  local function manager()
    local frame = rawget(_G, "EditModeManagerFrame")
    if type(frame) ~= "table" then return nil end
    return frame
  end
  local function reportError(message)
    local handler = geterrorhandler()
    if type(handler) == "function" then pcall(handler, message) end
  end
  -- Blizzard's manager once it has set itself up.
  local function initialisedManager()
    local frame = manager()
    if not frame or type(frame.registeredSystemFrames) ~= "table" or type(frame.IsInitialized) ~= "function" then
      return nil
    end
    local ok, initialised = pcall(frame.IsInitialized, frame)
    if ok and initialised == true then return frame end
  end
  local function isActive(frame)
    if type(frame.IsEditModeActive) ~= "function" then return false end
    local ok, active = pcall(frame.IsEditModeActive, frame)
    return ok and active == true
  end

  -- Blizzard's manager is a UI panel: it enters Edit Mode when shown and
  -- leaves it when hidden. The fallback enters and leaves directly.
  function __SKV_ToggleEditMode()
    local frame = manager()
    if not frame then return false end
    local ok, message = pcall(function()
      local showPanel, hidePanel = rawget(_G, "ShowUIPanel"), rawget(_G, "HideUIPanel")
      if frame ~= fallbackManager and type(frame.IsShown) == "function" and type(showPanel) == "function" then
        if frame:IsShown() then hidePanel(frame) else showPanel(frame) end
      elseif isActive(frame) then
        frame:ExitEditMode()
      else
        frame:EnterEditMode()
      end
    end)
    if not ok then reportError(message) end
    return true
  end

  function __SKV_EditModeActive()
    local frame = manager()
    return frame ~= nil and isActive(frame)
  end

  local function systemName(system)
    return __SKV_EnumName("EditModeSystem", system)
  end

  local function proxyBarSetting(index)
    local settings = rawget(_G, "Settings")
    if type(settings) ~= "table" or type(settings.GetSetting) ~= "function" or index == nil then return nil end
    return settings.GetSetting("PROXY_SHOW_ACTIONBAR_" .. tostring(index))
  end

  -- The dropdown that shows or hides the system outside Edit Mode, as the
  -- frame's own settings dialog offers it.
  local function visibilityOf(frame)
    local name = systemName(frame.system)
    local settingEnum = name and Enum["EditMode" .. name .. "Setting"] or nil
    local infoManager = rawget(_G, "EditModeSettingDisplayInfoManager")
    if type(settingEnum) ~= "table" or type(infoManager) ~= "table" then return nil end
    local infos = infoManager:GetSystemSettingDisplayInfo(frame.system)
    if type(infos) ~= "table" then return nil end
    local dropdown = __SKV_EnumValue("EditModeSettingDisplayType", "Dropdown", nil)
    local visible, visibility = rawget(settingEnum, "VisibleSetting"), rawget(settingEnum, "Visibility")
    for _, info in ipairs(infos) do
      local setting = info.setting
      if info.type == dropdown and type(info.options) == "table" and setting ~= nil
          and (setting == visible or setting == visibility)
          and (type(frame.ShouldShowSetting) ~= "function" or frame:ShouldShowSetting(setting)) then
        if type(frame.UpdateDisplayInfoOptions) == "function" then
          info = frame:UpdateDisplayInfoOptions(info) or info
        end
        local options = {}
        for i, option in ipairs(info.options or {}) do options[i] = { value = option.value, text = option.text } end
        local value = type(frame.GetSettingValue) == "function" and frame:GetSettingValue(setting) or nil
        return { setting = setting, label = info.name, value = value, options = options }
      end
    end
  end

  local function systemEntry(frame)
    local name
    if type(frame.GetSystemName) == "function" then name = frame:GetSystemName() end
    if name == nil then name = frame.systemNameString or systemName(frame.system) or "" end
    local shown
    if type(frame.IsVisible) == "function" then shown = frame:IsVisible()
    elseif type(frame.IsShown) == "function" then shown = frame:IsShown() end
    local entry = { system = frame.system, index = frame.systemIndex or 0, name = name, frame = rawget(frame, "_dagId"),
      shown = shown == true, visibility = visibilityOf(frame) }
    local actionBar = __SKV_EnumValue("EditModeSystem", "ActionBar", nil)
    if actionBar ~= nil and frame.system == actionBar and frame.systemIndex ~= nil then
      local setting = proxyBarSetting(frame.systemIndex)
      if setting ~= nil then entry.barEnabled = setting:GetValue() == true end
    end
    return entry
  end

  -- The Systems menu's listing; nil until Blizzard's manager is set up.
  function __SKV_EditModeSystems()
    local frame = initialisedManager()
    if not frame then return nil end
    local ok, listing = pcall(function()
      local layoutName, preset = "", false
      if type(frame.GetActiveLayoutInfo) == "function" then
        local info = frame:GetActiveLayoutInfo()
        if type(info) == "table" then
          layoutName = info.layoutName or ""
          preset = info.layoutType == __SKV_EnumValue("EditModeLayoutType", "Preset", 0)
        end
      end
      local systems = {}
      for _, systemFrame in ipairs(frame.registeredSystemFrames) do systems[#systems + 1] = systemEntry(systemFrame) end
      return { layoutName = layoutName, preset = preset, editModeActive = isActive(frame), systems = systems }
    end)
    if not ok then
      reportError(listing)
      return nil
    end
    return listing
  end

  function __SKV_SetEditModeBarEnabled(index, enabled)
    if not initialisedManager() or proxyBarSetting(index) == nil then return false end
    local ok, message = pcall(Settings.SetValue, "PROXY_SHOW_ACTIONBAR_" .. tostring(index), enabled)
    if not ok then reportError(message) end
    return ok
  end

  -- Saving while Edit Mode is open would keep its other unsaved changes
  -- too, and a preset layout cannot be changed (the client asks for a new
  -- layout then).
  function __SKV_SetEditModeSystemSetting(system, index, setting, value)
    local frame = initialisedManager()
    if not frame or isActive(frame) then return false end
    if type(frame.GetActiveLayoutInfo) == "function" then
      local okInfo, info = pcall(frame.GetActiveLayoutInfo, frame)
      if not okInfo then
        reportError(info)
        return false
      end
      if type(info) == "table" and info.layoutType == __SKV_EnumValue("EditModeLayoutType", "Preset", 0) then
        return false
      end
    end
    local target
    for _, systemFrame in ipairs(frame.registeredSystemFrames) do
      if systemFrame.system == system and (systemFrame.systemIndex or 0) == (index or 0) then
        target = systemFrame
        break
      end
    end
    if not target then return false end
    local ok, message = pcall(function()
      frame:OnSystemSettingChange(target, setting, value)
      frame:SaveLayouts()
    end)
    if not ok then reportError(message) end
    return ok
  end
end
