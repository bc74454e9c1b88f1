#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "dock/dock_glyphs.h"
#include "theme/dock_paint.h"
#include "dock/dock_views.h"
#include "theme/shell_paint.h"
#include "theme/styled_text.h"

namespace skv::dock {

namespace {

constexpr float kStripHeight = 34;

struct BadgeLook {
    Rgba fill;
    Rgba count;
};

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

struct TabMeasures {
    float icon_width = 0;
    // The icon and, unless compact, the title.
    float text_width = 0;
    float badge_width = 0;
    float width = 0;
};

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
    const TabMeasures m = measure_dock_tab(tab, compact);
    const float icon_width = m.icon_width;
    const float text_width = m.text_width;
    const std::string count = fmt::format("{}", tab.count);
    const bool badge = tab.badge != BadgeStyle::None;
    const float badge_width = m.badge_width;
    const float width = m.width;

    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::PushID(tab.title.c_str());
    const bool clicked = ImGui::InvisibleButton("##skv_dock_tab", ImVec2(width, kStripHeight));
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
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

// Lays the header's tools out from the right edge leftwards.
class RightToLeft {
public:
    RightToLeft(float right, float top) : x_(right), top_(top) {}

    // Puts the cursor where an item `width` wide and `height` high goes.
    void place(float width, float height) {
        x_ -= width;
        ImGui::SetCursorScreenPos(ImVec2(x_, top_ + (kStripHeight - height) / 2));
        x_ -= 4;
    }
    void divider() {
        place(1, 16);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + 1, at.y + 16), palette::kBorder.packed());
    }
    void space(float points) { x_ -= points; }
    // The left edge of what was placed so far.
    float left() const { return x_; }

private:
    float x_;
    float top_;
};

float button_width(std::string_view icon, std::string_view label, const ButtonStyle& look) {
    float content = 0;
    if (!icon.empty()) content += shell::text_size(look.icon_font, icon).x;
    if (!icon.empty() && !label.empty()) content += 5;
    if (!label.empty()) content += shell::text_size(look.label_font, label).x;
    return styled_button_width(content, look.padding, 0);
}

bool tool(RightToLeft& layout, std::string_view icon, std::string_view label, const ButtonStyle& look,
          const char* tooltip) {
    layout.place(button_width(icon, label, look), look.height);
    const Response response = styled_button(icon, label, look, 0);
    if (response.hovered && tooltip != nullptr) ImGui::SetTooltip("%s", tooltip);
    return response.clicked;
}

}  // namespace

bool dock_tabs_compact(const std::vector<DockTab>& tabs, float room) {
    float full = 0;
    for (const DockTab& tab : tabs) full += measure_dock_tab(tab, false).width;
    return full > room;
}

