-- The client's achievement functions: the install's achievement tables,
-- joined with a loaded recorded character's progress. The simulated
-- world's own character has completed nothing.
do
  local HIDDEN_UNTIL_COMPLETED, GUILD, STATISTIC = 0x800, 0x4000, 0x1
  local CRITERION_HIDDEN = 0x2
  local hasFlag = __SKV_API.hasFlag

  -- Read once per world, at the first call that needs them.
  local categories, categoryByID, guildRoot, statisticsRoot
  local function loadCategories()
    if categories then return end
    local list, guild, statistics = __host_ach_categories()
    categories = type(list) == "table" and list or {}
    guildRoot, statisticsRoot = guild, statistics
    categoryByID = {}
    for _, category in ipairs(categories) do categoryByID[category.id] = category end
  end

  -- The walk is bounded by the number of categories, so parent links that
  -- form a cycle cannot hang it.
  local function rootOf(id)
    loadCategories()
    local current = categoryByID[id]
    if not current then return nil end
    for _ = 1, #categories do
      local parent = tonumber(current.parent) or 0
      local next = parent > 0 and categoryByID[parent] or nil
      if not next then break end
      current = next
    end
    return current.id
  end

  local achievementCache = {}
  local function achievement(id)
    id = tonumber(id)
    if id == nil then return nil end
    local cached = achievementCache[id]
    if cached == nil then
      cached = __host_achievement(id) or false
      achievementCache[id] = cached
    end
    return cached or nil
  end

  local function progress()
    local recorded = __SKV_WORLD_STATE.achievementProgress
    return type(recorded) == "table" and recorded or nil
  end
  local function completion(id)
    local recorded = progress()
    local completed = recorded and recorded.completed
    return type(completed) == "table" and completed[id] or nil
  end

  local function forPlayersFaction(record)
    local faction = tonumber(record.faction) or -1
    if faction == -1 then return true end
    local player = __SKV_WORLD_STATE.playerFaction
    return (faction == 0 and player == "Horde") or (faction == 1 and player == "Alliance")
  end

  -- The per-category lists belong to one progress table.
  local listsFor, shownLists, allLists = false, {}, {}
  local function categoryList(categoryID, includeAll)
    local recorded = progress()
    if listsFor ~= (recorded or false) then
      listsFor, shownLists, allLists = recorded or false, {}, {}
    end
    local cache = includeAll and allLists or shownLists
    local key = tonumber(categoryID) or 0
    local list = cache[key]
    if list then return list end
    local listed = not includeAll and recorded and type(recorded.categories) == "table" and recorded.categories[key]
    if type(listed) == "table" then
      list = listed
    else
      list = {}
      for _, id in ipairs(__host_ach_in_category(key)) do
        local record = achievement(id)
        if record and forPlayersFaction(record) then
          local shown = includeAll
          if not shown then
            local hidden = hasFlag(record.flags, HIDDEN_UNTIL_COMPLETED) and completion(id) == nil
            local previous = (tonumber(record.supercedes) or 0) ~= 0 and achievement(record.supercedes) or nil
            local laterStep = previous ~= nil and previous.category == record.category
            shown = not hidden and not laterStep
          end
          if shown then list[#list + 1] = id end
        end
      end
    end
    cache[key] = list
    return list
  end

  local function infoReturns(record)
    local done = completion(record.id)
    local completed, month, day, year, byMe, by = false, nil, nil, nil, false, nil
    if done then
      completed, month, day, year, byMe, by = true, done.month, done.day, done.year, done.wasEarnedByMe == true,
        done.earnedBy
    end
    return record.id, record.title, record.points, completed, month, day, year, record.description, record.flags,
      record.icon, record.reward, hasFlag(record.flags, GUILD), byMe, by, hasFlag(record.flags, STATISTIC)
  end

  local function listedUnder(root)
    loadCategories()
    local ids = {}
    for _, category in ipairs(categories) do
      local own = rootOf(category.id)
      if category.id ~= guildRoot and category.id ~= statisticsRoot then
        if root == nil then
          if own ~= guildRoot and own ~= statisticsRoot then ids[#ids + 1] = category.id end
        elseif own == root then
          ids[#ids + 1] = category.id
        end
      end
    end
    return ids
  end

  function GetCategoryList()
    return listedUnder(nil)
  end
  function GetGuildCategoryList()
    loadCategories()
    if guildRoot == nil then return {} end
    return listedUnder(guildRoot)
  end
  function GetStatisticsCategoryList()
    loadCategories()
    if statisticsRoot == nil then return {} end
    return listedUnder(statisticsRoot)
  end
  -- Blizzard's category tree hangs the statistics under a hidden root of its own.
  function GetCategoryInfo(categoryID)
    loadCategories()
    local category = categoryByID[tonumber(categoryID)]
    if not category then return nil end
    local parent = category.parent
    if statisticsRoot ~= nil and parent == statisticsRoot then parent = -1 end
    return category.name, parent, 0
  end

  function GetAchievementInfo(categoryOrID, index)
    local id = categoryOrID
    if index ~= nil then id = categoryList(categoryOrID, false)[tonumber(index) or 0] end
    local record = achievement(id)
    if not record then return nil end
    return infoReturns(record)
  end

  function GetCategoryNumAchievements(categoryID, includeAll)
    local list = categoryList(categoryID, includeAll and true or false)
    local completed = 0
    for _, id in ipairs(list) do
      if completion(id) then completed = completed + 1 end
    end
    return #list, completed, #list - completed
  end

  function GetAchievementCategory(id)
    local record = achievement(id)
    return record and record.category or nil
  end
  function GetPreviousAchievement(id)
    local record = achievement(id)
    if record and (tonumber(record.supercedes) or 0) ~= 0 and achievement(record.supercedes) then
      return record.supercedes
    end
    return nil
  end
  function GetNextAchievement(id)
    if tonumber(id) == nil then return end
    local next = __host_ach_successors(tonumber(id))[1]
    if next == nil then return end
    return next, false
  end

  local function displayedCriteria(record, countHidden)
    local shown = {}
    for _, criterion in ipairs(record.criteria or {}) do
      if countHidden or not hasFlag(criterion.flags, CRITERION_HIDDEN) then shown[#shown + 1] = criterion end
    end
    return shown
  end
  function GetAchievementNumCriteria(id, countHidden)
    local record = achievement(id)
    if not record then return 0 end
    return #displayedCriteria(record, countHidden)
  end
  function GetAchievementCriteriaInfo(id, index, countHidden)
    local record = achievement(id)
    local criterion = record and displayedCriteria(record, countHidden)[tonumber(index) or 0]
    if not criterion then return nil end
    local amount = criterion.amount
    local completed, quantity, quantityString
    if completion(record.id) then
      completed, quantity, quantityString = true, amount, tostring(amount) .. "/" .. tostring(amount)
    else
      local recorded = progress()
      local criteria = recorded and recorded.criteria
      local entry = type(criteria) == "table" and criteria[criterion.criteriaID] or nil
      if entry then
        completed = entry.completed == true
        quantity = tonumber(entry.quantity) or 0
        quantityString = entry.quantityString or (tostring(quantity) .. "/" .. tostring(amount))
      else
        completed, quantity, quantityString = false, 0, "0/" .. tostring(amount)
      end
    end
    return criterion.description, criterion.type, completed, quantity, amount, nil, criterion.flags, criterion.asset,
      quantityString, criterion.criteriaID, true, 0, 0
  end

  function GetAchievementLink(id)
    local record = achievement(id)
    if not record then return nil end
    local unitGUID = rawget(_G, "UnitGUID")
    local guid = type(unitGUID) == "function" and unitGUID("player") or nil
    if type(guid) ~= "string" then guid = "" end
    return string.format("|cffffff00|Hachievement:%d:%s:0:0:0:-1:0:0:0:0|h[%s]|h|r", record.id, guid, record.title)
  end

  function GetNumCompletedAchievements()
    local total, completed = 0, 0
    for _, categoryID in ipairs(listedUnder(nil)) do
      local n, done = GetCategoryNumAchievements(categoryID, false)
      total, completed = total + n, completed + done
    end
    return total, completed
  end

  function GetLatestCompletedAchievements()
    local recorded = progress()
    local completed = recorded and recorded.completed
    if type(completed) ~= "table" then return end
    local entries = {}
    for id, when in pairs(completed) do
      if type(id) == "number" and type(when) == "table" then
        local date = (tonumber(when.year) or 0) * 10000 + (tonumber(when.month) or 0) * 100 + (tonumber(when.day) or 0)
        entries[#entries + 1] = { id = id, date = date }
      end
    end
    table.sort(entries, function(a, b)
      if a.date ~= b.date then return a.date > b.date end
      return a.id > b.id
    end)
    local ids = {}
    for i = 1, math.min(5, #entries) do ids[i] = entries[i].id end
    return unpack(ids, 1, #ids)
  end

  function HasCompletedAnyAchievement()
    local recorded = progress()
    return recorded ~= nil and type(recorded.completed) == "table" and next(recorded.completed) ~= nil
  end

  __SKV_API.defineAnswers({
    { "CanShowAchievementUI", "true" },
    { { "GetTotalAchievementPoints", "GetCategoryAchievementPoints" }, "0" },
    { "SetFocusedAchievement", "" },
  })
end
