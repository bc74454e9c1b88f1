/*
 * Draws the dock's header strip, with tabs on the left and the active tab's tools on the right,
 * and the status bar. dock_header places the tools first, then runs the same tool code for each
 * tab in measuring mode, and decides from the widest result whether the tabs keep their titles.
 * Clicks come back as requests for the caller to act on, while the search text and the comms
 * direction are changed in place through references. status_bar_view measures its items, lets
 * fit_status_bar share out the width, draws what fits and gathers the rest into a "more" item.
 */
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "dock/dock_glyphs.h"
#include "theme/dock_paint.h"
#include "dock/dock_views.h"
#include "theme/shell_paint.h"
#include "theme/label_elide.h"
#include "theme/styled_text.h"
#include "theme/tooltips.h"

namespace skv::dock {

namespace {

// Tabs and tools share this height: the tabs fill it and RightToLeft centres each tool in it.
constexpr float kStripHeight = 34;

struct BadgeLook {
    Rgba fill;
    Rgba count;
};

// The default covers BadgeStyle::None too, though a tab with that style draws no badge and does
// not get here.
BadgeLook badge_look(BadgeStyle style) {
    switch (style) {
        case BadgeStyle::Red: return {scaled(palette::kError, 16), palette::kError};
        case BadgeStyle::Amber: return {scaled(palette::kWarning, 16), palette::kWarning};
        default: return {palette::kHovered, palette::kMutedText};
    }
}

constexpr FontId kTabIconFont{FontFamily::Proportional, 14};
constexpr FontId kTabTitleFont{FontFamily::PlexSansMedium, 12};
constexpr FontId kTabCountFont{FontFamily::Monospace, 10};

// The sizes of one tab, worked out in one place so that the choice of compact tabs and the drawing
// agree.
struct TabMeasures {
    float icon_width = 0;
    // The icon and, unless compact, the title.
    float text_width = 0;
    // Zero when the tab has no badge.
    float badge_width = 0;
    // The whole clickable width, with 11 points of padding at each side.
    float width = 0;
};

// For an icon 14 wide, a title of 40 and a count of 6, the text takes 14 + 5 + 40 = 59 and the
// badge max(6 + 10, 18) = 18, so the tab is 59 + 18 + 6 + 22 = 105 wide. Compact, the same tab is
// 14 + 18 + 6 + 22 = 60. The minimum of 18 keeps a badge with one digit from becoming a sliver.
TabMeasures measure_dock_tab(const DockTab& tab, bool compact) {
    TabMeasures m;
    m.icon_width = shell::text_size(kTabIconFont, tab.icon).x;
    m.text_width = m.icon_width + (compact ? 0.0f : 5 + shell::text_size(kTabTitleFont, tab.title).x);
    const bool badge = tab.badge != BadgeStyle::None;
    m.badge_width = badge ? std::max(shell::text_size(kTabCountFont, fmt::format("{}", tab.count)).x + 10, 18.0f) : 0.0f;
    m.width = m.text_width + (badge ? m.badge_width + 6 : 0.0f) + 22;
    return m;
}

// A compact tab shows its icon and badge; its title is its hover text.
bool dock_tab_button(const DockTab& tab, bool selected, bool compact) {
    const FontId icon_font = kTabIconFont;
    const FontId title_font = kTabTitleFont;
    const FontId count_font = kTabCountFont;
    // The offsets used for painting below repeat the paddings and gaps in measure_dock_tab; a
    // change to one needs the same change in the other.
    const TabMeasures m = measure_dock_tab(tab, compact);
    const float icon_width = m.icon_width;
    const float text_width = m.text_width;
    const std::string count = fmt::format("{}", tab.count);
    const bool badge = tab.badge != BadgeStyle::None;
    const float badge_width = m.badge_width;
    const float width = m.width;

    const ImVec2 min = ImGui::GetCursorScreenPos();
    // All tabs use the same button label, so the title makes the ID. Two tabs with equal titles
    // would collide.
    ImGui::PushID(tab.title.c_str());
    const bool clicked = ImGui::InvisibleButton("##skv_dock_tab", ImVec2(width, kStripHeight));
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // The title goes in as an argument, because SetTooltip would read a percent sign in a format
    // string.
    if (hovered && compact) ImGui::SetTooltip("%s", tab.title.c_str());
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const Rgba colour = selected ? palette::kText : hovered ? palette::kMutedText : palette::kFaintText;
    const float mid = min.y + kStripHeight / 2;
    shell::paint_text(painter, ImVec2(min.x + 11, mid - icon_font.size / 2), icon_font, colour, tab.icon);
    if (!compact) {
        shell::paint_text(painter, ImVec2(min.x + 11 + icon_width + 5, mid - title_font.size / 2), title_font, colour,
                          tab.title);
    }
    if (badge) {
        const BadgeLook look = badge_look(tab.badge);
        const float left = min.x + 11 + text_width + 6;
        painter->AddRectFilled(ImVec2(left, mid - 8), ImVec2(left + badge_width, mid + 8), look.fill.packed(), 8);
        const float count_width = shell::text_size(count_font, count).x;
        shell::paint_text(painter, ImVec2(left + (badge_width - count_width) / 2, mid - count_font.size / 2),
                          count_font, look.count, count);
    }
    if (selected) {
        painter->AddRectFilled(ImVec2(min.x + 4, min.y + kStripHeight - 2), ImVec2(min.x + width - 4, min.y + kStripHeight),
                               palette::kAccent.packed());
    }
    return clicked;
}

// Lays the header's tools out from the right edge leftwards. One that only
// measures moves along without drawing, to learn how wide a tab's tools
// are.
class RightToLeft {
public:
    // `right` is the edge the first item ends at and `top` is the top of the strip, both in screen
    // coordinates.
    RightToLeft(float right, float top, bool measuring = false) : x_(right), top_(top), measuring_(measuring) {}

