-- A small stand-in for the game client, enough to run the companion addon:
-- frames with events and scripts, timers advanced by hand, the calls the
-- addon records, and a SavedVariables writer in the game's layout.
Harness = { printed = {}, now = 0, timers = {} }

local frames = {}
local noop = function() end

local function newObject(kind)
  local object = { scripts = {}, events = {}, width = 100, height = 100, shown = true, kind = kind }
  return setmetatable(object, { __index = function(_, key) return Harness.methods[key] or noop end })
end

Harness.methods = {
  RegisterEvent = function(self, event) self.events[event] = true end,
  RegisterUnitEvent = function(self, event) self.events[event] = true end,
  UnregisterEvent = function(self, event) self.events[event] = nil end,
  SetScript = function(self, name, fn) self.scripts[name] = fn end,
  GetScript = function(self, name) return self.scripts[name] end,
  GetWidth = function(self) return self.width end,
  GetHeight = function(self) return self.height end,
  IsShown = function(self) return self.shown end,
  Show = function(self)
    self.shown = true
    if self.scripts.OnShow then self.scripts.OnShow(self) end
  end,
  Hide = function(self) self.shown = false end,
  SetShown = function(self, shown) self.shown = shown end,
  CreateFontString = function() return newObject("FontString") end,
  CreateTexture = function() return newObject("Texture") end,
  GetPoint = function() return "CENTER", nil, "CENTER", 0, 0 end,
  GetCenter = function() return 50, 50 end,
  GetEffectiveScale = function() return 1 end,
}

