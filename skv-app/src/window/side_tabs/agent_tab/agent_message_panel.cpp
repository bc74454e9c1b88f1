/*
 * Draws the Agent tab's message panel for one frame and gathers what the developer asked for into
 * MessagePanelRequests, which the caller carries out. agent_chat_view sets the order: edits,
 * context chips, text taken over from the App, mention list, message box, pickers and buttons. The
 * mention list comes before the box because it takes the arrow, Tab and Enter keys that the box
 * would otherwise act on. The draft lives in MessagePanelState, and changes made by code reach the
 * box being edited through its rewrite field and the input callback. The caret is kept in bytes,
 * while the mention functions count characters.
 */
#include "side_tabs/agent_tab/agent_message_panel.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "panel/window_state.h"
#include "side_tabs/agent_tab/agent_attachments.h"
#include "side_tabs/agent_tab/agent_glyphs.h"
#include "side_tabs/agent_tab/agent_panel_texts.h"
#include "side_tabs/agent_tab/agent_sending.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/agent/acp.h"
#include "skv/app/agent/agent_choice.h"
#include "skv/app/agent/agent_file_rules.h"
#include "skv/app/agent/agent_prompts.h"
#include "skv/app/model/app.h"
#include "skv/app/model/reload_actions.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "skv/lua/world/world.h"
#include "theme/button_looks.h"
#include "theme/dock_paint.h"
#include "theme/themed_widgets.h"

