#pragma once
// The activity bar (one icon button per side tab of the registry, with the
// badges the tabs give) and the side panel that frames the active tab's
// body. Which tab is active and whether the panel is shown are settings; a
// click asks for the change as an intent.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "panel/panel_registry.h"

namespace skv::shell {

// A side tab's look: its header, its button's hover text and icon.
PanelLook side_tab_look(SidePanelTab tab, std::string_view title, std::string_view hover, std::string_view icon);

void activity_bar(const App& app, const PanelRegistry& panels, PanelIntents& intents, const PanelRect& area);
void side_panel(const App& app, lua::World* world, const PanelRegistry& panels, PanelIntents& intents,
                const PanelRect& area);

}  // namespace skv::shell
