#include "skv/lua/world/world.h"

#include <gtest/gtest.h>

#include "lua_test_support.h"
#include "skv/core/world_state.h"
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
    world.set_game_type(GameType::Forever);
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

namespace skv::lua {
namespace {

TEST(World, DisplayMetricsReachUIParentsCachedSize) {
    World world(std::string(kBootstrap) + "UIParent = {}\n");
    struct Case { std::uint32_t width, height; float scale; const char* expected; };
    for (const Case& c : {Case{1024, 768, 1.0f, "1024 768 1"}, Case{0, 0, 1.0f, "768 768 1"},
                          Case{1920, 1080, 0.0f, "136533.33 76800 0"}, Case{2560, 1440, 0.64f, "2133.3333 1200 0.64"}}) {
        world.set_display_metrics(DisplaySettings{c.width, c.height, c.scale});
        EXPECT_EQ(evaluate(world.vm(), "UIParent._width .. ' ' .. UIParent._height .. ' ' .. UIParent._scale"), c.expected);
        EXPECT_EQ(world.get_display_metrics().physical_width, c.width);
    }
}

TEST(World, ChatSettingsAndEditModeStoresKeepTheirFlags) {
    World world(kBootstrap);
    world.set_chat_settings(std::nullopt);
    EXPECT_FALSE(world.stores().chat_settings.copy().loaded);
    world.set_chat_settings(ChatSettings{});
    EXPECT_TRUE(world.stores().chat_settings.copy().loaded);
    world.set_edit_mode_state(EditModeState{});
    EXPECT_EQ(world.take_dirty_edit_mode_state(), std::nullopt);
    world.stores().edit_mode.write([](EditModeStore& store) { store.dirty = true; });
    EXPECT_TRUE(world.take_dirty_edit_mode_state());
    EXPECT_EQ(world.take_dirty_edit_mode_state(), std::nullopt);
}

}  // namespace
}  // namespace skv::lua
