#include <gtest/gtest.h>

#include "game_api_test_world.h"

namespace skv::lua {
namespace {

class AuctionHouse : public testing::GameApiWorld {
protected:
    void SetUp() override {
        GameApiWorld::SetUp();
        Db2GameCatalog catalog;
        catalog.items[100] = ItemInfo{.id = 100, .name = "Iron Sword", .quality = 2, .item_level = 20,
                                      .required_level = 15, .icon = 777, .class_id = 2, .subclass_id = 7,
                                      .inventory_type = 13, .stack_count = 1};
        catalog.items[200] = ItemInfo{.id = 200, .name = "Linen Cloth", .quality = 1, .item_level = 5,
                                      .class_id = 7, .subclass_id = 5, .stack_count = 200};
        catalog.items[300] = ItemInfo{.id = 300, .name = "Sword of Ages", .quality = 4, .item_level = 60,
                                      .required_level = 60, .class_id = 2, .subclass_id = 8, .inventory_type = 17,
                                      .stack_count = 1};
        install(catalog);
        ASSERT_EQ(check(R"lua(
          Enum.AuctionHouseFilter = { UncommonQuality = 2, EpicQuality = 4, ExactMatch = 9, UsableOnly = 10 }
          Enum.AuctionHouseSortOrder = { Price = 0, Name = 1, Level = 2 }
          __SKV_WORLD_STATE.auctionHouseOpen = true
          __SKV_WORLD_STATE.auctionBrowseResults = {
            { itemID = 100, itemLevel = 20, minPrice = 500, totalQuantity = 1, containsOwnerItem = false },
            { itemID = 100, itemLevel = 20, minPrice = 300, totalQuantity = 2, containsOwnerItem = true },
            { itemID = 200, itemLevel = 5, minPrice = 10, totalQuantity = 40, containsOwnerItem = false },
            { itemID = 300, itemLevel = 60, minPrice = 500, totalQuantity = 1, containsOwnerItem = false },
            { itemID = 999, itemLevel = 1, minPrice = 1, totalQuantity = 1, containsOwnerItem = false },
          }
          function browsed()
            local ids = {}
            for i, r in ipairs(C_AuctionHouse.GetBrowseResults()) do ids[i] = r.itemKey.itemID .. "@" .. r.minPrice end
            return table.concat(ids, " ")
          end
        )lua"),
                  "ok");
    }
};

TEST_F(AuctionHouse, ItemSearchListsTheCheapestAuctionFirst) {
    EXPECT_EQ(check(R"lua(
      local key = C_AuctionHouse.MakeItemKey(100)
      eq(values(key.itemID, key.itemLevel, key.itemSuffix, key.battlePetSpeciesID), "100,0,0,0")
      C_AuctionHouse.SendSearchQuery(key, {}, false)
      eq(C_AuctionHouse.HasSearchResults(key), true)
      eq(fired(), "")
      tick()
      assert(fired():find("^ITEM_SEARCH_RESULTS_UPDATED:table"))
      eq(C_AuctionHouse.GetNumItemSearchResults(key), 2)
      local first = C_AuctionHouse.GetItemSearchResultInfo(key, 1)
      eq(first.auctionID, 2) eq(first.buyoutAmount, 300) eq(first.quantity, 2) eq(first.containsOwnerItem, true)
      eq(first.itemKey.itemLevel, 20) eq(first.timeLeft, 0) eq(#first.owners, 0)
      eq(first.itemLink, __SKV_KnownItem(100).link)
      assert(first ~= C_AuctionHouse.GetItemSearchResultInfo(key, 1))
      eq(C_AuctionHouse.GetItemSearchResultInfo(key, 2).auctionID, 1)
      eq(C_AuctionHouse.GetItemSearchResultInfo(key, 3), nil)
      eq(C_AuctionHouse.GetItemSearchResultsQuantity(key), 3)
      eq(C_AuctionHouse.GetMaxItemSearchResultBuyout(key), 500)
      eq(count(C_AuctionHouse.GetMaxItemSearchResultBid(key)), 1)
      -- A key with an item level matches only that level.
      eq(C_AuctionHouse.GetNumItemSearchResults(C_AuctionHouse.MakeItemKey(100, 21)), 0)
      eq(C_AuctionHouse.GetMaxItemSearchResultBuyout(C_AuctionHouse.MakeItemKey(100, 21)), nil)
    )lua"),
              "ok");
}

TEST_F(AuctionHouse, AKeyWithoutItemLevelMatchesEveryLevel) {
    EXPECT_EQ(check(R"lua(
      local typed = __SKV_WORLD_STATE.auctionBrowseResults
      typed[#typed + 1] = { itemID = 100, itemLevel = 25, minPrice = 700, totalQuantity = 4 }
      eq(C_AuctionHouse.GetNumItemSearchResults(C_AuctionHouse.MakeItemKey(100)), 3)
      eq(C_AuctionHouse.GetMaxItemSearchResultBuyout(C_AuctionHouse.MakeItemKey(100)), 700)
      local key = C_AuctionHouse.MakeItemKey(100, 25)
      eq(C_AuctionHouse.GetNumItemSearchResults(key), 1)
      eq(C_AuctionHouse.GetItemSearchResultInfo(key, 1).auctionID, 6)
    )lua"),
              "ok");
}

TEST_F(AuctionHouse, CommoditySearchFiresBothCommodityEvents) {
    EXPECT_EQ(check(R"lua(
      C_AuctionHouse.RefreshCommoditySearchResults(200)
      tick()
      eq(fired(), "COMMODITY_SEARCH_RESULTS_UPDATED:200\nCOMMODITY_SEARCH_RESULTS_RECEIVED:")
      eq(C_AuctionHouse.GetNumCommoditySearchResults(200), 1)
      eq(C_AuctionHouse.GetCommoditySearchResultsQuantity(200), 40)
      eq(C_AuctionHouse.GetMaxCommoditySearchResultPrice(200), 10)
      local row = C_AuctionHouse.GetCommoditySearchResultInfo(200, 1)
      eq(row.unitPrice, 10) eq(row.auctionID, 3) eq(row.numOwnerItems, 0) eq(row.containsAccountItem, false)
      local info = C_AuctionHouse.GetItemKeyInfo(C_AuctionHouse.MakeItemKey(200))
      eq(info.isCommodity, true) eq(info.isEquipment, false) eq(info.iconFileID, 134400) eq(info.isPet, false)
      eq(C_AuctionHouse.GetItemKeyInfo(C_AuctionHouse.MakeItemKey(999)), nil)
      eq(C_AuctionHouse.GetItemKeyRequiredLevel(C_AuctionHouse.MakeItemKey(100)), 15)
      eq(C_AuctionHouse.GetItemKeyRequiredLevel(C_AuctionHouse.MakeItemKey(999)), 0)
    )lua"),
              "ok");
}

TEST_F(AuctionHouse, BrowseFiltersAndSortsTheTypedResults) {
    EXPECT_EQ(check(R"lua(
      C_AuctionHouse.SendBrowseQuery({ searchString = "SWORD", sorts = { { sortOrder = 0, reverseSort = true } } })
      eq(browsed(), "100@500 300@500 100@300")
      eq(fired(), "")
      tick()
      eq(fired(), "AUCTION_HOUSE_BROWSE_RESULTS_UPDATED:")
      C_AuctionHouse.SendBrowseQuery({ sorts = { { sortOrder = 1 } } })
      eq(browsed(), "999@1 100@500 100@300 200@10 300@500")
      C_AuctionHouse.SendBrowseQuery({ searchString = "iron sword", filters = { 9 } })
      eq(browsed(), "100@500 100@300")
      C_AuctionHouse.SendBrowseQuery({ searchString = "iron", filters = { 9 } })
      eq(browsed(), "")
      C_AuctionHouse.SendBrowseQuery({ filters = { 4 } })
      eq(browsed(), "300@500")
      C_AuctionHouse.SendBrowseQuery({ minLevel = 10, maxLevel = 20 })
      eq(browsed(), "100@500 100@300")
      C_AuctionHouse.SendBrowseQuery({ itemClassFilters = { { classID = 2, subClassID = 8 } } })
      eq(browsed(), "300@500")
      eq(reports(), "")
      C_AuctionHouse.SendBrowseQuery({ filters = { 10, 2, 77 }, sorts = { { sortOrder = 2 } } })
      eq(browsed(), "100@500 100@300")
      eq(reports(), "C_AuctionHouse.SendBrowseQuery|filters = { UsableOnly, 77 }|results without those filters (SKV applies quality filters and ExactMatch)\n"
        .. "C_AuctionHouse.SendBrowseQuery|sorts[1].sortOrder = Level|results in the Economy tab's order (SKV sorts by price and name)")
      local a, b = C_AuctionHouse.GetBrowseResults(), C_AuctionHouse.GetBrowseResults()
      assert(a ~= b and a[1].itemKey ~= b[1].itemKey)
    )lua"),
              "ok");
}

TEST_F(AuctionHouse, ClosedAuctionHouseKeepsThePreviousResults) {
    EXPECT_EQ(check(R"lua(
      C_AuctionHouse.SendBrowseQuery({ filters = { 4 } })
      tick() fired()
      C_AuctionHouse.CloseAuctionHouse()
      eq(__SKV_WORLD_STATE.auctionHouseOpen, false)
      eq(__SKV_AUCTION_HOUSE_CLOSE_REQUESTED, true)
      eq(fired(), "AUCTION_HOUSE_CLOSED:")
      C_AuctionHouse.CloseAuctionHouse()
      C_AuctionHouse.SendBrowseQuery({})
      C_AuctionHouse.SendSearchQuery(C_AuctionHouse.MakeItemKey(100))
      C_AuctionHouse.QueryOwnedAuctions()
      tick()
      eq(fired(), "")
      eq(browsed(), "300@500")
      eq(C_AuctionHouse.HasSearchResults(C_AuctionHouse.MakeItemKey(100)), false)
    )lua"),
              "ok");
}

TEST_F(AuctionHouse, FavouritesChangeOnceAndFeedTheirBrowse) {
    EXPECT_EQ(check(R"lua(
      eq(C_AuctionHouse.HasFavorites(), false)
      local key = C_AuctionHouse.MakeItemKey(300, 60)
      C_AuctionHouse.SetFavoriteItem(key, true)
      C_AuctionHouse.SetFavoriteItem(C_AuctionHouse.MakeItemKey(300, 60, 0, 0), true)
      eq(fired(), "AUCTION_HOUSE_FAVORITES_UPDATED:")
      eq(C_AuctionHouse.IsFavoriteItem(key), true)
      eq(C_AuctionHouse.IsFavoriteItem(C_AuctionHouse.MakeItemKey(300)), false)
      eq(C_AuctionHouse.HasFavorites(), true)
      C_AuctionHouse.SearchForFavorites({})
      eq(browsed(), "300@500")
      C_AuctionHouse.SetFavoriteItem(key, false)
      eq(C_AuctionHouse.HasFavorites(), false)
    )lua"),
              "ok");
}

TEST_F(AuctionHouse, ThePlayerHasNoAuctionsOrBids) {
    EXPECT_EQ(check(R"lua(
      eq(C_AuctionHouse.GetNumOwnedAuctions(), 0)
      local a, b = C_AuctionHouse.GetOwnedAuctions(), C_AuctionHouse.GetOwnedAuctions()
      assert(a ~= b and #a == 0)
      eq(count(C_AuctionHouse.GetBidInfo(1)), 1)
      C_AuctionHouse.QueryOwnedAuctions()
      C_AuctionHouse.QueryBids()
      tick()
      eq(fired(), "OWNED_AUCTIONS_UPDATED:\nBIDS_UPDATED:")
      eq(C_AuctionHouse.HasFullBrowseResults(), true)
      eq(count(C_AuctionHouse.RequestMoreBrowseResults()), 0)
    )lua"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
