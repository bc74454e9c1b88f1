#pragma once
// The simulated world that the emulated client answers from: who the player
// is, target, combat, group, encounter, loot, mail, money, bags, auction
// house, Edit Mode layouts, latencies, stub overrides, other players and an
// optional recorded character. The application owns one and hands it to the
// Lua world; scenario profiles keep it as pretty JSON.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/character_record.h"
#include "skv/core/edit_mode.h"
#include "skv/core/json_fwd.h"
#include "skv/core/world_records.h"

namespace skv {

// How fast simulated time runs: real time, a quarter of it, or not at all
// (the per-frame tick is skipped unless forced).
enum class SimulationClockSpeed { Normal, Quarter, Paused };

// The identity of the default world, also what a world-state text that
// leaves these members out reads as.
std::string default_realm_name();
std::string default_player_race();
std::string default_player_faction();
// The default player: "Player", a level-80 "WARRIOR" at full health and
// power, without auras.
UnitState default_player_unit();

// A default-constructed world state is the default world: a solo level-80
// warrior of realm "Skarvel", race "Human", faction "Alliance", sex 2, out
// of combat, with a 16-slot backpack and an empty Edit Mode state.
struct EngineWorldState {
    // Paths kept as plain text, without any conversion or check.
    std::optional<std::string> retail_client_path;
    std::optional<std::string> active_workspace_path;
    bool in_combat_lockdown = false;
    SimulationClockSpeed simulation_clock_speed = SimulationClockSpeed::Normal;
    std::string realm_name = default_realm_name();
    std::string player_race = default_player_race();  // the client's race file token
    std::string player_faction = default_player_faction();
    std::uint8_t player_sex = 2;  // 1 unspecified, 2 male, 3 female
    UnitState player = default_player_unit();
    std::optional<UnitState> target;
    GroupComposition group_composition = GroupComposition::Solo;
    std::optional<EncounterState> active_encounter;
    std::vector<LootRollEntry> active_loot_rolls;
    std::vector<MailItem> inbox_mails;
    bool mailbox_open = false;
    std::uint64_t money_copper = 0;
    BagContents bags;
    AuctionHouseState auction_house;
    EditModeState edit_mode;
    NetworkState network;
    // A stubbed game function's full name ("C_GameRules.GetActiveGameMode",
    // "GetTime", "Frame:EnableMouseMotion") to its return list as Lua source
    // ("true, 100"). Its order means nothing.
    std::map<std::string, std::string> api_stub_overrides;
    std::vector<FakePlayer> fake_players;
    std::optional<CharacterRecord> character;

    bool operator==(const EngineWorldState&) const = default;
};

// A fresh default world; every call gives an equal record.
EngineWorldState default_engine_world_state();

// Drops the recorded character: the player's name, class and level and the
// world's realm, race, sex and faction return to the default world's, and
// everything else stays. Answers whether there was a character to drop.
bool drop_recorded_character(EngineWorldState& state);

// The world panel's Reset: back to the default world, keeping the Edit Mode
// layouts that the install gave.
void reset_engine_world_state(EngineWorldState& state);

// Writes the record as one pretty JSON object: all 23 members in order,
// absent values as null, `character` last. Writing into memory never fails.
void serialize_engine_world_state(JsonWriter& writer, const EngineWorldState& state);
std::string engine_world_state_json(const EngineWorldState& state);

// Reads one record from a whole text (object or array form); only white
// space may follow it.
JsonResult<EngineWorldState> deserialize_engine_world_state(std::string_view text);

}  // namespace skv
