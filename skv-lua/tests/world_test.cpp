#include "skv/lua/world.h"

#include <gtest/gtest.h>

#include "lua_test_support.h"
#include <lua5.1/lua.hpp>

namespace skv::lua {
namespace {

using test::evaluate;

// A small stand-in for the bootstrap: prints and warns during set-up, and
// defines the hooks the host calls.
constexpr const char* kBootstrap = R"(
__host_wow_print("set-up line")
__host_c_skv_log("set-up log")
__SKV_EVENT_CPU_MS, __SKV_EVENT_CPU_CALLS = {}, {}
STUB_PASSES = (STUB_PASSES or 0)
function __SKV_ApplyDocumentedStubs() STUB_PASSES = STUB_PASSES + 1 end
debug = nil
)";

TEST(World, StartsWithItsDefaults) {
    World world(kBootstrap);
    EXPECT_EQ(world.vm_generation(), 1u);
    EXPECT_EQ(world.vm_reload_ms(), 0);
    EXPECT_EQ(world.simulated_time(), 0);
    EXPECT_FALSE(world.last_crash().error_message);
    EXPECT_TRUE(world.conflicts().empty());
    EXPECT_TRUE(world.cpu_samples().samples().empty());
    EXPECT_GT(world.vm_memory_kb(), 0u);
    DisplaySettings display = world.get_display_metrics();
    EXPECT_EQ(display.physical_width, 1920u);
    EXPECT_EQ(display.physical_height, 1080u);
    EXPECT_EQ(display.ui_scale, 768.0f / 1080.0f);
    EXPECT_EQ(world.slash_aliases(), (std::map<std::string, std::string>{{"/reload", "ReloadUI()"},
                                                                         {"/rl", "ReloadUI()"},
                                                                         {"/fstack", "FrameStackTooltip_Toggle()"}}));
    EXPECT_TRUE(world.take_pending_log_records().empty());
    EXPECT_TRUE(world.take_printed_lines().empty());
    EXPECT_EQ(evaluate(world.vm(), "__SKV_BLIZZARD_UI"), "false");
    EXPECT_EQ(evaluate(world.vm(), "__SKV_CLIENT_FLAVOR"), "retail");
    EXPECT_EQ(evaluate(world.vm(), "STUB_PASSES"), "1");
    EXPECT_EQ(evaluate(world.vm(), "debug"), "nil");
}

TEST(World, HotReloadKeepsStoresAndTheCompiledBootstrap) {
    World world(kBootstrap);
    world.set_session_cvar_value("CheckAddonVersion", "0");
    ASSERT_EQ(evaluate(world.vm(), "__host_precise_ms() >= 0"), "true");
    double before = std::stod(evaluate(world.vm(), "__host_precise_ms()"));
    world.set_blizzard_ui(true);
    world.set_client_flavour(ClientFlavour::Forever);
    for (int i = 0; i < 3; ++i) world.hot_reload_vm(EngineWorldState{});
    EXPECT_EQ(world.vm_generation(), 4u);
    EXPECT_GT(world.vm_reload_ms(), 0);
    EXPECT_EQ(world.chunk_cache().stats().misses, 1u);
    EXPECT_EQ(world.chunk_cache().stats().hits, 3u);
    EXPECT_EQ(world.cpu_samples().samples().at("VM Hot-Reload").calls, 3u);
    EXPECT_EQ(world.lookup_cvar("checkaddonversion"), "0");
    EXPECT_GT(std::stod(evaluate(world.vm(), "__host_precise_ms()")), before);
    EXPECT_EQ(evaluate(world.vm(), "__SKV_BLIZZARD_UI"), "true");
    EXPECT_EQ(evaluate(world.vm(), "__SKV_CLIENT_FLAVOR"), "forever");
    // After a hot reload the set-up's lines stay for the next pump.
    EXPECT_EQ(world.take_printed_lines().size(), 3u);
}

TEST(World, LooksUpCvarsSessionThenImportedThenRecorded) {
    World world(kBootstrap);
    world.set_recorded_cvar_defaults({{"Both", "capital"}, {"both", "small"}, {"onlyRecorded", "r"}, {"x", "rx"}});
    world.set_imported_cvars({{"x", "imported"}, {"y", "iy"}});
    world.set_session_cvar_value("Y", "session");
    EXPECT_EQ(world.lookup_cvar("BOTH"), "small");
    EXPECT_EQ(world.lookup_cvar("OnlyRecorded"), "r");
    EXPECT_EQ(world.lookup_cvar("X"), "imported");
    EXPECT_EQ(world.lookup_cvar("y"), "session");
    EXPECT_EQ(world.lookup_cvar("nowhere"), std::nullopt);
    world.set_imported_cvars({{"y", "again"}});
    EXPECT_EQ(world.lookup_cvar("y"), "again");
}

TEST(World, DocumentationSettersCountAndRerunTheStubPass) {
    World world(kBootstrap);
    EXPECT_EQ(world.set_documented_global_functions({{"GetTime", {"0"}}, {"GetTime", {"1"}}}), 1u);
    EXPECT_EQ(world.set_documented_enums({}), 0u);
    EXPECT_EQ(evaluate(world.vm(), "STUB_PASSES"), "3");
    auto defaults = world.stores().api_docs.read([](const ApiDocStore& docs) { return docs.global_functions.at("GetTime"); });
    EXPECT_EQ(defaults, std::vector<std::string>{"1"});
}

TEST(World, RecordedGlobalStringsFillOnlyUnsetGlobalsOfTheNextState) {
    World world(kBootstrap);
    world.stores().recorded_global_strings.replace({{"SOME_TEXT", "hello"}, {"print", "shadow?"}});
    EXPECT_EQ(evaluate(world.vm(), "SOME_TEXT"), "nil");
    world.hot_reload_vm(EngineWorldState{});
    EXPECT_EQ(evaluate(world.vm(), "SOME_TEXT"), "hello");
    EXPECT_EQ(evaluate(world.vm(), "type(print)"), "function");
}

TEST(WorldDeathTest, BrokenBootstrapStopsTheProgram) {
    EXPECT_DEATH({ World world("error('boom')"); }, "SKV_Bootstrap.lua failed to execute: .*boom");
}

}  // namespace
}  // namespace skv::lua
