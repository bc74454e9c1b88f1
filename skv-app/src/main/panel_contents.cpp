#include "main/panel_contents.h"

#include "canvas/game_screen.h"
#include "main/dock_host.h"
#include "shell/side_panel.h"
#include "shell/top_bar.h"
#include "skv/app/canvas/frame_details_panel.h"
#include "skv/app/main/app.h"

namespace skv {

void top_bar(App& app, const PanelRect& area) { shell::top_bar(app, area); }
void status_bar(App& app, const PanelRect&) { show_status_bar(app); }
void bottom_dock(App& app, const PanelRect&) { show_bottom_dock(app, *app.dock_views); }
void activity_bar(App& app, const PanelRect& area) { shell::activity_bar(app, area); }
void side_panel(App& app, const PanelRect& area) { shell::side_panel(app, area); }
void inspector_window(App& app, const PanelRect&) { show_frame_inspector(app, app.canvas.last_layout); }
// The code view, alone or beside the game screen, brings the split of the
// centre with it; until then Split shows the game screen alone.
void show_center_view(App& app, const PanelRect&) {
    if (app.prefs.center_view != CenterView::Code) game_screen(app);
}
void setup_wizard(App&, const PanelRect&) {}

}  // namespace skv