namespace skv::agent_panel {

namespace {

// Limits the whole list in mention_candidates, and also each of the two frame lists collected for
// it.
constexpr std::size_t kCandidateRows = 8;
constexpr std::string_view kNoCandidates = "No file, frame, or SavedVariable has that in its name.";

void tip(std::string_view text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

// The needle must be in lower case already, as split_query returns it; only the name is folded
// here. An empty needle matches every name.
bool contains_needle(std::string_view name, std::string_view needle) {
    return needle.empty() || unicode::to_lower_full(name).find(needle) != std::string::npos;
}

// Pressed in this frame; taken, the widgets drawn after this see nothing.
bool take_key(ImGuiKey key) {
    ImGuiIO& io = ImGui::GetIO();
    // KeyMap gives the index of the key in KeysDown; a negative one means the key isn't mapped.
    const int index = io.KeyMap[key];
    if (index < 0 || !ImGui::IsKeyPressed(index)) return false;
    // A duration of -1 is ImGui's mark for a key that isn't down, so later checks in this frame
    // don't see the press. Without it the Enter that picks a mention would also put a line break
    // into the message.
    io.KeysDown[index] = false;
    io.KeysDownDuration[index] = -1.0f;
    return true;
}

// ImGui calls this for two events: when the text needs another buffer size, and in each frame in
// which the box is active.
int message_box_callback(ImGuiInputTextCallbackData* data) {
    auto* box = static_cast<MessagePanelState*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        // The string must have its new size before its pointer is handed back, because resizing
        // can move the storage and ImGui goes on writing through Buf.
        box->text.resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = box->text.data();
        return 0;
    }
    // An active box edits ImGui's own copy of the text, so a change made by code has to go in
    // through these calls. The caret is set after the insertion, in bytes, and the reset makes
    // sure that the rewrite is applied once.
    if (box->rewrite) {
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, box->rewrite->c_str());
        data->CursorPos = data->SelectionStart = data->SelectionEnd = static_cast<int>(box->rewrite_cursor);
        box->rewrite.reset();
    }
    // mention_completion reads this in the next frame, before the box is drawn again.
    box->cursor = static_cast<std::size_t>(data->CursorPos);
    return 0;
}

// Takes the App's text when it changed there; while the toolkit edits the
// box, the change reaches it through the callback.
void follow_app_text(MessagePanelState& box, const std::string& app_text, bool focus) {
    // The seen text is the last one that the App and the box had in common. Comparing with it, and
    // not with the box's text, keeps the developer's typing from being taken for a change in the
    // App.
    if (app_text == box.seen && !focus) return;
    const bool changed = app_text != box.seen;
    box.seen = app_text;
    if (changed) box.text = app_text;
    // A request for focus alone leaves the text as it is but still puts the caret at its end. The
    // cursor is set here as well, so the mention list of this same frame already uses the new
    // place.
    if (changed || focus) {
        box.rewrite = box.text;
        box.rewrite_cursor = box.text.size();
        box.cursor = box.text.size();
    }
}

// Collects the frames of the first workspace addon when own is true, and the others when it is
// false, including frames that have no addon. With no such addon loaded, no frame is the
// developer's own and they all fall into the second group. The limit counts matches, not the
// frames looked at.
std::vector<std::string> frame_names(const App& app, bool own, std::string_view needle, std::size_t limit) {
    std::vector<std::string> names;
    const AddonEntry* addon = app.load ? first_workspace_addon(app) : nullptr;
    for (const auto& [name, record] : app.frames.frames()) {
        if (names.size() >= limit) break;
        const bool mine = addon != nullptr && record.addon && *record.addon == addon->name;
        if (mine == own && contains_needle(name, needle)) names.push_back(name);
    }
    return names;
}

std::string_view candidate_icon(MentionKind kind) {
    if (kind == MentionKind::Frame) return glyphs::kFrame;
    if (kind == MentionKind::Sv) return glyphs::kSavedVariable;
    return glyphs::kFile;
}

// The needle and the kind a prefix names, when it names one.
std::pair<std::string, std::optional<MentionKind>> split_query(std::string_view query) {
    // "Frame:Pla" gives the needle "pla" and the kind Frame. A prefix that isn't known stays part
    // of the needle: "foo:bar" is looked for as a whole, in all kinds.
    const std::size_t colon = query.find(':');
    if (colon != std::string_view::npos) {
        std::string prefix(query.substr(0, colon));
        std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        std::optional<MentionKind> kind;
        if (prefix == "file") kind = MentionKind::File;
        if (prefix == "frame") kind = MentionKind::Frame;
        if (prefix == "sv") kind = MentionKind::Sv;
        if (kind) return {unicode::to_lower_full(query.substr(colon + 1)), kind};
    }
    return {unicode::to_lower_full(query), std::nullopt};
}

const std::vector<std::string>& workspace_files(MessagePanelState& box, const App& app) {
    const std::string workspace(unicode::trim(app.workspace_path));
    const std::uint64_t generation = app.world ? app.world->vm_generation() : 0;
    MentionCache& cache = box.mention_cache;
    // The folder is walked again when the workspace or the VM generation changes, not in each
    // frame. An empty list doesn't count as cached, so the first files put into an empty workspace
    // are found as well.
    if (cache.workspace != workspace || cache.vm_generation != generation || cache.files.empty()) {
        cache.workspace = workspace;
        cache.vm_generation = generation;
        cache.files.clear();
        if (!workspace.empty()) collect_workspace_files(path_from_utf8(workspace), "", cache.files);
    }
    return cache.files;
}

// When list_shown is set, Enter belongs to the list and agent_chat_view doesn't send. The pick
// holds the whole new text and the caret after it, counted in characters.
struct Completion {
    bool list_shown = false;
    std::optional<std::pair<std::string, std::size_t>> picked;
};

Completion mention_completion(MessagePanelState& box, const App& app) {
    Completion result;
    // Turns the caret from bytes into characters: in "é@fr" the end is byte 5 but character 4. The
    // min covers a text that became shorter than the stored caret, and without a caret the end of
    // the text is used.
    const std::size_t cursor =
        box.cursor ? char_count_before(box.text, std::min(*box.cursor, box.text.size()))
                   : char_count_before(box.text, box.text.size());
    const std::optional<MentionAtCursor> mention = mention_at_cursor(box.text, cursor);
    if (!mention) {
        // With no mention at the caret the next list starts at its first row again.
        box.completion_index = 0;
        return result;
    }
    const auto [needle, kind] = split_query(mention->query);
    std::vector<std::string> saved_variables;
    if (app.load) {
        if (const AddonEntry* addon = first_workspace_addon(app)) {
            saved_variables = addon->saved_variables;
            saved_variables.insert(saved_variables.end(), addon->saved_variables_per_character.begin(),
                                   addon->saved_variables_per_character.end());
        }
    }
    static const std::vector<std::string> kNone;
    // The prefix is put back in its plain form because mention_candidates splits the query itself.
    // Typed as "SV:Db", it is passed on as "sv:db".
    const std::string query = kind ? (kind == MentionKind::File ? "file:" : kind == MentionKind::Frame ? "frame:" : "sv:") + needle
                                   : needle;
    const bool frames = !kind || *kind == MentionKind::Frame;
    const std::vector<MentionCandidate> candidates = mention_candidates(
        query, (!kind || *kind == MentionKind::File) ? workspace_files(box, app) : kNone,
        (!kind || *kind == MentionKind::Sv) ? saved_variables : kNone,
        frames ? frame_names(app, true, needle, kCandidateRows) : kNone,
        frames ? frame_names(app, false, needle, kCandidateRows) : kNone);
    // list_shown stays false here, so Enter still sends a message whose mention matches nothing,
    // and the arrow keys still move the caret.
    if (candidates.empty()) {
        themed_label(proportional_font(12.5f), palette::kFaintText, kNoCandidates, true);
        return result;
    }
    result.list_shown = true;
    const std::size_t last = candidates.size() - 1;
    // The list can shrink as the developer types, so the marked row is pulled back to the last
    // one. The list isn't empty at this point, which keeps size() - 1 from wrapping around.
    box.completion_index = std::min(box.completion_index, last);
    std::optional<std::size_t> pick;
    // The keys count only while the box is being edited; a click on a row works without that. The
    // mark wraps at both ends: with three rows, Down on the last goes to the first, and Up on the
    // first goes to the last.
    if (box.focused) {
        if (take_key(ImGuiKey_DownArrow)) box.completion_index = box.completion_index == last ? 0 : box.completion_index + 1;
        if (take_key(ImGuiKey_UpArrow)) box.completion_index = box.completion_index == 0 ? last : box.completion_index - 1;
        // Enter is taken on its own line, before Tab is tested, so that the short-circuit can't
        // leave it for the message box.
        const bool enter = take_key(ImGuiKey_Enter) || take_key(ImGuiKey_KeyPadEnter);
        if (take_key(ImGuiKey_Tab) || enter) pick = box.completion_index;
    }
    dock::CardLook look;
    look.fill = palette::kSurface;
    look.margin_min = look.margin_max = ImVec2(4, 4);
    dock::card(look, [&] {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 1));
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const std::string row = std::string(candidate_icon(candidates[i].kind)) + " " + candidates[i].text;
            ImGui::PushID(static_cast<int>(i));
            ImGui::PushStyleColor(ImGuiCol_Header, palette::kHovered.packed());
            if (ImGui::Selectable(row.c_str(), i == box.completion_index, 0, ImVec2(0, 18))) pick = i;
            ImGui::PopStyleColor();
            tip(format_context_mention({candidates[i].kind, candidates[i].text}));
            ImGui::PopID();
        }
        ImGui::PopStyleVar();
    });
    ImGui::Dummy(ImVec2(0, 4));
    // The new text is only returned; agent_chat_view puts it into the box, where the rewrite has
    // to be set along with it.
    if (pick) {
        result.picked = pick_mention(box.text, mention->start, cursor, candidates[*pick]);
        box.completion_index = 0;
    }
    return result;
}

