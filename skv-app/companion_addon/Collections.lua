-- The Collections journal's entries as character calls: every mount, the
-- pet list and the character's own pets, the mount list and the toy box.
local _, ns = ...

local SECRET = {}

-- Records one call per argument list; nil when the client lacks the
-- function, SECRET when an answer was secret.
local function ask(fn, argLists)
  if type(fn) ~= "function" then return nil end
  local byKey = {}
  for _, args in ipairs(argLists) do
    local captured = ns.Captured(pcall(fn, unpack(args, 1, args.n)))
    if captured == false then return SECRET end
    if captured then byKey[ns.ArgumentKey(args)] = captured end
  end
  return byKey
end

local function count(fn)
  if type(fn) ~= "function" then return nil end
  local ok, value = pcall(fn)
  if not ok or not ns.Readable(value) or type(value) ~= "number" then return nil end
  return value
end

local function atDefaults(namespace, searchable)
  if type(namespace) ~= "table" or type(namespace.IsUsingDefaultFilters) ~= "function" then return false end
  local defaults = namespace.IsUsingDefaultFilters()
  if not ns.Readable(defaults) or defaults ~= true then return false end
  if searchable and namespace.GetSearchFilter then
    local search = namespace.GetSearchFilter()
    if search ~= nil and (not ns.Readable(search) or search ~= "") then return false end
  end
  return true
end

local function indexLists(n)
  local lists = {}
  for i = 1, n do lists[i] = { n = 1, i } end
  return lists
end

local function valueLists(answers, position, accept)
  local lists, seen = {}, {}
  for _, packed in pairs(answers or {}) do
    local value = packed[position]
    if accept(value) and not seen[value] then
      seen[value] = true
      lists[#lists + 1] = { n = 1, value }
    end
  end
  return lists
end

local function recordGroups()
  local groups, secret = {}, false
  local function put(name, byKey, keepEmpty)
    if byKey == SECRET then secret = true return end
    if byKey ~= nil and (keepEmpty or next(byKey) ~= nil) then groups[name] = byKey end
  end
  local mounts = C_MountJournal
  local summary = { mounts = 0 }
  if mounts and mounts.GetMountIDs and mounts.GetMountInfoByID then
    local ids = {}
    for _, id in ipairs(mounts.GetMountIDs() or {}) do
      if ns.Readable(id) and type(id) == "number" then ids[#ids + 1] = { n = 1, id } end
    end
    put("C_MountJournal.GetMountInfoByID", ask(mounts.GetMountInfoByID, ids), true)
    summary.mounts = #ids
  end
  local pets = C_PetJournal
  if atDefaults(pets, true) then
    local n = count(pets.GetNumPets)
    if n then
      local list = ask(pets.GetPetInfoByIndex, indexLists(n))
      put("C_PetJournal.GetPetInfoByIndex", list, true)
      summary.pets = n
      if list ~= SECRET and list then
        local petIDs = valueLists(list, 1, function(v) return type(v) == "string" and v ~= "" end)
        for _, name in ipairs({ "GetPetStats", "GetPetInfoByPetID", "PetNeedsFanfare", "PetIsSummonable",
          "GetPetSummonInfo" }) do
          put("C_PetJournal." .. name, ask(pets[name], petIDs), false)
        end
      end
    end
  end
  if atDefaults(mounts, false) then
    local n = count(mounts.GetNumDisplayedMounts)
    if n then
      put("C_MountJournal.GetNumDisplayedMounts", ask(mounts.GetNumDisplayedMounts, { { n = 0 } }), true)
      local info = ask(mounts.GetDisplayedMountInfo, indexLists(n))
      put("C_MountJournal.GetDisplayedMountInfo", info, true)
      put("C_MountJournal.GetDisplayedMountID", ask(mounts.GetDisplayedMountID, indexLists(n)), true)
      summary.listedMounts = n
      if info ~= SECRET and info then
        local displayIDs = valueLists(info, 12, function(v) return type(v) == "number" or type(v) == "string" end)
        for _, name in ipairs({ "GetMountInfoExtraByID", "GetMountAllCreatureDisplayInfoByID", "NeedsFanfare" }) do
          put("C_MountJournal." .. name, ask(mounts[name], displayIDs), true)
        end
      end
    end
  end
  local toys = C_ToyBox
  if toys and atDefaults(C_ToyBoxInfo, false) then
    if toys.ForceToyRefilter then toys.ForceToyRefilter() end
    local n = count(toys.GetNumFilteredToys)
    if n then
      for _, name in ipairs({ "GetNumFilteredToys", "GetNumTotalDisplayedToys", "GetNumLearnedDisplayedToys",
        "HasFavorites" }) do
        put("C_ToyBox." .. name, ask(toys[name], { { n = 0 } }), true)
      end
      local list = ask(toys.GetToyFromIndex, indexLists(n))
      put("C_ToyBox.GetToyFromIndex", list, true)
      summary.toys = n
      if list ~= SECRET and list then
        local toyIDs = valueLists(list, 1, function(v) return (type(v) == "number" or type(v) == "string") and v ~= -1 end)
        put("C_ToyBox.GetToyInfo", ask(toys.GetToyInfo, toyIDs), true)
      end
    end
  end
  return groups, secret, summary
end

local pending, waitingReport = false, false

local afterRestrictions
function ns.RecordCollections(report)
  if ns.Restricted() then
    waitingReport = waitingReport or report
    ns.WhenUnrestricted(afterRestrictions)
    if report then ns.Report("Collections", "waiting until combat or the encounter ends") end
    return
  end
  local started = debugprofilestop()
  local groups, secret, summary = recordGroups()
  if secret then
    waitingReport = waitingReport or report
    ns.WhenUnrestricted(afterRestrictions)
    return
  end
  local record = ns.GetCharacter()
  local unchanged = record ~= nil and ns.HeaderCurrent("characters", 1)
  if unchanged then
    for name, byKey in pairs(groups) do
      if not ns.Same(byKey, record.calls and record.calls[name]) then unchanged = false end
    end
  end
  if not unchanged then
    ns.UpdateCharacter(function(character)
      character.calls = character.calls or {}
      for name, byKey in pairs(groups) do character.calls[name] = byKey end
    end)
  end
  if unchanged and not report then return end
  ns.Report("Collections", string.format("%d mounts, %s, %s, %s%s", summary.mounts,
    summary.pets and (summary.pets .. " pets")
      or "pets not recorded (the pet journal's filters or search aren't the defaults)",
    summary.listedMounts and (summary.listedMounts .. " listed mounts")
      or "the mount list not recorded (the mount journal's filters aren't the defaults)",
    summary.toys and (summary.toys .. " listed toys") or "toys not recorded (the toy box's filters aren't the defaults)",
    unchanged and ", unchanged" or ""), debugprofilestop() - started)
  ns.Changed()
end

afterRestrictions = function()
  local report = waitingReport
  waitingReport = false
  ns.RecordCollections(report)
end

local frame = CreateFrame("Frame")
frame:RegisterEvent("PLAYER_LOGIN")
for _, event in ipairs({ "NEW_MOUNT_ADDED", "NEW_PET_ADDED", "NEW_TOY_ADDED", "COMPANION_LEARNED",
  "COMPANION_UNLEARNED", "PET_JOURNAL_LIST_UPDATE", "MOUNT_JOURNAL_USABILITY_CHANGED" }) do
  pcall(frame.RegisterEvent, frame, event)
end
frame:SetScript("OnEvent", function()
  if pending then return end
  pending = true
  C_Timer.After(5, function()
    pending = false
    ns.RecordCollections()
  end)
end)
