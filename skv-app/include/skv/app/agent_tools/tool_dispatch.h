#pragma once
// `tools/call`: names the tool, reads its arguments and runs its handler
// against the application, one call at a time. A handler's failure is a
// normal result marked as an error; only a missing or unknown tool name is a
// JSON-RPC error.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "skv/app/devlog/dev_log_rows.h"
#include "skv/app/agent_tools/mcp_progress.h"
#include "skv/app/agent_tools/mcp_protocol.h"
#include "skv/app/agent_tools/tool_host.h"
#include "skv/core/json_value.h"

namespace skv {


MethodOutcome call_mcp_tool(ToolHost& host, const JsonValue& params, ToolProgress& progress);

// What a call's arguments are refused for before its tool runs: the input
// schema's types and minimums (`check_tool_arguments`), and for a tool that
// changes state the checks its handler makes before it changes anything.
// Without `against_world`, set_world's changes are checked for their form
// only, not against the world (which calls queued before may change).
Result<void, std::string> check_tool_call(ToolHost& host, std::string_view name, const JsonValue& args,
                                          bool against_world = true);

// The answer to a `tools/call` message of a tool that changes state (one an
// approval card asks about) whose arguments are refused, as `call_mcp_tool`
// would give it, and to one whose `arguments` are no object; nothing for any
// other message. The window asks before it raises an approval card, so that
// a call that can't run isn't approved first.
std::optional<JsonValue> refused_tool_call(ToolHost& host, const JsonValue& message, bool against_world);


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

// Why no picture of the game screen can be taken: in the window, the game
// screen isn't in view; headless, nothing is drawn.
std::string screenshot_unavailable_text(bool has_window);

}  // namespace skv
