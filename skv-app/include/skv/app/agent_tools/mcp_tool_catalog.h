#pragma once
// The 23 tools that `tools/list` offers, with their argument schemas and
// hints, and the row selections of the dev_log and profiler answers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/devlog/devlog.h"
#include "skv/app/agent_tools/tool_host.h"
#include "skv/core/json_value.h"
#include "skv/core/result.h"

namespace skv {

// The tool objects in catalog order, built afresh on every call.
JsonValue mcp_tool_catalog();

// Checks a call's optional arguments against the tool's input schema: a
// given value (other than null, which counts as left out) of another JSON
// type, or an integer below the schema's minimum, is refused as
// "`{name}` must be {what}, not {value}". The required arguments, the lists
// and open_file's line are the handlers' to refuse in their own words;
// enumerated texts too. Arguments the tool doesn't take are passed over.
Result<void, std::string> check_tool_arguments(std::string_view tool, const JsonValue& arguments);

// Whether the dev_log tool keeps the row for the flag and the kind
// ("all", "errors" or "warnings").
bool dev_log_row_matches(const DevLogEntry& entry, bool include_blizzard, std::string_view kind);

// The positions from start up to end (excluded) of the rows that match.
std::vector<std::size_t> matching_dev_log_rows(const DevLog& log, std::size_t start, std::size_t end,
                                               bool include_blizzard, std::string_view kind);

struct ProfilerAddonRow {
    std::string name;
    double cpu_ms = 0.0;
    double memory_kb = 0.0;
};

// Appends the Blizzard addons that are enabled and load without a problem, in map order.
void blizzard_addon_names(std::vector<std::string>& names, const std::vector<AddonEntryView>& entries);

// Pairs each name with its usage, leaving out Blizzard addons that used nothing.
std::vector<ProfilerAddonRow> addon_usage_rows(const std::vector<std::string>& names,
                                               const std::vector<std::pair<double, double>>& usage);

}  // namespace skv
