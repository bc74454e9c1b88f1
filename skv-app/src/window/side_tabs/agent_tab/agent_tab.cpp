// The Agent side tab: the introduction while no agent can run, else the
// chat (the conversation above, the message panel at the bottom). What the
// developer asked for in a frame is carried out after drawing, in one
// command: the box's text, the mode, permission answers, a kept chat to
// resume or delete, Stop, New chat, and last the send.

#include <imgui.h>

#include <chrono>
#include <cmath>

#include "panel/panel.h"
#include "panel/window_state.h"
#include "shell/side_panel.h"
#include "side_tabs/agent_tab/agent_attachments.h"
#include "side_tabs/agent_tab/agent_message_panel.h"
#include "side_tabs/agent_tab/agent_panel_texts.h"
#include "side_tabs/agent_tab/agent_sending.h"
#include "side_tabs/agent_tab/agent_turn_view.h"
#include "side_tabs/agent_tab/coding_agent_settings.h"
#include "skv/app/agent/agent_chat_session.h"
#include "skv/app/agent/agent_choice.h"
#include "skv/app/agent/agent_edit_review.h"
#include "skv/app/agent/agent_file_rules.h"
#include "skv/app/agent/agent_prompts.h"
#include "skv/app/editor/editor_files.h"
#include "skv/app/model/app_views.h"
#include "skv/app/model/app.h"
#include "skv/app/settings/user_prefs.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "theme/icons.h"
#include "theme/themed_widgets.h"

