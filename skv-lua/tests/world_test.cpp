/*
 * Exercises a World, which holds a Lua state and the stores that outlive it, both through its
 * methods and through Lua run inside the state. A typical test builds one from the short bootstrap
 * text below, changes a store, reloads, then reads globals back with evaluate() or takes the
 * printed lines and log records. The chunk cache's counters act as a witness: a miss is a compile
 * of the bootstrap and a hit a later load of it, which tells whether a reload used a prepared
 * state or set up its own. Taking lines empties their queue, so the order of those calls matters.
 */
#include "skv/lua/world/world.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "lua_test_support.h"
#include "skv/core/world_state.h"
#include "skv/lua/world/bootstrap.h"
#include <lua5.1/lua.hpp>

namespace skv::lua {
namespace {

using test::evaluate;
using test::run_lua;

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
    // 768 / 1080 is about 0.711, the scale at which the interface is 768 / 0.711 = 1080 units
    // high, one unit for each pixel row.
    EXPECT_EQ(display.ui_scale, 768.0f / 1080.0f);
    EXPECT_EQ(world.slash_aliases(), (std::map<std::string, std::string>{{"/reload", "ReloadUI()"},
                                                                         {"/rl", "ReloadUI()"},
                                                                         {"/fstack", "FrameStackTooltip_Toggle()"}}));
    // The bootstrap printed one line and logged another, yet both queues are empty: what the first
    // state's set-up says isn't kept for the pump, unlike a hot reload's lines.
    EXPECT_TRUE(world.take_pending_log_records().empty());
    EXPECT_TRUE(world.take_printed_lines().empty());
    EXPECT_EQ(evaluate(world.vm(), "__SKV_BLIZZARD_UI"), "false");
    EXPECT_EQ(evaluate(world.vm(), "__SKV_CLIENT_FLAVOR"), "retail");
    // The bootstrap sets the count to 0 and defines the function without calling it, so 1 means
    // the host ran the stub pass once, after the bootstrap.
    EXPECT_EQ(evaluate(world.vm(), "STUB_PASSES"), "1");
    EXPECT_EQ(evaluate(world.vm(), "debug"), "nil");
}

// The status bar reads it once a second whatever ran: a reading taken at
// the last load would hide what the session grew since.
TEST(World, ItsHeapReadsAsTheStateHoldsItNow) {
    World world(kBootstrap);
    const std::uint32_t before = world.vm_memory_kb();
    // The global table keeps all the small ones reachable, so a collection between here and the
    // reading can't take the growth back.
    run_lua(world.vm(), "HELD = {} for i = 1, 100000 do HELD[i] = {} end");
    const double count = std::stod(evaluate(world.vm(), "collectgarbage('count')"));
    // A loose bound: at a mere 11 bytes for each of the 100000 tables the heap would already have
    // grown by more than 1000 KB.
    EXPECT_GT(world.vm_memory_kb(), before + 1000);
    // Both readings are in KB. They are taken at different moments, and evaluating an expression
    // allocates a little itself, hence the margin of 64.
    EXPECT_NEAR(static_cast<double>(world.vm_memory_kb()), count, 64.0);
}

TEST(World, HotReloadKeepsStoresAndTheCompiledBootstrap) {
    World world(kBootstrap);
    world.set_session_cvar_value("CheckAddonVersion", "0");
    ASSERT_EQ(evaluate(world.vm(), "__host_precise_ms() >= 0"), "true");
    // Read in the first state, to be compared with the clock of the last one: the time must run on
    // over a reload and not start again from zero.
    double before = std::stod(evaluate(world.vm(), "__host_precise_ms()"));
    world.set_blizzard_ui(true);
    world.set_game_type(GameType::Forever);
    // Three reloads on top of the first state give generation 1 + 3 = 4. The constructor's compile
    // is the one miss, and each reload loads the cached chunk, for three hits.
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
    // "Both" and "both" differ only in case, so they are one cvar to a lookup, and the entry
    // listed later gives its value. "x" is also imported below, to show that an import hides a
    // recorded default.
    world.set_recorded_cvar_defaults({{"Both", "capital"}, {"both", "small"}, {"onlyRecorded", "r"}, {"x", "rx"}});
    world.set_imported_cvars({{"x", "imported"}, {"y", "iy"}});
    world.set_session_cvar_value("Y", "session");
    EXPECT_EQ(world.lookup_cvar("BOTH"), "small");
    EXPECT_EQ(world.lookup_cvar("OnlyRecorded"), "r");
    EXPECT_EQ(world.lookup_cvar("X"), "imported");
    EXPECT_EQ(world.lookup_cvar("y"), "session");
    EXPECT_EQ(world.lookup_cvar("nowhere"), std::nullopt);
    // A new import takes the place of the session value set for the same name, so "y" no longer
    // answers "session".
    world.set_imported_cvars({{"y", "again"}});
    EXPECT_EQ(world.lookup_cvar("y"), "again");
}

TEST(World, DocumentationSettersCountAndRerunTheStubPass) {
    World world(kBootstrap);
    // Two entries of one name count as one function, and the later entry's defaults are the ones
    // kept, as the last check shows.
    EXPECT_EQ(world.set_documented_global_functions({{"GetTime", {"0"}}, {"GetTime", {"1"}}}), 1u);
    EXPECT_EQ(world.set_documented_enums({}), 0u);
    // One pass from the construction and one from each setter make 3. Setting an empty list of
    // enums reruns the pass too.
    EXPECT_EQ(evaluate(world.vm(), "STUB_PASSES"), "3");
    auto defaults = world.stores().api_docs.read([](const ApiDocStore& docs) { return docs.global_functions.at("GetTime"); });
    EXPECT_EQ(defaults, std::vector<std::string>{"1"});
}

TEST(World, RecordedGlobalStringsFillOnlyUnsetGlobalsOfTheNextState) {
    World world(kBootstrap);
    // Replacing the store doesn't touch the running state, where SOME_TEXT stays nil until a
    // reload. "print" already has a value in the new state, so the recorded text must not replace
    // the function.
    world.stores().recorded_global_strings.replace({{"SOME_TEXT", "hello"}, {"print", "shadow?"}});
    EXPECT_EQ(evaluate(world.vm(), "SOME_TEXT"), "nil");
    world.hot_reload_vm(EngineWorldState{});
    EXPECT_EQ(evaluate(world.vm(), "SOME_TEXT"), "hello");
    EXPECT_EQ(evaluate(world.vm(), "type(print)"), "function");
}

// Keeps the order of the records, which is what the tests compare, and drops their other fields.
std::vector<std::string> messages_of(const std::vector<VmLogRecord>& records) {
    std::vector<std::string> messages;
    for (const VmLogRecord& record : records) messages.push_back(record.message);
    return messages;
}

TEST(World, ReloadTakesThePreparedStateAndQueuesItsSetUpLinesAfterTheOldOnes) {
    World world(kBootstrap);
    ASSERT_EQ(run_lua(world.vm(), "__host_wow_print('before')"), "ok");
    world.prepare_next_vm();
    // These lines come from the old state after the next one was ordered. They must still come out
    // ahead of the new state's set-up lines, whichever was written first.
    ASSERT_EQ(run_lua(world.vm(), "__host_wow_print('while it is set up') __host_c_skv_log('old log')"), "ok");
    // One for these inputs is on its way already.
    world.prepare_next_vm();
    world.hot_reload_vm(EngineWorldState{});
    EXPECT_EQ(world.take_printed_lines(), (std::vector<std::string>{"before", "while it is set up", "set-up line"}));
    // A printed line also makes a log record, while a logged line makes no printed one: hence five
    // records here against three printed lines above.
    EXPECT_EQ(messages_of(world.take_pending_log_records()),
              (std::vector<std::string>{"before", "while it is set up", "old log", "set-up line", "set-up log"}));
    // The first state compiled the bootstrap; only the prepared one loaded it since.
    EXPECT_EQ(world.chunk_cache().stats().hits, 1u);
    EXPECT_EQ(world.vm_generation(), 2u);
    EXPECT_EQ(evaluate(world.vm(), "STUB_PASSES"), "1");
    // The state taken into use must now write to the live queue, not to wherever its set-up lines
    // were held.
    ASSERT_EQ(run_lua(world.vm(), "__host_wow_print('after')"), "ok");
    EXPECT_EQ(world.take_printed_lines(), std::vector<std::string>{"after"});
}

TEST(World, ReloadSetsUpItsOwnStateWhenThePreparedOneReadOtherInputs) {
    // The hits tell which state the reload took: 1 is the prepared state's load alone, 2 adds a
    // load for a fresh state because the prepared one no longer fits. The inputs string shows what
    // the state in use was set up with.
    struct Case {
        const char* change;
        std::function<void(World&)> apply;
        std::uint64_t hits;
        const char* inputs;
    };
    // Inputs are compared by value, so setting the default display again keeps the prepared state.
    // The client version counts as an input even though this bootstrap text never asks for it; a
    // session cvar doesn't.
    const Case cases[] = {
        {"nothing", [](World&) {}, 1, "false retail 1920"},
        {"the same display again", [](World& world) { world.set_display_metrics(DisplaySettings{}); }, 1,
         "false retail 1920"},
        {"the display", [](World& world) { world.set_display_metrics(DisplaySettings{1024, 768, 1.0f}); }, 2,
         "false retail 1024"},
        {"the Blizzard UI", [](World& world) { world.set_blizzard_ui(true); }, 2, "true retail 1920"},
        {"the game", [](World& world) { world.set_game_type(GameType::Forever); }, 2, "false forever 1920"},
        {"a store a bootstrap reads", [](World& world) { world.set_client_version(std::string("11.2.0")); }, 2,
         "false retail 1920"},
        {"a store no bootstrap reads", [](World& world) { world.set_session_cvar_value("someCVar", "1"); }, 1,
         "false retail 1920"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // The added line copies the display's width into a global during set-up, so it shows what
        // the bootstrap saw then and not what the store holds later.
        World world(std::string(kBootstrap) + "SET_UP_WIDTH = select(4, __host_display())\n");
        world.prepare_next_vm();
        c.apply(world);
        world.hot_reload_vm(EngineWorldState{});
        EXPECT_EQ(world.chunk_cache().stats().hits, c.hits);
        EXPECT_EQ(evaluate(world.vm(), "tostring(__SKV_BLIZZARD_UI) .. ' ' .. __SKV_CLIENT_FLAVOR .. ' ' .. SET_UP_WIDTH"),
                  c.inputs);
        // A state thrown away leaves no line behind.
        EXPECT_EQ(world.take_printed_lines(), std::vector<std::string>{"set-up line"});
    }
}

TEST(World, DeferredFirstStateIsSetUpByTheFirstReloadAlone) {
    // With a deferred first state the constructor leaves a plain Lua state, without the
    // bootstrap's globals, until a reload. That plain state still counts as generation 1, so the
    // reload makes 2.
    World world(std::string(kBootstrap) + "SET_UP_WIDTH = select(4, __host_display())\n", std::nullopt,
                FirstVm::Deferred);
    EXPECT_FALSE(world.bootstrapped());
    // The steps that fill a set-up state leave the plain one be, and say nothing of it.
    world.set_display_metrics(DisplaySettings{1024, 768, 1.0f});
    world.set_documented_enums({});
    EXPECT_EQ(evaluate(world.vm(), "STUB_PASSES"), "nil");
    EXPECT_TRUE(world.take_pending_log_records().empty());
    EXPECT_EQ(world.chunk_cache().stats().misses, 0u);

    world.hot_reload_vm(EngineWorldState{});
    EXPECT_TRUE(world.bootstrapped());
    EXPECT_EQ(world.vm_generation(), 2u);
    // The display set while the state was still plain reached the set-up, and the stub pass ran
    // once, in the new state only.
    EXPECT_EQ(evaluate(world.vm(), "STUB_PASSES .. ' ' .. SET_UP_WIDTH"), "1 1024");
    EXPECT_EQ(world.take_printed_lines(), std::vector<std::string>{"set-up line"});
    EXPECT_EQ(world.chunk_cache().stats().misses, 1u);
}

TEST(World, ClosesCleanlyWhileTheNextStateIsSetUpOrTheOldOneClosed) {
    // Repeated, since a fault here depends on how the threads happen to meet.
    for (int round = 0; round < 20; ++round) {
        World world(kBootstrap);
        world.prepare_next_vm();
        // Even rounds destroy the World right after the order, when the next state may still be in
        // the making. Odd rounds go on to make the prepared state stale, order another, reload and
        // order once more, so that an old state may be closing as well. Nothing is checked: the
        // test passes by coming to its end.
        if (round % 2 == 0) continue;
        world.set_game_type(GameType::Forever);
        world.prepare_next_vm();
        world.hot_reload_vm(EngineWorldState{});
        world.prepare_next_vm();
    }
}

// A state set up ahead is keyed by the stores the bootstrap's own run reads.
// This runs the real bootstrap with every host function noted, so that a
// run that starts calling another one is caught here, to be checked against
// the stores of the key.
TEST(World, RealBootstrapRunCallsOnlyHostFunctionsOfKeyedStores) {
    // Wraps each host function so that a call notes its name. It must run before the bootstrap,
    // which could otherwise keep a reference to an unwrapped function. Assigning to a field that
    // exists is allowed while pairs() walks the table; adding one isn't.
    const std::string counting = R"(
do
  local called = {}
  for name, value in pairs(_G) do
    if type(name) == "string" and name:find("^__host_") and type(value) == "function" then
      _G[name] = function(...) called[name] = true return value(...) end
    end
  end
  __SKV_SET_UP_CALLS = called
end
)";
    // Runs at the end of the same chunk, so the list holds the calls of the bootstrap's run and
    // none made later. The raw write here and the raw read below pass by any metatable on the
    // globals table.
    const std::string listing = R"(
do
  local names = {}
  for name in pairs(__SKV_SET_UP_CALLS) do names[#names + 1] = name end
  table.sort(names)
  rawset(_G, "__SKV_SET_UP_CALL_LIST", table.concat(names, " "))
end
)";
    const std::set<std::string> keyed = {
        // Read only the stack: where the bootstrap's own calls came from,
        // the chunk names issecure looks at.
        "__host_caller_site", "__host_stack_sources",
        // Read only their arguments: the lines of the text they are given
        // or that the program carries, the functions to wrap.
        "__host_line_list", "__host_line_listed", "__host_carried_row", "__host_carried_surface_set",
        "__host_carried_surface_line", "__host_xpcall_passing_arguments", "__host_load_install_chunk",
        "__host_global_metatable_functions", "__host_error_past_global_handlers", "__host_engine_function",
        "__host_client_format", "__host_called_as_method",
        "__host_split_full_name",
        // Read only the state's own globals table.
        "__host_copy_globals", "__host_restore_globals", "__host_hold_functions", "__host_define_function",
        "__host_bare_client_namespaces",
        "__host_atlas_info",           "__host_binding_contexts",      "__host_chat_settings",
        "__host_global_colors",
        "__host_client_target",        "__host_client_version",        "__host_display",
        "__host_docs_authoritative",   "__host_player_bindings",       "__host_recorded_engine_value",
        "__host_recorded_enum",        "__host_recorded_graphics_apis", "__host_recorded_locales",
        "__host_short_file_labels",
    };
    World world(counting + std::string(bootstrap_source()) + listing);
    // The bootstrap runs once for each setting, since a branch taken for one may call functions
    // the other doesn't. If the list were absent, the text "nil" would be read as a name and
    // reported as unkeyed.
    for (bool blizzard_ui : {false, true}) {
        world.set_blizzard_ui(blizzard_ui);
        world.set_game_type(blizzard_ui ? GameType::Mainline : GameType::Forever);
        world.hot_reload_vm(EngineWorldState{});
        std::istringstream called(evaluate(world.vm(), "rawget(_G, '__SKV_SET_UP_CALL_LIST')"));
        std::vector<std::string> unkeyed;
        for (std::string name; called >> name;) {
            if (!keyed.contains(name)) unkeyed.push_back(name);
        }
        EXPECT_TRUE(unkeyed.empty()) << ::testing::PrintToString(unkeyed);
    }
}

TEST(WorldDeathTest, BrokenBootstrapStopsTheProgram) {
    // The statement runs in a child process, which must end with an error output that matches the
    // pattern.
    EXPECT_DEATH({ World world("error('boom')"); }, "SKV_Bootstrap.lua failed to execute: .*boom");
}

}  // namespace
}  // namespace skv::lua

