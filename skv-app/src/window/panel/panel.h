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
#include "panel/panel_intents.h"
#include "panel/panel_layout.h"
#include "skv/app/settings/settings_enums.h"

namespace skv {

struct App;
class WindowState;
struct EngineWorldState;
class FrameLayoutDag;
struct LayoutResult;
class TextureLibrary;

namespace lua {
class World;
}

// Where a panel is drawn.
// Floating panels are the windows and dialogs over the others, drawn after
// the layout in registry order while the first-run setup is complete. The
// code view shares the centre with the game screen as the settings choose.
enum class PanelPlace : std::uint8_t {
    TopBar,
    StatusBar,
    DockTab,
    ActivityBar,
    SideTab,
    Inspector,
    Center,
    Wizard,
    Floating,
    CodeView
};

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

// What of the model moves with the running Lua world, for a panel that
// calls into the world where the game itself would (the game screen's
// pointer and keys run the frames' scripts). A call changes the frames the
// world mirrors into the frame store, and what it queued (printed lines,
// errors, requests) reaches the model by the pump right after it, as after
// every call into the world; a line about the call is written at once, so
// it stays before what the call queued.
class LiveWorld {
public:
    virtual ~LiveWorld() = default;
    virtual FrameLayoutDag& frames() = 0;
    // The simulated world's state that the world's events read; none before
    // the load state is made.
    virtual EngineWorldState* world_state() = 0;
    // The game screen's textures, loaded as painting asks for them; none
    // until the window gives them a way to upload.
    virtual TextureLibrary* textures() = 0;
    virtual void pump() = 0;
    virtual void log(DevLogCategory category, std::string text) = 0;
};

// What a panel's drawing gets: the model to read, the running Lua world to
// call into (none before the first load), the sink for everything it wants
// changed, and the area it draws in.
struct PanelContext {
    const App& model;
    // What is open on the window's screen.
    const WindowState& window;
    lua::World* world = nullptr;
    PanelIntents& intents;
    PanelRect area;
    // The model beside the world, for the panels that drive it; none for the
    // side tabs.
    LiveWorld* live = nullptr;
    // Where the game screen laid the frames out on its last repaint; none
    // without a game screen.
    const LayoutResult* shown_layout = nullptr;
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