namespace skv {

namespace {

using agent_panel::EditAction;
using agent_panel::KeptChatAction;
using agent_panel::MessagePanelRequests;
using agent_panel::PromptAnswer;

std::uint64_t unix_seconds_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A clock set before 1970 gives 0 here instead of wrapping to a huge unsigned number.
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

// A scrolling area with inner margins that fills the height given (0: the rest).
template <class Draw>
void margined_area(const char* id, float height, ImVec2 margin, Draw&& draw, ImGuiWindowFlags flags = 0) {
    // The padding is read when the child begins, so it is popped right after and doesn't leak into
    // windows that draw() opens.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
    // A child without a border ignores WindowPadding unless AlwaysUseWindowPadding is set.
    // EndChild below must run even when BeginChild returns false.
    const bool open =
        ImGui::BeginChild(id, ImVec2(0, height), false, ImGuiWindowFlags_AlwaysUseWindowPadding | flags);
    ImGui::PopStyleVar();
    if (open) draw();
    ImGui::EndChild();
}

// What one frame's drawing gathered, handed over as a whole to the command that runs carry_out. It
// holds its own short name and attachments, since the drawing context is gone by then.
struct AgentTabRequests {
    MessagePanelRequests panel;
    std::vector<PromptAnswer> answers;
    std::optional<KeptChatAction> chat;
    std::string short_name;
    // Where Open shows the file: its first changed line.
    std::optional<std::uint64_t> open_line;
    // What goes with a message sent in this frame, gathered while the Lua
    // world and the layout are at hand.
    agent_panel::GatheredAttachments gathered;
};

// A failed undo is reported in the dev log and doesn't stop the caller, so Undo all goes on with
// the remaining edits.
void undo_logged(App& app, std::size_t index, const std::string& short_name) {
    const Result<void, std::string> undone = undo_edit_with_notice(*app.agent, index);
    if (!undone) push_dev_log(app, kEngineLine, "Couldn't undo " + short_name + "'s change: " + undone.error());
}

// The action's index refers to the edits as they were drawn. Keep and Keep all drop entries from
// the list and leave the files as the agent wrote them.
void carry_out_edit(App& app, WindowState& window, const EditAction& action, const AgentTabRequests& requests) {
    std::vector<AgentEdit>& edits = app.agent->edits;
    switch (action.kind) {
    case EditAction::Kind::Keep:
        if (action.index < edits.size()) edits.erase(edits.begin() + static_cast<std::ptrdiff_t>(action.index));
        break;
    case EditAction::Kind::Undo: undo_logged(app, action.index, requests.short_name); break;
    case EditAction::Kind::KeepAll: edits.clear(); break;
    case EditAction::Kind::UndoAll:
        // Runs from the last edit to the first, so that an entry leaving the list doesn't shift
        // the indices still to come: with three edits it visits 2, 1, 0.
        for (std::size_t i = edits.size(); i > 0; --i) {
            // Undo all never drops a change made after the agent's: that one is undone on its own row.
            if (edit_changed_since_agent(edits[i - 1])) {
                push_dev_log(app, kEngineLine,
                             "Didn't undo " + relative_display_path(*app.agent, edits[i - 1].path) +
                                 ": it changed after " + requests.short_name + "'s last change. Undo it on its row.");
                continue;
            }
            undo_logged(app, i - 1, requests.short_name);
        }
        break;
    case EditAction::Kind::Open:
        show_file_line_in_code_view(code_view_host(app), window.editor, action.path, requests.open_line);
        break;
    // Nothing to do here: the open diff and the Undo that asks first live in the message panel's
    // own state, which review_edit_action handles.
    case EditAction::Kind::ToggleDiff:
    case EditAction::Kind::UndoAnyway:
    case EditAction::Kind::CancelUndo: break;
    }
}

// Applies one frame's requests to the App and the window. The order matters: the box's text is
// stored first because the send at the end reads it from there, and the mode, model and effort are
// set before a message can start a session.
void carry_out(App& app, WindowState& window, const AgentTabRequests& requests) {
    AgentState& agent = *app.agent;
    const MessagePanelRequests& panel = requests.panel;
    if (panel.text) window.agent_message_box.text = *panel.text;
    if (panel.focus_taken) window.agent_message_box.focus_requested = false;
    if (panel.mode) {
        agent.mode = *panel.mode;
        // An edit allowed under the old mode must not go through under the new one.
        agent.allowed_edit_paths.clear();
        app.prefs.agent_mode = agent_mode_text(*panel.mode);
    }
    if (panel.toggle_chat_list) agent.chat_list_open = !agent.chat_list_open;
    // Left-out items join the same set as items already sent, so a chip clicked away is treated as
    // if it had gone with an earlier message.
    agent.used_context_items.insert(panel.left_out.begin(), panel.left_out.end());
    // The outer optional says whether a pick was made in this frame, the inner one what it was. An
    // outer value holding an empty inner one therefore still calls the setter, to go back to the
    // agent's own choice.
    if (panel.model || panel.effort) {
        if (panel.model) set_agent_model(agent, *panel.model);
        if (panel.effort) set_agent_effort(agent, *panel.effort);
        // Copied after both setters have run, so that the preferences receive the picks as they
        // now stand.
        app.prefs.agent_models = agent.model_picks;
    }
    if (panel.edit_action) carry_out_edit(app, window, *panel.edit_action, requests);
    for (const PromptAnswer& answer : requests.answers) {
        for (std::string& line : answer_permission_prompt(agent, answer.number, answer.choice))
            push_dev_log(app, kEngineLine, std::move(line));
    }
    if (requests.chat) {
        const Result<void, std::string> done = requests.chat->kind == KeptChatAction::Kind::Resume
                                                   ? open_saved_chat(agent, requests.chat->id)
                                                   : delete_saved_chat(agent, requests.chat->id);
        if (!done) push_dev_log(app, kEngineLine, "Agent panel: " + done.error());
    }
    // Stop and New chat come before the send, so a message sent in the same frame goes into the
    // new chat rather than the one being left.
    if (panel.stop) stop_agent_turn(agent);
    if (panel.new_chat) start_new_chat(agent);
    // A box holding just white space sends nothing and keeps its text.
    if (panel.send && !unicode::trim(window.agent_message_box.text).empty()) {
        // The box is emptied before sending because send_agent_message puts the message back when
        // it fails; clearing it afterwards would lose the developer's text.
        const std::string message = std::exchange(window.agent_message_box.text, std::string());
        for (const std::string& failure : requests.gathered.failures)
            agent.transcript.push_back(TranscriptEntry::notice("Not sent with the message: " + failure));
        // Items count as used once the send succeeded. After a failure they stay unmarked, so they
        // can go along when the message is sent again.
        if (send_agent_message(app, window, message, requests.gathered.attachments))
            agent.used_context_items.insert(requests.gathered.sent_items.begin(), requests.gathered.sent_items.end());
    }
}

// Draws the tab from a read-only App and hands changes over as commands that run later. Between
// frames it keeps the settings form's state, the message panel's state and the height of the
// message panel, which the layout of the next frame needs.
class AgentTabPanel final : public Panel {
public:
    AgentTabPanel() : look_(shell::side_tab_look(SidePanelTab::Agent, "Agent", "Agent", icons::kChatCircleDots)) {
        look_.scrolls_itself = true;
    }

