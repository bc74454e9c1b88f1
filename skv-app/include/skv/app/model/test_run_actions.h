#pragma once
// Running an addon's registered tests from the host: the CI road (a fresh
// load of the workspace, then the tests) and the run in the loaded world,
// each ending in a run report built from the results and the dev-log rows
// the run caused.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "skv/app/model/app.h"
#include "skv/app/report/run_report.h"

namespace skv {

// How a caller watches a run and stops it. An empty operation answers true.
struct TestProgress {
    // Between two steps of the CI run's load; false cancels the load.
    std::function<bool(App&)> on_load_step;
    // Once the CI run's load has ended, before its first test.
    std::function<void(App&)> on_loaded;
    // Before each test: its index from 0, the number chosen, its name; false
    // stops the run before that test.
    std::function<bool(std::uint64_t, std::uint64_t, const std::string&)> on_test;
    // After each test, with its result as the report will hold it.
    std::function<void(const TestResult&)> on_result;
};

// Reloads the workspace ("CI test run"), then runs the tests.
RunReport run_ci_tests(App& app, const std::optional<std::string>& filter, const TestProgress& progress);

// Runs the tests in the loaded world; the report takes the dev-log rows from
// `mark` on.
RunReport run_addon_tests(App& app, std::uint64_t mark, const std::optional<std::string>& filter,
                          const TestProgress& progress);

// The workspace addons among the addons the load left out, with the reason
// of each, in the report's order: a check of a workspace says nothing of an
// addon it never loaded.
std::vector<NotLoadingPair> workspace_addons_not_loaded(const App& app, const std::vector<NotLoadingPair>& not_loading);

// The report of the load in the world without running tests, as the
// headless check writes it: it succeeds when every workspace addon loaded
// and the load and its login raised no error outside Blizzard's code.
RunReport checked_load_report(App& app, std::uint64_t mark);

// The window's run: every registered test in the loaded world, kept as the
// App's test run. While a load runs it only asks that load to run the
// tests when it ends.
void run_tests_in_app(App& app);

// Runs again the tests that failed in the App's test run and merges their
// new results into it; nothing happens without a run or a failed test.
void rerun_failed_tests(App& app);

// "PASS: <name>" or "FAIL: <name> -> <message>" per result, then the
// suite's summary line.
void log_test_summary(App& app, const std::vector<TestResult>& results);

// The agent's run_tests tool in the window keeps its run for the Tests tab.
void record_agent_test_run(App& app, const RunReport& report, const std::optional<std::string>& filter);

}  // namespace skv
