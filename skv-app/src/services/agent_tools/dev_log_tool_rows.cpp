/*
 * Brackets a tool's work in the dev log: one call takes a mark, the other returns the rows since
 * it as JSON, plus a new mark to go on from.
 */
#include "skv/app/agent_tools/dev_log_tool_rows.h"

namespace skv {

std::uint64_t take_dev_log_mark(ToolHost& host) {
    host.pump_vm();
    DevLog& log = host.dev_log();
    forget_dev_log_merges(log);
    return dev_log_mark(log);
}

std::pair<JsonArray, std::uint64_t> dev_log_rows_since(ToolHost& host, std::uint64_t mark) {
    host.pump_vm();
    const DevLog& log = host.dev_log();
    const auto [blizzard, others] = split_blizzard_rows(log, dev_log_start_position(log, mark), log.entries.size());
    JsonArray rows = collect_dev_log_rows_json(log, others);
    // Blizzard's rows are left out, so one last row gives their count when there are any.
    if (!blizzard.empty()) {
        JsonObject left_out;
        left_out.set("blizzard_ui_rows_left_out", static_cast<std::uint64_t>(blizzard.size()));
        rows.emplace_back(std::move(left_out));
    }
    return {std::move(rows), dev_log_mark(log)};
}

}  // namespace skv
