/*
 * Draws the agent conversation afresh each frame from a const AgentState and hands the developer's
 * picks back as return values. agent_turn_view runs top to bottom: kept chats, welcome text,
 * transcript rows, permission prompts, then the status of a running turn. Rows are either step
 * groups, which fold and hold tool calls that fold in turn, or single entries. What is open or
 * closed lives in ImGui's state storage and not in AgentState, so the keys used there must stay
 * the same from frame to frame. Clicks travel up through lambdas into an optional action or a
 * vector of answers.
 */
#include "side_tabs/agent_tab/agent_turn_view.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

#include <chrono>

#include "side_tabs/agent_tab/agent_glyphs.h"
#include "side_tabs/agent_tab/agent_panel_texts.h"
#include "theme/dock_paint.h"
#include "theme/markdown_view.h"
#include "skv/app/agent/agent_permissions.h"
#include "skv/app/agent/agent_summaries.h"
#include "skv/app/agent/claude_stream.h"
#include "theme/themed_widgets.h"
#include "theme/button_looks.h"

namespace skv::agent_panel {

namespace {

// Sets the permission card apart from the other cards, which use no outline of their own; alpha
// 153 of 255 makes it 60 percent opaque.
constexpr Rgba kOutline{136, 106, 44, 153};
constexpr float kPromptDetailHeight = 140;

void label(float size, Rgba colour, std::string_view text, bool wrap = true) {
    themed_label(proportional_font(size), colour, text, wrap);
}

// Belongs to the item submitted just before the call, so it has to follow that item directly.
// Passing the length with %.*s allows a view without a terminating null, and keeps percent signs
// in the text from being read as a format.
void hover_text(std::string_view text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

void space(float height) { ImGui::Dummy(ImVec2(0, height)); }

// The dock's card, with a splitter of its own: the turn view nests cards
// (a tool's details inside its step group), and one draw list's own
// splitter can't be split twice.
void agent_card(const dock::CardLook& look, const std::function<void()>& contents) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    ImDrawListSplitter splitter;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float available = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    // The card's height is known only after its contents are laid out, so the background is drawn
    // last but has to lie underneath. Contents go to channel 1, fill and outline to channel 0, and
    // Merge puts channel 0 first.
    splitter.Split(painter, 2);
    splitter.SetCurrentChannel(painter, 1);
    ImGui::SetCursorScreenPos(ImVec2(start.x + look.margin_min.x, start.y + look.margin_min.y));
    ImGui::BeginGroup();
    // The wrap position is local to the window, hence GetCursorPosX and not the screen position
    // used above. With 300 pixels available and margins of 8, text wraps 284 pixels after the left
    // margin.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(available - look.margin_min.x - look.margin_max.x, 1.0f));
    contents();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    const ImVec2 inner_max = ImGui::GetItemRectMax();
    // The card takes the full available width however short its contents are; only its height
    // follows them.
    const ImVec2 end(start.x + available, inner_max.y + look.margin_max.y);
    splitter.SetCurrentChannel(painter, 0);
    if (look.fill.a > 0) painter->AddRectFilled(start, end, look.fill.packed(), look.rounding);
    if (look.outline.a > 0) painter->AddRect(start, end, look.outline.packed(), look.rounding);
    splitter.Merge(painter);
    // One dummy over the whole rectangle makes the layout count the card, margins included, as a
    // single item. Without it the next item would start inside the bottom margin, and an enclosing
    // card would measure itself too short.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(end.x - start.x, end.y - start.y));
}

dock::CardLook surface_card(float margin) {
    dock::CardLook look;
    look.fill = palette::kSurface;
    look.margin_min = look.margin_max = ImVec2(margin, margin);
    return look;
}

// A row of the size of `height` that answers a click, with its contents
// drawn over it afterwards.
bool clickable_row(const char* id, float height) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(width, height));
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // Moving the cursor back lets the caller's labels land on top of the button instead of below
    // it.
    ImGui::SetCursorScreenPos(start);
    return clicked;
}

