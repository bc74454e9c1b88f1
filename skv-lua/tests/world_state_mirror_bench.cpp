// The world-state mirror rebuilt in full from a large world: many fake
// players, bag items, loot rolls, mails and auction results, and a recorded
// character with many recorded calls and achievements.
#include <benchmark/benchmark.h>

#include <string>

#include "skv/lua/world/bootstrap.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_state_mirror.h"

namespace {

// The lists grow with scale while the bags stay at 216 items, so a larger argument adds work on
// top of a constant base. Scale 40 gives 40 fake players and 400 recorded calls, completed
// achievements and criteria.
skv::EngineWorldState large_world(int scale) {
    skv::EngineWorldState state;
    for (int i = 0; i < scale; ++i) {
        std::string n = std::to_string(i);
        // Every third player has a foreign realm and every second one is in the group, so both
        // kinds of entry get mirrored: scale 40 gives 14 foreign players and 20 group members.
        skv::FakePlayer player = skv::new_fake_player("Player" + n, i % 3 == 0 ? "Other Realm" : "", "MAGE");
        player.in_group = i % 2 == 0;
        state.fake_players.push_back(player);
        state.player.auras.push_back({static_cast<std::uint32_t>(i), "Aura" + n, i % 2 == 0});
        state.active_loot_rolls.push_back(
            {static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(1000 + i), "Item" + n, 4, 600, 0, {}, {}, 60000});
        state.inbox_mails.push_back({"Sender" + n, "Subject" + n, 100, static_cast<std::uint32_t>(i)});
        state.auction_house.browse_results.push_back({static_cast<std::uint32_t>(i), 600, 1000, 5, false});
        state.api_stub_overrides["C_Thing.Get" + n] = "true, " + n;
    }
    state.bags.slots = {36, 36, 36, 36, 36, 36};
    for (int bag = 0; bag < 6; ++bag) {
        // Slots count from 1 up to the declared size of 36, so the six bags are full.
        for (int slot = 1; slot <= 36; ++slot) {
            state.bags.items.push_back({static_cast<std::uint8_t>(bag), static_cast<std::uint32_t>(slot), 2000, 1});
        }
    }
    skv::CharacterRecord character;
    character.name = "Ann";
    character.realm = "Realm";
    character.race_name = "Human";
    skv::AchievementProgress achievements;
    for (int i = 0; i < scale * 10; ++i) {
        std::string n = std::to_string(i);
        // Fifty function names share the calls, and the running number as argument key keeps them
        // distinct: scale 40 puts 8 entries under a name, scale 1000 puts 200.
        character.calls.functions["C_Api.Call" + std::to_string(i % 50)][n] = {skv::JsonValue(1.0), skv::JsonValue("x" + n)};
        achievements.completed.push_back({static_cast<std::uint32_t>(i), 1u, 2u, 24u, true, std::nullopt});
        achievements.criteria.push_back({static_cast<std::uint32_t>(i), true, 3.0, std::nullopt});
    }
    // Parentheses pick the vector constructor that takes a count and a value, giving scale * 10
    // entries of 6.
    achievements.categories.push_back({92, std::vector<std::uint32_t>(scale * 10, 6)});
    character.achievements = achievements;
    state.character = character;
    return state;
}

void SyncLargeWorld(benchmark::State& bench) {
    skv::lua::World world{std::string(skv::lua::bootstrap_source())};
    skv::EngineWorldState state = large_world(static_cast<int>(bench.range(0)));
    // World and state are built before the loop, so their cost stays out of the timing. The world
    // is reused, so from the second pass on the sync writes over an already filled mirror.
    for (auto _ : bench) skv::lua::sync_world_state(world, state);
    bench.counters["fake_players"] = static_cast<double>(state.fake_players.size());
    bench.counters["recorded_calls"] = static_cast<double>(bench.range(0) * 10);
    bench.counters["heap_kb"] = static_cast<double>(world.vm().memory_bytes() / 1024);
}
BENCHMARK(SyncLargeWorld)->Arg(40)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void SyncDefaultWorld(benchmark::State& bench) {
    skv::lua::World world{std::string(skv::lua::bootstrap_source())};
    skv::EngineWorldState state;
    for (auto _ : bench) skv::lua::sync_world_state(world, state);
}
BENCHMARK(SyncDefaultWorld)->Unit(benchmark::kMicrosecond);

}  // namespace
