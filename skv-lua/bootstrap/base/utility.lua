-- Section 3: mixins, hooks, and the client's table, string and math utilities.
do
  -- Calls the global function of that name (a host function) when there is
  -- one; nil otherwise. Sections keep it in a local of their own, so an
  -- addon replacing the global later changes nothing for them.
  function __SKV_BASE.callHost(name, ...)
    local fn = rawget(_G, name)
    if type(fn) ~= "function" then return nil end
    return fn(...)
  end

  -- A "Namespace.Function" name's two parts around its one dot, or nil for
  -- a name without exactly one dot between two non-empty parts (the match
  -- of "^([^%.]+)%.([^%.]+)$"), split by the host: thousands of definitions
  -- split their names as the state is set up.
  splitFullName = __host_split_full_name

  tinsert, tremove, foreach, foreachi, getn, sort =
    table.insert, table.remove, table.foreach, table.foreachi, table.getn, table.sort
  exp, frexp, ldexp, log10, sqrt, PI = math.exp, math.frexp, math.ldexp, math.log10, math.sqrt, math.pi
  strbyte, strchar, strfind, gmatch, gsub, strlen, strlower, strmatch, strrep, strrev, strsub, strupper =
    string.byte, string.char, string.find, string.gmatch, string.gsub, string.len, string.lower, string.match,
    string.rep, string.reverse, string.sub, string.upper

  -- Every class the client has, in its published colours: addons build
  -- their own tables from this one at load (a boss mod colours its NPC
  -- allies' names by class), and one missing class fails the whole file.
  RAID_CLASS_COLORS = {
    WARRIOR = { r = 0.78, g = 0.61, b = 0.43, colorStr = "ffc69b6d" },
    PALADIN = { r = 0.96, g = 0.55, b = 0.73, colorStr = "fff48cba" },
    HUNTER = { r = 0.67, g = 0.83, b = 0.45, colorStr = "ffaad372" },
    ROGUE = { r = 1.0, g = 0.96, b = 0.41, colorStr = "fffff468" },
    PRIEST = { r = 1.0, g = 1.0, b = 1.0, colorStr = "ffffffff" },
    DEATHKNIGHT = { r = 0.77, g = 0.12, b = 0.23, colorStr = "ffc41e3a" },
    SHAMAN = { r = 0.0, g = 0.44, b = 0.87, colorStr = "ff0070dd" },
    MAGE = { r = 0.25, g = 0.78, b = 0.92, colorStr = "ff3fc7eb" },
    WARLOCK = { r = 0.53, g = 0.53, b = 0.93, colorStr = "ff8788ee" },
    MONK = { r = 0.0, g = 1.0, b = 0.59, colorStr = "ff00ff98" },
    DRUID = { r = 1.0, g = 0.49, b = 0.04, colorStr = "ffff7c0a" },
    DEMONHUNTER = { r = 0.64, g = 0.19, b = 0.79, colorStr = "ffa330c9" },
    EVOKER = { r = 0.2, g = 0.58, b = 0.5, colorStr = "ff33937f" },
  }

  -- Mixins and callbacks.
  function Mixin(object, ...)
    for i = 1, select("#", ...) do
      local mixin = select(i, ...)
      if type(mixin) == "table" then
        for k, v in pairs(mixin) do object[k] = v end
      end
    end
    return object
  end
  function CreateFromMixins(...)
    return Mixin({}, ...)
  end
  function CreateAndInitFromMixin(mixin, ...)
    local object = CreateFromMixins(mixin)
    if object.Init then object:Init(...) end
    return object
  end
  function __SKV_DocMixin(name, object)
    local mixin = rawget(_G, name)
    if type(mixin) == "table" then
      for k, v in pairs(mixin) do object[k] = v end
    end
    return object
  end

  -- The registry refuses a callback that isn't a function when it is
  -- registered, with the game's own text, rather than failing at some
  -- later trigger; the error names the line that registered it, through a
  -- tail call too (the two registering methods run under engineFunction's
  -- closure, made below).
  local funcUsage = "CallbackRegistryMixin:RegisterCallback 'func' requires function type."
  CallbackRegistryMixin = {
    OnLoad = function(self)
      if not self._callbacks then self._callbacks = {} end
    end,
    GenerateCallbackEvents = function(self, events)
      if not self.Event then self.Event = {} end
      for _, name in ipairs(events or {}) do self.Event[name] = name end
    end,
    RegisterCallback = function(self, event, func, owner)
      if type(func) ~= "function" then error(funcUsage, 3) end
      if not self._callbacks then self._callbacks = {} end
      local byOwner = self._callbacks[event]
      if not byOwner then
        byOwner = {}
        self._callbacks[event] = byOwner
      end
      byOwner[owner == nil and tostring(func) or owner] = func
    end,
    UnregisterCallback = function(self, event, owner)
      local byOwner = self._callbacks and self._callbacks[event]
      if byOwner and owner ~= nil then byOwner[owner] = nil end
    end,
    TriggerEvent = function(self, event, ...)
      local byOwner = self._callbacks and self._callbacks[event]
      if not byOwner then return end
      for owner, func in pairs(byOwner) do
        if type(owner) == "table" then func(owner, ...) else func(...) end
      end
    end,
    -- Every event name is taken, so there is nothing to allow.
    SetUndefinedEventsAllowed = function(self, allowed)
      self.isUndefinedEventAllowed = allowed
    end,
    HasRegistrantsForEvent = function(self, event)
      local byOwner = self._callbacks and self._callbacks[event]
      return byOwner ~= nil and next(byOwner) ~= nil
    end,
    RegisterCallbackWithHandle = function(self, event, func, owner, ...)
      if type(func) ~= "function" then error(funcUsage, 3) end
      self:RegisterCallback(event, func, owner, ...)
      local key = owner == nil and tostring(func) or owner
      local registry = self
      return { Unregister = function() registry:UnregisterCallback(event, key) end }
    end,
    UnregisterEvents = function(self, events)
      if events == nil then
        self._callbacks = {}
        return
      end
      -- The table's keys are the events, as Event tables have them.
      for event in pairs(events) do
        if self._callbacks then self._callbacks[event] = nil end
      end
    end,
  }

  -- Hooks. A hook made by an addon runs as that addon even when Blizzard's
  -- code calls the hooked function. The original is found as a call finds
  -- it: a frame's methods live in its metatable and many globals behind the
  -- global table's look-up, so a raw read would miss them and drop the
  -- original. The wrapper itself is stored raw in the table.
  local select, unpack = select, unpack
  -- The game's engine makes many of the client's functions in C, which keep
  -- the caller of a tail call, where a Lua function takes its caller's
  -- frame and an error it raises for its caller names no line. A function
  -- under this closure keeps that caller, one level further up: it raises
  -- its caller's errors at level 3 where it would say 2.
  local engineFunction = __host_engine_function
  __SKV_BASE.engineFunction = engineFunction

  local function pack(...) return { n = select("#", ...), ... } end
  function hooksecurefunc(a, b, c)
    local tbl, name, hook
    if type(a) == "table" then
      tbl, name, hook = a, b, c
    else
      tbl, name, hook = _G, a, b
    end
    if (type(name) ~= "string" and type(name) ~= "number") or type(hook) ~= "function" then
      error("Usage: hooksecurefunc([table,] \"function\", hookfunc)", 3)
    end
    local original = tbl[name]
    if type(original) ~= "function" then
      error("hooksecurefunc(): " .. name .. " is not a function", 3)
    end
    local addon = __SKV_CurrentAddon and __SKV_CurrentAddon() or nil
    if __SKV_IsBlizzardAddon(addon) then addon = nil end
    rawset(tbl, name, function(...)
      local results = pack(original(...))
      if addon then __SKV_RunCharged(addon, hook, ...) else hook(...) end
      return unpack(results, 1, results.n)
    end)
  end
  hooksecurefunc = engineFunction(hooksecurefunc)
  CallbackRegistryMixin.RegisterCallback = engineFunction(CallbackRegistryMixin.RegisterCallback)
  CallbackRegistryMixin.RegisterCallbackWithHandle = engineFunction(CallbackRegistryMixin.RegisterCallbackWithHandle)

  function RegisterStaticConstants(t)
    local recorded = __host_recorded_static_constants and __host_recorded_static_constants()
    if type(recorded) == "table" then
      if type(t) == "table" then
        for k, v in pairs(recorded) do t[k] = v end
      end
      return
    end
    __host_unimplemented_api_warn("RegisterStaticConstants", __SKV_CallerLocation("Console:1"), "{ ... }",
      "nothing (the engine's static constants aren't in the install; the companion addon records them)")
  end

  -- Table utilities.
  function wipe(t)
    if type(t) ~= "table" then return t end
    for k in pairs(t) do t[k] = nil end
    return t
  end
  function tContains(t, item)
    if type(t) ~= "table" then return false end
    for _, v in pairs(t) do
      if v == item then return true end
    end
    return false
  end
  function table.count(t)
    local n = 0
    for _ in pairs(t) do n = n + 1 end
    return n
  end
  table.contains = tContains
  function table.indexof(t, value)
    for i = 1, #t do
      if t[i] == value then return i end
    end
  end
  function table.create()
    return {}
  end
  function table.keys(t)
    local keys = {}
    for k in pairs(t) do keys[#keys + 1] = k end
    return keys
  end
  function table.values(t)
    local values = {}
    for _, v in pairs(t) do values[#values + 1] = v end
    return values
  end
  function table.isempty(t)
    return next(t) == nil
  end
  function table.getcountinfo(t)
    local all, whole, largest = 0, 0, 0
    for k in pairs(t) do
      all = all + 1
      if type(k) == "number" and k >= 1 and k == math.floor(k) then
        whole = whole + 1
        if k > largest then largest = k end
      end
    end
    return all, whole, largest
  end
  function table.removeunordered(t, index)
    local n = #t
    index = index or n
    if index < 1 or index > n then return nil end
    local value = t[index]
    t[index] = t[n]
    t[n] = nil
    return value
  end
  function table.removevalue(t, value)
    local n, write, removed = #t, 1, 0
    for read = 1, n do
      local v = t[read]
      if v == value then
        removed = removed + 1
      else
        t[write] = v
        write = write + 1
      end
    end
    for i = write, n do t[i] = nil end
    return removed
  end

  -- Removes `count` elements (default 1) from `index` (default the last)
  -- on, closing the gap; answers the removed values in order.
  function table.removemulti(t, index, count)
    local n = #t
    index, count = tonumber(index) or n, tonumber(count) or 1
    if index < 1 or index > n or count < 1 then return end
    count = math.min(math.floor(count), n - index + 1)
    local removed = {}
    for i = 1, count do removed[i] = t[index + i - 1] end
    for i = index, n do t[i] = t[i + count] end
    return unpack(removed, 1, count)
  end

  -- Plain Lua cannot lock existing keys: a frozen table only refuses new ones.
  local frozen = setmetatable({}, { __mode = "k" })
  local frozenMeta = {
    __newindex = function() error("attempted to modify a frozen table", 2) end,
    __metatable = false,
  }
  function table.freeze(t)
    frozen[t] = true
    if getmetatable(t) == nil then setmetatable(t, frozenMeta) end
    return t
  end
  function table.isfrozen(t)
    return frozen[t] == true
  end

  -- String utilities.
  -- A pattern set of the characters themselves. A NUL goes in as %z: Lua
  -- 5.1's patterns end a set at a raw NUL and call the set unclosed. The
  -- sets made first are kept: addons split and trim by the same few
  -- delimiters over and over, and a stream of new ones can't grow the list.
  local classes, classCount, kKeptClasses = {}, 0, 256
  local function charClass(chars)
    local class = classes[chars]
    if class then return class end
    class = "[" .. (string.gsub(string.gsub(chars, "[%^%]%-%%]", "%%%0"), "%z", "%%z")) .. "]"
    if classCount < kKeptClasses then
      classCount = classCount + 1
      classes[chars] = class
    end
    return class
  end
  local blanks = " \t\r\n"
  -- These are the engine's functions in the game: an argument that must be
  -- text and isn't (a number is text to them) raises at the caller's line
  -- and names the argument, as the engine's check of a string argument
  -- does. Called by the function that was given the value, which runs
  -- under engineFunction's closure (so a tail call keeps its caller). A
  -- method call (("a"):trim(x)) doesn't count the string it is called on,
  -- as the engine's check doesn't.
  local calledAsMethod = __host_called_as_method
  local function badText(position, name, value)
    local problem = "string expected, got " .. type(value)
    if calledAsMethod(3) then
      position = position - 1
      if position == 0 then error("calling '" .. name .. "' on bad self (" .. problem .. ")", 4) end
    end
    error("bad argument #" .. position .. " to '" .. name .. "' (" .. problem .. ")", 4)
  end
  local function isText(value)
    local kind = type(value)
    return kind == "string" or kind == "number"
  end

  function strtrim(str, chars)
    if not isText(str) then badText(1, "strtrim", str) end
    str = tostring(str)
    if chars == "" then return str end
    if chars and not isText(chars) then badText(2, "strtrim", chars) end
    local class = charClass(chars or blanks)
    str = string.gsub(string.gsub(str, "^" .. class .. "+", ""), class .. "+$", "")
    return str
  end
  local function splitFields(delimiters, str, pieces)
    str, delimiters = tostring(str), tostring(delimiters)
    if delimiters == "" then return str end
    local class = charClass(delimiters)
    local limit = tonumber(pieces)
    local fields, start = {}, 1
    while not limit or #fields < limit - 1 do
      local at = string.find(str, class, start)
      if not at then break end
      fields[#fields + 1] = string.sub(str, start, at - 1)
      start = at + 1
    end
    fields[#fields + 1] = string.sub(str, start)
    return unpack(fields, 1, #fields)
  end
  function strsplit(delimiters, str, pieces)
    if not isText(delimiters) then badText(1, "strsplit", delimiters) end
    if not isText(str) then badText(2, "strsplit", str) end
    return splitFields(delimiters, str, pieces)
  end
  function strjoin(delimiter, ...)
    if delimiter ~= nil and not isText(delimiter) then badText(1, "strjoin", delimiter) end
    local parts = { ... }
    for i = 1, select("#", ...) do
      if not isText(parts[i]) then badText(i + 1, "strjoin", parts[i]) end
    end
    return table.concat(parts, delimiter or "")
  end
  function strsplittable(delimiters, str, pieces)
    if not isText(delimiters) then badText(1, "strsplittable", delimiters) end
    if not isText(str) then badText(2, "strsplittable", str) end
    return { splitFields(delimiters, str, pieces) }
  end
  function strconcat(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
    return table.concat(parts)
  end
  local function tostringEach(n, first, ...)
    if n == 0 then return end
    return tostring(first), tostringEach(n - 1, ...)
  end
  function tostringall(...)
    return tostringEach(select("#", ...), ...)
  end
  function strlenutf8(str)
    str = tostring(str or "")
    local _, continuation = string.gsub(str, "[\128-\191]", "")
    return #str - continuation
  end
  function strcmputf8i(a, b)
    a, b = string.lower(tostring(a or "")), string.lower(tostring(b or ""))
    if a == b then return 0 end
    return a < b and -1 or 1
  end
  function string.ltrim(str, chars)
    if chars == "" then return tostring(str or "") end
    if chars and not isText(chars) then badText(2, "ltrim", chars) end
    return (string.gsub(tostring(str or ""), "^" .. charClass(chars or blanks) .. "+", ""))
  end
  function string.rtrim(str, chars)
    if chars == "" then return tostring(str or "") end
    if chars and not isText(chars) then badText(2, "rtrim", chars) end
    return (string.gsub(tostring(str or ""), charClass(chars or blanks) .. "+$", ""))
  end
  function string.contains(str, sub)
    if not isText(str) then badText(1, "contains", str) end
    if not isText(sub) then badText(2, "contains", sub) end
    return string.find(str, sub, 1, true) ~= nil
  end
  function string.startswith(str, prefix)
    if not isText(str) then badText(1, "startswith", str) end
    if not isText(prefix) then badText(2, "startswith", prefix) end
    prefix = tostring(prefix)
    return string.sub(str, 1, #prefix) == prefix
  end
  function string.endswith(str, suffix)
    if not isText(str) then badText(1, "endswith", str) end
    if not isText(suffix) then badText(2, "endswith", suffix) end
    suffix = tostring(suffix)
    return suffix == "" or string.sub(str, -#suffix) == suffix
  end
  strtrim, strjoin = engineFunction(strtrim), engineFunction(strjoin)
  strsplit, strsplittable = engineFunction(strsplit), engineFunction(strsplittable)
  for _, name in ipairs({ "ltrim", "rtrim", "contains", "startswith", "endswith" }) do
    string[name] = engineFunction(string[name])
  end
  string.trim, string.split, string.join, table.wipe = strtrim, strsplit, strjoin, wipe

  -- Math utilities.
  function math.clamp(v, lo, hi) return math.min(math.max(v, lo), hi) end
  function math.saturate(v) return math.clamp(v, 0, 1) end
  function math.isnan(v) return v ~= v end
  function math.isinf(v) return v == math.huge or v == -math.huge end
  function math.isfinite(v) return v == v and v ~= math.huge and v ~= -math.huge end
  function math.lerp(a, b, t) return a + (b - a) * t end
  function math.normalize(v, lo, hi) return (v - lo) / (hi - lo) end
  function math.remap(v, smin, smax, dmin, dmax) return dmin + (v - smin) / (smax - smin) * (dmax - dmin) end
  function math.round(v, places)
    local m = 10 ^ (places or 0)
    if v >= 0 then return math.floor(v * m + 0.5) / m end
    return -math.floor(-v * m + 0.5) / m
  end
  function math.sign(v)
    if v > 0 then return 1 elseif v < 0 then return -1 end
    return 0
  end
  function math.wrap(v, lo, hi) return lo + ((v - lo) % (hi - lo)) end

  -- string.format accepts the client's %F and positional (%2$s) forms.
  local conversionTail = "[-+ #0]*%d*%.?%d*%a"
  local function rewriteUpperF(fmt)
    return (string.gsub(fmt, "(%%+)([-+ #0]*%d*%.?%d*)F", function(percents, spec)
      if #percents % 2 == 1 then return percents .. spec .. "f" end
      return nil
    end))
  end
  local function pickPositional(fmt, ...)
    local args, out, picked, count = { ... }, {}, {}, 0
    local nextArg, i, len = 1, 1, #fmt
    while i <= len do
      local at = string.find(fmt, "%", i, true)
      if not at then
        out[#out + 1] = string.sub(fmt, i)
        break
      end
      out[#out + 1] = string.sub(fmt, i, at - 1)
      if string.sub(fmt, at + 1, at + 1) == "%" then
        out[#out + 1] = "%%"
        i = at + 2
      else
        local _, last, index, spec = string.find(fmt, "^%%(%d+)%$(" .. conversionTail .. ")", at)
        if not last then
          _, last, spec = string.find(fmt, "^%%(" .. conversionTail .. ")", at)
        end
        if not last then
          -- Not a conversion: the rest goes to the stock formatter, which rejects it.
          out[#out + 1] = string.sub(fmt, at)
          break
        end
        count = count + 1
        if index then
          picked[count] = args[tonumber(index)]
        else
          picked[count] = args[nextArg]
          nextArg = nextArg + 1
        end
        out[#out + 1] = "%" .. spec
        i = last + 1
      end
    end
    return table.concat(out), picked, count
  end
  -- The client's format is the engine's C function: its errors name the
  -- caller's line (a tail call's caller too) and 'format'. It hands a format
  -- holding %F or a positional conversion to this first.
  local function rewriteClientForms(fmt, ...)
    if string.find(fmt, "F", 1, true) then fmt = rewriteUpperF(fmt) end
    if string.find(fmt, "%%%d+%$") then
      local rewritten, picked, count = pickPositional(fmt, ...)
      return rewritten, unpack(picked, 1, count)
    end
    return fmt, ...
  end
  string.format = __host_client_format(rewriteClientForms)
  format = string.format
  -- A widget's formatted-text setter formats as string.format does; a bad
  -- argument is its caller's fault, so the error names the caller's line and
  -- the method rather than the setter's own code. The setter is the
  -- engine's, under engineFunction's closure, so its caller is level 4.
  function __SKV_BASE.formatForMethod(method, fmt, ...)
    local ok, result = pcall(string.format, fmt, ...)
    if not ok then error((string.gsub(tostring(result), "to 'format'", "to '" .. method .. "'", 1)), 4) end
    return result
  end

  -- Number formatting.
  local function numberText(n)
    if n == math.floor(n) and math.abs(n) < 2 ^ 53 then return stockFormat("%d", n) end
    return tostring(n)
  end

  function BreakUpLargeNumbers(value)
    value = tonumber(value) or 0
    local sign = ""
    if value < 0 then
      sign, value = "-", -value
    end
    if value < 1000 then
      if value == math.floor(value) then return sign .. stockFormat("%d", value) end
      local whole = math.floor(value)
      -- Truncated hundredths; the small nudge keeps 1.29 from reading as 1.28.
      local hundredths = math.floor((value - whole) * 100 + 1e-7)
      if hundredths > 99 then hundredths = 99 end
      local separator = rawget(_G, "DECIMAL_SEPERATOR") or "."
      return sign .. stockFormat("%d", whole) .. separator .. stockFormat("%02d", hundredths)
    end
    local digits = stockFormat("%.0f", math.floor(value))
    local getCVar = rawget(_G, "GetCVar")
    if type(getCVar) == "function" and getCVar("breakUpLargeNumbers") == "0" then return sign .. digits end
    local separator = rawget(_G, "LARGE_NUMBER_SEPERATOR") or ","
    local groups = {}
    local head = #digits % 3
    if head > 0 then groups[1] = string.sub(digits, 1, head) end
    for i = head + 1, #digits, 3 do groups[#groups + 1] = string.sub(digits, i, i + 2) end
    return sign .. table.concat(groups, separator)
  end

  local orders = { { "FOURTH", 1e12 }, { "THIRD", 1e9 }, { "SECOND", 1e6 }, { "FIRST", 1e3 } }
  local function defaultBreakpoints(spaced)
    local breakpoints = {}
    for _, order in ipairs(orders) do
      local name = order[1] .. "_NUMBER_CAP"
      if not (spaced and type(rawget(_G, name)) == "string") then name = name .. "_NO_SPACE" end
      if type(rawget(_G, name)) == "string" then
        local size = order[2]
        breakpoints[#breakpoints + 1] = { breakpoint = size * 10, abbreviation = name, significandDivisor = size, fractionDivisor = 1 }
        breakpoints[#breakpoints + 1] = { breakpoint = size, abbreviation = name, significandDivisor = size / 10, fractionDivisor = 10 }
      end
    end
    return breakpoints
  end

  local function abbreviate(apiName, spaced, number, options)
    local value = tonumber(number) or 0
    local breakpoints
    if type(options) == "table" then
      if options.locale ~= nil or options.config ~= nil then
        __host_unimplemented_api_warn(apiName, __SKV_CallerLocation("Console:1"), tostring(number) .. ", { ... }",
          "the breakpoints only (SKV doesn't apply an abbreviation locale or config)")
      end
      if type(options.breakpointData) == "table" then breakpoints = options.breakpointData end
    end
    breakpoints = breakpoints or defaultBreakpoints(spaced)
    local size = math.abs(value)
    for _, bp in ipairs(breakpoints) do
      if type(bp.breakpoint) == "number" and size >= bp.breakpoint then
        local shown = math.floor(size / bp.significandDivisor) / bp.fractionDivisor
        local abbreviation = bp.abbreviation
        if bp.abbreviationIsGlobal ~= false then
          abbreviation = rawget(_G, bp.abbreviation) or bp.abbreviation
        end
        return (value < 0 and "-" or "") .. numberText(shown) .. tostring(abbreviation)
      end
    end
    return numberText(value)
  end
  function AbbreviateNumbers(number, options)
    return abbreviate("AbbreviateNumbers", false, number, options)
  end
  function AbbreviateLargeNumbers(number, options)
    return abbreviate("AbbreviateLargeNumbers", true, number, options)
  end
end
