#pragma once
// Editing the player's bags so that the item list stays consistent with the
// bag sizes: at most one item per slot, slots from 1 to the bag's size,
// counts of at least 1. The operations only change the record; the caller
// fires the game's bag events when one reports a change.

#include <cstdint>
#include <optional>
#include <vector>

#include "skv/core/world_records.h"

namespace skv {

// The lowest slot of the bag that no item occupies; none for a bag above 5,
// a bag of no slots or a full bag. Items in slot 0 or past the bag's size
// never block a slot.
std::optional<std::uint32_t> first_free_bag_slot(const BagContents& bags, std::uint8_t bag);

// Puts a stack into the first free slot of the bag and answers that slot;
// none, and no change, when there is no free slot. A count of 0 is stored as 1.
std::optional<std::uint32_t> add_bag_item(BagContents& bags, std::uint8_t bag, std::uint32_t item_id,
                                          std::uint32_t count);

// Takes out the first item in that bag and slot, keeping the order of the rest.
std::optional<BagItem> remove_bag_item(BagContents& bags, std::uint8_t bag, std::uint32_t slot);

// Sets the bag's slot count and answers the items that no longer fit, in
// list order; nothing changes for a bag above 5.
std::vector<BagItem> set_bag_size(BagContents& bags, std::uint8_t bag, std::uint32_t slot_count);

// The resize's split: the bag's items past the slot count leave the list,
// the rest keep their order.
std::vector<BagItem> trim_bag_items(std::vector<BagItem>& items, std::uint8_t bag, std::uint32_t slot_count);

}  // namespace skv
