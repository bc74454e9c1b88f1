#pragma once
// The agent panel's whole state and the session runner: starting a coding
// agent for a message, feeding messages to it, polling it once per frame,
// stopping a turn, and starting a new chat. Everything here runs on the UI
// thread; only the child's readers run beside it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "skv/app/agent/acp.h"
#include "skv/app/agent/agent_context_items.h"
#include "skv/app/agent/agent_chat.h"
#include "skv/app/agent/agent_child.h"
#include "skv/app/agent/agent_events.h"
#include "skv/app/settings/agent_prefs.h"
#include "skv/app/agent/claude_stream.h"
#include "skv/app/agent/copy_check.h"
#include "skv/app/settings/secret_store.h"

namespace skv {

enum class KeyProvider { AnthropicApi, AmazonBedrock, GoogleVertexAi };

struct ClaudeSignIn {
    enum class Kind { SignedIn, NotSignedIn, SignInUnknown };
    Kind kind = Kind::SignInUnknown;
    std::string auth_method;
    std::string api_provider;
    std::optional<std::string> subscription_type;
    std::string error;
};

struct ClaudeStatus {
    enum class Kind { NotChecked, NotInstalled, Installed };
    Kind kind = Kind::NotChecked;
    std::string path;
    std::optional<std::string> version;
    ClaudeSignIn sign_in;
};

struct InstalledAgent {
    std::string path;
    std::string id;
};

// Where agent children reach Skarvel's tools: the window's tool listener.
struct ToolListenerAddress {
    std::uint16_t port = 0;
    // For the agents the developer connects themselves (Settings).
    std::string token;
    // For the Agent panel's own agent only, so that the window can tell its
    // connections from the others: its allowances belong to its chat.
    std::string panel_token;
};

namespace prompt_reply {
struct ClaudeCodeEdit {
    std::string request_id;
    std::filesystem::path path;
    JsonValue input;
};
struct AcpWrite {
    std::string request_id;
    std::filesystem::path path;
    std::string content;
};
struct HeldToolCall {
    std::string line;
    JsonValue id;
    std::uint64_t connection = 0;
};
}  // namespace prompt_reply

using PromptReply = std::variant<prompt_reply::ClaudeCodeEdit, prompt_reply::AcpWrite, prompt_reply::HeldToolCall>;

struct PermissionPrompt {
    std::string key;
    std::string title;
    std::string detail;
    PromptReply reply;
    std::uint64_t number = 0;
};

struct HeldToolRequest {
    std::uint64_t connection = 0;
    std::string line;
};

// A tool-server answer for one listener connection, for the frame loop to send.
struct ToolAnswer {
    std::uint64_t connection = 0;
    std::string line;
};

// A file the agent changed in this chat, with its text from before the
// agent's first change (none when the file did not exist).
struct AgentEdit {
    std::filesystem::path path;
    std::optional<std::string> original;
    // The file's bytes as the agent last left them, when known: a file that
    // differs from them was changed since, and Undo asks before it drops that.
    std::optional<std::string> agent_wrote;
    // The file existed but couldn't be read before the agent's first change:
    // there is nothing to put back, and it was no file the agent created.
    bool unreadable_before = false;
};

struct Attachment {
    std::string label;
    std::string text;
};

struct ClaudeProtocol {
    bool sign_in_only = true;
};

struct AgentSession {
    AgentChild child;
    std::variant<ClaudeProtocol, AcpClient> protocol;

    bool is_acp() const { return std::holds_alternative<AcpClient>(protocol); }
};

// What the probe thread sends, taken by the UI thread without waiting.
struct AgentProbeChannel;

struct AgentState {
    // Session and workers.
    std::optional<AgentSession> session;
    // Present while a probe thread may still report (both share one channel).
    std::shared_ptr<AgentProbeChannel> probe_results;
    std::shared_ptr<AgentProbeChannel> model_results;
    CopyIndexWorker copy_index_worker;
    std::optional<ToolListenerAddress> listener;
    // The user opened the listener for an agent of their own: it stays open
    // after the Agent panel's sessions end, until the window closes.
    bool listener_kept_open = false;
    std::vector<HeldToolRequest> held_tool_requests;
    std::vector<ToolAnswer> tool_answers;
    // How each tool-listener connection's agent named itself when it said
    // initialize (its clientInfo), for the cards it raises.
    std::map<std::uint64_t, std::string> tool_client_names;
    std::vector<std::filesystem::path> unsaved_files;

