#include "skv/app/agent/agent_prompts.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "agent/agent_json.h"
#include "skv/app/agent/agent_file_rules.h"
#include "skv/app/agent/agent_permissions.h"
#include "skv/app/agent/agent_summaries.h"
#include "skv/core/files.h"
#include "skv/core/utf8_path.h"

namespace fs = std::filesystem;

namespace skv {

namespace {

// The Agent panel's own agent asks through its session (no connection) or
// through a tool-listener connection it made with the panel's token.
bool asks_for_agent_panel(const AgentState& state, std::optional<std::uint64_t> connection) {
    return !connection || state.panel_connections.contains(*connection);
}

}  // namespace

void add_permission_prompt(AgentState& state, std::string key, std::string title, const JsonValue& input,
                           PromptReply reply) {
    ++state.prompt_counter;
    std::string detail = input.is_null() ? std::string() : shorten_tool_text(agent_json::pretty(input));
    state.pending_prompts.push_back(
        PermissionPrompt{std::move(key), std::move(title), std::move(detail), std::move(reply), state.prompt_counter});
}

std::vector<std::string> answer_permission_prompt(AgentState& state, std::uint64_t number, PromptChoice choice) {
    std::vector<std::string> lines;
    auto found = std::find_if(state.pending_prompts.begin(), state.pending_prompts.end(),
                              [&](const PermissionPrompt& prompt) { return prompt.number == number; });
    if (found == state.pending_prompts.end()) return lines;
    PermissionPrompt prompt = std::move(*found);
    state.pending_prompts.erase(found);
    const std::optional<std::uint64_t> connection = prompt_connection(prompt);
    const bool panel = asks_for_agent_panel(state, connection);
    if (choice == PromptChoice::AllowForChat) {
        if (panel) state.chat_approvals.insert(prompt.key);
        else state.connection_approvals[*connection].insert(prompt.key);
    }
    if (choice == PromptChoice::AllowForWorkspace) {
        if (const std::optional<std::string> workspace = approval_workspace_key(state, connection))
            state.workspace_approvals[*workspace].insert(prompt.key);
    }
    const std::string key = prompt.key;
    resolve_permission_prompt(state, std::move(prompt), choice != PromptChoice::Deny, lines);
    if (choice == PromptChoice::AllowForChat || choice == PromptChoice::AllowForWorkspace) {
        // The allowance answers the waiting prompts it now covers: a chat's
        // those of the same asker, a workspace's those of every asker there.
        const auto covered = [&](const PermissionPrompt& waiting) {
            return waiting.key == key && is_approved(state, key, prompt_connection(waiting));
        };
        std::vector<PermissionPrompt> same;
        std::vector<PermissionPrompt> others;
        for (PermissionPrompt& waiting : state.pending_prompts)
            (covered(waiting) ? same : others).push_back(std::move(waiting));
        state.pending_prompts = std::move(others);
        for (PermissionPrompt& waiting : same) resolve_permission_prompt(state, std::move(waiting), true, lines);
    }
    return lines;
}

void deny_pending_prompts(AgentState& state) {
    std::vector<PermissionPrompt> waiting = std::move(state.pending_prompts);
    state.pending_prompts.clear();
    std::vector<std::string> dropped;
    for (PermissionPrompt& prompt : waiting) resolve_permission_prompt(state, std::move(prompt), false, dropped);
    state.allowed_edit_paths.clear();
}

bool is_approved(const AgentState& state, std::string_view key, std::optional<std::uint64_t> connection) {
    const std::string wanted(key);
    if (asks_for_agent_panel(state, connection)) {
        if (state.chat_approvals.contains(wanted)) return true;
    } else if (const auto allowed = state.connection_approvals.find(*connection);
               allowed != state.connection_approvals.end() && allowed->second.contains(wanted)) {
        return true;
    }
    const std::optional<std::string> workspace = approval_workspace_key(state, connection);
    if (!workspace) return false;
    const auto found = state.workspace_approvals.find(*workspace);
    return found != state.workspace_approvals.end() && found->second.contains(wanted);
}

std::optional<std::string> approval_workspace_key(const AgentState& state, std::optional<std::uint64_t> connection) {
    // The panel's own agent works in its session's folder; the others reach
    // the window, whose workspace is theirs.
    const std::optional<fs::path>& folder =
        asks_for_agent_panel(state, connection) && state.session_folder ? state.session_folder : state.tools_workspace;
    if (!folder || folder->empty()) return std::nullopt;
    return absolute_path_text(*folder);
}

std::optional<std::uint64_t> prompt_connection(const PermissionPrompt& prompt) {
    if (const auto* held = std::get_if<prompt_reply::HeldToolCall>(&prompt.reply)) return held->connection;
    return std::nullopt;
}

std::string absolute_path_text(const fs::path& folder) {
    if (folder.empty()) return std::string();
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec);
    return ec ? utf8_of_path(folder) : utf8_of_path(absolute);
}

std::string relative_display_path(const AgentState& state, const fs::path& path) {
    if (state.session_folder && path_is_inside(path, *state.session_folder))
        return generic_utf8_of_path(path.lexically_relative(*state.session_folder));
    return utf8_of_path(path);
}