    // Puts the cursor where an item `width` wide and `height` high goes.
    void place(float width, float height) {
        // Takes the item's width off the position and then a gap of 4. From x 800 an item 24 wide
        // goes to 776 and the next one must end at 772. Both modes take the same steps, so a
        // measurement matches the real layout.
        x_ -= width;
        if (!measuring_) ImGui::SetCursorScreenPos(ImVec2(x_, top_ + (kStripHeight - height) / 2));
        x_ -= 4;
    }
    void divider() {
        place(1, 16);
        if (measuring_) return;
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + 1, at.y + 16), palette::kBorder.packed());
    }
    // Widens the gap before the next item to the left, on top of the usual 4.
    void space(float points) { x_ -= points; }
    // The left edge of what was placed so far.
    float left() const { return x_; }
    bool measuring() const { return measuring_; }

private:
    // Where the next item's right edge goes. left() returns it, so that value includes the gap
    // after the last item.
    float x_;
    float top_;
    bool measuring_;
};

// The gap of 5 counts only when there are both an icon and a label. The 0 passed on matches the
// one tool gives to styled_button, so the space set aside is the width asked for there.
float button_width(std::string_view icon, std::string_view label, const ButtonStyle& look) {
    float content = 0;
    if (!icon.empty()) content += shell::text_size(look.icon_font, icon).x;
    if (!icon.empty() && !label.empty()) content += 5;
    if (!label.empty()) content += shell::text_size(look.label_font, label).x;
    return styled_button_width(content, look.padding, 0);
}

// Places one button and tells whether it was clicked. The position moves before the measuring
// check, so a measuring pass counts the width but submits no widget and reports no click. A null
// tooltip means no hover text.
bool tool(RightToLeft& layout, std::string_view icon, std::string_view label, const ButtonStyle& look,
          const char* tooltip) {
    layout.place(button_width(icon, label, look), look.height);
    if (layout.measuring()) return false;
    const Response response = styled_button(icon, label, look, 0);
    if (response.hovered && tooltip != nullptr) ImGui::SetTooltip("%s", tooltip);
    return response.clicked;
}

}  // namespace

// Measures the tabs with their titles even while they are shown compact. The answer thus depends
// on the room alone and can't flip back and forth between frames. It holds for all tabs together:
// three tabs of 105 need 315, so a room of 314 makes each of them compact, while exactly 315 keeps
// the titles.
bool dock_tabs_compact(const std::vector<DockTab>& tabs, float room) {
    float full = 0;
    for (const DockTab& tab : tabs) full += measure_dock_tab(tab, false).width;
    return full > room;
}

