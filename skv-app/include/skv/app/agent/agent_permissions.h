#pragma once
// What happens with each event of the running agent session, and every
// decision that follows from the panel's mode: which tools may run, which
// file changes go through, wait for the developer, or are refused.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/agent/agent.h"

namespace skv {

struct PermissionDecision {
    bool allow = false;
    std::string message;  // for a denial, addressed to the agent
};

// Acts on one event; `stop_requested` is whether Skarvel had asked the
// session to stop before this drain. Dev-log lines are added to `lines`.
void apply_agent_event(AgentState& state, const AgentEvent& event, bool stop_requested, std::vector<std::string>& lines);

struct ToolGateResult {
    enum class Kind { Run, Hold, Answer };
    Kind kind = Kind::Run;
    std::string answer;  // the whole JSON-RPC response for `Answer`
};

// Decides a tool-server request line that an agent child sent.
ToolGateResult gate_agent_tool_call(AgentState& state, std::uint64_t connection, std::string_view line);

// Notes how the agent on a tool-listener connection names itself when the
// line is its initialize request: clientInfo's title, else its name, as
// one line of at most 40 characters. Any other line changes nothing.
void note_tool_client(AgentState& state, std::uint64_t connection, std::string_view line);
// How the prompt's asker is named to the developer: a held tool call by the
// name its connection's agent gave itself, or none when it gave none; any
// other prompt by the session's agent, `session_name`.
std::optional<std::string> prompt_asker_name(const AgentState& state, const PermissionPrompt& prompt,
                                             std::string_view session_name);

// Takes back what waits for a tool-listener connection that has gone (every
// connection when none is given): its permission cards, the calls allowed
// but not yet run, and the answers not yet sent. Nobody is left to see what
// such a call would do.
void withdraw_tool_calls_of(AgentState& state, std::optional<std::uint64_t> connection);

// Carries out the developer's answer to a prompt taken out of the queue.
void resolve_permission_prompt(AgentState& state, PermissionPrompt prompt, bool allowed, std::vector<std::string>& lines);

// Writes the answer of a permission request to the agent's input.
void answer_permission_request(AgentState& state, std::string_view request_id, const JsonValue& input,
                               const PermissionDecision& decision);

// The response of a failed `tools/call`.
std::string tool_error_response(const JsonValue& id, std::string_view text);

}  // namespace skv
