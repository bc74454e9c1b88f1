#include "skv/app/agent/agent_permissions.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "agent/agent_json.h"
#include "skv/app/agent/agent_chat_session.h"
#include "skv/app/agent/agent_file_rules.h"
#include "skv/app/agent/agent_prompts.h"
#include "skv/app/agent/agent_summaries.h"
#include "skv/app/agent/claude_launch.h"
#include "skv/app/agent/skv_tools.h"
#include "skv/app/settings/record_files.h"
#include "skv/core/long_paths.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace fs = std::filesystem;

namespace skv {

namespace {

constexpr std::string_view kPlanOnlyEdit =
    "The user has SKV's Agent panel in Plan only mode, so files aren't edited: describe the change instead of making it.";
constexpr std::string_view kPlanOnlyTool =
    "The user has SKV's Agent panel in Plan only mode, so SKV's tools that change its state don't run: say what you "
    "would run and why.";

// The last `Tool` entry of the transcript with that call id.
ToolCall* find_tool_entry(AgentState& state, std::string_view id) {
    for (auto it = state.transcript.rbegin(); it != state.transcript.rend(); ++it)
        if (it->kind == TranscriptEntry::Kind::Tool && it->tool.id == id) return &it->tool;
    return nullptr;
}

ToolCall& tool_entry(AgentState& state, const std::string& id, const std::string& name) {
    if (ToolCall* found = find_tool_entry(state, id)) return *found;
    state.transcript.push_back(TranscriptEntry::tool_call(new_tool_call(id, name)));
    return state.transcript.back().tool;
}

void notice(AgentState& state, std::string text) { state.transcript.push_back(TranscriptEntry::notice(std::move(text))); }

// The last line of the error output without its line break; an empty last
// line stays empty, and no line at all gives "no message".
std::string last_error_line(std::string_view text) {
    if (text.empty()) return "no message";
    if (text.ends_with('\n')) text.remove_suffix(1);
    if (text.ends_with('\r')) text.remove_suffix(1);
    const std::size_t newline = text.rfind('\n');
    std::string_view last = newline == std::string_view::npos ? text : text.substr(newline + 1);
    if (last.ends_with('\r')) last.remove_suffix(1);
    return std::string(last);
}

void decide_permission(AgentState& state, const agent_event::PermissionRequest& request, std::vector<std::string>& lines) {
    const std::string& tool = request.tool_name;
    std::optional<PermissionDecision> decision;
    // Only the exact read-only names and Skarvel's own tools pass without the
    // file rules; a title that merely mentions reading decides nothing.
    if (tool == "Read" || tool == "Think" || tool == "Search" || tool.starts_with("mcp__skv__")) {
        decision = PermissionDecision{true, {}};
    } else if (auto resolved = check_tool_request(state, tool, request.input, lines); !resolved) {
        decision = PermissionDecision{false, resolved.error()};
    } else if (state.mode == AgentMode::PlanOnly) {
        notice(state, "Plan only: " + tool + " wasn't allowed.");
        decision = PermissionDecision{false, std::string(kPlanOnlyEdit)};
    } else if (state.mode == AgentMode::AutoAcceptEdits || is_approved(state, "edits")) {
        track_agent_edit(state, *resolved);
        state.allowed_edit_paths.push_back(*resolved);
        decision = PermissionDecision{true, {}};
    } else {
        const std::string verb = tool == "Write" ? "Write" : "Edit";
        add_permission_prompt(state, "edits", verb + " " + relative_display_path(state, *resolved), request.input,
                              prompt_reply::ClaudeCodeEdit{request.request_id, *resolved, request.input});
    }
    if (decision && state.session) answer_permission_request(state, request.request_id, request.input, *decision);
}

void refuse_control_request(AgentState& state, const agent_event::ControlRequest& request) {
    if (!state.session) return;
    const std::string line =
        state.session->is_acp()
            ? write_acp_error(request.request_id, -32603, "SKV doesn't answer " + request.subtype)
            : claude_refuse_control_line(request.request_id, request.subtype);
    (void)write_agent_line(state.session->child, line);
}

Result<JsonValue, std::string> read_for_agent(const AgentState& state, const agent_event::ReadTextFile& request) {
    if (!state.session_folder) return unexpected(std::string("SKV has no workspace for this session."));
    std::error_code ec;
    const fs::path folder = fs::canonical(*state.session_folder, ec);
    if (ec) return unexpected("SKV couldn't read the addon's folder: " + path_error_message(*state.session_folder, ec));
    const fs::path given = path_from_utf8(request.path);
    const fs::path requested = given.is_absolute() ? given : folder / given;
    const fs::path canonical = fs::canonical(requested, ec);
    if (ec) return unexpected("SKV couldn't read " + request.path + ": " + path_error_message(requested, ec));
    if (!path_is_inside(canonical, folder))
        return unexpected("SKV's Agent panel only reads files in the addon's folder (" +
                          utf8_of_path(*state.session_folder) + "); " + request.path + " isn't in it.");
    // Bounded: an agent may name any file of the folder, however large.
    auto content = read_text_file(canonical);
    if (!content) {
        const FileError& error = content.error();
        if (error.kind == FileErrorKind::NotUtf8)
            return unexpected("SKV couldn't read " + request.path + ": the file isn't UTF-8 text");
        if (error.kind == FileErrorKind::TooLarge)
            return unexpected("SKV couldn't read " + request.path + ": the file is larger than " +
                              std::to_string(kMaxRecordFileSize >> 20) + " MB");
        const std::string reason =
            error.reason.empty() ? std::error_code(EIO, std::generic_category()).message() : error.reason;
        return unexpected("SKV couldn't read " + request.path + ": " + reason);
    }
    return acp_read_result(*content, request.line, request.limit);
}

void write_for_agent(AgentState& state, const agent_event::WriteTextFile& request, std::vector<std::string>& lines) {
    JsonObject input;
    input.set("file_path", JsonValue(request.path));
    auto resolved = check_tool_request(state, "Write", JsonValue(input), lines);
    std::optional<Result<JsonValue, std::string>> outcome;
    // Plan only refuses every write, also one allowed before the mode changed.
    if (!resolved) {
        outcome = Result<JsonValue, std::string>(unexpected(resolved.error()));
    } else if (state.mode == AgentMode::PlanOnly) {
        notice(state, "Plan only: a write wasn't allowed.");
        outcome = Result<JsonValue, std::string>(unexpected(std::string(kPlanOnlyEdit)));
    } else if (auto allowed = std::find_if(state.allowed_edit_paths.begin(), state.allowed_edit_paths.end(),
                                           [&](const fs::path& path) { return paths_equal(path, *resolved); });
               allowed != state.allowed_edit_paths.end()) {
        state.allowed_edit_paths.erase(allowed);
        outcome = write_agent_file(state, *resolved, request.content);
    } else if (state.mode == AgentMode::AutoAcceptEdits || is_approved(state, "edits")) {
        outcome = write_agent_file(state, *resolved, request.content);
    } else {
        add_permission_prompt(state, "edits", "Write " + relative_display_path(state, *resolved), JsonValue(input),
                              prompt_reply::AcpWrite{request.request_id, *resolved, request.content});
    }
    if (outcome && state.session) reply_to_agent_request(state, request.request_id, *outcome);
}

}  // namespace

std::string tool_error_response(const JsonValue& id, std::string_view text) {
    using agent_json::object;
    JsonArray content;
    content.push_back(object({{"text", JsonValue(text)}, {"type", "text"}}));
    return agent_json::compact(object(
        {{"id", id}, {"jsonrpc", "2.0"}, {"result", object({{"content", std::move(content)}, {"isError", true}})}}));
}

void apply_agent_event(AgentState& state, const AgentEvent& event, bool stop_requested, std::vector<std::string>& lines) {
    const std::string agent = session_agent_display_name(state);
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, agent_event::SessionStarted>) {
                state.session_model = e.model;
                if (!e.session_id.empty()) state.session_id = e.session_id;
            } else if constexpr (std::is_same_v<E, agent_event::TextDelta>) {
                if (!state.transcript.empty() && state.transcript.back().kind == TranscriptEntry::Kind::Assistant)
                    state.transcript.back().text += e.text;
                else
                    state.transcript.push_back(TranscriptEntry::assistant(e.text));
            } else if constexpr (std::is_same_v<E, agent_event::ToolStarted>) {
                tool_entry(state, e.id, e.name);
            } else if constexpr (std::is_same_v<E, agent_event::ToolInput>) {
                tool_entry(state, e.id, e.name).input = shorten_tool_text(agent_json::pretty(e.input));
            } else if constexpr (std::is_same_v<E, agent_event::ToolResult>) {
                if (ToolCall* call = find_tool_entry(state, e.id)) {
                    call->output = shorten_tool_text(e.output);
                    call->is_error = e.is_error;
                }
            } else if constexpr (std::is_same_v<E, agent_event::TurnEnded>) {
                state.turn_running = false;
                // An allowance covers the turn that asked for it, no later one.
                state.allowed_edit_paths.clear();
                note_agent_edits_written(state);
                if (e.is_error) {
                    lines.push_back(agent + "'s turn ended with an error: " + e.text);
                    notice(state, e.text);
                }
                save_chat(state, lines);
            } else if constexpr (std::is_same_v<E, agent_event::Usage>) {
                state.transcript.push_back(TranscriptEntry::turn_usage(e.usage));
            } else if constexpr (std::is_same_v<E, agent_event::PermissionRequest>) {
                decide_permission(state, e, lines);
            } else if constexpr (std::is_same_v<E, agent_event::ControlRequest>) {
                refuse_control_request(state, e);
            } else if constexpr (std::is_same_v<E, agent_event::ReadTextFile>) {
                const auto outcome = read_for_agent(state, e);
                if (state.session) reply_to_agent_request(state, e.request_id, outcome);
            } else if constexpr (std::is_same_v<E, agent_event::WriteTextFile>) {
                write_for_agent(state, e, lines);
            } else if constexpr (std::is_same_v<E, agent_event::Stopped>) {
                state.turn_running = false;
                lines.push_back(e.message);
                notice(state, e.message);
                save_chat(state, lines);
            } else if constexpr (std::is_same_v<E, agent_event::ConfigOptions>) {
                state.config_options = e.options;
            } else if constexpr (std::is_same_v<E, agent_event::Notice>) {
                lines.push_back(agent + ": " + e.text);
                notice(state, e.text);
            } else if constexpr (std::is_same_v<E, agent_event::Exited>) {
                state.turn_running = false;
                state.config_options.clear();
                forget_session_tools(state);
                if (e.exit_code && *e.exit_code != 0 && !stop_requested) {
                    std::string text = agent + " stopped (exit code " + std::to_string(*e.exit_code) +
                                       "): " + last_error_line(e.error_output);
                    lines.push_back(text);
                    notice(state, std::move(text));
                }
                save_chat(state, lines);
            }
        },
        event);
}

