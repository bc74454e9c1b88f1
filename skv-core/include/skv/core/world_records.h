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
#include <tuple>
#include <vector>

#include "skv/core/json_record.h"

namespace skv {

struct AuraEntry {
    std::uint32_t spell_id = 0;
    std::string name;
    bool is_helpful = false;

    static constexpr std::string_view kJsonName = "AuraEntry";
    static auto json_fields() {
        return std::tuple{json_required("spell_id", &AuraEntry::spell_id), json_required("name", &AuraEntry::name),
                          json_required("is_helpful", &AuraEntry::is_helpful)};
    }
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

    static constexpr std::string_view kJsonName = "UnitState";
    static auto json_fields() {
        return std::tuple{json_required("unit_token", &UnitState::unit_token),
                          json_required("name", &UnitState::name),
                          json_required("class_name", &UnitState::class_name),
                          json_required("level", &UnitState::level),
                          json_required("health_pct", &UnitState::health_pct),
                          json_required("power_pct", &UnitState::power_pct),
                          json_required("auras", &UnitState::auras)};
    }
    bool operator==(const UnitState&) const = default;
};

struct EncounterState {
    std::uint32_t encounter_id = 0;
    std::string encounter_name;
    std::uint32_t difficulty_id = 0;
    std::uint8_t group_size = 0;
    bool in_progress = false;

    static constexpr std::string_view kJsonName = "EncounterState";
    static auto json_fields() {
        return std::tuple{json_required("encounter_id", &EncounterState::encounter_id),
                          json_required("encounter_name", &EncounterState::encounter_name),
                          json_required("difficulty_id", &EncounterState::difficulty_id),
                          json_required("group_size", &EncounterState::group_size),
                          json_required("in_progress", &EncounterState::in_progress)};
    }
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

    static constexpr std::string_view kJsonName = "LootRollEntry";
    static auto json_fields() {
        return std::tuple{json_required("roll_id", &LootRollEntry::roll_id),
                          json_required("item_id", &LootRollEntry::item_id),
                          json_defaulted("item_name", &LootRollEntry::item_name),
                          json_defaulted("quality", &LootRollEntry::quality),
                          json_required("item_level", &LootRollEntry::item_level),
                          json_defaulted("icon_file_id", &LootRollEntry::icon_file_id),
                          json_defaulted("resolved_choice", &LootRollEntry::resolved_choice),
                          json_defaulted("winning_roll", &LootRollEntry::winning_roll),
                          json_defaulted("duration_ms", &LootRollEntry::duration_ms)};
    }
    bool operator==(const LootRollEntry&) const = default;
};

struct MailItem {
    std::string sender;
    std::string subject;
    std::uint64_t gold_copper = 0;
    std::optional<std::uint32_t> attached_item_id;

    static constexpr std::string_view kJsonName = "MailItem";
    static auto json_fields() {
        return std::tuple{json_required("sender", &MailItem::sender), json_required("subject", &MailItem::subject),
                          json_required("gold_copper", &MailItem::gold_copper),
                          json_defaulted("attached_item_id", &MailItem::attached_item_id)};
    }
    bool operator==(const MailItem&) const = default;
};

// One stack in a bag slot; slots count from 1.
struct BagItem {
    std::uint8_t bag = 0;
    std::uint32_t slot = 0;
    std::uint32_t item_id = 0;
    std::uint32_t count = 0;

    static constexpr std::string_view kJsonName = "BagItem";
    static auto json_fields() {
        return std::tuple{json_required("bag", &BagItem::bag), json_required("slot", &BagItem::slot),
                          json_required("item_id", &BagItem::item_id), json_required("count", &BagItem::count)};
    }
    bool operator==(const BagItem&) const = default;
};

// Bags 0 (the backpack) to 5 (the reagent bag). The reader keeps whatever a
// file holds, items past a bag's size or in bag 7 included; the bag
// operations (bag_contents.h) keep the list consistent from then on.
inline constexpr std::size_t kBagCount = 6;

struct BagContents {
    std::array<std::uint32_t, kBagCount> slots{16, 0, 0, 0, 0, 0};
    std::vector<BagItem> items;

