/*
 * Draws the list of addon messages and, beneath it, the line that composes one. The records are
 * first filtered by direction into row indexes, and only the rows in view are painted. The sender,
 * channel, prefix and message being composed live in CommsState, which the caller keeps between
 * frames. Nothing is sent from here: Enter in the message field builds a request that is returned
 * to the caller, and on other frames the result is empty.
 */
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "dock/dock_glyphs.h"
#include "theme/dock_paint.h"
#include "dock/dock_views.h"
#include "theme/styled_text.h"
#include "theme/shell_paint.h"
#include "theme/tooltips.h"

namespace skv::dock {

namespace {

// The first entry is also what comms_view falls back to when the state has no channel yet, so the
// two spellings must agree.
constexpr const char* kChannels[] = {"RAID", "PARTY", "GUILD", "WHISPER", "INSTANCE_CHAT"};

// A combo box of texts; answers the picked one.
std::optional<std::string> pick_from(const char* id, float width, const std::string& current,
                                     const std::vector<std::string>& choices) {
    // Stays empty on frames without a click, so the caller overwrites its state only on a real
    // pick.
    std::optional<std::string> picked;
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo(id, current.c_str())) {
        for (const std::string& choice : choices) {
            if (ImGui::Selectable(choice.c_str(), choice == current)) picked = choice;
        }
        // EndCombo belongs inside the branch: ImGui allows it only when BeginCombo returned true.
        ImGui::EndCombo();
    }
    return picked;
}

}  // namespace

// Paints one row at the cursor in fixed columns measured from x0: time, arrow at 92, chat type at
// 116, sender and target at 188, prefix and text at 398, and the size against the right edge.
// Everything goes straight to the draw list, so only the Dummy counts for layout.
void paint_comms_row(const lua::AddonMessageRecord& record) {
    using D = lua::AddonMessageDirection;
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + width, min.y + kListRowHeight);
    // Reserves the row's space and is the item the hover test asks about, so the test must follow
    // it directly.
    ImGui::Dummy(ImVec2(width, kListRowHeight));
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const bool dropped = record.direction == D::Dropped;
    // Dropped is tested first, so such a row keeps its error tint under the pointer.
    if (dropped) painter->AddRectFilled(min, max, scaled(palette::kError, 5).packed());
    else if (hovered) painter->AddRectFilled(min, max, palette::kFaint.packed());
    const float y = (min.y + max.y) / 2;
    const float x0 = min.x + 12;
    // Centres each font on the row's middle: with y at 100, size 11 starts at 94.5 and size 12 at
    // 94.
    const auto at = [y](float x, FontId font) { return ImVec2(x, y - font.size / 2); };
    const FontId small{FontFamily::Monospace, 11};
    const FontId body{FontFamily::Monospace, 11.5f};
    painter->PushClipRect(min, max, true);
    shell::paint_text(painter, at(x0, small), small, palette::kFaintText, record.time);
    const FontId arrow_font{FontFamily::Proportional, 12};
    const auto [arrow, arrow_colour] = record.direction == D::Sent       ? std::pair(0xE092u, palette::kAccent)
                                       : record.direction == D::Received ? std::pair(0xE040u, kLocalColour)
                                                                         : std::pair(0xE4F6u, palette::kError);
    shell::paint_text(painter, at(x0 + 92, arrow_font), arrow_font, arrow_colour, glyph(arrow));
    shell::paint_text(painter, at(x0 + 116, small), small, palette::kMutedText, drawable_text(record.chat_type));

    // Cuts sender and target to a column 200 wide, so that a long name can't run into the prefix.
    painter->PushClipRect(ImVec2(x0 + 188, min.y), ImVec2(x0 + 388, max.y), true);
    const std::string sender = drawable_text(record.sender);
    shell::paint_text(painter, at(x0 + 188, body), body,
                      record.direction == D::Sent ? palette::kAccentHovered : palette::kMutedText, sender);
    const float after = x0 + 188 + shell::text_size(body, sender).x;
    // A message without a target shows its chat type instead, for example RAID after the arrow.
    shell::paint_text(painter, at(after, body), body, palette::kFaintText,
                      " \xE2\x86\x92 " + drawable_text(record.target.empty() ? record.chat_type : record.target));
    painter->PopClipRect();

    // Stops 60 short of the right edge to leave room for the size. In a row narrower than 470 that
    // edge would fall left of the column's start, so std::max turns the clip into an empty one
    // rather than an inverted one.
    painter->PushClipRect(ImVec2(x0 + 398, min.y), ImVec2(std::max(max.x - 60, x0 + 398), max.y), true);
    const std::string prefix = drawable_text(record.prefix);
    shell::paint_text(painter, at(x0 + 398, small), small, palette::kFaintText, prefix);
    const float text_x = x0 + 398 + shell::text_size(small, prefix).x + 8;
    const FontId text_font{FontFamily::Monospace, 12};
    const std::string text = drawable_text(record.text);
    shell::paint_text(painter, at(text_x, text_font), text_font, dropped ? palette::kFaintText : kCodeText, text);
    if (dropped) {
        // Strikes the dropped text through at mid-height, as far as the text measures.
        painter->AddLine(ImVec2(text_x, y), ImVec2(text_x + shell::text_size(text_font, text).x, y),
                         palette::kFaintText.packed());
    }
    painter->PopClipRect();

    // Counts the bytes of the raw payload, not of the drawable text: a two-byte UTF-8 letter
    // counts as 2 B.
    const std::string size = fmt::format("{} B", record.text.size());
    shell::paint_text(painter, at(max.x - 12 - shell::text_size(small, size).x, small), small, palette::kFaintText, size);
    painter->PopClipRect();

    // Comes after the clips are popped and repeats prefix and payload in wrapped form, since the
    // row may have cut them.
    if (hovered) {
        const TooltipBox tooltip(640.0f);
        themed_label(small, kCodeText, prefix + "  " + text, true);
        if (record.reason) themed_label(small, palette::kError, "Dropped: " + drawable_text(*record.reason), true);
    }
}

