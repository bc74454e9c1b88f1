#pragma once
// What the Tests side tab says under its buttons, decided without drawing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/report/test_run_state.h"

namespace skv {

// The summary row's three pieces, for a run.
struct TestsSummary {
    std::string passed;
    std::string failed;
    std::string at;
};
TestsSummary tests_summary(const TestRunState& run);

// The faint lines between the summary and the rows, in order: who ran it,
// its filter, that it is from an earlier load, that there were no tests.
// Without a run, the hint about what the tab runs. `generation` is the
// world's reload counter now (none without a world); `agent` the coding
// agent's name as the window shows it.
std::vector<std::string> tests_tab_notes(const std::optional<TestRunState>& run, std::optional<std::uint64_t> generation,
                                         std::string_view agent);

}  // namespace skv