    static constexpr std::string_view kJsonName = "BagContents";
    static auto json_fields() {
        return std::tuple{json_required("slots", &BagContents::slots), json_required("items", &BagContents::items)};
    }
    bool operator==(const BagContents&) const = default;
};

struct AuctionBrowseResult {
    std::uint32_t item_id = 0;
    std::uint32_t item_level = 0;
    std::uint64_t min_price_copper = 0;
    std::uint32_t total_quantity = 0;
    bool contains_owner_item = false;

    static constexpr std::string_view kJsonName = "AuctionBrowseResult";
    static auto json_fields() {
        return std::tuple{json_required("item_id", &AuctionBrowseResult::item_id),
                          json_defaulted("item_level", &AuctionBrowseResult::item_level),
                          json_required("min_price_copper", &AuctionBrowseResult::min_price_copper),
                          json_required("total_quantity", &AuctionBrowseResult::total_quantity),
                          json_defaulted("contains_owner_item", &AuctionBrowseResult::contains_owner_item)};
    }
    bool operator==(const AuctionBrowseResult&) const = default;
};

struct AuctionHouseState {
    bool open = false;
    std::vector<AuctionBrowseResult> browse_results;

    static constexpr std::string_view kJsonName = "AuctionHouseState";
    static auto json_fields() {
        return std::tuple{json_required("open", &AuctionHouseState::open),
                          json_required("browse_results", &AuctionHouseState::browse_results)};
    }
    bool operator==(const AuctionHouseState&) const = default;
};

struct NetworkState {
    std::uint32_t latency_home_ms = 0;
    std::uint32_t latency_world_ms = 0;

    static constexpr std::string_view kJsonName = "NetworkState";
    static auto json_fields() {
        return std::tuple{json_required("latency_home_ms", &NetworkState::latency_home_ms),
                          json_required("latency_world_ms", &NetworkState::latency_world_ms)};
    }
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

    static constexpr std::string_view kJsonName = "FakePlayer";
    static auto json_fields() {
        return std::tuple{json_required("name", &FakePlayer::name), json_defaulted("realm", &FakePlayer::realm),
                          json_required("class_file", &FakePlayer::class_file),
                          json_required("level", &FakePlayer::level), json_required("online", &FakePlayer::online),
                          json_required("in_group", &FakePlayer::in_group),
                          json_required("reply_latency_ms", &FakePlayer::reply_latency_ms)};
    }
    bool operator==(const FakePlayer&) const = default;
};

// A level-80 player, online and in the group, who replies after 200 ms.
FakePlayer new_fake_player(std::string name, std::string realm, std::string class_file);

enum class GroupComposition { Solo, Party5, MythicRaid20, Raid40 };

template <>
struct JsonEnumNames<GroupComposition> {
    static constexpr std::string_view kName = "GroupComposition";
    static constexpr std::array<std::pair<GroupComposition, std::string_view>, 4> kValues = {
        {{GroupComposition::Solo, "Solo"},
         {GroupComposition::Party5, "Party5"},
         {GroupComposition::MythicRaid20, "MythicRaid20"},
         {GroupComposition::Raid40, "Raid40"}}};
};

// The nominal size of the group: 1, 5, 20 or 40.
std::uint32_t group_size_of(GroupComposition composition);

// The variant named exactly (case-sensitive) by the text, or the variant
// error that lists the four names.
JsonResult<GroupComposition> parse_group_composition(std::string_view name);

// --- bag slot counts: exactly six unsigned 32-bit numbers -------------------

template <>
struct JsonKind<std::array<std::uint32_t, kBagCount>> {
    using Slots = std::array<std::uint32_t, kBagCount>;
    static std::string expected() { return "an array of length 6"; }
    static JsonResult<Slots> read(JsonTextReader& reader);
    static JsonResult<Slots> read(const JsonValue& value);
    static void write(JsonWriter& writer, const Slots& slots);
};

}  // namespace skv
