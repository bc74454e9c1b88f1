/*
 * Draws the shared building blocks of the scenario sections with Dear ImGui: headings, framed
 * boxes, notes, action rows, buttons, drag fields and two-column label grids. The widgets keep no
 * state of their own; they take values from the caller, draw for one frame and report a click or a
 * change through their return value. Text is measured with the same font constants it is drawn
 * with, so the width helpers agree with what appears. A section typically draws its heading, then
 * a box whose body holds the inputs, then the action rows below it.
 */
#include "side_tabs/scenarios_tab/scenario_widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "theme/shell_paint.h"
#include "theme/themed_widgets.h"
#include "skv/core/unicode_text.h"
#include "theme/button_looks.h"

namespace skv::scenarios {

namespace {

constexpr FontId kHeadingFont{FontFamily::Proportional, 11.5f};
constexpr FontId kEventFont{FontFamily::Monospace, 10.5f};
constexpr FontId kNoteFont{FontFamily::Proportional, 11.5f};
constexpr FontId kRowLabelFont{FontFamily::Proportional, 12.5f};
constexpr FontId kRowIconFont{FontFamily::Proportional, 14.0f};
constexpr FontId kGridFont{FontFamily::Proportional, 12.0f};
// Applied on all four sides of a box, so the body is 20 narrower than the box: 280 inside 300.
constexpr float kBoxMargin = 10.0f;

// A disabled colour keeps 45% of its alpha, so 255 becomes 11475 / 100 = 114; the product is
// computed as int and does not overflow the byte.
ImU32 faded(Rgba colour, bool enabled) {
    if (!enabled) colour.a = static_cast<std::uint8_t>(colour.a * 45 / 100);
    return colour.packed();
}

// Takes the style by value, so changing the height leaves the caller's style as it was.
ButtonStyle at_height(ButtonStyle style, float height) {
    style.height = height;
    return style;
}

}  // namespace

// With no event it returns before SameLine, which would otherwise pull the caller's next widget
// onto the heading's row.
void scenario_section_heading(std::string_view title, std::string_view event) {
    themed_label(kHeadingFont, palette::kMutedText, title);
    if (event.empty()) return;
    ImGui::SameLine();
    themed_label(kEventFont, palette::kFaintText, event);
}

// Runs the body once, at once, so it may capture the caller's locals by reference. The body must
// not open another section_box in the same window: a draw list's channels cannot be split again
// before they are merged.
void section_box(const std::function<void()>& body) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 top_left = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    // The box is painted under its body once the body's height is known.
    painter->ChannelsSplit(2);
    // Channel 1 holds the body and channel 0 the frame; merging puts channel 0 first, so the fill
    // lies behind text that was drawn before it.
    painter->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(top_left.x + kBoxMargin, top_left.y + kBoxMargin));
    ImGui::BeginGroup();
    ImGui::PushItemWidth(width - 2 * kBoxMargin);
    // The wrap position is relative to the window, not the screen, hence GetCursorPosX, which
    // already includes the left margin here.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width - 2 * kBoxMargin);
    // The body's row ends at the box's inner margin, as it starts at it:
    // a field or a row of segments that fills the rest of its row stops
    // there too.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Both edges belong to the whole window, so they are saved here and put back after the body;
    // otherwise everything drawn later would stay narrowed. A box at x = 100 that is 300 wide sets
    // them to 390.
    const float work_right = window->WorkRect.Max.x;
    const float content_right = window->ContentRegionRect.Max.x;
    window->WorkRect.Max.x = window->ContentRegionRect.Max.x = top_left.x + width - kBoxMargin;
    body();
    window->WorkRect.Max.x = work_right;
    window->ContentRegionRect.Max.x = content_right;
    ImGui::PopTextWrapPos();
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    // EndGroup turns the whole body into the last item, so its lower edge gives the box's height.
    const float bottom = ImGui::GetItemRectMax().y + kBoxMargin;
    painter->ChannelsSetCurrent(0);
    const ImVec2 bottom_right(top_left.x + width, bottom);
    painter->AddRectFilled(top_left, bottom_right, palette::kFaint.packed(), 5.0f);
    painter->AddRect(top_left, bottom_right, palette::kBorder.packed(), 5.0f);
    painter->ChannelsMerge();
    // The layout is rewound to the corner and one item of the box's full size is submitted, so the
    // next widget starts below the frame and not inside its bottom margin.
    ImGui::SetCursorScreenPos(top_left);
    ImGui::Dummy(ImVec2(width, bottom - top_left.y));
}

void note(std::string_view text) { themed_label(kNoteFont, palette::kFaintText, text, true); }

float note_width(std::string_view text) { return shell::text_size(kNoteFont, text).x; }

