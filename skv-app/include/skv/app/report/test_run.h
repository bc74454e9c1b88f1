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
    // Before each test: its index from 0, the number chosen, its name; false
    // stops the run before that test.
    std::function<bool(std::uint64_t, std::uint64_t, const std::string&)> on_test;
};

// Reloads the workspace ("CI test run"), then runs the tests.
RunReport run_ci_tests(App& app, const std::optional<std::string>& filter, const TestProgress& progress);

// Runs the tests in the loaded world; the report takes the dev-log rows from
// `mark` on.
RunReport run_addon_tests(App& app, std::uint64_t mark, const std::optional<std::string>& filter,
                          const TestProgress& progress);

}  // namespace skv
