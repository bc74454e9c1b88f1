#include "skv/app/agent/acp.h"

#include <algorithm>

#include "agent/agent_json.h"
#include "skv/app/common/app_version.h"
#include "skv/app/agent/skv_tools.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/ascii_text.h"

namespace skv {

using agent_json::at;
using agent_json::count_at;
using agent_json::is_text_at;
using agent_json::object;
using agent_json::text_at;

const std::vector<AcpAgent>& acp_agents() {
    static const std::vector<AcpAgent> agents = {
        {"antigravity", "Antigravity CLI", "Antigravity", {"agy"}, {"acp"}, "https://antigravity.google/docs", true},
        {"gemini", "Gemini CLI", "Gemini", {"gemini"}, {"--acp"}, "https://github.com/google-gemini/gemini-cli", true},
        {"copilot", "GitHub Copilot CLI", "Copilot", {"copilot"}, {"--acp"}, "https://github.com/github/copilot-cli", true},
        {"codex", "Codex", "Codex", {"codex-acp"}, {}, "https://github.com/zed-industries/codex-acp", false},
        {"opencode", "OpenCode", "OpenCode", {"opencode"}, {"acp"}, "https://opencode.ai/docs", true},
        {"cursor", "Cursor", "Cursor", {"cursor-agent"}, {"acp"}, "https://docs.cursor.com/en/cli/overview", true},
        {"goose", "goose", "goose", {"goose"}, {"acp"}, "https://block.github.io/goose/docs", true},
        {"qwen", "Qwen Code", "Qwen", {"qwen"}, {"--acp"}, "https://github.com/QwenLM/qwen-code", true},
        {"cline", "Cline", "Cline", {"cline"}, {"--acp"}, "https://docs.cline.bot", true},
    };
    return agents;
}

const AcpAgent* find_acp_agent(std::string_view id) {
    for (const AcpAgent& agent : acp_agents())
        if (agent.id == id) return &agent;
    return nullptr;
}

namespace {

// "mcp__skv__<tool>" when the call names one of Skarvel's own tools.
std::optional<std::string> own_tool_name(const JsonValue& tool_call) {
    std::string joined;
    for (const char* key : {"/name", "/title"}) {
        if (const JsonValue* part = at(tool_call, key); part && part->is_string()) {
            if (!joined.empty()) joined.push_back(' ');
            joined += part->as_string();
        }
    }
    joined = ascii::lowered(joined);
    if (joined.find("skv") == std::string::npos) return std::nullopt;
    for (const std::string_view name : tool_names())
        if (joined.find(name) != std::string::npos) return "mcp__skv__" + std::string(name);
    return std::nullopt;
}

JsonValue id_value(std::string_view request_id) {
    auto parsed = parse_json_text(request_id);
    return parsed ? std::move(*parsed) : JsonValue(request_id);
}

void read_options_into(AcpClient& client, const JsonValue& holder, std::vector<AgentEvent>& events) {
    const JsonValue* options = at(holder, "/configOptions");
    if (!options || !options->is_array()) return;
    client.config_options = read_config_options(*options);
    events.push_back(agent_event::ConfigOptions{client.config_options});
}

std::string turn_end_text(const std::string& reason, bool& is_error) {
    is_error = true;
    if (reason == "end_turn" || reason == "cancelled") {
        is_error = false;
        return {};
    }
    if (reason == "refusal") return "The agent refused to go on.";
    if (reason == "max_tokens") return "The agent's reply reached its token limit.";
    if (reason == "max_turn_requests") return "The agent reached its limit of requests for one turn.";
    return "The agent stopped: " + reason + ".";
}

}  // namespace

std::string write_jsonrpc_request(AcpClient& client, AcpRequestKind kind, std::string_view method, JsonValue params) {
    const std::uint64_t id = client.next_id++;
    client.pending[id] = kind;
    return agent_json::compact(
        object({{"id", id}, {"jsonrpc", "2.0"}, {"method", JsonValue(method)}, {"params", std::move(params)}}));
}

std::string acp_initialize_request(AcpClient& client) {
    JsonObject params = object({
        {"clientCapabilities",
         object({{"fs", object({{"readTextFile", true}, {"writeTextFile", true}})}, {"terminal", false}})},
        {"clientInfo", object({{"name", "skv"}, {"title", "Skarvel"}, {"version", JsonValue(kSkvVersion)}})},
        {"protocolVersion", 1},
    });
    return write_jsonrpc_request(client, AcpRequestKind::Initialize, "initialize", std::move(params));
}

std::string send_session_new(AcpClient& client) {
    if (client.kept_session_id && client.load_supported) {
        client.loading = true;
        client.preamble_pending = false;
        return write_jsonrpc_request(client, AcpRequestKind::LoadSession, "session/load",
                                     object({{"cwd", JsonValue(client.workspace)},
                                             {"mcpServers", client.mcp_servers},
                                             {"sessionId", JsonValue(*client.kept_session_id)}}));
    }
    client.preamble_pending = true;
    return write_jsonrpc_request(client, AcpRequestKind::NewSession, "session/new",
                                 object({{"cwd", JsonValue(client.workspace)}, {"mcpServers", client.mcp_servers}}));
}

std::vector<std::string> send_session_prompt(AcpClient& client, std::string_view message) {
    if (!client.session_id || client.loading || client.configuring) {
        client.queued_prompts.emplace_back(message);
        return {};
    }
    const bool with_preamble = client.preamble_pending;
    client.preamble_pending = false;
    JsonArray prompt;
    if (with_preamble && !client.preamble.empty())
        prompt.push_back(object({{"text", JsonValue("<skv>\n" + client.preamble + "\n</skv>")}, {"type", "text"}}));
    prompt.push_back(object({{"text", JsonValue(message)}, {"type", "text"}}));
    return {write_jsonrpc_request(client, AcpRequestKind::Prompt, "session/prompt",
                                  object({{"prompt", std::move(prompt)}, {"sessionId", JsonValue(*client.session_id)}}))};
}

std::optional<std::string> send_set_config_option(AcpClient& client, std::string_view config_id, std::string_view value) {
    if (!client.session_id) return std::nullopt;
    return write_jsonrpc_request(client, AcpRequestKind::SetConfigOption, "session/set_config_option",
                                 object({{"configId", JsonValue(config_id)},
                                         {"sessionId", JsonValue(*client.session_id)},
                                         {"value", JsonValue(value)}}));
}

std::vector<std::string> apply_config_and_flush(AcpClient& client) {
    std::vector<std::string> lines;
    if (client.configuring) {
        bool sent = false;
        auto try_apply = [&](std::optional<std::string>& wanted, std::string_view category) {
            std::optional<std::string> value = std::move(wanted);
            wanted.reset();
            if (!value || sent) return;
            for (const ConfigOption& option : client.config_options) {
                if (option.category != category || option.current_value == *value) continue;
                const bool offered = std::any_of(option.choices.begin(), option.choices.end(),
                                                 [&](const ConfigChoice& choice) { return choice.value == *value; });
                if (!offered) continue;
                if (auto line = send_set_config_option(client, option.id, *value)) {
                    lines.push_back(std::move(*line));
                    sent = true;
                }
                return;
            }
        };
        try_apply(client.wanted_model, "model");
        if (!sent) try_apply(client.wanted_effort, "thought_level");
        if (!sent) client.configuring = false;
    }
    if (!client.configuring) {
        std::vector<std::string> queued = std::move(client.queued_prompts);
        client.queued_prompts.clear();
        for (const std::string& message : queued)
            for (std::string& line : send_session_prompt(client, message)) lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<ConfigOption> read_config_options(const JsonValue& options) {
    std::vector<ConfigOption> out;
    if (!options.is_array()) return out;
    for (const JsonValue& element : options.as_array()) {
        const JsonValue* type = at(element, "/type");
        if (type && type->is_string() && type->as_string() != "select") continue;
        ConfigOption option;
        option.id = text_at(element, "/id");
        if (option.id.empty()) continue;
        option.name = text_at(element, "/name");
        option.category = text_at(element, "/category");
        option.current_value = text_at(element, "/currentValue");
        auto add_choice = [&](const JsonValue& choice) {
            ConfigChoice entry{text_at(choice, "/value"), text_at(choice, "/name"), text_at(choice, "/description")};
            if (!entry.value.empty()) option.choices.push_back(std::move(entry));
        };
        if (const JsonValue* choices = at(element, "/options"); choices && choices->is_array()) {
            for (const JsonValue& choice : choices->as_array()) {
                const JsonValue* group = at(choice, "/options");
                if (group && group->is_array())
                    for (const JsonValue& inner : group->as_array()) add_choice(inner);
                else
                    add_choice(choice);
            }
        }
        out.push_back(std::move(option));
    }
    return out;
}

void handle_acp_response(AcpClient& client, AcpRequestKind kind, const JsonValue& result, std::vector<AgentEvent>& events,
                         std::vector<std::string>& lines) {
    auto open_session = [&] {
        read_options_into(client, result, events);
        events.push_back(agent_event::SessionStarted{client.session_id.value_or(""), client.agent_label, ""});
        client.configuring = true;
        for (std::string& line : apply_config_and_flush(client)) lines.push_back(std::move(line));
    };
    switch (kind) {
    case AcpRequestKind::Initialize: {
        const JsonValue* load = at(result, "/agentCapabilities/loadSession");
        client.load_supported = load && load->is_bool() && load->as_bool();
        std::string name;
        if (const JsonValue* title = at(result, "/agentInfo/title"))
            name = title->is_string() ? title->as_string() : "";
        else
            name = text_at(result, "/agentInfo/name");
        const std::string version = text_at(result, "/agentInfo/version");
        client.agent_label = name;
        if (!version.empty()) client.agent_label += (client.agent_label.empty() ? "" : " ") + version;
        lines.push_back(send_session_new(client));
        break;
    }
    case AcpRequestKind::NewSession: {
        const JsonValue* id = at(result, "/sessionId");
        client.session_id = id && id->is_string() ? std::optional(id->as_string()) : std::nullopt;
        open_session();
        break;
    }
    case AcpRequestKind::LoadSession:
        client.loading = false;
        client.session_id = client.kept_session_id;
        open_session();
        break;
    case AcpRequestKind::Prompt: {
        if (const JsonValue* usage = at(result, "/usage"); usage && usage->is_object()) {
            TurnUsage turn;
            turn.input_tokens = count_at(*usage, "/inputTokens").value_or(0);
            turn.output_tokens = count_at(*usage, "/outputTokens").value_or(0);
            turn.cache_read_tokens = count_at(*usage, "/cachedReadTokens").value_or(0);
            turn.cache_write_tokens = count_at(*usage, "/cachedWriteTokens").value_or(0);
            events.push_back(agent_event::Usage{turn});
        }
        bool is_error = false;
        std::string text = turn_end_text(text_at(result, "/stopReason", "end_turn"), is_error);
        events.push_back(agent_event::TurnEnded{std::move(text), is_error});
        break;
    }
    case AcpRequestKind::SetConfigOption:
        read_options_into(client, result, events);
        for (std::string& line : apply_config_and_flush(client)) lines.push_back(std::move(line));
        break;
    }
}

namespace {

void handle_acp_error(AcpClient& client, AcpRequestKind kind, const JsonValue& error, std::vector<AgentEvent>& events,
                      std::vector<std::string>& lines) {
    const std::string message = text_at(error, "/message", "no message");
    const JsonValue* code = at(error, "/code");
    const bool sign_in = code && code->kind() == JsonValue::Kind::Signed && code->as_signed() == -32000;
    switch (kind) {
    case AcpRequestKind::LoadSession:
        client.loading = false;
        client.kept_session_id.reset();
        lines.push_back(send_session_new(client));
        return;
    case AcpRequestKind::SetConfigOption:
        events.push_back(agent_event::Notice{"The agent didn't change that setting: " + message});
        events.push_back(agent_event::ConfigOptions{client.config_options});
        for (std::string& line : apply_config_and_flush(client)) lines.push_back(std::move(line));
        return;
    default: break;
    }
    if (sign_in) {
        if (kind != AcpRequestKind::Prompt) client.queued_prompts.clear();
        events.push_back(agent_event::TurnEnded{
            "The agent needs you to sign in first (" + message + "). Sign in in its own terminal, then send again.", true});
        return;
    }
    if (kind == AcpRequestKind::Initialize) {
        client.queued_prompts.clear();
        events.push_back(agent_event::TurnEnded{"The agent didn't start a connection: " + message, true});
    } else if (kind == AcpRequestKind::NewSession) {
        client.queued_prompts.clear();
        events.push_back(agent_event::TurnEnded{"The agent didn't open a session: " + message, true});
    } else {
        events.push_back(agent_event::TurnEnded{message, true});
    }
}

void decode_session_update(AcpClient& client, const JsonValue& line, std::vector<AgentEvent>& events) {
    const JsonValue* update = at(line, "/params/update");
    if (!update) return;
    const std::string kind = text_at(*update, "/sessionUpdate");
    if (kind == "config_option_update") {
        read_options_into(client, *update, events);
        return;
    }
    if (client.loading) return;
    if (kind == "tool_call" || kind == "tool_call_update") {
        const std::string id = text_at(*update, "/toolCallId");
        const std::string name = acp_tool_name(*update);
        if (kind == "tool_call") events.push_back(agent_event::ToolStarted{id, name});
        if (const JsonValue* input = at(*update, "/rawInput"); input && !input->is_null())
            events.push_back(agent_event::ToolInput{id, name, *input});
        const std::string status = text_at(*update, "/status");
        if (status == "completed" || status == "failed")
            events.push_back(agent_event::ToolResult{id, acp_tool_output(*update), status == "failed"});
    } else if (kind == "agent_message_chunk") {
        if (is_text_at(*update, "/content/type", "text"))
            events.push_back(agent_event::TextDelta{text_at(*update, "/content/text")});
    }
}

}  // namespace

void decode_acp_line(AcpClient& client, const JsonValue& line, std::vector<AgentEvent>& events,
                     std::vector<std::string>& lines) {
    const JsonValue* method = at(line, "/method");
    if (method && method->is_string()) {
        const std::string& name = method->as_string();
        const JsonValue* id = at(line, "/id");
        if (!id) {
            if (name == "session/update") decode_session_update(client, line, events);
            return;
        }
        const std::string request_id = agent_json::compact(*id);
        if (name == "fs/read_text_file") {
            events.push_back(agent_event::ReadTextFile{request_id, text_at(line, "/params/path"),
                                                       count_at(line, "/params/line"), count_at(line, "/params/limit")});
        } else if (name == "fs/write_text_file") {
            events.push_back(
                agent_event::WriteTextFile{request_id, text_at(line, "/params/path"), text_at(line, "/params/content")});
        } else if (name == "session/request_permission") {
            const JsonValue* options = at(line, "/params/options");
            client.permission_options[request_id] = options && options->is_array() ? options->as_array() : JsonArray{};
            const JsonValue* tool_call = at(line, "/params/toolCall");
            auto [tool_name, input] = acp_permission_tool(tool_call ? *tool_call : JsonValue());
            events.push_back(agent_event::PermissionRequest{request_id, std::move(tool_name), std::move(input)});
        } else {
            lines.push_back(write_acp_error(request_id, -32601, "SKV doesn't offer " + name + "."));
        }
        return;
    }
    const JsonValue* id = at(line, "/id");
    if (!id || id->kind() != JsonValue::Kind::Unsigned) return;
    const auto pending = client.pending.find(id->as_unsigned());
    if (pending == client.pending.end()) return;
    const AcpRequestKind kind = pending->second;
    client.pending.erase(pending);
    if (auto ignored = std::find(client.ignored_ids.begin(), client.ignored_ids.end(), id->as_unsigned());
        ignored != client.ignored_ids.end()) {
        client.ignored_ids.erase(ignored);
        return;
    }
    if (const JsonValue* error = at(line, "/error")) {
        handle_acp_error(client, kind, *error, events, lines);
        return;
    }
    const JsonValue* result = at(line, "/result");
    handle_acp_response(client, kind, result ? *result : JsonValue(), events, lines);
}

std::optional<std::string> cancel_acp_turn(AcpClient& client) {
    client.queued_prompts.clear();
    for (const auto& [id, kind] : client.pending)
        if (kind == AcpRequestKind::Prompt &&
            std::find(client.ignored_ids.begin(), client.ignored_ids.end(), id) == client.ignored_ids.end())
            client.ignored_ids.push_back(id);
    if (!client.session_id) return std::nullopt;
    return agent_json::compact(object({{"jsonrpc", "2.0"},
                                       {"method", "session/cancel"},
                                       {"params", object({{"sessionId", JsonValue(*client.session_id)}})}}));
}

std::string config_value_label(const std::vector<ConfigChoice>& choices, const std::optional<std::string>& current) {
    if (!current) return "Default";
    for (const ConfigChoice& choice : choices)
        if (choice.value == *current) return choice.name.empty() ? *current : choice.name;
    return *current;
}

std::string acp_tool_name(const JsonValue& tool_call) {
    if (auto own = own_tool_name(tool_call)) return *own;
    if (std::string title = text_at(tool_call, "/title"); !title.empty()) return title;
    if (std::string name = text_at(tool_call, "/name"); !name.empty()) return name;
    return "tool";
}

std::string acp_tool_output(const JsonValue& tool_call) {
    std::vector<std::string> pieces;
    if (const JsonValue* content = at(tool_call, "/content"); content && content->is_array()) {
        for (const JsonValue& element : content->as_array()) {
            const JsonValue* type = at(element, "/type");
            if (!type || !type->is_string()) continue;
            std::string piece;
            if (type->as_string() == "diff") {
                const JsonValue* path = at(element, "/path");
                piece = path && path->is_string() ? "Changed " + path->as_string() : "Changed a file";
            } else if (type->as_string() == "content") {
                const JsonValue* inner = at(element, "/content/type");
                if (!inner || !inner->is_string()) continue;
                piece = inner->as_string() == "text" ? text_at(element, "/content/text") : "[" + inner->as_string() + "]";
            } else {
                piece = "[" + type->as_string() + "]";
            }
            if (!piece.empty()) pieces.push_back(std::move(piece));
        }
    }
    if (!pieces.empty()) {
        std::string out;
        for (std::size_t i = 0; i < pieces.size(); ++i) out += (i ? "\n" : "") + pieces[i];
        return out;
    }
    const JsonValue* raw = at(tool_call, "/rawOutput");
    if (!raw || raw->is_null()) return {};
    if (raw->is_string()) return raw->as_string();
    return agent_json::pretty(*raw);
}

std::pair<std::string, JsonValue> acp_permission_tool(const JsonValue& tool_call) {
    const std::string kind = text_at(tool_call, "/kind", "other");
    // A call that edits, moves, deletes, runs a command, fetches or switches
    // modes is decided by that kind alone: words such as "skv reload" in its
    // title must never turn it into one of Skarvel's own tools, which pass.
    static const std::string_view decided_by_kind[] = {"edit", "move", "delete", "execute", "fetch", "switch_mode"};
    const bool by_kind = std::find(std::begin(decided_by_kind), std::end(decided_by_kind), kind) != std::end(decided_by_kind);
    if (!by_kind)
        if (auto own = own_tool_name(tool_call)) return {*own, JsonValue()};
    if (kind == "edit") {
        const JsonValue* path = at(tool_call, "/locations/0/path");
        if (!path)
            if (const JsonValue* content = at(tool_call, "/content"); content && content->is_array())
                for (const JsonValue& element : content->as_array())
                    if (is_text_at(element, "/type", "diff")) {
                        path = at(element, "/path");
                        break;
                    }
        for (const char* key : {"/rawInput/file_path", "/rawInput/path", "/rawInput/filePath", "/rawInput/absolute_path"})
            if (!path) path = at(tool_call, key);
        if (path && path->is_string()) return {"Edit", object({{"file_path", *path}})};
        return {"Edit", JsonValue()};
    }
    static const std::pair<std::string_view, std::string_view> names[] = {
        {"read", "Read"},
        {"search", "Search"},
        {"think", "Think"},
        {"move", "moving files"},
        {"delete", "deleting files"},
        {"execute", "running commands"},
        {"fetch", "fetching from the web"},
        {"switch_mode", "switching the agent's mode"},
    };
    for (const auto& [key, name] : names)
        if (kind == key) return {std::string(name), JsonValue()};
    return {"\"" + acp_tool_name(tool_call) + "\"", JsonValue()};
}

std::string write_acp_result(std::string_view request_id, JsonValue result) {
    return agent_json::compact(object({{"id", id_value(request_id)}, {"jsonrpc", "2.0"}, {"result", std::move(result)}}));
}

std::string write_acp_error(std::string_view request_id, std::int64_t code, std::string_view message) {
    return agent_json::compact(object({{"error", object({{"code", code}, {"message", JsonValue(message)}})},
                                       {"id", id_value(request_id)},
                                       {"jsonrpc", "2.0"}}));
}

JsonValue acp_read_result(std::string_view text, std::optional<std::uint64_t> line, std::optional<std::uint64_t> limit) {
    if (!line && !limit) return object({{"content", JsonValue(text)}});
    const std::uint64_t first = line.value_or(0) == 0 ? 1 : *line;
    std::string out;
    std::uint64_t number = 1;
    std::uint64_t taken = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (number >= first) {
            if (limit && taken >= *limit) break;
            if (taken) out.push_back('\n');
            out.append(text.substr(start, end - start));
            ++taken;
        }
        ++number;
        start = end + 1;
    }
    return object({{"content", JsonValue(out)}});
}

}  // namespace skv
