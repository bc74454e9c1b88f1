-- The Adventure Guide's engine functions and the journal parts of
-- C_EncounterJournal, from the install's journal tables. The selection
-- (tier, instance, boss, difficulty, loot filter) is engine state, kept per
-- Lua world.
do
  local EJ = __SKV_WORLD.namespace("C_EncounterJournal")

  local LINK_FORMAT = "|cff66bbff|Hjournal:%d:%d:%d|h[%s]|h|r"
  local LINK_INSTANCE, LINK_BOSS, LINK_SECTION = 0, 1, 2
  local PER_PLAYER_LOOT, VERY_RARE, EXTREMELY_RARE = 0x4, 0x8, 0x10
  local HORDE_BIT, ALLIANCE_BIT = 1, 2

  local SLOT_FILTERS = {
    [1] = "Head", [2] = "Neck", [3] = "Shoulder", [5] = "Chest", [6] = "Waist", [7] = "Legs", [8] = "Feet",
    [9] = "Wrist", [10] = "Hand", [11] = "Finger", [12] = "Trinket", [13] = "MainHand", [14] = "OffHand",
    [15] = "MainHand", [16] = "Cloak", [17] = "MainHand", [20] = "Chest", [21] = "MainHand", [22] = "OffHand",
    [23] = "OffHand", [25] = "MainHand", [26] = "MainHand",
  }

  local selectedTier, selectedInstance, selectedEncounter, selectedDifficulty
  local lootClass, lootSpec = 0, 0

  local function tiers()
    local list, default = __host_ej_tiers()
    return type(list) == "table" and list or {}, tonumber(default) or 1
  end
  local function currentTier()
    if selectedTier == nil then
      local _, default = tiers()
      selectedTier = default
    end
    return selectedTier
  end
  -- An argument that can name no record answers nothing, as the client
  -- does, instead of the callbacks' conversion error.
  local recordID = __SKV_API.recordId
  local function instance(id)
    id = recordID(id)
    return id and __host_ej_instance(id) or nil
  end
  local function encounter(id)
    id = recordID(id)
    return id and __host_ej_encounter(id) or nil
  end
  local function section(id)
    id = recordID(id)
    return id and __host_ej_section(id) or nil
  end

  local function listHas(list, value)
    for _, v in ipairs(list or {}) do
      if v == value then return true end
    end
    return false
  end
  -- An empty list is every difficulty; so is everything with none selected.
  local function inDifficulty(difficulties)
    if selectedDifficulty == nil or type(difficulties) ~= "table" or #difficulties == 0 then return true end
    return listHas(difficulties, selectedDifficulty)
  end

  local function link(kind, id, name)
    return string.format(LINK_FORMAT, kind, id, selectedDifficulty or 0, tostring(name or ""))
  end

  local function instanceReturns(record)
    if not record then return nil end
    return record.name, record.description, record.background, record.button, record.lore, record.buttonSmall, nil,
      link(LINK_INSTANCE, record.id, record.name), #(record.difficulties or {}) > 1, record.mapID, record.covenantID,
      record.isRaid == true
  end

  local function bossesOf(record)
    local bosses = {}
    if not record then return bosses end
    for _, id in ipairs(record.encounters or {}) do
      local boss = encounter(id)
      if boss and inDifficulty(boss.difficulties) then bosses[#bosses + 1] = boss end
    end
    return bosses
  end

  local function encounterReturns(boss)
    if not boss then return nil end
    local owner = instance(boss.instanceID)
    return boss.name, boss.description, boss.id, boss.firstSectionID, link(LINK_BOSS, boss.id, boss.name),
      boss.instanceID, boss.dungeonEncounterID, owner and owner.mapID or nil
  end

  -- Tiers and instances.
  function EJ_GetNumTiers()
    return #tiers()
  end
  function EJ_GetTierInfo(index)
    local tier = tiers()[tonumber(index) or 0]
    return tier and tier.name or nil
  end
  function EJ_GetCurrentTier()
    return currentTier()
  end
  function EJ_SelectTier(index)
    index = tonumber(index)
    if index and tiers()[index] then selectedTier = index end
  end
  function EJ.InitalizeSelectedTier()
    local _, default = tiers()
    selectedTier = default
  end

  function EJ_GetInstanceByIndex(index, isRaid)
    local tier = tiers()[currentTier()]
    if not tier then return nil end
    local wanted, position = isRaid and true or false, 0
    for _, id in ipairs(tier.instances or {}) do
      local record = instance(id)
      if record and (record.isRaid == true) == wanted then
        position = position + 1
        if position == tonumber(index) then return record.id, instanceReturns(record) end
      end
    end
    return nil
  end
  function EJ_GetInstanceInfo(instanceID)
    return instanceReturns(instance(instanceID or selectedInstance))
  end
  -- The client always keeps a difficulty the instance has: one it lacks,
  -- or none yet, becomes the instance's lowest.
  function EJ_SelectInstance(instanceID)
    local record = instance(instanceID)
    if not record then return end
    selectedInstance, selectedEncounter = record.id, nil
    local difficulties = record.difficulties or {}
    if #difficulties > 0 and not listHas(difficulties, selectedDifficulty) then selectedDifficulty = difficulties[1] end
  end
  function EJ_InstanceIsRaid()
    local record = instance(selectedInstance)
    return record ~= nil and record.isRaid == true
  end

  -- Difficulty.
  local function validDifficulty(id)
    local record = instance(selectedInstance)
    return record ~= nil and listHas(record.difficulties, id)
  end
  function EJ_GetDifficulty()
    return selectedDifficulty
  end
  EJ_IsValidInstanceDifficulty = validDifficulty
  EJ.InstanceHasDifficultyID = validDifficulty
  function EJ_SetDifficulty(id)
    if not validDifficulty(id) then return end
    selectedDifficulty = id
    __SKV_FireEvent("EJ_DIFFICULTY_UPDATE", id)
  end

  -- Bosses, creatures and sections.
  function EJ_GetEncounterInfoByIndex(index, instanceID)
    return encounterReturns(bossesOf(instance(instanceID or selectedInstance))[tonumber(index) or 0])
  end
  function EJ_GetEncounterInfo(encounterID)
    return encounterReturns(encounter(encounterID))
  end
  function EJ_SelectEncounter(encounterID)
    local boss = encounter(encounterID)
    if boss then selectedEncounter = boss.id end
  end
  function EJ_GetCreatureInfo(index, encounterID)
    local boss = encounter(encounterID or selectedEncounter)
    local creature = boss and (boss.creatures or {})[tonumber(index) or 0]
    if not creature then return nil end
    local icon = creature.icon
    if icon == 0 then icon = nil end
    return creature.id, creature.name, creature.description, creature.displayInfo, icon, creature.uiModelSceneID
  end

  -- Each section is visited once, so parent links that form a cycle end.
  function EJ_GetSectionPath(sectionID)
    local path, seen = {}, {}
    local current = section(sectionID)
    while current and not seen[current.id] do
      seen[current.id] = true
      path[#path + 1] = current.id
      if (tonumber(current.parentID) or 0) == 0 then break end
      current = section(current.parentID)
    end
    return unpack(path, 1, #path)
  end

  local function nonZero(value)
    if value == 0 then return nil end
    return value
  end
  function EJ.GetSectionInfo(sectionID)
    local record = section(sectionID)
    if not record then return nil end
    local body = record.body
    if body == "" then body = nil end
    return { spellID = record.spellID, title = record.title, description = body, headerType = record.headerType,
      abilityIcon = record.icon, creatureDisplayID = record.iconDisplayInfo, uiModelSceneID = record.uiModelSceneID,
      siblingSectionID = nonZero(record.nextSiblingID), firstChildSectionID = nonZero(record.firstChildID),
      filteredByDifficulty = not inDifficulty(record.difficulties), link = link(LINK_SECTION, record.id, record.title),
      startsOpen = false }
  end
  function EJ.GetSectionIconFlags(sectionID)
    local record = section(sectionID)
    local flags = record and tonumber(record.iconFlags) or 0
    if flags <= 0 then return nil end
    local indices, bitIndex = {}, 0
    while flags > 0 and bitIndex < 32 do
      if flags % 2 == 1 then indices[#indices + 1] = bitIndex end
      flags = math.floor(flags / 2)
      bitIndex = bitIndex + 1
    end
    return indices
  end

  -- Loot.
  function EJ_GetLootFilter()
    return lootClass, lootSpec
  end
  function EJ_SetLootFilter(classID, specID)
    lootClass, lootSpec = tonumber(classID) or 0, tonumber(specID) or 0
  end
  function EJ_ResetLootFilter()
    lootClass, lootSpec = 0, 0
  end

  local function slotFilterOf(inventoryType)
    local name = SLOT_FILTERS[tonumber(inventoryType) or 0] or "Other"
    return __SKV_EnumValue("ItemSlotFilterType", name, nil), name
  end
  -- The slot filter the Adventure Guide keeps, read quietly: its getter
  -- warns when the client's enumeration is missing.
  local function currentSlotFilter()
    local ui = rawget(_G, "__SKV_CLIENT_UI")
    local kept = type(ui) == "table" and ui.keptSlotFilter or nil
    if type(kept) ~= "function" then return nil end
    return kept()
  end
  local function factionBit()
    local faction = __SKV_WORLD_STATE.playerFaction
    if faction == "Horde" then return HORDE_BIT end
    if faction == "Alliance" then return ALLIANCE_BIT end
    return 0
  end

  local lootKey, lootList, lootLeftOut = nil, {}, 0
  local function currentLoot()
    local slotFilter = currentSlotFilter()
    local faction = factionBit()
    local key = table.concat({ tostring(selectedEncounter), tostring(selectedInstance), tostring(selectedDifficulty),
      tostring(slotFilter), tostring(faction) }, ":")
    if key == lootKey then return lootList, lootLeftOut end
    local bosses = {}
    if selectedEncounter ~= nil then
      bosses = { encounter(selectedEncounter) }
    elseif selectedInstance ~= nil then
      bosses = bossesOf(instance(selectedInstance))
    end
    local noFilter = __SKV_EnumValue("ItemSlotFilterType", "NoFilter", nil)
    local list, byItem, leftOut = {}, {}, 0
    for _, boss in ipairs(bosses) do
      for _, row in ipairs(__host_ej_loot(boss.id)) do
        local mask = tonumber(row.factionMask) or -1
        local taken = inDifficulty(row.difficulties) and (mask == -1 or (faction ~= 0 and __SKV_API.hasFlag(mask, faction)))
        if taken and slotFilter ~= nil and slotFilter ~= noFilter then
          local item = __host_item_info(row.itemID)
          taken = slotFilterOf(item and item.inventoryType or 0) == slotFilter
        end
        if taken then
          if (tonumber(row.worldState) or 0) ~= 0 then
            leftOut = leftOut + 1
          elseif byItem[row.itemID] then
            local entry = byItem[row.itemID]
            entry.bosses[#entry.bosses + 1] = boss.id
          else
            local entry = { row = row, bosses = { boss.id } }
            byItem[row.itemID] = entry
            list[#list + 1] = entry
          end
        end
      end
    end
    lootKey, lootList, lootLeftOut = key, list, leftOut
    return list, leftOut
  end

  -- What a class can use is not in the tables read, so the class filter
  -- does not filter; the call says so.
  function EJ_GetNumLoot()
    local list, leftOut = currentLoot()
    if leftOut > 0 or lootClass ~= 0 then
      local text = tostring(#list) .. " (" .. leftOut .. " left out behind a world state expression"
      if lootClass ~= 0 then text = text .. "; the class filter isn't applied)" else text = text .. ")" end
      __SKV_WORLD.reportAnswer("EJ_GetNumLoot", "", text)
    end
    return #list
  end
  function EJ_IsLootListOutOfDate()
    return false
  end
  function EJ_GetNumEncountersForLootByIndex(index)
    local entry = (currentLoot())[tonumber(index) or 0]
    return entry and #entry.bosses or 0
  end

  function EJ.GetLootInfoByIndex(index, encounterIndex)
    local entry = (currentLoot())[tonumber(index) or 0]
    if not entry then return end
    local bossID = entry.bosses[tonumber(encounterIndex) or 1]
    if not bossID then return end
    local row = entry.row
    local season = row.season
    if season == 0 then season = nil end
    local info = { itemID = row.itemID, encounterID = bossID, handError = false, weaponTypeError = false,
      displayAsPerPlayerLoot = __SKV_API.hasFlag(row.flags, PER_PLAYER_LOOT),
      displayAsVeryRare = __SKV_API.hasFlag(row.flags, VERY_RARE),
      displayAsExtremelyRare = __SKV_API.hasFlag(row.flags, EXTREMELY_RARE), displaySeasonID = season }
    local item = __host_item_info(row.itemID)
    if item then
      local name, itemLink, _, _, _, _, subclassName, _, _, icon = C_Item.GetItemInfo(row.itemID)
      info.name, info.icon, info.link = name, icon, itemLink
      info.itemQuality = type(itemLink) == "string" and string.match(itemLink, "|c(%x%x%x%x%x%x%x%x)") or "ffffffff"
      info.filterType = slotFilterOf(item.inventoryType)
      local inventoryType = tonumber(item.inventoryType) or 0
      info.slot = inventoryType == 0 and "" or C_Item.GetItemInventorySlotInfo(inventoryType)
      local weapon = item.classID == 2
      local armour = item.classID == 4 and (tonumber(item.subclassID) or 0) ~= 0
      info.armorType = (weapon or armour) and (subclassName or "") or ""
    end
    return info
  end

  -- The install does not say which rows the client counts, so any row of
  -- any boss counts; this enables the panel's Loot tab.
  function EJ.InstanceHasLoot(instanceID)
    local record = instance(instanceID or selectedInstance)
    if not record then return false end
    for _, id in ipairs(record.encounters or {}) do
      if #__host_ej_loot(id) > 0 then return true end
    end
    return false
  end
end
