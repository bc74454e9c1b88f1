// Firing one event to 5,000 registered frames, and one simulation tick that
// runs 2,000 OnUpdate handlers, with the real bootstrap and frames owned by
// an addon (so each handler goes through the charged dispatch).
#include <benchmark/benchmark.h>
#include <lua5.1/lua.hpp>

#include <string>

#include "skv/lua/world/bootstrap.h"
#include "skv/lua/world/world.h"

namespace {

// The chunk is called only if it loaded. Either failure aborts, since a benchmark over a
// half-built world would report a meaningless time.
void run(skv::lua::World& world, const std::string& code) {
    lua_State* L = world.vm().state();
    if (!skv::lua::load_text_chunk(L, code, "=bench") || !skv::lua::protected_call(L, 0, 0)) std::abort();
}

// Calls a global with one argument, as the host's world operations do.
void call_global(lua_State* L, const char* name, const char* text, double number) {
    lua_getglobal(L, name);
    if (text) lua_pushstring(L, text); else lua_pushnumber(L, number);
    if (lua_pcall(L, 1, 0, 0) != 0) std::abort();
}

void FireEventTo5000Frames(benchmark::State& state) {
    skv::lua::World world{std::string(skv::lua::bootstrap_source())};
    // The addon global is set while the frames are created and cleared afterwards, so it no longer
    // names an addon when the event fires. The shared handler only adds to a counter, which leaves
    // dispatch as the main cost.
    run(world, R"(
        __SKV_CURRENT_LOADING_ADDON = "Bench"
        HEARD = 0
        local function onEvent(self, event, a) HEARD = HEARD + 1 end
        for i = 1, 5000 do
          local f = CreateFrame("Frame", nil, UIParent)
          f:RegisterEvent("BAG_UPDATE")
          f:SetScript("OnEvent", onEvent)
        end
        __SKV_CURRENT_LOADING_ADDON = nil)");
    lua_State* L = world.vm().state();
    // World and frames are built once, outside the timed loop. The text is not null, so it is the
    // argument passed and the 0 is ignored.
    for (auto _ : state) call_global(L, "__SKV_FireEvent", "BAG_UPDATE", 0);
    // kIsRate divides the total by the measured time: 10 iterations make 50,000 handler calls, and
    // over 0.02 seconds that is 2.5 million per second.
    state.counters["handlers_per_second"] =
        benchmark::Counter(5000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FireEventTo5000Frames)->Unit(benchmark::kMillisecond);

void TickWith2000OnUpdates(benchmark::State& state) {
    skv::lua::World world{std::string(skv::lua::bootstrap_source())};
    // 200 parents with 10 children each give the 2,000 handlers; the parents have none.
    run(world, R"(
        __SKV_CURRENT_LOADING_ADDON = "Bench"
        TICKED = 0
        local function onUpdate(self, elapsed) TICKED = TICKED + elapsed end
        for i = 1, 200 do
          local parent = CreateFrame("Frame", nil, UIParent)
          for j = 1, 10 do
            local f = CreateFrame("Frame", nil, parent)
            f:SetScript("OnUpdate", onUpdate)
          end
        end
        __SKV_CURRENT_LOADING_ADDON = nil)");
    lua_State* L = world.vm().state();
    // A null text makes call_global pass the number, here one sixtieth of a second.
    for (auto _ : state) call_global(L, "__SKV_TickSimulation", nullptr, 1.0 / 60.0);
    state.counters["handlers_per_second"] =
        benchmark::Counter(2000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(TickWith2000OnUpdates)->Unit(benchmark::kMillisecond);

}  // namespace