    // Agent choice and availability.
    std::string agent_id;
    std::vector<InstalledAgent> installed_agents;
    ClaudeStatus claude_status;
    std::vector<ClaudeModel> claude_models;
    bool desktop = false;
    bool recheck_on_focus = false;
    bool was_focused = false;
    bool use_api_key = false;
    KeyProvider key_provider = KeyProvider::AnthropicApi;
    std::string bedrock_region;
    std::string vertex_region;
    std::string vertex_project;
    std::set<std::string> saved_key_providers;
    SecretStoreHandle secret_store;
    std::optional<std::filesystem::path> plugin_folder;
    // Skarvel's data folder: agents never run inside it.
    std::optional<std::filesystem::path> data_folder;

    // Chat.
    std::vector<TranscriptEntry> transcript;
    std::vector<AgentEdit> edits;
    std::vector<std::string> undone_files;
    std::vector<PermissionPrompt> pending_prompts;
    std::uint64_t prompt_counter = 0;
    std::vector<std::filesystem::path> allowed_edit_paths;
    // "For this chat" answers to the Agent panel's own agent, through its
    // session or through the tool listener: they last until New chat,
    // whichever of its processes and connections asks.
    std::set<std::string> chat_approvals;
    // "For this chat" answers to another tool-listener connection's calls:
    // each covers that connection's agent only, since another agent that
    // connects with the token is not the one the developer answered.
    std::map<std::uint64_t, std::set<std::string>> connection_approvals;
    // The tool-listener connections of the Agent panel's own agent (they
    // proved themselves with the panel's token).
    std::set<std::uint64_t> panel_connections;
    // The window's workspace folder: where the agents that reach its tools
    // from outside the Agent panel work, for their workspace allowances.
    std::optional<std::filesystem::path> tools_workspace;
    // Kept in the settings (`agent_approvals`) and written back whenever
    // an answer adds to it.
    std::map<std::string, std::set<std::string>> workspace_approvals;
    std::map<std::string, ModelPick> model_picks;
    std::optional<std::string> session_id;
    std::optional<std::string> session_model;
    std::optional<std::filesystem::path> session_folder;
    std::string session_agent_name;
    std::optional<std::string> chat_id;
    std::uint64_t chat_started = 0;
    std::optional<std::filesystem::path> chat_folder;
    std::vector<SavedChat> chat_list;
    std::optional<std::string> chat_list_workspace;
    std::uint64_t chat_generation = 0;
    std::vector<ConfigOption> config_options;
    bool turn_running = false;
    std::chrono::steady_clock::time_point turn_started{};
    AgentMode mode = AgentMode::Ask;
    bool chat_list_open = false;

    // The context of the next message: the identities of the items sent
    // once or left out by a click, and the error or crash the developer
    // picked in the Errors tab.
    std::set<std::string> used_context_items;
    std::optional<agent_panel::ContextItem> pinned_context_item;
};

AgentState new_agent_state(std::string_view coding_agent);

// The display name of the chosen agent, or "Claude Code".
std::string agent_name(const AgentState& state);
// `session_agent_name` when set, else `agent_name`.
std::string session_agent_display_name(const AgentState& state);
// The ACP row's id, or "claude".
std::string agent_key(const AgentState& state);
bool coding_agent_ready(const AgentState& state);

// The first-prompt preamble of a new ACP session.
std::string_view acp_preamble();
// `--mcp-config` text for Claude Code and `mcpServers` for ACP agents: the
// relay to the listener's port with the token in its environment (the
// panel's own token for the panel's sessions, the window's for Settings).
std::string build_mcp_config_json(std::uint16_t port, std::string_view token, std::string_view program);
JsonValue build_acp_mcp_servers(std::uint16_t port, std::string_view token, std::string_view program);
// The `claude mcp add` line that connects Claude Code to the window's
// listener: the relay with the port, and the token in its environment.
std::string window_mcp_add_command_line(const ToolListenerAddress& listener, std::string_view program);

// The folder that an agent session works in, or the refusal text.
Result<std::filesystem::path, std::string> agent_session_folder(const AgentState& state, std::string_view workspace);

// Sends a message, starting a session when none can take it. The listener
// is the running tool listener (kept in the state from the first session).
Result<void, std::string> start_agent_session(AgentState& state, std::string_view message,
                                              const std::vector<Attachment>& attachments, std::string_view workspace,
                                              std::string_view program, const ToolListenerAddress& listener);

// The events of every line waiting now, and the exit once.
std::vector<AgentEvent> read_agent_events(AgentSession& session);

// Once per frame: drains the session and applies its events; the result is
// the dev-log lines (keys redacted).
std::vector<std::string> poll_agent(AgentState& state, bool focused);
void stop_agent_turn(AgentState& state);
void end_claude_session(AgentState& state, std::string_view reason);
void start_new_chat(AgentState& state);

}  // namespace skv
