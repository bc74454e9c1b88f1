/*
 * Models each kind of agent message as a plain struct and closes the set in one std::variant, so
 * the handler chooses its action by the alternative held. Events refer to one another only through
 * strings: a tool's start, input and result each carry an id, and requests carry the request_id
 * that their answer needs.
 */
#pragma once
// What an agent said, in the form both agent protocols hand it over: the
// session's event handler acts on these one by one, in order.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "skv/app/agent/agent_chat.h"
#include "skv/app/agent/agent_runtime_texts.h"
#include "skv/core/json_value.h"

namespace skv {

struct ConfigOption {
    std::string id;
    std::string name;
    std::string category;
    // Nothing in this type ties the value to an entry of choices, so a lookup can find no match.
    std::string current_value;
    std::vector<ConfigChoice> choices;
    bool operator==(const ConfigOption&) const = default;
};

namespace agent_event {
// claude_billing_stop_message takes the key source for its text.
struct SessionStarted { std::string session_id, model, api_key_source; };
struct TextDelta { std::string text; };
struct ToolStarted { std::string id, name; };
struct ToolInput { std::string id, name; JsonValue input; };
struct ToolResult { std::string id, output; bool is_error = false; };
struct TurnEnded { std::string text; bool is_error = false; };
struct Usage { TurnUsage usage; };
// The input travels along because answer_permission_request needs it besides the id.
struct PermissionRequest { std::string request_id, tool_name; JsonValue input; };
struct ControlRequest { std::string request_id, subtype; };
struct ReadTextFile {
    std::string request_id, path;
    std::optional<std::uint64_t> line, limit;
};
struct WriteTextFile { std::string request_id, path, content; };
struct Stopped { std::string message; };
struct ConfigOptions { std::vector<ConfigOption> options; };
struct Notice { std::string text; };
struct Exited {
    // Empty means no exit code is known, which differs from 0.
    std::optional<std::int32_t> exit_code;
    std::string error_output;
};
}  // namespace agent_event

using AgentEvent =
    std::variant<agent_event::SessionStarted, agent_event::TextDelta, agent_event::ToolStarted, agent_event::ToolInput,
                 agent_event::ToolResult, agent_event::TurnEnded, agent_event::Usage, agent_event::PermissionRequest,
                 agent_event::ControlRequest, agent_event::ReadTextFile, agent_event::WriteTextFile,
                 agent_event::Stopped, agent_event::ConfigOptions, agent_event::Notice, agent_event::Exited>;

}  // namespace skv
