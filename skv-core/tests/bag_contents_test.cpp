/*
 * Exercises the bag functions, which work on a plain BagContents value holding a slot count for
 * each bag and one flat item list for all bags. Adding picks the lowest free slot, while removing
 * and resizing take items out of the list and hand them back. Slots count from 1, and list order
 * is kept separately from slot order.
 */
#include "skv/core/bag_contents.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

// Relies on the default state giving bag 0 sixteen slots. Item ids are 1000 plus the slot, so slot
// 3 holds item 1003.
BagContents full_backpack() {
    BagContents bags;
    for (std::uint32_t i = 1; i <= 16; ++i) {
        EXPECT_EQ(add_bag_item(bags, 0, 1000 + i, 1), std::optional<std::uint32_t>(i));
    }
    return bags;
}

TEST(BagContents, AddsIntoFreeSlotsInOrderUntilTheBagIsFull) {
    BagContents bags;
    EXPECT_EQ(first_free_bag_slot(bags, 0), std::optional<std::uint32_t>(1));
    bags = full_backpack();
    EXPECT_EQ(add_bag_item(bags, 0, 1, 1), std::nullopt);
    EXPECT_EQ(bags.items.size(), 16u);
    EXPECT_EQ(first_free_bag_slot(bags, 0), std::nullopt);
}

TEST(BagContents, RefusesBagsWithoutSlots) {
    BagContents bags;
    // Bags 1 and 5 start without slots, while 6 and 255 are no bags at all; both cases refuse the
    // item and leave the contents unchanged.
    for (std::uint8_t bag : {std::uint8_t{1}, std::uint8_t{5}, std::uint8_t{6}, std::uint8_t{255}}) {
        EXPECT_EQ(first_free_bag_slot(bags, bag), std::nullopt) << int(bag);
        EXPECT_EQ(add_bag_item(bags, bag, 1, 1), std::nullopt) << int(bag);
    }
    EXPECT_EQ(bags, BagContents{});
}

TEST(BagContents, ReusesARemovedSlotAndAppendsTheNewItem) {
    BagContents bags = full_backpack();
    EXPECT_EQ(remove_bag_item(bags, 0, 3), std::optional<BagItem>(BagItem{0, 3, 1003, 1}));
    EXPECT_EQ(bags.items.size(), 15u);
    // The list closes up after the removal, so index 2 now holds slot 4; the new item takes slot 3
    // but goes to the end of the list.
    EXPECT_EQ(bags.items[2].slot, 4u);
    EXPECT_EQ(add_bag_item(bags, 0, 42, 200), std::optional<std::uint32_t>(3));
    EXPECT_EQ(bags.items.back(), (BagItem{0, 3, 42, 200}));
    EXPECT_EQ(remove_bag_item(bags, 0, 17), std::nullopt);
    EXPECT_EQ(bags.items.size(), 16u);
}

TEST(BagContents, StoresACountOfZeroAsOne) {
    BagContents bags;
    add_bag_item(bags, 0, 0, 0);
    EXPECT_EQ(bags.items, (std::vector<BagItem>{{0, 1, 0, 1}}));
}

TEST(BagContents, ShrinkingDropsItemsPastTheNewSizeInListOrder) {
    BagContents bags = full_backpack();
    bags.slots[1] = 4;
    add_bag_item(bags, 1, 77, 1);
    // Slots 11 to 16 go, which is six items. The ten kept ones and the item in bag 1 make eleven.
    std::vector<BagItem> removed = set_bag_size(bags, 0, 10);
    ASSERT_EQ(removed.size(), 6u);
    for (std::size_t i = 0; i < removed.size(); ++i) EXPECT_EQ(removed[i].slot, 11 + i);
    ASSERT_EQ(bags.items.size(), 11u);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(bags.items[i].slot, 1 + i);
    EXPECT_EQ(bags.items[10].item_id, 77u);
    EXPECT_EQ(bags.slots[0], 10u);

    EXPECT_EQ(set_bag_size(bags, 0, 0).size(), 10u);
    EXPECT_EQ(bags.items.size(), 1u);
    // Growing a bag removes nothing, and the items dropped earlier do not come back.
    EXPECT_TRUE(set_bag_size(bags, 0, 20).empty());
}

TEST(BagContents, ResizingANonBagChangesNothing) {
    BagContents bags = full_backpack();
    BagContents before = bags;
    EXPECT_TRUE(set_bag_size(bags, 6, 0).empty());
    EXPECT_EQ(bags, before);
}

TEST(BagContents, ToleratesItemsThatBreakTheRulesFromAFile) {
    BagContents bags;
    bags.slots[0] = 3;
    bags.items = {{0, 2, 10, 1}, {0, 2, 11, 1}, {0, 0, 12, 1}, {0, 9, 13, 1}, {7, 1, 14, 1}};
    // The doubled slot is occupied; slot 0 and slot 9 block nothing.
    EXPECT_EQ(add_bag_item(bags, 0, 20, 1), std::optional<std::uint32_t>(1));
    EXPECT_EQ(add_bag_item(bags, 0, 21, 1), std::optional<std::uint32_t>(3));
    EXPECT_EQ(add_bag_item(bags, 0, 22, 1), std::nullopt);
    // Removing the doubled slot takes only the first of the two.
    EXPECT_EQ(remove_bag_item(bags, 0, 2)->item_id, 10u);
    EXPECT_EQ(remove_bag_item(bags, 0, 2)->item_id, 11u);
    // A bag above 5 still finds its items when removing.
    EXPECT_EQ(remove_bag_item(bags, 7, 1)->item_id, 14u);
    // Slot 0 survives any shrink; slot 9 goes once the size falls below it.
    EXPECT_TRUE(set_bag_size(bags, 0, 9).empty());
    // Items 13 (slot 9) and 21 (slot 3) lie past size 2 and come back in list order, not slot
    // order. Size 9 had kept slot 9, since the limit is inclusive.
    std::vector<BagItem> removed = set_bag_size(bags, 0, 2);
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].item_id, 13u);
    EXPECT_EQ(removed[1].item_id, 21u);
    EXPECT_EQ(bags.items, (std::vector<BagItem>{{0, 0, 12, 1}, {0, 1, 20, 1}}));
}

}  // namespace
}  // namespace skv