void tool_call_row(const ToolCall& call) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // Hashed before PushID, on the caller's id stack, so reading and storing the flag use one key.
    // A call that was never clicked has no entry and starts closed.
    const ImGuiID key = ImGui::GetID(("tool:" + call.id).c_str());
    // Read once, so the row is drawn wholly open or wholly closed in this frame; a click stored
    // below shows from the next frame on.
    const bool open = storage->GetBool(key, false);
    std::string text = std::string(open ? glyphs::kCaretOpen : glyphs::kCaretClosed) + " " +
                       std::string(glyphs::kTool) + " " + call.label;
    Rgba colour = palette::kFaintText;
    // A call without output gets an ellipsis even when its error flag is set, which then changes
    // just the colour. The word for failure is added once there is output.
    if (!call.output) {
        text += " …";
        if (call.is_error) colour = palette::kError;
    } else if (call.is_error) {
        text += " (failed)";
        colour = palette::kError;
    }
    ImGui::PushID(key);
    const bool clicked = clickable_row("##tool", ImGui::GetTextLineHeight());
    const bool hovered = ImGui::IsItemHovered();
    label(11, colour, text, false);
    ImGui::PopID();
    if (hovered) hover_text(open ? "Hide what the tool got and returned" : "Show what the tool got and returned");
    if (clicked) storage->SetBool(key, !open);
    if (!open) return;
    agent_card(surface_card(8), [&] {
        label(11, palette::kFaintText, "Input");
        if (!call.input) label(12.5f, palette::kFaintText, "Not in yet.");
        else label(10.5f, palette::kText, *call.input);
        space(4);
        label(11, palette::kFaintText, call.is_error ? "Error" : "Result");
        // A missing output means the call hasn't returned yet, while an empty one means it
        // returned nothing, so the two must not be merged into one test.
        if (!call.output) label(12.5f, palette::kFaintText, "Still running.");
        else if (call.output->empty()) label(12.5f, palette::kFaintText, "Nothing.");
        else label(10.5f, call.is_error ? palette::kError : palette::kText, *call.output);
    });
}

void step_group(const AgentState& state, const TranscriptRow& row, bool activity_open) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // The chat generation is part of the key because row indexes repeat between chats: row 3 of
    // generation 2 must not take over the fold of row 3 of generation 1.
    const ImGuiID key =
        ImGui::GetID(("group:" + std::to_string(state.chat_generation) + ":" + std::to_string(row.index)).c_str());
    // activity_open is just the default for a group nobody has clicked. After the first click the
    // stored value wins, even if activity_open changes later.
    const bool open = storage->GetBool(key, activity_open);
    bool failed = false;
    // A single failed tool call marks the whole group as failed.
    for (const TranscriptEntry& entry : row.entries) failed |= entry.kind == TranscriptEntry::Kind::Tool && entry.tool.is_error;
    agent_card(surface_card(6), [&] {
        ImGui::PushID(key);
        const bool clicked = clickable_row("##group", ImGui::GetTextLineHeight());
        const bool hovered = ImGui::IsItemHovered();
        label(11.5f, palette::kFaintText, open ? glyphs::kCaretOpen : glyphs::kCaretClosed, false);
        ImGui::SameLine();
        // Running comes before failed: a group with a failed call keeps the running glyph until it
        // stops, and shows the cross then.
        if (row.running) label(11.5f, palette::kMutedText, glyphs::kRunning, false);
        else if (failed) label(11.5f, palette::kError, glyphs::kCross, false);
        else label(11.5f, palette::kSuccess, glyphs::kCheck, false);
        ImGui::SameLine();
        label(11.5f, palette::kMutedText, summarize_agent_turn(row.entries, row.running), false);
        ImGui::PopID();
        if (hovered) hover_text(open ? "Hide what the agent did in this turn" : "Show what the agent did in this turn");
        if (clicked) storage->SetBool(key, !open);
        // Leaves only the lambda. agent_card still ends its group and paints the background, so a
        // closed group is a card one line tall.
        if (!open) return;
        space(2);
        for (const TranscriptEntry& entry : row.entries) {
            // Inside a group the agent's text is plain and faint, unlike the markdown that
            // single_entry gives it. Entries that are neither text nor tool calls aren't drawn
            // here.
            if (entry.kind == TranscriptEntry::Kind::Assistant) label(11.5f, palette::kFaintText, entry.text);
            else if (entry.kind == TranscriptEntry::Kind::Tool) tool_call_row(entry.tool);
        }
    });
}

