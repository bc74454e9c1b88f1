/*
 * Describes the world records to the JSON machinery through template specialisations chosen by
 * type. A JsonFields table pairs keys with member pointers and marks them required or defaulted,
 * GroupComposition gets a list of names, and the bag sizes get a reader and writer of their own.
 * The tables hold no range checks, just keys and members. They list every member in declaration
 * order, so a member added to a struct needs an entry here too; otherwise operator== would compare
 * something the JSON never carries.
 */
#pragma once
// The JSON names and field tables of the records in world_records.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <array>
#include <string_view>
#include <tuple>
#include <utility>

#include "skv/core/json_record.h"
#include "skv/core/world_records.h"

namespace skv {

// These strings are what saved worlds contain, so renaming one changes the file format even if the
// enumerator stays the same.
template <>
struct JsonEnumNames<GroupComposition> {
    static constexpr std::string_view kName = "GroupComposition";
    // The count is written out: a fifth pair without raising it does not compile, while raising it
    // without a pair leaves a blank entry that maps an empty name to Solo.
    static constexpr std::array<std::pair<GroupComposition, std::string_view>, 4> kValues = {
        {{GroupComposition::Solo, "Solo"},
         {GroupComposition::Party5, "Party5"},
         {GroupComposition::MythicRaid20, "MythicRaid20"},
         {GroupComposition::Raid40, "Raid40"}}};
};

// Chosen by type, not by member: any std::array of six std::uint32_t handled through JsonKind
// follows these rules. The default BagContents holds the slots 16, 0, 0, 0, 0, 0.
template <>
struct JsonKind<std::array<std::uint32_t, kBagCount>> {
    using Slots = std::array<std::uint32_t, kBagCount>;
    // The 6 is plain text and does not follow kBagCount, so the two have to change together.
    static std::string expected() { return "an array of length 6"; }
    // One overload reads straight from text and the other from a parsed value; keep both accepting
    // the same input, or a record's validity would depend on the route it came by.
    static JsonResult<Slots> read(JsonTextReader& reader);
    static JsonResult<Slots> read(const JsonValue& value);
    static void write(JsonWriter& writer, const Slots& slots);
};

// Stands before UnitState's table because a specialisation must be declared before anything
// instantiates it, and that table refers to a vector of AuraEntry.
template <>
struct JsonFields<AuraEntry> {
    static constexpr std::string_view kName = "AuraEntry";
    // The entries carry different member pointer types, hence a tuple rather than an array. The
    // deduced return type means the body has to stay in the header.
    static auto fields() {
        return std::tuple{json_required("spell_id", &AuraEntry::spell_id), json_required("name", &AuraEntry::name),
                          json_required("is_helpful", &AuraEntry::is_helpful)};
    }
};

// Serves both the player and the optional target. With nothing defaulted, a unit without auras
// still needs its auras key, holding an empty array.
template <>
struct JsonFields<UnitState> {
    static constexpr std::string_view kName = "UnitState";
    static auto fields() {
        return std::tuple{json_required("unit_token", &UnitState::unit_token),
                          json_required("name", &UnitState::name),
                          json_required("class_name", &UnitState::class_name),
                          json_required("level", &UnitState::level),
                          json_required("health_pct", &UnitState::health_pct),
                          json_required("power_pct", &UnitState::power_pct),
                          json_required("auras", &UnitState::auras)};
    }
};

// The group_size here is a number of its own, not derived from the world's GroupComposition, so
// the two can differ in a file.
template <>
struct JsonFields<EncounterState> {
    static constexpr std::string_view kName = "EncounterState";
    static auto fields() {
        return std::tuple{json_required("encounter_id", &EncounterState::encounter_id),
                          json_required("encounter_name", &EncounterState::encounter_name),
                          json_required("difficulty_id", &EncounterState::difficulty_id),
                          json_required("group_size", &EncounterState::group_size),
                          json_required("in_progress", &EncounterState::in_progress)};
    }
};

// Just roll_id, item_id and item_level are required. The defaulted entries name no fallback value
// here; the initialisers in LootRollEntry hold quality 4 and duration_ms 60000.
template <>
struct JsonFields<LootRollEntry> {
    static constexpr std::string_view kName = "LootRollEntry";
    static auto fields() {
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
};

// A mail without an attachment may leave out attached_item_id, whereas gold_copper must be given
// even when it is 0.
template <>
struct JsonFields<MailItem> {
    static constexpr std::string_view kName = "MailItem";
    static auto fields() {
        return std::tuple{json_required("sender", &MailItem::sender), json_required("subject", &MailItem::subject),
                          json_required("gold_copper", &MailItem::gold_copper),
                          json_defaulted("attached_item_id", &MailItem::attached_item_id)};
    }
};

template <>
struct JsonFields<BagItem> {
    static constexpr std::string_view kName = "BagItem";
    static auto fields() {
        return std::tuple{json_required("bag", &BagItem::bag), json_required("slot", &BagItem::slot),
                          json_required("item_id", &BagItem::item_id), json_required("count", &BagItem::count)};
    }
};

// Slots and items are independent entries: nothing in this table compares an item's slot with its
// bag's size.
template <>
struct JsonFields<BagContents> {
    static constexpr std::string_view kName = "BagContents";
    static auto fields() {
        return std::tuple{json_required("slots", &BagContents::slots), json_required("items", &BagContents::items)};
    }
};

template <>
struct JsonFields<AuctionBrowseResult> {
    static constexpr std::string_view kName = "AuctionBrowseResult";
    static auto fields() {
        return std::tuple{json_required("item_id", &AuctionBrowseResult::item_id),
                          json_defaulted("item_level", &AuctionBrowseResult::item_level),
                          json_required("min_price_copper", &AuctionBrowseResult::min_price_copper),
                          json_required("total_quantity", &AuctionBrowseResult::total_quantity),
                          json_defaulted("contains_owner_item", &AuctionBrowseResult::contains_owner_item)};
    }
};

// Browse results are kept whatever open says, so a closed auction house still needs its
// browse_results key.
template <>
struct JsonFields<AuctionHouseState> {
    static constexpr std::string_view kName = "AuctionHouseState";
    static auto fields() {
        return std::tuple{json_required("open", &AuctionHouseState::open),
                          json_required("browse_results", &AuctionHouseState::browse_results)};
    }
};

template <>
struct JsonFields<NetworkState> {
    static constexpr std::string_view kName = "NetworkState";
    static auto fields() {
        return std::tuple{json_required("latency_home_ms", &NetworkState::latency_home_ms),
                          json_required("latency_world_ms", &NetworkState::latency_world_ms)};
    }
};

// Only realm may be left out. The level 80 and 200 ms of new_fake_player are no fallback for a
// file, which must state level, online, in_group and reply_latency_ms itself.
template <>
struct JsonFields<FakePlayer> {
    static constexpr std::string_view kName = "FakePlayer";
    static auto fields() {
        return std::tuple{json_required("name", &FakePlayer::name), json_defaulted("realm", &FakePlayer::realm),
                          json_required("class_file", &FakePlayer::class_file),
                          json_required("level", &FakePlayer::level), json_required("online", &FakePlayer::online),
                          json_required("in_group", &FakePlayer::in_group),
                          json_required("reply_latency_ms", &FakePlayer::reply_latency_ms)};
    }
};

}  // namespace skv
