#pragma once
// The row of controls above the game screen: the simulated display, the
// Inspect, Anchors and Edit Mode toggles, the Systems popup of Blizzard's
// Edit Mode systems, the status strip, the last reload's time, the zoom
// group, Fit and 1:1, and the More popup of debug actions. It keeps no
// state but the remembered width of its right part, in the toolkit's
// per-id memory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/display_settings.h"
#include "skv/frame_engine/anchor_layout.h"
#include "skv/lua/frames/frame_detail_sync.h"

namespace skv {

struct CanvasState;
struct CanvasInputState;
struct PanelContext;
struct Response;

// What the toolbar reads and writes beside the model. The two toggles are
// this frame's: the toolbar flips them at once for the screen drawn below
// it, and asks for the change of the model by an intent.
struct CanvasToolbarState {
    CanvasState& view;
    const CanvasInputState& input;
    bool& inspect_mode;
    bool& show_anchors;
    // The UI scale field's text while it is edited.
    std::optional<std::string>& ui_scale_edit;
    // The game's display as the companion addon recorded it.
    std::optional<DisplaySettings> recorded_display;
};

// Draws the row and performs what its controls asked for this frame. The
// context must drive the world (have `live`).
void draw_canvas_toolbar(PanelContext& context, CanvasToolbarState& state);

// "last reload 12.3 ms" once the world has been rebuilt since the first
// load, else "no reload yet"; right-aligned to 22 characters.
std::string reload_label(std::uint64_t vm_generation, double vm_reload_ms);

// The status strip's hover text: the hovered frame's text, and with the
// anchors shown the count and the first 20 dropped anchors.
std::optional<std::string> canvas_status_hover(const std::optional<std::string>& hovered_text, bool show_anchors,
                                               const std::vector<AnchorError>& errors);

// The status strip's width in the row, and whether the right part then
// moves to a new row (see the row's layout).
struct StatusStripPlace {
    float width = 0.0f;
    bool right_part_wraps = false;
};
StatusStripPlace status_strip_place(float available, float full, float remembered_right);

// The More menu's labels in order; "Open addon settings" only with a
// registered settings category.
std::vector<std::string> more_menu_labels(std::size_t settings_categories);

// "Play AnimationGroups": plays every AnimationGroup the addons created and
// logs how many; a failing call is logged as the failure it is.
void play_animation_groups(PanelContext& context);
// "Open addon settings": opens the first category and logs it.
void open_addon_settings(PanelContext& context, const std::string& category);

// The Systems popup's requests, at most one of each per frame.
struct EditModeBarToggle {
    std::string name;
    std::int64_t index = 0;
    bool enabled = false;
};
struct EditModeRequests {
    std::optional<EditModeBarToggle> bar_toggle;
    std::optional<lua::EditModeSystemFrame> setting;
    std::optional<std::string> inspect;
};

// The toolbar's Systems button, disabled unless Blizzard's UI is loaded.
Response systems_menu_button(bool enabled);

// One row per system, sorted by the caller; `locked` disables the setting
// buttons (Edit Mode is open or the layout is a preset).
void show_edit_mode_system_rows(const std::vector<lua::EditModeSystemFrame>& systems, bool locked,
                                EditModeRequests& requests);

// Carries out the requests: the bar switch and the setting through the Lua
// world (logged when it took them), then the frame to inspect.
void perform_edit_mode_requests(PanelContext& context, const EditModeRequests& requests);

}  // namespace skv
