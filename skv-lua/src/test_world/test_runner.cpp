#include "skv/lua/test_world/test_runner.h"

#include <lua5.1/lua.hpp>

#include <memory>

#include "skv/core/unicode_text.h"
#include "skv/lua/vm/addon_chunk_names.h"
#include "skv/lua/vm/host_args.h"
#include "skv/lua/vm/host_function.h"
#include "skv/lua/test_world/test_world.h"
#include "skv/lua/world/world.h"
#include "vm/lua_stack_values.h"

namespace skv::lua {

extern const std::string_view kTestRunnerSource;

namespace {

// A whole run of tests shares one watchdog: long enough for a large suite,
// short enough that a test stuck in a loop ends the run.
constexpr std::chrono::seconds kTestRunBudget{300};

TestResult read_result(lua_State* L, int table) {
    TestResult result;
    result.name = raw_text_field(L, table, "name").value_or("");
    result.file = raw_text_field(L, table, "file");
    lua_getfield(L, table, "ok");
    result.passed = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (auto message = raw_text_field(L, table, "err")) result.message = short_file_labels(*message);
    if (auto trace = raw_text_field(L, table, "trace")) result.traceback = short_file_labels(unicode::trim(*trace));
    return result;
}

// What the run's host functions reach. The run clears it when it ends, so a
// function that Lua code kept from the run raises instead of touching a
// world state or watcher that no longer exists.
struct HookScope {
    World* world = nullptr;
    TestWorldRun* run = nullptr;
    TestWatcher* watcher = nullptr;

    void close() {
        world = nullptr;
        run = nullptr;
        watcher = nullptr;
    }
};

constexpr const char* kClosedHook = "the test run that made this function has ended";

void push_test_world_function(lua_State* L, std::shared_ptr<HookScope> scope) {
    push_host_function(L, [scope](lua_State* L) -> HostResult {
        if (!scope->run) return unexpected(std::string(kClosedHook));
        auto op = string_arg(L, 1);
        if (!op) return unexpected(std::move(op).error());
        int arg_index = lua_gettop(L) >= 2 ? 2 : 0;
        auto done = switch_scenario(*scope->world, *op, arg_index, *scope->run);
        if (done) {
            lua_pushboolean(L, 1);
            lua_pushnil(L);
        } else {
            lua_pushboolean(L, 0);
            lua_pushlstring(L, done.error().data(), done.error().size());
        }
        return 2;
    });
}

void push_watch_function(lua_State* L, std::shared_ptr<HookScope> scope) {
    push_host_function(L, [scope](lua_State* L) -> HostResult {
        if (!scope->watcher) return unexpected(std::string(kClosedHook));
        auto done = integer_arg<std::int64_t>(L, 1);
        if (!done) return unexpected(std::move(done).error());
        auto total = integer_arg<std::int64_t>(L, 2);
        if (!total) return unexpected(std::move(total).error());
        auto name = string_arg(L, 3);
        if (!name) return unexpected(std::move(name).error());
        bool go_on = (*scope->watcher)(static_cast<std::uint64_t>(std::max<std::int64_t>(*done, 0)),
                                       static_cast<std::uint64_t>(std::max<std::int64_t>(*total, 0)), *name);
        lua_pushboolean(L, go_on ? 1 : 0);
        return 1;
    });
}

}  // namespace

std::vector<TestResult> run_test_chunk(World& world, const std::optional<std::vector<std::string>>& only,
                                       const std::optional<std::string>& filter, int watch_index) {
    lua_State* L = world.state();
    int top = lua_gettop(L);
    if (watch_index < 0) watch_index = top + watch_index + 1;
    if (!load_text_chunk(L, kTestRunnerSource, "=SKV_TestRunner")) {
        lua_settop(L, top);
        return {};
    }
    lua_getfield(L, LUA_REGISTRYINDEX, "skv_debug_lib");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    if (only) {
        lua_createtable(L, 0, static_cast<int>(only->size()));
        for (const std::string& name : *only) {
            lua_pushlstring(L, name.data(), name.size());
            lua_pushboolean(L, 1);
            lua_rawset(L, -3);
        }
    } else {
        lua_pushnil(L);
    }
    if (filter) lua_pushlstring(L, filter->data(), filter->size());
    else lua_pushnil(L);
    if (watch_index > 0) lua_pushvalue(L, watch_index);
    else lua_pushnil(L);

    std::vector<TestResult> results;
    ScriptDeadline deadline(world.vm(), kTestRunBudget);
    auto ran = protected_call(L, 4, 1);
    if (ran && lua_istable(L, -1)) {
        for_each_table_entry(L, -1, [&](int row) { results.push_back(read_result(L, row)); });
    }
    lua_settop(L, top);
    return results;
}

std::vector<TestResult> run_registered_tests(World& world, std::optional<TestWorldSetup> setup,
                                             const std::optional<std::vector<std::string>>& only,
                                             const std::optional<std::string>& filter, TestWatcher watcher) {
    std::optional<TestWorldRun> run;
    if (setup && setup->live_state) {
        run.emplace();
        run->live = setup->live_state;
        run->start = *setup->live_state;
        run->profiles_folder = setup->profiles_folder;
    }
    std::optional<std::string> needle = filter && !filter->empty() ? filter : std::nullopt;

    lua_State* L = world.state();
    int top = lua_gettop(L);
    auto scope = std::make_shared<HookScope>();
    scope->world = &world;
    scope->run = run ? &*run : nullptr;
    scope->watcher = watcher ? &watcher : nullptr;

    // Raw sets: the globals table's watcher must not run (or raise) here.
    if (run) {
        lua_pushliteral(L, "__SKV_TEST_WORLD");
        push_test_world_function(L, scope);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    int watch_index = 0;
    if (watcher) {
        push_watch_function(L, scope);
        watch_index = lua_gettop(L);
    }
    std::vector<TestResult> results = run_test_chunk(world, only, needle, watch_index);
    scope->close();
    lua_settop(L, top);
    lua_pushliteral(L, "__SKV_TEST_WORLD");
    lua_pushnil(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
    return results;
}

}  // namespace skv::lua
