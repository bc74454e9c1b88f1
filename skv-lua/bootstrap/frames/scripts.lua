-- Section 12: events, scripts and OnUpdate modes of frames. The event
-- registry keeps one list per event in registration order; unregistering
-- only clears the frame's `_events` entry, and a fire that finds more than
-- half of a list stale compacts it. Handlers register, unregister, show and
-- hide frames while a fire or a pass runs, so nothing here changes a list
-- that a walk may be reading, except by appending.
do
  -- Asked on every object the UI builds: upvalues, not look-ups in the
  -- global table, which Blizzard's UI fills with tens of thousands of names.
  local type, rawget, rawset, ipairs = type, rawget, rawset, ipairs
  local model = __SKV_FRAME_MODEL
  local common, frameOnly = model.common, model.frameOnly

  local eventFrames = {}   -- event -> list of frames
  local eventMembers = {}  -- event -> weak set of the frames in that list
  local everyEvent = {}    -- frames registered for every event

  __SKV_ANYWHERE_UPDATE_FRAMES = {}

  -- Every object that was ever given an OnUpdate handler, whatever became
  -- of it since; `count` moves when one joins. The tick's walk of the shown
  -- frames goes only toward these.
  local updateFrames = { count = 0, frames = setmetatable({}, { __mode = "k" }) }
  __SKV_UPDATE_SCRIPT_FRAMES = updateFrames
  local function noteScript(self, scriptType)
    if scriptType == "OnUpdate" and not updateFrames.frames[self] then
      updateFrames.frames[self] = true
      updateFrames.count = updateFrames.count + 1
    end
  end
  model.noteScript = noteScript

  function __SKV_RegisterFrameEvent(frame, event)
    if event == nil or event ~= event then return end
    changedFrames[frame] = true
    local events = rawget(frame, "_events")
    if type(events) ~= "table" then
      events = {}
      rawset(frame, "_events", events)
    end
    events[event] = true
    local list = eventFrames[event]
    if not list then
      list = {}
      eventFrames[event] = list
      eventMembers[event] = setmetatable({}, { __mode = "k" })
    end
    local members = eventMembers[event]
    if not members[frame] then
      members[frame] = true
      list[#list + 1] = frame
    end
  end
  function __SKV_FramesForEvent(event)
    if event == nil then return nil end
    return eventFrames[event]
  end

  function __SKV_CompactEventFrames(event)
    local list = eventFrames[event]
    if not list then return end
    local members = eventMembers[event]
    local kept = {}
    for i = 1, #list do
      local frame = list[i]
      local events = rawget(frame, "_events")
      if type(events) == "table" and events[event] then
        kept[#kept + 1] = frame
      else
        members[frame] = nil
      end
    end
    eventFrames[event] = kept
  end

  function __SKV_RegisterAllEvents(frame)
    if rawget(frame, "_allEvents") then return end
    rawset(frame, "_allEvents", true)
    everyEvent[#everyEvent + 1] = frame
  end
  function __SKV_UnregisterAllEvents(frame)
    if not rawget(frame, "_allEvents") then return end
    rawset(frame, "_allEvents", nil)
    local kept = {}
    for i = 1, #everyEvent do
      if everyEvent[i] ~= frame then kept[#kept + 1] = everyEvent[i] end
    end
    everyEvent = kept
  end
  function __SKV_FramesForAllEvents()
    return everyEvent
  end

  -- Any name registers, as in the client: an addon written for a newer
  -- client, or a test's own event, must not fail here. A name that neither
  -- the documentation nor the carried list knows is likelier a typo, so it is
  -- reported, once per name and addon. Blizzard's code registers only events
  -- its client has, so what it registers is known from then on, to addons too.
  local registeredByBlizzard, reportedUnknown = {}, {}
  local function noteUnknownEvent(event)
    -- Blizzard's UI registers thousands of events in a load: the carried
    -- list answers nearly all before the stack is looked at.
    if type(event) ~= "string" or registeredByBlizzard[event] or __SKV_SURFACE.carriedEvent(event) then return end
    local location = __SKV_CallerLocation("")
    if string.sub(location, 1, 9) == "Blizzard_" then
      registeredByBlizzard[event] = true
      return
    end
    -- Only an addon's file is told of: the program's own code and the
    -- console register what they mean to.
    local addon = string.match(location, "^([^/:]+)/")
    if not addon then return end
    local reported = reportedUnknown[addon]
    if not reported then
      reported = {}
      reportedUnknown[addon] = reported
    end
    if reported[event] or __SKV_SURFACE.isKnownEvent(event) then return end
    reported[event] = true
    __host_ui_warn(location, addon .. " registered the event " .. event
      .. ", which this client's documentation does not list")
  end
  function common.RegisterEvent(self, event)
    noteUnknownEvent(event)
    __SKV_RegisterFrameEvent(self, event)
  end
  function common.UnregisterEvent(self, event)
    local events = rawget(self, "_events")
    if type(events) == "table" and event ~= nil then events[event] = nil end
    changedFrames[self] = true
  end
  function frameOnly.RegisterUnitEvent(self, event, ...)
    noteUnknownEvent(event)
    __SKV_RegisterFrameEvent(self, event)
    -- Kept for the record: a fire reaches the frame whatever unit it names.
    if event ~= nil then
      local units = rawget(self, "_unitEvents")
      if type(units) ~= "table" then
        units = {}
        self._unitEvents = units
      end
      units[event] = { ... }
    end
    return true
  end
  function frameOnly.RegisterAllEvents(self)
    __SKV_RegisterAllEvents(self)
  end
  function frameOnly.UnregisterAllEvents(self)
    self._events = {}
    changedFrames[self] = true
    __SKV_UnregisterAllEvents(self)
  end
  function frameOnly.IsEventRegistered(self, event)
    local events = rawget(self, "_events")
    if type(events) == "table" and event ~= nil and events[event] == true then return true end
    return rawget(self, "_allEvents") == true
  end
  -- Not tail calls: a usage error is raised at a fixed depth, the addon's line.
  function frameOnly.RegisterEventCallback(self, event, callback)
    local added = __SKV_AddFrameEventCallback(self, event, callback)
    return added
  end
  function frameOnly.RegisterUnitEventCallback(self, event, callback, ...)
    local added = __SKV_AddFrameEventCallback(self, event, callback, ...)
    return added
  end

  -- Scripts.
  function __SKV_WithIntrinsic(intrinsic, handler)
    if type(intrinsic) ~= "table" or type(intrinsic.fn) ~= "function" then return handler end
    if handler == nil then return intrinsic.fn end
    local own = intrinsic.fn
    local order = intrinsic.order
    if order == "postcall" then
      return function(...)
        local a, b, c, d = handler(...)
        own(...)
        return a, b, c, d
      end
    elseif order == "none" then
      return handler
    end
    return function(...)
      own(...)
      return handler(...)
    end
  end

  -- Its callers write the table it answers.
  local function scriptsOf(self)
    changedFrames[self] = true
    local scripts = rawget(self, "_scripts")
    if type(scripts) ~= "table" then
      scripts = {}
      rawset(self, "_scripts", scripts)
    end
    return scripts
  end
  model.scriptsOf = scriptsOf

  -- The game's SetScript and HookScript are the engine's: a handler that is
  -- not a function (nil clears a script, for SetScript) is refused at the
  -- call, where a stored one would fail at some later event or tick with
  -- nothing that leads back to the line that set it. They run under
  -- engineFunction's closure, so the refusal names that line even when it
  -- was a tail call.
  local function requireHandler(handler, usage, clears)
    if type(handler) ~= "function" and not (clears and handler == nil) then error(usage, 4) end
  end

  function common.SetScript(self, scriptType, handler)
    requireHandler(handler, "Usage: Frame:SetScript(scriptType, handler)", true)
    if scriptType == nil then return end
    local intrinsics = rawget(self, "_intrinsicScripts")
    local fn = __SKV_WithIntrinsic(type(intrinsics) == "table" and intrinsics[scriptType] or nil, handler)
    scriptsOf(self)[scriptType] = fn
    noteScript(self, scriptType)
    __SKV_NoteScriptTaint(self, fn, issecure())
  end
  function common.GetScript(self, scriptType)
    local scripts = rawget(self, "_scripts")
    if type(scripts) ~= "table" or scriptType == nil then return nil end
    return scripts[scriptType]
  end
  function common.HookScript(self, scriptType, hook)
    requireHandler(hook, "Usage: Frame:HookScript(scriptType, handler)")
    if scriptType == nil then return end
    local scripts = scriptsOf(self)
    local old = scripts[scriptType]
    local combined, secure = hook, issecure()
    if old then
      combined = function(...)
        old(...)
        return hook(...)
      end
      -- The original keeps running as securely as it did: a secure
      -- handler's restricted snippets must not fail because an addon
      -- hooked it. The hook, addon code, still runs tainted.
      local handlers = rawget(self, "_secureHandlers")
      secure = handlers ~= nil and handlers[old] == true
    end
    scripts[scriptType] = combined
    noteScript(self, scriptType)
    __SKV_NoteScriptTaint(self, combined, secure)
  end
  common.SetScript = __SKV_BASE.engineFunction(common.SetScript)
  common.HookScript = __SKV_BASE.engineFunction(common.HookScript)
  function common.HasScript(_, scriptType)
    return type(scriptType) == "string"
  end

  function frameOnly.SetOnUpdateMode(self, mode)
    self._onUpdateMode = mode
    if (mode == 3 or mode == 4) and not rawget(self, "_anywhereUpdate") then
      self._anywhereUpdate = true
      local list = __SKV_ANYWHERE_UPDATE_FRAMES
      list[#list + 1] = self
    end
  end
  function frameOnly.GetOnUpdateMode(self)
    local mode = rawget(self, "_onUpdateMode")
    if mode == nil then return 1 end
    return mode
  end

  -- The OnShow/OnHide pass: the deepest shown frames first, then the frame.
  local function visibilityPass(frame, script, depth)
    depth = depth or 1
    if depth <= 64 then
      local children = rawget(frame, "_children")
      if type(children) == "table" then
        for _, child in ipairs(children) do
          if type(child) == "table" and rawget(child, "_shown") ~= false and not model.isRegion(child) then
            visibilityPass(child, script, depth + 1)
          end
        end
      end
    end
    local hook = rawget(frame, "_onVisibility")
    if type(hook) == "function" then hook(frame, script == "OnShow") end
    local scripts = rawget(frame, "_scripts")
    local handler = type(scripts) == "table" and scripts[script] or nil
    if handler then safeDispatch(frame, handler) end
  end
  model.visibilityPass = function(frame, script)
    if model.isRegion(frame) then return end
    visibilityPass(frame, script)
  end
end
