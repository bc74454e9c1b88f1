#pragma once
// The order of the CPU profiler's rows, shared by the profiler panel and the
// agents' profiler tool: by the chosen column, then by name.

#include <vector>

#include "skv/app/agent_tools/tool_host.h"
#include "skv/app/settings/settings_enums.h"

namespace skv {

// Milliseconds per call; 0 for a row without calls.
double average_call_ms(const CpuProfileRow& row);

// Stable: by the column (reversed when descending; floating-point values
// with -0.0 below 0.0 and any NaN above infinity; Avg counts a row without
// calls as 0), then by the name lower-cased, then by its bytes, both
// ascending whatever descending says.
std::vector<CpuProfileRow> sort_profiler_rows(std::vector<CpuProfileRow> rows, ProfilerColumn column, bool descending);

}  // namespace skv
