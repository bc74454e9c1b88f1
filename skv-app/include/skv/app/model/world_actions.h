#pragma once
// The world panels' actions on the App: each changes the simulated world,
// fires the game events such a change raises in the real client, pumps the
// Lua world and writes one dev-log line per event. The panels, the top bar
// and the tools fire through these and nothing else, so every caller logs
// alike.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "skv/core/json_value.h"
#include "skv/core/world_records.h"

namespace skv {

struct App;
struct LootRollChoice;

// The arguments as Lua source writes them, joined with ", ": strings as
// quoted literals, numbers as decimals, null as nil.
std::string lua_arguments_text(const std::vector<JsonValue>& args);

// Fires the event with the arguments, pumps, and logs "Fired {}." or
// "Fired {} ({})." with the arguments' text.
void fire_event_and_log(App& app, const std::string& event, const std::vector<JsonValue>& args = {});

// Fires a chat event from the sender (the world finds its GUID by name),
// pumps, logs it, and adds the notice to the App's own chat lines while
// Blizzard's chat frame is not there to show the event.
void fire_chat_event_and_log(App& app, const std::string& event, const std::string& text, const std::string& sender,
                             std::string notice, std::array<std::uint8_t, 4> colour);

// Flips combat lockdown and fires PLAYER_REGEN_DISABLED or _ENABLED, with
// the combat notice in the chat.
void toggle_combat_lockdown(App& app);

// BAG_UPDATE for each bag in order, then BAG_UPDATE_DELAYED once.
void fire_bag_updates(App& app, const std::vector<std::uint8_t>& bags);

// "1g 23s 45c": gold from 10000 copper on, silver and copper when not 0,
// and "0c" for nothing.
std::string format_money(std::uint64_t copper);
// Gold, silver and copper in copper, saturating at the largest 64-bit value.
std::uint64_t money_from_parts(std::uint64_t gold, std::uint64_t silver, std::uint64_t copper);

// ---- combat -----------------------------------------------------------------

// Enters combat when out of it, then calls PlayerFrame:Hide() as insecure
// addon code so that the lockdown rule blocks it, and shows the Console tab.
void protected_call_in_combat(App& app);

// The encounter (not in progress) and its boss as the target; logs it.
void set_encounter_and_boss_target(App& app, EncounterState encounter);
void clear_encounter(App& app);
// ENCOUNTER_START, entering combat first; the boss at full health.
void pull_boss(App& app);
// ENCOUNTER_END with success 1 (kill: the boss at 0 %) or 0 (wipe: 100 %),
// leaving combat first.
void end_encounter(App& app, bool killed);
void combat_log_burst(App& app);

// Need, Greed, Transmog and Pass, in the Loot Roll window's order.
std::vector<LootRollChoice> loot_roll_choices();
// One more than the largest roll id, or 1.
std::uint32_t next_loot_roll_id(const std::vector<LootRollEntry>& rolls);
// Adds the roll under the next id, opens the Loot Roll window on it and
// fires START_LOOT_ROLL.
void start_loot_roll(App& app, LootRollEntry roll);
// The last roll's item arrives in the bags: CHAT_MSG_LOOT and a loot log line.
void receive_last_loot(App& app);

// ---- units and group -----------------------------------------------------------

// What the Player section's editors changed: each part has its own
// follow-up in the world.
struct PlayerEdits {
    bool identity = false;
    bool health = false;
    bool power = false;
};
// Writes the player's name, class, level, health and power and the realm
// over the world's. A changed identity is pushed into the Lua world; a
// changed health fires UNIT_HEALTH and a changed power UNIT_POWER_UPDATE.
void edit_player(App& app, const UnitState& player, const std::string& realm, PlayerEdits edits);

void set_target(App& app, const std::string& name, std::uint32_t level);
void clear_target(App& app);
// The target's health, with UNIT_HEALTH target; nothing without a target.
void set_target_health(App& app, std::uint8_t health_pct);
void apply_player_aura(App& app, AuraEntry aura);
void clear_player_auras(App& app);
void set_group_composition(App& app, GroupComposition group);
// Power changed: the event carries the player's power token as the world
// answers UnitPowerType now.
void fire_player_power_update(App& app);
// The latencies GetNetStats answers (home, then world), pushed into the
// Lua world without an event: addons read them when they ask.
void set_network_latency(App& app, NetworkState network);

// ---- economy ---------------------------------------------------------------------

void set_money(App& app, std::uint64_t copper);
// Opens or leaves the mailbox with its two events each way.
void toggle_mailbox(App& app);
void receive_mail(App& app, MailItem mail);
void toggle_auction_house(App& app);
// The browse results a query (C_AuctionHouse.SendBrowseQuery) is answered
// from on the next frame; editing them fires nothing, the query's answer does.
void add_auction_result(App& app, AuctionBrowseResult result);
// Nothing when the index is past the list.
void remove_auction_result(App& app, std::size_t index);
void clear_auction_results(App& app);
// Applies the sizes that differ and fires the bags changed.
void apply_bag_sizes(App& app, const std::array<std::uint32_t, kBagCount>& sizes);
void add_item_to_bag(App& app, std::uint8_t bag, std::uint32_t item_id, std::uint32_t count);
void remove_item_from_bag(App& app, std::uint8_t bag, std::uint32_t slot);
void empty_bags(App& app);

// ---- the whole world -----------------------------------------------------------

// The recorded character by its "Name-Realm" key, or none for SKV's own
// player: a newly picked character loads by its own addon list, its record
// goes into the world with its WTF data, and a reload follows.
void pick_recorded_character(App& app, std::optional<std::string> key);

// Loads the named profile over the world, keeping the Edit Mode in effect
// when the profile has none; the recorded character becomes the choice.
void load_scenario_profile_into_world(App& app, const std::string& name);
void take_world_snapshot(App& app);
void restore_world_snapshot(App& app);
// The neutral default world with the Edit Mode kept; closes the loot roll.
void reset_simulated_world(App& app);

}  // namespace skv