ButtonStyle chip_style() {
    ButtonStyle style = subtle_button_style();
    style.label_font = proportional_font(11);
    style.height = 20;
    return style;
}

std::string_view item_icon(ContextItem::Kind kind) {
    if (kind == ContextItem::Kind::File) return glyphs::kFile;
    if (kind == ContextItem::Kind::Frame) return glyphs::kFrame;
    return glyphs::kErrorItem;
}

// A chip per item; a click leaves the item out of the next message.
void context_chips(const App& app, const WindowState& window, std::string_view short_name,
                   MessagePanelRequests& requests) {
    // The same call with the same sources as in gather_attachments, so the chips show the items
    // from which the attachments are made.
    const std::vector<ContextItem> items =
        collect_context_items(context_sources_of(app), window.editor, window.selected_frame);
    if (items.empty()) return;
    const ButtonStyle style = chip_style();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 4));
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string label = context_item_label(items[i]);
        const std::string text = chip_label(label) + " " + std::string(glyphs::kCross);
        ImGui::PushID(static_cast<int>(i));
        // A chip that would pass the panel's edge starts the next line.
        const float width = styled_button_width(
            text_job_size(icon_label_job(item_icon(items[i].kind), style.icon_font, text, style.label_font, style.text)).x,
            style.padding, 0);
        // SameLine comes first because the cursor then tells where the chip would begin. With the
        // edge at 300, a chip 60 wide that would begin at 250 ends at 310, so it goes to a new
        // line. The first chip isn't tested and stays where it is, even if it is too wide.
        if (i > 0) {
            ImGui::SameLine();
            if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
        }
        if (styled_button(item_icon(items[i].kind), text, style, 0).clicked)
            requests.left_out.push_back(context_item_identity(items[i]));
        tip(label + " goes with your next message to " + std::string(short_name) + ", once. Click to leave it out.");
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    ImGui::Dummy(ImVec2(0, 4));
}

