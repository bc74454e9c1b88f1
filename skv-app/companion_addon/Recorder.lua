-- Encounter timelines: each encounter from its start to its end as timed
-- events, and captures started and stopped by hand; the last ten are kept.
local addonName, ns = ...

local PREFIX = ns.PREFIX
ns.MAX_RECORDINGS = 10

local capture, startClock = nil, 0

local function clock()
  if type(debugprofilestop) == "function" then return math.floor(debugprofilestop()) end
  return math.floor(GetTime() * 1000)
end

local function readable(value)
  if value ~= nil and ns.Readable(value) then return value end
  return nil
end

local function storedRecordings()
  local envelope = ns.GetData("encounterTimelines")
  return envelope and envelope.payload and envelope.payload.recordings or {}
end

ns.Recordings = storedRecordings()
ns.OnChange(function() ns.Recordings = storedRecordings() end)

local function saveRecording(recording)
  local list = storedRecordings()
  list[#list + 1] = recording
  while #list > ns.MAX_RECORDINGS do table.remove(list, 1) end
  ns.StoreData("encounterTimelines", 1, { recordings = list })
end

local function recordEvent(event, payload)
  if not capture then return end
  capture.events[#capture.events + 1] = { offset_ms = math.max(0, clock() - startClock), event = event,
    payload = payload }
  ns.Changed()
end

local function start(encounterID, encounterName, difficultyID)
  startClock = clock()
  capture = { encounterID = readable(encounterID), encounterName = readable(encounterName),
    difficultyID = readable(difficultyID), started = time(), clientVersion = ns.ClientVersion(), events = {} }
  ns.Changed()
end

local function finish(success)
  if not capture then return 0 end
  local recording = capture
  recording.success = success
  capture = nil
  saveRecording(recording)
  ns.Changed()
  return #recording.events
end

function ns.CaptureState()
  if capture then return true, #capture.events end
  return false, 0
end

function ns.StartCapture()
  start(nil, nil, nil)
  print(PREFIX .. "Started telemetry capture.")
end

function ns.StopCapture()
  print(PREFIX .. "Stopped capture (" .. finish(nil) .. " events saved).")
end

local frame = CreateFrame("Frame", "SKVTelemetryRecorderFrame", UIParent)
for _, event in ipairs({ "ADDON_LOADED", "ENCOUNTER_START", "ENCOUNTER_END", "START_LOOT_ROLL", "UNIT_AURA" }) do
  frame:RegisterEvent(event)
end
frame:SetScript("OnEvent", function(_, event, ...)
  if event == "ADDON_LOADED" then
    if ... ~= addonName then return end
    local legacy = SKV_RecordedTimelinesDB
    if type(legacy) == "table" and #legacy >= 1 then saveRecording({ events = legacy }) end
    SKV_RecordedTimelinesDB = nil
  elseif event == "ENCOUNTER_START" then
    local encounterID, encounterName, difficultyID = ...
    start(encounterID, encounterName, difficultyID)
    recordEvent(event, ns.Text(encounterID) .. ", " .. ns.Text(encounterName))
  elseif event == "ENCOUNTER_END" then
    local encounterID, _, _, _, success = ...
    recordEvent(event, ns.Text(encounterID) .. ", success=" .. ns.Text(success))
    finish(ns.Readable(success) and success == 1)
  elseif event == "START_LOOT_ROLL" then
    recordEvent(event, "rollID=" .. ns.Text((...)))
  elseif event == "UNIT_AURA" then
    local unit = ...
    if ns.Readable(unit) and unit == "player" then recordEvent(event, "player aura table updated") end
  end
end)

SLASH_SKVREC1 = "/skvrec"
SlashCmdList["SKVREC"] = function(message)
  local command = strtrim(message or "")
  if command == "start" then
    ns.StartCapture()
  elseif command == "stop" then
    ns.StopCapture()
  else
    print(PREFIX .. "Recorded encounters: " .. #storedRecordings() .. ". Usage: /skvrec start | stop")
  end
end
