#pragma once
// The window's panels, and how the frame loop applies what they asked for.

#include <string>
#include <vector>

#include "canvas/driven_world.h"
#include "panel/panel_registry.h"

namespace skv {

// One of each panel of the window, in the order their buttons show.
PanelRegistry make_window_panels(App& app);

// Applies the intents in the order they were recorded.
void apply_panel_intents(App& app, WindowState& window, std::vector<PanelIntent> intents);

}  // namespace skv
