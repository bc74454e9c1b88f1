/*
 * Counts and names the failed tests of a run and puts the results of a rerun in place of the old
 * ones.
 */
#include "skv/app/report/test_run_state.h"

#include <algorithm>

namespace skv {

std::size_t failed_test_count(const TestRunState& run) {
    return static_cast<std::size_t>(
        std::count_if(run.results.begin(), run.results.end(), [](const TestResult& result) { return !result.passed; }));
}

// Derived from the failed count, so the two add up to the number of results.
std::size_t passed_test_count(const TestRunState& run) { return run.results.size() - failed_test_count(run); }

std::vector<std::string> failed_test_names(const TestRunState& run) {
    std::vector<std::string> names;
    for (const TestResult& result : run.results) {
        if (!result.passed) names.push_back(result.name);
    }
    return names;
}

// Matches by name and overwrites in place, so the order of the tests stays. A rerun result whose
// name isn't in the list is dropped.
void merge_rerun_results(std::vector<TestResult>& results, std::vector<TestResult> rerun) {
    for (TestResult& fresh : rerun) {
        const auto old = std::find_if(results.begin(), results.end(),
                                      [&](const TestResult& result) { return result.name == fresh.name; });
        if (old != results.end()) *old = std::move(fresh);
    }
}

}  // namespace skv