ToolGateResult gate_agent_tool_call(AgentState& state, std::uint64_t connection, std::string_view line) {
    const auto request = agent_json::parse_line(line);
    if (!request || !agent_json::is_text_at(*request, "/method", "tools/call")) return {};
    const JsonValue* params = agent_json::at(*request, "/params");
    const JsonValue* arguments = params ? agent_json::at(*params, "/arguments") : nullptr;
    const JsonValue* name = params ? agent_json::at(*params, "/name") : nullptr;
    if (!name || !name->is_string()) return {};
    const JsonValue args = arguments ? *arguments : JsonValue();
    if (!tool_changes_state(name->as_string(), args)) return {};
    const JsonValue* id_member = agent_json::at(*request, "/id");
    const JsonValue id = id_member ? *id_member : JsonValue();
    const std::string title = tool_action_title(name->as_string());
    if (state.mode == AgentMode::PlanOnly) {
        notice(state, "Plan only: " + unicode::to_lower_full(title) + " didn't run.");
        return {ToolGateResult::Kind::Answer, tool_error_response(id, kPlanOnlyTool)};
    }
    if (is_approved(state, name->as_string(), connection)) return {};
    add_permission_prompt(state, name->as_string(), title, args,
                          prompt_reply::HeldToolCall{std::string(line), id, connection});
    return {ToolGateResult::Kind::Hold, {}};
}

