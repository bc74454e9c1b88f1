-- Section 10, end: the C_SKV namespace for addon developers and the test registry.
do
  local formatValue = __SKV_FormatValue

  function __SKV_TestFile()
    local info = __debug.getinfo(3, "S")
    if not info or not info.source or info.what == "C" then return nil end
    return __SKV_SourceName(info)
  end

  function __SKV_DeepEqual(a, b, seen)
    if rawequal(a, b) then return true end
    if type(a) ~= "table" or type(b) ~= "table" then return a == b end
    seen = seen or {}
    if seen[a] == b then return true end
    seen[a] = b
    for k, v in pairs(a) do
      if not __SKV_DeepEqual(v, rawget(b, k), seen) then return false end
    end
    for k in pairs(b) do
      if rawget(a, k) == nil then return false end
    end
    return true
  end

  local function quoted(text)
    return "\"" .. tostring(text) .. "\""
  end

  C_SKV = {}

  function C_SKV.Log(value)
    __host_c_skv_log(formatValue(value))
  end
  function C_SKV.Dump(value)
    local text = formatValue(value)
    __host_c_skv_log("[Dump] " .. text)
    return text
  end
  function C_SKV.Assert(condition, message)
    if not condition then
      error("C_SKV.Assert failed: " .. (message ~= nil and tostring(message) or "assertion failed"), 2)
    end
    return true
  end
  function C_SKV.AssertEquals(actual, expected, message)
    if not __SKV_DeepEqual(actual, expected) then
      error("C_SKV.AssertEquals failed: " .. (message ~= nil and tostring(message) .. ": " or "") .. "expected "
        .. formatValue(expected) .. ", got " .. formatValue(actual), 2)
    end
    return true
  end
  function C_SKV.AssertError(fn, pattern, message)
    if type(fn) ~= "function" then error("Usage: C_SKV.AssertError(fn [, pattern [, message]])", 2) end
    local prefix = "C_SKV.AssertError failed: " .. (message ~= nil and tostring(message) .. ": " or "")
    local ok, err = pcall(fn)
    if ok then error(prefix .. "the function didn't raise an error", 2) end
    if pattern ~= nil and not string.find(tostring(err), tostring(pattern)) then
      error(prefix .. "the error " .. formatValue(err) .. " doesn't match " .. formatValue(pattern), 2)
    end
    return err
  end

  function C_SKV.RegisterTest(name, fn)
    local running = rawget(_G, "__SKV_RUNNING_TEST")
    if running ~= nil then
      error("C_SKV.RegisterTest: a test can't register tests (" .. quoted(name) .. " from the test " .. quoted(running)
        .. ")", 2)
    end
    if type(name) ~= "string" or name == "" then
      error("Usage: C_SKV.RegisterTest(name, fn): the name must be a non-empty string", 2)
    end
    if type(fn) ~= "function" then
      error("Usage: C_SKV.RegisterTest(name, fn): the test " .. quoted(name) .. " has no function", 2)
    end
    for _, test in ipairs(__SKV_REGISTERED_TESTS) do
      if test.name == name then
        local where = test.file and (" (in " .. test.file .. ")") or ""
        error("C_SKV.RegisterTest: a test named " .. quoted(name) .. " is already registered" .. where, 2)
      end
    end
    local tests = __SKV_REGISTERED_TESTS
    tests[#tests + 1] = { name = name, fn = fn, file = __SKV_TestFile() }
  end

  function C_SKV.BeforeEach(fn)
    if type(fn) ~= "function" then error("Usage: C_SKV.BeforeEach(fn)", 2) end
    local hooks = __SKV_TEST_HOOKS.before
    hooks[#hooks + 1] = { fn = fn, file = __SKV_TestFile() }
  end
  function C_SKV.AfterEach(fn)
    if type(fn) ~= "function" then error("Usage: C_SKV.AfterEach(fn)", 2) end
    local hooks = __SKV_TEST_HOOKS.after
    hooks[#hooks + 1] = { fn = fn, file = __SKV_TestFile() }
  end

  function C_SKV.FireEvent(event, ...)
    if type(event) ~= "string" or event == "" then error("Usage: C_SKV.FireEvent(event, ...)", 2) end
    __SKV_FireEvent(event, ...)
  end

  function C_SKV.ReceiveAddonMessage(prefix, text, channel, sender)
    if type(prefix) ~= "string" or type(channel) ~= "string" or type(sender) ~= "string" then
      error("Usage: C_SKV.ReceiveAddonMessage(prefix, text, channel, sender)", 2)
    end
    -- Not a tail call: this function stays on the stack under the handlers.
    local received = __SKV_ReceiveAddonMessage(prefix, text, channel, sender)
    return received
  end

  -- Each tick is the step asked, or the part of the seconds left, counted
  -- out from the seconds themselves: a length taken from the clock's values
  -- carries the clock's rounding (0.016 became 0.015999999999963). The
  -- clock is set rather than summed: tick k lands on t0 + k * step, and the
  -- last on t0 + seconds itself, since a sum of thirtieths falls a little
  -- short of it. A rest within the rounding of a step is no tick of its own.
  local function advance(seconds, step)
    local start = __SKV_CLOCK_TIME
    local ticks = 0
    while seconds - ticks * step > 1e-9 do
      local left = seconds - ticks * step
      ticks = ticks + 1
      if left <= step + 1e-9 then
        __SKV_TickSimulation(left >= step - 1e-9 and step or left, start + seconds)
        return
      end
      __SKV_TickSimulation(step, start + ticks * step)
    end
  end
  function C_SKV.AdvanceTime(seconds, step)
    seconds, step = tonumber(seconds), tonumber(step or 1 / 30)
    -- Infinite or NaN amounts would tick forever.
    if not seconds or not (seconds >= 0) or seconds == math.huge or not step or not (step > 0) then
      error("Usage: C_SKV.AdvanceTime(seconds [, step]): seconds 0 or more, step above 0", 2)
    end
    if rawget(_G, "__SKV_ADVANCING_TIME") then
      error("C_SKV.AdvanceTime: time is already advancing (called from a script it ran)", 2)
    end
    __SKV_ADVANCING_TIME = true
    local ok, err = pcall(advance, seconds, step)
    __SKV_ADVANCING_TIME = nil
    if not ok then error(err, 0) end
    return seconds
  end

  local function changeWorld(api, op, value)
    local testWorld = rawget(_G, "__SKV_TEST_WORLD")
    if not testWorld then
      if op == "set" then
        error("C_SKV.SetWorld: the world can only be changed while SKV runs the tests", 3)
      end
      error("C_SKV.LoadScenario: a scenario can only be loaded while SKV runs the tests", 3)
    end
    local ok, reason = testWorld(op, value)
    if ok == false then error(api .. ": " .. tostring(reason), 3) end
  end
  function C_SKV.SetWorld(changes)
    if type(changes) ~= "table" then error("Usage: C_SKV.SetWorld{ key = value, ... }", 2) end
    changeWorld("C_SKV.SetWorld", "set", changes)
  end
  function C_SKV.LoadScenario(name)
    if type(name) ~= "string" or name == "" then error("Usage: C_SKV.LoadScenario(name)", 2) end
    changeWorld("C_SKV.LoadScenario", "load", name)
  end

  function C_SKV.GetState()
    local state = __SKV_WORLD_STATE
    return {
      activeBoss = state.activeBoss,
      inCombat = state.inCombatLockdown,
      groupSize = state.groupSize,
      playerHealthPct = state.playerHealthPct,
      bossHealthPct = state.targetHealthPct,
    }
  end

  -- An error under any of these is raised by what the engine runs.
  for _, fn in pairs(C_SKV) do engineEntries[fn] = true end
end
