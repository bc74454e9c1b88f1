/*
 * Keeps a flat list of bag items in step with a table of bag sizes. Slots count from 1, and an
 * item is found by scanning the list for its bag and slot. Adding takes the lowest free slot, and
 * resizing a bag hands back the items that no longer fit, so the caller decides what becomes of
 * them.
 */
#include "skv/core/bag_contents.h"

#include <algorithm>

namespace skv {

namespace {

bool occupied(const BagContents& bags, std::uint8_t bag, std::uint32_t slot) {
    return std::any_of(bags.items.begin(), bags.items.end(),
                       [&](const BagItem& item) { return item.bag == bag && item.slot == slot; });
}

}  // namespace

std::optional<std::uint32_t> first_free_bag_slot(const BagContents& bags, std::uint8_t bag) {
    if (bag >= kBagCount) return std::nullopt;
    // A size of UINT32_MAX would let slot wrap to 0, which the slot != 0 test turns into the end
    // of the loop.
    std::uint32_t size = bags.slots[bag];
    // Each occupied slot needs an item of its own, so the scan takes at most
    // one step more than there are items, however large a file made the bag.
    for (std::uint32_t slot = 1; slot <= size && slot != 0; ++slot) {
        if (!occupied(bags, bag, slot)) return slot;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> add_bag_item(BagContents& bags, std::uint8_t bag, std::uint32_t item_id,
                                          std::uint32_t count) {
    std::optional<std::uint32_t> slot = first_free_bag_slot(bags, bag);
    if (!slot) return std::nullopt;
    // A count of 0 is stored as 1.
    bags.items.push_back(BagItem{bag, *slot, item_id, count == 0 ? 1u : count});
    return slot;
}

std::optional<BagItem> remove_bag_item(BagContents& bags, std::uint8_t bag, std::uint32_t slot) {
    auto found = std::find_if(bags.items.begin(), bags.items.end(),
                              [&](const BagItem& item) { return item.bag == bag && item.slot == slot; });
    if (found == bags.items.end()) return std::nullopt;
    BagItem removed = *found;
    bags.items.erase(found);
    return removed;
}

std::vector<BagItem> trim_bag_items(std::vector<BagItem>& items, std::uint8_t bag, std::uint32_t slot_count) {
    std::vector<BagItem> kept;
    std::vector<BagItem> removed;
    for (BagItem& item : items) {
        // A slot equal to slot_count stays: with a count of 4, slot 4 is kept and slot 5 removed.
        // Both lists keep their order.
        if (item.bag == bag && item.slot > slot_count) removed.push_back(std::move(item));
        else kept.push_back(std::move(item));
    }
    items = std::move(kept);
    return removed;
}

std::vector<BagItem> set_bag_size(BagContents& bags, std::uint8_t bag, std::uint32_t slot_count) {
    if (bag >= kBagCount) return {};
    bags.slots[bag] = slot_count;
    return trim_bag_items(bags.items, bag, slot_count);
}

}  // namespace skv
