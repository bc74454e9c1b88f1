#pragma once
// The order of the CPU profiler's rows, shared by the profiler panel and the
// agents' profiler tool: by the chosen column, then by name.

#include <cstdint>
#include <string>
#include <vector>

#include "skv/app/settings/settings_enums.h"

namespace skv {

// One handler's row of the CPU profile.
struct CpuProfileRow {
    std::string name;
    std::uint64_t calls = 0;
    double total_ms = 0.0;
    double peak_ms = 0.0;
    double mem_delta_kb = 0.0;
};

// Milliseconds per call; 0 for a row without calls.
double average_call_ms(const CpuProfileRow& row);

// Stable: by the column (reversed when descending; floating-point values
// with -0.0 below 0.0 and any NaN above infinity; Avg counts a row without
// calls as 0), then by the name lower-cased, then by its bytes, both
// ascending whatever descending says.
std::vector<CpuProfileRow> sort_profiler_rows(std::vector<CpuProfileRow> rows, ProfilerColumn column, bool descending);

}  // namespace skv
