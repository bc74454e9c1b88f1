#pragma once
// The bottom dock's tabs and the status bar as panels of the window. The
// dock's slot draws the tab strip from the registry's dock-tab panels (each
// with its title, icon and badge), the active tab's tools, then its body.

#include <memory>

#include "dock/dock_views.h"
#include "panel/panel.h"
#include "panel/panel_registry.h"

namespace skv {
struct EditorState;
}

namespace skv::dock {

// A tab of the dock: its badge's look, and the tools of its own that the
// strip shows while it is active.
class DockTabPanel : public Panel {
public:
    virtual BadgeStyle badge_style(const App& model) const = 0;
    // One of the tab's own tools was clicked in the strip.
    virtual void tool_clicked(DockTool tool, PanelContext& context) {}
};

// What the status bar shows this frame, from the App and the code view.
StatusBarInputs status_bar_inputs(const App& model, const EditorState& editor);

// The dock's slot: the strip, then the active tab's body.
void show_bottom_dock(PanelContext& context, const PanelRegistry& panels);

}  // namespace skv::dock
