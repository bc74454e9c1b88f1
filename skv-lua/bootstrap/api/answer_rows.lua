-- Section 9, first part: the machinery behind the game API's fixed answers.
-- A fixed answer is a row of names and one Lua expression list; the list is
-- compiled once and evaluated at every call, so a table answer is a new
-- table each time and the number of values is exactly the list's.
do
  local compiled = {}
  local function answerFunction(answer)
    if type(answer) == "function" then return answer end
    local fn = compiled[answer]
    if not fn then
      fn = loadstring("return " .. answer, "=SKV_FixedAnswer")
      if not fn then error("fixed answer does not compile: " .. answer, 2) end
      compiled[answer] = fn
    end
    return fn
  end

  -- Puts fn under a global name or a "Namespace.Function" name (making
  -- the namespace table when absent), in the host: thousands of rows are
  -- defined at every set-up.
  __SKV_DefineFunction = __host_define_function

  -- rows: { names, answer }, names one name or a list of them, answer an
  -- expression list ("" for no value at all) or a function.
  function __SKV_API.defineAnswers(rows)
    for _, row in ipairs(rows) do
      local fn = answerFunction(row[2])
      local names = row[1]
      if type(names) == "string" then names = { names } end
      for _, name in ipairs(names) do __SKV_DefineFunction(name, fn) end
    end
  end

  function __SKV_API.stubArguments(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = __SKV_FormatValue((select(i, ...))) end
    return table.concat(parts, ", ")
  end

  -- What the server answers later arrives on the next tick.
  function __SKV_API.fireNextTick(event, ...)
    local n, args = select("#", ...), { ... }
    C_Timer.After(0, function() __SKV_FireEvent(event, unpack(args, 1, n)) end)
  end

  -- An argument as the 32-bit record ID the install's tables are keyed by,
  -- nil when it can name no record (NaN among them), so a look-up answers
  -- as for an unknown record instead of with the callbacks' conversion error.
  function __SKV_API.recordId(id)
    id = tonumber(id)
    if id == nil or not (id >= 0 and id <= 4294967295) then return nil end
    return id
  end

  -- Whether flag (a power of two) is set in flags; a missing value is 0.
  function __SKV_API.hasFlag(flags, flag)
    return math.floor((tonumber(flags) or 0) / flag) % 2 == 1
  end
end