void reply_to_agent_request(AgentState& state, std::string_view request_id, const Result<JsonValue, std::string>& outcome) {
    if (!state.session || !state.session->is_acp()) return;
    const std::string line = outcome ? write_acp_result(request_id, *outcome) : write_acp_error(request_id, -32603, outcome.error());
    (void)write_agent_line(state.session->child, line);
}

namespace {

std::optional<std::string> read_edit_bytes(const fs::path& path) {
    auto bytes = read_file_at_most(path, kMaxWholeFileBytes);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

}  // namespace

void track_agent_edit(AgentState& state, const fs::path& path) {
    if (std::any_of(state.edits.begin(), state.edits.end(), [&](const AgentEdit& edit) { return paths_equal(edit.path, path); }))
        return;
    AgentEdit edit{path, std::nullopt};
    auto bytes = read_file_at_most(path, kMaxWholeFileBytes);
    if (bytes) edit.original = std::move(*bytes);
    else edit.unreadable_before = bytes.error().kind != FileReadErrorKind::NotFound;
    state.edits.push_back(std::move(edit));
}

bool edit_changed_since_agent(const AgentEdit& edit) {
    if (!edit.agent_wrote) return false;
    return read_edit_bytes(edit.path) != edit.agent_wrote;
}

void note_agent_edits_written(AgentState& state) {
    for (AgentEdit& edit : state.edits) edit.agent_wrote = read_edit_bytes(edit.path);
}

Result<JsonValue, std::string> write_agent_file(AgentState& state, const fs::path& path, std::string_view content) {
    if (state.session_folder) track_agent_edit(state, path);
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) return unexpected("SKV couldn't make " + utf8_of_path(path.parent_path()) + ": " + ec.message());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) {
        const std::error_code error(errno ? errno : EIO, std::generic_category());
        return unexpected("SKV couldn't write " + utf8_of_path(path) + ": " + error.message());
    }
    for (AgentEdit& edit : state.edits)
        if (paths_equal(edit.path, path)) edit.agent_wrote = std::string(content);
    return JsonValue(JsonObject{});
}

ToolCall new_tool_call(std::string id, std::string name) {
    ToolCall call;
    call.id = std::move(id);
    call.label = name.size() >= 10 && name.starts_with("mcp__skv__") ? "SKV: " + name.substr(10) : name;
    call.name = std::move(name);
    return call;
}

void refresh_chat_list(AgentState& state, const fs::path& workspace, bool force) {
    const std::string key = absolute_path_text(workspace);
    if (!force && state.chat_list_workspace && *state.chat_list_workspace == key) return;
    state.chat_list = state.chat_folder ? list_saved_chats(*state.chat_folder, key) : std::vector<SavedChat>{};
    std::sort(state.chat_list.begin(), state.chat_list.end(), [](const SavedChat& a, const SavedChat& b) {
        return a.updated != b.updated ? a.updated > b.updated : a.id > b.id;
    });
    state.chat_list_workspace = key;
}

}  // namespace skv

namespace skv {

std::vector<TranscriptRow> group_transcript_rows(const AgentState& state) {
    std::vector<TranscriptRow> rows;
    const auto& entries = state.transcript;
    std::size_t start = 0;
    while (start < entries.size()) {
        std::size_t end = start + 1;
        while (end < entries.size() && entries[end].kind != TranscriptEntry::Kind::User) ++end;
        std::optional<std::size_t> last_tool;
        for (std::size_t i = start; i < end; ++i)
            if (entries[i].kind == TranscriptEntry::Kind::Tool) last_tool = i;
        std::optional<std::size_t> group;
        for (std::size_t i = start; i < end; ++i) {
            const auto kind = entries[i].kind;
            const bool step = last_tool && i <= *last_tool &&
                              (kind == TranscriptEntry::Kind::Assistant || kind == TranscriptEntry::Kind::Tool);
            if (!step) {
                rows.push_back(TranscriptRow{false, i, {entries[i]}, false});
                continue;
            }
            if (!group) {
                group = rows.size();
                rows.push_back(TranscriptRow{true, i, {}, end == entries.size() && state.turn_running});
            }
            rows[*group].entries.push_back(entries[i]);
        }
        start = end;
    }
    return rows;
}

Result<void, std::string> undo_edit_with_notice(AgentState& state, std::size_t index) {
    if (index >= state.edits.size()) return {};
    const AgentEdit& edit = state.edits[index];
    std::error_code ec;
    if (edit.unreadable_before) {
        return unexpected("SKV couldn't read " + relative_display_path(state, edit.path) +
                          " before the change, so it has nothing to put back and leaves the file as it is");
    }
    if (edit.original) {
        auto replaced = replace_file_bytes(edit.path, *edit.original);
        if (!replaced)
            return unexpected("SKV couldn't write " + utf8_of_path(edit.path) + ": " + replaced.error().message);
    } else {
        fs::remove(edit.path, ec);
        if (ec && ec != std::errc::no_such_file_or_directory) return unexpected(ec.message());
    }
    state.undone_files.push_back(relative_display_path(state, edit.path));
    state.edits.erase(state.edits.begin() + static_cast<std::ptrdiff_t>(index));
    return {};
}

}  // namespace skv
