#include "skv/lua/test_world/test_runner.h"

#include <lua5.1/lua.hpp>

#include <memory>

#include "skv/core/unicode_text.h"
#include "skv/lua/vm/addon_chunk_names.h"
#include "skv/lua/vm/host_args.h"
#include "skv/lua/vm/host_function.h"
#include "skv/lua/test_world/test_world.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/host_contract.h"
#include "vm/lua_stack_values.h"

namespace skv::lua {

extern const std::string_view kTestRunnerSource;

namespace {

TestResult read_result(lua_State* L, int table) {
    TestResult result;
    result.name = raw_shown_text_field(L, table, "name").value_or("");
    result.file = raw_shown_text_field(L, table, "file");
    lua_getfield(L, table, "ok");
    result.passed = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (auto message = raw_shown_text_field(L, table, "err")) result.message = short_file_labels(*message);
    // Every line and count reads a test without a message as passed.
    if (!result.passed && !result.message) result.message = "the test failed, and its error has no text";
    if (auto trace = raw_shown_text_field(L, table, "trace")) result.traceback = short_file_labels(unicode::trim(*trace));
    return result;
}

// What the run's host functions reach. The run clears it when it ends, so a
// function that Lua code kept from the run raises instead of touching a
// world state or watcher that no longer exists.
struct HookScope {
    World* world = nullptr;
    TestWorldRun* run = nullptr;

    void close() {
        world = nullptr;
        run = nullptr;
    }
};

constexpr const char* kClosedHook = "the test run that made this function has ended";

void push_test_world_function(lua_State* L, std::shared_ptr<HookScope> scope) {
    push_host_function(L, [scope](lua_State* L) -> HostResult {
        if (!scope->run) return unexpected(std::string(kClosedHook));
        auto op = string_arg(L, 1);
        if (!op) return unexpected(std::move(op).error());
        int arg_index = lua_gettop(L) >= 2 ? 2 : 0;
        auto done = switch_scenario(*scope->world, *op, L, arg_index, *scope->run);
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

}  // namespace

std::vector<TestResult> run_test_chunk(World& world, const std::optional<std::vector<std::string>>& only,
                                       const std::optional<std::string>& filter, const TestWatcher& watcher,
                                       std::chrono::milliseconds per_test_budget,
                                       const TestResultWatcher& result_watcher) {
    lua_State* L = world.state();
    const int top = lua_gettop(L);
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

    // Choosing the tests runs addon code too (a test's name may be any value).
    const bool prepared = [&] {
        ScriptDeadline deadline(world.vm());
        return protected_call(L, 3, 1).has_value();
    }();
    if (!prepared || !lua_istable(L, -1)) {
        lua_settop(L, top);
        return {};
    }
    const int runner = lua_gettop(L);
    std::vector<std::string> names;
    std::vector<std::optional<std::string>> files;
    lua_getfield(L, runner, "names");
    lua_getfield(L, runner, "files");
    for (int i = 1;; ++i) {
        lua_rawgeti(L, -2, i);
        std::optional<std::string> name = text_at(L, -1);
        lua_pop(L, 1);
        if (!name) break;
        names.push_back(std::move(*name));
        lua_rawgeti(L, -1, i);
        files.push_back(text_at(L, -1));
        lua_pop(L, 1);
    }
    lua_settop(L, runner);

    std::vector<TestResult> results;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (watcher && !watcher(i, names.size(), names[i])) break;
        lua_getfield(L, runner, "run");
        lua_pushinteger(L, static_cast<lua_Integer>(i + 1));
        // The limit holds over everything the test runs: the handlers that
        // its ticks and events run spend the test's time, not time of their own.
        auto ran = [&] {
            ScriptDeadline deadline(world.vm(), per_test_budget, HandlerLimit::WithinGuard);
            return protected_call(L, 1, 1);
        }();
        // A script the test ran that was stopped within a shorter limit (a
        // handler of an event that a host call fired) let the test run on:
        // that stuck script is the test's failure all the same.
        const std::optional<std::string>& overrun = world.vm().first_overrun();
        if (ran && lua_istable(L, -1) && !overrun) {
            results.push_back(read_result(L, lua_gettop(L)));
        } else {
            // The test was stopped midway (its watchdog, or a failure of the
            // runner itself): it fails with that error, and the run goes on.
            TestResult stopped;
            stopped.name = names[i];
            stopped.file = files[i];
            // A stopped test names the loop that ran too long, not where the
            // stop surfaced after the test's own handler caught it.
            stopped.message = short_file_labels(overrun ? *overrun
                                                : ran   ? std::string("the test runner gave no result for this test")
                                                        : ran.error().text());
            // And carries the stack it was stopped in, which its own
            // message handler, stopped too, couldn't take.
            const std::optional<std::string>& stack = world.vm().first_overrun_traceback();
            if (overrun && stack) stopped.traceback = short_file_labels(unicode::trim(*stack));
            results.push_back(std::move(stopped));
            lua_pushstring(L, bootstrap_global::kRunningTest);
            lua_pushnil(L);
            lua_rawset(L, LUA_GLOBALSINDEX);
        }
        lua_settop(L, runner);
        if (result_watcher) result_watcher(results.back());
    }
    lua_getfield(L, runner, "finish");
    {
        // Puts the simulated world back; only host code runs there.
        ScriptDeadline deadline(world.vm());
        (void)protected_call(L, 0, 0);
    }
    lua_settop(L, top);
    return results;
}

std::vector<TestResult> run_registered_tests(World& world, std::optional<TestWorldSetup> setup,
                                             const std::optional<std::vector<std::string>>& only,
                                             const std::optional<std::string>& filter, TestWatcher watcher,
                                             std::chrono::milliseconds per_test_budget,
                                             TestResultWatcher result_watcher) {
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

    // Raw sets: the globals table's watcher must not run (or raise) here.
    if (run) {
        lua_pushstring(L, bootstrap_global::kTestWorld);
        push_test_world_function(L, scope);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    std::vector<TestResult> results = run_test_chunk(world, only, needle, watcher, per_test_budget, result_watcher);
    scope->close();
    lua_settop(L, top);
    lua_pushstring(L, bootstrap_global::kTestWorld);
    lua_pushnil(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
    return results;
}

}  // namespace skv::lua
