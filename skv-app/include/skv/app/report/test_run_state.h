#pragma once
// The last test run in the window, as the Tests tab shows it: kept until
// the next run, never saved, and written by the tab's Run tests and
// Re-run failed and by the agent's run_tests tool.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "skv/app/report/run_report.h"

namespace skv {

struct TestRunState {
    // In run order.
    std::vector<TestResult> results;
    // UTC time of day when the run ended, with milliseconds.
    std::string finished_at;
    // The name filter of the run; only the agent's runs have one.
    std::optional<std::string> filter;
    // The world's reload counter when the run was made.
    std::uint64_t generation = 0;
    bool run_by_agent = false;
};

std::size_t failed_test_count(const TestRunState& run);
std::size_t passed_test_count(const TestRunState& run);
// The names of the failed results, in result order.
std::vector<std::string> failed_test_names(const TestRunState& run);

// Re-run results merged into the run: each replaces the old result of the
// same name in place; a name the run no longer holds is dropped.
void merge_rerun_results(std::vector<TestResult>& results, std::vector<TestResult> rerun);

}  // namespace skv
