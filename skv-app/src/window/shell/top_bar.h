#pragma once
// The top bar: the brand, the workspace button and the centre-view switch on
// the left; the reloads, Run tests and the simulation clock in the middle;
// the combat pill, Help and the panel toggles on the right. It keeps no
// state between frames beyond what the toolkit remembers (the open popup
// and the width its centre group used last frame).

#include <string_view>

#include "skv/app/model/world_actions.h"
#include "panel/panel.h"
#include "panel/panel_layout.h"
#include "theme/themed_widgets.h"
#include "skv/core/world_state.h"

namespace skv {
struct App;
}

namespace skv::shell {

// The combat pill's action is the world panels' own.
using skv::toggle_combat_lockdown;

// The combat pill's pulsing outline at input time `t`: the error red at an
// opacity between 0.35 and 0.65, premultiplied.
Rgba combat_outline_colour(double t);

// What a click on the top bar's Hot reload button gives as the reload's
// reason, which its dev-log line opens with: the button, not the hotkey.
inline constexpr std::string_view kHotReloadButtonReason = "Hot reload button";

// The pause segment's hover text: while paused it says how to go on.
std::string_view pause_segment_hover(SimulationClockSpeed speed);

// One full-width popup entry, icon first.
Response menu_item(std::string_view icon, std::string_view label);

void paint_brand_mark(ImDrawList* painter, ImVec2 min);

// The Help popup's entries; `report_chosen` is set when "Report a problem…"
// is clicked.
void show_help_menu(float min_width, bool& report_chosen);

void top_bar(const App& app, PanelIntents& intents, const PanelRect& area);

}  // namespace skv::shell

namespace skv {

class TopBarPanel final : public Panel {
public:
    TopBarPanel();

    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override;

private:
    PanelLook look_;
};

}  // namespace skv
