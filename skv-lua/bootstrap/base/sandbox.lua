-- Section 1: the sandbox, the calendar and clocks, and where a call came from.
do
  -- Held here: the taint checks that every new global's store makes use
  -- these helpers, also for the `type` that puts back one addon code removed.
  local type = type
  -- The names the global table's look-up and the error reports ask about
  -- are read with these, not with the string methods: an addon's change to
  -- the string table changes those, and must not change these answers (nor
  -- let a binary chunk through loadstring's test below).
  local sub, find, byte = string.sub, string.find, string.byte
  __debug = debug
  BOOTSTRAP_SOURCE = __debug.getinfo(1, "S").source

  local osDate, osTime = nil, nil
  if os then
    osDate, osTime = os.date, os.time
    date, time, difftime = os.date, os.time, os.difftime
  end

  local function localDate()
    if osDate then return osDate("*t") end
    return { year = 1970, month = 1, day = 1, wday = 5, hour = 0, min = 0 }
  end

  -- The realm clock is the machine clock; time zones are not simulated.
  function GetGameTime()
    local t = localDate()
    return t.hour, t.min
  end
  GetLocalGameTime = GetGameTime

  function GetServerTime()
    return osTime and osTime() or 0
  end

  C_DateAndTime = {
    GetCurrentCalendarTime = function()
      local t = localDate()
      return { year = t.year, month = t.month, monthDay = t.day, weekday = t.wday, hour = t.hour, minute = t.min }
    end,
  }

  -- Month records are worked out by hand: os.time does not reach years
  -- before 1970 on every platform.
  local monthOffsets = { 0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4 }
  local function monthRecord(month, year)
    year = year + math.floor((month - 1) / 12)
    month = ((month - 1) % 12) + 1
    local leap = (year % 4 == 0 and year % 100 ~= 0) or year % 400 == 0
    local days = 31
    if month == 2 then
      days = leap and 29 or 28
    elseif month == 4 or month == 6 or month == 9 or month == 11 then
      days = 30
    end
    local y = month <= 2 and year - 1 or year
    local weekday = ((y + math.floor(y / 4) - math.floor(y / 100) + math.floor(y / 400) + monthOffsets[month] + 1) % 7) + 1
    return { month = month, year = year, numDays = days, firstWeekday = weekday }
  end

  local viewedMonth, viewedYear
  C_Calendar = rawget(_G, "C_Calendar") or {}
  function C_Calendar.GetMonthInfo(offset)
    if not viewedMonth then
      local t = localDate()
      viewedMonth, viewedYear = t.month, t.year
    end
    if type(offset) ~= "number" then offset = 0 end
    return monthRecord(viewedMonth + offset, viewedYear)
  end
  function C_Calendar.SetMonth(offset)
    local record = C_Calendar.GetMonthInfo(offset)
    viewedMonth, viewedYear = record.month, record.year
  end
  function C_Calendar.SetAbsMonth(month, year)
    if type(month) ~= "number" then month = 1 end
    if type(year) ~= "number" then year = C_Calendar.GetMonthInfo().year end
    local record = monthRecord(month, year)
    viewedMonth, viewedYear = record.month, record.year
  end

  -- The stock interpreter has no bytecode verifier: a crafted binary chunk
  -- could corrupt the VM, so only text is ever compiled.
  local stockLoadstring = loadstring
  function loadstring(chunk, chunkName)
    if type(chunk) == "string" and byte(chunk, 1) == 27 then
      return nil, "binary chunks are not allowed"
    end
    return stockLoadstring(chunk, chunkName)
  end
  _G.loadstring = loadstring

  -- The client's Lua library as the bootstrap ended, whatever an addon has
  -- made of those globals since: carried text (the start-up values of
  -- Blizzard's UI, made at their first read, long after addons ran) and
  -- the host's own chunks run with it as their environment; every other
  -- name they read or store is the global.
  local ownEnvironment = setmetatable({}, { __index = _G, __newindex = _G })
  -- A long text compiles through the host's chunk cache, as loadstring
  -- would: every state's set-up makes the nine-slice layouts, 22 KB of
  -- literals, whose compile cost each state two million instructions. A
  -- short text compiles faster than the cache finds it.
  local cachedCompile = rawget(_G, "__host_load_install_chunk")
  function __SKV_BASE.loadCarried(text, chunkName)
    local compile = loadstring
    if cachedCompile and type(text) == "string" and #text >= 4096 and type(chunkName) == "string" then
      compile = cachedCompile
    end
    local chunk, message = compile(text, chunkName)
    if chunk then setfenv(chunk, ownEnvironment) end
    return chunk, message
  end
  -- Called as the bootstrap ends, with the library tables the sections
  -- call (copies of the globals'): the base functions, those tables, and
  -- their functions under every global name they have (the client's
  -- aliases, as strlower and floor). Answers the environment.
  function __SKV_BASE.holdLibrary(tables)
    for _, name in ipairs({ "assert", "collectgarbage", "error", "gcinfo", "getfenv", "getmetatable", "ipairs",
      "loadstring", "newproxy", "next", "pairs", "pcall", "rawequal", "rawget", "rawset", "select", "setfenv",
      "setmetatable", "tonumber", "tostring", "type", "unpack", "xpcall" }) do
      rawset(ownEnvironment, name, rawget(_G, name))
    end
    rawset(ownEnvironment, "_G", _G)
    local functions = {}
    for _, name in ipairs({ "string", "table", "math", "bit", "coroutine" }) do
      local source = tables[name] or rawget(_G, name)
      if type(source) == "table" then
        rawset(ownEnvironment, name, source)
        for _, value in pairs(source) do
          if type(value) == "function" then functions[value] = true end
        end
      end
    end
    -- Every global under each name it has, walked by the host: thousands
    -- of them at every set-up.
    __host_hold_functions(ownEnvironment, functions)
    return ownEnvironment
  end
  function load(chunk, chunkName)
    if type(chunk) == "function" then
      local pieces = {}
      while true do
        local piece = chunk()
        if piece == nil or piece == "" then break end
        if type(piece) ~= "string" then return nil, "reader function must return a string" end
        pieces[#pieces + 1] = piece
      end
      chunk = table.concat(pieces)
    end
    return loadstring(chunk, chunkName)
  end

  os, io, debug, package, require, module, loadfile, dofile = nil, nil, nil, nil, nil, nil, nil, nil
  string.dump = nil

  -- Own code: the bootstrap, the host's inspectors and runner, and the
  -- host's snippets, named after a source location (a file, a line and a
  -- column), which no addon file (always "@" + path) can be.
  isSkvSource = function(source)
    if source == BOOTSTRAP_SOURCE or source == "=SKV_CrashInspector" or source == "=SKV_TestRunner" then
      return true
    end
    return type(source) == "string" and sub(source, 1, 1) ~= "@" and find(source, ":%d+:%d+$") ~= nil
  end

  -- Addon files run under the game's chunk names; whatever this program
  -- shows or keys by a file names it by its short "<addon>/<path>" label.
  local shortFileLabels = __host_short_file_labels
  function __SKV_BASE.shortFileLabels(text)
    if type(text) ~= "string" then return text end
    return shortFileLabels(text)
  end

  -- Lua names a file in a message or a traceback by its last 60 characters
  -- behind "...", which cuts the game's long names; the stack still has them
  -- whole. The files on the stack from `level` up, and a text with each cut
  -- name that ends one of `names` given whole.
  -- The host lists the stack's chunk names in one table instead of a
  -- debug.getinfo table per level. (The errors handlers catch take the
  -- host's own walk, __host_error_traceback.)
  local stackSources = __host_stack_sources
  function __SKV_StackFileNames(level)
    local names = {}
    local sources = stackSources(level)
    for i = 1, #sources do
      local source = sources[i]
      if sub(source, 1, 1) == "@" then names[#names + 1] = sub(source, 2) end
    end
    return names
  end
  -- A string chunk's name ends in `..."]` when Lua cut its text: that is
  -- stock Lua's whole name for it, not a cut file name.
  function __SKV_WholeFileNames(text, names)
    return (string.gsub(text, "%.%.%.([^:\n]+):", function(tail)
      if sub(tail, 1, 1) == '"' then return nil end
      for _, name in ipairs(names) do
        if #name > #tail and sub(name, -#tail) == tail then return name .. ":" end
      end
    end))
  end

  function __SKV_SourceName(info)
    local source = __SKV_BASE.shortFileLabels(info.source or "")
    local first = sub(source, 1, 1)
    if first == "@" or first == "=" then return sub(source, 2) end
    return info.short_src or source
  end

  -- A file's "name:line" texts, kept per chunk name and line: code makes
  -- objects from the same few lines over and over (a border's nine pieces,
  -- a pool's frames), and each asked for its caller's location. Only files
  -- are kept: a string chunk's name is its whole text.
  local fileLocations = {}
  local function locationOf(source, line, shortSource)
    if not line or line < 1 then line = 1 end
    if type(source) ~= "string" or byte(source, 1) ~= 64 then
      return __SKV_SourceName({ source = source, short_src = shortSource }) .. ":" .. line
    end
    local byLine = fileLocations[source]
    if byLine == nil then
      byLine = {}
      fileLocations[source] = byLine
    end
    local location = byLine[line]
    if location == nil then
      location = __SKV_SourceName({ source = source, short_src = shortSource }) .. ":" .. line
      byLine[line] = location
    end
    return location
  end

  -- The host walks the stack from the caller's caller for the first
  -- function that isn't the program's own; the bootstrap's first function
  -- answers when there is none and no XML file is loading.
  local callerSite = __host_caller_site
  function __SKV_CallerLocation(fallback, tailSite)
    local kind, source, line, shortSource = callerSite(3, tailSite and true or false, BOOTSTRAP_SOURCE)
    if kind == "tail" then return tailSite end
    if kind == "site" then return locationOf(source, line, shortSource) end
    local xml = rawget(_G, "__SKV_XmlLocation")
    if xml then return xml end
    if kind == "own" then return locationOf(source, line, shortSource) end
    return fallback
  end

  -- Asked for every object made and every global stored, of the few names
  -- of the addons loaded: each name is judged once.
  local blizzardAddons = {}
  function __SKV_IsBlizzardAddon(name)
    if type(name) ~= "string" then return false end
    local known = blizzardAddons[name]
    if known == nil then
      known = sub(name, 1, 9) == "Blizzard_" or name == "middleclass"
      blizzardAddons[name] = known
    end
    return known
  end

  function __SKV_CalledFromBlizzard()
    return sub(__SKV_CallerLocation(""), 1, 9) == "Blizzard_"
  end

  local stubSites = setmetatable({}, { __mode = "k" })
  function __SKV_NoteStubLookup(stub)
    stubSites[stub] = __SKV_CallerLocation()
  end
  function __SKV_StubLookupSite(stub)
    return stubSites[stub]
  end

  -- Not 0: addons that treat a zero time as "never" would misbehave.
  __SKV_CLOCK_TIME = 1000.0
  function GetTime()
    return __SKV_CLOCK_TIME
  end
end