void single_entry(const TranscriptEntry& entry) {
    switch (entry.kind) {
    case TranscriptEntry::Kind::User:
        agent_card(surface_card(8), [&] { label(12.5f, palette::kText, entry.text); });
        break;
    case TranscriptEntry::Kind::Assistant:
        dock::show_markdown_blocks(dock::render_markdown(entry.text, false));
        break;
    case TranscriptEntry::Kind::Tool: tool_call_row(entry.tool); break;
    case TranscriptEntry::Kind::Notice: label(12.5f, palette::kWarning, entry.text); break;
    case TranscriptEntry::Kind::Usage:
        label(10.5f, palette::kFaintText, usage_note(entry.usage));
        // The tooltip explains the cost, so an entry without one gets none. It attaches to the
        // usage label drawn just above.
        if (entry.usage.cost_usd)
            hover_text("What the agent reported for this turn. The cost is its estimate at API prices: a "
                       "subscription isn't billed per token.");
        break;
    }
}

// Draws one waiting request and appends a clicked choice to answers, leaving the prompt itself as
// it is. The prompt's number goes into the answer so that the caller can match the two.
void permission_prompt_card(const PermissionPrompt& prompt, std::string_view asker,
                            std::vector<PromptAnswer>& answers) {
    struct Choice {
        std::string_view icon, text, hover;
        PromptChoice choice;
    };
    // The order of this table is the order of the buttons on the card.
    static constexpr Choice kChoices[] = {
        {glyphs::kCheck, "Allow once", "Allows this one request", PromptChoice::AllowOnce},
        {glyphs::kCheck, "Allow for this chat", "Allows requests like this one until New chat",
         PromptChoice::AllowForChat},
        {glyphs::kCheck, "Allow for this workspace",
         "Allows requests like this one in this addon's folder, until you forget it in Settings",
         PromptChoice::AllowForWorkspace},
        {glyphs::kCross, "Deny", "The agent is told you denied it, and carries on", PromptChoice::Deny},
    };
    dock::CardLook look = surface_card(8);
    look.outline = kOutline;
    // Each card has the same button labels and the same ##detail child, so without the number two
    // waiting prompts would share widget ids.
    ImGui::PushID(static_cast<int>(prompt.number));
    agent_card(look, [&] {
        label(11, palette::kWarning, std::string(glyphs::kAsks) + " " + std::string(asker) + " asks to:");
        label(12.5f, palette::kText, prompt.title);
        if (!prompt.detail.empty()) {
            const float wrap_width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
            ImFont* font = ImGui::GetFont();
            // A child window needs its height before its contents, so the wrapped text is measured
            // first, with the same font size as the label inside. Text 60 pixels high gets a child
            // of 64, and text 500 high gets 140 and scrolls.
            const ImVec2 size = font->CalcTextSizeA(10.5f, FLT_MAX, wrap_width, prompt.detail.data(),
                                                    prompt.detail.data() + prompt.detail.size());
            if (ImGui::BeginChild("##detail", ImVec2(0, std::min(size.y + 4, kPromptDetailHeight))))
                label(10.5f, palette::kMutedText, prompt.detail);
            // ImGui requires EndChild even when BeginChild returned false, so it stays outside the
            // condition.
            ImGui::EndChild();
        }
        space(4);
        const ButtonStyle style = secondary_button_style();
        // Fixed before the first button, because the available width shrinks as the cursor moves
        // along the row.
        const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
        bool first = true;
        for (const Choice& choice : kChoices) {
            // The row wraps: a button that would pass the card's edge starts the next line.
            const float width = ImGui::CalcTextSize(choice.text.data(), choice.text.data() + choice.text.size()).x +
                                style.icon_font.size + 5 + style.padding * 2;
            if (!first) {
                ImGui::SameLine();
                // SameLine has moved the cursor to where the button would start, so its right edge
                // can be tested there; NewLine takes that move back.
                if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
            }
            first = false;
            const Response clicked = styled_button(choice.icon, choice.text, style, 0);
            hover_text(choice.hover);
            if (clicked.clicked) answers.push_back(PromptAnswer{prompt.number, choice.choice});
        }
    });
    ImGui::PopID();
}

