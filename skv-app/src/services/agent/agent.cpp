#include "skv/app/agent/agent.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "agent/agent_instructions.h"
#include "agent/agent_json.h"
#include "skv/app/agent/agent_chat_session.h"
#include "skv/app/agent/agent_file_rules.h"
#include "skv/app/agent/agent_permissions.h"
#include "skv/app/agent/agent_probe.h"
#include "skv/app/agent/agent_prompts.h"
#include "skv/app/agent/claude_launch.h"
#include "skv/app/agent/provider_keys.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace fs = std::filesystem;

namespace skv {

AgentState new_agent_state(std::string_view coding_agent) {
    AgentState state;
    state.agent_id = coding_agent;
    state.secret_store = std::make_shared<MemorySecretStore>();
    return state;
}

std::string agent_name(const AgentState& state) {
    if (const AcpAgent* row = find_acp_agent(state.agent_id)) return std::string(row->display_name);
    return "Claude Code";
}

std::string session_agent_display_name(const AgentState& state) {
    return state.session_agent_name.empty() ? agent_name(state) : state.session_agent_name;
}

std::string agent_key(const AgentState& state) {
    if (const AcpAgent* row = find_acp_agent(state.agent_id)) return std::string(row->id);
    return "claude";
}

namespace {

bool claude_usable(const AgentState& state) {
    if (state.claude_status.kind != ClaudeStatus::Kind::Installed) return false;
    if (!state.use_api_key) return state.claude_status.sign_in.kind == ClaudeSignIn::Kind::SignedIn;
    switch (state.key_provider) {
    case KeyProvider::AnthropicApi: return state.saved_key_providers.contains("anthropic");
    case KeyProvider::AmazonBedrock: return state.saved_key_providers.contains("bedrock");
    case KeyProvider::GoogleVertexAi: return !unicode::trim(state.vertex_project).empty();
    }
    return false;
}

const InstalledAgent* installed_entry(const AgentState& state) {
    for (const InstalledAgent& entry : state.installed_agents)
        if (entry.id == state.agent_id) return &entry;
    return nullptr;
}

JsonObject mcp_server_core(std::uint16_t port, std::string_view program) {
    JsonArray args;
    args.push_back("--mcp-connect");
    args.push_back(JsonValue(std::to_string(port)));
    return agent_json::object({{"args", std::move(args)}, {"command", JsonValue(program)}});
}

std::string compose_agent_text(const AgentState& state, std::string_view message,
                               const std::vector<Attachment>& attachments) {
    std::string text(message);
    for (const Attachment& attachment : attachments) text += "\n\n" + std::string(unicode::trim_end(attachment.text));
    if (!state.undone_files.empty()) {
        std::string files;
        for (const std::string& file : state.undone_files) files += (files.empty() ? "" : ", ") + file;
        text = "(SKV: the user undid your changes to " + files + ".)\n\n" + text;
    }
    if (state.mode == AgentMode::PlanOnly)
        text = "(SKV: Plan only mode: don't edit files or run SKV's tools that change its state; say what you would "
               "change.)\n\n" + text;
    return text;
}

}  // namespace

bool coding_agent_ready(const AgentState& state) {
    if (find_acp_agent(state.agent_id)) return installed_entry(state) != nullptr;
    return claude_usable(state);
}

std::string_view acp_preamble() {
    static const std::string text =
        std::string(kAgentInstructions) +
        " Change files only in this folder: SKV asks before each edit, and the user sees each change in the panel and "
        "can keep or undo it. SKV refuses shell commands and changes outside this folder, so run and check the addon "
        "with SKV's tools. SKV reloads the addon when a file changes.";
    return text;
}

std::string build_mcp_config_json(std::uint16_t port, std::string_view token, std::string_view program) {
    JsonObject server = mcp_server_core(port, program);
    server.set("env", agent_json::object({{"SKV_MCP_TOKEN", JsonValue(token)}}));
    return agent_json::compact(agent_json::object({{"mcpServers", agent_json::object({{"skv", std::move(server)}})}}));
}

std::string window_mcp_add_command_line(const ToolListenerAddress& listener, std::string_view program) {
    // Named apart from the headless server's "skv", so an agent can keep both.
    return fmt::format("claude mcp add skv-window -e SKV_MCP_TOKEN={} -- \"{}\" --mcp-connect {}", listener.token,
                       program, listener.port);
}

JsonValue build_acp_mcp_servers(std::uint16_t port, std::string_view token, std::string_view program) {
    JsonObject server = mcp_server_core(port, program);
    JsonArray env;
    env.push_back(agent_json::object({{"name", "SKV_MCP_TOKEN"}, {"value", JsonValue(token)}}));
    server.set("env", std::move(env));
    server.set("name", "skv");
    JsonArray servers;
    servers.push_back(std::move(server));
    return servers;
}

Result<fs::path, std::string> agent_session_folder(const AgentState& state, std::string_view workspace) {
    const std::string_view trimmed = unicode::trim(workspace);
    // Without a workspace the child would inherit Skarvel's current folder,
    // which may be its data folder with the user's keys, settings and chats.
    if (trimmed.empty()) return unexpected(std::string("there's no workspace folder: choose the addon's folder first"));
    std::error_code ec;
    fs::path folder = fs::absolute(path_from_utf8(trimmed), ec);
    if (ec) folder = path_from_utf8(trimmed);
    if (state.data_folder) {
        const fs::path data = fs::weakly_canonical(fs::absolute(*state.data_folder, ec), ec);
        const fs::path resolved = fs::weakly_canonical(folder, ec);
        if (!data.empty() && (paths_equal(resolved, data) || path_is_inside(resolved, data)))
            return unexpected("the workspace folder " + utf8_of_path(folder) +
                              " is inside SKV's data folder: choose the addon's own folder");
    }
    return folder;
}

Result<void, std::string> start_agent_session(AgentState& state, std::string_view message,
                                              const std::vector<Attachment>& attachments, std::string_view workspace,
                                              std::string_view program, const ToolListenerAddress& listener) {
    const std::string_view trimmed = unicode::trim(message);
    if (trimmed.empty()) return {};
    const std::string name = agent_name(state);
    const AcpAgent* row = find_acp_agent(state.agent_id);

    if (!state.session || state.session->child.exit_seen) {
        if (!coding_agent_ready(state)) {
            if (row) return unexpected(name + " isn't on the PATH");
            return unexpected(std::string(state.use_api_key
                                              ? "Claude Code isn't installed, or the API key settings aren't complete"
                                              : "Claude Code isn't installed and signed in"));
        }
        if (!state.listener) state.listener = listener;
        auto folder = agent_session_folder(state, workspace);
        if (!folder) return unexpected(folder.error());

        AgentCommand command;
        std::variant<ClaudeProtocol, AcpClient> protocol;
        if (row) {
            const InstalledAgent* entry = installed_entry(state);
            if (!entry) return unexpected(name + " isn't on the PATH");
            AcpClient client;
            client.workspace = utf8_of_path(*folder);
            client.preamble = acp_preamble();
            client.kept_session_id = state.session_id;
            const ModelPick pick = model_pick_for_agent(state, row->id);
            client.wanted_model = pick.model;
            client.wanted_effort = pick.effort;
            client.mcp_servers = build_acp_mcp_servers(state.listener->port, state.listener->panel_token, program);
            command.program = entry->path;
            for (const std::string_view arg : row->args) command.args.emplace_back(arg);
            command.env = filtered_environment();
            protocol = std::move(client);
        } else {
            if (!claude_usable(state)) return unexpected(std::string("Claude Code isn't ready"));
            auto config = write_mcp_config_file(mcp_config_folder(state),
                                                build_mcp_config_json(state.listener->port, state.listener->panel_token,
                                                                      program));
            if (!config) return unexpected(config.error());
            auto launch = spawn_claude_code(state, state.claude_status.path, utf8_of_path(*folder),
                                            claude_command_line(state, utf8_of_path(*config)));
            if (!launch) return unexpected(launch.error());
            command.program = launch->program;
            command.args = std::move(launch->args);
            command.env = std::move(launch->env);
            protocol = ClaudeProtocol{launch->sign_in_only};
        }
        command.folder = utf8_of_path(*folder);
        state.config_options.clear();

        auto child = spawn_agent_child(command);
        if (!child) return unexpected("couldn't start " + name + ": " + child.error());
        AgentSession session{std::move(*child), std::move(protocol)};
        if (auto* client = std::get_if<AcpClient>(&session.protocol)) {
            auto written = write_agent_line(session.child, acp_initialize_request(*client));
            if (!written) return unexpected("couldn't start " + name + ": " + written.error().text);
        }
        state.session.reset();
        state.session.emplace(std::move(session));
        state.session_agent_name = name;
        state.session_folder = *folder;
    }

    const std::string text = compose_agent_text(state, trimmed, attachments);
    if (!state.session) return unexpected(std::string("no session"));
    std::vector<std::string> lines;
    if (auto* client = std::get_if<AcpClient>(&state.session->protocol))
        lines = send_session_prompt(*client, text);
    else
        lines.push_back(claude_user_message_line(text));
    for (const std::string& line : lines) {
        auto written = write_agent_line(state.session->child, line);
        if (!written) return unexpected("couldn't write to " + session_agent_display_name(state) + ": " + written.error().text);
    }

    state.undone_files.clear();
    std::string entry(trimmed);
    if (!attachments.empty()) {
        entry += "\n\nWith: ";
        for (std::size_t i = 0; i < attachments.size(); ++i) entry += (i ? ", " : "") + attachments[i].label;
    }
    state.transcript.push_back(TranscriptEntry::user(std::move(entry)));
    state.turn_running = true;
    state.turn_started = std::chrono::steady_clock::now();
    state.chat_list_open = false;
    std::vector<std::string> problems;
    save_chat(state, problems);
    if (!problems.empty()) return unexpected(problems.back());
    return {};
}

namespace {

std::string dropped_lines_notice(std::size_t count) {
    const std::size_t mib = kAgentLineLimit >> 20;
    if (count == 1) return fmt::format("An output line longer than {} MiB was dropped; this chat lacks what it held.", mib);
    return fmt::format("{} output lines longer than {} MiB were dropped; this chat lacks what they held.", count, mib);
}

}  // namespace

std::vector<AgentEvent> read_agent_events(AgentSession& session) {
    std::vector<AgentEvent> events;
    if (session.child.exit_seen) return events;
    AgentDrain drain = drain_agent_lines(session.child);
    // The reader can't say where in the stream the line stood; the notice
    // comes before the lines that arrived with it.
    if (drain.dropped_lines > 0) events.push_back(agent_event::Notice{dropped_lines_notice(drain.dropped_lines)});
    for (const std::string& raw : drain.lines) {
        const auto line = agent_json::parse_line(raw);
        if (!line) continue;
        if (auto* client = std::get_if<AcpClient>(&session.protocol)) {
            std::vector<std::string> answers;
            decode_acp_line(*client, *line, events, answers);
            for (const std::string& answer : answers) (void)write_agent_line(session.child, answer);
            continue;
        }
        const bool sign_in_only = std::get<ClaudeProtocol>(session.protocol).sign_in_only;
        for (AgentEvent& event : decode_claude_line(*line)) {
            const auto* started = std::get_if<agent_event::SessionStarted>(&event);
            const bool bills_key = sign_in_only && started && started->api_key_source != "none";
            const std::string source = started ? started->api_key_source : std::string();
            events.push_back(std::move(event));
            if (bills_key) {
                stop_agent_child(session.child);
                events.push_back(agent_event::Stopped{claude_billing_stop_message(source)});
            }
        }
    }
    if (drain.exit) events.push_back(agent_event::Exited{drain.exit->exit_code, std::move(drain.exit->error_output)});
    return events;
}

std::vector<std::string> poll_agent(AgentState& state, bool focused) {
    std::vector<std::string> lines;
    poll_agent_probe(state, focused, lines);
    if (state.session) {
        std::vector<AgentEvent> events = read_agent_events(*state.session);
        const bool stop_requested = state.session->child.stop_requested;
        for (const AgentEvent& event : events) apply_agent_event(state, event, stop_requested, lines);
    }
    if (!state.saved_key_providers.empty() && !lines.empty()) {
        const std::vector<std::string> keys = collect_stored_api_keys(state);
        for (std::string& line : lines) line = redact_api_keys(std::move(line), keys);
    }
    return lines;
}

void stop_agent_turn(AgentState& state) {
    deny_pending_prompts(state);
    if (state.session) {
        if (auto* client = std::get_if<AcpClient>(&state.session->protocol)) {
            if (auto cancel = cancel_acp_turn(*client)) (void)write_agent_line(state.session->child, *cancel);
        } else {
            stop_agent_child(state.session->child);
        }
    }
    if (state.turn_running) {
        state.turn_running = false;
        state.transcript.push_back(TranscriptEntry::notice("Stopped. Your next message continues this conversation."));
        std::vector<std::string> dropped;
        save_chat(state, dropped);
    }
}

void end_claude_session(AgentState& state, std::string_view reason) {
    if (!state.session || state.session->is_acp()) return;
    deny_pending_prompts(state);
    state.session.reset();
    forget_session_tools(state);
    state.turn_running = false;
    if (!state.transcript.empty()) {
        state.transcript.push_back(
            TranscriptEntry::notice(std::string(reason) + " Your next message continues this conversation."));
        std::vector<std::string> dropped;
        save_chat(state, dropped);
    }
}

void start_new_chat(AgentState& state) {
    deny_pending_prompts(state);
    std::vector<std::string> dropped;
    save_chat(state, dropped);
    state.chat_approvals.clear();
    state.connection_approvals.clear();
    state.session.reset();
    forget_session_tools(state);
    state.config_options.clear();
    ++state.chat_generation;
    state.transcript.clear();
    state.session_id.reset();
    state.session_model.reset();
    state.turn_running = false;
    state.undone_files.clear();
    // Every item goes with the new chat's first message again.
    state.used_context_items.clear();
    state.chat_id.reset();
    state.chat_started = 0;
}

}  // namespace skv