namespace skv::lua {
namespace {

TEST(World, DisplayMetricsReachUIParentsCachedSize) {
    World world(std::string(kBootstrap) + "UIParent = {}\n");
    struct Case { std::uint32_t width, height; float scale; const char* expected; };
    // The height is 768 / scale and the width follows the screen's shape: at 0.64, 768 / 0.64 =
    // 1200 and 1200 * 2560 / 1440 = 2133.33. A scale of 0 is reckoned as 0.01 for the size, giving
    // 76800, though _scale still reads 0. A screen of 0 by 0 counts as square.
    for (const Case& c : {Case{1024, 768, 1.0f, "1024 768 1"}, Case{0, 0, 1.0f, "768 768 1"},
                          Case{1920, 1080, 0.0f, "136533.33 76800 0"}, Case{2560, 1440, 0.64f, "2133.3333 1200 0.64"}}) {
        world.set_display_metrics(DisplaySettings{c.width, c.height, c.scale});
        EXPECT_EQ(evaluate(world.vm(), "UIParent._width .. ' ' .. UIParent._height .. ' ' .. UIParent._scale"), c.expected);
        EXPECT_EQ(world.get_display_metrics().physical_width, c.width);
    }
}

TEST(World, ChatSettingsAndEditModeStoresKeepTheirFlags) {
    World world(kBootstrap);
    // No settings and empty settings are different answers: the first leaves the store marked as
    // not loaded, the second marks it loaded.
    world.set_chat_settings(std::nullopt);
    EXPECT_FALSE(world.stores().chat_settings.copy().loaded);
    world.set_chat_settings(ChatSettings{});
    EXPECT_TRUE(world.stores().chat_settings.copy().loaded);
    // State put in by the host isn't dirty, so there is nothing to take. Once the flag is set, the
    // first take answers the state and clears the flag, and the second finds nothing.
    world.set_edit_mode_state(EditModeState{});
    EXPECT_EQ(world.take_dirty_edit_mode_state(), std::nullopt);
    world.stores().edit_mode.write([](EditModeStore& store) { store.dirty = true; });
    EXPECT_TRUE(world.take_dirty_edit_mode_state());
    EXPECT_EQ(world.take_dirty_edit_mode_state(), std::nullopt);
}

}  // namespace
}  // namespace skv::lua
