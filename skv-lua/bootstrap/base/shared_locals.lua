-- SKV_Bootstrap.lua: rebuilds the game's Lua environment in a fresh state.
-- Each file of skv-lua/bootstrap/ is one section, run in manifest.txt's order
-- inside one chunk, in its own do ... end scope (Lua 5.1 allows 200 locals per
-- function). The locals below are the ones that one section shares with a
-- later one; the sections assign them.
-- The base sections' own shared functions (the host call, the short file
-- labels, the method formatter, the print and global-store notes) are the
-- fields of __SKV_BASE. Its lazyGlobals holds, by name, the builders of the
-- stand-in globals that are made when first read: the global table's
-- look-up runs one (the name is then set, or the builder's answer is) and a
-- store of the name drops it.
__SKV_BASE = { lazyGlobals = {} }
-- The Lua library as the bootstrap found it. In the game these are the
-- engine's: an addon that removes or replaces one of the globals breaks
-- itself, never the client's error reporting or its global table. So every
-- section calls these locals, not the globals of the same names; the
-- library tables are replaced by copies of themselves as the bootstrap ends
-- (the global table's section), when the client's own additions are in.
-- For the same reason no section calls a string's methods (text:find(...)),
-- which go through the string metatable's __index, the addon's `string`:
-- it calls string.find(text, ...) on the local.
local _G = _G
local type, tostring, tonumber, select, unpack = type, tostring, tonumber, select, unpack
local pairs, ipairs, next = pairs, ipairs, next
local rawget, rawset, rawequal = rawget, rawset, rawequal
local setmetatable, getmetatable = setmetatable, getmetatable
local pcall, error, assert = pcall, error, assert
local setfenv, getfenv, newproxy, collectgarbage = setfenv, getfenv, newproxy, collectgarbage
local string, table, math = string, table, math
-- The sandbox's loadstring and the dispatch's xpcall take these names over
-- when their sections define them, and set the globals too.
local loadstring, xpcall = loadstring, xpcall
local __debug, BOOTSTRAP_SOURCE, isSkvSource
local activeHandlerAddon, runCharged, runAttributed, safeDispatch, reportScriptError
-- captureOnce: the dispatch's message handler; engineEntries: C_SKV's
-- functions, where an error's look for the addon's call under it stops.
local captureOnce, engineEntries
-- Frame tables whose read fields changed since the host last read them (the
-- host's __SKV_CHANGED_FRAMES): every write of such a field marks its table.
local changedFrames
local lowerType, updateButtonTextures, focusedEditBox, setFocus, clearFocus
local applyDocumentedEnums, applyDocumentedConstants, namespaceIndex, splitFullName
local stockFormat = string.format