namespace {

// A tab's own tools, right to left after "Hide the dock".
void dock_tools(RightToLeft& layout, BottomTab tab, const DockHeaderInputs& in, std::string& search,
                int& comms_direction, DockHeaderRequests& requests) {
    // Runs for real and for measuring alike. Anything that doesn't go through tool or divider has
    // to check measuring() itself, and must still call place so that its width is counted.
    switch (tab) {
        case BottomTab::DevLogConsole:
        case BottomTab::FrameInspector: {
            if (tool(layout, glyph(0xE3DE), "", icon_tool_style(), "Clear the console")) {
                requests.tool = DockTool::ClearConsole;
            }
            layout.divider();
            const std::string export_tip =
                fmt::format("Export the log to {} and the clipboard", drawable_text(in.export_path));
            if (tool(layout, glyph(0xE20C), "", icon_tool_style(), export_tip.c_str())) {
                requests.tool = DockTool::ExportLog;
            }
            layout.space(4);
            // The search field is placed by hand because it is not a button. Its width of 150 must
            // match the one given to text_field; the style push and pop run in both modes and stay
            // balanced.
            layout.place(150, 22);
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, 3));
            const std::string hint = glyph(0xE30C) + "  Search";
            if (!layout.measuring()) text_field("##skv_console_search", hint.c_str(), search, 150);
            ImGui::PopStyleVar();
            const std::string blizzard = fmt::format("Blizzard UI {}", in.blizzard_rows);
            if (tool(layout, "", blizzard, filter_button_style(in.show_blizzard_log),
                     "Show the stub warnings, UI warnings, and errors from Blizzard's own UI code (the Errors tab and "
                     "its count always include them; the warning count, like the command line's, leaves them out)")) {
                requests.toggle_blizzard = true;
            }
            layout.divider();
            // Listed from right to left, as they are placed: "Errors" ends up rightmost and "All"
            // leftmost.
            static constexpr std::pair<DevLogFilterMode, const char*> kFilters[] = {
                {DevLogFilterMode::ErrorsOnly, "Errors"},   {DevLogFilterMode::WarningsOnly, "Warnings"},
                {DevLogFilterMode::CSkvLogOnly, "C_SKV.Log"}, {DevLogFilterMode::EventsOnly, "Events"},
                {DevLogFilterMode::All, "All"},
            };
            for (const auto& [mode, label] : kFilters) {
                // The label keeps the ID of each filter button apart from its neighbours.
                ImGui::PushID(label);
                if (tool(layout, "", label, filter_button_style(in.filter == mode), nullptr)) requests.filter = mode;
                ImGui::PopID();
            }
            break;
        }
        case BottomTab::Comms: {
            if (tool(layout, glyph(0xE3DE), "", icon_tool_style(), "Clear the list")) requests.tool = DockTool::ClearComms;
            layout.divider();
            // Also from right to left, so on screen the order reads All, Sent, Received, Dropped.
            static constexpr std::pair<int, const char*> kDirections[] = {
                {3, "Dropped"}, {2, "Received"}, {1, "Sent"}, {0, "All"}};
            for (const auto& [direction, label] : kDirections) {
                ImGui::PushID(label);
                if (tool(layout, "", label, filter_button_style(comms_direction == direction), nullptr)) {
                    // Written straight to the caller's value, unlike the console filter, which
                    // goes out as a request.
                    comms_direction = direction;
                }
                ImGui::PopID();
            }
            break;
        }
        case BottomTab::CpuEventProfiler:
            if (tool(layout, glyph(0xE038), "ResetCPUUsage", labelled_tool_style(),
                     "ResetCPUUsage(): clears the event and script timings")) {
                requests.tool = DockTool::ResetCpuUsage;
            }
            if (tool(layout, glyph(0xE492), "Benchmark 25\xC3\x97 burst", labelled_tool_style(),
                     "Fires ENCOUNTER_START and START_LOOT_ROLL 25 times to measure the handlers")) {
                requests.tool = DockTool::Benchmark;
            }
            break;
        case BottomTab::StacktraceLocals:
            if (tool(layout, glyph(0xE2DE), "Trigger sample crash", labelled_tool_style(),
                     "Runs a small Lua snippet that indexes nil, to see the stack and locals capture")) {
                requests.tool = DockTool::SampleCrash;
            }
            break;
        // This tab has no tools of its own, so just the hide button stays at the right.
        case BottomTab::ConflictAuditor: break;
    }
}

}  // namespace

