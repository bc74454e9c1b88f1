/*
 * Checks the item, bag, merchant and atlas functions against a small item catalogue and a Lua-side
 * world state. SetUp installs the catalogue and adds one item that only the scenario knows, so
 * lookups can be followed through both sources. The tests then fill bagSizes and bags in
 * __SKV_WORLD_STATE directly, and the functions must answer from what is there at the time of the
 * call. Events are collected in EVENTS, and lastWarn() gives the latest report of a simplified
 * answer.
 */
#include <gtest/gtest.h>

#include "bootstrap_case_support.h"

namespace skv::lua {
namespace {

// The items are chosen for their gaps as much as for their data, so check the exact counts and
// texts in every test before changing one.
class BootstrapItems : public testing::BootstrapCases {
protected:
    void SetUp() override {
        BootstrapCases::SetUp();
        Db2GameCatalog catalog;
        catalog.items[19019] = ItemInfo{.id = 19019, .name = "Thunderfury", .quality = 5, .item_level = 80,
                                        .icon = 135349, .class_id = 2, .subclass_id = 7, .inventory_type = 13,
                                        .stack_count = 1, .sell_price = 255000, .bind_type = 1};
        // It has neither an icon nor an inventory type, which the tests use for the question mark
        // icon and the empty equip location.
        catalog.items[2589] = ItemInfo{.id = 2589, .name = "Linen Cloth", .quality = 1, .class_id = 7,
                                       .stack_count = 200, .sell_price = 13};
        // This item and the next are both of poor quality, but only this one has a sell price, so
        // only this one counts as junk.
        catalog.items[117] = ItemInfo{.id = 117, .name = "Broken Sword", .quality = 0, .sell_price = 5};
        catalog.items[118] = ItemInfo{.id = 118, .name = "Grey Pebble", .quality = 0};
        catalog.item_classes[2] = "Weapon";
        // Class 17 has a subclass 0, whose name is later replaced by the global BATTLE_PET_NAME_1;
        // the global counts from 1 where the subclass counts from 0.
        catalog.item_classes[17] = "Battle Pets";
        catalog.item_subclasses[{2, 7}] = "One-Handed Swords";
        catalog.item_subclasses[{17, 0}] = "Humanoid";
        install(catalog);
        // Item 900001 is deliberately absent from the catalogue. The callbacks store the event
        // name together with its arguments, so a test can compare the whole event as one string.
        ASSERT_EQ(check(R"lua(
          __SKV_WORLD_STATE.items[900001] = { rollID = 1, itemID = 900001, name = "Scenario Blade", quality = 4,
            itemLevel = 600, icon = 5, link = "|cffa335ee|Hitem:900001|h[Scenario Blade]|h|r", durationMs = 60000 }
          EVENTS = {}
          for _, event in ipairs({ "ITEM_DATA_LOAD_RESULT", "BAG_SLOT_FLAGS_UPDATED", "INVENTORY_SEARCH_UPDATE" }) do
            __SKV_RegisterEventCallback(event, function(...) EVENTS[#EVENTS + 1] = joined(...) end)
          end
        )lua"),
                  "ok");
    }
};

// A lookup takes an ID, the ID as text, an item string or a full link. Numbers that can't be IDs,
// such as 1e300 and NaN, must give nil instead of an error. The catalogue item's link is built
// from its quality, while the scenario item keeps the link it came with. The class and slot texts
// change within the test as globals are defined, so the order of those lines matters.
TEST_F(BootstrapItems, KnownItemsComeFromTheInstallThenTheScenario) {
    EXPECT_EQ(check(R"lua(
      local item = __SKV_KnownItem(19019)
      eq(item.id, 19019) eq(item.link, "|cffff8000|Hitem:19019|h[Thunderfury]|h|r")
      eq(__SKV_KnownItem(item.link).name, "Thunderfury") eq(__SKV_KnownItem("19019").name, "Thunderfury")
      eq(__SKV_KnownItem("item:2589:0:0").name, "Linen Cloth")
      eq(__SKV_KnownItem(1e300), nil) eq(__SKV_KnownItem(0/0), nil) eq(__SKV_KnownItem("no link"), nil)
      eq(joined(C_Item.GetItemInfo(19019)),
         "Thunderfury,|cffff8000|Hitem:19019|h[Thunderfury]|h|r,5,80,0,Weapon,One-Handed Swords,1,INVTYPE_WEAPON,135349,255000,2,7,1,0")
      -- Not in the install, but a loot roll defines it.
      local name, link, quality = C_Item.GetItemInfo(900001)
      eq(name, "Scenario Blade") eq(link, "|cffa335ee|Hitem:900001|h[Scenario Blade]|h|r") eq(quality, 4)
      eq(C_Item.GetItemNameByID(900001), "Scenario Blade")
      -- No icon in the record: the question mark; inventory type 0: no equip location.
      local _, _, _, equipLoc, icon = C_Item.GetItemInfoInstant(2589)
      eq(equipLoc, "") eq(icon, 134400) eq(C_Item.GetItemIconByID(2589), 134400)
      eq(C_Item.GetItemInfo(424242), nil) eq(C_Item.DoesItemExistByID(424242), false)
      eq(C_Item.IsItemDataCachedByID(19019), true) eq(C_Item.GetItemQualityByID(117), 0)
      eq(C_Item.GetItemClassInfo(2), "Weapon") eq(C_Item.GetItemClassInfo(99), nil)
      eq(C_Item.GetItemSubClassInfo(2, 7), "One-Handed Swords")
      rawset(Enum, "ItemClass", { Battlepet = 17 })
      eq(C_Item.GetItemSubClassInfo(17, 0), "Humanoid")
      BATTLE_PET_NAME_1 = "Humanoid Pets"
      eq(C_Item.GetItemSubClassInfo(17, 0), "Humanoid Pets")
      INVTYPE_WEAPON = "One-Hand"
      eq(C_Item.GetItemInventorySlotInfo(13), "One-Hand")
      eq(C_Item.GetItemInventorySlotInfo(0), "")
      eq(lastWarn(), "C_Item.GetItemInventorySlotInfo(0) ->  (no global string names this inventory type)")
    )lua"),
              "ok");
}

// Nothing may fire during the request itself, so that a caller can still register for the event
// afterwards. An ID that no source knows is answered with false, but text that holds no ID gets no
// event at all, which leaves two events for three requests.
TEST_F(BootstrapItems, ItemDataRequestsAnswerOnTheNextTick) {
    EXPECT_EQ(check(R"lua(
      C_Item.RequestLoadItemDataByID(19019)
      C_Item.RequestLoadItemDataByID(424242)
      C_Item.RequestLoadItemDataByID("no item")
      eq(#EVENTS, 0)
      __SKV_TickSimulation(0.016)
      eq(table.concat(EVENTS, ";"), "ITEM_DATA_LOAD_RESULT,19019,true;ITEM_DATA_LOAD_RESULT,424242,false")
    )lua"),
              "ok");
}

// Bag 0 has 4 slots, so the stack in slot 6 doesn't exist for these functions: slots 1, 3 and 4
// are free, and the count of item 2589 is 20 plus the 7 in bag 5, which is 27. The bag of
// 4000000000 slots would never finish if it were walked slot by slot; it must report one slot
// fewer as free and bring the count to 28. A location's methods win over its fields, so the
// equipped one holds nothing although its fields point at a filled slot.
TEST_F(BootstrapItems, BagsCountOnlySlotsWithinTheirSize) {
    EXPECT_EQ(check(R"lua(
      local s = __SKV_WORLD_STATE
      s.bagSizes = { [0] = 4, [1] = 2, [5] = 1 }
      s.bags = { [0] = { [2] = { itemID = 2589, count = 20 }, [6] = { itemID = 2589, count = 5 } },
                 [1] = { [1] = { itemID = 117, count = 1 }, [2] = { itemID = 900001, count = 1 } },
                 [5] = { [1] = { itemID = 2589, count = 7 } } }
      eq(joined(C_Container.GetContainerNumFreeSlots(0)), "3,0")
      eq(joined(C_Container.GetContainerNumFreeSlots(3)), "0,nil")
      eq(C_Container.GetContainerNumSlots(0), 4) eq(C_Container.GetContainerNumSlots(3), 0)
      eq(table.concat(C_Container.GetContainerFreeSlots(0), ","), "1,3,4")
      eq(C_Container.CalculateTotalNumberOfFreeBagSlots(), 3)
      eq(C_Item.GetItemCount(2589), 27)
      eq(C_Item.GetItemCount("|cffffffff|Hitem:2589|h[Linen Cloth]|h|r"), 27)
      eq(C_Item.GetItemCount("Linen Cloth"), 27) eq(C_Item.GetItemCount("Scenario Blade"), 1)
      eq(C_Item.GetItemCount("Nothing"), 0)
      eq(C_Container.HasContainerItem(0, 6), false) eq(C_Container.GetContainerItemID(0, 2), 2589)
      eq(C_Container.GetContainerItemLink(1, 2), "|cffa335ee|Hitem:900001|h[Scenario Blade]|h|r")
      s.bags[0][3] = { itemID = 555, count = 1 }
      eq(C_Container.GetContainerItemLink(0, 3), "|Hitem:555|h[item:555]|h")
      local info = C_Container.GetContainerItemInfo(0, 3)
      eq(info.itemName, "") eq(info.iconFileID, 134400) eq(info.hasNoValue, true) eq(info.isBound, false)
      info = C_Container.GetContainerItemInfo(1, 1)
      eq(info.stackCount, 1) eq(info.quality, 0) eq(info.hasNoValue, false) eq(info.isFiltered, false)
      eq(C_Container.GetContainerItemInfo(0, 1), nil)
      eq(C_Container.GetContainerItemQuestInfo(1, 1).isQuestItem, false)
      -- A huge typed bag is counted by its items, not slot by slot.
      s.bagSizes[2] = 4000000000
      s.bags[2] = { [3999999999] = { itemID = 2589, count = 1 } }
      eq(joined(C_Container.GetContainerNumFreeSlots(2)), "3999999999,0")
      eq(C_Item.GetItemCount(2589), 28)
      s.bagSizes[2], s.bags[2] = nil, nil
      -- Item locations: a bag slot by fields or by methods; an equipment slot holds nothing.
      eq(C_Item.GetItemID({ bagID = 0, slotIndex = 2 }), 2589)
      local equipped = { IsBagAndSlot = function() return false end, GetBagAndSlot = function() end, bagID = 0, slotIndex = 2 }
      eq(C_Item.DoesItemExist(equipped), false)
      eq(C_Item.GetItemID(equipped), 0)
      eq(lastWarn():match("%-> (.*)$"), "0 (no item there)")
      local bagSlot = { IsBagAndSlot = function() return true end, GetBagAndSlot = function() return 1, 2 end }
      eq(C_Item.IsItemDataCached(bagSlot), true)
    )lua"),
              "ok");
}

// The search ignores case, so "SWORD" keeps Broken Sword and filters out Thunderfury. Junk is
// counted by slot, not by stack size: item 117 lies in two slots, which gives 2. Disabling the
// backpack leaves 1, and the exclude flag on bag 1 leaves 0. A bag given as the text "1" is
// refused, so its flag stays unset and only one flags event is recorded. Bag 5 gets nothing from
// the slot lookup and falls back to 35.
TEST_F(BootstrapItems, SearchFlagsAndJunkFollowTheBagState) {
    EXPECT_EQ(check(R"lua(
      local s = __SKV_WORLD_STATE
      s.bagSizes = { [0] = 2, [1] = 2 }
      s.bags = { [0] = { { itemID = 19019, count = 1 }, { itemID = 117, count = 3 } },
                 [1] = { { itemID = 117, count = 1 }, { itemID = 118, count = 1 } } }
      eq(C_Container.IsContainerFiltered(0), false)
      C_Container.SetItemSearch("SWORD")
      eq(C_Container.GetContainerItemInfo(0, 2).isFiltered, false)
      eq(C_Container.GetContainerItemInfo(0, 1).isFiltered, true)
      eq(C_Container.IsContainerFiltered(0), false)
      eq(lastWarn(), "C_Container.IsContainerFiltered(0) -> false (SKV filters items by name, not containers)")
      -- Poor items with a sell price, slot by slot.
      eq(C_MerchantFrame.GetNumJunkItems(), 2)
      C_Container.SetBackpackSellJunkDisabled(true)
      eq(C_Container.GetBackpackSellJunkDisabled(), true)
      eq(C_MerchantFrame.GetNumJunkItems(), 1)
      rawset(Enum, "BagSlotFlags", { ExcludeJunkSell = 8 })
      C_Container.SetBagSlotFlag(1, 8, true)
      C_Container.SetBagSlotFlag("1", 4, true)
      eq(C_Container.GetBagSlotFlag(1, 8), true) eq(C_Container.GetBagSlotFlag(1, 4), false)
      eq(C_MerchantFrame.GetNumJunkItems(), 0)
      eq(table.concat(EVENTS, ";"), "INVENTORY_SEARCH_UPDATE;BAG_SLOT_FLAGS_UPDATED,1")
      eq(count(C_Container.ContainerIDToInventoryID(0)), 0)
      eq(lastWarn(), "C_Container.ContainerIDToInventoryID(0) -> nothing (not one of the bags SKV simulates)")
      rawset(_G, "C_PaperDollInfo", { GetInventorySlotInfo = function(name) if name == "Bag0Slot" then return 31 end end })
      eq(C_Container.ContainerIDToInventoryID(1), 31)
      -- A bag slot the install lacks has the client's own ID.
      eq(C_Container.ContainerIDToInventoryID(5), 35)
    )lua"),
              "ok");
}

TEST_F(BootstrapItems, AtlasLookUpsTakeOnlyNames) {
    Db2GameCatalog catalog;
    // The key is in lower case while the name isn't, and both spellings must find the atlas. Its
    // file number 7 must not find it, and nil must give false rather than an error.
    catalog.atlases["ui-frame"] = AtlasInfo{.name = "UI-Frame", .file = 7, .width = 64, .height = 32};
    install(catalog);
    EXPECT_EQ(check(R"lua(
      eq(C_Texture.GetAtlasInfo("UI-Frame").width, 64) eq(C_Texture.GetAtlasInfo(7), nil)
      eq(C_Texture.GetAtlasExists("ui-frame"), true) eq(C_Texture.GetAtlasExists("other"), false)
      eq(C_Texture.GetAtlasExists(nil), false)
    )lua"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
