-- Each character's key bindings: the WTF files hold only the player's
-- changes from the engine's defaults, which the install does not have.
local _, ns = ...

local function bindingsMap()
  local bindings, keys = {}, 0
  for index = 1, GetNumBindings() do
    local command, _, key1, key2 = GetBinding(index)
    if type(command) == "string" and command:sub(1, 7) ~= "HEADER_" then
      local list = {}
      for _, key in ipairs({ key1 or false, key2 or false }) do
        if type(key) == "string" and key ~= "" then list[#list + 1] = key end
      end
      if #list > 0 then
        bindings[command] = list
        keys = keys + #list
      end
    end
  end
  return bindings, keys
end

local function record(report)
  local key = ns.CharacterKey()
  if not key then return end
  local started = debugprofilestop()
  local bindings, keys = bindingsMap()
  local recording = { bindingSet = GetCurrentBindingSet(), recorded = time(), bindings = bindings }
  local envelope = ns.GetData("keyBindings")
  local characters = envelope and envelope.payload and envelope.payload.characters or {}
  local previous = characters[key]
  local unchanged = previous ~= nil and ns.Same(previous, recording, { recorded = true })
    and ns.HeaderCurrent("keyBindings", 1)
  if not unchanged then
    characters[key] = recording
    ns.StoreData("keyBindings", 1, { characters = characters })
  end
  if report then
    ns.Report("Key bindings", string.format("%s, %d keys for %d commands (%s)%s", key, keys, ns.Count(bindings),
      recording.bindingSet == CHARACTER_BINDINGS and "the character's own" or "the account's",
      unchanged and ", unchanged" or ""), debugprofilestop() - started)
  end
end

function ns.RecordKeyBindings()
  record(true)
end

local pending, pendingReport = false, false
local frame = CreateFrame("Frame")
frame:RegisterEvent("PLAYER_LOGIN")
frame:RegisterEvent("UPDATE_BINDINGS")
frame:SetScript("OnEvent", function(_, event)
  pendingReport = pendingReport or event == "PLAYER_LOGIN"
  if pending then return end
  pending = true
  C_Timer.After(1, function()
    local report = pendingReport
    pending, pendingReport = false, false
    record(report)
  end)
end)
