-- Section 3, taint block: the taint state, the secure boundary and issecure.
do
  __SKV_TAINT = { forced = false }

  local function leaveBoundary(saved, ok, ...)
    __SKV_TAINT.forced = saved
    if not ok then error((...), 0) end
    return ...
  end
  local function passThrough(err)
    return err
  end

  local secureBoundary
  -- Stays on the stack while fn runs (no tail call): issecure looks for it.
  secureBoundary = function(fn, ...)
    local saved = __SKV_TAINT.forced
    __SKV_TAINT.forced = false
    local n, args = select("#", ...), { ... }
    return leaveBoundary(saved, xpcall(function() return fn(unpack(args, 1, n)) end, captureOnce or passThrough))
  end
  __SKV_SecureBoundary = secureBoundary

  -- Code an addon loaded: "<Addon>/<file>", not Blizzard's and not our own.
  local function isAddonSource(source)
    if type(source) ~= "string" then return false end
    source = __SKV_ShortFileLabels(source)
    local first = source:sub(1, 1)
    if first ~= "@" and first ~= "=" then return false end
    if isSkvSource(source) then return false end
    local rest = source:sub(2)
    if not rest:find("/", 1, true) then return false end
    return rest:sub(1, 9) ~= "Blizzard_" and rest:sub(1, 12) ~= "middleclass/"
  end

  function issecure()
    if __SKV_TAINT.forced then return false end
    local level = 2
    while true do
      local info = __debug.getinfo(level, "Sf")
      if not info then break end
      if info.func == secureBoundary then return true end
      if info.what ~= "C" and isAddonSource(info.source) then return false end
      level = level + 1
    end
    local addon = __SKV_CurrentAddon and __SKV_CurrentAddon() or nil
    return addon == nil or __SKV_IsBlizzardAddon(addon)
  end

  function forceinsecure()
    __SKV_TAINT.forced = true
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