// One invisible button covers the row and everything visible is painted over it by hand. A click
// is returned only while enabled, and the caller then issues the command.
bool event_action_row(std::string_view icon, Rgba icon_colour, std::string_view label, std::string_view event,
                      bool enabled, std::string_view hover) {
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    // The id comes from the label alone, so rows in the same ID scope need different labels.
    const std::string id = "##action|" + std::string(label);
    const ImVec2 label_size = shell::text_size(kRowLabelFont, label);
    const ImVec2 event_size = shell::text_size(kEventFont, event);
    // A row too narrow for the label and the event side by side puts the
    // event under the label, where both can be read whole.
    constexpr float kLabelX = 32, kEdge = 10, kGap = 8, kLineHeight = 32;
    // A label 80 wide and an event 150 wide need 32 + 80 + 8 + 150 + 10 = 280; a narrower row
    // stacks them. Stacked texts 15 and 13 high make the row 8 + 15 + 2 + 13 + 8 = 46 high.
    const bool stacked = kLabelX + label_size.x + kGap + event_size.x + kEdge > width;
    const float height = stacked ? 8 + label_size.y + 2 + event_size.y + 8 : kLineHeight;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The button is submitted even when disabled, so the row keeps its place and can still show
    // its tooltip; only the click is dropped.
    bool clicked = ImGui::InvisibleButton(id.c_str(), ImVec2(width, height)) && enabled;
    const bool hovered = enabled && ImGui::IsItemHovered();
    // Tests the hover without `enabled`, so a disabled row can still explain itself. The length is
    // passed because a string_view need not end in a null.
    if (!hover.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", static_cast<int>(hover.size()), hover.data());
    // A row scrolled out of view has already taken its space in the layout, so only the painting
    // is skipped.
    if (!ImGui::IsItemVisible()) return clicked;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 end(at.x + width, at.y + height);
    painter->AddRectFilled(at, end, (hovered ? palette::kHovered : palette::kFaint).packed(), 4.0f);
    painter->AddRect(at, end, (hovered ? palette::kStrongBorder : palette::kBorder).packed(), 4.0f);
    const ImVec2 icon_size = shell::text_size(kRowIconFont, icon);
    const float label_y = stacked ? at.y + 8 : at.y + (kLineHeight - label_size.y) / 2;
    const float icon_y = stacked ? label_y + (label_size.y - icon_size.y) / 2 : at.y + (kLineHeight - icon_size.y) / 2;
    painter->AddText(shell::font_of(kRowIconFont), kRowIconFont.size, ImVec2(at.x + 10, icon_y),
                     faded(icon_colour, enabled), icon.data(), icon.data() + icon.size());
    const ImVec2 event_at = stacked ? ImVec2(at.x + kLabelX, label_y + label_size.y + 2)
                                    : ImVec2(end.x - kEdge - event_size.x, at.y + (kLineHeight - event_size.y) / 2);
    // The max keeps the right edge from falling left of the left edge when the row is very narrow.
    const ImVec4 event_clip(at.x + kLabelX, at.y, std::max(at.x + kLabelX, end.x - kEdge / 2), end.y);
    painter->AddText(shell::font_of(kEventFont), kEventFont.size, event_at, faded(palette::kFaintText, enabled),
                     event.data(), event.data() + event.size(), 0.0f, &event_clip);
    // Side by side, the label is cut off 8 before the event, so the two never overlap; stacked, it
    // may run almost to the row's edge.
    const float label_right = stacked ? end.x - kEdge / 2 : event_at.x - kGap;
    const ImVec4 clip(at.x + kLabelX, at.y, std::max(at.x + kLabelX, label_right), end.y);
    painter->AddText(shell::font_of(kRowLabelFont), kRowLabelFont.size, ImVec2(at.x + kLabelX, label_y),
                     faded(palette::kText, enabled), label.data(), label.data() + label.size(), 0.0f, &clip);
    return clicked;
}

ButtonStyle neutral_button_style(float height) { return at_height(secondary_button_style(), height); }

ButtonStyle ghost_button_style(float height) { return at_height(quiet_button_style(), height); }

// Starts from the same base as the neutral style and replaces only colours, so the two kinds of
// button keep the same measures at the same height.
ButtonStyle danger_button_style(float height) {
    ButtonStyle style = at_height(secondary_button_style(), height);
    style.fill = rgb(0xE5574F, 0x1F);
    style.hover_fill = rgb(0xE5574F, 0x33);
    style.border = rgb(0xE5574F, 0x8C);
    style.hover_border = rgb(0xE5574F);
    style.text = style.hover_text = rgb(0xF07A72);
    return style;
}

bool scenario_button(std::string_view icon, std::string_view label, const ButtonStyle& style, bool enabled,
                     std::string_view hover) {
    ImGui::BeginDisabled(!enabled);
    const Response response = styled_button(icon, label, style, 0.0f);
    ImGui::EndDisabled();
    // ImGui reports no hover on a disabled item by default; the flag lets the tooltip show there
    // too. This reads the last item, so nothing may be submitted between the button and this test.
    if (!hover.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::SetTooltip("%.*s", static_cast<int>(hover.size()), hover.data());
    }
    return response.clicked && enabled;
}

// The data type must match the width of the value and of both limits, since ImGui reads them
// through untyped pointers. AlwaysClamp holds typed numbers to the range as well as dragged ones.
bool drag_u32(const char* id, std::uint32_t& value, std::uint32_t min, std::uint32_t max, const char* format) {
    return drag_or_type_scalar(id, ImGuiDataType_U32, &value, 0.25f, &min, &max, format, ImGuiSliderFlags_AlwaysClamp);
}

bool drag_u64(const char* id, std::uint64_t& value, std::uint64_t min, std::uint64_t max, const char* format) {
    return drag_or_type_scalar(id, ImGuiDataType_U64, &value, 0.25f, &min, &max, format, ImGuiSliderFlags_AlwaysClamp);
}

void grid_label(std::string_view text) { themed_label(kGridFont, palette::kMutedText, text); }

float grid_label_width(std::string_view text) { return shell::text_size(kGridFont, text).x; }

// After true the caller adds rows with grid_row and must call EndTable itself. The label column
// stays fixed while the value column takes the remaining width.
bool begin_label_grid(const char* id, float label_width) {
    if (!ImGui::BeginTable(id, 2)) return false;
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, label_width);
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
    return true;
}

// The width set at the end applies to the next item only, so a second widget in the same cell
// needs its own.
void grid_row(const char* label) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    grid_label(label);
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-1.0f);
}

// Returns a string of its own, so a command can keep it after the source text has changed.
std::string trimmed(std::string_view text) { return std::string(unicode::trim(text)); }

}  // namespace skv::scenarios
