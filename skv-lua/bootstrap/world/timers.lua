-- Timers, timed signal maps and the tick time (C_Timer on the game clock).
do
  __SKV_TIMERS = {}
  __SKV_TICK_TIME = 0

  -- A due time that the clock reaches to within this is due: clock times
  -- and intervals each carry their rounding (a ticker armed at t0 + 3/30
  -- for 0.1 s may be due a hair past t0 + 6/30), and a ticker would wait a
  -- tick more at every firing. The test clock drops rests below it too.
  local DUE_ROUNDING = 1e-9

  local function currentOwner()
    return __SKV_CurrentAddon and __SKV_CurrentAddon() or nil
  end

  C_Timer = rawget(_G, "C_Timer") or {}

  -- The game's C_Timer is the engine's C code: it refuses a callback that
  -- isn't a function at the call, naming the line that made it, where a
  -- stored nil would fail at some later tick with nothing that leads back
  -- to the caller. The functions run under engineFunction's closure, so
  -- that line is found for a tail call too: past the check, the function
  -- and the closure.
  local engineFunction = __SKV_BASE.engineFunction
  local function requireCallback(callback, usage)
    if type(callback) ~= "function" then error(usage, 4) end
  end

  function C_Timer.After(duration, callback)
    requireCallback(callback, "Usage: C_Timer.After(seconds, callback)")
    local timers = __SKV_TIMERS
    timers[#timers + 1] = {
      expiresAt = __SKV_CLOCK_TIME + (tonumber(duration) or 0),
      remainingIterations = 1,
      callback = callback,
      cancelled = false,
      owner = currentOwner(),
    }
  end

  local tickerMethods = {
    Cancel = function(self) self.cancelled = true end,
    IsCancelled = function(self) return self.cancelled end,
  }
  local function newTicker(duration, callback, iterations)
    local interval = tonumber(duration) or 0.1
    local ticker = {
      expiresAt = __SKV_CLOCK_TIME + interval,
      interval = interval,
      remainingIterations = iterations or -1,
      callback = callback,
      cancelled = false,
      owner = currentOwner(),
      Cancel = tickerMethods.Cancel,
      IsCancelled = tickerMethods.IsCancelled,
    }
    local timers = __SKV_TIMERS
    timers[#timers + 1] = ticker
    return ticker
  end
  function C_Timer.NewTicker(duration, callback, iterations)
    requireCallback(callback, "Usage: C_Timer.NewTicker(seconds, callback [, iterations])")
    return newTicker(duration, callback, iterations)
  end
  function C_Timer.NewTimer(duration, callback)
    requireCallback(callback, "Usage: C_Timer.NewTimer(seconds, callback)")
    return newTicker(duration, callback, 1)
  end

  -- Runs the due timers among the first `limit` records (all when nil) and
  -- answers how many fired. Records appended by callbacks, or by anything
  -- else that ran since the tick began counting, wait for the next tick, so
  -- a timer that re-arms itself cannot keep the pass going.
  function __SKV_WORLD.tickTimers(limit)
    local timers = __SKV_TIMERS
    local count = math.min(limit or #timers, #timers)
    local fired = 0
    for i = 1, count do
      local timer = timers[i]
      if not timer.cancelled and timer.remainingIterations ~= 0
        and __SKV_CLOCK_TIME + DUE_ROUNDING >= timer.expiresAt then
        -- Counted and re-armed before the callback runs: one stopped at a
        -- script limit unwinds past everything after it, and a one-shot
        -- timer left due would run again at every later tick. Nothing in a
        -- tick moves the clock, so the next due time is the same either side
        -- of the call. A spent timer is marked cancelled after its last
        -- callback, which may still ask IsCancelled.
        if timer.remainingIterations > 0 then timer.remainingIterations = timer.remainingIterations - 1 end
        local again = timer.interval and timer.remainingIterations ~= 0
        if again then timer.expiresAt = __SKV_CLOCK_TIME + timer.interval end
        fired = fired + 1
        __SKV_SafeDispatchFor(timer.owner, timer.callback, timer)
        if not again then timer.cancelled = true end
      end
    end
    local kept = {}
    for _, timer in ipairs(__SKV_TIMERS) do
      if not timer.cancelled and timer.remainingIterations ~= 0 then kept[#kept + 1] = timer end
    end
    __SKV_TIMERS = kept
    return fired
  end

  -- Timed signal maps: only maps holding at least one key are looked at.
  local activeMaps = {}

  -- Keys of one type compare with `<` where Lua allows it; keys of different
  -- types (or of types `<` refuses) are ordered by type name and then by
  -- their text, so that one addon's mixed keys cannot raise inside the tick
  -- and stop every other addon's timers and signals.
  local function keyText(key)
    local ok, text = pcall(tostring, key)
    if ok and type(text) == "string" then return text end
    return ""
  end
  local function keyBefore(a, b)
    local typeA, typeB = type(a), type(b)
    if typeA ~= typeB then return typeA < typeB end
    if typeA == "number" or typeA == "string" then return a < b end
    if typeA == "boolean" then return (not a) and b end
    return keyText(a) < keyText(b)
  end
  local signalMapMethods = {}
  function signalMapMethods:SignalAt(key, at)
    local time = tonumber(at)
    if time == nil then error("bad argument #2 to 'SignalAt' (number expected, got " .. type(at) .. ")", 2) end
    self._signals[key] = time
    activeMaps[self] = true
  end
  function signalMapMethods:SignalAfter(key, seconds)
    self:SignalAt(key, __SKV_CLOCK_TIME + seconds)
  end
  function signalMapMethods:CancelSignal(key)
    self._signals[key] = nil
    if next(self._signals) == nil then activeMaps[self] = nil end
  end
  function signalMapMethods:CancelAllSignals()
    self._signals = {}
    activeMaps[self] = nil
  end
  function signalMapMethods:GetNextSignal()
    local bestKey, bestTime
    for key, at in pairs(self._signals) do
      if bestTime == nil or at < bestTime or (at == bestTime and keyBefore(key, bestKey)) then
        bestKey, bestTime = key, at
      end
    end
    if bestTime ~= nil then return bestKey, bestTime end
  end
  function signalMapMethods:GetSignalCount()
    local n = 0
    for _ in pairs(self._signals) do n = n + 1 end
    return n
  end
  function signalMapMethods:GetSignalTime(key)
    return self._signals[key]
  end
  function signalMapMethods:HasSignal(key)
    return self._signals[key] ~= nil
  end

  function C_Timer.NewTimedSignalMap(callback)
    requireCallback(callback, "Usage: C_Timer.NewTimedSignalMap(callback)")
    local map = { _signals = {}, _callback = callback, _owner = currentOwner() }
    for name, method in pairs(signalMapMethods) do map[name] = method end
    return map
  end
  for _, name in ipairs({ "After", "NewTicker", "NewTimer", "NewTimedSignalMap" }) do
    C_Timer[name] = engineFunction(C_Timer[name])
  end

  function __SKV_TickSignalMaps()
    local due = {}
    for map in pairs(activeMaps) do
      for key, at in pairs(map._signals) do
        if at <= __SKV_CLOCK_TIME + DUE_ROUNDING then due[#due + 1] = { map = map, key = key, at = at } end
      end
    end
    table.sort(due, function(a, b)
      if a.at ~= b.at then return a.at < b.at end
      return keyBefore(a.key, b.key)
    end)
    for _, signal in ipairs(due) do
      local map = signal.map
      if map._signals[signal.key] == signal.at then
        map:CancelSignal(signal.key)
        __SKV_SafeDispatchFor(map._owner, map._callback, signal.key)
      end
    end
    return #due
  end

  function __SKV_SignalMapsWork()
    local nearest
    for map in pairs(activeMaps) do
      for _, at in pairs(map._signals) do
        local wait = math.max(0, at - __SKV_CLOCK_TIME)
        if nearest == nil or wait < nearest then nearest = wait end
      end
    end
    return nearest
  end

  function GetTickTime()
    return __SKV_TICK_TIME
  end
end
