#pragma once
// The dev log rows that a state-changing tool's work logged: a mark taken
// before the work, and the rows after it.

#include <cstdint>
#include <utility>

#include "skv/app/agent_tools/tool_host.h"
#include "skv/app/devlog/dev_log_rows.h"
#include "skv/core/json_value.h"

namespace skv {

// Pumps the world, forgets the dev log's merges and answers the next row's
// mark, so that every line the tool's work logs is a row after it.
std::uint64_t take_dev_log_mark(ToolHost& host);

// The rows after the mark without Blizzard's (counted in a last element
// {"blizzard_ui_rows_left_out": n} when there are any), and the next mark.
std::pair<JsonArray, std::uint64_t> dev_log_rows_since(ToolHost& host, std::uint64_t mark);

}  // namespace skv
