/*
 * Moves a chat between the live AgentState and its file: save_chat copies the state out,
 * open_saved_chat puts a stored chat back, and delete_saved_chat removes it. chat_id ties the two
 * together, so repeated saves under the same id rewrite one file. These functions change chat_list
 * only after the file operation has succeeded, so a failed write or delete leaves the list as it
 * was.
 */
#include "skv/app/agent/agent_chat_session.h"

#include <algorithm>
#include <chrono>

#include "agent/agent_json.h"
#include "skv/app/agent/agent_prompts.h"
#include "skv/app/agent/provider_keys.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace {

std::uint64_t seconds_now() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

std::string chat_agent_key(std::string_view agent) { return find_acp_agent(agent) ? std::string(agent) : "claude"; }

// Whether a kept pick can be taken over for Claude Code's current model list.
bool claude_pick_fits(const AgentState& state, const ModelPick& pick) {
    // Without a model list there is nothing to check against, so the pick is accepted.
    if (state.claude_models.empty()) return true;
    const auto model = std::find_if(state.claude_models.begin(), state.claude_models.end(),
                                    [&](const ClaudeModel& m) { return pick.model && m.value == *pick.model; });
    if (pick.model && model == state.claude_models.end()) return false;
    if (!pick.effort) return true;
    std::vector<std::string> levels;
    // A pick without a model is measured against the entry called "default". If there is none, the
    // levels of all models are pooled without duplicates. A named model can't get that far, since
    // one not in the list was refused above.
    const std::string wanted = pick.model.value_or("default");
    const auto named = std::find_if(state.claude_models.begin(), state.claude_models.end(),
                                    [&](const ClaudeModel& m) { return m.value == wanted; });
    if (named != state.claude_models.end()) {
        levels = named->supported_effort_levels;
    } else {
        for (const ClaudeModel& m : state.claude_models)
            for (const std::string& level : m.supported_effort_levels)
                if (std::find(levels.begin(), levels.end(), level) == levels.end()) levels.push_back(level);
    }
    // With the levels "low" and "high" an effort of "max" is refused, but an empty set of levels
    // accepts any effort.
    return levels.empty() || std::find(levels.begin(), levels.end(), *pick.effort) != levels.end();
}

}  // namespace

ModelPick model_pick_for_agent(const AgentState& state, std::string_view key) {
    const auto found = state.model_picks.find(std::string(key));
    return found == state.model_picks.end() ? ModelPick{} : found->second;
}

void save_chat(AgentState& state, std::vector<std::string>& messages) {
    if (!state.chat_folder || !state.session_folder) return;
    const bool has_user = std::any_of(state.transcript.begin(), state.transcript.end(),
                                      [](const TranscriptEntry& e) { return e.kind == TranscriptEntry::Kind::User; });
    if (!has_user) return;
    // The id stays in the state even if the write below fails, so a later save can use the same
    // name.
    if (!state.chat_id) state.chat_id = new_chat_id(*state.chat_folder);
    if (state.chat_started == 0) state.chat_started = seconds_now();

    SavedChat chat;
    chat.id = *state.chat_id;
    chat.workspace = absolute_path_text(*state.session_folder);
    chat.agent = agent_key(state);
    chat.session_id = state.session_id;
    chat.model = state.session_model;
    chat.pick = model_pick_for_agent(state, chat.agent);
    chat.started = state.chat_started;
    chat.updated = seconds_now();
    chat.entries = state.transcript;
    if (!state.saved_key_providers.empty()) {
        const std::vector<std::string> keys = collect_stored_api_keys(state);
        // Only the copy is redacted; the transcript in the state keeps its text. If
        // redact_transcript comes back empty, the chat is stored without entries.
        if (!keys.empty()) chat.entries = redact_transcript(chat.entries, keys);
    }
    auto written = write_saved_chat(*state.chat_folder, chat);
    if (!written) {
        messages.push_back("SKV couldn't keep the chat in " + utf8_of_path(*state.chat_folder) + ": " +
                           written.error().text());
        return;
    }
    if (state.chat_list_workspace && *state.chat_list_workspace == chat.workspace) {
        // The older copy is taken out first, so the chat is listed once, at the front. Its id must
        // be compared before chat is moved from.
        std::erase_if(state.chat_list, [&](const SavedChat& listed) { return listed.id == chat.id; });
        state.chat_list.insert(state.chat_list.begin(), std::move(chat));
    }
}

Result<void, std::string> open_saved_chat(AgentState& state, std::string_view id) {
    if (!state.chat_folder) return unexpected(std::string("SKV keeps no chats here"));
    std::optional<SavedChat> chat = load_saved_chat(*state.chat_folder, id);
    // Loading comes before any change, so a chat that can't be loaded leaves the state as it was.
    if (!chat) return unexpected(std::string("that chat is gone"));
    const std::string key = chat_agent_key(chat->agent);
    if (key != agent_key(state)) state.agent_id = key == "claude" ? std::string() : key;
    // The stored chat's values are assigned after this call, so they replace whatever it leaves in
    // the same fields.
    start_new_chat(state);
    // A pick with neither model nor effort leaves the agent's current pick in place. An agent
    // known to find_acp_agent gets its pick back unchecked; otherwise it must fit the current
    // Claude model list.
    if ((chat->pick.model || chat->pick.effort) && (find_acp_agent(key) || claude_pick_fits(state, chat->pick)))
        state.model_picks[key] = chat->pick;
    state.transcript = std::move(chat->entries);
    state.session_id = chat->session_id;
    state.session_model = chat->model;
    state.chat_id = chat->id;
    state.chat_started = chat->started;
    state.chat_list_open = false;
    state.transcript.push_back(TranscriptEntry::notice(
        state.session_id ? "Resumed. Your next message continues this conversation."
                         : "Opened. The agent didn't start a session in this chat, so your next message starts one."));
    return {};
}

Result<void, std::string> delete_saved_chat(AgentState& state, std::string_view id) {
    if (!state.chat_folder) return unexpected(std::string("SKV keeps no chats here"));
    if (state.chat_id && *state.chat_id == id) {
        state.transcript.clear();
        start_new_chat(state);
    }
    auto removed = skv::delete_saved_chat(*state.chat_folder, id);
    if (!removed) return unexpected("SKV couldn't delete the chat: " + removed.error().text());
    // Reached only once the file is removed, so a failed delete keeps the chat listed.
    std::erase_if(state.chat_list, [&](const SavedChat& listed) { return listed.id == id; });
    return {};
}

}  // namespace skv
