-- Section 10, first part: the registries this section keeps, xpcall with
-- arguments, the dispatch that charges addon code to its addon, the error
-- handler chain, secure calls and the secret-value substitutes.
do
  __SKV_REGISTERED_TESTS = {}
  __SKV_TEST_HOOKS = { before = {}, after = {} }
  __SKV_ADDON_CPU_MS = {}
  __SKV_ADDON_MEM_KB = {}
  __SKV_EVENT_CPU_MS = {}
  __SKV_EVENT_CPU_CALLS = {}
  -- Takes the arguments on to f through the host. The stack under f is
  -- the same as under a closure over them: the trampoline's tail call
  -- stands where the closure's did.
  -- A script stopped at a limit reaches no addon's message handler (it
  -- would run with Lua's hooks off, beyond any limit); this section's own
  -- handlers, which only note the error's stack, are listed here to run.
  local ownMessageHandlers = {}
  local stockXpcall = __host_xpcall_passing_arguments(function(f, ...) return f(...) end, false, ownMessageHandlers)
  -- The same for a dispatch: each handler called so has a time budget of
  -- its own, however long the handlers before it took.
  local handlerXpcall = __host_xpcall_passing_arguments(function(f, ...) return f(...) end, true, ownMessageHandlers)
  -- The error inspector lists this frame's locals and upvalues: n alone
  -- among the locals; stockXpcall and the library functions it calls among
  -- the upvalues. It is the chunk's xpcall, which the sections call, and
  -- the global.
  function xpcall(f, handler, ...)
    local n = select("#", ...)
    if n > 0 and type(f) ~= "function" then
      -- Not a function (a callable table, or nothing that can be called):
      -- called from a closure as ever, so that a call of what can't be
      -- called fails with the message it always had.
      local args = { ... }
      return stockXpcall(function() return f(unpack(args, 1, n)) end, handler)
    end
    return stockXpcall(f, handler, ...)
  end
  _G.xpcall = xpcall

  -- Asked at every dispatch and secure call: upvalues, not global look-ups.
  local type, taint = type, __SKV_TAINT
  -- Not the string methods, which an addon's change to the string table changes.
  local find, sub, gmatch = string.find, string.sub, string.gmatch

  -- The traceback and source of the latest error, taken where it was
  -- raised, and the number under which the host keeps its stack with the
  -- values of the addon's locals.
  local lastErrorTraceback, lastErrorOrigin, lastErrorValue, lastErrorFrames, lastErrorAddonCalled
  -- The host writes the traceback as debug.traceback does, with the file
  -- names Lua cuts given whole, and finds the first function that is not
  -- the bootstrap's: the source the error is charged to.
  local errorTraceback = __host_error_traceback
  -- Where the walk for an addon's call under an error stops: C_SKV's
  -- functions (its section adds them) stand for the game's engine and its
  -- player. What a test's AdvanceTime, FireEvent or SetWorld runs, the game
  -- runs from the engine with no addon on the stack, so the test that asked
  -- for the tick or the event is not the caller of Blizzard's handlers.
  engineEntries = {}
  -- Called by message handlers: level 3 is the host's guard that called the
  -- handler, 4 the function that raised.
  local function captureTraceback(err)
    local traceback, origin, frames, addonCalled = errorTraceback(4, err, engineEntries)
    lastErrorTraceback, lastErrorFrames, lastErrorAddonCalled = traceback, frames, addonCalled
    lastErrorOrigin = origin and __SKV_BASE.shortFileLabels(origin)
    lastErrorValue = err
    return err
  end
  -- Whether the capture at hand is this error's. A script stopped at a
  -- limit unwinds past the code that reports and clears the capture, so
  -- one may be left over from an earlier error, which is not this one's.
  local function capturedFor(err)
    return lastErrorTraceback ~= nil and rawequal(lastErrorValue, err)
  end
  -- A nested dispatch raises the same error again: keep the first capture,
  -- which shows where it really happened.
  captureOnce = function(err)
    if not capturedFor(err) then captureTraceback(err) end
    return err
  end
  ownMessageHandlers[captureOnce] = true

  runCharged = function(addon, fn, ...)
    if not addon then return fn(...) end
    local savedAddon, savedForced = activeHandlerAddon, taint.forced
    activeHandlerAddon = addon
    local start = __host_precise_ms()
    local ok, err = xpcall(fn, captureOnce, ...)
    local cpu = __SKV_ADDON_CPU_MS
    cpu[addon] = (cpu[addon] or 0) + (__host_precise_ms() - start)
    activeHandlerAddon, taint.forced = savedAddon, savedForced
    if not ok then error(err, 0) end
  end
  __SKV_RunCharged = runCharged

  local function handlersOf(frame)
    return type(frame) == "table" and rawget(frame, "_secureHandlers") or nil
  end

  runAttributed = function(frame, handler, ...)
    local secure = handlersOf(frame)
    if secure and secure[handler] then
      return runCharged(rawget(frame, "_addon"), __SKV_SecureBoundary, handler, frame, ...)
    end
    return runCharged(rawget(frame, "_addon"), handler, frame, ...)
  end

  function __SKV_CurrentAddon()
    local loading = rawget(_G, "__SKV_CURRENT_LOADING_ADDON")
    if loading ~= nil then return loading end
    return activeHandlerAddon
  end

  -- Error handlers. Every error that reaches any handler is written to the
  -- dev log once, whoever installed the handler: Blizzard's script-errors
  -- window and an addon's error collector replace the handler, and addons
  -- hand their own errors to geterrorhandler()(msg).
  -- The logged texts of the latest errors, by message. An OnUpdate that
  -- raises at every frame raises the same message from the same place each
  -- time; Lua keeps one copy of each text, so telling the repeat is a table
  -- look-up and two comparisons, and its logged text is made once. At most
  -- kRecentErrorTexts messages are remembered.
  local kRecentErrorTexts = 64
  local recentErrorTexts, recentErrorCount = {}, 0
  local function recordError(msg, level)
    local traceback, frames, origin = lastErrorTraceback, lastErrorFrames, lastErrorOrigin
    local addonCalled = lastErrorAddonCalled
    if not capturedFor(msg) then
      local taken, _, number, called = errorTraceback(level, msg, engineEntries)
      traceback, frames, origin, addonCalled = taken, number, nil, called
    end
    lastErrorTraceback, lastErrorOrigin, lastErrorValue, lastErrorFrames, lastErrorAddonCalled = nil, nil, nil, nil, nil
    local message = tostring(msg)
    local recent = recentErrorTexts[message]
    if recent and recent.traceback == traceback and recent.origin == origin and recent.addonCalled == addonCalled then
      __host_lua_error(recent.text, frames, recent.blizzard)
      return
    end
    -- Blizzard's code that an addon's own call started (a secure snippet
    -- run by its SetAttribute, a hook of its call) raises the addon's error;
    -- what C_SKV runs for a test has no addon's call under it.
    -- Whose error it is goes to the host beside the text: an addon's own
    -- message may begin with the mark.
    local blizzard = type(origin) == "string" and (find(origin, "^@?Blizzard_") or find(origin, "^@?middleclass/"))
      and not addonCalled and true or false
    -- The traceback names its files whole: they are the names the message may cut.
    local files = {}
    for name in gmatch(traceback, "\n\t([^\n:]+):%d+:") do files[#files + 1] = name end
    local text = __SKV_BASE.shortFileLabels((blizzard and "[Blizzard UI] " or "") ..
      __SKV_WholeFileNames(message, files) .. traceback)
    if not recent then
      if recentErrorCount >= kRecentErrorTexts then recentErrorTexts, recentErrorCount = {}, 0 end
      recentErrorCount = recentErrorCount + 1
    end
    recentErrorTexts[message] = {
      traceback = traceback, origin = origin, addonCalled = addonCalled, text = text, blizzard = blizzard,
    }
    __host_lua_error(text, frames, blizzard)
  end
  -- The error whose handler is running: it is in the dev log already, and a
  -- handler that passes it on to an earlier one adds nothing.
  local errorInHandler
  local function isInHandler(msg) return errorInHandler ~= nil and rawequal(errorInHandler, msg) end
  local function defaultErrorHandler(msg)
    if not isInHandler(msg) then recordError(msg, 3) end
    return msg
  end
  local currentErrorHandler = defaultErrorHandler
  -- What geterrorhandler hands out for an installed handler, and back.
  local handedOut
  local installedOf = setmetatable({}, { __mode = "k" })
  local errorCallstackHeight

  local function finishHandler(saved, ok, ...)
    errorInHandler = saved
    if not ok then error((...), 0) end
    return ...
  end
  -- Records the error unless its handler is already running, then runs the
  -- handler; the handler's own error goes to its caller. The traceback starts
  -- at `level` counted from here (a tail call that reached here is a level).
  local function handOver(handler, level, msg, ...)
    if isInHandler(msg) then return handler(msg, ...) end
    recordError(msg, level + 1)
    if handler == defaultErrorHandler then return msg end
    local saved = errorInHandler
    errorInHandler = msg
    return finishHandler(saved, pcall(handler, msg, ...))
  end

  reportScriptError = function(err)
    pcall(handOver, currentErrorHandler, 3, err)
    lastErrorTraceback, lastErrorOrigin, lastErrorValue, lastErrorFrames, lastErrorAddonCalled = nil, nil, nil, nil, nil
  end

  -- The addon of the innermost dispatch under way, for its message
  -- handler: one handler for every dispatch rather than a closure made for
  -- each. The handler runs before the stack unwinds, so the innermost
  -- dispatch still running is the one whose call raised.
  local dispatchingAddon
  local function dispatchHandler(e)
    if not capturedFor(e) then captureTraceback(e) end
    if not lastErrorOrigin and dispatchingAddon then lastErrorOrigin = "@" .. tostring(dispatchingAddon) end
    return e
  end
  ownMessageHandlers[dispatchHandler] = true
  function __SKV_SafeDispatchFor(addon, fn, ...)
    local outer = dispatchingAddon
    dispatchingAddon = addon
    local ok, err = handlerXpcall(runCharged, dispatchHandler, addon, fn, ...)
    dispatchingAddon = outer
    if not ok then reportScriptError(err) end
    return ok
  end

  safeDispatch = function(frame, handler, ...)
    if type(frame) ~= "table" then return __SKV_SafeDispatchFor(nil, handler, ...) end
    local secure = handlersOf(frame)
    if secure and secure[handler] then
      return __SKV_SafeDispatchFor(rawget(frame, "_addon"), __SKV_SecureBoundary, handler, frame, ...)
    end
    return __SKV_SafeDispatchFor(rawget(frame, "_addon"), handler, frame, ...)
  end

  function geterrorhandler()
    return handedOut or currentErrorHandler
  end
  function seterrorhandler(handler)
    if type(handler) ~= "function" then error("Usage: seterrorhandler(errfunc)", 2) end
    -- A handler saved from geterrorhandler and installed again is the one it stands for.
    handler = installedOf[handler] or handler
    currentErrorHandler = handler
    handedOut = nil
    if handler ~= defaultErrorHandler then
      handedOut = function(msg, ...) return handOver(handler, 3, msg, ...) end
      installedOf[handedOut] = handler
    end
  end

  -- debugstack([thread,] start, count1, count2): one line per frame of the
  -- addon code's stack, as the game writes it, from the start-th frame: the
  -- first count1 frames and the last count2, "..." between them when some are
  -- left out there. The program's own frames (the bootstrap, the host's
  -- runners, the C functions they call through) are not the game's.
  local debugStack = __host_debug_stack
  function debugstack(...)
    local thread
    local first = 1
    if type((...)) == "thread" then thread, first = (...), 2 end
    local start, count1, count2 = select(first, ...)
    start, count1, count2 = tonumber(start) or 1, tonumber(count1) or 12, tonumber(count2) or 10
    -- Counted from the host function: level 2 is this function's caller,
    -- unless the stack read is another thread's.
    local text = debugStack(thread, thread and 0 or 2, start, count1, count2, BOOTSTRAP_SOURCE)
    return text
  end
  function debuglocals(level)
    -- Under pcall the look-up runs one level further down: pcall, debuglocals, caller.
    local target = (tonumber(level) or 1) + 2
    local lines, index = {}, 1
    while true do
      local ok, name, value = pcall(__debug.getlocal, target, index)
      if not ok or name == nil then break end
      if sub(name, 1, 1) ~= "(" then lines[#lines + 1] = name .. " = " .. tostring(value) end
      index = index + 1
    end
    return table.concat(lines, "\n")
  end

  -- Secure calls: the callee's forceinsecure and its errors never reach the caller.
  local function finishSecureCall(saved, ok, ...)
    taint.forced = saved
    if ok then return ... end
    reportScriptError((...))
    errorCallstackHeight = nil
  end
  local function captureFirst(e)
    if not capturedFor(e) then captureTraceback(e) end
    return e
  end
  ownMessageHandlers[captureFirst] = true
  local function secureRun(fn, ...)
    return finishSecureCall(taint.forced, xpcall(fn, captureFirst, ...))
  end

  function securecall(fn, ...)
    if type(fn) ~= "function" then
      if type(fn) == "string" then fn = _G[fn] end
      if type(fn) ~= "function" then error("Usage: securecall(function or name, ...)", 2) end
    end
    return secureRun(fn, ...)
  end
  function securecallfunction(fn, ...)
    if type(fn) ~= "function" then error("Usage: securecallfunction(function, ...)", 2) end
    return secureRun(fn, ...)
  end
  function securecallmethod(object, method, ...)
    local fn = type(object) == "table" and rawget(object, method) or nil
    if type(fn) ~= "function" then error("Usage: securecallmethod(object, method, ...)", 2) end
    return secureRun(fn, object, ...)
  end
  -- Blizzard's edit mode finds each of its systems by a secure call over
  -- every registered one, tens of thousands of calls a login: a function
  -- is called here as securecall would, its answers dropped, without the
  -- four calls of Lua a secure call of its own takes around it. Like the
  -- game's, the range doesn't go through the global xpcall.
  function secureexecuterange(tbl, fn, ...)
    local direct = type(fn) == "function"
    for k, v in pairs(tbl) do
      if direct then
        local saved = taint.forced
        local ok, err = stockXpcall(fn, captureFirst, k, v, ...)
        taint.forced = saved
        if not ok then
          reportScriptError(err)
          errorCallstackHeight = nil
        end
      else
        securecall(fn, k, v, ...)
      end
    end
  end
  function CreateSecureDelegate(fn)
    if type(fn) ~= "function" then error("Usage: CreateSecureDelegate(luaFunction)", 2) end
    return function(...) return securecallfunction(fn, ...) end
  end
  function GetCurrentEnvironment()
    return getfenv(2)
  end
  function GetCallstackHeight()
    -- Not a tail call: that would take this function's level off the stack.
    local height = __host_stack_height(2)
    return height
  end
  function SetErrorCallstackHeight(height)
    errorCallstackHeight = height
  end
  function GetErrorCallstackHeight()
    return errorCallstackHeight
  end
  function AddSourceLocationExclude() end

  -- No restricted API hands out secret values here: everything is ordinary.
  local function no() return false end
  local function yes() return true end
  local function nothing() end
  local function same(...) return ... end
  issecretvalue, issecrettable, hasanysecretvalues = no, no, no
  canaccessvalue, canaccesstable, canaccessallvalues, canaccesssecrets = yes, yes, yes, yes
  dropsecretaccess, settablesecurity = nothing, nothing
  scrubsecretvalues, secretwrap, secretunwrap = same, same, same

  C_Secrets = rawget(_G, "C_Secrets") or {}
  for _, name in ipairs({ "HasSecretRestrictions", "ShouldActionCooldownBeSecret", "ShouldAurasBeSecret",
    "ShouldCooldownsBeSecret", "ShouldSpellAuraBeSecret", "ShouldSpellBookItemCooldownBeSecret",
    "ShouldSpellCooldownBeSecret", "ShouldTotemSlotBeSecret", "ShouldTotemSpellBeSecret",
    "ShouldUnitAuraIndexBeSecret", "ShouldUnitAuraInstanceBeSecret", "ShouldUnitAuraSlotBeSecret",
    "ShouldUnitComparisonBeSecret", "ShouldUnitHealthMaxBeSecret", "ShouldUnitIdentityBeSecret",
    "ShouldUnitPowerBeSecret", "ShouldUnitPowerMaxBeSecret", "ShouldUnitSpellCastBeSecret",
    "ShouldUnitSpellCastingBeSecret", "ShouldUnitStatsBeSecret", "ShouldUnitThreatStateBeSecret",
    "ShouldUnitThreatValuesBeSecret" }) do
    C_Secrets[name] = no
  end
  C_Secrets.CanCompareUnitTokens = yes

  C_CombatLog = rawget(_G, "C_CombatLog") or {}
  function C_CombatLog.ApplyFilterSettings(settings)
    __SKV_COMBAT_LOG_FILTER = settings
  end
  C_CombatLog.RefilterEntries = nothing
  local band = bit.band
  local function matchesFilter(mask, flags)
    if type(mask) ~= "number" or type(flags) ~= "number" then return false end
    local shared = band(mask, flags)
    if band(shared, 0xF) ~= 0 and band(shared, 0xF0) ~= 0 and band(shared, 0x300) ~= 0
        and band(shared, 0xFC00) ~= 0 then
      return true
    end
    return band(shared, 0xFFFF0000) ~= 0
  end
  C_CombatLog.DoesObjectMatchFilter = matchesFilter
  -- The client's older names for the same filter and match.
  function CombatLogResetFilter()
    __SKV_COMBAT_LOG_FILTER = nil
  end
  function CombatLog_Object_IsA(unitFlags, mask)
    return matchesFilter(mask, unitFlags)
  end
  -- The client's own combat log keeps the entries that passed its filters;
  -- the simulation hands each event to its handlers as it happens and keeps
  -- none, so the log reads as empty and walking it ends at once.
  function CombatLogAddFilter(events, sourceFlags, destFlags)
    local filters = __SKV_COMBAT_LOG_FILTERS or {}
    filters[#filters + 1] = { events = events, sourceFlags = sourceFlags, destFlags = destFlags }
    __SKV_COMBAT_LOG_FILTERS = filters
  end
  local resetFilter = CombatLogResetFilter
  function CombatLogResetFilter()
    resetFilter()
    __SKV_COMBAT_LOG_FILTERS = nil
  end
  function CombatLogGetNumEntries() return 0 end
  function CombatLogSetCurrentEntry() return false end
  function CombatLogAdvanceEntry() return false end
  function CombatLogGetCurrentEntry() return nil end
  function CombatLogShowCurrentEntry() return false end

  C_LossOfControl = rawget(_G, "C_LossOfControl") or {}
  C_LossOfControl.GetActiveLossOfControlData = nothing
  C_LossOfControl.GetActiveLossOfControlDataByUnit = nothing
  C_LossOfControl.GetActiveLossOfControlDataCount = function() return 0 end
  C_LossOfControl.GetActiveLossOfControlDataCountByUnit = function() return 0 end

  local function scrubEach(n, first, ...)
    if n == 0 then return end
    local kind = type(first)
    if kind ~= "string" and kind ~= "number" and kind ~= "boolean" then first = nil end
    return first, scrubEach(n - 1, ...)
  end
  function scrub(...)
    return scrubEach(select("#", ...), ...)
  end
  local function mapEach(fn, n, first, ...)
    if n == 0 then return end
    return (fn(first)), mapEach(fn, n - 1, ...)
  end
  function mapvalues(fn, ...)
    return mapEach(fn, select("#", ...), ...)
  end
  function securecopy(value)
    local copies = {}
    local function copy(v)
      if type(v) ~= "table" then return v end
      if copies[v] then return copies[v] end
      local result = {}
      copies[v] = result
      for k, item in pairs(v) do result[copy(k)] = copy(item) end
      return result
    end
    return copy(value)
  end

  function debugprofilestart()
    __SKV_PROFILER_START = __host_precise_ms()
  end
  function debugprofilestop()
    return __host_precise_ms() - (rawget(_G, "__SKV_PROFILER_START") or 0)
  end
end
