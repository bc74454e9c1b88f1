// 100,000 AddMessage calls into one message frame a thousand points tall,
// hidden and shown, each followed by the drawn frame's sync that puts what
// the frame shows on the screen: a chat log an addon fills in a loop, and
// the errors frame of the engine's own type. And as many into the default
// chat frame, whose lines also go to the console, as an addon's prints do.
#include <benchmark/benchmark.h>

#include <string>

#include "skv/frame_engine/frame_store.h"
#include "skv/lua/world/bootstrap.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"
#include "bootstrap_test_support.h"

namespace {

skv::lua::World& bench_world() {
    static skv::lua::World world{std::string(skv::lua::bootstrap_source())};
    return world;
}

constexpr int kMessages = 100000;

void AddMessages(benchmark::State& state) {
    auto& world = bench_world();
    const bool scrolling = state.range(0) != 0;
    const bool shown = state.range(1) != 0;
    skv::FrameLayoutDag store;
    skv::lua::sync_visible_records(world, store);
    for (auto _ : state) {
        state.PauseTiming();
        skv::lua::testing::run_lua(
            world, std::string("BENCH_FRAME = CreateFrame('") + (scrolling ? "ScrollingMessageFrame" : "MessageFrame") +
                       "', nil, UIParent) BENCH_FRAME:SetSize(400, 1000) BENCH_FRAME:SetPoint('CENTER')"
                       " BENCH_FRAME:SetFont('Fonts\\\\FRIZQT__.TTF', 12)" +
                       (scrolling ? " BENCH_FRAME:SetMaxLines(1000)" : "") + (shown ? "" : " BENCH_FRAME:Hide()"));
        state.ResumeTiming();
        skv::lua::testing::run_lua(world, "local f = BENCH_FRAME for i = 1, " + std::to_string(kMessages) +
                                              " do f:AddMessage('message number ' .. i, 1, 1, 0) end");
        benchmark::DoNotOptimize(skv::lua::sync_visible_records(world, store).size());
        state.PauseTiming();
        skv::lua::testing::run_lua(world, "BENCH_FRAME:Clear() BENCH_FRAME:Hide()");
        skv::lua::sync_visible_records(world, store);
        state.ResumeTiming();
    }
    state.counters["messages"] = kMessages;
}
BENCHMARK(AddMessages)
    ->ArgNames({"scrolling", "shown"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The default chat frame keeps its history and hands each line to the
// console; the console's queue is emptied after each run, as the host's
// pump does.
void DefaultChatFrameAddMessages(benchmark::State& state) {
    auto& world = bench_world();
    for (auto _ : state) {
        skv::lua::testing::run_lua(world, "local f = DEFAULT_CHAT_FRAME for i = 1, " + std::to_string(kMessages) +
                                              " do f:AddMessage('message number ' .. i, 1, 1, 0) end");
        state.PauseTiming();
        benchmark::DoNotOptimize(world.take_printed_lines().size());
        benchmark::DoNotOptimize(world.take_pending_log_records().size());
        skv::lua::testing::run_lua(world, "DEFAULT_CHAT_FRAME:Clear()");
        state.ResumeTiming();
    }
    state.counters["messages"] = kMessages;
}
BENCHMARK(DefaultChatFrameAddMessages)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
