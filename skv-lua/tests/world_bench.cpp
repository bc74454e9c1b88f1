// A cold World (compiles its bootstrap) against a hot reload (loads the
// cached compiled bootstrap), with a 1 MB stand-in bootstrap.
#include <benchmark/benchmark.h>

#include <string>

#include "skv/core/world_state.h"
#include "skv/lua/world/world.h"

namespace {

std::string stand_in_bootstrap() {
    std::string source = "function __SKV_ApplyDocumentedStubs() end\n";
    for (int i = 0; source.size() < (1u << 20); ++i) {
        source += "BOOT_" + std::to_string(i) + " = function(a, b) local t = { 1, 2, " + std::to_string(i) +
                  " } for i = 1, #t do a = (a or 0) + t[i] end return a + (b or 0) end\n";
    }
    return source;
}

const std::string& bootstrap() {
    static const std::string source = stand_in_bootstrap();
    return source;
}

void ColdNewWorld(benchmark::State& state) {
    for (auto _ : state) {
        skv::lua::World world(bootstrap());
        benchmark::DoNotOptimize(world.vm_generation());
    }
    state.counters["bootstrap_bytes"] = static_cast<double>(bootstrap().size());
}
BENCHMARK(ColdNewWorld)->Unit(benchmark::kMillisecond);

void CachedHotReload(benchmark::State& state) {
    skv::lua::World world(bootstrap());
    for (auto _ : state) benchmark::DoNotOptimize(world.hot_reload_vm(skv::EngineWorldState{}));
}
BENCHMARK(CachedHotReload)->Unit(benchmark::kMillisecond);

}  // namespace
