#pragma once
// The row of controls above the game screen: the simulated display, the
// Inspect, Anchors and Edit Mode toggles, the Systems popup of Blizzard's
// Edit Mode systems, the status strip, the last reload's time, the zoom
// group, Fit and 1:1, and the More popup of debug actions, which also holds
// the controls a narrow row has no room for. It keeps no state but the
// widths of its two groups of controls as last drawn, in the toolkit's
// per-id memory.

#include <array>
#include <cstddef>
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

// The row's controls in their order; the More button is always last.
enum class ToolbarItem : std::uint8_t {
    Resolution,
    UiScale,
    Inspect,
    Anchors,
    EditMode,
    Systems,
    Status,
    ReloadLabel,
    Zoom,
    Fit,
    ActualPixels,
    More,
};
inline constexpr std::size_t kToolbarItemCount = 12;
// The rows the toolbar takes at most; what doesn't fit in them is in the
// More menu.
inline constexpr int kToolbarRows = 2;

// Where one control stands: its row, and its left edge and width in points
// from the row's left edge.
struct ToolbarPlace {
    ToolbarItem item = ToolbarItem::More;
    int row = 0;
    float x = 0;
    float width = 0;
    bool operator==(const ToolbarPlace&) const = default;
};

struct ToolbarFit {
    // In the row's order; the status strip's width is the room it takes.
    std::vector<ToolbarPlace> shown;
    // The controls that gave way, in the row's order: the More menu holds
    // them above its debug actions.
    std::vector<ToolbarItem> in_menu;
    // The divider between the display's controls and the toggles, only
    // where both stand in one row.
    std::optional<ToolbarPlace> divider;
    int rows = 1;
};

// Lays the controls of those natural widths (the status strip's is the
// least it takes) into rows of `full` points, 10 apart: left to right,
// each that doesn't fit beside the one before starting a new row; the
// status strip takes the rest of its row beside the right part (the reload
// label, the zoom group, Fit, 1:1 and More), which ends at the row's right
// edge, on a row of its own when the strip leaves it no room. While that
// takes more than `kToolbarRows` rows or a control is wider than its row,
// the controls give way one by one, the reload label first and Inspect
// last, into the More menu. Every control is thus in the row or the menu
// at every width, and none is drawn past the row's end or over another.
ToolbarFit fit_canvas_toolbar(const std::array<float, kToolbarItemCount>& widths, float full);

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

// The toolbar's Systems button, disabled unless Blizzard's UI is loaded;
// at least `min_width` wide (the More menu's rows are its full width).
Response systems_menu_button(bool enabled, float min_width = 0.0f);

// One row per system, sorted by the caller; `locked` disables the setting
// buttons (Edit Mode is open or the layout is a preset).
void show_edit_mode_system_rows(const std::vector<lua::EditModeSystemFrame>& systems, bool locked,
                                EditModeRequests& requests);

// Carries out the requests: the bar switch and the setting through the Lua
// world (logged when it took them), then the frame to inspect.
void perform_edit_mode_requests(PanelContext& context, const EditModeRequests& requests);

}  // namespace skv
