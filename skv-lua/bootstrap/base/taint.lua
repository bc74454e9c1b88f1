-- Section 3, taint block: the taint state, the secure boundary and issecure.
do
  -- The global table's store asks who taints every new global, the `type`
  -- that puts back one addon code removed among them.
  local type = type
  -- Not the string methods, which an addon's change to the string table changes.
  local sub, find, match = string.sub, string.find, string.match
  -- Read and set around every secure call: held in an upvalue.
  local taint = { forced = false }
  __SKV_TAINT = taint

  local function leaveBoundary(saved, ok, ...)
    taint.forced = saved
    if not ok then error((...), 0) end
    return ...
  end
  local function passThrough(err)
    return err
  end

  local secureBoundary
  -- Stays on the stack while fn runs (no tail call): issecure looks for it.
  secureBoundary = function(fn, ...)
    local saved = taint.forced
    taint.forced = false
    -- Every script Blizzard's code set runs through here. A function with
    -- arguments takes xpcall's own way of passing them, which leaves the
    -- same frames under it as the closure below, without a table and a
    -- closure made for each call.
    if type(fn) == "function" and select("#", ...) > 0 then
      return leaveBoundary(saved, xpcall(fn, captureOnce or passThrough, ...))
    end
    local n, args = select("#", ...), { ... }
    return leaveBoundary(saved, xpcall(function() return fn(unpack(args, 1, n)) end, captureOnce or passThrough))
  end
  __SKV_SecureBoundary = secureBoundary

  -- Code an addon loaded: "<Addon>/<file>", not Blizzard's and not our own.
  local function judgeAddonSource(source)
    source = __SKV_BASE.shortFileLabels(source)
    local first = sub(source, 1, 1)
    if first ~= "@" and first ~= "=" then return false end
    if isSkvSource(source) then return false end
    local rest = sub(source, 2)
    if not find(rest, "/", 1, true) then return false end
    return sub(rest, 1, 9) ~= "Blizzard_" and sub(rest, 1, 12) ~= "middleclass/"
  end
  -- The answer depends on the chunk name alone, and the taint walks ask it
  -- for every level of the stack at every new global: each name is judged
  -- once (the names are the files loaded, a bounded set).
  local addonSources = {}
  local function isAddonSource(source)
    if type(source) ~= "string" then return false end
    local known = addonSources[source]
    if known == nil then
      known = judgeAddonSource(source)
      addonSources[source] = known
    end
    return known
  end

  -- Secure when the nearest of the secure boundary and an addon's code up
  -- the stack is the boundary. The host lists the chunk names below the
  -- boundary in one table: Blizzard's code asks at every step of some
  -- walks, where a debug.getinfo table for each level made a table and a
  -- short source text each.
  local stackSources = __host_stack_sources
  function issecure()
    if taint.forced then return false end
    local sources, metBoundary = stackSources(2, secureBoundary)
    for i = 1, #sources do
      if isAddonSource(sources[i]) then return false end
    end
    if metBoundary then return true end
    local addon = __SKV_CurrentAddon and __SKV_CurrentAddon() or nil
    return addon == nil or __SKV_IsBlizzardAddon(addon)
  end

  function forceinsecure()
    taint.forced = true
  end

  -- The addon an addon source belongs to: the first part of "<Addon>/<file>".
  local function addonOfSource(source)
    return match(sub(__SKV_BASE.shortFileLabels(source), 2), "^([^/]+)/")
  end

  -- Who taints execution from stack level `level` up, as issecure decides:
  -- the addon whose code runs nearest, else the addon whose handler runs or
  -- whose files load; nil while execution is secure. forceinsecure taints
  -- without an addon of its own.
  -- The walk runs at every new global, often deep in the XML loader: the
  -- host lists the stack's chunk names in one table, where a debug.getinfo
  -- per level made a table each.
  local function taintAt(level)
    local forced = taint.forced
    local sources, metBoundary = stackSources(level, not forced and secureBoundary or nil)
    for i = 1, #sources do
      local source = sources[i]
      if isAddonSource(source) then return addonOfSource(source) end
    end
    if metBoundary then return nil end
    local addon = __SKV_CurrentAddon and __SKV_CurrentAddon() or nil
    if addon ~= nil and not __SKV_IsBlizzardAddon(addon) then return addon end
    if forced then return "*** ForceTaint_Strong ***" end
    return nil
  end

  -- Globals that insecure code created, with the addon that tainted each.
  -- The global table's store notes every new global; a global that exists
  -- already is changed without a store, so a function that an addon's file
  -- defined also counts as that addon's wherever it is kept.
  local taintedGlobals = {}
  function __SKV_BASE.noteGlobalStore(name)
    taintedGlobals[name] = taintAt(2)
  end

  function issecurevariable(tbl, name)
    if name == nil then tbl, name = _G, tbl end
    if type(tbl) ~= "table" then return true, nil end
    local taint = tbl == _G and taintedGlobals[name] or nil
    if taint == nil then
      local value = rawget(tbl, name)
      if type(value) == "function" then
        local info = __debug.getinfo(value, "S")
        if info and info.what ~= "C" and isAddonSource(info.source) then taint = addonOfSource(info.source) end
      end
    end
    if taint ~= nil then return false, taint end
    return true, nil
  end

  function __SKV_NoteScriptTaint(frame, handler, secure)
    if type(frame) ~= "table" or type(handler) ~= "function" then return end
    local handlers = rawget(frame, "_secureHandlers")
    if secure then
      if not handlers then
        handlers = {}
        rawset(frame, "_secureHandlers", handlers)
      end
      handlers[handler] = true
    elseif handlers then
      handlers[handler] = nil
    end
  end
end
