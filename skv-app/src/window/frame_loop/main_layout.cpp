#include "frame_loop/main_layout.h"

#include <algorithm>
#include <cmath>

#include "dock/dock_panels.h"
#include "frame_loop/window_panel_list.h"
#include "shell/side_panel.h"
#include "shell/workspace_dialog.h"
#include "canvas/game_screen_panel.h"
#include "skv/app/model/app.h"
#include "panel/panel_layout.h"
#include "panel/panel_registry.h"
#include "skv/lua/world/world.h"

namespace skv {

namespace {

constexpr Rgba kBarFill = palette::kPanel;
constexpr Rgba kStripFill = palette::kSurface;
constexpr Rgba kCentralFill = palette::kDeepest;

constexpr float kTopBarHeight = 42.0f;
constexpr float kStatusBarHeight = 24.0f;
constexpr float kActivityBarWidth = 46.0f;

const SidePanel kTopBar{kTopBarPanel, PanelEdge::Top, kTopBarHeight, kTopBarHeight, kTopBarHeight,
                            false,        {kBarFill, {12.0f, 0.0f}}};
const SidePanel kStatusBar{kStatusBarPanel, PanelEdge::Bottom, kStatusBarHeight, kStatusBarHeight, kStatusBarHeight,
                               false,           {kStripFill, {10.0f, 0.0f}}};
const SidePanel kActivityBar{kActivityBarPanel, PanelEdge::Left, kActivityBarWidth, kActivityBarWidth,
                                 kActivityBarWidth, false,          {kStripFill}};
const SidePanel kSidePanelStrip{kSidePanel, PanelEdge::Left, 292.0f, 220.0f, 560.0f, true, {kBarFill}};
const SidePanel kInspector{kInspectorPanel, PanelEdge::Right, 288.0f, 240.0f, 520.0f, true, {kBarFill}};

bool any_pointer_button_down() {
    const ImGuiIO& io = ImGui::GetIO();
    return std::any_of(std::begin(io.MouseDown), std::end(io.MouseDown), [](bool down) { return down; });
}

// The contents of a place that holds one panel; an empty place shows only
// its fill.
PanelContents contents_of(App& app, const WindowState& window, Panel* panel, PanelIntents& intents,
                          const LayoutResult* shown_layout) {
    return [&app, &window, panel, &intents, shown_layout](const PanelRect& area) {
        if (panel == nullptr) return;
        ModelLiveWorld live(app);
        PanelContext context{app, window, app.world.get(), intents, area, &live, shown_layout};
        panel->draw(context);
    };
}

// Draws a panel into a child window over its pane.
void draw_in_pane(const char* id, const PanelRect& pane, const PanelContents& contents) {
    ImGui::SetCursorScreenPos(pane.min);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const bool open = ImGui::BeginChild(id, ImVec2(std::max(pane.width(), 1.0f), std::max(pane.height(), 1.0f)), false,
                                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar();
    if (open) contents(pane);
    ImGui::EndChild();
}

// The game screen, the code view, or both side by side or stacked, as the
// settings choose.
PanelContents center_view(App& app, const PanelRegistry& panels, PanelIntents& intents, const LayoutResult* shown) {
    return [&app, &panels, &intents, shown](const PanelRect& area) {
        const PanelContents game = contents_of(app, panels.window(), panels.only_in(PanelPlace::Center), intents, shown);
        const PanelContents code = contents_of(app, panels.window(), panels.only_in(PanelPlace::CodeView), intents, shown);
        switch (app.prefs.center_view) {
        case CenterView::GameUi: game(area); return;
        case CenterView::Code: code(area); return;
        case CenterView::Split: break;
        }
        const bool stacked = app.prefs.split_stacked;
        const CenterSplit split = split_center_area(area, stacked);
        const bool code_first = app.prefs.code_first;
        const PanelRect& game_pane = code_first ? split.second : split.first;
        const PanelRect& code_pane = code_first ? split.first : split.second;
        ImDrawList* painter = ImGui::GetWindowDrawList();
        const float line = split.divider + 0.5f;
        if (stacked) {
            painter->AddLine(ImVec2(area.min.x, line), ImVec2(area.max.x, line), palette::kBorder.packed());
        } else {
            painter->AddLine(ImVec2(line, area.min.y), ImVec2(line, area.max.y), palette::kBorder.packed());
        }
        draw_in_pane("##skv_center_game", game_pane, game);
        draw_in_pane("##skv_center_code", code_pane, code);
    };
}

// How much of `wanted` (the panels' sizes together) the panels may take
// when `free` is shared with a central area of at least `central`: a share
// of each, kept above the floors while the floors fit.
float yielded_share(float free, float central, float wanted) {
    if (wanted <= 0.0f) return 1.0f;
    return std::clamp((free - central) / wanted, 0.0f, 1.0f);
}

}  // namespace

PanelRooms yielded_panel_rooms(ImVec2 view, float dock, float side_panel, float inspector) {
    PanelRooms rooms;
    const float free_height = std::max(0.0f, view.y - kTopBarHeight - kStatusBarHeight);
    rooms.dock = std::max(std::min(dock, kMinDockHeight), free_height - kMinCentralHeight);

    // Each panel may take what the central area and the other panel leave;
    // where that is less than both sizes, both yield by one share.
    const float free_width = std::max(0.0f, view.x - kActivityBarWidth);
    const float share = yielded_share(free_width, kMinCentralWidth, side_panel + inspector);
    const float side_shown = std::max(std::min(side_panel, kSidePanelFloor), std::floor(side_panel * share));
    const float inspector_shown = std::max(std::min(inspector, kInspectorFloor), std::floor(inspector * share));
    if (share < 1.0f) {
        rooms.side_panel = side_shown;
        rooms.inspector = inspector_shown;
    } else {
        rooms.side_panel = free_width - kMinCentralWidth - inspector;
        rooms.inspector = free_width - kMinCentralWidth - side_panel;
    }
    return rooms;
}

CenterSplit split_center_area(const PanelRect& area, bool stacked) {
    if (stacked) {
        const float middle = std::round(area.height() / 2.0f) + area.min.y;
        return {{area.min, {area.max.x, middle}}, {{area.min.x, middle + 1.0f}, area.max}, middle};
    }
    const float middle = std::round(area.width() / 2.0f) + area.min.x;
    return {{area.min, {middle, area.max.y}}, {{middle + 1.0f, area.min.y}, area.max}, middle};
}

void layout_main_window(App& app, const PanelRegistry& panels, PanelIntents& intents) {
    UserPrefs& prefs = app.prefs;
    const LayoutResult* shown = shown_layout_of(panels);
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    PanelLayout layout({{0.0f, 0.0f}, display});
    if (!prefs.setup_complete) {
        layout.add_central_panel(kSetupWizardPanel, {kCentralFill},
                                 contents_of(app, panels.window(), panels.only_in(PanelPlace::Wizard), intents, shown));
        // The wizard's Workspace step makes a new addon in the workspace
        // dialog, the one window that stands over the wizard.
        if (auto* dialog = panels.find<WorkspaceDialogPanel>()) {
            const PanelRect whole{{0.0f, 0.0f}, {display.x, display.y}};
            PanelContext context{app, panels.window(), app.world.get(), intents, whole};
            dialog->draw(context);
        }
        return;
    }

    layout.add_side_panel(kTopBar, contents_of(app, panels.window(), panels.only_in(PanelPlace::TopBar), intents, shown));
    layout.add_side_panel(kStatusBar, contents_of(app, panels.window(), panels.only_in(PanelPlace::StatusBar), intents, shown));
    // The sizes the panels keep are the user's; the room they get this
    // frame leaves the game screen its least usable area first.
    SidePanel dock{kBottomDockPanel, PanelEdge::Bottom, 0.0f, kMinDockHeight, kMaxDockHeight, true, {kBarFill}};
    dock.default_size = std::isfinite(prefs.bottom_dock_height)
                            ? std::clamp(prefs.bottom_dock_height, kMinDockHeight, kMaxDockHeight)
                            : kMinDockHeight;
    const PanelRooms rooms =
        yielded_panel_rooms(display, prefs.bottom_dock_open ? PanelLayout::kept_size(dock) : 0.0f,
                            prefs.side_panel_open ? PanelLayout::kept_size(kSidePanelStrip) : 0.0f,
                            prefs.inspector_open ? PanelLayout::kept_size(kInspector) : 0.0f);
    if (prefs.bottom_dock_open) {
        // The frame inspector left the dock for a window of its own, so a
        // stored choice of it shows the dev log instead.
        if (prefs.active_bottom_tab == BottomTab::FrameInspector) prefs.active_bottom_tab = BottomTab::DevLogConsole;
        layout.add_side_panel(
            dock,
            [&](const PanelRect& area) {
                ModelLiveWorld live(app);
                PanelContext context{app, panels.window(), app.world.get(), intents, area, &live, shown};
                dock::show_bottom_dock(context, panels);
            },
            rooms.dock);
        // A drag in progress keeps the stored height; it is taken once the
        // button is up. A window too short for the dock squeezes it only for
        // as long as it stays short: the setting keeps the height it yielded.
        if (!any_pointer_button_down()) prefs.bottom_dock_height = std::round(PanelLayout::kept_size(dock));
    }
    layout.add_side_panel(kActivityBar, [&](const PanelRect& area) { shell::activity_bar(app, panels, intents, area); });
    if (prefs.side_panel_open) {
        layout.add_side_panel(
            kSidePanelStrip, [&](const PanelRect& area) { shell::side_panel(app, app.world.get(), panels, intents, area); },
            rooms.side_panel);
    }
    if (prefs.inspector_open) {
        layout.add_side_panel(
            kInspector, contents_of(app, panels.window(), panels.only_in(PanelPlace::Inspector), intents, shown),
            rooms.inspector);
    }
    layout.add_central_panel(kCentralPanel, {kCentralFill}, center_view(app, panels, intents, shown));
}

}  // namespace skv
