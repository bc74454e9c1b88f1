#pragma once
// Changes to the simulated world written as a Lua table (the keys of
// C_SKV.SetWorld), checked whole before anything is written; the snapshot
// of the world's compared parts; and the game events that the difference
// between two snapshots implies, in the order the game fires them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "skv/core/json_value.h"
#include "skv/core/result.h"
#include "skv/core/world_state.h"

struct lua_State;

namespace skv {
struct Db2GameCatalog;
}

namespace skv::lua {

// One checked change table; an entry that is not given leaves its field.
// `target` and `encounter` hold none for "false" (no target, no encounter).
struct WorldChanges {
    std::optional<bool> combat;
    std::optional<std::uint64_t> money;
    std::optional<GroupComposition> group;
    std::optional<std::vector<FakePlayer>> fake_players;
    std::optional<std::optional<UnitState>> target;
    std::optional<std::uint8_t> health;
    std::optional<std::uint8_t> power;
    std::optional<std::optional<EncounterState>> encounter;
    std::optional<std::vector<LootRollEntry>> loot_rolls;
    std::optional<std::vector<BagItem>> bags;
    // (bag, slot count), ordered by bag.
    std::optional<std::map<std::uint8_t, std::uint32_t>> bag_sizes;
    std::optional<bool> mailbox_open;
    std::optional<std::vector<MailItem>> mail;
    std::optional<bool> auction_house_open;
    std::optional<std::vector<AuctionBrowseResult>> auction_results;
};

// An event argument that the world answers when the event fires: the
// unit's power token, the second answer of UnitPowerType(unit).
struct PowerTokenOf {
    std::string unit;
    bool operator==(const PowerTokenOf&) const = default;
};

// An event argument that the world answers when the event fires: the mail's
// Enum.PlayerInteractionType value, nil when the client has no such enum.
struct MailInteractionType {
    bool operator==(const MailInteractionType&) const = default;
};

using EventArgument = std::variant<JsonValue, PowerTokenOf, MailInteractionType>;

// One event to fire: its name and its arguments (none for an event alone).
struct FiredEvent {
    std::string name;
    std::vector<EventArgument> args;
    bool operator==(const FiredEvent&) const = default;
};

// The arguments as Lua source would write them, joined with ", " (empty for
// none): how the dev log and the agent show a fired event.
std::string event_arguments_text(const FiredEvent& event);

// The parts of the world whose differences fire events.
struct TestWorldSnapshot {
    std::vector<FakePlayer> fake_players;
    GroupComposition group_composition = GroupComposition::Solo;
    std::optional<UnitState> target;
    std::uint8_t player_health = 0;
    std::uint8_t player_power = 0;
    std::vector<AuraEntry> player_auras;
    bool combat = false;
    std::optional<EncounterState> encounter;
    std::vector<LootRollEntry> loot_rolls;
    std::uint64_t money = 0;
    std::vector<BagItem> bag_items;
    std::array<std::uint32_t, kBagCount> bag_sizes{};
    bool mailbox_open = false;
    std::vector<MailItem> mail;
    bool auction_house_open = false;
};

// The type word of the Lua value at `index`, as every "not a {}" message
// names it: nil, boolean, lightuserdata, integer (a whole number that fits
// 64 signed bits), number, string, table, function, thread, userdata.
std::string change_type_word(lua_State* L, int index);

// Reads and checks the change table at `index` against the live world and
// the install's items. The first problem is the only one reported, as one
// short lower-case sentence; the world is never touched. Uses raw access
// only, so no Lua code runs.
Result<WorldChanges, std::string> parse_world_changes(lua_State* L, int index, const EngineWorldState& world,
                                                      const Db2GameCatalog& catalog);

// An encounter's default group size: the in-group fake players + 1 (at most
// 255) when there is any, else the composition's size.
std::uint8_t test_world_group_size(const std::optional<GroupComposition>& group,
                                   const std::optional<std::vector<FakePlayer>>& fake_players,
                                   const EngineWorldState& world);

// Writes every given entry into the world; nothing else changes.
void apply_world_changes(const WorldChanges& changes, EngineWorldState& world);

TestWorldSnapshot snapshot_test_world(const EngineWorldState& world);

// The events the difference implies, in firing order; fires nothing.
std::vector<FiredEvent> fire_world_change_events(const TestWorldSnapshot& before, const TestWorldSnapshot& after);

}  // namespace skv::lua
