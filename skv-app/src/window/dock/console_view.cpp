/*
 * Draws the console tab from top to bottom: a scrolling list of log rows, an override bar while
 * the state holds an API name, and an input line. console_view picks the entries to show, has
 * draw_console_row paint those in view, and returns what the user asked for as requests instead of
 * carrying it out. ConsoleState keeps the texts and the focus wish between frames: a clicked chip
 * stores its API name and start text there, and override_bar edits that text until Save or Cancel
 * clears the name. The list runs before the bar, so a click opens the bar in the same frame.
 */
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "theme/dock_paint.h"
#include "dock/dock_rules.h"
#include "dock/dock_views.h"
#include "theme/styled_text.h"
#include "shell/hosted_pieces.h"
#include "theme/shell_paint.h"
#include "theme/button_looks.h"
#include "theme/tooltips.h"

namespace skv::dock {

namespace {

// The lines of a row's text its hover box shows.
constexpr std::size_t kHoverLines = 8;
// A row's whole text wraps this wide in its tooltip, or at the window's edge.
constexpr float kRowTooltipWidth = 720.0f;

struct CategoryTag {
    const char* text;
    Rgba colour;
};

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later. A value outside the cases falls through to an empty, muted tag.
CategoryTag category_tag(DevLogCategory::Kind kind) {
    using Kind = DevLogCategory::Kind;
    switch (kind) {
        case Kind::Engine: return {"ENGINE", palette::kMutedText};
        case Kind::Workspace: return {"WORKSPACE", palette::kSuccess};
        case Kind::HotReload: return {"RELOAD", palette::kSuccess};
        case Kind::Event: return {"EVENT", kLocalColour};
        case Kind::UnimplementedApiWarning: return {"STUB", palette::kWarning};
        case Kind::CSkvLog: return {"C_SKV.Log", kUpvalueColour};
        case Kind::ChatMirrored: return {"CHAT", palette::kWarning};
        case Kind::LuaError: return {"ERROR", palette::kError};
        case Kind::UiDefinitionWarning: return {"UI-XML", palette::kWarning};
    }
    return {"", palette::kMutedText};
}

ButtonStyle override_chip_look() {
    ButtonStyle look = warning_chip_style();
    // The icon takes the label's font, so both parts of the chip are set in the same face and
    // size.
    look.icon_font = look.label_font;
    look.border = scaled(palette::kWarning, 45);
    return look;
}

void paint_clipped(ImDrawList* painter, ImVec2 at, FontId font, Rgba colour, std::string_view text, float right) {
    // The max keeps the rectangle from turning inside out when `right` lies left of the text, as
    // in a very narrow window; the text is then clipped away. The 4 points above and below leave
    // room for strokes that reach past the font size. Passing true intersects with the caller's
    // clip, so the text can't escape its row.
    painter->PushClipRect(ImVec2(at.x, at.y - 4), ImVec2(std::max(right, at.x), at.y + font.size + 4), true);
    shell::paint_text(painter, at, font, colour, text);
    painter->PopClipRect();
}

// The override bar: the API, its return text, Save and Cancel.
std::optional<OverrideSave> override_bar(ConsoleState& state) {
    // Needs state.override_api to hold a name, since the label and Save both dereference it;
    // console_view checks that first.
    std::optional<OverrideSave> saved;
    const FontId mono{FontFamily::Monospace, 11};
    const float row = 24;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const std::string label = fmt::format("Return override for {}():", drawable_text(*state.override_api));
    const ImVec2 label_size = shell::text_size(mono, label);
    shell::paint_text(ImGui::GetWindowDrawList(), ImVec2(start.x, start.y + (row - label_size.y) / 2), mono,
                      palette::kWarning, label);
    ImGui::Dummy(ImVec2(label_size.x, row));
    ImGui::SameLine();
    text_field("##skv_override_text", "", state.override_text, 240);
    ImGui::SameLine();
    ButtonStyle save = secondary_look(12);
    if (styled_button("", "Save", save, 0).clicked) {
        // The name has to be copied out before the reset below empties it. The label was built
        // earlier, so nothing after this point reads the name again.
        saved = OverrideSave{*state.override_api, state.override_text};
        state.override_api.reset();
    }
    ImGui::SameLine();
    ButtonStyle cancel = save;
    cancel.fill = palette::kTransparent;
    cancel.border = cancel.hover_border = palette::kTransparent;
    cancel.text = palette::kMutedText;
    // Cancel leaves override_text as it is; the next chip click overwrites it with a fresh start
    // text.
    if (styled_button("", "Cancel", cancel, 0).clicked) state.override_api.reset();
    return saved;
}

}  // namespace

// Paints one row at the cursor and returns the stub's API name in the frame its override chip is
// clicked, otherwise nothing. The texts go straight to the draw list, so the Dummy is what gives
// the row its height and its hover.
std::optional<std::string> draw_console_row(const DevLogEntry& entry, const DevLogRepeat& repeat) {
    using Kind = DevLogCategory::Kind;
    const Kind kind = entry.category.kind();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + width, min.y + kListRowHeight);
    ImGui::Dummy(ImVec2(width, kListRowHeight));
    // Has to follow the Dummy directly, because ImGui answers for the last item submitted.
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const float y = (min.y + max.y) / 2;
    const auto centred = [y](FontId font) { return y - font.size / 2; };

