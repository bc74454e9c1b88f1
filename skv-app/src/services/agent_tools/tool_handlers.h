#pragma once
// The handlers that the dispatcher runs, one per tool. Each reads and checks
// its arguments before it changes anything.

#include "skv/app/agent_tools/mcp_progress.h"
#include "skv/app/agent_tools/tool_host.h"
#include <string>
#include <string_view>

#include "skv/core/json_value.h"
#include "skv/core/result.h"

namespace skv::tools {

ToolOutcome run_tests(ToolHost& host, const JsonValue& args, ToolProgress& progress);
ToolOutcome reload(ToolHost& host, ToolProgress& progress);
ToolOutcome dev_log(ToolHost& host, const JsonValue& args);

// Lua, commands, events, chat, world and loads.
ToolOutcome run_lua(ToolHost& host, const JsonValue& args);
ToolOutcome slash_command(ToolHost& host, const JsonValue& args);
ToolOutcome fire_event(ToolHost& host, const JsonValue& args);
ToolOutcome receive_chat(ToolHost& host, const JsonValue& args);
ToolOutcome blizzard_ui(ToolHost& host, const JsonValue& args);
ToolOutcome set_world(ToolHost& host, const JsonValue& args);
ToolOutcome scenario(ToolHost& host, const JsonValue& args);
ToolOutcome set_loadout(ToolHost& host, const JsonValue& args);
ToolOutcome set_client_target(ToolHost& host, const JsonValue& args);
ToolOutcome receive_addon_message(ToolHost& host, const JsonValue& args);

// Reading tools.
ToolOutcome api_docs(ToolHost& host, const JsonValue& args);
ToolOutcome frame_info(ToolHost& host, const JsonValue& args);
ToolOutcome profiler(ToolHost& host, const JsonValue& args);
ToolOutcome conflicts(ToolHost& host, const JsonValue& args);
ToolOutcome comms(ToolHost& host, const JsonValue& args);
ToolOutcome saved_variables(ToolHost& host, const JsonValue& args);
ToolOutcome screenshot(ToolHost& host, const JsonValue& args);
ToolOutcome headless_check(ToolHost& host, const JsonValue& args);
ToolOutcome open_file(ToolHost& host, const JsonValue& args);
ToolOutcome unsaved_files(ToolHost& host, const JsonValue& args);

// The refusal each tool that changes state gives its arguments before it
// changes anything, found without running it: the window asks before it
// raises the call's approval card.
Result<void, std::string> check_state_tool_arguments(ToolHost& host, std::string_view name, const JsonValue& args,
                                                     bool against_world);

// The failure when no workspace addon is known.
std::string no_workspace_addon_text(const ToolHost& host);

}  // namespace skv::tools
