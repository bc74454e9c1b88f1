#pragma once
// The Agent Client Protocol client: the table of agents Skarvel can drive,
// the protocol state of one session, the requests it sends and the decoding
// of the agent's lines into events and answers.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/agent/agent_events.h"

namespace skv {

struct AcpAgent {
    std::string_view id;
    std::string_view display_name;
    std::string_view short_name;
    std::vector<std::string_view> commands;
    std::vector<std::string_view> args;
    std::string_view docs_link;
    bool signs_in_in_terminal = true;
};

const std::vector<AcpAgent>& acp_agents();
const AcpAgent* find_acp_agent(std::string_view id);

enum class AcpRequestKind { Initialize, NewSession, LoadSession, Prompt, SetConfigOption };

struct AcpClient {
    std::string workspace;
    std::string preamble;
    std::optional<std::string> kept_session_id;
    std::optional<std::string> wanted_model;
    std::optional<std::string> wanted_effort;
    JsonValue mcp_servers;
    std::vector<std::string> queued_prompts;
    std::string agent_label;
    std::vector<std::uint64_t> ignored_ids;
    std::vector<ConfigOption> config_options;
    std::optional<std::string> session_id;
    std::map<std::string, JsonArray> permission_options;
    std::map<std::uint64_t, AcpRequestKind> pending;
    std::uint64_t next_id = 0;
    bool load_supported = false;
    bool loading = false;
    bool preamble_pending = true;
    bool configuring = false;
};

// One request line; numbers it and records it as pending.
std::string write_jsonrpc_request(AcpClient& client, AcpRequestKind kind, std::string_view method, JsonValue params);
std::string acp_initialize_request(AcpClient& client);
std::string send_session_new(AcpClient& client);
std::vector<std::string> send_session_prompt(AcpClient& client, std::string_view message);
std::optional<std::string> send_set_config_option(AcpClient& client, std::string_view config_id, std::string_view value);
std::vector<std::string> apply_config_and_flush(AcpClient& client);
void handle_acp_response(AcpClient& client, AcpRequestKind kind, const JsonValue& result, std::vector<AgentEvent>& events,
                         std::vector<std::string>& lines);
// Decodes one parsed line of the agent into events and the answer lines to write.
void decode_acp_line(AcpClient& client, const JsonValue& line, std::vector<AgentEvent>& events,
                     std::vector<std::string>& lines);
// Stopping a turn: drops queued prompts, ignores the pending prompt answers,
// and gives the `session/cancel` notification when the session is known.
std::optional<std::string> cancel_acp_turn(AcpClient& client);

std::string config_value_label(const std::vector<ConfigChoice>& choices, const std::optional<std::string>& current);
std::string acp_tool_name(const JsonValue& tool_call);
std::string acp_tool_output(const JsonValue& tool_call);
// The name and input a permission request is decided by.
std::pair<std::string, JsonValue> acp_permission_tool(const JsonValue& tool_call);
std::vector<ConfigOption> read_config_options(const JsonValue& options);

std::string write_acp_result(std::string_view request_id, JsonValue result);
std::string write_acp_error(std::string_view request_id, std::int64_t code, std::string_view message);
// The result of an "fs/read_text_file" request.
JsonValue acp_read_result(std::string_view text, std::optional<std::uint64_t> line, std::optional<std::uint64_t> limit);

}  // namespace skv
