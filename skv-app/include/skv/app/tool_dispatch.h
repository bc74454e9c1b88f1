#pragma once
// `tools/call`: names the tool, reads its arguments and runs its handler
// against the application, one call at a time. A handler's failure is a
// normal result marked as an error; only a missing or unknown tool name is a
// JSON-RPC error.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "skv/app/mcp_progress.h"
#include "skv/app/mcp_protocol.h"
#include "skv/app/tool_host.h"
#include "skv/core/json_value.h"

namespace skv {

// The tool names in catalog order.
std::span<const std::string_view> tool_names();

MethodOutcome call_mcp_tool(ToolHost& host, const JsonValue& params, ToolProgress& progress);

// Whether the tool changes the runtime's state (the Plan only mode's rule).
bool tool_changes_state(std::string_view tool, const JsonValue& arguments);

// Pumps the world, forgets the dev log's merges and answers the next row's
// mark, so that every line the tool's work logs is a row after it.
std::uint64_t take_dev_log_mark(ToolHost& host);

// The rows after the mark without Blizzard's (counted in a last element
// {"blizzard_ui_rows_left_out": n} when there are any), and the next mark.
std::pair<JsonArray, std::uint64_t> dev_log_rows_since(ToolHost& host, std::uint64_t mark);

// One dev-log row as the tools write it.
JsonValue dev_log_row_to_json(const DevLog& log, std::size_t position);

// The reload answer: load_errors, loaded_addons, lua_errors, mark, workspace_addon.
JsonObject reload_result_json(ToolHost& host, const JsonArray& rows, std::uint64_t next_mark);

// The chat channel of the arguments, upper case, or the refusal.
Result<std::string, std::string> parse_chat_channel(const JsonValue& arguments);

// Where a workspace-relative path leads: the canonical file inside the
// canonical workspace folder, or the refusal sentence. Compared by path
// components, so a sibling folder that shares the workspace's name as a
// prefix is outside.
struct WorkspaceFile {
    std::filesystem::path file;
    // Below the folder, with / between folders.
    std::string relative;
};
Result<WorkspaceFile, std::string> resolve_workspace_file(std::string_view workspace, std::string_view path);

}  // namespace skv
