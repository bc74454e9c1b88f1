#include "shell/side_panel.h"

#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "theme/shell_paint.h"
#include "canvas/game_screen_panel.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "theme/themed_widgets.h"
#include "theme/icons.h"
#include "shell/top_bar.h"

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
constexpr std::string_view kMoreIcon = "\xEE\x87\xBE";   // dots-three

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

std::optional<std::string> more_button_badge(const App& app, const std::vector<const Panel*>& hidden) {
    std::uint64_t total = 0;
    bool any = false;
    for (const Panel* panel : hidden) {
        const std::optional<std::string> badge = panel->badge(app);
        if (!badge) continue;
        std::uint64_t count = 0;
        const auto [end, error] = std::from_chars(badge->data(), badge->data() + badge->size(), count);
        if (error != std::errc() || end != badge->data() + badge->size()) continue;
        total += count;
        any = true;
    }
    if (!any) return std::nullopt;
    return std::to_string(total);
}

ActivityBarFit fit_activity_bar(float height, std::size_t top, std::size_t bottom) {
    const float room = height - kBarTopSpace - kBarBottomSpace - static_cast<float>(bottom) * kButtonHeight;
    const auto places = static_cast<std::size_t>(std::max(0.0f, std::floor(room / kButtonHeight)));
    if (top <= places) return {top, false};
    return {places > 0 ? places - 1 : 0, true};
}

namespace {

// The More button and its menu of the tabs the bar had no room for. The
// button shows as active while one of them is the open tab.
void activity_more_button(const App& app, const std::vector<const Panel*>& hidden, PanelIntents& intents) {
    const bool clicked = ImGui::InvisibleButton("##activity_more", ImVec2(kButtonWidth, kButtonHeight));
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 min = ImGui::GetItemRectMin();
    const bool active = app.prefs.side_panel_open &&
                        std::any_of(hidden.begin(), hidden.end(), [&app](const Panel* panel) {
                            return *panel->look().side_tab == app.prefs.activity;
                        });
    ImDrawList* painter = ImGui::GetWindowDrawList();
    if (active) painter->AddRectFilled(min, ImVec2(min.x + 2, min.y + kButtonHeight), palette::kAccent.packed());
    const Rgba colour = active ? palette::kText : hovered ? palette::kMutedText : palette::kFaintText;
    const ImVec2 icon = text_size(kIconFont, kMoreIcon);
    paint_text(painter, {min.x + (kButtonWidth - icon.x) / 2, min.y + (kButtonHeight - icon.y) / 2}, kIconFont, colour,
               kMoreIcon);
    if (auto badge = more_button_badge(app, hidden)) paint_badge(painter, min, *badge);
    if (hovered) {
        ImGui::SetTooltip("More tabs");
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    toggle_popup_on_click(kActivityMoreMenu, clicked);
    ImGui::SetNextWindowPos(ImVec2(min.x + kButtonWidth, min.y));
    if (ImGui::BeginPopup(kActivityMoreMenu, ImGuiWindowFlags_NoMove)) {
        ImGui::Dummy(ImVec2(180, 0));
        for (const Panel* panel : hidden) {
            std::string title(panel->look().title);
            if (auto badge = panel->badge(app)) title += " (" + *badge + ")";
            if (menu_item(panel->look().icon, title).clicked) {
                intents.show_side_tab(*panel->look().side_tab);
                ImGui::CloseCurrentPopup();
            }
        }
        ImGui::EndPopup();
    }
    remember_popup_state(kActivityMoreMenu);
}

}  // namespace

void activity_bar(const App& app, const PanelRegistry& panels, PanelIntents& intents, const PanelRect& area) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    std::vector<const Panel*> top;
    std::vector<const Panel*> bottom;
    for (const Panel* panel : panels.in_place(PanelPlace::SideTab)) {
        (panel->look().at_bar_bottom ? bottom : top).push_back(panel);
    }
    // A short bar keeps every tab in reach: those below the last place
    // move into the More button's menu rather than under the bottom ones.
    const ActivityBarFit fit = fit_activity_bar(area.height(), top.size(), bottom.size());
    ImGui::SetCursorScreenPos(ImVec2(area.min.x, area.min.y + kBarTopSpace));
    for (std::size_t i = 0; i < fit.shown; ++i) activity_bar_button(app, *top[i], intents);
    if (fit.more) activity_more_button(app, {top.begin() + static_cast<std::ptrdiff_t>(fit.shown), top.end()}, intents);
    ImGui::SetCursorScreenPos(
        ImVec2(area.min.x, area.max.y - kBarBottomSpace - static_cast<float>(bottom.size()) * kButtonHeight));
    for (const Panel* panel : bottom) activity_bar_button(app, *panel, intents);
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
