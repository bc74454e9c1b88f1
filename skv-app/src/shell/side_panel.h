#pragma once
// The activity bar (one icon button per side tab, with the Tests and
// Workspace badges) and the side panel that frames the active tab's body.
// Which tab is active and whether the panel is shown are UserPrefs fields,
// changed in place: the frame loop's settings save persists every click.

#include <optional>
#include <string>
#include <string_view>

#include "main/window_panels.h"
#include "skv/app/settings/settings_enums.h"

namespace skv {
struct App;
}

namespace skv::shell {

// The text of the side panel's header, and the button's hover text: the
// Workspace and Release tabs read differently in the two.
std::string_view side_tab_header(SidePanelTab tab);
std::string_view side_tab_hover_text(SidePanelTab tab);

// The count a tab's button shows, when above 0: failed tests of the last
// run on Tests, the last load's addon load errors on Workspace.
std::optional<std::string> activity_badge_text(const App& app, SidePanelTab tab);

void activity_bar(App& app, const PanelRect& area);
void activity_bar_button(App& app, SidePanelTab tab);
void side_panel(App& app, const PanelRect& area);

}  // namespace skv::shell
