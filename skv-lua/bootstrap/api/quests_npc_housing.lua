-- Quests, NPC windows, housing and tracking. The simulated world has no
-- quests, NPCs, houses or server: every panel reads an empty world. A close
-- call has nothing to close, so it fires no closing event.
do
  __SKV_API.defineAnswers({
    -- Quest log and the world map's engine calls.
    { { "SortQuestSortTypes", "SortQuests", "QuestPOIUpdateIcons", "GetAutoQuestPopUp", "GetProfessions",
        "ProcessQuestLogRewardFactions", "C_QuestLog.UpdateCampaignHeaders" }, "" },
    { { "QuestMapUpdateAllQuests", "GetNumAutoQuestPopUps", "C_QuestLog.GetNumQuestWatches",
        "C_QuestLog.GetNumWorldQuestWatches" }, "0" },
    { "C_QuestLog.GetNumQuestLogEntries", "0, 0" },
    { "GetTasksTable", "{}" },
    { { "SpellCanTargetQuest", "SpellCanTargetItem", "SpellCanTargetItemID", "C_QuestLog.IsOnQuest",
        "C_QuestLog.HasActiveThreats" }, "false" },
    { "C_QuestLog.GetZoneStoryInfo", "nil" },

    -- The quest giver's window and its greeting.
    { { "CloseQuest", "PlayAutoAcceptQuestSound", "StopSound" }, "" },
    { { "GetQuestID", "GetSuggestedGroupSize", "GetQuestMoneyToGet", "GetNumActiveQuests", "GetNumAvailableQuests",
        "GetNumQuestChoices", "GetNumQuestCurrencies", "GetNumQuestItems", "GetNumQuestRewards",
        "GetQuestItemInfoLootType", "GetRewardHonor", "GetRewardMoney", "GetRewardXP", "GetQuestPortraitGiver",
        "GetQuestPortraitTurnIn" }, "0" },
    { { "GetTitleText", "GetGreetingText", "GetQuestText", "GetObjectiveText", "GetProgressText", "GetRewardText" },
      "\"\"" },
    { { "GetQuestBackgroundMaterial", "GetCriteriaSpell", "GetActiveQuestID", "GetActiveTitle",
        "GetAvailableQuestInfo", "GetAvailableTitle", "GetQuestItemInfo", "GetQuestItemLink", "GetRewardTitle" },
      "nil" },
    { "GetRewardArtifactXP", "0, 0" },
    { "GetRewardSkillPoints", "nil, nil, 0" },
    { { "IsActiveQuestTrivial", "IsCurrentQuestFailed", "IsQuestCompletable", "IsQuestItemHidden", "QuestFlagsPVP",
        "QuestGetAutoAccept", "QuestIsFromAdventureMap", "QuestIsFromAreaTrigger" }, "false" },

    -- The quest log's side of the panel: no quest is selected.
    { "HaveQuestData", "false" },
    { { "GetNumQuestLeaderBoards", "GetNumQuestLogChoices", "GetNumQuestLogRewards",
        "GetQuestLogChoiceInfoLootType", "GetQuestLogRewardHonor", "GetQuestLogRewardMoney",
        "GetQuestLogRewardXP" }, "0" },
    { { "GetQuestLogCriteriaSpell", "GetQuestLogItemLink", "GetQuestLogLeaderBoard", "GetQuestLogRewardTitle",
        "GetQuestLogTimeLeft" }, "nil" },
    { "GetQuestLogQuestText", "\"\", \"\"" },
    { "GetQuestLogRewardArtifactXP", "0, 0" },
    { "GetQuestLogRewardSkillPoints", "nil, nil, 0" },

    -- Merchant: its frame updates on BAG_UPDATE even while hidden.
    { "CloseMerchant", "" },
    { { "GetMerchantNumItems", "GetNumBuybackItems", "GetMerchantItemCostInfo", "GetMerchantItemMaxStack" }, "0" },
    { { "CanMerchantRepair", "CanGuildBankRepair", "InRepairMode", "CanAffordMerchantItem" }, "false" },
    { { "GetBuybackItemInfo", "GetBuybackItemLink", "GetMerchantItemCostItem", "GetMerchantItemID",
        "GetMerchantItemLink" }, "nil" },
    { "C_MerchantFrame.GetMerchantCurrencies", "{}" },
    { "C_MerchantFrame.IsSellAllJunkEnabled", "false" },

    -- Gossip, bank and the interaction manager.
    { "C_GossipInfo.CloseGossip", "" },
    { { "C_GossipInfo.GetActiveQuests", "C_GossipInfo.GetAvailableQuests", "C_GossipInfo.GetOptions" }, "{}" },
    { { "C_GossipInfo.GetNumActiveQuests", "C_GossipInfo.GetNumAvailableQuests" }, "0" },
    { "C_GossipInfo.GetText", "\"\"" },
    { { "C_Bank.AreAnyBankTypesViewable", "C_Bank.CanPurchaseBankTab" }, "false" },
    { "C_Bank.CloseBankFrame", "" },
    { { "C_Bank.FetchNumPurchasedBankTabs", "C_Bank.FetchMaxNumBankTabs" }, "0" },
    { { "C_Bank.FetchNextPurchasableBankTabData", "C_Bank.FetchBankLockedReason" }, "nil" },
    { "C_Bank.FetchPurchasedBankTabData", "{}" },
    { "C_PlayerInteractionManager.ClearInteraction", "" },
    { "C_PlayerInteractionManager.IsValidNPCInteraction", "false" },
    { "C_MajorFactions.GetRenownNPCFactionID", "0" },
    { "C_AdventureJournal.GetSuggestions", "{}" },
    { "C_AdventureJournal.UpdateSuggestions", "" },

    -- Trade: the money frames subtract the two amounts.
    { { "CloseTrade", "C_TradeInfo.SetTradeMoney" }, "" },
    { "GetTradePlayerItemInfo", "nil, nil, 0, nil, nil, false, false, 0" },
    { "GetTradeTargetItemInfo", "nil, nil, 0, nil, false, nil, 0" },
    { { "GetTradePlayerItemLink", "GetTradeTargetItemLink" }, "nil" },
    { "C_TradeInfo.ShouldShowTradeOfferWarning", "false" },
    { { "GetPlayerTradeMoney", "GetTargetTradeMoney" }, "0" },

    -- Loot, books and the trainer.
    { "IsFishingLoot", "false" },
    { { "GetMasterLootCandidate", "GetJournalInfoForSpellConfirmation" }, "nil" },
    { "CloseItemText", "" },
    { { "ItemTextGetCreator", "ItemTextGetItem", "ItemTextGetMaterial" }, "nil" },
    { "ItemTextGetPage", "1" },
    { "ItemTextGetText", "\"\"" },
    { { "ItemTextHasNextPage", "ItemTextIsFullPage" }, "false" },
    { "CloseTrainer", "" },
    { { "GetNumTrainerServices", "GetTrainerSelectionIndex", "GetTrainerServiceCost",
        "GetTrainerServiceNumAbilityReq" }, "0" },
    { { "GetTrainerServiceAbilityReq", "GetTrainerServiceInfo", "GetTrainerServiceSkillLine",
        "GetTrainerServiceSkillReq", "GetTrainerServiceStepIndex", "GetTrainerTradeskillRankValues" }, "nil" },
    { "IsTradeskillTrainer", "false" },
    { "GetSpellConfirmationPromptsInfo", "{}" },
    { "IsBoostTutorialScenario", "false" },
    { "SpellStopTargeting", "" },

    -- Tracking and UI widgets.
    { { "C_SuperTrack.GetSuperTrackedQuestID", "C_SuperTrack.GetSuperTrackedVignette" }, "nil" },
    { { "C_SuperTrack.GetSuperTrackedContent", "C_SuperTrack.GetSuperTrackedMapPin" }, "" },
    { "C_SuperTrack.IsSuperTrackingAnything", "false" },
    { "C_ContentTracking.GetTrackedIDs", "{}" },
    { "C_ContentTracking.GetTrackablesOnMap",
      function() return __SKV_EnumValue("ContentTrackingResult", "Success", nil), {} end },
    { { "C_NeighborhoodInitiative.GetTrackedInitiativeTasks", "C_PerksActivities.GetTrackedPerksActivities" },
      "{ trackedIDs = {} }" },
    { "C_UIWidgetManager.GetAllWidgetsBySetID", "{}" },
    { "C_QuestSession.Exists", "false" },
    { { "C_QuestSession.GetAvailableSessionCommand", "C_QuestSession.GetPendingCommand" }, "0" },
    { "C_QuestSession.GetSessionBeginDetails", "nil" },
    { "C_ChallengeMode.GetLeaverPenaltyWarningTimeLeft", "0" },
    { "C_CovenantCallings.RequestCallings", "" },
    { "C_PlayerChoice.IsWaitingForPlayerChoiceResponse", "false" },

    -- Scenarios: no stages, which the objective tracker tests, and no step.
    { { "C_Scenario.IsInScenario", "C_Scenario.TreatScenarioAsDungeon", "C_Scenario.ShouldShowCriteria" }, "false" },
    { "C_Scenario.GetInfo", "nil, 0, 0, 0, false, false, false, 0, 0" },
    { "C_Scenario.GetStepInfo", "nil" },
    { { "C_Scenario.GetBonusSteps", "C_Scenario.GetSupersededObjectives" }, "{}" },

    -- Housing: no house, plot, neighbourhood or decor is owned or visited.
    { { "C_Housing.GetTrackedHouseGuid", "C_Housing.GetCurrentHouseInfo", "C_Housing.GetCurrentNeighborhoodGUID",
        "C_CatalogShop.GetVirtualCurrencyBalance" }, "nil" },
    { { "C_Housing.IsInsideHouse", "C_Housing.IsInsideHouseOrPlot", "C_Housing.IsInsideOwnedHouse",
        "C_Housing.IsInsideOwnedHouseOrPlot", "C_Housing.IsInsideOwnedPlot", "C_Housing.IsInsidePlot",
        "C_Housing.IsHousingMarketEnabled", "C_Housing.IsHousingMarketShopEnabled",
        "C_HousingNeighborhood.CanReturnAfterVisitingHouse", "C_HouseEditor.IsHouseEditorActive",
        "C_HouseEditor.IsHouseEditorModeActive", "C_HousingDecor.IsPreviewState",
        "C_HousingCatalog.HasFeaturedEntries" }, "false" },
    { "C_HousingDecor.GetNumPreviewDecor", "0" },
    { "C_HousingCatalog.GetDecorTotalOwnedCount", "0, 0" },
    { { "C_HousingCatalog.GetFeaturedBundles", "C_HousingCatalog.GetFeaturedSmallProducts" }, "{}" },
    { { "C_HousingDecor.ExitPreviewState", "C_NeighborhoodInitiative.RequestNeighborhoodInitiativeInfo",
        "C_CatalogShop.RefreshVirtualCurrencyBalance", "C_HousingCatalog.RequestHousingMarketInfoRefresh",
        "C_HousingCatalog.RequestHousingMarketRefundInfo" }, "" },
    { "C_Housing.GetVisitCooldownInfo", "{ startTime = 0, duration = 0, isEnabled = true, modRate = 1.0 }" },
    { "C_HouseEditor.GetHouseEditorPlayerType",
      function() return __SKV_EnumValue("HouseEditorPlayerType", "None", nil) end },
    { "C_HouseEditor.GetActiveHouseEditorMode", function() return __SKV_EnumValue("HouseEditorMode", "None", nil) end },
  })

  -- A quest's data is the server's and never loads; Blizzard's quest event
  -- listener drops its waiting callbacks on the false result.
  __SKV_DefineFunction("C_QuestLog.RequestLoadQuestByID", function(questID)
    if type(questID) ~= "number" then
      __SKV_WORLD.reportAnswer("C_QuestLog.RequestLoadQuestByID", __SKV_API.stubArguments(questID),
        "nothing (not a quest ID, so no QUEST_DATA_LOAD_RESULT)")
      return
    end
    __SKV_API.fireNextTick("QUEST_DATA_LOAD_RESULT", questID, false)
  end)

  -- A recorded character's recording holds only the quests Blizzard's housing
  -- tutorials ask about, so any other quest is unknown for it.
  local function questFlaggedCompleted(apiName)
    return function(questID)
      if __SKV_WORLD_STATE.characterCalls ~= nil then
        __SKV_WORLD.reportAnswer(apiName, tostring(questID), "false")
      end
      return false
    end
  end
  __SKV_DefineFunction("C_QuestLog.IsQuestFlaggedCompleted", questFlaggedCompleted("C_QuestLog.IsQuestFlaggedCompleted"))
  __SKV_DefineFunction("C_QuestLog.IsQuestFlaggedCompletedOnAccount",
    questFlaggedCompleted("C_QuestLog.IsQuestFlaggedCompletedOnAccount"))

  -- Never nil, as documented: a set the install lacks lays out as a
  -- vertical set without padding, and shows no widgets.
  __SKV_DefineFunction("C_UIWidgetManager.GetWidgetSetInfo", function(id)
    local info = __host_ui_widget_set(tonumber(id))
    if info == nil then return { layoutDirection = 0, verticalPadding = 0 } end
    return info
  end)

  -- Blizzard's dropdown asks in its OnLoad, before the panel that waits for
  -- the answer has registered, so the answer comes a tick later.
  __SKV_DefineFunction("C_Housing.GetPlayerOwnedHouses", function()
    __SKV_API.fireNextTick("PLAYER_HOUSE_LIST_UPDATED", {})
  end)
  __SKV_DefineFunction("C_HousingBlueprint.RequestBlueprintCollection", function()
    __SKV_API.fireNextTick("HOUSING_BLUEPRINT_COLLECTION_RECEIVED", { groups = {} })
  end)

  __SKV_DefineFunction("C_Housing.GetMaxHouseLevel", function()
    local level = __host_max_house_level()
    if level ~= nil then return level end
    __SKV_WORLD.reportAnswer("C_Housing.GetMaxHouseLevel", "", "0")
    return 0
  end)

  __SKV_DefineFunction("C_HousingCatalog.CreateCatalogSearcher", function(...)
    return __SKV_CreateCatalogSearcher(...)
  end)

  local function featuredCategory()
    local consts = Constants.HousingCatalogConsts
    local id = type(consts) == "table" and rawget(consts, "HOUSING_CATALOG_FEATURED_CATEGORY_ID") or nil
    if type(id) == "number" then return id end
  end

  -- Nothing is stored, and which categories an editor mode uses is not in
  -- the install: every category answers, reported.
  local function catalogSearch(apiName, subcategories, noun)
    return function(params)
      if type(params) ~= "table" then params = {} end
      if params.withStoredEntriesOnly then return {} end
      if params.editorModeContext ~= nil then
        __SKV_WORLD.reportAnswer("C_HousingCatalog." .. apiName, "editorModeContext=" .. tostring(params.editorModeContext),
          "every " .. noun)
      end
      local ids = __host_decor_ids(subcategories)
      if subcategories or params.includeFeaturedCategory then return ids end
      local featured = featuredCategory()
      if featured == nil then return ids end
      local kept = {}
      for _, id in ipairs(ids) do
        if id ~= featured then kept[#kept + 1] = id end
      end
      return kept
    end
  end
  __SKV_DefineFunction("C_HousingCatalog.SearchCatalogCategories",
    catalogSearch("SearchCatalogCategories", false, "category"))
  __SKV_DefineFunction("C_HousingCatalog.SearchCatalogSubcategories",
    catalogSearch("SearchCatalogSubcategories", true, "subcategory"))

  __SKV_DefineFunction("C_HousingCatalog.GetCatalogCategoryInfo", function(id)
    return __host_decor_category(tonumber(id))
  end)
  __SKV_DefineFunction("C_HousingCatalog.GetCatalogSubcategoryInfo", function(id)
    return __host_decor_subcategory(tonumber(id))
  end)
  __SKV_DefineFunction("C_HousingCatalog.GetCatalogCategoryAndSubcategoryNames", function(id)
    local subcategory = __host_decor_subcategory(tonumber(id))
    if subcategory == nil then return nil, nil end
    local category = __host_decor_category(subcategory.parentCategoryID)
    return category and category.name or nil, subcategory.name
  end)
end