// Choosing the mode that is already set makes no request. The closed picker explains the current
// mode; once open, each choice explains itself.
void mode_picker(AgentMode mode, MessagePanelRequests& requests) {
    themed_label(proportional_font(11.5f), palette::kFaintText, "Mode");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::clamp(std::floor(ImGui::GetContentRegionAvail().x), 80.0f, 180.0f));
    const std::string current(mode_label(mode));
    const bool open = ImGui::BeginCombo("##skv_agent_mode", current.c_str());
    if (!open) tip(mode_explanation(mode));
    if (!open) return;
    for (AgentMode choice : {AgentMode::Ask, AgentMode::AutoAcceptEdits, AgentMode::PlanOnly}) {
        const std::string text(mode_label(choice));
        if (ImGui::Selectable(text.c_str(), choice == mode) && choice != mode) requests.mode = choice;
        tip(mode_explanation(choice));
    }
    ImGui::EndCombo();
}

// The closed text of a picker: the picked choice's name, else its value, else "Default".
std::string picked_label(const std::optional<std::string>& picked, const std::vector<ModelMenuEntry>& models) {
    // A value that isn't in the list, such as a model name typed by hand, is shown as it is.
    if (!picked || picked->empty()) return "Default";
    for (const ModelMenuEntry& entry : models)
        if (entry.value == *picked && !entry.display_name.empty()) return entry.display_name;
    return *picked;
}

float picker_width() { return std::clamp(std::floor(ImGui::GetContentRegionAvail().x), 80.0f, 180.0f); }