DockHeaderRequests dock_header(const DockHeaderInputs& in, std::string& search, int& comms_direction) {
    DockHeaderRequests requests;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddLine(ImVec2(origin.x, origin.y + kStripHeight - 0.5f), ImVec2(origin.x + width, origin.y + kStripHeight - 0.5f),
                     palette::kBorder.packed());
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));

    // The tools go first, from the right edge; the tabs take what is left.
    RightToLeft layout(origin.x + width - 8, origin.y);
    if (tool(layout, glyph(0xE136), "", icon_tool_style(), "Hide the dock")) requests.tool = DockTool::HideDock;
    switch (in.active) {
        case BottomTab::DevLogConsole:
        case BottomTab::FrameInspector: {
            if (tool(layout, glyph(0xE3DE), "", icon_tool_style(), "Clear the console")) {
                requests.tool = DockTool::ClearConsole;
            }
            layout.divider();
            const std::string export_tip =
                fmt::format("Export the rows shown to {} and the clipboard", drawable_text(in.export_path));
            if (tool(layout, glyph(0xE20C), "", icon_tool_style(), export_tip.c_str())) {
                requests.tool = DockTool::ExportLog;
            }
            layout.space(4);
            layout.place(150, 22);
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, 3));
            const std::string hint = glyph(0xE30C) + "  Search";
            text_field("##skv_console_search", hint.c_str(), search, 150);
            ImGui::PopStyleVar();
            const std::string blizzard = fmt::format("Blizzard UI {}", in.blizzard_rows);
            if (tool(layout, "", blizzard, filter_button_style(in.show_blizzard_log),
                     "Show the stub warnings, UI warnings, and errors from Blizzard's own UI code (the Errors tab and "
                     "its count always include them; the warning count, like the command line's, leaves them out)")) {
                requests.toggle_blizzard = true;
            }
            layout.divider();
            static constexpr std::pair<DevLogFilterMode, const char*> kFilters[] = {
                {DevLogFilterMode::ErrorsOnly, "Errors"},   {DevLogFilterMode::WarningsOnly, "Warnings"},
                {DevLogFilterMode::CSkvLogOnly, "C_SKV.Log"}, {DevLogFilterMode::EventsOnly, "Events"},
                {DevLogFilterMode::All, "All"},
            };
            for (const auto& [mode, label] : kFilters) {
                ImGui::PushID(label);
                if (tool(layout, "", label, filter_button_style(in.filter == mode), nullptr)) requests.filter = mode;
                ImGui::PopID();
            }
            break;
        }
        case BottomTab::Comms: {
            if (tool(layout, glyph(0xE3DE), "", icon_tool_style(), "Clear the list")) requests.tool = DockTool::ClearComms;
            layout.divider();
            static constexpr std::pair<int, const char*> kDirections[] = {
                {3, "Dropped"}, {2, "Received"}, {1, "Sent"}, {0, "All"}};
            for (const auto& [direction, label] : kDirections) {
                ImGui::PushID(label);
                if (tool(layout, "", label, filter_button_style(comms_direction == direction), nullptr)) {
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
        case BottomTab::ConflictAuditor: break;
    }
    const bool compact = dock_tabs_compact(in.tabs, layout.left() - 8 - (origin.x + 6));
    ImGui::SetCursorScreenPos(ImVec2(origin.x + 6, origin.y));
    for (const DockTab& tab : in.tabs) {
        if (dock_tab_button(tab, tab.tab == in.active, compact)) requests.tab = tab.tab;
        ImGui::SameLine(0, 0);
    }
    ImGui::PopStyleVar();
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + kStripHeight));
    return requests;
}

StatusClick status_bar_view(const StatusBarItems& items) {
    StatusClick clicked = StatusClick::None;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 area = ImGui::GetContentRegionAvail();
    const float height = std::max(area.y, 1.0f);
    const FontId icon_font{FontFamily::Proportional, 12};
    const FontId text_font{FontFamily::Proportional, 11.5f};
    const auto item_width = [&](const StatusItem& item) {
        float width = shell::text_size(text_font, item.text).x;
        if (!item.icon.empty()) width += shell::text_size(icon_font, item.icon).x + 5;
        if (item.progress) width += 6 + item.progress_width;
        return width;
    };
    int id = 0;
    const auto draw = [&](const StatusItem& item, float x) {
        const float width = item_width(item);
        const float mid = origin.y + height / 2;
        ImDrawList* painter = ImGui::GetWindowDrawList();
        float at = x;
        if (!item.icon.empty()) {
            shell::paint_text(painter, ImVec2(at, mid - icon_font.size / 2), icon_font, item.colour, item.icon);
            at += shell::text_size(icon_font, item.icon).x + 5;
        }
        shell::paint_text(painter, ImVec2(at, mid - text_font.size / 2), text_font, item.colour, item.text);
        at += shell::text_size(text_font, item.text).x;
        if (item.progress) {
            at += 6;
            painter->AddRectFilled(ImVec2(at, mid - 3), ImVec2(at + item.progress_width, mid + 3),
                                   palette::kHovered.packed(), 3);
            painter->AddRectFilled(ImVec2(at, mid - 3), ImVec2(at + item.progress_width * *item.progress, mid + 3),
                                   palette::kAccent.packed(), 3);
        }
        ImGui::SetCursorScreenPos(ImVec2(x, origin.y));
        ImGui::PushID(id++);
        const bool pressed = ImGui::InvisibleButton("##skv_status_item", ImVec2(std::max(width, 1.0f), height));
        ImGui::PopID();
        if (ImGui::IsItemHovered()) {
            if (!item.tooltip.empty()) ImGui::SetTooltip("%s", item.tooltip.c_str());
            if (item.click != StatusClick::None) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        }
        if (pressed && item.click != StatusClick::None) clicked = item.click;
        return width;
    };
    float x = origin.x;
    for (const StatusItem& item : items.left) x += draw(item, x) + 14;
    float right = origin.x + area.x;
    for (const StatusItem& item : items.right) {
        right -= item_width(item);
        draw(item, right);
        right -= 14;
    }
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(1, height));
    return clicked;
}

}  // namespace skv::dock
