#pragma once
// The queue of permission prompts and the approvals an answer grants, and
// the small services of an agent session: answers to an ACP agent's
// requests, writing a file for it, tool-call records and display paths.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/agent/agent.h"

namespace skv {

enum class PromptChoice { AllowOnce = 0, AllowForChat = 1, AllowForWorkspace = 2, Deny = 3 };

void add_permission_prompt(AgentState& state, std::string key, std::string title, const JsonValue& input,
                           PromptReply reply);
// The dev-log lines of the answers; none when no prompt has that number.
std::vector<std::string> answer_permission_prompt(AgentState& state, std::uint64_t number, PromptChoice choice);
void deny_pending_prompts(AgentState& state);
// Whether the key is allowed for the asker: the Agent panel's own agent
// (no connection, or one of its own) by its chat and its session's
// workspace; another tool-listener connection by what was allowed for it
// and for the window's workspace.
bool is_approved(const AgentState& state, std::string_view key,
                 std::optional<std::uint64_t> connection = std::nullopt);
// The workspace key that a request of the asker is allowed under, if any.
std::optional<std::string> approval_workspace_key(const AgentState& state, std::optional<std::uint64_t> connection);
// The tool-listener connection a prompt holds a call of, if it does.
std::optional<std::uint64_t> prompt_connection(const PermissionPrompt& prompt);

// The folder made absolute (not resolving links), as the workspace key.
std::string absolute_path_text(const std::filesystem::path& folder);
// The path relative to the session folder with "/" separators, or whole.
std::string relative_display_path(const AgentState& state, const std::filesystem::path& path);

// Sends the result, or an error with code -32603, to an ACP agent; nothing
// for Claude Code, and a write that fails is dropped.
void reply_to_agent_request(AgentState& state, std::string_view request_id, const Result<JsonValue, std::string>& outcome);
// Writes a file for the agent, recording its text from before for review.
Result<JsonValue, std::string> write_agent_file(AgentState& state, const std::filesystem::path& path,
                                                std::string_view content);
// Keeps the file's text from before the agent's first change in this chat.
void track_agent_edit(AgentState& state, const std::filesystem::path& path);

ToolCall new_tool_call(std::string id, std::string name);

void refresh_chat_list(AgentState& state, const std::filesystem::path& workspace, bool force);

// One row of the turn view: a single entry, or a group of the agent's steps.
struct TranscriptRow {
    bool is_group = false;
    std::size_t index = 0;  // the (first) entry's index in the transcript
    std::vector<TranscriptEntry> entries;
    bool running = false;
};
std::vector<TranscriptRow> group_transcript_rows(const AgentState& state);

// Undoes one reviewed edit (its text from before, or its removal when the
// agent created it) and tells the agent with the next message. The file is
// replaced whole through a temporary beside it; a file that couldn't be read
// before the agent's change is left as it is, with the reason as the error.
Result<void, std::string> undo_edit_with_notice(AgentState& state, std::size_t index);
// Whether the file differs from what the agent last left in it: someone
// changed it since, and undoing would drop that change too.
bool edit_changed_since_agent(const AgentEdit& edit);
// Notes the files as the agent leaves them at the end of its turn.
void note_agent_edits_written(AgentState& state);

}  // namespace skv