void note_tool_client(AgentState& state, std::uint64_t connection, std::string_view line) {
    constexpr std::size_t kNameChars = 40;
    if (line.find("initialize") == std::string_view::npos) return;
    const auto request = agent_json::parse_line(line);
    if (!request || !agent_json::is_text_at(*request, "/method", "initialize")) return;
    std::string given = agent_json::text_at(*request, "/params/clientInfo/title");
    if (unicode::trim(given).empty()) given = agent_json::text_at(*request, "/params/clientInfo/name");
    // The name is the peer's own text: one line of printable characters.
    std::string name;
    std::size_t chars = 0;
    for (std::size_t at = 0; at < given.size();) {
        const auto [length, code] = unicode::next_utf8(given, at);
        const char32_t c = code.value_or(U'\uFFFD');
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
        if (!control) {
            if (++chars > kNameChars) {
                name += "…";
                break;
            }
            unicode::append_code_point(name, c);
        }
        at += length;
    }
    name = std::string(unicode::trim(name));
    if (name.empty()) state.tool_client_names.erase(connection);
    else state.tool_client_names[connection] = std::move(name);
}

std::optional<std::string> prompt_asker_name(const AgentState& state, const PermissionPrompt& prompt,
                                             std::string_view session_name) {
    const std::optional<std::uint64_t> connection = prompt_connection(prompt);
    if (!connection) return std::string(session_name);
    const auto named = state.tool_client_names.find(*connection);
    if (named == state.tool_client_names.end()) return std::nullopt;
    return named->second;
}