// Offers the agent's models and, when the menu allows it, a field for typing another name. The
// field's text lives in custom_model_text, so it stays open from frame to frame until a model is
// picked or used, or the typing is cancelled.
void model_picker(MessagePanelState& box, const AgentState& state, bool turn_running, MessagePanelRequests& requests) {
    const std::optional<ModelMenu> menu = model_menu(state);
    if (!menu) return;
    themed_label(proportional_font(11.5f), palette::kFaintText, "Model");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(picker_width());
    // The list is greyed out during a turn. BeginDisabled and EndDisabled must come in pairs, so
    // both hang on the same flag.
    if (turn_running) ImGui::BeginDisabled();
    const std::string closed = picked_label(menu->current, menu->models);
    bool other = false;
    if (ImGui::BeginCombo("##skv_agent_model", closed.c_str())) {
        if (menu->offers_default) {
            // An empty value inside the request asks for the agent's default; a request that isn't
            // set at all means that nothing was chosen.
            if (ImGui::Selectable("Default", !menu->current)) requests.model = std::optional<std::string>();
            tip(menu->default_label.empty() ? std::string("The agent's own choice")
                                            : "The agent's own choice: " + menu->default_label);
        }
        for (const ModelMenuEntry& entry : menu->models) {
            const std::string text = entry.display_name.empty() ? entry.value : entry.display_name;
            ImGui::PushID(entry.value.c_str());
            if (ImGui::Selectable(text.c_str(), menu->current == entry.value))
                requests.model = std::optional<std::string>(entry.value);
            if (entry.description && !entry.description->empty()) tip(*entry.description);
            ImGui::PopID();
        }
        if (menu->offers_other) {
            other = ImGui::Selectable("Other…");
            tip("Type a model's name, as the agent takes it");
        }
        ImGui::EndCombo();
    }
    if (turn_running) ImGui::EndDisabled();
    // Picking from the list drops a name being typed, and "Other…" opens the field with the
    // current model in it.
    if (requests.model) box.custom_model_text.reset();
    if (other) box.custom_model_text = menu->current.value_or("");
    if (!box.custom_model_text) return;
    ImFont* mono = theme_font({FontFamily::Monospace, 11.5f});
    if (mono != nullptr) ImGui::PushFont(mono);
    ImGui::SetNextItemWidth(std::max(std::floor(ImGui::GetContentRegionAvail().x - 10), 60.0f));
    std::string& typed = *box.custom_model_text;
    // The size handed over is the capacity plus one for the closing null character, which a
    // std::string always has room for. When the text needs more, the resize callback grows the
    // string.
    const bool entered = ImGui::InputTextWithHint(
        "##skv_agent_model_name", "A model's name", typed.data(), typed.capacity() + 1,
        ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_EnterReturnsTrue,
        [](ImGuiInputTextCallbackData* data) {
            // Resize is the one callback event the flags ask for, so the event needn't be checked.
            auto* owned = static_cast<std::string*>(data->UserData);
            owned->resize(static_cast<std::size_t>(data->BufTextLen));
            data->Buf = owned->data();
            return 0;
        },
        &typed);
    if (mono != nullptr) ImGui::PopFont();
    const ButtonStyle style = secondary_button_style();
    const bool use = styled_button({}, "Use", style, 0).clicked || entered;
    ImGui::SameLine();
    const bool cancel = styled_button({}, "Cancel", style, 0).clicked;
    // During a turn Use and Enter do nothing, and the typed name stays for later. The name is
    // copied into the request before the reset, because typed refers to the string that the reset
    // destroys.
    if (use && !turn_running) {
        requests.model = std::optional<std::string>(typed);
        box.custom_model_text.reset();
    } else if (cancel) {
        box.custom_model_text.reset();
    }
}

