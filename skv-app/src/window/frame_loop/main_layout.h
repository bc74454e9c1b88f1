#pragma once
// The main window's panels around the central area: top bar, status bar,
// bottom dock, activity bar, side panel and inspector, each present while
// its setting says so; until the first-run setup is complete, only the
// setup wizard.

#include "panel/panel_layout.h"

namespace skv {

struct App;
class PanelIntents;
class PanelRegistry;

// The panels' ids, under which the toolkit keeps their sizes.
inline constexpr const char* kTopBarPanel = "##top_bar";
inline constexpr const char* kStatusBarPanel = "##status_bar";
inline constexpr const char* kBottomDockPanel = "##bottom_dock";
inline constexpr const char* kActivityBarPanel = "##activity_bar";
inline constexpr const char* kSidePanel = "##side_panel";
inline constexpr const char* kInspectorPanel = "##inspector";
inline constexpr const char* kCentralPanel = "##central";
inline constexpr const char* kSetupWizardPanel = "##setup_wizard";

// The dock's height limits; the setting is kept within them.
inline constexpr float kMinDockHeight = 120.0f;
inline constexpr float kMaxDockHeight = 800.0f;

// The centre's two panes in Split: side by side (or stacked) around a
// one-point divider at `divider` + 0.5, the first pane left (or on top).
struct CenterSplit {
    PanelRect first;
    PanelRect second;
    float divider = 0.0f;
};
CenterSplit split_center_area(const PanelRect& area, bool stacked);

// Lays out and draws one frame's panels over the whole display; what they
// ask for is left in `intents`. Call at the top level of a frame.
void layout_main_window(App& app, const PanelRegistry& panels, PanelIntents& intents);

}  // namespace skv
