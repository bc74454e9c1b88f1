-- The auction house: answers from the browse results the developer types
-- into the world panel while the world's auction house is open. Queries
-- answer on a later tick, like the server. The player has no auctions and
-- no bids; posting, buying and bidding stay documented noisy stubs.
do
  local AH = __SKV_WORLD.namespace("C_AuctionHouse")

  local browseResults = {}  -- the last browse's results
  local searched = {}       -- item ID -> true
  local favorites = {}      -- "itemID:itemLevel:suffix:species" -> true
  local favoriteCount = 0

  local qualityFilters = {
    PoorQuality = 0, CommonQuality = 1, UncommonQuality = 2, RareQuality = 3, EpicQuality = 4,
    LegendaryQuality = 5, ArtifactQuality = 6,
  }

  local function isOpen()
    return __SKV_WORLD_STATE.auctionHouseOpen == true
  end
  local function typedResults()
    local results = __SKV_WORLD_STATE.auctionBrowseResults
    return type(results) == "table" and results or {}
  end
  local function knownItem(itemID)
    return __SKV_KnownItem(itemID)
  end

  local enumName = __SKV_EnumName

  local function makeKey(itemID, itemLevel, itemSuffix, battlePetSpeciesID)
    return { itemID = itemID or 0, itemLevel = itemLevel or 0, itemSuffix = itemSuffix or 0,
      battlePetSpeciesID = battlePetSpeciesID or 0 }
  end
  local function keyOfResult(result)
    return makeKey(tonumber(result.itemID) or 0, tonumber(result.itemLevel) or 0, 0, 0)
  end
  local function keyText(key)
    return table.concat({ tostring(key.itemID or 0), tostring(key.itemLevel or 0), tostring(key.itemSuffix or 0),
      tostring(key.battlePetSpeciesID or 0) }, ":")
  end
  local function copyKey(key)
    return makeKey(key.itemID, key.itemLevel, key.itemSuffix, key.battlePetSpeciesID)
  end

  local function report(argumentsText, answerText)
    __SKV_WORLD.reportAnswer("C_AuctionHouse.SendBrowseQuery", argumentsText, answerText)
  end

  local function matches(result, test)
    local itemID = tonumber(result.itemID)
    local item = itemID and knownItem(itemID) or nil
    if test.search ~= "" then
      if not item or type(item.name) ~= "string" then return false end
      local name = string.lower(item.name)
      if test.exact then
        if name ~= test.search then return false end
      elseif not string.find(name, test.search, 1, true) then
        return false
      end
    end
    if test.qualities then
      if not item or not test.qualities[item.quality] then return false end
    end
    local level = item and tonumber(item.requiredLevel) or 0
    if test.minLevel and level < test.minLevel then return false end
    if test.maxLevel and level > test.maxLevel then return false end
    if #test.classFilters > 0 then
      local any = false
      for _, filter in ipairs(test.classFilters) do
        if type(filter) == "table" and item and filter.classID == item.classID
            and (filter.subClassID == nil or filter.subClassID == item.subclassID)
            and (filter.inventoryType == nil or filter.inventoryType == item.inventoryType) then
          any = true
          break
        end
      end
      if not any then return false end
    end
    return true
  end

  -- Only the first sort counts; equal keys keep the typed order.
  local function sortResults(entries, sorts)
    local first = type(sorts) == "table" and sorts[1] or nil
    if type(first) ~= "table" then return end
    local orderName = enumName("AuctionHouseSortOrder", first.sortOrder)
    local keyOf
    if orderName == "Price" then
      keyOf = function(entry) return tonumber(entry.result.minPrice) or 0 end
    elseif orderName == "Name" then
      keyOf = function(entry)
        local item = knownItem(entry.result.itemID)
        return item and type(item.name) == "string" and item.name or ""
      end
    else
      report("sorts[1].sortOrder = " .. tostring(orderName or first.sortOrder),
        "results in the Economy tab's order (SKV sorts by price and name)")
      return
    end
    local reverse = first.reverseSort and true or false
    for _, entry in ipairs(entries) do entry.key = keyOf(entry) end
    table.sort(entries, function(a, b)
      if a.key ~= b.key then
        if reverse then return a.key > b.key end
        return a.key < b.key
      end
      return a.place < b.place
    end)
  end

  local function browse(query, keep)
    if type(query) ~= "table" then query = {} end
    local test = {
      search = type(query.searchString) == "string" and string.lower(query.searchString) or "",
      minLevel = tonumber(query.minLevel),
      maxLevel = tonumber(query.maxLevel),
      classFilters = type(query.itemClassFilters) == "table" and query.itemClassFilters or {},
    }
    local ignored = {}
    for _, value in ipairs(type(query.filters) == "table" and query.filters or {}) do
      local name = enumName("AuctionHouseFilter", value)
      if name and qualityFilters[name] then
        test.qualities = test.qualities or {}
        test.qualities[qualityFilters[name]] = true
      elseif name == "ExactMatch" then
        test.exact = true
      else
        ignored[#ignored + 1] = tostring(name or value)
      end
    end
    if #ignored > 0 then
      report("filters = { " .. table.concat(ignored, ", ") .. " }",
        "results without those filters (SKV applies quality filters and ExactMatch)")
    end
    local entries = {}
    for place, result in ipairs(typedResults()) do
      if type(result) == "table" and (keep == nil or keep(result)) and matches(result, test) then
        entries[#entries + 1] = { result = result, place = place }
      end
    end
    sortResults(entries, query.sorts)
    browseResults = {}
    for i, entry in ipairs(entries) do
      local result = entry.result
      browseResults[i] = { itemKey = keyOfResult(result), totalQuantity = tonumber(result.totalQuantity) or 0,
        minPrice = tonumber(result.minPrice) or 0, containsOwnerItem = result.containsOwnerItem == true }
    end
    __SKV_API.fireNextTick("AUCTION_HOUSE_BROWSE_RESULTS_UPDATED")
  end

  function AH.SendBrowseQuery(query)
    if not isOpen() then return end
    browse(query)
  end
  function AH.GetBrowseResults()
    local list = {}
    for i, result in ipairs(browseResults) do
      list[i] = { itemKey = copyKey(result.itemKey), totalQuantity = result.totalQuantity, minPrice = result.minPrice,
        containsOwnerItem = result.containsOwnerItem }
    end
    return list
  end
  function AH.MakeItemKey(itemID, itemLevel, itemSuffix, battlePetSpeciesID)
    return makeKey(itemID, itemLevel, itemSuffix, battlePetSpeciesID)
  end

  local function itemKeyInfo(itemKey)
    if type(itemKey) ~= "table" then return nil end
    local item = knownItem(itemKey.itemID)
    if not item then return nil end
    return { itemID = itemKey.itemID, battlePetSpeciesID = itemKey.battlePetSpeciesID or 0, itemName = item.name,
      quality = item.quality, iconFileID = __SKV_WORLD.itemIcon(item), isPet = false,
      isCommodity = (tonumber(item.stackCount) or 0) > 1, isEquipment = (tonumber(item.inventoryType) or 0) ~= 0 }
  end
  AH.GetItemKeyInfo = itemKeyInfo
  function AH.GetItemKeyRequiredLevel(itemKey)
    local item = type(itemKey) == "table" and knownItem(itemKey.itemID) or nil
    return item and tonumber(item.requiredLevel) or 0
  end

  function AH.CloseAuctionHouse()
    if not isOpen() then return end
    __SKV_WORLD_STATE.auctionHouseOpen = false
    __SKV_AUCTION_HOUSE_CLOSE_REQUESTED = true
    __SKV_FireEvent("AUCTION_HOUSE_CLOSED")
  end

  local function listText(list)
    if #list == 0 then return "{}" end
    local parts = {}
    for i, value in ipairs(list) do parts[i] = tostring(value) end
    return "{ " .. table.concat(parts, ", ") .. " }"
  end
  function AH.GetAuctionItemSubClasses(classID)
    local ids = __host_item_subclass_ids(classID)
    __SKV_WORLD.reportAnswer("C_AuctionHouse.GetAuctionItemSubClasses", __SKV_API.stubArguments(classID),
      listText(ids) .. " (the install's subclasses of the class, by ID (the client's choice of them isn't in the install))")
    return ids
  end

  -- One listing per typed result of the item: its whole quantity at its
  -- lowest price, cheapest first, ties by auction ID.
  local function rowsFor(itemKey)
    local rows = {}
    if type(itemKey) ~= "table" then return rows end
    local itemID, itemLevel = itemKey.itemID, tonumber(itemKey.itemLevel) or 0
    for auctionID, result in ipairs(typedResults()) do
      if type(result) == "table" and tonumber(result.itemID) == tonumber(itemID)
          and (itemLevel == 0 or tonumber(result.itemLevel) == itemLevel) then
        rows[#rows + 1] = { result = result, auctionID = auctionID, price = tonumber(result.minPrice) or 0 }
      end
    end
    table.sort(rows, function(a, b)
      if a.price ~= b.price then return a.price < b.price end
      return a.auctionID < b.auctionID
    end)
    return rows
  end
  local function commodityKey(itemID)
    return makeKey(itemID)
  end

  local function search(itemKey)
    if not isOpen() or type(itemKey) ~= "table" then return end
    searched[tonumber(itemKey.itemID) or 0] = true
    local info = itemKeyInfo(itemKey)
    local key = copyKey(itemKey)
    C_Timer.After(0, function()
      if info and info.isCommodity then
        __SKV_FireEvent("COMMODITY_SEARCH_RESULTS_UPDATED", key.itemID)
        __SKV_FireEvent("COMMODITY_SEARCH_RESULTS_RECEIVED")
      else
        __SKV_FireEvent("ITEM_SEARCH_RESULTS_UPDATED", key)
      end
    end)
  end
  AH.SendSearchQuery = search
  AH.SendSellSearchQuery = search
  AH.RefreshItemSearchResults = search
  function AH.RefreshCommoditySearchResults(itemID)
    if itemID == nil then return end
    search(commodityKey(itemID))
  end
  function AH.HasSearchResults(itemKey)
    return type(itemKey) == "table" and searched[tonumber(itemKey.itemID) or 0] == true
  end

  local function rowCount(itemKey) return #rowsFor(itemKey) end
  local function quantity(itemKey)
    local total = 0
    for _, row in ipairs(rowsFor(itemKey)) do total = total + (tonumber(row.result.totalQuantity) or 0) end
    return total
  end
  local function maxPrice(itemKey)
    local highest
    for _, row in ipairs(rowsFor(itemKey)) do
      if highest == nil or row.price > highest then highest = row.price end
    end
    return highest
  end
  AH.GetNumItemSearchResults = rowCount
  AH.GetItemSearchResultsQuantity = quantity
  AH.GetMaxItemSearchResultBuyout = maxPrice
  function AH.GetNumCommoditySearchResults(itemID) return rowCount(commodityKey(itemID)) end
  function AH.GetCommoditySearchResultsQuantity(itemID) return quantity(commodityKey(itemID)) end
  function AH.GetMaxCommoditySearchResultPrice(itemID) return maxPrice(commodityKey(itemID)) end

  function AH.GetItemSearchResultInfo(itemKey, index)
    local row = rowsFor(itemKey)[tonumber(index) or 0]
    if not row then return nil end
    local item = knownItem(row.result.itemID)
    return { itemKey = keyOfResult(row.result), owners = {}, totalNumberOfOwners = 0, timeLeft = 0,
      auctionID = row.auctionID, quantity = tonumber(row.result.totalQuantity) or 0, itemLink = item and item.link or nil,
      containsOwnerItem = row.result.containsOwnerItem == true, containsAccountItem = false,
      containsSocketedItem = false, buyoutAmount = row.price }
  end
  function AH.GetCommoditySearchResultInfo(itemID, index)
    local row = rowsFor(commodityKey(itemID))[tonumber(index) or 0]
    if not row then return nil end
    return { itemID = itemID, quantity = tonumber(row.result.totalQuantity) or 0, unitPrice = row.price,
      auctionID = row.auctionID, owners = {}, totalNumberOfOwners = 0, numOwnerItems = 0,
      containsOwnerItem = row.result.containsOwnerItem == true, containsAccountItem = false }
  end

  -- The panel waits for these answers even though there is nothing in them.
  function AH.QueryOwnedAuctions()
    if isOpen() then __SKV_API.fireNextTick("OWNED_AUCTIONS_UPDATED") end
  end
  function AH.QueryBids()
    if isOpen() then __SKV_API.fireNextTick("BIDS_UPDATED") end
  end

  -- The player's own favourites are the server's, so they start empty.
  function AH.HasFavorites() return favoriteCount > 0 end
  function AH.IsFavoriteItem(itemKey)
    return type(itemKey) == "table" and favorites[keyText(itemKey)] == true
  end
  function AH.SetFavoriteItem(itemKey, set)
    if type(itemKey) ~= "table" then return end
    local text = keyText(itemKey)
    local wanted = set and true or nil
    if favorites[text] == wanted then return end
    favorites[text] = wanted
    favoriteCount = favoriteCount + (wanted and 1 or -1)
    __SKV_FireEvent("AUCTION_HOUSE_FAVORITES_UPDATED")
  end
  function AH.SearchForFavorites(sorts)
    if not isOpen() then return end
    browse({ sorts = sorts }, function(result) return favorites[keyText(keyOfResult(result))] == true end)
  end

  __SKV_API.defineAnswers({
    { { "C_AuctionHouse.HasFullBrowseResults", "C_AuctionHouse.IsThrottledMessageSystemReady",
        "C_AuctionHouse.RequestMoreItemSearchResults", "C_AuctionHouse.RequestMoreCommoditySearchResults",
        "C_AuctionHouse.HasFullItemSearchResults", "C_AuctionHouse.HasFullCommoditySearchResults",
        "C_AuctionHouse.HasFullOwnedAuctionResults", "C_AuctionHouse.HasFullBidResults",
        "C_AuctionHouse.FavoritesAreAvailable" }, "true" },
    { "C_AuctionHouse.RequestMoreBrowseResults", "" },
    { "C_AuctionHouse.HasMaxFavorites", "false" },
    { { "C_AuctionHouse.GetMaxItemSearchResultBid", "C_AuctionHouse.GetOwnedAuctionInfo",
        "C_AuctionHouse.GetOwnedAuctionType", "C_AuctionHouse.GetBidInfo", "C_AuctionHouse.GetBidType",
        "C_AuctionHouse.GetMaxOwnedAuctionBid", "C_AuctionHouse.GetMaxOwnedAuctionBuyout",
        "C_AuctionHouse.GetMaxBidItemBid", "C_AuctionHouse.GetMaxBidItemBuyout" }, "nil" },
    { { "C_AuctionHouse.GetNumOwnedAuctions", "C_AuctionHouse.GetNumOwnedAuctionTypes", "C_AuctionHouse.GetNumBids",
        "C_AuctionHouse.GetNumBidTypes" }, "0" },
    { { "C_AuctionHouse.GetOwnedAuctions", "C_AuctionHouse.GetBids" }, "{}" },
  })
end
