#pragma once
// The simulated monitor: its resolution and the game's UI scale, which
// decide how big UIParent is (768 / scale units high, as wide as the
// monitor's aspect makes it). Every change reaches the settings, the Lua
// world and the log through apply_display_settings; the toolbar's and the
// settings panel's controls are drawn here.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "skv/core/display_settings.h"

namespace skv {

struct App;
struct CanvasState;
struct PanelContext;
struct UserPrefs;

// The fixed resolutions of the drop-down, in its order.
inline constexpr std::pair<unsigned, unsigned> kFixedResolutions[] = {{1280, 720},  {1366, 768},  {1600, 900},
                                                                      {1920, 1080}, {2560, 1080}, {2560, 1440},
                                                                      {3440, 1440}, {3840, 2160}};

struct ScaleRange {
    float lo = 0.5f;
    float hi = 1.5f;
};

// [min(768 / h, 0.5), 1.5], a height of 0 taken as 1.
ScaleRange ui_scale_range(unsigned physical_height);
// 768 / h: one UI unit per simulated pixel.
float pixel_perfect_scale(unsigned physical_height);
// Rounded to two decimals (half away from zero), then clamped to the range,
// so a clamped limit may keep more decimals.
float committed_ui_scale(float scale, unsigned physical_height);
// A typed scale, blanks around it allowed; none unless it is a finite
// number.
std::optional<float> typed_ui_scale(std::string_view text, unsigned physical_height);
// The UI scale field's arrow keys from the current scale: 0.01 a press, 0.1
// with Shift; none when neither arrow was pressed.
std::optional<float> arrow_stepped_ui_scale(float current, bool up, bool down, bool shift, unsigned physical_height);
// The scale kept when a fixed resolution is picked: a pixel-perfect scale
// stays pixel-perfect, any other is clamped to the new height's range.
float scale_for_resolution(const DisplaySettings& old, unsigned new_height);

// Gives the display to the world at once and to the settings by an intent,
// fires DISPLAY_SIZE_CHANGED and UI_SCALE_CHANGED for what changed, logs
// them and pumps the VM. The display no longer follows the game's. The
// context must drive the world (have `live`).
void apply_display_settings(PanelContext& context, const DisplaySettings& settings);
// The same change as a command on the model, for the controls of a panel
// that does not drive the world: the settings take the display at once.
void apply_display_settings(App& app, const DisplaySettings& settings);

// What the UI scale control did in a frame: the scale the slider is being
// dragged to, which only the world's display follows until the drag ends,
// and the scale committed.
struct UiScaleChoice {
    std::optional<float> dragged;
    std::optional<float> committed;
};
// Draws the UI scale control (label, slider and field in their frame, with
// its hover text) and answers what it chose. The edit buffer holds the
// field's text while it is being edited.
UiScaleChoice choose_ui_scale(std::optional<std::string>& edit_buffer, const DisplaySettings& metrics);

// What the resolution drop-down picked: the display to apply, and whether
// it is the recorded one, which the display then follows.
struct ResolutionChoice {
    DisplaySettings display;
    bool follows_game = false;
};
// Draws the drop-down under the toolkit id over the world's display
// `metrics` and answers the entry picked; the entry already selected picks
// nothing.
std::optional<ResolutionChoice> choose_resolution(const UserPrefs& prefs, const DisplaySettings& metrics,
                                                  const std::optional<DisplaySettings>& recorded, const char* id);

// The UI scale control of the game screen's toolbar; commits through
// apply_display_settings.
void show_ui_scale_picker(PanelContext& context, std::optional<std::string>& edit_buffer,
                          const DisplaySettings& metrics);

// The resolution drop-down of the game screen's toolbar; a pick refits the
// view.
void show_resolution_picker(PanelContext& context, CanvasState& view, const std::optional<DisplaySettings>& recorded,
                            const char* id, float ppp);

}  // namespace skv
