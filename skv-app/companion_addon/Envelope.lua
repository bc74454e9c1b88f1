-- The saved layout every other file writes through: one envelope per data
-- type in SKV_CompanionDB.data, the recorded-call format, change listeners,
-- secret-value handling and the login report in chat.
local addonName, ns = ...

SKV_CompanionDB = SKV_CompanionDB or {}

-- The start of every line the companion prints in chat.
ns.PREFIX = "|cff38bdf8[SKV Companion]|r "
local PREFIX = ns.PREFIX
local LOGIN_PARTS = { "CVar defaults", "Engine values", "Character", "Key bindings", "Achievements" }

local listeners = {}
local onDisk = {}
local stored = {}
local unsaved = {}
local waiting = {}
local reports, breakdownPrinted, totalMs = {}, false, 0

local function deepCopy(value)
  if type(value) ~= "table" then return value end
  local copy = {}
  for k, v in pairs(value) do copy[k] = deepCopy(v) end
  return copy
end

local function metadata(field)
  local getter = (C_AddOns and C_AddOns.GetAddOnMetadata) or GetAddOnMetadata
  if not getter then return nil end
  return getter(addonName, field)
end

-- Whether the game is the forever client (WOW_PROJECT_CAMELOT).
function ns.IsForever()
  return WOW_PROJECT_CAMELOT ~= nil and WOW_PROJECT_ID == WOW_PROJECT_CAMELOT
end

function ns.ClientInfo()
  local version, build, buildDate, interface = GetBuildInfo()
  local client = { version = version, build = build, buildDate = buildDate, interface = interface }
  if IsBetaBuild and IsBetaBuild() then
    client.target = "beta"
  elseif (IsPublicTestClient and IsPublicTestClient()) or (IsTestBuild and IsTestBuild()) then
    client.target = nil
  elseif ns.IsForever() then
    client.target = "forever"
  else
    client.target = "retail"
  end
  return client
end

function ns.ClientVersion()
  local version, build = GetBuildInfo()
  return tostring(version) .. "." .. tostring(build)
end