// Draws the strip at the cursor and leaves the cursor below it. The returned requests hold this
// frame's clicks.
DockHeaderRequests dock_header(const DockHeaderInputs& in, std::string& search, int& comms_direction) {
    DockHeaderRequests requests;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    // The border goes down first, so the accent bar of the selected tab is painted over it. The
    // half point centres a line one point thick on the strip's last row.
    painter->AddLine(ImVec2(origin.x, origin.y + kStripHeight - 0.5f), ImVec2(origin.x + width, origin.y + kStripHeight - 0.5f),
                     palette::kBorder.packed());
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));

    // The tools go first, from the right edge; the tabs take what is left.
    RightToLeft layout(origin.x + width - 8, origin.y);
    if (tool(layout, glyph(0xE136), "", icon_tool_style(), "Hide the dock")) requests.tool = DockTool::HideDock;
    dock_tools(layout, in.active, in, search, comms_direction, requests);
    // The tabs take the room that the widest tools of any tab leave, so
    // that they keep their places (and their titles) whichever tab is
    // active and never move under the pointer.
    float widest_tools = origin.x + width - 8 - layout.left();
    for (const DockTab& tab : in.tabs) {
        RightToLeft measure(origin.x + width - 8, origin.y, true);
        // The hide button stands before the tools of each tab, so it belongs in the measurement.
        // Its null tooltip changes nothing, as the width does not depend on it.
        tool(measure, glyph(0xE136), "", icon_tool_style(), nullptr);
        // dock_tools takes its outputs by reference. These copies give it the current values, so
        // the looks and widths come out the same, while the caller's state and the real requests
        // stay out of reach.
        std::string unused_search = search;
        int unused_direction = comms_direction;
        DockHeaderRequests unused;
        dock_tools(measure, tab.tab, in, unused_search, unused_direction, unused);
        widest_tools = std::max(widest_tools, origin.x + width - 8 - measure.left());
    }
    // From the full width go the right margin of 8, the widest tools, a gap of 8 before them and
    // the inset of 6 at which the tabs start. A width of 1000 with tools of 500 leaves 478 for the
    // tabs.
    const bool compact = dock_tabs_compact(in.tabs, width - 8 - widest_tools - 8 - 6);
    ImGui::SetCursorScreenPos(ImVec2(origin.x + 6, origin.y));
    for (const DockTab& tab : in.tabs) {
        if (dock_tab_button(tab, tab.tab == in.active, compact)) requests.tab = tab.tab;
        ImGui::SameLine(0, 0);
    }
    ImGui::PopStyleVar();
    // The tools and tabs moved the cursor about, so it is set explicitly to the strip's lower edge
    // for whatever the dock draws next.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + kStripHeight));
    return requests;
}

