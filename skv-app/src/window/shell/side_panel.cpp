#include "shell/side_panel.h"

#include <imgui.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "theme/shell_paint.h"
#include "canvas/game_screen_panel.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "theme/themed_widgets.h"
#include "theme/icons.h"

namespace skv::shell {

namespace {

constexpr float kButtonWidth = 46;
constexpr float kButtonHeight = 42;
constexpr float kBarTopSpace = 4;
constexpr float kBarBottomSpace = 4;
constexpr float kBadgeHeight = 15;
constexpr FontId kIconFont{FontFamily::Proportional, 20.0f};
constexpr FontId kBadgeFont{FontFamily::Monospace, 9.5f};

constexpr std::string_view kCloseIcon = "\xEE\x84\xA8";  // caret-double-left

void paint_badge(ImDrawList* painter, ImVec2 button_min, const std::string& text) {
    const ImVec2 size = text_size(kBadgeFont, text);
    const float width = std::max(size.x + 8, kBadgeHeight);
    const ImVec2 min{button_min.x + kButtonWidth / 2 + 3, button_min.y + 6};
    const ImVec2 max{min.x + width, min.y + kBadgeHeight};
    painter->AddRectFilled(min, max, palette::kError.packed(), 8);
    paint_text(painter, {min.x + (width - size.x) / 2, min.y + (kBadgeHeight - size.y) / 2}, kBadgeFont,
               palette::kOnAccent, text);
}

}  // namespace

PanelLook side_tab_look(SidePanelTab tab, std::string_view title, std::string_view hover, std::string_view icon) {
    PanelLook look;
    look.place = PanelPlace::SideTab;
    look.side_tab = tab;
    look.title = title;
    look.hover = hover;
    look.icon = icon;
    return look;
}

void activity_bar_button(const App& app, const Panel& panel, PanelIntents& intents) {
    const PanelLook& look = panel.look();
    const SidePanelTab tab = *look.side_tab;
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
    if (auto badge = panel.badge(app)) paint_badge(painter, min, *badge);

    if (hovered) {
        ImGui::SetTooltip("%.*s", static_cast<int>(look.hover.size()), look.hover.data());
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    if (!clicked) return;
    if (active) {
        intents.close_side_panel();
    } else {
        intents.show_side_tab(tab);
    }
}

void activity_bar(const App& app, const PanelRegistry& panels, PanelIntents& intents, const PanelRect& area) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::SetCursorScreenPos(ImVec2(area.min.x, area.min.y + kBarTopSpace));
    const std::vector<Panel*> tabs = panels.in_place(PanelPlace::SideTab);
    for (const Panel* panel : tabs) {
        if (!panel->look().at_bar_bottom) activity_bar_button(app, *panel, intents);
    }
    ImGui::SetCursorScreenPos(ImVec2(area.min.x, area.max.y - kBarBottomSpace - kButtonHeight));
    for (const Panel* panel : tabs) {
        if (panel->look().at_bar_bottom) activity_bar_button(app, *panel, intents);
    }
    ImGui::PopStyleVar();
}

void side_panel(const App& app, lua::World* world, const PanelRegistry& panels, PanelIntents& intents,
                const PanelRect& area) {
    const SidePanelTab tab = app.prefs.activity;
    Panel* panel = panels.side_tab(tab);
    ImGui::SetCursorScreenPos(area.min);
    const std::string_view title = panel != nullptr ? panel->look().title : side_panel_tab_title(tab);
    if (section_heading(title, kCloseIcon, "Close the side panel")) intents.close_side_panel();
    if (panel == nullptr) return;

    PanelContext context{app, panels.window(), world, intents, area, nullptr, shown_layout_of(panels)};
    if (panel->look().scrolls_itself) {
        panel->draw(context);
        return;
    }
    // Each tab scrolls on its own, so switching tabs keeps every position.
    ImGui::PushID(static_cast<int>(tab));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 6));
    const bool open = ImGui::BeginChild("##skv_side_tab", ImVec2(0, 0), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
    ImGui::PopStyleVar();
    if (open) panel->draw(context);
    ImGui::EndChild();
    ImGui::PopID();
}

}  // namespace skv::shell
