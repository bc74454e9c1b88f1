#include "main/panel_contents.h"

#include "shell/side_panel.h"
#include "shell/top_bar.h"

namespace skv {

void top_bar(App& app, const PanelRect& area) { shell::top_bar(app, area); }
void status_bar(App&, const PanelRect&) {}
void bottom_dock(App&, const PanelRect&) {}
void activity_bar(App& app, const PanelRect& area) { shell::activity_bar(app, area); }
void side_panel(App& app, const PanelRect& area) { shell::side_panel(app, area); }
void inspector_window(App&, const PanelRect&) {}
void show_center_view(App&, const PanelRect&) {}
void setup_wizard(App&, const PanelRect&) {}

}  // namespace skv