    // The stub and error tints win over the hover tint, so those rows look the same under the
    // pointer.
    if (kind == Kind::UnimplementedApiWarning) painter->AddRectFilled(min, max, scaled(palette::kWarning, 7).packed());
    else if (kind == Kind::LuaError) painter->AddRectFilled(min, max, scaled(palette::kError, 8).packed());
    else if (hovered) painter->AddRectFilled(min, max, palette::kFaint.packed());

    const FontId small{FontFamily::Monospace, 11};
    painter->PushClipRect(min, max, true);
    shell::paint_text(painter, ImVec2(min.x + 12, centred(small)), small, palette::kFaintText, entry.time);
    const CategoryTag tag = category_tag(kind);
    shell::paint_text(painter, ImVec2(min.x + 104, centred(small)), small, tag.colour, tag.text);
    // A stub row gives up 80 points at its right end for the override chip, which starts 76 points
    // from the edge.
    float right = kind == Kind::UnimplementedApiWarning ? max.x - 80 : max.x - 8;
    // repeat.count leaves out the first occurrence, hence the + 1: a count of 1 paints as ×2.
    if (repeat.count > 0) {
        const std::string times = fmt::format("\xC3\x97{}", repeat.count + 1);
        const float times_width = shell::text_size(small, times).x;
        shell::paint_text(painter, ImVec2(right - 4 - times_width, centred(small)), small, palette::kWarning, times);
        // The × takes two bytes but one glyph, so size() - 1 is the number of glyphs. For ×2 that
        // is 3 - 1 = 2, and the text's limit moves left by 2 * 7 + 12 = 26 points.
        right -= static_cast<float>(times.size() - 1) * 7 + 12;
    }
    const std::string_view text = entry.text;
    // Without a line break find gives npos and the whole text is the first line. A text with CRLF
    // breaks leaves a carriage return at the end, which is cut off below.
    std::string_view first = text.substr(0, text.find('\n'));
    if (first.ends_with('\r')) first.remove_suffix(1);
    const std::string shown = drawable_text(first);
    const FontId body{FontFamily::Monospace, 11.5f};
    paint_clipped(painter, ImVec2(min.x + 190, centred(body)), body,
                  kind == Kind::LuaError ? palette::kError : kCodeText, shown, right);
    painter->PopClipRect();

    // The hover box opens when the row leaves something out: further lines, repeats, or a first
    // line of more than 60 bytes. The length is a fixed limit on the raw text and does not depend
    // on how wide the row is.
    const bool more = first.size() != text.size() || repeat.count > 0 || first.size() > 60;
    if (hovered && more) {
        const TooltipBox tooltip(kRowTooltipWidth);
        const HoverLines hover = hover_lines(text, kHoverLines);
        themed_label(small, kCodeText, drawable_text(hover.head), true);
        if (hover.more > 0) {
            themed_label(small, palette::kFaintText,
                         fmt::format("\xE2\x80\xA6 {} more line{}", hover.more,
                                     hover.more == 1 ? "" : "s"),
                         true);
        }
        if (repeat.count > 0) {
            themed_label(small, palette::kFaintText,
                         fmt::format("{} times, first at {}, last at {}", repeat.count + 1, entry.time,
                                     repeat.last_at.value_or(entry.time)),
                         true);
        }
    }

    std::optional<std::string> clicked;
    if (const auto* stub = std::get_if<DevLogCategory::UnimplementedApiWarning>(&entry.category.value)) {
        // The chip is placed over a row that is already laid out, so the cursor is put back
        // afterwards; otherwise the next row would start from the chip's position.
        const ImVec2 back = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(ImVec2(max.x - 76, min.y + 1));
        // The chips of different rows look alike to ImGui, so the entry's address tells them
        // apart.
        ImGui::PushID(&entry);
        const Response chip = shell::override_chip(override_chip_look());
        ImGui::PopID();
        if (chip.hovered) ImGui::SetTooltip("Set what this stub returns");
        if (chip.clicked) clicked = stub->api_name;
        ImGui::SetCursorScreenPos(back);
    }
    return clicked;
}

