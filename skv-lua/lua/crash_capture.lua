-- Runs a compiled chunk under xpcall and, when it raises, walks the stack at
-- the point of the error: every frame with its locals and upvalues, so the
-- developer sees which value was nil. Receives the debug library (the host
-- keeps it after the bootstrap removes the global), the chunk and the
-- chunk's own arguments.
local debuglib, chunk = ...
-- The library as the bootstrap left it (the host keeps it): the chunk may
-- take the globals away, and its error is still told.
local own = debuglib.getregistry().skv_own_library or _G
local select, unpack, type, tostring, rawget, rawequal, pcall, xpcall, ipairs, _G =
  own.select, own.unpack, own.type, own.tostring, own.rawget, own.rawequal, own.pcall, own.xpcall, own.ipairs, own._G
local sub, find = own.string.sub, own.string.find
local argc = select("#", ...) - 2
local args = { select(3, ...) }
local inspector_source = debuglib.getinfo(1, "S").source

local function format_value(value)
  local formatter = rawget(_G, "__SKV_FormatValue")
  if type(formatter) == "function" then
    local ok, text = pcall(formatter, value)
    if ok and type(text) == "string" then return text end
  end
  return tostring(value)
end

local frames = {}
-- Whether each frame is the program's own: a C function, a tail call or the
-- program's Lua.
local hostFrames = {}

-- The bootstrap's xpcall calls a handler through the host's guard: its
-- frame stands between the handler and the function that raised.
local messageGuard = debuglib.getregistry().skv_message_guard

local function handler(err)
  local level = 2
  local above = debuglib.getinfo(level, "f")
  if above and messageGuard ~= nil and rawequal(above.func, messageGuard) then level = 3 end
  while true do
    local info = debuglib.getinfo(level, "nSluf")
    if not info then break end
    if info.source ~= inspector_source then
      -- A file's whole name: the short form cuts long paths to their end.
      local source = info.short_src or "[C]"
      if type(info.source) == "string" and sub(info.source, 1, 1) == "@" then source = sub(info.source, 2) end
      local frame = {
        source = source,
        line = info.currentline or 0,
        name = info.name or (info.what == "main" and "main chunk" or "anonymous"),
        locals = {},
        upvalues = {},
      }
      if info.what == "C" then frame.source = "[C]" end
      local what, from = info.what, info.source
      hostFrames[#frames + 1] = what == "C" or what == "tail"
        or (type(from) == "string" and (find(from, "SKV_Bootstrap", 1, true) ~= nil or sub(from, 1, 5) == "=SKV_"))
      local i = 1
      while true do
        local name, value = debuglib.getlocal(level, i)
        if not name then break end
        if sub(name, 1, 1) ~= "(" then
          frame.locals[#frame.locals + 1] = {
            name = name, ltype = type(value), val = format_value(value), is_nil = value == nil,
          }
        end
        i = i + 1
      end
      if info.func then
        local u = 1
        while true do
          local name, value = debuglib.getupvalue(info.func, u)
          if not name then break end
          frame.upvalues[#frame.upvalues + 1] = { name = name, ltype = type(value), val = format_value(value) }
          u = u + 1
        end
      end
      frames[#frames + 1] = frame
    end
    level = level + 1
  end
  -- Beyond the chunk's own frames stands the host's call that ran it (the
  -- xpcall the bootstrap gives the program, its trampolines, the tail call
  -- into the chunk): none of it is the addon's, and it goes with its locals.
  while #frames > 0 and hostFrames[#frames] do
    frames[#frames] = nil
    hostFrames[#frames + 1] = nil
  end
  local whole = rawget(_G, "__SKV_WholeFileNames")
  if type(whole) == "function" then
    local names = {}
    for _, frame in ipairs(frames) do names[#names + 1] = frame.source end
    local ok, text = pcall(whole, tostring(err), names)
    if ok then return text end
  end
  return tostring(err)
end

local results = { xpcall(function() return chunk(unpack(args, 1, argc)) end, handler) }
if results[1] then
  return true, "", frames, results[2]
end
return false, results[2], frames
