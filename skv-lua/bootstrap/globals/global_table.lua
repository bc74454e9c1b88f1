-- Section 13, last step: the global table's metatable. Its look-up serves the
-- engine values, Blizzard-only globals, C_ namespaces and documented global
-- stubs; its store notes who wrote each new global (for issecurevariable) and
-- audits the new globals an addon creates while its files load. It is set
-- last so the bootstrap's own globals are never audited.
do
  local callHost = __SKV_BASE.callHost
  -- Names are read with these, not with the string methods, which an
  -- addon's change to the string table would change.
  local find, match, sub = string.find, string.match, string.sub

  -- Held here so that addon code clearing the globals cannot break the look-up.
  local secureEnvironment, blizzardGlobals = __SKV_SECURE_ENVIRONMENT, __SKV_BLIZZARD_GLOBALS
  local docDefaults = __SKV_DOC_DEFAULTS
  local carriedConstant, carriedNamespace, carriedFunction =
    __SKV_SURFACE.carriedConstant, __SKV_SURFACE.carriedNamespace, __SKV_SURFACE.carriedFunction
  local globalStubs = {}
  local undocumented = {}
  function __SKV_ResetGlobalStubMisses()
    undocumented = {}
  end

  local function recordedConstant(name)
    return callHost("__host_recorded_engine_constant", name)
  end

  -- Addons branch on the project ID first, comparing it with numbers: what
  -- stands in is the number the client gives. Retail is the mainline project
  -- (1); the forever client runs the camelot project, which only the install
  -- or a recording numbers.
  local retail = __SKV_CLIENT_FLAVOR == "retail"
  local function projectValue(name)
    if retail then
      if name == "WOW_PROJECT_MAINLINE" then return 1 end
      if name == "WOW_PROJECT_ID" then
        local mainline = rawget(_G, "WOW_PROJECT_MAINLINE")
        return type(mainline) == "number" and mainline or 1
      end
      return nil
    end
    if name ~= "WOW_PROJECT_ID" then return nil end
    local camelot = rawget(_G, "WOW_PROJECT_CAMELOT")
    if camelot == nil then camelot = recordedConstant("WOW_PROJECT_CAMELOT") end
    if type(camelot) == "number" then return camelot end
    callHost("__host_unimplemented_api_warn", name, __SKV_CallerLocation("Console:1"), "",
      "nil (the engine's project ID isn't in the install; record it with the companion addon)")
    return nil
  end
  local currentExpansionLevel = __SKV_API.currentExpansionLevel
  -- The engine numbers its expansions the same on every client; the install's
  -- expansion names set these too, and without them (an install without its
  -- global strings) each expansion up to the client's current one still has
  -- its number, so loops and comparisons over expansions keep working.
  local expansionNumbers = {
    CLASSIC = 0, BURNING_CRUSADE = 1, WRATH_OF_THE_LICH_KING = 2, CATACLYSM = 3, MISTS_OF_PANDARIA = 4,
    WARLORDS_OF_DRAENOR = 5, LEGION = 6, BATTLE_FOR_AZEROTH = 7, SHADOWLANDS = 8, DRAGONFLIGHT = 9,
    WAR_WITHIN = 10, MIDNIGHT = 11, LAST_TITAN = 12,
  }
  local function expansionNumber(name)
    local number = expansionNumbers[match(name, "^LE_EXPANSION_(.+)$") or ""]
    if number == nil then return nil end
    local current = currentExpansionLevel()
    if current == nil or number > current then return nil end
    return number
  end

  -- The stand-in's names that are made when first read, by their builders,
  -- and the base UI's carried rows of Blizzard's start-up globals.
  local lazyGlobals = __SKV_BASE.lazyGlobals
  local baseUi = rawget(_G, "__SKV_BASE_UI")
  local generatedGlobal = type(baseUi) == "table" and baseUi.generatedGlobal or function() return false end
  local buildGenerated = type(baseUi) == "table" and baseUi.buildGenerated or function() return nil end

  -- The stand-in's names are made as the client made them, before any
  -- addon ran: what making one reads and stores goes past an addon's own
  -- look-up and store.
  local making = 0
  local function make(build, name)
    making = making + 1
    local ok, value = pcall(build, name)
    making = making - 1
    if not ok then error(value, 0) end
    return value
  end

  local function lookup(_, name)
    if type(name) ~= "string" then return nil end
    local builder = lazyGlobals[name]
    if builder ~= nil then
      lazyGlobals[name] = nil
      local value = make(builder, name)
      if value ~= nil and rawget(_G, name) == nil then rawset(_G, name, value) end
      return rawget(_G, name)
    end
    if find(name, "^LE_[%u%d_]+$") or find(name, "^NUM_LE_[%u%d_]+$") then
      local value = recordedConstant(name)
      if value ~= nil then return value end
      if name == "LE_EXPANSION_LEVEL_CURRENT" then
        value = currentExpansionLevel()
        if value ~= nil then return value end
      end
      value = expansionNumber(name)
      if value ~= nil then return value end
      value = carriedConstant(name)
      if value ~= nil then return value end
    end
    if find(name, "^WOW_PROJECT_[%u%d_]+$") then
      local value = recordedConstant(name)
      if value ~= nil then return value end
      value = projectValue(name)
      if value ~= nil then return value end
    end
    local errSuffix = match(name, "^LE_GAME_ERR_(.+)$")
    if errSuffix and type(rawget(_G, "ERR_" .. errSuffix)) == "string" then
      return __SKV_Placeholder(name, "a placeholder (the engine's game error index isn't in the install)")
    end
    local fromBlizzard
    local function blizzard()
      if fromBlizzard == nil then fromBlizzard = __SKV_CalledFromBlizzard() end
      return fromBlizzard
    end
    if (find(name, "^LE_") or find(name, "^NUM_LE_")) and blizzard() then
      return __SKV_Placeholder(name, "a placeholder (Blizzard's UI uses this engine constant; the install doesn't define it)")
    end
    local secure = rawget(secureEnvironment, name)
    if secure ~= nil and blizzard() then return secure end
    local blizzardGlobal = rawget(blizzardGlobals, name)
    if blizzardGlobal ~= nil and blizzard() then return blizzardGlobal end
    if sub(name, 1, 2) == "C_" then
      if name == "C_MapInternal" then return nil end
      -- The documentation names the namespaces of the mounted client and the
      -- carried lists add those it leaves out. Without documentation the
      -- carried lists, an older client's, only add: a namespace they lack is
      -- a stub, as a newer client may have it.
      if callHost("__host_docs_authoritative") == true and not carriedNamespace(name)
          and not callHost("__host_doc_namespace", name) then
        if name == "C_Reveal" then return nil end
        if blizzard() then return __SKV_BlizzardOnlyNamespace(name) end
        return nil
      end
      local ns = setmetatable({}, { __index = namespaceIndex(name, false) })
      rawset(_G, name, ns)
      return ns
    end
    if undocumented[name] then return nil end
    local stub = globalStubs[name]
    if not stub then
      if callHost("__host_doc_global_defaults", name) ~= nil or docDefaults[name] ~= nil
          or carriedFunction(name) then
        stub = __SKV_MakeAutoStub(nil, name)
        globalStubs[name] = stub
      end
    end
    if stub then
      __SKV_NoteStubLookup(stub)
      return stub
    end
    -- What Blizzard's start-up code defines, when its UI is not loaded.
    if generatedGlobal(name) then
      local value = make(buildGenerated, name)
      if value ~= nil then
        if rawget(_G, name) == nil then rawset(_G, name, value) end
        return rawget(_G, name)
      end
    end
    undocumented[name] = true
    return nil
  end

  -- Per assigning function, its global-store sites ("line:name"), or false
  -- when its code could not be read.
  local storeSites = setmetatable({}, { __mode = "k" })
  local function sitesOf(fn)
    local sites = storeSites[fn]
    if sites == nil then
      local ok, result = pcall(__host_setglobal_sites, fn)
      sites = ok and type(result) == "table" and result or false
      storeSites[fn] = sites
    end
    return sites
  end

  -- The metatable an addon gave the global table, if any (below).
  local addonMeta
  -- The client's own state, which the game keeps out of Lua's reach: an
  -- addon's strict mode or leak detector never sees it read or written, so
  -- a flag that comes and goes (time advancing, an addon loading) is not a
  -- new global to refuse.
  local function clientsOwn(name)
    return type(name) == "string" and sub(name, 1, 6) == "__SKV_"
  end

  -- Lua calls the global table's __index and __newindex from the code that
  -- read or wrote the name, so a strict mode's error(message, 2) names that
  -- line. The addon's handlers run from these two instead, each one line
  -- long: an error that names the line of either is given the reader's or
  -- writer's line, as Lua would have named it. (A tail call keeps no frame
  -- of this program's, but then the error names no line at all.)
  local function askIndex(h, t, k) local v if type(h) == "function" then v = h(t, k) else v = h[k] end return v end
  local function askStore(h, t, k, v) if type(h) == "function" then h(t, k, v) else h[k] = v end end
  local askedAt = {}
  for _, ask in ipairs({ askIndex, askStore }) do
    local info = __debug.getinfo(ask, "S")
    askedAt[#askedAt + 1] = info.short_src .. ":" .. info.linedefined .. ": "
  end
  -- Lua's error, counting an addon's handler's levels as Lua would were
  -- the handler called straight from the reader or writer: level 2 names
  -- that line, level 3 its caller's, and so on.
  rawset(_G, "error", __host_error_past_global_handlers(askIndex, askStore, isSkvSource))
  -- Called by the metamethod itself, so the reader or writer is two levels
  -- up. Lua names no place for one that is not Lua code, and none for this
  -- program's own reads, which the game's engine makes.
  local function raiseFromCaller(message)
    if type(message) == "string" then
      for _, at in ipairs(askedAt) do
        if sub(message, 1, #at) == at then
          local info = __debug.getinfo(3, "Sl")
          local where = ""
          if info and info.what ~= "C" and (info.currentline or 0) > 0 and not isSkvSource(info.source or "") then
            where = info.short_src .. ":" .. info.currentline .. ": "
          end
          message = where .. sub(message, #at + 1)
          break
        end
      end
    end
    error(message, 0)
  end

  local noteGlobalStore = __SKV_BASE.noteGlobalStore
  local function store(tbl, name, value)
    if type(name) == "string" then noteGlobalStore(name) end
    -- A stand-in name not yet made is the game's all the same: writing it
    -- replaces the stand-in and is no new global.
    local standIn = type(name) == "string" and (lazyGlobals[name] ~= nil or generatedGlobal(name))
    if standIn then lazyGlobals[name] = nil end
    local addon = not standIn and rawget(_G, "__SKV_CURRENT_LOADING_ADDON") or nil
    -- Blizzard's UI defines the client's globals; only addons pollute.
    if addon ~= nil and not __SKV_IsBlizzardAddon(addon) and type(name) == "string"
        and sub(name, 1, 6) ~= "SLASH_" and sub(name, 1, 2) ~= "__" and name ~= addon then
      local info = __debug.getinfo(2, "Slf")
      local location
      if info and info.what ~= "C" and info.source then
        local line = info.currentline
        if not line or line < 1 then line = 1 end
        location = __SKV_SourceName(info) .. ":" .. line
      else
        location = tostring(addon) .. ":1"
      end
      local kind = " (Missing 'local' keyword)"
      if info and info.what ~= "C" and info.func and info.currentline and info.currentline > 0 then
        local sites = sitesOf(info.func)
        if sites and not sites[info.currentline .. ":" .. name] then kind = " (set through _G: a global on purpose)" end
      end
      __host_record_conflict("GLOBAL_POLLUTION", "_G[\"" .. name .. "\"]", nil, tostring(addon), "", location .. kind)
    end
    if name == "DEFAULT_CHAT_FRAME" then __SKV_MirrorChatFrame(value) end
    -- An addon's own store takes the value as Lua would hand it over, the
    -- notes above taken all the same.
    local handler = addonMeta ~= nil and making == 0 and not clientsOwn(name) and rawget(addonMeta, "__newindex") or nil
    if handler == nil then
      rawset(tbl, name, value)
      return
    end
    local ok, message = pcall(askStore, handler, tbl, name, value)
    if not ok then raiseFromCaller(message) end
  end

  -- An addon that sets a metatable on the global table (a leak detector, a
  -- strict mode) keeps every name the client has: this metatable stays,
  -- and the addon's __index and __newindex are asked from it. The client's
  -- names are raw globals in the game, out of reach of an addon's __index:
  -- its __index answers what this look-up doesn't. getmetatable answers the
  -- addon's metatable, protected as Lua protects one.
  local ownMeta = { __index = lookup, __newindex = store }
  local function lookupWithAddon(t, name)
    local value = lookup(t, name)
    if value ~= nil then return value end
    local meta = addonMeta
    local handler = meta ~= nil and making == 0 and not clientsOwn(name) and rawget(meta, "__index") or nil
    if handler == nil then return nil end
    local ok, answer = pcall(askIndex, handler, t, name)
    if not ok then raiseFromCaller(answer) end
    return answer
  end
  local function addonView()
    if addonMeta == nil then return nil end
    local protected = rawget(addonMeta, "__metatable")
    if protected ~= nil then return protected end
    return addonMeta
  end
  -- The addon's other metamethods (__call, __tostring, the operators) are
  -- the global table's own, which Lua calls as it calls any; they are taken
  -- as they stand when the addon sets its metatable. Weak modes stay off:
  -- the client's globals are the engine's to keep.
  local notCopied = { __index = true, __newindex = true, __metatable = true, __mode = true, __gc = true }
  -- Answers whether it took the metatable: not over a protected one.
  local function keep(meta)
    if addonMeta ~= nil and rawget(addonMeta, "__metatable") ~= nil then return false end
    for key in next, ownMeta do
      if not notCopied[key] then ownMeta[key] = nil end
    end
    if meta ~= nil then
      for key, value in next, meta do
        if not notCopied[key] then ownMeta[key] = value end
      end
    end
    addonMeta = meta
    ownMeta.__index = meta ~= nil and lookupWithAddon or lookup
    return true
  end
  -- The host's functions are Lua's own for every other value, with its
  -- messages and error levels.
  local setForAddons, getForAddons = __host_global_metatable_functions(keep, addonView)
  rawset(_G, "setmetatable", setForAddons)
  rawset(_G, "getmetatable", getForAddons)

  -- The library tables the sections call from here on are copies, which
  -- an addon's changes to the globals' tables leave as they are; the
  -- carried values made at their first read and the host's own chunks
  -- call the same (the host keeps the environment once the bootstrap ran).
  local function copyOf(source)
    local copy = {}
    for key, value in pairs(source) do copy[key] = value end
    return copy
  end
  string, table, math = copyOf(string), copyOf(table), copyOf(math)
  __SKV_OWN_ENVIRONMENT = __SKV_BASE.holdLibrary({ string = string, table = table, math = math })

  -- The client's restricted environment guards strings' methods as it
  -- loads: their __index becomes a copy of the string functions, and what
  -- the copy lacks (a function an addon added later) is read from the
  -- string table; the metatable is protected, so getmetatable("") answers
  -- the string table itself. Where the install's restricted environment
  -- ran, its own code did this; otherwise this stands in, called by the
  -- host before each of the user's addons loads (the first call does it).
  -- The client keeps the copy for its secure code alone; here there is no
  -- secure code of Blizzard's to keep it for, and the console, which counts
  -- as secure, reads the string table as the game's console does.
  local rawMetatable = __debug.getmetatable
  local function fallThrough(_, key)
    local strings = rawget(_G, "string")
    if type(strings) == "table" then return strings[key] end
  end
  function __SKV_ProtectStringMetatable()
    local meta = rawMetatable("")
    local strings = rawget(_G, "string")
    if type(meta) ~= "table" or rawget(meta, "__metatable") ~= nil or type(strings) ~= "table" then return end
    local index = {}
    for key, value in pairs(strings) do index[key] = value end
    setmetatable(index, { __index = fallThrough, __metatable = false })
    meta.__index = index
    meta.__metatable = strings
  end

  setmetatable(_G, ownMeta)
end
