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

// The game screen's least usable area: the dock, the side panel and the
// inspector grow narrower (each down to its floor) before it does.
inline constexpr float kMinCentralWidth = 380.0f;
inline constexpr float kMinCentralHeight = 340.0f;
inline constexpr float kSidePanelFloor = 220.0f;
inline constexpr float kInspectorFloor = 220.0f;

// The smallest view, in points, that the layout is drawn for: the window's
// zoom is eased on a screen too small to give it this much at full zoom.
inline constexpr float kSmallestViewWidth = 880.0f;
inline constexpr float kSmallestViewHeight = 500.0f;

// The most the dock and the two side panels may take in a view of `view`
// points, given the sizes they keep (a closed panel keeps 0): what leaves
// the central area its least usable size. Where that is less than their
// sizes they yield, the dock down to its least height, the panels down to
// their floors, each by the same share of its size; only then does the
// central area go below its least size.
struct PanelRooms {
    float dock = 0.0f;
    float side_panel = 0.0f;
    float inspector = 0.0f;
};
PanelRooms yielded_panel_rooms(ImVec2 view, float dock, float side_panel, float inspector);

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