void withdraw_tool_calls_of(AgentState& state, std::optional<std::uint64_t> connection) {
    const auto gone = [&](std::uint64_t of) { return !connection || of == *connection; };
    std::size_t withdrawn = 0;
    std::erase_if(state.pending_prompts, [&](const PermissionPrompt& prompt) {
        const auto* held = std::get_if<prompt_reply::HeldToolCall>(&prompt.reply);
        if (held == nullptr || !gone(held->connection)) return false;
        ++withdrawn;
        return true;
    });
    std::erase_if(state.held_tool_requests, [&](const HeldToolRequest& held) { return gone(held.connection); });
    std::erase_if(state.tool_answers, [&](const ToolAnswer& answer) { return gone(answer.connection); });
    std::erase_if(state.connection_approvals, [&](const auto& allowed) { return gone(allowed.first); });
    std::erase_if(state.panel_connections, gone);
    std::erase_if(state.tool_client_names, [&](const auto& named) { return gone(named.first); });
    if (withdrawn > 0) {
        notice(state, withdrawn == 1 ? "Withdrawn: the agent that asked has disconnected from SKV's tools."
                                     : fmt::format("Withdrawn: {} requests; the agent that asked has disconnected from "
                                                   "SKV's tools.",
                                                   withdrawn));
    }
}