// Fills the room left in the window with one line of items and returns the click value of the item
// pressed, or None. Measuring comes first, then the fit, then the drawing, because the widths
// depend on all items together.
StatusClick status_bar_view(const StatusBarItems& items) {
    StatusClick clicked = StatusClick::None;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 area = ImGui::GetContentRegionAvail();
    const float height = std::max(area.y, 1.0f);
    const FontId icon_font{FontFamily::Proportional, 12};
    const FontId text_font{FontFamily::Proportional, 11.5f};
    // All but the text: the icon and the progress bar.
    const auto frame_width = [&](const StatusItem& item) {
        float width = 0;
        if (!item.icon.empty()) width += shell::text_size(icon_font, item.icon).x + 5;
        if (item.progress) width += 6 + item.progress_width;
        return width;
    };
    // Gives the fit an item's natural and shortest width. With a frame of 17 and a text of 200
    // that is 217 and 77. An item that may not be shortened, or whose text is 60 wide or less,
    // gets 0 as its shortest width.
    const auto fit_item = [&](const StatusItem& item) {
        const float text = shell::text_size(text_font, item.text).x;
        const float frame = frame_width(item);
        // A shortened text keeps enough to tell what it is about.
        const float shortest = item.shortens && text > 60 ? frame + 60 : 0.0f;
        return StatusFitItem{frame + text, shortest, item.keep};
    };
    std::vector<StatusFitItem> left_fit;
    std::vector<StatusFitItem> right_fit;
    for (const StatusItem& item : items.left) left_fit.push_back(fit_item(item));
    for (const StatusItem& item : items.right) right_fit.push_back(fit_item(item));
    // How many items get hidden is known only after the fit, yet the fit needs the width of the
    // "more" item. One built from an empty list stands in for the measurement.
    const StatusItem more_probe = more_status_item({});
    const StatusBarFit fit = fit_status_bar(left_fit, right_fit, area.x, fit_item(more_probe).width);

    // Counts across the left, right and "more" items, so that no two buttons drawn in a frame
    // share an ID.
    int id = 0;
    const auto draw = [&](const StatusItem& item, float x, float width) {
        const float mid = origin.y + height / 2;
        ImDrawList* painter = ImGui::GetWindowDrawList();
        float at = x;
        if (!item.icon.empty()) {
            shell::paint_text(painter, ImVec2(at, mid - icon_font.size / 2), icon_font, item.colour, item.icon);
            at += shell::text_size(icon_font, item.icon).x + 5;
        }
        // What the granted width leaves for the text once icon and progress bar are paid for. Half
        // a point of tolerance below keeps rounding from shortening a text that was given its full
        // width.
        const float text_room = width - frame_width(item);
        const bool shortened = text_room + 0.5f < shell::text_size(text_font, item.text).x;
        const std::string text = shortened ? elide_text_to_width(item.text, text_room, text_font) : item.text;
        shell::paint_text(painter, ImVec2(at, mid - text_font.size / 2), text_font, item.colour, text);
        at += shell::text_size(text_font, text).x;
        if (item.progress) {
            at += 6;
            painter->AddRectFilled(ImVec2(at, mid - 3), ImVec2(at + item.progress_width, mid + 3),
                                   palette::kHovered.packed(), 3);
            // The progress is a fraction of the bar: 0.25 of a bar 80 wide fills 20. It is not
            // clamped here, so a value above 1 would paint past the bar's end.
            painter->AddRectFilled(ImVec2(at, mid - 3), ImVec2(at + item.progress_width * *item.progress, mid + 3),
                                   palette::kAccent.packed(), 3);
        }
        ImGui::SetCursorScreenPos(ImVec2(x, origin.y));
        ImGui::PushID(id++);
        // The paint calls above take no input, so this button over the whole item catches hover
        // and clicks. ImGui does not accept a width of zero, hence the minimum of 1.
        const bool pressed = ImGui::InvisibleButton("##skv_status_item", ImVec2(std::max(width, 1.0f), height));
        ImGui::PopID();
        if (ImGui::IsItemHovered()) {
            // A shortened text shows whole on hover.
            const std::string& tooltip = item.tooltip.empty() && shortened ? item.text : item.tooltip;
            if (!tooltip.empty()) show_tooltip(tooltip);
            if (item.click != StatusClick::None) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        }
        // An item without an action still shows its tooltip, but pressing it leaves the result at
        // None.
        if (pressed && item.click != StatusClick::None) clicked = item.click;
    };
    // Points into `items`, which outlives this call's use of the list.
    std::vector<const StatusItem*> hidden;
    float x = origin.x;
    for (std::size_t i = 0; i < items.left.size(); ++i) {
        // A granted width of 0 means the item is not shown. One that had no width to begin with is
        // skipped without being listed as hidden, since it has nothing to show.
        if (fit.left[i] <= 0) {
            if (left_fit[i].width > 0) hidden.push_back(&items.left[i]);
            continue;
        }
        draw(items.left[i], x, fit.left[i]);
        x += fit.left[i] + kStatusItemGap;
    }
    // The right group is laid out from the edge inwards, so the first item in the list sits
    // furthest right.
    float right = origin.x + area.x;
    for (std::size_t i = 0; i < items.right.size(); ++i) {
        if (fit.right[i] <= 0) {
            if (right_fit[i].width > 0) hidden.push_back(&items.right[i]);
            continue;
        }
        right -= fit.right[i];
        draw(items.right[i], right, fit.right[i]);
        right -= kStatusItemGap;
    }
    // Comes after both loops, because either side can add to `hidden`. `x` still stands just past
    // the last left item, which is where this one goes.
    if (fit.more) {
        const StatusItem more = more_status_item(hidden);
        draw(more, x, fit_item(more).width);
    }
    // Each drawn item moved the cursor. Going back to the start and reserving the full height
    // leaves the layout the same however many items were shown.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(1, height));
    return clicked;
}

}  // namespace skv::dock
