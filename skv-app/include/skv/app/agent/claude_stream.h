#pragma once
// Claude Code's stream-json protocol: the events read from its output lines,
// the lines written to its input, its model list and the usage note.

#include <string>
#include <string_view>
#include <vector>

#include "skv/app/agent/agent_events.h"

namespace skv {

struct ClaudeModel {
    std::string value;
    std::string display_name;
    std::string description;
    std::string resolved_model;
    std::vector<std::string> supported_effort_levels;
    bool operator==(const ClaudeModel&) const = default;
};

// The events of one parsed output line of Claude Code.
std::vector<AgentEvent> decode_claude_line(const JsonValue& line);

// The text of a tool result's `content`.
std::string claude_content_text(const JsonValue* content);

// The message that stops a sign-in session that would bill an API key.
std::string claude_billing_stop_message(std::string_view api_key_source);

// Lines written to Claude Code's input (without the final "\n").
std::string claude_user_message_line(std::string_view text);
std::string claude_allow_line(std::string_view request_id, const JsonValue& updated_input);
std::string claude_deny_line(std::string_view request_id, std::string_view message);
std::string claude_refuse_control_line(std::string_view request_id, std::string_view subtype);
std::string claude_models_request_line();

// The models of the model probe's output, or none.
std::vector<ClaudeModel> parse_claude_models(std::string_view output);

// "12,345 in · 678 out · 9,000 cached · 4.2 s · ≈ $0.05"
std::string usage_note(const TurnUsage& usage);

}  // namespace skv
