-- The character's achievement progress, statistics and category points,
-- scanned over frames so a large account never stalls the game.
local _, ns = ...

local PREFIX = ns.PREFIX
local FRAME_BUDGET_MS = 2
local running = false
local pendingIDs, pendingWaiting = {}, false

local function signature()
  local _, build = GetBuildInfo()
  local _, completed = GetNumCompletedAchievements()
  return tostring(build) .. ":" .. tostring(GetTotalAchievementPoints()) .. ":" .. tostring(completed)
end

local function completion(id)
  local _, _, _, completed, month, day, year, _, _, _, _, _, wasEarnedByMe, earnedBy = GetAchievementInfo(id)
  if not completed then return nil end
  return { id = id, month = month, day = day, year = year, wasEarnedByMe = wasEarnedByMe, earnedBy = earnedBy }
end

local function criteriaWithProgress(id, out, step)
  for index = 1, GetAchievementNumCriteria(id) do
    local _, _, completed, quantity, _, _, _, _, quantityString, criteriaID = GetAchievementCriteriaInfo(id, index)
    if step then step() end
    if completed or (type(quantity) == "number" and quantity > 0) then
      out[#out + 1] = { criteriaID = criteriaID, completed = completed, quantity = quantity,
        quantityString = quantityString }
    end
  end
end