std::optional<CommsSend> comms_view(CommsState& state, const std::vector<lua::AddonMessageRecord>& records,
                                    const std::vector<std::string>& prefixes, std::string_view player_name,
                                    std::string_view realm) {
    std::optional<CommsSend> send;
    // No vertical spacing, so the list and the send line meet without a gap and their heights add
    // up to the space available.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
    // Holds indexes into records, not copies, hence the double lookup when a row is painted.
    const std::vector<std::size_t> rows = comms_rows(records, state.direction);
    // The 34 is the send line's height and must match row in the card below. With 300 available
    // the list gets 266, and it never gets less than 20.
    const float list_height = std::max(ImGui::GetContentRegionAvail().y - 34, 20.0f);
    if (rows.empty()) {
        ImGui::BeginChild("##skv_comms_empty", ImVec2(0, list_height), false);
        card({palette::kTransparent, palette::kTransparent, 0, {12, 10}, {12, 10}}, [] {
            themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText,
                         "No addon traffic yet. The addons' C_ChatInfo.SendAddonMessage calls show here, and the line "
                         "below sends one as another player.",
                         true);
        });
        ImGui::EndChild();
    } else {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        if (ImGui::BeginChild("##skv_comms_list", ImVec2(0, list_height), false)) {
            // Read before this frame's rows are laid out, so it tells whether the list was at its
            // end until now. New messages then keep it there, while a reader who scrolled up is
            // left alone.
            const bool at_end = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1;
            const float top = ImGui::GetScrollY();
            const RowRange range = visible_rows(top, top + ImGui::GetWindowHeight(), rows.size());
            const ImVec2 origin = ImGui::GetCursorScreenPos();
            for (std::size_t i = range.first; i < range.last; ++i) {
                // Each row is placed by its index from the origin, so the rows skipped above it
                // need no layout.
                ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + static_cast<float>(i) * kListRowHeight));
                paint_comms_row(records[rows[i]]);
            }
            ImGui::SetCursorScreenPos(origin);
            // One item as tall as all the rows together gives the scrollbar its full range
            // although few rows were painted.
            ImGui::Dummy(ImVec2(1, static_cast<float>(rows.size()) * kListRowHeight));
            // Scrolls to the bottom of the last item, which is the full-height Dummy, so it has to
            // come after it.
            if (at_end) ImGui::SetScrollHereY(1.0f);
        }
        // ImGui wants EndChild whatever BeginChild returned, so it stands outside the branch.
        ImGui::EndChild();
        ImGui::PopStyleVar();
    }

    // Settled against the registered prefixes each frame, before the combo shows the prefix and
    // before a request can use it.
    state.prefix = settled_prefix(state.prefix, prefixes);
    if (state.channel.empty()) state.channel = "RAID";
    card({palette::kSurface, palette::kTransparent, 0, {10, 0}, {10, 0}}, [&] {
        const float row = 34;
        const float top = ImGui::GetCursorScreenPos().y;
        // Keeps the x that SameLine has just set and replaces the y, so it must come after
        // SameLine. An item 20 high starts 7 below the top of the 34 row.
        const auto centre_next = [&](float height) {
            ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, top + (row - height) / 2));
        };
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 0));
        const FontId prompt{FontFamily::PlexMonoSemibold, 15};
        const ImVec2 start = ImGui::GetCursorScreenPos();
        shell::paint_text(ImGui::GetWindowDrawList(), ImVec2(start.x, top + (row - prompt.size) / 2), prompt,
                          palette::kAccent, "\xE2\x80\xB9");
        // The prompt mark was painted without taking layout space; this reserves it and gives
        // SameLine an item to follow.
        ImGui::Dummy(ImVec2(10, row));
        ImGui::SameLine();
        centre_next(ImGui::GetFrameHeight());
        text_field("##skv_comms_sender", "Sender-Realm", state.sender, 130);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Send as this player (Name-Realm)");
        ImGui::SameLine();
        centre_next(ImGui::GetFrameHeight());
        if (auto picked = pick_from("##skv_comms_channel", 76, state.channel,
                                    std::vector<std::string>(std::begin(kChannels), std::end(kChannels)))) {
            state.channel = *picked;
        }
        ImGui::SameLine();
        centre_next(ImGui::GetFrameHeight());
        if (prefixes.empty()) {
            themed_label({FontFamily::Monospace, 11.5f}, palette::kFaintText, "no prefix registered");
            if (ImGui::IsItemHovered()) {
                ImGui::SetTooltip("An addon registers one with C_ChatInfo.RegisterAddonMessagePrefix");
            }
        } else if (auto picked = pick_from("##skv_comms_prefix", 90, state.prefix, prefixes)) {
            state.prefix = *picked;
        }
        ImGui::SameLine();
        centre_next(ImGui::GetFrameHeight());
        // Focus goes to the next widget, so this stands right before the message field. Clearing
        // the flag asks once, leaving the user free to click elsewhere.
        if (state.focus_message) {
            ImGui::SetKeyboardFocusHere();
            state.focus_message = false;
        }
        if (text_field("##skv_comms_message", "Payload to deliver as CHAT_MSG_ADDON", state.message,
                       std::max(ImGui::GetContentRegionAvail().x - 52, 80.0f), ImGuiInputTextFlags_EnterReturnsTrue)) {
            // ImGui's field gives up focus on Enter; the flag takes it back on the next frame, so
            // messages can be typed one after another.
            state.focus_message = true;
            send = comms_send_request(state.sender, state.prefix, state.channel, state.message, player_name, realm);
            // Without a request the typed message stays in the field.
            if (send) state.message.clear();
        }
        ImGui::SameLine();
        centre_next(10.5f);
        themed_label({FontFamily::Monospace, 10.5f}, palette::kFaintText, "Enter \xE2\x86\xB5");
        // Returns to the top and lays one item of the row's full height, so the card's height
        // doesn't depend on where the centred fields ended.
        ImGui::SetCursorScreenPos(ImVec2(start.x, top));
        ImGui::Dummy(ImVec2(1, row));
        ImGui::PopStyleVar();
    });
    ImGui::PopStyleVar();
    return send;
}

}  // namespace skv::dock
