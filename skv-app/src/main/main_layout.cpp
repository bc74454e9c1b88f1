#include "main/main_layout.h"

#include <algorithm>
#include <cmath>

#include "main/panel_contents.h"
#include "main/window_panels.h"
#include "skv/app/main/app.h"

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

// The panel's contents as the layer calls them.
PanelContents contents_of(App& app, void (*draw)(App&, const PanelRect&)) {
    return [&app, draw](const PanelRect& area) { draw(app, area); };
}

}  // namespace

void layout_main_window(App& app) {
    UserPrefs& prefs = app.prefs;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    PanelLayout layout({{0.0f, 0.0f}, display});
    if (!prefs.setup_complete) {
        layout.add_central_panel(kSetupWizardPanel, {kCentralFill}, contents_of(app, setup_wizard));
        return;
    }

    layout.add_side_panel(kTopBar, contents_of(app, top_bar));
    layout.add_side_panel(kStatusBar, contents_of(app, status_bar));
    if (prefs.bottom_dock_open) {
        // The frame inspector left the dock for a window of its own, so a
        // stored choice of it shows the dev log instead.
        if (prefs.active_bottom_tab == BottomTab::FrameInspector) prefs.active_bottom_tab = BottomTab::DevLogConsole;
        SidePanel dock{kBottomDockPanel, PanelEdge::Bottom, 0.0f, kMinDockHeight, kMaxDockHeight, true, {kBarFill}};
        dock.default_size = std::isfinite(prefs.bottom_dock_height)
                                ? std::clamp(prefs.bottom_dock_height, kMinDockHeight, kMaxDockHeight)
                                : kMinDockHeight;
        const PanelRect rect = layout.add_side_panel(dock, contents_of(app, bottom_dock));
        // A drag in progress keeps the stored height; it is taken once the
        // button is up. A window too short for the dock squeezes it only for
        // as long as it stays short.
        if (!any_pointer_button_down()) {
            prefs.bottom_dock_height = std::clamp(std::round(rect.height()), kMinDockHeight, kMaxDockHeight);
        }
    }
    layout.add_side_panel(kActivityBar, contents_of(app, activity_bar));
    if (prefs.side_panel_open) layout.add_side_panel(kSidePanelStrip, contents_of(app, side_panel));
    if (prefs.inspector_open) layout.add_side_panel(kInspector, contents_of(app, inspector_window));
    layout.add_central_panel(kCentralPanel, {kCentralFill}, contents_of(app, show_center_view));
}

}  // namespace skv
