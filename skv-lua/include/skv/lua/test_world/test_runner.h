#pragma once
// Running the tests an addon registered with C_SKV.RegisterTest: the runner
// chunk (choice of tests, world reset before each, hooks, tracebacks) and
// the run around it, which lends the application's world state to Lua as
// __SKV_TEST_WORLD for exactly the length of the run.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "skv/core/world_state.h"

namespace skv::lua {

class World;

// One test that ran, as the runner chunk reports it.
struct TestResult {
    std::string name;
    std::optional<std::string> file;
    bool passed = false;
    std::optional<std::string> message;
    std::optional<std::string> traceback;
    bool operator==(const TestResult&) const = default;
};

// Each test runs under a watchdog of its own: long enough for any sane
// test, and a stuck one fails alone while the others keep their results.
// It covers everything the test runs, the handlers of its ticks and events
// included; a test that ran on past a script of its that a shorter limit
// stopped fails with that stop's message too.
inline constexpr std::chrono::milliseconds kPerTestBudget{30'000};

// Told before each test: tests started so far, tests in the run, the next
// test's name. Answering false stops the run before that test.
using TestWatcher = std::function<bool(std::uint64_t done, std::uint64_t total, const std::string& next)>;

// Told after each test, with its result, before the next test starts: a
// caller that writes each result as it comes keeps those of the tests that
// finished when the run is stopped from outside.
using TestResultWatcher = std::function<void(const TestResult& result)>;

// What a run may change: the application's live world state (borrowed for
// the run) and the folder of saved scenarios, when the run has one.
struct TestWorldSetup {
    EngineWorldState* live_state = nullptr;
    std::optional<std::filesystem::path> profiles_folder;
};

// Loads and calls the runner chunk ("=SKV_TestRunner") with the debug
// library, the name set of `only` and the filter, then runs each chosen
// test under a watchdog of its own, telling the watcher (when there is one)
// before each and the result watcher after each. A test stopped by its watchdog fails with the time-limit
// error, and the run goes on. An empty list when the chunk fails.
std::vector<TestResult> run_test_chunk(World& world, const std::optional<std::vector<std::string>>& only,
                                       const std::optional<std::string>& filter, const TestWatcher& watcher,
                                       std::chrono::milliseconds per_test_budget = kPerTestBudget,
                                       const TestResultWatcher& result_watcher = {});

// Runs the registered tests. With a setup, __SKV_TEST_WORLD changes the
// live state while the tests run and every test starts from the state the
// run began with; afterwards the global is nil and the host functions the
// run made raise a Lua error if Lua code kept and calls them. With an
// `only` list (even empty) exactly the listed tests run; otherwise an empty
// filter counts as none.
std::vector<TestResult> run_registered_tests(World& world, std::optional<TestWorldSetup> setup,
                                             const std::optional<std::vector<std::string>>& only,
                                             const std::optional<std::string>& filter, TestWatcher watcher = {},
                                             std::chrono::milliseconds per_test_budget = kPerTestBudget,
                                             TestResultWatcher result_watcher = {});

}  // namespace skv::lua
