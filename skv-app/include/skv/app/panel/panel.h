#pragma once
// A surface of the window: a side tab, a dock tab, a bar, the inspector or
// the centre view. Each keeps its own state in its own object, which lives
// as long as the window; the registry holds one of each, and the layout
// draws the ones its settings show. A panel reads the model, calls into the
// running Lua world where the game itself would, and asks for every other
// change through intents that the frame loop applies once all panels have
// drawn; what it must learn from the others or from the world comes as
// events, once per frame.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "skv/app/model/app_events.h"
#include "skv/app/panel/panel_intents.h"
#include "skv/app/panel/panel_layout.h"
#include "skv/app/settings/settings_enums.h"

namespace skv {

struct App;

namespace lua {
class World;
}

// Where a panel is drawn.
enum class PanelPlace : std::uint8_t { TopBar, StatusBar, DockTab, ActivityBar, SideTab, Inspector, Center, Wizard };

// What the window shows of a panel outside its body.
struct PanelLook {
    PanelPlace place = PanelPlace::SideTab;
    // The header over its body (side and dock tabs).
    std::string_view title;
    // The hover text of its button on the activity bar.
    std::string_view hover;
    // Its glyph in the icon font.
    std::string_view icon;
    // Which side or dock tab it is, for the panels in those places: the
    // settings store the active tab by these.
    std::optional<SidePanelTab> side_tab;
    std::optional<BottomTab> dock_tab;
    // The panel scrolls its own body; otherwise the side panel puts it in a
    // scrolling child of its own, so each tab keeps its position.
    bool scrolls_itself = false;
    // Its button stands apart at the bottom of the activity bar.
    bool at_bar_bottom = false;
};

// What a panel's drawing gets: the model to read, the running Lua world to
// call into (none before the first load), the sink for everything it wants
// changed, and the area it draws in.
struct PanelContext {
    const App& model;
    lua::World* world = nullptr;
    PanelIntents& intents;
    PanelRect area;
};

class Panel {
public:
    virtual ~Panel() = default;

    virtual const PanelLook& look() const = 0;

    // The count its button shows, when there is one.
    virtual std::optional<std::string> badge(const App&) const { return std::nullopt; }

    // Draws the body into the current toolkit window.
    virtual void draw(PanelContext& context) = 0;

    // Called once per frame for each event of the frame before, before any
    // panel draws.
    virtual void on_event(const AppEvent&, const App&) {}
};

}  // namespace skv
