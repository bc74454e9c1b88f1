#pragma once
// The activity bar (one icon button per side tab of the registry, with the
// badges the tabs give) and the side panel that frames the active tab's
// body. Which tab is active and whether the panel is shown are settings; a
// click asks for the change as an intent.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_registry.h"

namespace skv::shell {

// A side tab's look: its header, its button's hover text and icon.
PanelLook side_tab_look(SidePanelTab tab, std::string_view title, std::string_view hover, std::string_view icon);

// How a bar of `height` points holds `top` buttons above `bottom` ones:
// the first `shown` top buttons stand in it, and while some don't fit the
// last place above the bottom ones is the More button, whose menu names
// the rest.
struct ActivityBarFit {
    std::size_t shown = 0;
    bool more = false;
};
ActivityBarFit fit_activity_bar(float height, std::size_t top, std::size_t bottom);

// The More button's count: the sum of its tabs' counts, so that a tab the
// bar had no room for still shows that something waits there; none when
// none of them has a count.
std::optional<std::string> more_button_badge(const App& app, const std::vector<const Panel*>& hidden);

// The More button's popup id, open while its menu shows.
inline constexpr const char* kActivityMoreMenu = "##skv_activity_more";

void activity_bar(const App& app, const PanelRegistry& panels, PanelIntents& intents, const PanelRect& area);
void side_panel(const App& app, lua::World* world, const PanelRegistry& panels, PanelIntents& intents,
                const PanelRect& area);

}  // namespace skv::shell
