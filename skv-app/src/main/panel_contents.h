#pragma once
// What each panel of the main window draws inside its area. The workbench
// shell, the dev log, the code view and the game screen each bring their
// own drawing here as they are built; until then a panel shows only its
// fill.

#include "main/window_panels.h"

namespace skv {

struct App;

void top_bar(App& app, const PanelRect& area);
void status_bar(App& app, const PanelRect& area);
void bottom_dock(App& app, const PanelRect& area);
void activity_bar(App& app, const PanelRect& area);
void side_panel(App& app, const PanelRect& area);
void inspector_window(App& app, const PanelRect& area);
void show_center_view(App& app, const PanelRect& area);
void setup_wizard(App& app, const PanelRect& area);

}  // namespace skv