function ns.OnChange(fn)
  listeners[#listeners + 1] = fn
end

function ns.Changed()
  for _, fn in ipairs(listeners) do fn() end
end

function ns.Readable(value)
  if canaccessvalue == nil then return true end
  return canaccessvalue(value)
end

function ns.Text(value)
  if not ns.Readable(value) then return "<secret>" end
  return tostring(value)
end

function ns.Restricted()
  if InCombatLockdown() then return true end
  local restricted = C_RestrictedActions and C_RestrictedActions.IsAddOnRestrictionActive
  local types = Enum and Enum.AddOnRestrictionType
  if not restricted or not types then return false end
  for _, name in ipairs({ "Combat", "Encounter", "ChallengeMode", "PvPMatch" }) do
    local value = types[name]
    if value ~= nil and restricted(value) then return true end
  end
  return false
end

function ns.WhenUnrestricted(fn)
  waiting[fn] = true
end

function ns.Same(a, b, ignore)
  if not ns.Readable(a) or not ns.Readable(b) then return false end
  if a == b then return true end
  if type(a) == "number" and type(b) == "number" then
    if a ~= a and b ~= b then return true end
    local scale = math.max(1, math.abs(a), math.abs(b))
    return math.abs(a - b) <= 1e-12 * scale
  end
  if type(a) ~= "table" or type(b) ~= "table" then return false end
  for k, v in pairs(a) do
    if not (ignore and ignore[k]) and not ns.Same(v, b[k], ignore) then return false end
  end
  for k in pairs(b) do
    if not (ignore and ignore[k]) and a[k] == nil then return false end
  end
  return true
end

-- "v0.12.1" gives "0.12"; a patch release keeps the data formats.
local function minorVersion(text)
  if type(text) ~= "string" then return nil end
  return text:match("^%s*[vV]?(%d+%.%d+)")
end

function ns.StoreData(typeId, schema, payload)
  SKV_CompanionDB.data = SKV_CompanionDB.data or {}
  SKV_CompanionDB.data[typeId] = {
    type = typeId,
    schema = schema,
    addonVersion = metadata("Version"),
    client = ns.ClientInfo(),
    recorded = time(),
    payload = payload,
  }
  stored[typeId] = true
  unsaved[typeId] = nil
  ns.Changed()
end

function ns.GetData(typeId)
  return SKV_CompanionDB.data and SKV_CompanionDB.data[typeId] or nil
end

function ns.HeaderCurrent(typeId, schema)
  local envelope = ns.GetData(typeId)
  if not envelope or envelope.schema ~= schema then return false end
  local mine = minorVersion(metadata("Version"))
  if not mine or mine ~= minorVersion(envelope.addonVersion) then return false end
  return ns.Same(envelope.client, ns.ClientInfo())
end

function ns.Unchanged(typeId, schema, payload)
  if not ns.HeaderCurrent(typeId, schema) then return false end
  return ns.Same(ns.GetData(typeId).payload, payload)
end

function ns.IsUnsaved(typeId)
  if not stored[typeId] then return false end
  if unsaved[typeId] == nil then
    unsaved[typeId] = not ns.Same(onDisk[typeId], ns.GetData(typeId), { recorded = true })
  end
  return unsaved[typeId]
end

function ns.Count(tbl)
  if tbl == nil then return 0 end
  local count = 0
  for _ in pairs(tbl) do count = count + 1 end
  return count
end

function ns.Milliseconds(ms)
  if ms >= 1000 then return string.format("%.2f s", ms / 1000) end
  return string.format("%.1f ms", ms)
end

-- The recorded-call format: arguments and returns packed with their count,
-- so a nil among them survives the save.
local function argumentText(value)
  if type(value) ~= "table" then return tostring(value) end
  local fields = {}
  for k, v in pairs(value) do fields[#fields + 1] = { tostring(k), tostring(v) } end
  table.sort(fields, function(x, y) return x[1] < y[1] end)
  local parts = {}
  for i, field in ipairs(fields) do parts[i] = field[1] .. "=" .. field[2] end
  return "{" .. table.concat(parts, ";") .. "}"
end

function ns.ArgumentKey(args)
  local parts = {}
  for i = 1, args.n or #args do parts[i] = argumentText(args[i]) end
  return table.concat(parts, ",")
end

local SECRET = {}

local function copyWithoutFunctions(value)
  if not ns.Readable(value) then return SECRET end
  if type(value) ~= "table" then return value end
  local copy = {}
  for k, v in pairs(value) do
    if type(v) ~= "function" then
      local inner = copyWithoutFunctions(v)
      if inner == SECRET then return SECRET end
      copy[k] = inner
    end
  end
  return copy
end

-- The returns of a pcall as a packed table; nil for an error, false for a
-- secret value anywhere among them.
function ns.Captured(ok, ...)
  if not ok then return nil end
  local n = select("#", ...)
  local returns = { n = n }
  for i = 1, n do
    local value = copyWithoutFunctions((select(i, ...)))
    if value == SECRET then return false end
    returns[i] = value
  end
  return returns
end

local function resolve(name)
  local space, field = name:match("^([^%.]+)%.(.+)$")
  if space then
    local tbl = _G[space]
    if type(tbl) ~= "table" then return nil end
    return tbl[field]
  end
  return _G[name]
end

function ns.RecordCalls(list)
  local calls = {}
  for name, lists in pairs(list) do
    local fn = resolve(name)
    if type(fn) == "function" then
      if type(lists) == "function" then lists = lists() end
      local byKey, any = {}, false
      for _, args in ipairs(lists or {}) do
        ns.CallInProgress = name
        local captured = ns.Captured(pcall(fn, unpack(args, 1, args.n or #args)))
        ns.CallInProgress = nil
        if captured == false then return nil end
        if captured then
          byKey[ns.ArgumentKey(args)] = captured
          any = true
        end
      end
      if any then calls[name] = byKey end
    end
  end
  return calls
end

local function printBreakdown()
  local name, realm = UnitFullName("player")
  realm = realm or GetRealmName()
  print(string.format("%sRecorded for %s-%s on %s:", PREFIX, tostring(name), tostring(realm), ns.ClientVersion()))
  for _, part in ipairs(LOGIN_PARTS) do
    local report = reports[part]
    local line = "  " .. part .. ": " .. report.details
    if report.ms then line = line .. " · " .. ns.Milliseconds(report.ms) end
    print(line)
  end
  print("  Total: " .. ns.Milliseconds(totalMs) .. " of work. Log out or /reload to save it for SKV.")
end

function ns.Report(part, details, ms)
  if breakdownPrinted then
    local line = PREFIX .. part .. ": " .. details
    if ms then line = line .. " · " .. ns.Milliseconds(ms) end
    print(line)
    return
  end
  local isLoginPart = false
  for _, name in ipairs(LOGIN_PARTS) do
    if name == part then isLoginPart = true end
  end
  if isLoginPart then reports[part] = { details = details, ms = ms } end
  totalMs = totalMs + (ms or 0)
  for _, name in ipairs(LOGIN_PARTS) do
    if not reports[name] then return end
  end
  breakdownPrinted = true
  printBreakdown()
end

local restrictionFrame = CreateFrame("Frame")
restrictionFrame:RegisterEvent("PLAYER_REGEN_ENABLED")
if C_RestrictedActions and C_RestrictedActions.IsAddOnRestrictionActive then
  restrictionFrame:RegisterEvent("ADDON_RESTRICTION_STATE_CHANGED")
end
restrictionFrame:SetScript("OnEvent", function()
  if next(waiting) == nil or ns.Restricted() then return end
  local taken = waiting
  waiting = {}
  for fn in pairs(taken) do fn() end
end)

local loadFrame = CreateFrame("Frame")
loadFrame:RegisterEvent("ADDON_LOADED")
loadFrame:SetScript("OnEvent", function(self, _, loaded)
  if loaded ~= addonName then return end
  self:UnregisterEvent("ADDON_LOADED")
  for typeId, envelope in pairs(SKV_CompanionDB.data or {}) do onDisk[typeId] = deepCopy(envelope) end
end)

local forbiddenFrame = CreateFrame("Frame")
forbiddenFrame:RegisterEvent("ADDON_ACTION_FORBIDDEN")
forbiddenFrame:SetScript("OnEvent", function(_, _, blamed)
  if blamed == addonName and ns.CallInProgress then
    print(string.format("|cffff8000SKV Companion:|r %s is protected, so it can't be recorded. Please report this.",
      ns.CallInProgress))
  end
end)