ConsoleRequests console_view(ConsoleState& state, const DevLog& log, DevLogFilterMode mode, bool show_blizzard_log,
                             const std::map<std::string, std::string>& overrides) {
    ConsoleRequests requests;
    const std::vector<std::size_t> rows = console_rows(log, mode, show_blizzard_log, console_search_key(state.search));
    // With no vertical spacing the rows sit exactly kListRowHeight apart, which the scroll extent
    // below counts on. It stays in force until the end of the function.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
    const float list_height = console_list_height(ImGui::GetContentRegionAvail().y, state.override_api.has_value());

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    if (ImGui::BeginChild("##skv_console_list", ImVec2(0, list_height), false)) {
        // Read before the content is laid out, so the maximum is still that of the last frame. A
        // list that stood at its end therefore counts as at the end even when entries have just
        // arrived, and it follows them. The 1 point of slack absorbs rounding.
        const bool at_end = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1;
        const float top = ImGui::GetScrollY();
        const RowRange range = visible_rows(top, top + ImGui::GetWindowHeight(), rows.size());
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        // Only the visible range is drawn. The callback's `row` is an index into the log, not into
        // the filtered list, and it reads entries and repeats side by side, so both must have an
        // element for it.
        shell::console_visible_rows(origin.x, origin.y, rows, range.first, range.last, [&](std::size_t row) {
            if (auto api = draw_console_row(log.entries[row], log.repeats[row])) {
                // The start text is looked up first, because the next line moves the name away.
                // Clicking another chip while the bar is open switches the bar to that API and
                // drops the text typed so far.
                state.override_text = override_start_text(overrides, *api);
                state.override_api = std::move(*api);
            }
        });
        // One item as tall as all rows gives the scrollbar its full range although few rows were
        // drawn. It also becomes the last item, whose bottom edge SetScrollHereY(1.0f) brings into
        // view.
        ImGui::SetCursorScreenPos(origin);
        ImGui::Dummy(ImVec2(1, static_cast<float>(rows.size()) * kListRowHeight));
        if (at_end) ImGui::SetScrollHereY(1.0f);
    }
    // EndChild is due even when BeginChild returns false, so it stands outside the if.
    ImGui::EndChild();
    ImGui::PopStyleVar();

    if (state.override_api) {
        card({palette::kFaint, palette::kTransparent, 0, {10, 4}, {10, 4}},
             [&] { requests.save_override = override_bar(state); });
    }

    card({palette::kSurface, palette::kTransparent, 0, {10, 0}, {10, 0}}, [&] {
        const float row = 34;
        const ImVec2 start = ImGui::GetCursorScreenPos();
        const FontId prompt{FontFamily::PlexMonoSemibold, 15};
        shell::paint_text(ImGui::GetWindowDrawList(), ImVec2(start.x, start.y + (row - prompt.size) / 2), prompt,
                          palette::kAccent, "\xE2\x80\xBA");
        ImGui::Dummy(ImVec2(14, row));
        ImGui::SameLine();
        // Centres the field in the strip: with a frame 20 high in a row of 34 it starts 7 points
        // down.
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, start.y + (row - ImGui::GetFrameHeight()) / 2));
        // The focus goes to the next widget submitted, so this must stay directly before the text
        // field. Clearing the flag makes it a single request; left set, it would pull the focus
        // back each frame.
        if (state.focus_input) {
            ImGui::SetKeyboardFocusHere();
            state.focus_input = false;
        }
        // With EnterReturnsTrue the field reports Enter and not each edit. Its width leaves 52
        // points for the hint on the right but does not drop below 80.
        const bool entered =
            text_field("##skv_console_input", "/slash command or =lua expression   e.g. /fstack, =GetScreenWidth()",
                       state.input, std::max(ImGui::GetContentRegionAvail().x - 52, 80.0f),
                       ImGuiInputTextFlags_EnterReturnsTrue);
        if (entered) {
            // The exchange hands the line over and empties the field in one step. Enter ends the
            // editing, so the focus is asked for again in the next frame and commands can be typed
            // one after another. An empty line is passed on as well.
            requests.command = std::exchange(state.input, std::string());
            state.focus_input = true;
        }
        ImGui::SameLine();
        const FontId hint{FontFamily::Monospace, 10.5f};
        const ImVec2 at = ImGui::GetCursorScreenPos();
        shell::paint_text(ImGui::GetWindowDrawList(), ImVec2(at.x, start.y + (row - hint.size) / 2), hint,
                          palette::kFaintText, "Enter \xE2\x86\xB5");
        ImGui::SetCursorScreenPos(ImVec2(at.x, start.y));
        ImGui::Dummy(ImVec2(shell::text_size(hint, "Enter \xE2\x86\xB5").x, row));
    });
    ImGui::PopStyleVar();
    return requests;
}

}  // namespace skv::dock