local function listing(categoryID, step)
  local ids = {}
  for index = 1, GetCategoryNumAchievements(categoryID) do
    ids[#ids + 1] = (GetAchievementInfo(categoryID, index))
    if step then step() end
  end
  return { categoryID = categoryID, ids = ids }
end

local function scan(step, stageTimes)
  local stageStart
  local function stage(name)
    if stageStart then stageTimes[#stageTimes].ms = stageTimes[#stageTimes].ms + (debugprofilestop() - stageStart) end
    stageTimes[#stageTimes + 1] = { name = name, ms = 0 }
    stageStart = debugprofilestop()
  end
  local function timedStep()
    stageTimes[#stageTimes].ms = stageTimes[#stageTimes].ms + (debugprofilestop() - stageStart)
    step()
    stageStart = debugprofilestop()
  end
  local progress = { completed = {}, criteria = {}, categories = {} }
  local scanList, seen, statistics, statCategories = {}, {}, {}, {}
  stage("category lists")
  for _, categoryID in ipairs(GetCategoryList() or {}) do
    local entry = listing(categoryID, timedStep)
    progress.categories[#progress.categories + 1] = entry
    for _, id in ipairs(entry.ids) do
      if id and not seen[id] then
        seen[id] = true
        scanList[#scanList + 1] = id
      end
    end
  end
  for _, categoryID in ipairs(GetStatisticsCategoryList() or {}) do
    local entry = listing(categoryID, timedStep)
    progress.categories[#progress.categories + 1] = entry
    statCategories[#statCategories + 1] = entry
    for _, id in ipairs(entry.ids) do statistics[#statistics + 1] = id end
  end
  stage("series")
  local i = 1
  while i <= #scanList do
    local id = scanList[i]
    for _, other in ipairs({ GetPreviousAchievement(id) or false, (GetNextAchievement(id)) or false }) do
      if other and not seen[other] then
        seen[other] = true
        scanList[#scanList + 1] = other
      end
    end
    timedStep()
    i = i + 1
  end
  stage("completion and criteria")
  for _, id in ipairs(scanList) do
    local done = completion(id)
    if done then progress.completed[#progress.completed + 1] = done else criteriaWithProgress(id, progress.criteria, timedStep) end
    timedStep()
  end
  stage("statistics")
  local statisticCalls = {}
  for _, id in ipairs(statistics) do
    local args = { n = 1, id }
    local captured = ns.Captured(pcall(GetStatistic, id))
    if captured then statisticCalls[ns.ArgumentKey(args)] = captured end
    timedStep()
  end
  if ns.IsForever() then
    for _, entry in ipairs(statCategories) do
      for index = 1, #entry.ids do
        local args = { n = 2, entry.categoryID, index }
        local captured = ns.Captured(pcall(GetStatistic, entry.categoryID, index))
        if captured then statisticCalls[ns.ArgumentKey(args)] = captured end
        timedStep()
      end
    end
  end
  stage("category points")
  local pointCalls = {}
  for _, entry in ipairs(progress.categories) do
    for _, flag in ipairs({ true, false }) do
      local args = { n = 2, entry.categoryID, flag }
      local captured = ns.Captured(pcall(GetCategoryAchievementPoints, entry.categoryID, flag))
      if captured then pointCalls[ns.ArgumentKey(args)] = captured end
      timedStep()
    end
  end
  stage(nil)
  table.remove(stageTimes)
  progress.signature = signature()
  return progress, statisticCalls, pointCalls
end

local function startScan()
  running = true
  ns.Changed()
  local frames, workMs, startedAt, frameStart = 0, 0, debugprofilestop(), 0
  local stageTimes = {}
  local function step()
    if debugprofilestop() - frameStart >= FRAME_BUDGET_MS then coroutine.yield() end
  end
  local routine = coroutine.create(function() return scan(step, stageTimes) end)
  local resume
  resume = function()
    if ns.Restricted() then
      ns.WhenUnrestricted(resume)
      return
    end
    frameStart = debugprofilestop()
    local ok, progress, statisticCalls, pointCalls = coroutine.resume(routine)
    workMs = workMs + (debugprofilestop() - frameStart)
    frames = frames + 1
    if not ok then
      running = false
      ns.Report("Achievements", "failed: " .. tostring(progress))
      ns.Changed()
      return
    end
    if coroutine.status(routine) ~= "dead" then
      C_Timer.After(0, resume)
      return
    end
    running = false
    local record = ns.GetCharacter()
    local unchanged = record ~= nil and record.calls ~= nil and ns.Same(record.achievements, progress)
      and ns.Same(record.calls.GetStatistic, statisticCalls)
      and ns.Same(record.calls.GetCategoryAchievementPoints, pointCalls) and ns.HeaderCurrent("characters", 1)
    if not unchanged then
      ns.UpdateCharacter(function(character)
        character.achievements = progress
        character.calls = character.calls or {}
        character.calls.GetStatistic = statisticCalls
        character.calls.GetCategoryAchievementPoints = pointCalls
      end)
    end
    local stages = {}
    for i, entry in ipairs(stageTimes) do stages[i] = entry.name .. " " .. ns.Milliseconds(entry.ms) end
    ns.Report("Achievements", string.format(
      "%d completed, %d criteria, %d category lists, %d statistics, %d category points%s; spread over %d frames, %s from start to end (%s)",
      #progress.completed, #progress.criteria, #progress.categories, ns.Count(statisticCalls), ns.Count(pointCalls),
      unchanged and ", unchanged" or "", frames, ns.Milliseconds(debugprofilestop() - startedAt),
      table.concat(stages, ", ")), workMs)
    ns.Changed()
  end
  resume()
end

function ns.RecordingAchievements()
  return running
end

function ns.RecordAchievements()
  if running then
    print(PREFIX .. "Already recording this character's achievements.")
    return
  end
  print(PREFIX .. "Recording this character's achievements (in the background; the breakdown follows).")
  startScan()
end

local function updateOne(id)
  local record = ns.GetCharacter()
  if not record or not record.achievements then
    startScan()
    return
  end
  ns.UpdateCharacter(function(character)
    local progress = character.achievements
    local kept = {}
    for _, entry in ipairs(progress.completed or {}) do
      if entry.id ~= id then kept[#kept + 1] = entry end
    end
    local done = completion(id)
    if done then kept[#kept + 1] = done end
    progress.completed = kept
    local mine = {}
    for index = 1, GetAchievementNumCriteria(id) do
      mine[select(10, GetAchievementCriteriaInfo(id, index))] = true
    end
    local criteria = {}
    for _, entry in ipairs(progress.criteria or {}) do
      if not mine[entry.criteriaID] then criteria[#criteria + 1] = entry end
    end
    if not done then criteriaWithProgress(id, criteria) end
    progress.criteria = criteria
    local category = GetAchievementCategory(id)
    for i, entry in ipairs(progress.categories or {}) do
      if entry.categoryID == category then progress.categories[i] = listing(category) end
    end
    progress.signature = signature()
  end)
  ns.RecordCharacter()
end

local function updatePending()
  pendingWaiting = false
  local ids = pendingIDs
  pendingIDs = {}
  for id in pairs(ids) do updateOne(id) end
end

local frame = CreateFrame("Frame")
frame:RegisterEvent("PLAYER_LOGIN")
frame:RegisterEvent("ACHIEVEMENT_EARNED")
frame:RegisterEvent("CRITERIA_EARNED")
frame:SetScript("OnEvent", function(_, event, arg)
  if event == "PLAYER_LOGIN" then
    C_Timer.After(5, function()
      local record = ns.GetCharacter()
      if record and record.achievements and record.achievements.signature == signature() then
        ns.Report("Achievements", "unchanged since the last recording (skipped)", 0)
      elseif not running then
        startScan()
      end
    end)
    return
  end
  if not ns.Readable(arg) or tonumber(arg) == nil or running then return end
  local id = tonumber(arg)
  if ns.Restricted() then
    pendingIDs[id] = true
    if not pendingWaiting then
      pendingWaiting = true
      ns.WhenUnrestricted(updatePending)
    end
    return
  end
  updateOne(id)
end)
