#include "shell/side_panel.h"

#include <imgui.h>

#include <algorithm>
#include <array>

#include "shell/frame_tree_tab.h"
#include "shell/shell_paint.h"
#include "shell/workspace_tab.h"
#include "skv/app/loading/loading.h"
#include "skv/app/main/app.h"
#include "skv/app/theme/themed_widgets.h"
#include "skv/app/theme/icons.h"

namespace skv::shell {

namespace {

constexpr float kButtonWidth = 46;
constexpr float kButtonHeight = 42;
constexpr float kBarTopSpace = 4;
constexpr float kBarBottomSpace = 4;
constexpr float kBadgeHeight = 15;
constexpr FontId kIconFont{FontFamily::Proportional, 20.0f};
constexpr FontId kBadgeFont{FontFamily::Monospace, 9.5f};
constexpr FontId kPlaceholderFont{FontFamily::Proportional, 11.5f};

struct TabLook {
    std::string_view header;
    std::string_view hover;
    std::string_view icon;
};

// In enumeration order.
constexpr std::array<TabLook, 10> kTabs{{
    {"Explorer", "Explorer", "\xEE\x9C\x90"},              // files
    {"Workspace", "Workspace & addons", icons::kFolders},
    {"Frame tree", "Frame tree", "\xEE\x99\xBC"},          // tree-structure
    {"Scenarios", "Scenarios", "\xEE\x96\xBA"},            // sword
    {"Fake players", "Fake players", "\xEE\x9A\x8E"},      // users-three
    {"Tests", "Tests", icons::kFlask},
    {"SavedVariables", "SavedVariables", "\xEE\x87\x9E"},  // database
    {"Agent", "Agent", icons::kChatCircleDots},
    {"Release", "Package & check", icons::kPackage},
    {"Settings", "Settings", icons::kGearSix},
}};

// Release comes before Agent on the bar; Settings stands apart at the bottom.
constexpr std::array<SidePanelTab, 9> kTopButtons{
    SidePanelTab::Explorer,  SidePanelTab::Workspace, SidePanelTab::Frames,
    SidePanelTab::Scenarios, SidePanelTab::Players,   SidePanelTab::Tests,
    SidePanelTab::Saved,     SidePanelTab::Release,   SidePanelTab::Agent,
};

constexpr std::string_view kCloseIcon = "\xEE\x84\xA8";  // caret-double-left

const TabLook& look_of(SidePanelTab tab) { return kTabs[static_cast<std::size_t>(tab)]; }

void paint_badge(ImDrawList* painter, ImVec2 button_min, const std::string& text) {
    const ImVec2 size = text_size(kBadgeFont, text);
    const float width = std::max(size.x + 8, kBadgeHeight);
    const ImVec2 min{button_min.x + kButtonWidth / 2 + 3, button_min.y + 6};
    const ImVec2 max{min.x + width, min.y + kBadgeHeight};
    painter->AddRectFilled(min, max, palette::kError.packed(), 8);
    paint_text(painter, {min.x + (width - size.x) / 2, min.y + (kBadgeHeight - size.y) / 2}, kBadgeFont,
               palette::kOnAccent, text);
}

// What a tab that is not built yet shows in the panel.
void placeholder_body(SidePanelTab tab) {
    themed_label(kPlaceholderFont, palette::kFaintText,
                  std::string(look_of(tab).header) + " is not available in this build yet.", true);
}

void tab_body(App& app, SidePanelTab tab) {
    switch (tab) {
        case SidePanelTab::Workspace: workspace_tab(app); return;
        default: placeholder_body(tab); return;
    }
}

}  // namespace

std::string_view side_tab_header(SidePanelTab tab) { return look_of(tab).header; }
std::string_view side_tab_hover_text(SidePanelTab tab) { return look_of(tab).hover; }

std::optional<std::string> activity_badge_text(const App& app, SidePanelTab tab) {
    std::size_t count = 0;
    if (tab == SidePanelTab::Tests && app.test_results) {
        count = static_cast<std::size_t>(std::count_if(app.test_results->begin(), app.test_results->end(),
                                                       [](const TestResult& result) { return !result.passed; }));
    } else if (tab == SidePanelTab::Workspace && app.load) {
        count = app.load->load_errors.size();
    }
    if (count == 0) return std::nullopt;
    return std::to_string(count);
}

void activity_bar_button(App& app, SidePanelTab tab) {
    const TabLook& look = look_of(tab);
    ImGui::PushID(static_cast<int>(tab));
    const bool clicked = ImGui::InvisibleButton("##activity", ImVec2(kButtonWidth, kButtonHeight));
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    const ImVec2 min = ImGui::GetItemRectMin();
    const bool active = app.prefs.activity == tab && app.prefs.side_panel_open;

    ImDrawList* painter = ImGui::GetWindowDrawList();
    if (active) {
        painter->AddRectFilled(min, ImVec2(min.x + 2, min.y + kButtonHeight), palette::kAccent.packed());
    }
    const Rgba icon_colour = active ? palette::kText : hovered ? palette::kMutedText : palette::kFaintText;
    const ImVec2 icon = text_size(kIconFont, look.icon);
    paint_text(painter, {min.x + (kButtonWidth - icon.x) / 2, min.y + (kButtonHeight - icon.y) / 2}, kIconFont,
               icon_colour, look.icon);
    if (auto badge = activity_badge_text(app, tab)) paint_badge(painter, min, *badge);

    if (hovered) {
        ImGui::SetTooltip("%.*s", static_cast<int>(look.hover.size()), look.hover.data());
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    if (!clicked) return;
    if (active) {
        app.prefs.side_panel_open = false;
    } else {
        app.prefs.activity = tab;
        app.prefs.side_panel_open = true;
    }
}

void activity_bar(App& app, const PanelRect& area) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::SetCursorScreenPos(ImVec2(area.min.x, area.min.y + kBarTopSpace));
    for (SidePanelTab tab : kTopButtons) activity_bar_button(app, tab);
    ImGui::SetCursorScreenPos(ImVec2(area.min.x, area.max.y - kBarBottomSpace - kButtonHeight));
    activity_bar_button(app, SidePanelTab::Settings);
    ImGui::PopStyleVar();
}

void side_panel(App& app, const PanelRect& area) {
    const SidePanelTab tab = app.prefs.activity;
    ImGui::SetCursorScreenPos(area.min);
    if (section_heading(side_tab_header(tab), kCloseIcon, "Close the side panel")) app.prefs.side_panel_open = false;

    if (tab == SidePanelTab::Agent) {
        placeholder_body(tab);
        return;
    }
    if (tab == SidePanelTab::Frames) {
        frame_tree_tab(app);
        return;
    }
    // Each tab scrolls on its own, so switching tabs keeps every position.
    ImGui::PushID(static_cast<int>(tab));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 6));
    const bool open = ImGui::BeginChild("##skv_side_tab", ImVec2(0, 0), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
    ImGui::PopStyleVar();
    if (open) tab_body(app, tab);
    ImGui::EndChild();
    ImGui::PopID();
}

}  // namespace skv::shell
