-- The client's carried surface: what the current retail client defines beyond
-- its documentation (global functions, widget methods, LE_ engine constants,
-- CVar defaults and flags, events, the Enum and Constants tables), read on first use from the generated data
-- of the previous file. The install's documentation and the companion's
-- recordings answer first; the carried lists only add what else exists and
-- never take away a stub: they are an older client's than the one addons are
-- written for. The lists are the retail client's: on other flavours nothing
-- is carried and the look-ups answer nil. The look-ups are the fields of
-- __SKV_SURFACE, which later sections call.
__SKV_SURFACE = {}
do
  local data = rawget(_G, "__SKV_CLIENT_SURFACE_DATA")
  __SKV_CLIENT_SURFACE_DATA = nil
  local find, lower, gmatch = string.find, string.lower, string.gmatch
  local lineList, lineListed, lineSets = __host_line_list, __host_line_listed, {}
  -- The lists are searched as text, each answer kept; whole names go to the
  -- host's sets of the lists' lines, split once for the process, where a
  -- search read a whole list for each of the thousands of names a load asks.
  local surface
  local function load()
    if surface ~= nil then return surface or nil end
    if rawget(_G, "__SKV_CLIENT_FLAVOR") ~= "retail" or type(data) ~= "table" then
      surface = false
      return nil
    end
    -- Every list opens and closes with a line break.
    surface = {
      functions = data.functions,
      widgets = data.widgets,
      constants = data.constants,
      cvars = data.cvars,
      events = data.events,
      enums = data.enums,
      consts = data.consts,
      calls = data.answers,
      widgetTypes = false,
      widgetMethods = {},
      answers = { functions = {}, namespaces = {}, constants = {}, cvars = {}, events = {}, enums = {}, consts = {},
        calls = {} },
    }
    data = nil
    return surface
  end

  local function listed(s, kind, text)
    local answers = s.answers[kind]
    local answer = answers[text]
    if answer == nil then
      lineSets[kind] = lineSets[kind] or lineList(s[kind])
      answer = lineListed(lineSets[kind], text)
      answers[text] = answer
    end
    return answer
  end
  -- Widget types by lower-cased name: the types they inherit and their own
  -- methods, each read from its line when first asked, false for a type
  -- the lists lack. A state asks about a few of the client's fifty-odd
  -- types: reading all of them at the first question cost the first
  -- tooltip a state builds most of a millisecond.
  local function widgetTypeOf(s, name)
    local types = s.widgetTypes
    if not types then
      types = {}
      s.widgetTypes = types
    end
    local entry = types[name]
    if entry ~= nil then return entry end
    entry = false
    s.loweredWidgets = s.loweredWidgets or lower(s.widgets)
    local at = find(s.loweredWidgets, "\n" .. name .. ":", 1, true)
    local line = at and string.match(s.widgets, "^[^\n]+", at + 1)
    local typeName, parents, methods
    if line then typeName, parents, methods = string.match(line, "^(%w+):([%w,]*)(.*)$") end
    if typeName and lower(typeName) == name then
      entry = { parents = {}, own = {} }
      for parent in gmatch(parents, "%w+") do entry.parents[#entry.parents + 1] = lower(parent) end
      for method in gmatch(methods, "%S+") do entry.own[method] = true end
    end
    types[name] = entry
    return entry
  end

  -- Names of this emulator's widget types that the client spells otherwise.
  local widgetAliases = { modelsceneframeactor = "modelsceneactor" }

  local function methodsOf(s, typeName)
    local cached = s.widgetMethods[typeName]
    if cached ~= nil then return cached end
    local methods = false
    if widgetTypeOf(s, typeName) then
      methods = {}
      local seen = {}
      local function gather(name)
        local entry = widgetTypeOf(s, name)
        if not entry or seen[name] then return end
        seen[name] = true
        for method in pairs(entry.own) do methods[method] = true end
        for _, parent in ipairs(entry.parents) do gather(parent) end
      end
      gather(typeName)
    end
    s.widgetMethods[typeName] = methods
    return methods
  end

  -- Whether the client has the function (a global name, or a namespace and a
  -- function joined by a dot); nil when nothing is carried.
  function __SKV_SURFACE.carriedFunction(fullName)
    local s = load()
    if not s then return nil end
    return type(fullName) == "string" and listed(s, "functions", fullName)
  end
  -- Whether the client has a namespace of that name; nil when nothing is carried.
  function __SKV_SURFACE.carriedNamespace(name)
    local s = load()
    if not s then return nil end
    if type(name) ~= "string" then return false end
    local answer = s.answers.namespaces[name]
    if answer == nil then
      answer = find(s.functions, "\n" .. name .. ".", 1, true) ~= nil
      s.answers.namespaces[name] = answer
    end
    return answer
  end
  -- Whether the client's widget type has the method, inherited ones included;
  -- nil when nothing is carried or the type is not among the client's lists.
  function __SKV_SURFACE.carriedWidgetMethod(typeName, method)
    local s = load()
    if not s then return nil end
    local key = lower(tostring(typeName))
    local methods = methodsOf(s, widgetAliases[key] or key)
    if not methods then return nil end
    return methods[method] == true
  end
  -- The engine constant's number, or nil.
  function __SKV_SURFACE.carriedConstant(name)
    local s = load()
    if not s or type(name) ~= "string" then return nil end
    local answer = s.answers.constants[name]
    if answer == nil then
      local at = find(s.constants, "\n" .. name .. "=", 1, true)
      answer = at and tonumber(string.match(s.constants, "^[^=]+=([^\n]+)", at + 1)) or false
      s.answers.constants[name] = answer
    end
    return answer or nil
  end
  -- The client's CVar (name, default, category, account, character, secure),
  -- matched without case, or nil.
  function __SKV_SURFACE.carriedCVar(name)
    local s = load()
    if not s then return nil end
    local key = lower(tostring(name))
    local answer = s.answers.cvars[key]
    if answer == nil then
      answer = false
      local at = find(s.cvars, "\n" .. key .. "\t", 1, true)
      if at then
        local cvarName, default, category, flags =
          string.match(s.cvars, "^[^\t]+\t([^\t]+)\t([^\t]*)\t([^\t]*)\t([^\t\n]*)", at + 1)
        answer = {
          name = cvarName,
          default = default,
          category = tonumber(category),
          account = find(flags, "a", 1, true) ~= nil,
          character = find(flags, "c", 1, true) ~= nil,
          secure = find(flags, "s", 1, true) ~= nil,
        }
      end
      s.answers.cvars[key] = answer
    end
    return answer or nil
  end
  -- A fresh table of the client's enumeration (field to number), or nil.
  function __SKV_SURFACE.carriedEnum(name)
    local s = load()
    if not s or type(name) ~= "string" or not s.enums then return nil end
    local answers = s.answers.enums
    local line = answers[name]
    if line == nil then
      local at = find(s.enums, "\n" .. name .. ":", 1, true)
      line = at and string.match(s.enums, "^[^:]+:([^\n]*)", at + 1) or false
      answers[name] = line
    end
    if not line then return nil end
    local enum = {}
    for field, number in gmatch(line, "([%w_]+)=(%-?%d+)") do enum[field] = tonumber(number) end
    return enum
  end
  -- A fresh table of one of the client's Constants tables (field to
  -- number), or nil.
  function __SKV_SURFACE.carriedConstantTable(name)
    local s = load()
    if not s or type(name) ~= "string" or type(s.consts) ~= "string" then return nil end
    local answers = s.answers.consts
    local line = answers[name]
    if line == nil then
      local at = find(s.consts, "\n" .. name .. ":", 1, true)
      line = at and string.match(s.consts, "^[^:]+:([^\n]*)", at + 1) or false
      answers[name] = line
    end
    if not line then return nil end
    local constants = {}
    for field, number in gmatch(line, "([%w_]+)=(%-?[%d.]+)") do constants[field] = tonumber(number) end
    return constants
  end
  -- The live client's answer of a function the lists lack (a namespace and
  -- a function joined by a dot, or a global name), as the documentation's
  -- defaults are given: a list of one expression text; nil when none is
  -- carried.
  function __SKV_SURFACE.carriedAnswer(fullName)
    local s = load()
    if not s or type(fullName) ~= "string" or type(s.calls) ~= "string" then return nil end
    local answers = s.answers.calls
    local answer = answers[fullName]
    if answer == nil then
      local at = find(s.calls, "\n" .. fullName .. "\t", 1, true)
      answer = at and { string.match(s.calls, "^[^\t]+\t([^\n]*)", at + 1) } or false
      answers[fullName] = answer
    end
    return answer or nil
  end
  -- Whether the client knows the event; nil when nothing is carried.
  function __SKV_SURFACE.carriedEvent(name)
    local s = load()
    if not s then return nil end
    return type(name) == "string" and listed(s, "events", name)
  end
end

-- Whether the client knows an event: the carried list or the documentation
-- names it. Without carried lists (another flavour) the documentation alone
-- decides, and without documented events every name counts.
function __SKV_SURFACE.isKnownEvent(event)
  if type(event) ~= "string" then return false end
  local carried = __SKV_SURFACE.carriedEvent(event)
  if carried then return true end
  local callHost = __SKV_BASE.callHost
  if callHost("__host_event_is_valid", event) ~= true then return false end
  -- With no documented events the host counts every name as valid; the empty
  -- name, never an event, tells that case from a documented one.
  if carried == false and callHost("__host_event_is_valid", "") == true then return false end
  return true
end
