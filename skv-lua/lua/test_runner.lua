-- The test runner: picks the registered tests and answers a runner whose
-- run(i) puts the simulated world back, runs the hooks and test i under a
-- handler that captures a traceback, and answers that test's result table.
-- The host calls run(i) once per test, each under a deadline of its own, so
-- one endless test fails alone and the others keep their results.
local dbg, only, filter = ...
-- The library as the bootstrap left it (the host keeps it): the tests and
-- the addon they test may take the globals away, and the run goes on.
local own = dbg and dbg.getregistry().skv_own_library or _G
local type, tostring, rawget, rawset, rawequal, xpcall, ipairs, _G =
  own.type, own.tostring, own.rawget, own.rawset, own.rawequal, own.xpcall, own.ipairs, own._G
local lower, find = own.string.lower, own.string.find

local hooks = rawget(_G, "__SKV_TEST_HOOKS") or { before = {}, after = {} }
local needle = filter and lower(filter)

local function chosen(t)
  if only then return only[t.name] == true end
  if not needle then return true end
  if find(lower(t.name), needle, 1, true) then return true end
  return t.file ~= nil and find(lower(t.file), needle, 1, true) ~= nil
end

-- Lua cuts a long file name behind "..."; the failure names it whole, as
-- the stack has it, where the bootstrap can say how.
local stackFileNames, wholeFileNames = rawget(_G, "__SKV_StackFileNames"), rawget(_G, "__SKV_WholeFileNames")
local function whole(text, names)
  if names and type(text) == "string" then return wholeFileNames(text, names) end
  return text
end

-- A failure's text: an error value whose __tostring gives no string still
-- fails its test, and says what it was.
local function errorText(err)
  local text = tostring(err)
  if type(text) == "string" then return text end
  return "(error object is a " .. type(err) .. " value)"
end

-- The level of the function that raised, seen from a message handler: 3
-- where the bootstrap's xpcall put the host's guard between them, else 2.
local function raisedAt(debuglib)
  local guard = debuglib.getregistry().skv_message_guard
  local above = debuglib.getinfo(3, "f")
  if guard ~= nil and above and rawequal(above.func, guard) then return 3 end
  return 2
end

local function protected(fn)
  local trace, names
  local ok, err = xpcall(fn, function(e)
    if stackFileNames and wholeFileNames then names = stackFileNames(2) end
    if dbg then trace = whole(dbg.traceback("", raisedAt(dbg)), names) end
    return e
  end)
  if not ok then err = whole(err, names) end
  return ok, err, trace
end

local world = rawget(_G, "__SKV_TEST_WORLD")

local tests, names, files = {}, {}, {}
for _, t in ipairs(rawget(_G, "__SKV_REGISTERED_TESTS") or {}) do
  if chosen(t) then
    tests[#tests + 1] = t
    names[#tests] = tostring(t.name)
    files[#tests] = t.file
  end
end

local runner = { names = names, files = files }

function runner.run(i)
  local t = tests[i]
  local name = names[i]
  if world then world("reset") end
  rawset(_G, "__SKV_RUNNING_TEST", name)
  local ok, err, trace = true, nil, nil
  for _, hook in ipairs(hooks.before or {}) do
    if hook.file == t.file then
      ok, err, trace = protected(hook.fn)
      if not ok then
        err = "in BeforeEach: " .. errorText(err)
        break
      end
    end
  end
  if ok then ok, err, trace = protected(t.fn) end
  for _, hook in ipairs(hooks.after or {}) do
    if hook.file == t.file then
      local hookOk, hookErr, hookTrace = protected(hook.fn)
      if not hookOk and ok then
        ok, err, trace = false, "in AfterEach: " .. errorText(hookErr), hookTrace
      end
    end
  end
  rawset(_G, "__SKV_RUNNING_TEST", nil)
  return {
    name = name,
    file = t.file,
    ok = ok,
    err = (not ok) and errorText(err) or nil,
    trace = (not ok) and trace or nil,
  }
end

function runner.finish()
  if world then world("reset") end
end

return runner
