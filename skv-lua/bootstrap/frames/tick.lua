-- Section 12, end: firing game events, the global event callbacks and the
-- simulation tick. These are the two roads by which events and time reach
-- addon code; the host calls __SKV_FireEvent and __SKV_TickSimulation.
do
  local world = __SKV_WORLD
  local ON_UPDATE_DISABLED = 0
  local ON_UPDATE_WHEN_VISIBLE_ONCE = 2
  local ON_UPDATE_ONCE = 3
  local ON_UPDATE_ALWAYS = 4

  local loggedIn = false
  function IsLoggedIn()
    return loggedIn
  end

  -- Callback containers.
  local containers = setmetatable({}, { __mode = "k" })
  local containerMeta = {}
  containerMeta.__index = {
    Cancel = function(self)
      local record = containers[self]
      if record then record.cancelled = true end
    end,
    IsCancelled = function(self)
      local record = containers[self]
      return record == nil or record.cancelled
    end,
  }
  containerMeta.__call = function(self, ...)
    local record = containers[self]
    if not record or record.cancelled then return end
    return record.fn(...)
  end
  local function isContainer(value)
    return type(value) == "table" and containers[value] ~= nil
  end

  C_FunctionContainers = rawget(_G, "C_FunctionContainers") or {}
  function C_FunctionContainers.CreateCallback(fn)
    if type(fn) ~= "function" then error("Usage: C_FunctionContainers.CreateCallback(func)", 3) end
    local container = setmetatable({}, containerMeta)
    containers[container] = { fn = fn, cancelled = false }
    return container
  end
  C_FunctionContainers.CreateCallback = __SKV_BASE.engineFunction(C_FunctionContainers.CreateCallback)

  -- The event callback registry: event -> list of entries.
  local callbacks = {}
  local usage = "Usage: RegisterEventCallback(eventName, callback)"

  local function addCallback(level, event, callback, frame, unitForm, ...)
    if type(event) ~= "string" or not (type(callback) == "function" or isContainer(callback)) then
      error(usage, level + 1)
    end
    local units
    if unitForm then
      units = {}
      for i = 1, select("#", ...) do
        local unit = select(i, ...)
        if type(unit) == "string" then units[string.lower(unit)] = true end
      end
    end
    local list = callbacks[event]
    if not list then
      list = {}
      callbacks[event] = list
    end
    list[#list + 1] = { callback = callback, units = units, owner = __SKV_CurrentAddon(), frame = frame }
  end

  local function removeCallback(level, event, callback, unitForm)
    if type(event) ~= "string" or not (type(callback) == "function" or isContainer(callback)) then
      error(usage, level + 1)
    end
    local list = callbacks[event]
    if not list then return end
    for i = #list, 1, -1 do
      local entry = list[i]
      if rawequal(entry.callback, callback) and (entry.units ~= nil) == unitForm then
        entry.removed = true
        table.remove(list, i)
      end
    end
    if #list == 0 then callbacks[event] = nil end
  end

  function RegisterEventCallback(event, callback)
    addCallback(2, event, callback, nil, false)
  end
  function RegisterUnitEventCallback(event, callback, ...)
    addCallback(2, event, callback, nil, true, ...)
  end
  function UnregisterEventCallback(event, callback)
    removeCallback(2, event, callback, false)
  end
  function UnregisterUnitEventCallback(event, callback)
    removeCallback(2, event, callback, true)
  end
  function __SKV_AddFrameEventCallback(frame, event, callback, ...)
    -- Level 3: the code that called the frame method.
    addCallback(3, event, callback, frame, select("#", ...) > 0, ...)
    return true
  end

  -- The bootstrap's own listeners hear the event name first.
  function __SKV_RegisterEventCallback(event, fn, owner)
    local list = callbacks[event]
    if not list then
      list = {}
      callbacks[event] = list
    end
    list[#list + 1] = { callback = function(_, ...) return fn(event, ...) end, owner = owner }
  end

  function __SKV_FireEventCallbacks(event, ...)
    local list = callbacks[event]
    if not list then return end
    local copy = {}
    for i = 1, #list do copy[i] = list[i] end
    local unit = ...
    unit = type(unit) == "string" and string.lower(unit) or nil
    for i = 1, #copy do
      local entry = copy[i]
      if not entry.removed and (entry.units == nil or (unit ~= nil and entry.units[unit])) then
        __SKV_SafeDispatchFor(entry.owner, entry.callback, entry.frame, ...)
      end
    end
  end

  function __SKV_FireEvent(event, ...)
    if event == "PLAYER_LOGIN" then
      loggedIn = true
    elseif event == "START_LOOT_ROLL" then
      local note = rawget(_G, "__SKV_NoteLootRollStart")
      if note then note(...) end
    end
    if event == nil then return end
    local list = __SKV_FramesForEvent(event)
    if list then
      local count, live = #list, 0
      for i = 1, count do
        local frame = list[i]
        local events = rawget(frame, "_events")
        if type(events) == "table" and events[event] then
          live = live + 1
          local scripts = rawget(frame, "_scripts")
          local handler = type(scripts) == "table" and scripts.OnEvent or nil
          if handler then safeDispatch(frame, handler, event, ...) end
        end
      end
      if live * 2 < count then __SKV_CompactEventFrames(event) end
    end
    local every = __SKV_FramesForAllEvents()
    for i = 1, #every do
      local frame = every[i]
      local events = rawget(frame, "_events")
      if rawget(frame, "_allEvents") and not (type(events) == "table" and events[event]) then
        local scripts = rawget(frame, "_scripts")
        local handler = type(scripts) == "table" and scripts.OnEvent or nil
        if handler then safeDispatch(frame, handler, event, ...) end
      end
    end
    __SKV_FireEventCallbacks(event, ...)
  end

  local rawget, type = rawget, type

  -- Runs a frame's OnUpdate handler unless its mode disabled it; answers
  -- whether it ran.
  local function fireOnUpdate(frame, handler, elapsed)
    local mode = rawget(frame, "_onUpdateMode")
    if mode == ON_UPDATE_DISABLED then return false end
    if mode == ON_UPDATE_WHEN_VISIBLE_ONCE or mode == ON_UPDATE_ONCE then frame._onUpdateMode = ON_UPDATE_DISABLED end
    safeDispatch(frame, handler, elapsed)
    return true
  end

  -- One OnUpdate; answers whether a handler ran.
  local function runOnUpdate(frame, elapsed)
    local scripts = rawget(frame, "_scripts")
    local handler = type(scripts) == "table" and scripts.OnUpdate or nil
    if not handler then return false end
    return fireOnUpdate(frame, handler, elapsed)
  end

  -- The way of the tick's walk to the OnUpdate handlers: each frame ever
  -- given one with its ancestors, made again when the frame tree or that
  -- list changed, and of those the chains whose frames are all shown, made
  -- again when a frame shows or hides. A region is taken whatever its flag:
  -- the count doesn't follow regions' flags.
  local chains, chainMoves, chainFrames = nil, nil, nil
  local toward, towardChains, towardShown = nil, nil, nil
  local isRegion = __SKV_FRAME_MODEL.isRegion
  local walkCounters = { __SKV_FRAME_TREE_MOVES, __SKV_UPDATE_SCRIPT_FRAMES, __SKV_FRAME_SHOWN_MOVES }
  local function updateWalkSet()
    local moves, frames, shown = __SKV_FRAME_TREE_MOVES, __SKV_UPDATE_SCRIPT_FRAMES, __SKV_FRAME_SHOWN_MOVES
    if chains == nil or chainMoves ~= moves.count or chainFrames ~= frames.count then
      chains = {}
      for frame in pairs(frames.frames) do
        local chain, at = {}, frame
        -- As deep as the walk goes; a loop of parents ends there too.
        while type(at) == "table" and #chain < 64 do
          chain[#chain + 1] = at
          at = rawget(at, "_parentFrame")
        end
        chains[#chains + 1] = chain
      end
      chainMoves, chainFrames = moves.count, frames.count
    end
    if toward == nil or towardChains ~= chains or towardShown ~= shown.count then
      local set = {}
      for i = 1, #chains do
        local chain = chains[i]
        local open = true
        for k = 1, #chain do
          local at = chain[k]
          if not rawget(at, "_shown") and not isRegion(at) then open = false break end
        end
        if open then
          for k = 1, #chain do set[chain[k]] = true end
        end
      end
      toward, towardChains, towardShown = set, chains, shown.count
    end
    return toward
  end

  local function callCount(name, ...)
    local fn = rawget(_G, name)
    if type(fn) ~= "function" then return 0 end
    return tonumber((fn(...))) or 0
  end

  -- `landsAt`, when given, is the clock time the tick ends on (the test
  -- clock sets it, so that its ticks don't sum their rounding); else the
  -- clock moves on by the tick's length.
  function __SKV_TickSimulation(elapsed, landsAt)
    elapsed = tonumber(elapsed) or 0
    -- Timers made anywhere in this tick (an OnUpdate, a callback) wait for the next one.
    local timerCount = #__SKV_TIMERS
    __SKV_CLOCK_TIME = tonumber(landsAt) or (__SKV_CLOCK_TIME + elapsed)
    __SKV_TICK_TIME = elapsed
    local fired = callCount("__SKV_FlushFirstShowTextChanges")

    fired = fired + __host_fire_shown_updates(__SKV_ROOT_FRAMES, fireOnUpdate, elapsed, updateWalkSet(), walkCounters)

    local anywhere = __SKV_ANYWHERE_UPDATE_FRAMES
    if #anywhere > 0 then
      local copy = {}
      for i = 1, #anywhere do copy[i] = anywhere[i] end
      for _, frame in ipairs(copy) do
        local mode = rawget(frame, "_onUpdateMode")
        if (mode == ON_UPDATE_ONCE or mode == ON_UPDATE_ALWAYS) and not __SKV_FRAME_MODEL.isVisible(frame) then
          if runOnUpdate(frame, elapsed) then fired = fired + 1 end
        end
      end
      local kept = {}
      for _, frame in ipairs(__SKV_ANYWHERE_UPDATE_FRAMES) do
        local mode = rawget(frame, "_onUpdateMode")
        if mode == ON_UPDATE_ONCE or mode == ON_UPDATE_ALWAYS then
          kept[#kept + 1] = frame
        else
          frame._anywhereUpdate = nil
        end
      end
      __SKV_ANYWHERE_UPDATE_FRAMES = kept
    end

    fired = fired + world.tickTimers(timerCount)
    fired = fired + callCount("__SKV_RunDueFinalizers")

    fired = fired + callCount("__SKV_TickSignalMaps")
    fired = fired + callCount("__SKV_TickAnimations", elapsed)
    local messageFrames = rawget(_G, "__SKV_TickMessageFrames")
    if type(messageFrames) == "function" then messageFrames() end
    return fired
  end

  local function hasUpdate(frame)
    local scripts = rawget(frame, "_scripts")
    return type(scripts) == "table" and scripts.OnUpdate ~= nil and rawget(frame, "_onUpdateMode") ~= ON_UPDATE_DISABLED
  end
  local function shownTreeUpdates(frame, depth)
    if hasUpdate(frame) then return true end
    if depth >= 64 then return false end
    local children = rawget(frame, "_children")
    if type(children) ~= "table" then return false end
    for i = 1, #children do
      local child = children[i]
      if type(child) == "table" and rawget(child, "_shown") and shownTreeUpdates(child, depth + 1) then return true end
    end
    return false
  end
  local function callValue(name)
    local fn = rawget(_G, name)
    if type(fn) ~= "function" then return nil end
    return fn()
  end

  function __SKV_ScheduledWork()
    local every = callValue("__SKV_AnimationsPlaying") == true or callValue("__SKV_FirstShowTextChangesPending") == true
    if not every then
      for _, root in ipairs(__SKV_ROOT_FRAMES) do
        if rawget(root, "_shown") and shownTreeUpdates(root, 1) then
          every = true
          break
        end
      end
    end
    if not every then
      for _, frame in ipairs(__SKV_ANYWHERE_UPDATE_FRAMES) do
        local mode = rawget(frame, "_onUpdateMode")
        local scripts = rawget(frame, "_scripts")
        if (mode == ON_UPDATE_ONCE or mode == ON_UPDATE_ALWAYS) and type(scripts) == "table" and scripts.OnUpdate then
          every = true
          break
        end
      end
    end
    local nextDue
    local messageWork = rawget(_G, "__SKV_MessageFramesWork")
    if type(messageWork) == "function" then
      -- Either "a fade is running" or the seconds until the first fade starts.
      local fades, wait = messageWork()
      if fades == true then every = true end
      if type(fades) == "number" then
        nextDue = fades
      elseif type(wait) == "number" then
        nextDue = wait
      end
    end
    for _, timer in ipairs(__SKV_TIMERS) do
      if not timer.cancelled and timer.remainingIterations ~= 0 then
        local wait = math.max(0, timer.expiresAt - __SKV_CLOCK_TIME)
        if nextDue == nil or wait < nextDue then nextDue = wait end
      end
    end
    local signal = callValue("__SKV_SignalMapsWork")
    if type(signal) == "number" and (nextDue == nil or signal < nextDue) then nextDue = signal end
    return every, nextDue
  end
end
