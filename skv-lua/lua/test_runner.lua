-- The test runner: picks the registered tests, puts the simulated world back
-- before each, runs the hooks and the test under a handler that captures a
-- traceback, and answers one result table per test that ran.
local dbg, only, filter, watch = ...

local results = {}
local hooks = __SKV_TEST_HOOKS or { before = {}, after = {} }
local needle = filter and string.lower(filter)

local function chosen(t)
  if only then return only[t.name] == true end
  if not needle then return true end
  if string.find(string.lower(t.name), needle, 1, true) then return true end
  return t.file ~= nil and string.find(string.lower(t.file), needle, 1, true) ~= nil
end

-- Lua cuts a long file name behind "..."; the failure names it whole, as
-- the stack has it, where the bootstrap can say how.
local stackFileNames, wholeFileNames = rawget(_G, "__SKV_StackFileNames"), rawget(_G, "__SKV_WholeFileNames")
local function whole(text, names)
  if names and type(text) == "string" then return wholeFileNames(text, names) end
  return text
end

local function protected(fn)
  local trace, names
  local ok, err = xpcall(fn, function(e)
    if stackFileNames and wholeFileNames then names = stackFileNames(2) end
    if dbg then trace = whole(dbg.traceback("", 2), names) end
    return e
  end)
  if not ok then err = whole(err, names) end
  return ok, err, trace
end

local world = rawget(_G, "__SKV_TEST_WORLD")

local tests = {}
for _, t in ipairs(__SKV_REGISTERED_TESTS or {}) do
  if chosen(t) then tests[#tests + 1] = t end
end

for i, t in ipairs(tests) do
  local name = tostring(t.name)
  if watch and not watch(i - 1, #tests, name) then break end
  if world then world("reset") end
  __SKV_RUNNING_TEST = name
  local ok, err, trace = true, nil, nil
  for _, hook in ipairs(hooks.before or {}) do
    if hook.file == t.file then
      ok, err, trace = protected(hook.fn)
      if not ok then
        err = "in BeforeEach: " .. tostring(err)
        break
      end
    end
  end
  if ok then ok, err, trace = protected(t.fn) end
  for _, hook in ipairs(hooks.after or {}) do
    if hook.file == t.file then
      local hookOk, hookErr, hookTrace = protected(hook.fn)
      if not hookOk and ok then
        ok, err, trace = false, "in AfterEach: " .. tostring(hookErr), hookTrace
      end
    end
  end
  __SKV_RUNNING_TEST = nil
  results[#results + 1] = {
    name = name,
    file = t.file,
    ok = ok,
    err = (not ok) and tostring(err) or nil,
    trace = (not ok) and trace or nil,
  }
end

if world then world("reset") end
return results