void effort_picker(const AgentState& state, bool turn_running, MessagePanelRequests& requests) {
    const std::optional<ConfigOption> option = effort_choices(state);
    if (!option || option->choices.empty()) return;
    // The choices are put into the form of model entries so that picked_label serves both pickers.
    std::vector<ModelMenuEntry> entries;
    for (const ConfigChoice& choice : option->choices) entries.push_back({choice.value, choice.name, choice.description});
    themed_label(proportional_font(11.5f), palette::kFaintText, "Effort");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(picker_width());
    if (turn_running) ImGui::BeginDisabled();
    // An empty value means that no effort is set, which the closed picker shows as "Default".
    const std::optional<std::string> current =
        option->current_value.empty() ? std::nullopt : std::optional<std::string>(option->current_value);
    if (ImGui::BeginCombo("##skv_agent_effort", picked_label(current, entries).c_str())) {
        // "Default" is offered only for an agent that find_acp_agent doesn't know; for the others
        // the list holds just the choices they reported.
        if (!find_acp_agent(state.agent_id) && ImGui::Selectable("Default", !current))
            requests.effort = std::optional<std::string>();
        for (const ModelMenuEntry& entry : entries) {
            const std::string text = entry.display_name.empty() ? entry.value : entry.display_name;
            ImGui::PushID(entry.value.c_str());
            if (ImGui::Selectable(text.c_str(), current == entry.value))
                requests.effort = std::optional<std::string>(entry.value);
            if (entry.description && !entry.description->empty()) tip(*entry.description);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    if (turn_running) ImGui::EndDisabled();
}

// The warm colours mark the Chats button while its list is open.
ButtonStyle open_chats_style() {
    ButtonStyle style = secondary_button_style();
    style.fill = {28, 14, 7, 31};
    style.hover_fill = {37, 19, 9, 41};
    style.border = {116, 58, 30, 128};
    style.hover_border = palette::kAccent;
    style.text = style.hover_text = palette::kAccentHovered;
    return style;
}

void buttons_row(const AgentState& state, bool turn_running, MessagePanelRequests& requests) {
    const ButtonStyle style = secondary_button_style();
    if (turn_running) {
        requests.stop |= styled_button(glyphs::kStop, "Stop", style, 0).clicked;
    } else {
        // Enter in the message box may have set send already in this frame, and a plain assignment
        // would clear it. Stop takes the place of Send while a turn runs.
        requests.send |= styled_button(glyphs::kSend, "Send", style, 0).clicked;
    }
    ImGui::SameLine();
    requests.new_chat |= styled_button(glyphs::kNewChat, "New chat", style, 0).clicked;
    tip("Ends this conversation: the next message starts a new one. It stays in Chats.");
    ImGui::SameLine();
    const std::string chats = "Chats (" + std::to_string(state.chat_list.size()) + ")";
    requests.toggle_chat_list |=
        styled_button(glyphs::kChats, chats, state.chat_list_open ? open_chats_style() : style, 0).clicked;
    tip("This workspace's earlier chats, to resume or delete");
    if (const std::optional<std::string> model = current_model_label(state)) {
        ImGui::SameLine();
        themed_label(proportional_font(10.5f), palette::kFaintText, *model);
        tip("What this chat's session runs on, as the agent reported it");
    }
}

}  // namespace

// Settles what concerns just the panel, such as opening a diff or asking before an Undo, and
// returns the actions that the caller has to carry out. An empty result means that nothing is left
// to do.
std::optional<EditAction> review_edit_action(MessagePanelState& box, const AgentState& state,
                                             std::optional<EditAction> action) {
    if (!action) return std::nullopt;
    switch (action->kind) {
    case EditAction::Kind::ToggleDiff: {
        // One diff is open at a time: a click on the open file closes it, and a click on another
        // file moves the diff there.
        const bool open = box.expanded_edit && paths_equal(*box.expanded_edit, action->path);
        box.expanded_edit = open ? std::nullopt : std::optional<std::filesystem::path>(action->path);
        return std::nullopt;
    }
    case EditAction::Kind::Undo:
        // An Undo would also discard what the developer changed after the agent, so in that case
        // the path is remembered and the question is drawn from the next frame on. The index is
        // tested first, as the list is read with it.
        if (action->index < state.edits.size() && edit_changed_since_agent(state.edits[action->index])) {
            box.asking_undo = action->path;
            return std::nullopt;
        }
        return action;
    case EditAction::Kind::UndoAnyway:
        // The answer becomes a plain Undo and goes out without the check above, so the caller has
        // one kind of undo for a single file to handle.
        box.asking_undo.reset();
        action->kind = EditAction::Kind::Undo;
        return action;
    case EditAction::Kind::CancelUndo: box.asking_undo.reset(); return std::nullopt;
    default: return action;
    }
}

// Fills the list in a fixed order: files, SavedVariables, own frames, other frames. The limit is
// for all of them together: with six files and three SavedVariables that match, the list shows the
// six files, two of the variables and no frame.
std::vector<MentionCandidate> mention_candidates(std::string_view query, const std::vector<std::string>& files,
                                                 const std::vector<std::string>& saved_variables,
                                                 const std::vector<std::string>& own_frames,
                                                 const std::vector<std::string>& other_frames) {
    const auto [needle, kind] = split_query(query);
    std::vector<MentionCandidate> out;
    const auto gather = [&](const std::vector<std::string>& names, MentionKind of) {
        // A prefix in the query, such as "sv:", leaves just the names of that kind.
        if (kind && *kind != of) return;
        for (const std::string& name : names) {
            if (out.size() >= kCandidateRows) return;
            if (contains_needle(name, needle)) out.push_back({name, of});
        }
    };
    gather(files, MentionKind::File);
    gather(saved_variables, MentionKind::Sv);
    gather(own_frames, MentionKind::Frame);
    gather(other_frames, MentionKind::Frame);
    return out;
}

std::pair<std::string, std::size_t> pick_mention(std::string_view text, std::size_t start, std::size_t cursor,
                                                 const MentionCandidate& candidate) {
    // The start and the cursor count characters while substr takes bytes, so both are converted
    // first. With start 4 and cursor 8, the characters 4 to 7 are replaced and the text after them
    // stays. If the inserted mention has 18 characters with its space, the caret returned is 4 +
    // 18 = 22.
    const std::size_t from = byte_offset_of_char(text, start);
    const std::size_t to = byte_offset_of_char(text, cursor);
    const std::string inserted = format_context_mention({candidate.kind, candidate.text}) + " ";
    std::string out = std::string(text.substr(0, from)) + inserted + std::string(text.substr(to));
    return {std::move(out), start + char_count_before(inserted, inserted.size())};
}

// The labels are literals, so the returned view stays valid. The return after the switch serves a
// value outside the enum.
std::string_view mode_label(AgentMode mode) {
    switch (mode) {
    case AgentMode::Ask: return "Ask";
    case AgentMode::AutoAcceptEdits: return "Auto-accept edits";
    case AgentMode::PlanOnly: return "Plan only";
    }
    return "Ask";
}

std::string_view mode_explanation(AgentMode mode) {
    switch (mode) {
    case AgentMode::Ask: return "Edits and tools that change SKV's state ask you first.";
    case AgentMode::AutoAcceptEdits:
        return "Edits are kept as they're made, and you can still undo each one. Tools that change SKV's state ask "
               "you first.";
    case AgentMode::PlanOnly:
        return "The agent reads and runs the tests, but doesn't edit files or change SKV's state: it says what it "
               "would change.";
    }
    return "";
}

// The caller must have set app.agent, which is used here without a check. The App and the window
// are only read; changes to them go out through the requests, while the box keeps the state of the
// panel itself.
MessagePanelRequests agent_chat_view(MessagePanelState& box, const App& app, const WindowState& window,
                                     bool turn_running, std::string_view short_name) {
    MessagePanelRequests requests;
    if (!app.agent->edits.empty()) {
        std::optional<EditAction> action =
            edits_under_review(*app.agent, box.expanded_edit, box.asking_undo, box.diffs, box.copy_checks,
                               short_name);
        requests.edit_action = review_edit_action(box, *app.agent, std::move(action));
    }
    context_chips(app, window, short_name, requests);
    // The request stays with the window until its owner clears it; focus_taken reports that this
    // frame has used it.
    const bool focus = window.agent_message_box.focus_requested;
    follow_app_text(box, window.agent_message_box.text, focus);
    requests.focus_taken = focus;

    // Has to run before the message box, so that a key meant for the list is gone when the box
    // looks for it. The caret it uses is the one the box stored in the frame before.
    const Completion completion = mention_completion(box, app);
    if (completion.picked) {
        // The text is set twice because an active box doesn't read box.text again; the rewrite
        // reaches it through the callback. The pick counts its caret in characters, and the box
        // needs bytes.
        box.text = completion.picked->first;
        box.rewrite = box.text;
        box.rewrite_cursor = byte_offset_of_char(box.text, completion.picked->second);
        box.cursor = box.rewrite_cursor;
    }
    // The keys are tested last, so Enter is taken just when it would send: with the list open it
    // picks a mention, and with Shift it stays with the box for a line break.
    if (box.focused && !completion.list_shown && !ImGui::GetIO().KeyShift &&
        (take_key(ImGuiKey_Enter) || take_key(ImGuiKey_KeyPadEnter))) {
        // During a turn Enter is still taken but sends nothing, so the draft doesn't gain a line
        // break by accident.
        requests.send = !turn_running;
    }

    // Taken after a picked mention was put in, so the comparison further down finds typing only,
    // and the pick is tested there separately.
    const std::string before = box.text;
    const float width = std::floor(std::max(ImGui::GetContentRegionAvail().x, 1.0f));
    ImFont* font = theme_font(proportional_font(13));
    if (font != nullptr) ImGui::PushFont(font);
    // Gives the focus to the next widget, so no other widget may come between this and the box.
    if (focus) ImGui::SetKeyboardFocusHere();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float height = ImGui::GetTextLineHeight() * 3 + ImGui::GetStyle().FramePadding.y * 2;
    ImGui::PushStyleColor(ImGuiCol_FrameBg, palette::kDeepest.packed());
    // The box needs both callbacks: Resize to let the string grow, and Always to apply a rewrite
    // and store the caret in each active frame.
    ImGui::InputTextMultiline("##skv_agent_message", box.text.data(), box.text.capacity() + 1, ImVec2(width, height),
                              ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackAlways,
                              message_box_callback, &box);
    ImGui::PopStyleColor();
    // Refers to the item drawn last, so it must follow the box directly. Without focus the caret
    // is forgotten, and mention_completion then works from the end of the text.
    box.focused = ImGui::IsItemActive();
    if (!box.focused) box.cursor.reset();
    // The multi-line box is a child window drawn over its parent, so the hint
    // goes into the box's own draw list, clipped to the box.
    if (ImGuiWindow* parent = ImGui::GetCurrentWindow(); box.text.empty() && !parent->DC.ChildWindows.empty()) {
        ImGuiWindow* input = parent->DC.ChildWindows.back();
        // The last child window needn't be the message box, so its name is checked; if it is
        // another one, the hint goes into the parent's draw list.
        if (std::strstr(input->Name, "##skv_agent_message") == nullptr) input = parent;
        const std::string hint = "Ask " + std::string(short_name) + " about this addon…";
        const ImVec2 padding = ImGui::GetStyle().FramePadding;
        const ImVec4 clip(input->InnerClipRect.Min.x, input->InnerClipRect.Min.y, input->InnerClipRect.Max.x,
                          input->InnerClipRect.Max.y);
        input->DrawList->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(at.x + padding.x, at.y + padding.y),
                                 palette::kFaintText.packed(), hint.data(), hint.data() + hint.size(), 0.0f, &clip);
    }
    if (font != nullptr) ImGui::PopFont();
    // Without setting seen, the App's copy would look like a change from outside in the next
    // frame, and the caret would jump to the end after each typed letter.
    if (box.text != before || completion.picked) {
        requests.text = box.text;
        // The tab puts it into the App: no change from outside.
        box.seen = box.text;
    }

    ImGui::Dummy(ImVec2(0, 4));
    mode_picker(app.agent->mode, requests);
    model_picker(box, *app.agent, turn_running, requests);
    effort_picker(*app.agent, turn_running, requests);
    buttons_row(*app.agent, turn_running, requests);
    return requests;
}

}  // namespace skv::agent_panel
