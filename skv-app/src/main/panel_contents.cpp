#include "main/panel_contents.h"

namespace skv {

void top_bar(App&, const PanelRect&) {}
void status_bar(App&, const PanelRect&) {}
void bottom_dock(App&, const PanelRect&) {}
void activity_bar(App&, const PanelRect&) {}
void side_panel(App&, const PanelRect&) {}
void inspector_window(App&, const PanelRect&) {}
void show_center_view(App&, const PanelRect&) {}
void setup_wizard(App&, const PanelRect&) {}

}  // namespace skv
