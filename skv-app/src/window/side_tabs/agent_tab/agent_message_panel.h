#pragma once
// The bottom of the Agent tab, where the developer writes the next message:
// the mention completion, the message box, the mode picker and the row of
// Send or Stop, New chat and Chats. It sends nothing itself: it reports
// what the developer asked for, and the tab carries it out after drawing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/agent/agent.h"
#include "skv/app/agent/agent_context.h"
#include "side_tabs/agent_tab/agent_edit_rows.h"

namespace skv {
struct App;
class WindowState;
}

namespace skv::agent_panel {

struct MentionCandidate {
    std::string text;
    MentionKind kind = MentionKind::File;
    bool operator==(const MentionCandidate&) const = default;
};

// The workspace's files as the completion last listed them.
struct MentionCache {
    std::string workspace;
    std::uint64_t vm_generation = 0;
    std::vector<std::string> files;
};

// What the message panel keeps between frames. The App's message box text
// is the truth; `text` is the copy the toolkit edits, put back into the App
// by the tab after drawing.
struct MessagePanelState {
    std::string text;
    // The App's text as last seen, so that a change from outside (a hand-over,
    // a failed send) replaces what the toolkit holds.
    std::string seen;
    // A rewrite for the toolkit to take at its next callback, and the byte
    // offset of the cursor after it.
    std::optional<std::string> rewrite;
    std::size_t rewrite_cursor = 0;
    // The primary cursor as a byte offset, while the box keeps one.
    std::optional<std::size_t> cursor;
    bool focused = false;
    std::size_t completion_index = 0;
    MentionCache mention_cache;
    // The edit whose diff is open, and the diffs of the edits.
    std::optional<std::filesystem::path> expanded_edit;
    EditDiffCache diffs;
    CopyCheckCaches copy_checks;
    // The edit whose Undo asks first, because its file changed since.
    std::optional<std::filesystem::path> asking_undo;
    // The model-name field's text, present while the field is open.
    std::optional<std::string> custom_model_text;
};

struct MessagePanelRequests {
    bool send = false;
    bool stop = false;
    bool new_chat = false;
    bool toggle_chat_list = false;
    std::optional<AgentMode> mode;
    // The box's text when the developer changed it in this frame.
    std::optional<std::string> text;
    bool focus_taken = false;
    // The identities of the context items whose chips were clicked: they
    // don't go with the next message.
    std::vector<std::string> left_out;
    // Keep, Undo, Open, Keep all or Undo all of the edits under review.
    std::optional<EditAction> edit_action;
    // A model or effort picked in this frame; none inside means the agent's own choice.
    std::optional<std::optional<std::string>> model;
    std::optional<std::optional<std::string>> effort;
};

// The candidates for the mention query (the text after "@"), at most 8:
// files, then SavedVariables, then frames (the workspace addon's first).
std::vector<MentionCandidate> mention_candidates(std::string_view query, const std::vector<std::string>& files,
                                                 const std::vector<std::string>& saved_variables,
                                                 const std::vector<std::string>& own_frames,
                                                 const std::vector<std::string>& other_frames);
// The text with the mention word from `start` (a character index) up to the
// cursor (a character index) replaced by the candidate's mention and a
// blank; the new cursor's character index comes second.
std::pair<std::string, std::size_t> pick_mention(std::string_view text, std::size_t start, std::size_t cursor,
                                                 const MentionCandidate& candidate);

// What a row's action does to the panel itself (the open diff, the Undo
// that asks first); the action left for the tab to carry out, if any.
std::optional<EditAction> review_edit_action(MessagePanelState& box, const AgentState& state,
                                             std::optional<EditAction> action);

std::string_view mode_label(AgentMode mode);
std::string_view mode_explanation(AgentMode mode);

MessagePanelRequests agent_chat_view(MessagePanelState& box, const App& app, const WindowState& window,
                                     bool turn_running, std::string_view short_name);

}  // namespace skv::agent_panel