void status_line(const AgentState& state) {
    const std::string word = std::string(status_word(state)) + std::string(status_dots(ImGui::GetTime()));
    label(12, palette::kMutedText, word, false);
    // A start time still at its default means none is known. Measuring from it would show the
    // clock's own age, so the status word stands alone.
    if (state.turn_started == std::chrono::steady_clock::time_point{}) return;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - state.turn_started).count();
    const std::string elapsed = elapsed_text(seconds);
    if (elapsed.empty()) return;
    // Spacing is zero because the two blanks at the front of the elapsed text make the gap.
    ImGui::SameLine(0, 0);
    label(10.5f, palette::kFaintText, "  " + elapsed, false);
}

}  // namespace

std::string welcome_text(std::string_view short_name) {
    return "Ask about this addon. " + std::string(short_name) +
           " reads its files, and its SKV tools run the tests, reload, and read the dev log in this window. It can "
           "edit the addon's files too, and you keep or undo each change.";
}

std::optional<KeptChatAction> kept_chats_list(const std::vector<SavedChat>& chats, std::uint64_t now) {
    label(11.5f, palette::kFaintText, "Earlier chats in this workspace");
    if (chats.empty()) {
        label(12.5f, palette::kFaintText, "None yet. Each chat is kept here once you send a message.");
        return std::nullopt;
    }
    // Filled in by the lambdas and returned after the loop, so the list is drawn to its end and
    // isn't changed while it is walked. Nothing is resumed or deleted here.
    std::optional<KeptChatAction> action;
    const ButtonStyle style = secondary_button_style();
    for (const SavedChat& chat : chats) {
        // Resume and Delete have the same labels on each card; the chat's id keeps their widget
        // ids apart.
        ImGui::PushID(chat.id.c_str());
        agent_card(surface_card(6), [&] {
            const std::string title = kept_chat_title(chat);
            label(12.5f, palette::kText, title, false);
            // The title above doesn't wrap, so the tooltip gives the whole of it when the card is
            // too narrow.
            hover_text(title);
            label(11, palette::kFaintText, kept_chat_details(chat, now));
            if (styled_button(glyphs::kResume, "Resume", style, 0).clicked)
                action = KeptChatAction{KeptChatAction::Kind::Resume, chat.id};
            hover_text("Opens this chat; your next message continues it");
            ImGui::SameLine();
            if (styled_button(glyphs::kDelete, "Delete", style, 0).clicked)
                action = KeptChatAction{KeptChatAction::Kind::Delete, chat.id};
            hover_text("Deletes this chat from SKV. The agent keeps its own record of the session.");
        });
        ImGui::PopID();
        space(4);
    }
    return action;
}

TurnViewResult agent_turn_view(const AgentState& state, std::string_view short_name, bool activity_open,
                               std::uint64_t now) {
    TurnViewResult result;
    // The list shows when it was asked for, and also unasked in an empty chat if earlier ones
    // exist. Asked for with no chats, it shows its own text for that case.
    if (state.chat_list_open || (state.transcript.empty() && !state.chat_list.empty())) {
        result.chat = kept_chats_list(state.chat_list, now);
        space(8);
    }
    if (state.transcript.empty()) label(12.5f, palette::kFaintText, welcome_text(short_name));
    for (const TranscriptRow& row : group_transcript_rows(state)) {
        if (row.is_group) step_group(state, row, activity_open);
        else single_entry(row.entries.front());
        space(6);
    }
    // Drawn even when the transcript is empty, since a prompt may wait before there are any rows.
    result.answers = permission_prompt_cards(state, short_name);
    if (state.turn_running) status_line(state);
    return result;
}

std::vector<PromptAnswer> permission_prompt_cards(const AgentState& state, std::string_view short_name) {
    std::vector<PromptAnswer> answers;
    for (const PermissionPrompt& prompt : state.pending_prompts) {
        permission_prompt_card(prompt, prompt_asker_text(state, prompt, short_name), answers);
        space(6);
    }
    return answers;
}

std::string prompt_asker_text(const AgentState& state, const PermissionPrompt& prompt, std::string_view short_name) {
    return prompt_asker_name(state, prompt, short_name).value_or("An agent");
}

}  // namespace skv::agent_panel
