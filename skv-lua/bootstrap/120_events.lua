-- Section 12 stand-in: the minimal event registry and tick of a world whose
-- frames are plain tables (an OnEvent script in `_scripts`, the owning addon
-- in `_addon`). The frame sections replace __SKV_FireEvent and
-- __SKV_TickSimulation with the full ones.
do
  local registered = {}     -- event -> list of frames, in registration order
  local allEvents = {}      -- frames registered for every event
  local callbacks = {}      -- event -> list of { fn, owner }

  local function indexOf(list, item)
    for i = 1, #list do
      if list[i] == item then return i end
    end
  end

  function __SKV_RegisterEventFrame(frame, event)
    local list = registered[event]
    if not list then
      list = {}
      registered[event] = list
    end
    if not indexOf(list, frame) then list[#list + 1] = frame end
  end
  function __SKV_UnregisterEventFrame(frame, event)
    local list = registered[event]
    local at = list and indexOf(list, frame)
    if at then table.remove(list, at) end
  end
  function __SKV_RegisterAllEventsFrame(frame)
    if not indexOf(allEvents, frame) then allEvents[#allEvents + 1] = frame end
  end
  function __SKV_RegisterEventCallback(event, fn, owner)
    local list = callbacks[event]
    if not list then
      list = {}
      callbacks[event] = list
    end
    list[#list + 1] = { fn = fn, owner = owner }
  end

  local function copy(list)
    local result = {}
    for i = 1, #(list or result) do result[i] = list[i] end
    return result
  end

  -- A frame that registers during the dispatch gets the next fire.
  function __SKV_FireEvent(event, ...)
    -- A roll's countdown starts with its announcement, before any handler asks.
    if event == "START_LOOT_ROLL" and __SKV_NoteLootRollStart then __SKV_NoteLootRollStart(...) end
    local frames = copy(registered[event])
    local seen = {}
    for _, frame in ipairs(frames) do
      seen[frame] = true
      local handler = frame._scripts and frame._scripts.OnEvent
      if handler then safeDispatch(frame, handler, event, ...) end
    end
    for _, frame in ipairs(copy(allEvents)) do
      if not seen[frame] then
        local handler = frame._scripts and frame._scripts.OnEvent
        if handler then safeDispatch(frame, handler, event, ...) end
      end
    end
    for _, callback in ipairs(copy(callbacks[event])) do
      __SKV_SafeDispatchFor(callback.owner, callback.fn, event, ...)
    end
  end

  __SKV_FRAMES = rawget(_G, "__SKV_FRAMES") or {}

  function __SKV_TickSimulation(elapsed)
    elapsed = tonumber(elapsed) or 0
    __SKV_CLOCK_TIME = __SKV_CLOCK_TIME + elapsed
    __SKV_TICK_TIME = elapsed
    __SKV_TickTimers()
    __SKV_TickSignalMaps()
  end
end
