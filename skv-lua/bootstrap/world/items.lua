-- Items, bags and containers. Item records are the install's (with the
-- scenario's loot-roll items as a fallback); bags are the simulated world's.
do
  local QUESTION_MARK = 134400
  local noisy, argumentsText = __SKV_WORLD.noisyAnswer, __SKV_WORLD.argumentsText

  local QUALITY_HEX = {
    [0] = "9d9d9d", [1] = "ffffff", [2] = "1eff00", [3] = "0070dd", [4] = "a335ee", [5] = "ff8000",
    [6] = "e6cc80", [7] = "00ccff", [8] = "00ccff",
  }
  function __SKV_WORLD.qualityHex(quality)
    return QUALITY_HEX[quality] or "ffffff"
  end

  local EQUIP_LOCATIONS = {
    "INVTYPE_HEAD", "INVTYPE_NECK", "INVTYPE_SHOULDER", "INVTYPE_BODY", "INVTYPE_CHEST", "INVTYPE_WAIST",
    "INVTYPE_LEGS", "INVTYPE_FEET", "INVTYPE_WRIST", "INVTYPE_HAND", "INVTYPE_FINGER", "INVTYPE_TRINKET",
    "INVTYPE_WEAPON", "INVTYPE_SHIELD", "INVTYPE_RANGED", "INVTYPE_CLOAK", "INVTYPE_2HWEAPON", "INVTYPE_BAG",
    "INVTYPE_TABARD", "INVTYPE_ROBE", "INVTYPE_WEAPONMAINHAND", "INVTYPE_WEAPONOFFHAND", "INVTYPE_HOLDABLE",
    "INVTYPE_AMMO", "INVTYPE_THROWN", "INVTYPE_RANGEDRIGHT", "INVTYPE_QUIVER", "INVTYPE_RELIC",
  }
  local function equipLocation(inventoryType)
    return EQUIP_LOCATIONS[inventoryType] or ""
  end

  -- An ID the catalog's tables can hold: the callbacks raise for numbers
  -- beyond 64 bits (and for NaN), which an addon's argument must not cause.
  local function catalogId(value)
    local n = tonumber(value)
    if n and n >= 0 and n < 4294967296 then return n - n % 1 end
    return nil
  end
  __SKV_WORLD.catalogId = catalogId
  local function smallInteger(value)
    local n = tonumber(value)
    if n and n == n and n > -2147483649 and n < 2147483648 then return n end
    return nil
  end

  local function itemIdOf(item)
    local id = tonumber(item)
    if id == nil and type(item) == "string" then id = tonumber(string.match(item, "item:(%d+)")) end
    return id
  end

  local function worldItems()
    local items = __SKV_WORLD_STATE.items
    if type(items) ~= "table" then return {} end
    return items
  end

  function __SKV_KnownItem(item)
    local id = itemIdOf(item)
    if id == nil then return nil end
    local catalog = catalogId(id)
    local record = catalog and __host_item_info(catalog)
    if record then
      record.id = catalog
      record.link = "|cff" .. __SKV_WORLD.qualityHex(record.quality) .. "|Hitem:" .. catalog .. "|h[" .. tostring(record.name)
        .. "]|h|r"
      return record
    end
    local items = worldItems()
    return items[id] or items[tostring(id)]
  end
  local knownItem = __SKV_KnownItem

  -- An item's icon; one without an icon shows the question mark.
  local function iconOf(item)
    local icon = item.icon
    if icon == nil or icon == 0 then return QUESTION_MARK end
    return icon
  end
  __SKV_WORLD.itemIcon = iconOf
  local function classNames(item)
    return __host_item_class_names(smallInteger(item.classID), smallInteger(item.subclassID))
  end

  local namespace, enumValue = __SKV_WORLD.namespace, __SKV_EnumValue

  C_Item = namespace("C_Item")
  function C_Item.GetItemInfo(item)
    local known = knownItem(item)
    if not known then return nil end
    local className, subclassName = classNames(known)
    return known.name, known.link, known.quality, known.itemLevel, known.requiredLevel or 0, className, subclassName,
      known.stackCount or 1, equipLocation(known.inventoryType), iconOf(known), known.sellPrice or 0, known.classID,
      known.subclassID, known.bindType, known.expansionID
  end
  function C_Item.GetItemInfoInstant(item)
    local known = knownItem(item)
    if not known then return nil end
    local className, subclassName = classNames(known)
    return known.id or known.itemID or itemIdOf(item), className, subclassName, equipLocation(known.inventoryType),
      iconOf(known), known.classID, known.subclassID
  end
  function C_Item.GetItemNameByID(item)
    local known = knownItem(item)
    return known and known.name or nil
  end
  function C_Item.GetItemIconByID(item)
    local known = knownItem(item)
    return known and iconOf(known) or nil
  end
  function C_Item.GetItemQualityByID(item)
    local known = knownItem(item)
    return known and known.quality or nil
  end
  function C_Item.DoesItemExistByID(item)
    return knownItem(item) ~= nil
  end
  C_Item.IsItemDataCachedByID = C_Item.DoesItemExistByID
  function C_Item.RequestLoadItemDataByID(item)
    local id = itemIdOf(item)
    if id == nil then return end
    local known = knownItem(id) ~= nil
    __SKV_API.fireNextTick("ITEM_DATA_LOAD_RESULT", id, known)
  end
  function C_Item.GetItemInventorySlotInfo(inventoryType)
    local text = rawget(_G, equipLocation(tonumber(inventoryType)))
    if type(text) == "string" then return text end
    return noisy("C_Item.GetItemInventorySlotInfo", argumentsText(inventoryType), "",
      "no global string names this inventory type")
  end
  function C_Item.GetItemClassInfo(classID)
    local id = smallInteger(classID)
    if id == nil then return nil end
    return (__host_item_class_names(id))
  end
  function C_Item.GetItemSubClassInfo(classID, subClassID)
    local classId, subclassId = smallInteger(classID), smallInteger(subClassID)
    if classId == nil then return nil end
    local battlePet = enumValue("ItemClass", "Battlepet")
    if battlePet ~= nil and classId == battlePet and subclassId ~= nil then
      local name = rawget(_G, "BATTLE_PET_NAME_" .. (subclassId + 1))
      if type(name) == "string" then return name end
    end
    local _, name = __host_item_class_names(classId, subclassId)
    return name
  end

  -- Bags 0 to 4 are the backpack and its bags, 5 the reagent bag. An item in
  -- a slot past its bag's size counts nowhere.
  local function bagSize(bag)
    local sizes = __SKV_WORLD_STATE.bagSizes
    bag = tonumber(bag)
    if type(sizes) ~= "table" or bag == nil then return nil end
    return tonumber(sizes[bag])
  end
  local function itemAt(bag, slot)
    local size = bagSize(bag)
    slot = tonumber(slot)
    if size == nil or slot == nil or slot < 1 or slot > size then return nil end
    local bags = __SKV_WORLD_STATE.bags
    local contents = type(bags) == "table" and bags[tonumber(bag)]
    local entry = type(contents) == "table" and contents[slot]
    if type(entry) == "table" and entry.itemID ~= nil then return entry end
    return nil
  end
  -- The typed items of a bag, in slot order. Counting walks the items, not
  -- the slots: a scenario file may give a bag any size.
  local function occupied(bag)
    local size = bagSize(bag)
    local bags = __SKV_WORLD_STATE.bags
    local contents = type(bags) == "table" and bags[tonumber(bag)]
    local found = {}
    if size == nil or type(contents) ~= "table" then return found end
    for slot, entry in pairs(contents) do
      if type(slot) == "number" and slot >= 1 and slot <= size and slot % 1 == 0 and type(entry) == "table"
          and entry.itemID ~= nil then
        found[#found + 1] = slot
      end
    end
    table.sort(found)
    return found, contents
  end
  local function freeCount(bag)
    return (bagSize(bag) or 0) - #occupied(bag)
  end
  local function freeSlots(bag)
    local taken = {}
    for _, slot in ipairs(occupied(bag)) do taken[slot] = true end
    local free = {}
    for slot = 1, bagSize(bag) or 0 do
      if not taken[slot] then free[#free + 1] = slot end
    end
    return free
  end
  local function eachItem(fn)
    for bag = 0, 5 do
      local slots, contents = occupied(bag)
      for _, slot in ipairs(slots) do fn(bag, slot, contents[slot]) end
    end
  end

  function C_Item.GetItemCount(item)
    local id = itemIdOf(item)
    local total = 0
    eachItem(function(_, _, entry)
      local matches
      if id ~= nil then
        matches = tonumber(entry.itemID) == id
      else
        local known = knownItem(entry.itemID)
        matches = known ~= nil and known.name ~= nil and known.name == item
      end
      if matches then total = total + (tonumber(entry.count) or 0) end
    end)
    return total
  end

  -- A location names a bag and a slot; a location that is not a bag slot
  -- (an equipment slot) holds nothing, since no gear is simulated.
  local function locationItem(location)
    if type(location) ~= "table" then return nil end
    if type(location.IsBagAndSlot) == "function" and type(location.GetBagAndSlot) == "function" then
      if not location:IsBagAndSlot() then return nil end
      return itemAt(location:GetBagAndSlot())
    end
    return itemAt(location.bagID, location.slotIndex)
  end
  function C_Item.DoesItemExist(location)
    return locationItem(location) ~= nil
  end
  function C_Item.IsItemDataCached(location)
    local entry = locationItem(location)
    return entry ~= nil and knownItem(entry.itemID) ~= nil
  end
  function C_Item.GetItemID(location)
    local entry = locationItem(location)
    if entry then return entry.itemID end
    return noisy("C_Item.GetItemID", argumentsText(location), 0, "no item there")
  end

  local newItems = namespace("C_NewItems")
  newItems.IsNewItem = function() return false end
  newItems.RemoveNewItem = function() end
  newItems.ClearAll = function() end

  -- Equipped gear: none is simulated, and there is no cursor.
  function GetInventoryAlertStatus() return 0 end
  local function none() return nil end
  local function no() return false end
  GetInventoryItemTexture, GetInventoryItemLink, GetInventoryItemID, GetInventoryItemQuality = none, none, none, none
  IsInventoryItemLocked, IsInventoryItemProfessionBag = no, no
  GetInventoryItemDurability = none
  function GetAverageItemLevel() return 0, 0, 0 end
  function GetRepairAllCost() return 0, false end
  function GetCorruption() return 0 end
  function GetNegativeCorruptionEffectInfo() return {} end
  function GetCursorMoney() return 0 end
  function GetCursorInfo() end
  function DropCursorMoney() end

  -- What the server keeps per bag: flags, the backpack's two switches and
  -- the search text. They start empty in every world.
  local bagFlags = {}
  local autosortDisabled, sellJunkDisabled = false, false
  local searchText = ""

  local function itemLink(entry)
    local known = knownItem(entry.itemID)
    if known and known.link then return known.link end
    return "|Hitem:" .. tostring(entry.itemID) .. "|h[item:" .. tostring(entry.itemID) .. "]|h"
  end

  C_Container = namespace("C_Container")
  function C_Container.GetContainerNumSlots(bag)
    return bagSize(bag) or 0
  end
  function C_Container.GetContainerNumFreeSlots(bag)
    if bagSize(bag) == nil then return 0, nil end
    return freeCount(bag), 0
  end
  function C_Container.GetContainerFreeSlots(bag)
    return freeSlots(bag)
  end
  function C_Container.CalculateTotalNumberOfFreeBagSlots()
    local total = 0
    for bag = 0, 4 do total = total + freeCount(bag) end
    return total
  end
  function C_Container.HasContainerItem(bag, slot)
    return itemAt(bag, slot) ~= nil
  end
  function C_Container.GetContainerItemID(bag, slot)
    local entry = itemAt(bag, slot)
    return entry and entry.itemID or nil
  end
  function C_Container.GetContainerItemLink(bag, slot)
    local entry = itemAt(bag, slot)
    return entry and itemLink(entry) or nil
  end
  function C_Container.GetContainerItemInfo(bag, slot)
    local entry = itemAt(bag, slot)
    if not entry then return nil end
    local known = knownItem(entry.itemID) or {}
    local name = known.name
    local filtered = false
    if searchText ~= "" then
      filtered = not (name ~= nil and string.find(string.lower(tostring(name)), searchText, 1, true) ~= nil)
    end
    return {
      iconFileID = iconOf(known),
      stackCount = entry.count,
      isLocked = false,
      quality = known.quality,
      isReadable = false,
      hasLoot = false,
      hyperlink = itemLink(entry),
      isFiltered = filtered,
      hasNoValue = not ((tonumber(known.sellPrice) or 0) > 0),
      itemID = entry.itemID,
      isBound = known.bindType == 1 or known.bindType == 4,
      itemName = name or "",
    }
  end
  function C_Container.GetContainerItemQuestInfo(bag, slot)
    local entry = itemAt(bag, slot)
    local known = entry and knownItem(entry.itemID)
    return { isQuestItem = known ~= nil and known.bindType == 4, isActive = false }
  end
  function C_Container.GetBagSlotFlag(bag, flag)
    local flags = bagFlags[tonumber(bag)]
    return flags ~= nil and flags[tonumber(flag)] == true
  end
  function C_Container.SetBagSlotFlag(bag, flag, isSet)
    if type(bag) ~= "number" or type(flag) ~= "number" then return end
    local flags = bagFlags[bag]
    if not flags then
      flags = {}
      bagFlags[bag] = flags
    end
    flags[flag] = isSet and true or nil
    __SKV_FireEvent("BAG_SLOT_FLAGS_UPDATED", bag)
  end
  function C_Container.GetBackpackAutosortDisabled() return autosortDisabled end
  function C_Container.SetBackpackAutosortDisabled(disabled) autosortDisabled = disabled and true or false end
  function C_Container.GetBackpackSellJunkDisabled() return sellJunkDisabled end
  function C_Container.SetBackpackSellJunkDisabled(disabled) sellJunkDisabled = disabled and true or false end

  local BAG_SLOT_NAMES = { "Bag0Slot", "Bag1Slot", "Bag2Slot", "Bag3Slot", "ReagentBag0Slot" }
  function C_Container.ContainerIDToInventoryID(bag)
    local slotName = BAG_SLOT_NAMES[tonumber(bag)]
    if slotName then
      -- The bags' slot IDs are the client's own and answer without an install.
      local lookup = rawget(_G, "GetInventorySlotInfo")
      local ok, id = false, nil
      if type(lookup) == "function" then ok, id = pcall(lookup, slotName) end
      if not ok then id = nil end
      if id ~= nil then return id end
      __host_unimplemented_api_warn("C_Container.ContainerIDToInventoryID", __SKV_CallerLocation("Console:1"),
        argumentsText(bag), "nothing (the install has no " .. slotName .. ")")
      return
    end
    __host_unimplemented_api_warn("C_Container.ContainerIDToInventoryID", __SKV_CallerLocation("Console:1"),
      argumentsText(bag), "nothing (not one of the bags SKV simulates)")
  end
  function C_Container.SetItemSearch(text)
    searchText = string.lower(tostring(text or ""))
    __SKV_FireEvent("INVENTORY_SEARCH_UPDATE")
  end
  function C_Container.IsContainerFiltered(bag)
    if searchText == "" then return false end
    return noisy("C_Container.IsContainerFiltered", argumentsText(bag), false,
      "SKV filters items by name, not containers")
  end

  local merchantFrame = namespace("C_MerchantFrame")
  function merchantFrame.GetNumJunkItems()
    local excludeJunk = enumValue("BagSlotFlags", "ExcludeJunkSell")
    local count = 0
    eachItem(function(bag, _, entry)
      if bag == 0 and sellJunkDisabled then return end
      if bag ~= 0 and excludeJunk ~= nil and C_Container.GetBagSlotFlag(bag, excludeJunk) then return end
      local known = knownItem(entry.itemID)
      if known and known.quality == 0 and (tonumber(known.sellPrice) or 0) > 0 then count = count + 1 end
    end)
    return count
  end

  local texture = namespace("C_Texture")
  function texture.GetAtlasInfo(atlas)
    if type(atlas) ~= "string" then return nil end
    return __host_atlas_info(atlas)
  end
  function texture.GetAtlasExists(atlas)
    return type(atlas) == "string" and __host_atlas_info(atlas) ~= nil
  end
end
