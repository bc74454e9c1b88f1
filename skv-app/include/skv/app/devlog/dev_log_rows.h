#pragma once
// The dev log as the tools hand it to agents: rows with their marks, and
// the rule by which the dev log panel shows a row.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/app/devlog/devlog.h"
#include "skv/app/settings/settings_enums.h"
#include "skv/core/json_value.h"

namespace skv {

// The position of the first row at or after the mark (0 without one).
std::size_t dev_log_start_position(const DevLog& log, std::optional<std::uint64_t> mark);

// One dev-log row as the tools write it.
JsonValue dev_log_row_to_json(const DevLog& log, std::size_t position);
JsonArray collect_dev_log_rows_json(const DevLog& log, const std::vector<std::size_t>& positions);

// The positions from `from` up to `to` (excluded): (Blizzard's rows, the others).
std::pair<std::vector<std::size_t>, std::vector<std::size_t>> split_blizzard_rows(const DevLog& log, std::size_t from,
                                                                                   std::size_t to);

// Whether the dev log panel shows the row; `search` is already lower-cased.
bool dev_log_panel_row_visible(const DevLogEntry& entry, DevLogFilterMode mode, bool show_blizzard_log,
                               std::string_view search);

}  // namespace skv