function CreateFrame(kind, name)
  local frame = newObject(kind)
  frames[#frames + 1] = frame
  if name then _G[name] = frame end
  return frame
end

UIParent = CreateFrame("Frame", "UIParent")
UIParent.width, UIParent.height = 1365.3333, 768
Minimap = CreateFrame("Frame", "Minimap")
GameTooltip = CreateFrame("GameTooltip", "GameTooltip")
UISpecialFrames, SlashCmdList = {}, {}
tinsert = table.insert
function strtrim(text) return (text:gsub("^%s+", ""):gsub("%s+$", "")) end
function print(...)
  local parts = {}
  for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
  Harness.printed[#Harness.printed + 1] = table.concat(parts, " ")
end

function Harness.Fire(event, ...)
  for _, frame in ipairs(frames) do
    if frame.events[event] and frame.scripts.OnEvent then frame.scripts.OnEvent(frame, event, ...) end
  end
end

C_Timer = {}
function C_Timer.After(seconds, fn)
  Harness.timers[#Harness.timers + 1] = { due = Harness.now + seconds, fn = fn }
end

-- Runs the timers that are due by then; a timer made while they run waits
-- for the next call, as a timer of zero seconds waits for the next frame.
function Harness.Advance(seconds)
  Harness.now = Harness.now + seconds
  local due, later = {}, {}
  for _, timer in ipairs(Harness.timers) do
    if timer.due <= Harness.now then due[#due + 1] = timer else later[#later + 1] = timer end
  end
  Harness.timers = later
  table.sort(due, function(a, b) return a.due < b.due end)
  for _, timer in ipairs(due) do timer.fn() end
end

-- The client's answers.
Harness.version = "0.15.0"
Harness.build = { "12.0.5", "64814", "Jan 1 2026", 120005, "Version 12.0.5", "Release x64" }
function GetBuildInfo() return unpack(Harness.build) end
C_AddOns = { GetAddOnMetadata = function(_, field) if field == "Version" then return Harness.version end end }
function InCombatLockdown() return false end
function IsLoggedIn() return true end
function time() return 1760000000 end
function debugprofilestop() return os.clock() * 1000 end
function GetTime() return Harness.now end
function UnitFullName() return "Thrall", "Nagrand" end
function GetRealmName() return "Nagrand" end
function UnitClass() return "Shaman", "SHAMAN" end
function UnitRace() return "Orc", "Orc" end
function UnitSex() return 2 end
function UnitFactionGroup() return "Horde", "Horde" end
function UnitLevel() return 80 end
function UnitStat(_, index) return 100 * index, 110 * index, 10, 0 end
function UnitArmor() return 5000, 5200 end
function UnitEffectiveLevel() return 80 end
function GetCritChance() return 21.5 end
function GetNumSpecializations() return 3 end
function GetCombatRating(index) return index end
function GetPhysicalScreenSize() return 1920, 1080 end
function GetMinRenderScale() return 0.33 end
function GetMaxRenderScale() return 2 end
function GetAvailableLocaleInfo() return { { localeId = 1, localeName = "enUS" } } end
function ConsoleGetAllCommands()
  return { { command = "uiScale", commandType = 0 }, { command = "someCommand", commandType = 1 } }
end
C_CVar = { GetCVarDefault = function(name) if name == "uiScale" then return "1.0" end end, GetCVar = function() end }
CHARACTER_BINDINGS = 2
function GetCurrentBindingSet() return 1 end
local BINDINGS = { { "HEADER_MOVE" }, { "JUMP", "Movement", "SPACE", nil }, { "TOGGLERUN", "Movement", "", "NUMPADDIVIDE" },
  { "SITORSTAND", "Movement", nil, nil } }
function GetNumBindings() return #BINDINGS end
function GetBinding(index) return unpack(BINDINGS[index], 1, 4) end
Enum = { GameRule = { Ruleset = 1 }, ItemQuality = { Poor = 0, Epic = 4 } }
Constants = { TalentConsts = { NumTalentColumns = 3 } }
LE_EXPANSION_MIDNIGHT = 11
function GetCategoryList() return { 92 } end
function GetStatisticsCategoryList() return { 130 } end
local CATEGORY = { [92] = { 6 }, [130] = { 60 } }
function GetCategoryNumAchievements(category) return #CATEGORY[category] end
function GetAchievementInfo(a, b)
  if b then return CATEGORY[a][b] end
  return a, "Level 10", 10, a == 6, 1, 2, 25, "", 0, "", "", false, true, "Thrall"
end
function GetAchievementNumCriteria() return 0 end
function GetPreviousAchievement() return nil end
function GetNextAchievement() return nil end
function GetStatistic(id) return "5" end
function GetCategoryAchievementPoints(category, includeAll) return includeAll and 20 or 10 end
function GetTotalAchievementPoints() return 10 end
function GetNumCompletedAchievements() return 1, 1 end

-- Loads the addon's files in order with the game's two file arguments.
function Harness.LoadAddon(order, sources)
  local ns = {}
  for _, name in ipairs(order) do
    local chunk = assert(loadstring(sources[name], "@" .. name))
    chunk("SKV_Companion", ns)
  end
  return ns
end

-- The game's layout of a SavedVariables file: one assignment per variable,
-- keys in brackets, numbers with 16 significant digits.
local function serialize(value, indent, out)
  local kind = type(value)
  if kind == "string" then
    out[#out + 1] = string.format("%q", value)
  elseif kind == "number" then
    out[#out + 1] = value == math.floor(value) and string.format("%d", value) or string.format("%.16g", value)
  elseif kind == "boolean" then
    out[#out + 1] = tostring(value)
  elseif kind == "table" then
    out[#out + 1] = "{\n"
    local keys = {}
    for key in pairs(value) do keys[#keys + 1] = key end
    table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
    for _, key in ipairs(keys) do
      out[#out + 1] = indent .. "\t["
      serialize(key, "", out)
      out[#out + 1] = "] = "
      serialize(value[key], indent .. "\t", out)
      out[#out + 1] = ",\n"
    end
    out[#out + 1] = indent .. "}"
  else
    out[#out + 1] = "nil"
  end
end

function Harness.WriteSavedVariables(names)
  local out = {}
  for _, name in ipairs(names) do
    out[#out + 1] = "\n" .. name .. " = "
    serialize(_G[name], "", out)
    out[#out + 1] = "\n"
  end
  return table.concat(out)
end

function GetCritChanceFromStat(_, effective) return effective / 100 end
ButtonFrameTemplate_HidePortrait, ButtonFrameTemplate_HideAttic, ButtonFrameTemplate_HideButtonBar = noop, noop, noop
function ReloadUI() end