    const PanelLook& look() const override { return look_; }

    // A request that waits for the developer shows on the tab's button, so
    // that it is seen while another tab is open.
    std::optional<std::string> badge(const App& model) const override {
        // No agent and no waiting prompts both give no badge, so the button doesn't show "0".
        if (!model.agent || model.agent->pending_prompts.empty()) return std::nullopt;
        return std::to_string(model.agent->pending_prompts.size());
    }

    void draw(PanelContext& context) override {
        const App& app = context.model;
        if (!app.agent) return;
        const AgentState& agent = *app.agent;
        // A transcript that isn't empty keeps the chat on screen even when no agent can start, so
        // the conversation stays readable.
        const bool chat_face = (agent.desktop && coding_agent_ready(agent)) || !agent.transcript.empty();
        if (!chat_face) {
            draw_introduction(context);
            return;
        }
        const std::string workspace(unicode::trim(app.workspace_path));
        // Compared in each frame the chat is drawn, so switching the workspace asks for a new list
        // without any event. The path is captured by value because the command outlives this call.
        if (!workspace.empty() && agent.chat_list_workspace != absolute_path_text(path_from_utf8(workspace))) {
            context.intents.command(
                [workspace](App& model) { refresh_chat_list(*model.agent, path_from_utf8(workspace), false); });
        }
        const std::string short_name = agent_panel::agent_short_name(agent);
        const bool running = agent.turn_running;
        AgentTabRequests requests;

        // The separator line takes one pixel, with the item spacing above and below it.
        const float separator = ImGui::GetStyle().ItemSpacing.y * 2 + 1;
        // The conversation is drawn before the message panel, so it relies on the height the panel
        // had in the last frame. With 600 pixels available, a panel of 160 and a spacing of 4, it
        // gets 600 - 160 - 9 = 431. The floor of 40 keeps it visible in a very low window.
        const float turns_height = std::max(ImGui::GetContentRegionAvail().y - bottom_height_ - separator, 40.0f);
        margined_area("##skv_agent_turns", turns_height, ImVec2(12, 6), [&] {
            // One pixel of tolerance keeps a fractional scroll position from counting as scrolled
            // up.
            const bool at_bottom = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1;
            agent_panel::TurnViewResult view =
                agent_panel::agent_turn_view(agent, short_name, app.prefs.agent_activity_open, unix_seconds_now());
            requests.answers = std::move(view.answers);
            requests.chat = std::move(view.chat);
            // Follow the conversation while it grows, unless the developer scrolled up.
            if (at_bottom) ImGui::SetScrollHereY(1.0f);
        });
        ImGui::Separator();
        // The child's background is painted when the child begins, so the colour has to be pushed
        // before margined_area.
        ImGui::PushStyleColor(ImGuiCol_ChildBg, palette::kPanel.packed());
        margined_area("##skv_agent_message_panel", 0, ImVec2(12, 8), [&] {
            requests.panel = agent_panel::agent_chat_view(box_, app, context.window, running, short_name);
            // Measures the content for the next frame's layout. The cursor position already
            // includes the top margin, and the 8 added is the bottom one: a cursor at 151.3 gives
            // 160. A panel that grows is thus short of room for one frame, and the flags below
            // keep a scrollbar from flashing up meanwhile.
            bottom_height_ = std::max(20.0f, std::ceil(ImGui::GetCursorPosY() + 8));
        }, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        ImGui::PopStyleColor();

        requests.short_name = short_name;
        const MessagePanelRequests& panel = requests.panel;
        // Attachments are gathered here because the Lua world, the selected frame and the shown
        // layout come with the drawing context, which carry_out doesn't get.
        if (panel.send && !running) {
            // Text typed in this frame hasn't reached the window's message box yet, so the panel's
            // copy takes precedence; otherwise mentions just typed would be missed.
            const std::string message = panel.text.value_or(context.window.agent_message_box.text);
            if (!unicode::trim(message).empty())
                requests.gathered = agent_panel::gather_attachments(app, context.window.editor,
                                                                    context.window.selected_frame, context.world,
                                                                    context.shown_layout, message);
        }
        // The line is worked out now because the diff cache belongs to this panel. When no edit
        // has the path, open_line stays empty and the file is opened without one.
        if (panel.edit_action && panel.edit_action->kind == EditAction::Kind::Open) {
            for (const AgentEdit& edit : agent.edits) {
                if (!paths_equal(edit.path, panel.edit_action->path)) continue;
                requests.open_line = first_changed_line(diff_agent_edit(edit, box_.diffs));
                break;
            }
        }
        // A frame without requests queues no command. A request added to AgentTabRequests or
        // MessagePanelRequests must be tested here too, or it is dropped whenever it comes alone.
        if (panel.model || panel.effort || panel.edit_action || panel.text || panel.focus_taken || panel.mode || panel.toggle_chat_list || panel.stop || panel.new_chat || !panel.left_out.empty() ||
            panel.send || !requests.answers.empty() || requests.chat) {
            // Moves the requests into the command, so neither `requests` nor the `panel` reference
            // into it may be read after this point.
            context.intents.window_command([requests = std::move(requests)](App& model, WindowState& window) {
                carry_out(model, window, requests);
            });
        }
    }

    agent_panel::MessagePanelState& message_box() { return box_; }

private:
    // No agent can start here, yet an agent of the developer's own may be
    // connected to the tools and wait for an answer: its cards come first.
    void draw_introduction(PanelContext& context) {
        const AgentState& agent = *context.model.agent;
        margined_area("##skv_agent_intro", 0, ImVec2(12, 6), [&] {
            if (!agent.pending_prompts.empty()) {
                AgentTabRequests requests;
                requests.short_name = agent_panel::agent_short_name(agent);
                requests.answers = agent_panel::permission_prompt_cards(agent, requests.short_name);
                if (!requests.answers.empty()) {
                    // Just the answers and the short name are filled in, so the other steps of
                    // carry_out find nothing to do.
                    context.intents.window_command([requests = std::move(requests)](App& model, WindowState& window) {
                        carry_out(model, window, requests);
                    });
                }
            }
            themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText,
                         "Chat with a coding agent about this addon. Its SKV tools run the tests, reload, and read the "
                         "dev log in this window.",
                         true);
            ImGui::Dummy(ImVec2(0, 4));
            // Shares settings_ across frames, so what the form holds survives while the
            // introduction is redrawn.
            coding_agent_settings(context, settings_, false);
        });
    }

    PanelLook look_;
    CodingAgentSettingsState settings_;
    agent_panel::MessagePanelState box_;
    // The message panel's height as last measured; 160 stands in until the first chat frame has
    // been drawn.
    float bottom_height_ = 160;
};

}  // namespace

std::unique_ptr<Panel> make_agent_tab_panel(App&) { return std::make_unique<AgentTabPanel>(); }

}  // namespace skv
