-- Client UI services, shared helpers. The client-service sections keep what
-- they share in one global table because the main chunk has no locals left.
-- Fixed answers are written as rows: the API name, when it exists, what it
-- answers and, for an answer that only stands in for what the client would
-- know, the text its warning reports.
do
  local support = rawget(_G, "__SKV_CLIENT_UI") or {}
  __SKV_CLIENT_UI = support

  support.callHost = __SKV_BASE.callHost

  function support.argumentsText(...)
    local parts = {}
    for i = 1, select("#", ...) do
      local value = (select(i, ...))
      parts[i] = type(value) == "string" and value or tostring(value)
    end
    return table.concat(parts, ", ")
  end

  -- Reports a stand-in answer with the caller's location; answers nothing.
  function support.warn(api, answerText, ...)
    support.callHost("__host_unimplemented_api_warn", api, __SKV_CallerLocation("Console:1"),
      support.argumentsText(...), answerText)
  end

  local function deepCopy(value, seen)
    if type(value) ~= "table" then return value end
    seen = seen or {}
    if seen[value] then return seen[value] end
    local copy = {}
    seen[value] = copy
    for k, v in pairs(value) do copy[deepCopy(k, seen)] = deepCopy(v, seen) end
    return setmetatable(copy, getmetatable(value))
  end
  support.deepCopy = deepCopy

  -- Resolves "Namespace.Name" or "Name" to its table and key, making the
  -- namespace table when absent.
  local function placeOf(fullName)
    local namespace, name = splitFullName(fullName)
    if not namespace then return _G, fullName end
    return __SKV_WORLD.namespace(namespace), name
  end

  -- The documented-only registry is set up by a later section; definitions
  -- made before it exists wait in this list.
  __SKV_PENDING_WHERE_DOCUMENTED = rawget(_G, "__SKV_PENDING_WHERE_DOCUMENTED") or {}
  function support.defineWhereDocumented(fullName, fn)
    local register = rawget(_G, "__SKV_DefineWhereDocumented")
    if register then
      register(fullName, fn)
    else
      local pending = __SKV_PENDING_WHERE_DOCUMENTED
      pending[#pending + 1] = { fullName, fn }
    end
  end

  -- Builds the function of one answer row. A row is { name, values..., n =
  -- count, warn = text, when = "documented" | "absent" | nil, fn = function }.
  -- Table values are copied on every call so that callers may change them.
  local function answerOf(row)
    if row.fn then return row.fn end
    local n = row.n or (#row - 1)
    local values = {}
    for i = 1, n do values[i] = row[i + 1] end
    local api, warnText = row[1], row.warn
    return function(...)
      if warnText then support.warn(api, warnText, ...) end
      local out = {}
      for i = 1, n do out[i] = deepCopy(values[i]) end
      return unpack(out, 1, n)
    end
  end

  -- Defines each row. "absent" rows fill only a name nothing defined yet.
  function support.defineRows(rows)
    for _, row in ipairs(rows) do
      local fn = answerOf(row)
      if row.when == "documented" then
        support.defineWhereDocumented(row[1], fn)
      elseif row.when == "absent" then
        local ns, name = placeOf(row[1])
        if rawget(ns, name) == nil then rawset(ns, name, fn) end
      else
        __SKV_DefineFunction(row[1], fn)
      end
    end
  end

  -- Bytes from fractions, as the colour setters take them.
  function support.byteOf(v)
    v = tonumber(v) or 0
    local b = math.floor(v * 255 + 0.5)
    if b < 0 then return 0 elseif b > 255 then return 255 end
    return b
  end

  function support.isWhole(n)
    return type(n) == "number" and n == math.floor(n) and n > -math.huge and n < math.huge
  end
end