void resolve_permission_prompt(AgentState& state, PermissionPrompt prompt, bool allowed, std::vector<std::string>& lines) {
    const std::string agent = session_agent_display_name(state);
    std::string denial = "The user denied this: " + unicode::to_lower_full(prompt.title) +
                         ". Carry on without it, or ask them about it.";
    if (!allowed) {
        notice(state, "Denied: " + prompt.title + ".");
        const std::optional<std::string> asker = prompt_asker_name(state, prompt, agent);
        lines.push_back("The user denied " + (asker ? *asker : std::string("an agent")) + "'s request: " + prompt.title);
    }
    const fs::path* file = nullptr;
    if (auto* edit = std::get_if<prompt_reply::ClaudeCodeEdit>(&prompt.reply)) file = &edit->path;
    if (auto* write = std::get_if<prompt_reply::AcpWrite>(&prompt.reply)) file = &write->path;
    if (allowed && file) {
        std::string label = "Edit";
        const std::string_view title = unicode::trim(prompt.title);
        if (!title.empty()) {
            std::size_t end = 0;
            while (end < title.size() && unicode::trim(title.substr(end, unicode::next_char_offset(title, end) - end)).size() != 0)
                end = unicode::next_char_offset(title, end);
            label = std::string(title.substr(0, end));
        }
        if (auto refusal = check_unsaved_file(state, *file, label)) {
            notice(state, "Refused " + label + ": " + *refusal);
            lines.push_back("Refused " + agent + "'s " + label + ": " + *refusal);
            allowed = false;
            denial = std::move(*refusal);
        }
    }
    std::visit(
        [&](auto& reply) {
            using R = std::decay_t<decltype(reply)>;
            if constexpr (std::is_same_v<R, prompt_reply::ClaudeCodeEdit>) {
                if (allowed) {
                    track_agent_edit(state, reply.path);
                    state.allowed_edit_paths.push_back(reply.path);
                }
                if (state.session)
                    answer_permission_request(state, reply.request_id, reply.input,
                                              PermissionDecision{allowed, allowed ? std::string() : denial});
            } else if constexpr (std::is_same_v<R, prompt_reply::AcpWrite>) {
                Result<JsonValue, std::string> outcome =
                    allowed ? write_agent_file(state, reply.path, reply.content)
                            : Result<JsonValue, std::string>(unexpected(denial));
                if (state.session) reply_to_agent_request(state, reply.request_id, outcome);
            } else {
                if (allowed)
                    state.held_tool_requests.push_back(HeldToolRequest{reply.connection, reply.line});
                else if (state.listener)
                    state.tool_answers.push_back(ToolAnswer{reply.connection, tool_error_response(reply.id, denial)});
            }
        },
        prompt.reply);
}

void answer_permission_request(AgentState& state, std::string_view request_id, const JsonValue& input,
                               const PermissionDecision& decision) {
    if (!state.session) return;
    AgentSession& session = *state.session;
    std::string line;
    if (auto* client = std::get_if<AcpClient>(&session.protocol)) {
        const auto found = client->permission_options.find(std::string(request_id));
        if (found == client->permission_options.end()) return;
        const JsonArray options = std::move(found->second);
        client->permission_options.erase(found);
        const JsonValue* chosen = nullptr;
        static const char* const allow_kinds[] = {"allow_once", "allow_always"};
        static const char* const reject_kinds[] = {"reject_once", "reject_always"};
        for (const char* kind : decision.allow ? allow_kinds : reject_kinds)
            for (const JsonValue& option : options)
                if (!chosen && agent_json::is_text_at(option, "/kind", kind)) chosen = &option;
        JsonObject outcome;
        if (const JsonValue* option_id = chosen ? agent_json::at(*chosen, "/optionId") : nullptr) {
            outcome.set("optionId", *option_id);
            outcome.set("outcome", "selected");
        } else {
            outcome.set("outcome", "cancelled");
        }
        line = write_acp_result(request_id, agent_json::object({{"outcome", std::move(outcome)}}));
    } else {
        line = decision.allow ? claude_allow_line(request_id, input) : claude_deny_line(request_id, decision.message);
    }
    (void)write_agent_line(session.child, line);
}

}  // namespace skv
