-- Client UI services: what the character, profession, NPC and service
-- panels ask on every refresh, answered for a character with no gear,
-- currencies, professions or NPC in reach. What the install's tables know
-- is read from them; the rest are fixed rows.
do
  local ui = __SKV_CLIENT_UI
  local callHost, warn = ui.callHost, ui.warn

  local function later(event)
    return function() C_Timer.After(0, function() __SKV_FireEvent(event) end) end
  end
  local function atOnce(event)
    return function() __SKV_FireEvent(event) end
  end

  local function slotRows()
    local rows = callHost("__host_inventory_slots")
    return type(rows) == "table" and rows or {}
  end

  -- Profession filters, where Blizzard's default filters put them.
  local flags = { ShowLearned = true, ShowUnlearned = true, OnlyShowMakeableRecipes = false,
    OnlyShowSkillUpRecipes = false, OnlyShowFirstCraftRecipes = false }
  local nameFilter, sourceTypeBits = "", 0
  local unlistedSlots = {}
  local selectedSkill = 0

  -- Transmog outfit slot rows: ID, slot, client column, collection type,
  -- slot name, inventory slot + 1, flags (0x2 illusions, 0x4 secondary),
  -- linked row ID.
  local function transmogRows()
    local rows = callHost("__host_transmog_slots")
    return type(rows) == "table" and rows or {}
  end
  local function hasFlag(row, bit) return math.floor((tonumber(row[7]) or 0) / bit) % 2 == 1 end
  local function transmogType(name, fallback)
    local enum = rawget(_G, "Enum") and Enum.TransmogType
    return tonumber(type(enum) == "table" and enum[name] or nil) or fallback
  end
  local function slotInfo(row, kind)
    return { slot = row[2], type = kind, collectionType = row[4], slotName = row[5], isSecondary = hasFlag(row, 4) }
  end

  local function zeroedProfession()
    return { professionID = 0, sourceCounter = 0, professionName = "", expansionName = "", skillLevel = 0,
      maxSkillLevel = 0, skillModifier = 0, isPrimaryProfession = false }
  end

  local rows = {
    -- Equipment.
    { "C_PaperDollInfo.GetInventorySlotInfo", fn = function(name)
      if type(name) ~= "string" then return end
      local lower = string.lower(name)
      for _, row in ipairs(slotRows()) do
        if type(row[1]) == "string" and string.lower(row[1]) == lower then return row[2], row[3], false end
      end
    end },
    { "C_PaperDollInfo.GetInventorySlotInfoForInvSlot", fn = function(slotID)
      for _, row in ipairs(slotRows()) do
        if row[2] == slotID then return row[2], row[3], false, string.upper(tostring(row[1])) end
      end
    end },
    { "C_PaperDollInfo.GetTemporaryEnchantmentInfo", n = 0 },
    { "C_PaperDollInfo.OffhandHasShield", false },
    { "C_PaperDollInfo.OffhandHasWeapon", false },
    { "C_PaperDollInfo.GetArmorEffectiveness", fn = function(armor, level)
      if armor ~= 0 then warn("C_PaperDollInfo.GetArmorEffectiveness", "0 (the armor formula isn't in the install)", armor, level) end
      return 0
    end },
    { "C_PaperDollInfo.GetArmorEffectivenessAgainstTarget", fn = function(armor)
      if UnitExists("target") then
        warn("C_PaperDollInfo.GetArmorEffectivenessAgainstTarget", "nil (the armor formula isn't in the install)", armor)
      end
      return nil
    end },
    { "C_ArtifactUI.GetEquippedArtifactInfo", n = 0 },
    { "C_EquipmentSet.GetNumEquipmentSets", 0 },

    { "C_TransmogOutfitInfo.GetAllSlotLocationInfo", fn = function()
      local appearances, illusions = {}, {}
      for _, row in ipairs(transmogRows()) do
        appearances[#appearances + 1] = slotInfo(row, transmogType("Appearance", 0))
        if hasFlag(row, 2) then illusions[#illusions + 1] = slotInfo(row, transmogType("Illusion", 1)) end
      end
      return appearances, illusions
    end },
    { "C_TransmogOutfitInfo.GetTransmogOutfitSlotFromInventorySlot", fn = function(inventorySlot)
      if type(inventorySlot) ~= "number" then return nil end
      for _, row in ipairs(transmogRows()) do
        if row[6] == inventorySlot + 1 and not hasFlag(row, 4) then return row[2] end
      end
      return nil
    end },
    { "C_TransmogOutfitInfo.GetLinkedSlotInfo", fn = function(slot)
      local rows = transmogRows()
      for _, row in ipairs(rows) do
        local linkedID = row[8]
        if row[2] == slot and linkedID ~= nil and linkedID ~= 0 then
          for _, linked in ipairs(rows) do
            if linked[1] == linkedID then
              local primary, secondary = row, linked
              if hasFlag(row, 4) then primary, secondary = linked, row end
              local appearance = transmogType("Appearance", 0)
              return { primarySlotInfo = slotInfo(primary, appearance), secondarySlotInfo = slotInfo(secondary, appearance) }
            end
          end
        end
      end
      return nil
    end },

    -- Currencies.
    { "C_CurrencyInfo.GetCurrencyInfo", fn = function(id)
      local record = false
      if type(id) == "number" then record = callHost("__host_currency_info", id) end
      if record == false then
        local ns = C_CurrencyInfo
        local mine = rawget(ns, "GetCurrencyInfo")
        rawset(ns, "GetCurrencyInfo", nil)
        local stub = ns.GetCurrencyInfo
        rawset(ns, "GetCurrencyInfo", mine)
        if type(stub) == "function" then return stub(id) end
        warn("C_CurrencyInfo.GetCurrencyInfo", "nothing", id)
        return
      end
      if record == nil then return end
      if record._serverMaximum then
        warn("C_CurrencyInfo.GetCurrencyInfo", "the table's maximum; the server decides this currency's", id)
      end
      record._serverMaximum = nil
      record.isHeader, record.isHeaderExpanded, record.isTypeUnused, record.isShowInBackpack = false, false, false, false
      record.discovered = false
      record.currencyListDepth, record.quantity, record.trackedQuantity = 0, 0, 0
      record.quantityEarnedThisWeek, record.totalEarned = 0, 0
      return record
    end },
    { "C_CurrencyInfo.GetBackpackCurrencyInfo", n = 0 },
    { "C_CurrencyInfo.GetCurrencyListSize", 0 },
    { "C_CurrencyInfo.GetMaxTransferableAmountFromQuantity", nil, n = 1 },
    { "C_CurrencyInfo.RequestCurrencyDataForAccountCharacters", fn = later("ACCOUNT_CHARACTER_CURRENCY_DATA_RECEIVED") },

    -- Professions.
    { "C_TradeSkillUI.GetProfessionSkillLineID", fn = function(profession)
      if callHost("__host_client_version") == nil then
        warn("C_TradeSkillUI.GetProfessionSkillLineID", "0 (no Profession table without an install)", profession)
        return 0
      end
      return callHost("__host_profession_skill_line", profession) or 0
    end },
    { "C_TradeSkillUI.GetRecipesTracked", {} },
    { "C_TradeSkillUI.GetChildProfessionInfos", {} },
    { "C_TradeSkillUI.GetFilteredRecipeIDs", {} },
    { "C_CraftingOrders.GetPersonalOrdersInfo", {} },
    { "C_TradeSkillUI.GetBaseProfessionInfo", fn = zeroedProfession },
    { "C_TradeSkillUI.GetChildProfessionInfo", fn = zeroedProfession },
    { "C_TradeSkillUI.GetCategories", n = 0 },
    { "C_TradeSkillUI.GetAllFilterableInventorySlotsCount", 0 },
    { "C_TradeSkillUI.GetRecipeItemNameFilter", fn = function() return nameFilter end },
    { "C_TradeSkillUI.SetRecipeItemNameFilter", fn = function(text) nameFilter = text == nil and "" or text end },
    { "C_TradeSkillUI.GetSourceTypeFilter", fn = function() return sourceTypeBits end },
    { "C_TradeSkillUI.SetSourceTypeFilter", fn = function(bits) sourceTypeBits = type(bits) == "number" and bits or 0 end },
    { "C_TradeSkillUI.ClearRecipeSourceTypeFilter", fn = function() sourceTypeBits = 0 end },
    { "C_TradeSkillUI.IsRecipeSourceTypeFiltered", fn = function(index)
      index = type(index) == "number" and index or 1
      return math.floor(sourceTypeBits / 2 ^ (index - 1)) % 2 == 1
    end },
    { "C_TradeSkillUI.SetRecipeSourceTypeFilter", fn = function(index, filtered)
      index = type(index) == "number" and index or 1
      local weight = 2 ^ (index - 1)
      local set = math.floor(sourceTypeBits / weight) % 2 == 1
      if filtered and not set then sourceTypeBits = sourceTypeBits + weight
      elseif not filtered and set then sourceTypeBits = sourceTypeBits - weight end
    end },
    { "C_TradeSkillUI.IsInventorySlotFiltered", fn = function(index) return unlistedSlots[index] == true end },
    { "C_TradeSkillUI.SetInventorySlotFilter", fn = function(index, checked)
      unlistedSlots[index] = (not checked) or nil
    end },
    { "C_TradeSkillUI.AreAnyInventorySlotsFiltered", fn = function() return next(unlistedSlots) ~= nil end },
    { "C_TradeSkillUI.ClearInventorySlotFilter", fn = function() unlistedSlots = {} end },
    { "C_ProfSpecs.GetSpecTabInfo", { enabled = false, errorReason = "" } },
    { "C_ProfSpecs.GetDefaultSpecSkillLine", n = 0 },
    { "C_ProfSpecs.GetNewSpecReminderProfName", n = 0 },
    { "C_CraftingOrders.ParseCustomerOptions", fn = atOnce("CRAFTINGORDERS_CUSTOMER_OPTIONS_PARSED") },

    -- Small NPC panels.
    { "C_WeeklyRewards.GetActivities", {}, when = "documented" },
    { "C_MythicPlus.RequestMapInfo", fn = later("CHALLENGE_MODE_MAPS_UPDATE"), when = "documented" },
    { "C_IslandsQueue.GetIslandDifficultyInfo", {}, when = "documented" },
    { "C_ItemUpgrade.GetItemUpgradeCurrentLevel", 0, false, when = "documented" },
    { "C_ScrappingMachineUI.GetScrappingMachineName", "", when = "documented" },
    { "C_AzeriteEmpoweredItem.GetAzeriteEmpoweredItemRespecCost", 0, when = "documented" },
    { "C_BlackMarket.GetNumItems", 0 },
    { "C_BlackMarket.IsViewOnly", false },
    { "C_BlackMarket.RequestItems", fn = later("BLACK_MARKET_ITEM_UPDATE") },

    -- Service panels.
    { "C_PerksProgram.GetCurrencyAmount", 0, when = "documented" },
    { "C_PlayerInfo.IsPlayerEligibleForNPEv2", false, "", when = "documented" },
    { "C_PlayerInfo.IsPlayerEligibleForNPE", false, "", when = "documented" },
    { "C_SkillInfo.GetSelectedSkill", when = "documented", fn = function() return selectedSkill end },
    { "C_SkillInfo.SetSelectedSkill", when = "documented", fn = function(index)
      selectedSkill = type(index) == "number" and math.floor(index) or 0
    end },
    { "C_DateAndTime.IsDayTime", when = "documented", fn = function()
      local hour, minute = GetGameTime()
      local minutes = hour * 60 + minute
      return minutes >= 5 * 60 + 30 and minutes < 21 * 60
    end },
    { "C_ClassTrial.GetClassTrialLogoutTimeSeconds", 0 },
    { "C_CharacterServices.HasRequiredBoostForClassTrial", false },
    -- The client answers every boost type with its display record (the
    -- class trial and the expansion trial read it as their frames load);
    -- the record's texts and art live in tables the install lacks.
    { "C_CharacterServices.GetCharacterServiceDisplayData", fn = function(boostType)
      warn("C_CharacterServices.GetCharacterServiceDisplayData",
        "a display record with empty texts and art (the boost's record isn't in the install)", boostType)
      return {
        boostType = boostType, flowTitle = "", icon = 0, iconTextureKit = "", level = 0, expansion = 0,
        isExpansionTrial = false, popupInfo = { title = "", description = "", textureKit = "" },
      }
    end },
    { "C_CharacterServicesPublic.ShouldSeeControlPopup", false },
    { "C_WowTokenPublic.GetCommerceSystemStatus", false, 0, false },
    { "C_PetJournal.GetSummonedPetGUID", nil, n = 1 },
    { "C_PetJournal.GetPetCooldownByGUID", n = 0 },
    { "HasPendingGlyphCast", false },
    { "IsPendingGlyphRemoval", false },
    { "IsSpellValidForPendingGlyph", false },
    { "C_BattleNet.SearchFriends", {}, when = "documented" },
  }

  for name in pairs(flags) do
    rows[#rows + 1] = { "C_TradeSkillUI.Get" .. name, fn = function() return flags[name] end }
    rows[#rows + 1] = { "C_TradeSkillUI.Set" .. name, fn = function(on) flags[name] = on and true or false end }
  end
  for _, name in ipairs({ "IsNPCCrafting", "IsTradeSkillGuild", "IsTradeSkillGuildMember", "IsTradeSkillLinked",
    "IsRuneforging", "IsDataSourceChanging", "IsTradeSkillReady", "IsAnyRecipeFromSource", "AnyRecipeCategoriesFiltered",
    "HasFavoriteOrderRecipes", "OpenTradeSkill" }) do
    rows[#rows + 1] = { "C_TradeSkillUI." .. name, false }
  end
  for _, name in ipairs({ "C_TradeSkillUI.CloseTradeSkill", "C_TradeSkillUI.SetProfessionChildSkillLineID",
    "C_TradeSkillUI.SetOnlyShowAvailableForOrders", "C_TradeSkillUI.SetRecipeItemLevelFilter",
    "C_TradeSkillUI.ClearRecipeCategoryFilter", "C_CraftingOrders.GetClaimedOrder",
    "C_CraftingOrders.OpenCustomerCraftingOrders", "C_CraftingOrders.CloseCustomerCraftingOrders",
    "C_CraftingOrders.CloseCrafterCraftingOrders", "C_Garrison.CloseGarrisonTradeskillNPC",
    "C_WowSurvey.TriggerSurveyServe", "C_TradeSkillUI.GetPendingObliterateItemID",
    "C_TradeSkillUI.GetPendingObliterateItemLink", "C_TradeSkillUI.CloseObliterumForge", "C_BlackMarket.Close",
    "C_BlackMarket.GetHotItem" }) do
    rows[#rows + 1] = { name, n = 0 }
  end
  for _, name in ipairs({ "C_ProfSpecs.ShouldShowSpecTab", "C_ProfSpecs.ShouldShowPointsReminder",
    "C_ProfSpecs.SkillLineHasSpecialization", "C_CraftingOrders.ShouldShowCraftingOrderTab",
    "C_CraftingOrders.HasFavoriteCustomerOptions" }) do
    rows[#rows + 1] = { name, false }
  end
  for _, name in ipairs({ "C_WeeklyRewards.HasAvailableRewards", "C_WeeklyRewards.CanClaimRewards",
    "C_WeeklyRewards.HasInteraction", "C_WeeklyRewards.ShouldShowRetirementMessage",
    "C_WeeklyRewards.ShouldShowFinalRetirementMessage", "C_ScrappingMachineUI.HasScrappableItems",
    "C_AzeriteEssence.CanOpenUI", "C_LevelLink.IsSpellLocked", "C_LevelLink.IsActionLocked",
    "C_Traits.ConfigHasStagedChanges", "UnitOnTaxi", "C_PetJournal.IsCurrentlySummoned",
    "C_GameRules.IsCharacterlessLoginActive", "C_ClientScene.IsSceneTypeActive", "C_FrameManager.GetFrameVisibilityState",
    "C_PhotoSharing.IsAuthorized" }) do
    rows[#rows + 1] = { name, false, when = "documented" }
  end
  for _, name in ipairs({ "C_WeeklyRewards.OnUIInteract", "C_WeeklyRewards.CloseInteraction",
    "C_IslandsQueue.GetIslandsWeeklyQuestID", "C_IslandsQueue.CloseIslandsQueueScreen",
    "C_ItemUpgrade.GetItemUpgradeItemInfo", "C_ItemUpgrade.CloseItemUpgrade", "C_ItemInteraction.GetItemInteractionInfo",
    "C_ItemInteraction.CloseUI", "C_ContributionCollector.GetActive", "C_ContributionCollector.Close",
    "C_ChromieTime.CloseUI", "C_ScrappingMachineUI.GetCurrentPendingScrapItemLocationByIndex",
    "C_ScrappingMachineUI.CloseScrappingMachine", "C_Reputation.RequestFactionParagonPreloadRewardData",
    "C_AddOnProfiler.CheckForPerformanceMessage", "C_AccountStore.GetCurrencyIDForStore", "C_AzeriteEssence.GetMilestones",
    "C_CombatText.SetActiveUnit", "C_Commentator.SetFollowCameraSpeeds", "C_Commentator.SetMouseDisabled",
    "C_StableInfo.GetStablePetInfo" }) do
    rows[#rows + 1] = { name, n = 0, when = "documented" }
  end
  for _, name in ipairs({ "C_PerksProgram.GetAvailableVendorItemIDs", "C_PerksProgram.GetAvailableCategoryIDs",
    "C_QuestLog.GetQuestTimers" }) do
    rows[#rows + 1] = { name, {}, when = "documented" }
  end
  ui.defineRows(rows)

  -- The client's own inventory slot names: their IDs never change, so they
  -- answer even where no install lists the slots' textures.
  local PAPER_DOLL = "Interface\\PaperDoll\\UI-PaperDoll-Slot-"
  local fixedSlots = {
    HEADSLOT = { 1, "Head" }, NECKSLOT = { 2, "Neck" }, SHOULDERSLOT = { 3, "Shoulder" }, SHIRTSLOT = { 4, "Shirt" },
    CHESTSLOT = { 5, "Chest" }, WAISTSLOT = { 6, "Waist" }, LEGSSLOT = { 7, "Legs" }, FEETSLOT = { 8, "Feet" },
    WRISTSLOT = { 9, "Wrists" }, HANDSSLOT = { 10, "Hands" }, FINGER0SLOT = { 11, "Finger" },
    FINGER1SLOT = { 12, "Finger" }, TRINKET0SLOT = { 13, "Trinket" }, TRINKET1SLOT = { 14, "Trinket" },
    BACKSLOT = { 15, "Chest" }, MAINHANDSLOT = { 16, "MainHand" }, SECONDARYHANDSLOT = { 17, "SecondaryHand" },
    RANGEDSLOT = { 18, "Ranged" }, TABARDSLOT = { 19, "Tabard" }, BAG0SLOT = { 31, "Bag" }, BAG1SLOT = { 32, "Bag" },
    BAG2SLOT = { 33, "Bag" }, BAG3SLOT = { 34, "Bag" }, REAGENTBAG0SLOT = { 35, "Bag" },
  }
  -- The profession equipment slots, between the gear and the bags.
  local EMPTY_SLOT = "Interface\\PaperDoll\\UI-Backpack-EmptySlot"
  for id, name in pairs({ [20] = "PROF0TOOLSLOT", [21] = "PROF0GEAR0SLOT", [22] = "PROF0GEAR1SLOT",
    [23] = "PROF1TOOLSLOT", [24] = "PROF1GEAR0SLOT", [25] = "PROF1GEAR1SLOT", [26] = "COOKINGTOOLSLOT",
    [27] = "COOKINGGEAR0SLOT", [28] = "FISHINGTOOLSLOT", [29] = "FISHINGGEAR0SLOT", [30] = "FISHINGGEAR1SLOT" }) do
    fixedSlots[name] = { id }
  end
  function GetInventorySlotInfo(slotName)
    if type(slotName) ~= "string" then error("Usage: GetInventorySlotInfo(slotName)", 3) end
    local id, texture, checkRelic = C_PaperDollInfo.GetInventorySlotInfo(slotName)
    if id ~= nil then return id, texture, checkRelic end
    local fixed = fixedSlots[string.upper(slotName)]
    if not fixed then error("Invalid inventory slot in GetInventorySlotInfo", 3) end
    return fixed[1], fixed[2] and PAPER_DOLL .. fixed[2] or EMPTY_SLOT, false
  end
  GetInventorySlotInfo = __SKV_BASE.engineFunction(GetInventorySlotInfo)

  -- No gear is simulated, so no weapon carries a temporary enchant.
  function GetWeaponEnchantInfo()
    return false, 0, 0, 0, false, 0, 0, 0
  end
end
