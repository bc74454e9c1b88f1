#pragma once
// The smaller records of the simulated world: units and their auras, the
// boss encounter, loot rolls, mail, bags, the auction house, latencies,
// simulated other players and the group size. Each is plain data read and
// written under the shared record rules. The simulated display,
// DisplaySettings, has a header of its own (display_settings.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/json_fwd.h"

namespace skv {

struct AuraEntry {
    std::uint32_t spell_id = 0;
    std::string name;
    bool is_helpful = false;

    bool operator==(const AuraEntry&) const = default;
};

// The player, and the optional target. Percentages read as 0 to 255: the
// reader takes them as they are and does not limit them to 100.
struct UnitState {
    std::string unit_token;
    std::string name;
    std::string class_name;
    std::uint32_t level = 0;
    std::uint8_t health_pct = 0;
    std::uint8_t power_pct = 0;
    std::vector<AuraEntry> auras;

    bool operator==(const UnitState&) const = default;
};

struct EncounterState {
    std::uint32_t encounter_id = 0;
    std::string encounter_name;
    std::uint32_t difficulty_id = 0;
    std::uint8_t group_size = 0;
    bool in_progress = false;

    bool operator==(const EncounterState&) const = default;
};

// One open loot roll. `quality` 0 Poor to 6 Artifact picks the link colour.
struct LootRollEntry {
    std::uint32_t roll_id = 0;
    std::uint32_t item_id = 0;
    std::string item_name;
    std::uint8_t quality = 4;
    std::uint32_t item_level = 0;
    std::uint32_t icon_file_id = 0;
    std::optional<std::string> resolved_choice;
    std::optional<std::uint32_t> winning_roll;
    std::uint32_t duration_ms = 60000;

    bool operator==(const LootRollEntry&) const = default;
};

struct MailItem {
    std::string sender;
    std::string subject;
    std::uint64_t gold_copper = 0;
    std::optional<std::uint32_t> attached_item_id;

    bool operator==(const MailItem&) const = default;
};

// One stack in a bag slot; slots count from 1.
struct BagItem {
    std::uint8_t bag = 0;
    std::uint32_t slot = 0;
    std::uint32_t item_id = 0;
    std::uint32_t count = 0;

    bool operator==(const BagItem&) const = default;
};

// Bags 0 (the backpack) to 5 (the reagent bag). The reader keeps whatever a
// file holds, items past a bag's size or in bag 7 included; the bag
// operations (bag_contents.h) keep the list consistent from then on.
inline constexpr std::size_t kBagCount = 6;

struct BagContents {
    std::array<std::uint32_t, kBagCount> slots{16, 0, 0, 0, 0, 0};
    std::vector<BagItem> items;

    bool operator==(const BagContents&) const = default;
};

struct AuctionBrowseResult {
    std::uint32_t item_id = 0;
    std::uint32_t item_level = 0;
    std::uint64_t min_price_copper = 0;
    std::uint32_t total_quantity = 0;
    bool contains_owner_item = false;

    bool operator==(const AuctionBrowseResult&) const = default;
};

struct AuctionHouseState {
    bool open = false;
    std::vector<AuctionBrowseResult> browse_results;

    bool operator==(const AuctionHouseState&) const = default;
};

struct NetworkState {
    std::uint32_t latency_home_ms = 0;
    std::uint32_t latency_world_ms = 0;

    bool operator==(const NetworkState&) const = default;
};

// Another simulated player. An empty realm means the player's own realm.
struct FakePlayer {
    std::string name;
    std::string realm;
    std::string class_file;
    std::uint32_t level = 0;
    bool online = false;
    bool in_group = false;
    std::uint32_t reply_latency_ms = 0;

    bool operator==(const FakePlayer&) const = default;
};

// A level-80 player, online and in the group, who replies after 200 ms.
FakePlayer new_fake_player(std::string name, std::string realm, std::string class_file);

enum class GroupComposition { Solo, Party5, MythicRaid20, Raid40 };

// The nominal size of the group: 1, 5, 20 or 40.
std::uint32_t group_size_of(GroupComposition composition);

// The variant named exactly (case-sensitive) by the text, or the variant
// error that lists the four names.
JsonResult<GroupComposition> parse_group_composition(std::string_view name);

// --- bag slot counts: exactly six unsigned 32-bit numbers -------------------

}  // namespace skv
