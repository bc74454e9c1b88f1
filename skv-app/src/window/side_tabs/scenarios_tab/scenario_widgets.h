#pragma once
// The pieces every sub-tab of the Scenarios tab is built from: a section
// heading that names the event the section fires, a framed box around the
// section's inputs, notes, and the event action row whose click runs the
// action in the same frame.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "skv/app/common/palette.h"
#include "theme/themed_widgets.h"

namespace skv::scenarios {

void scenario_section_heading(std::string_view title, std::string_view event);

// The body drawn inside a box: fill #1B1A17, a 1-pixel #2A2723 stroke,
// corner radius 5 and a margin of 10.
void section_box(const std::function<void()>& body);

// 11.5-point dim text that wraps.
void note(std::string_view text);
// The width of a note's text on one line.
float note_width(std::string_view text);

// A full-width row 32 pixels high: the icon, the label and, at the right,
// the event it fires; true when clicked while enabled.
bool event_action_row(std::string_view icon, Rgba icon_colour, std::string_view label, std::string_view event,
                      bool enabled, std::string_view hover = {});

ButtonStyle neutral_button_style(float height);
ButtonStyle ghost_button_style(float height);
ButtonStyle danger_button_style(float height);

// A button that takes no click while disabled and is drawn faded.
bool scenario_button(std::string_view icon, std::string_view label, const ButtonStyle& style, bool enabled = true,
                     std::string_view hover = {});

// Drag values over unsigned numbers, clamped to their range; true when changed.
bool drag_u32(const char* id, std::uint32_t& value, std::uint32_t min, std::uint32_t max, const char* format = "%u");
bool drag_u64(const char* id, std::uint64_t& value, std::uint64_t min, std::uint64_t max, const char* format = "%llu");

// A label of the two-column grids, 12 points in the muted colour.
void grid_label(std::string_view text);
// The width of a grid label's text.
float grid_label_width(std::string_view text);

// A two-column grid of labelled rows, the labels `label_width` points wide;
// false when it is not drawn (then there is no EndTable to call).
bool begin_label_grid(const char* id, float label_width);
// Starts a row of that grid: its label, then the value column with the next
// item as wide as it.
void grid_row(const char* label);

// Lua-facing text: trimmed of white space at both ends.
std::string trimmed(std::string_view text);

}  // namespace skv::scenarios
