#pragma once
// Small questions about the window's input of the current frame, each read
// from the toolkit and answered alone: the zoom-in hotkey, the UI scale
// field's arrows, moving a suggestion list's selection by keyboard, and how
// wide a digit is.

#include <cstddef>
#include <optional>

#include "skv/app/theme/theme.h"

struct ImGuiContext;

namespace skv {

// Ctrl with the Plus key or the Equals key pressed this frame.
bool zoom_in_hotkey_pressed(ImGuiContext& context);

struct ScaleFieldArrows {
    bool up = false;
    bool down = false;
    bool shift = false;
};
ScaleFieldArrows scale_field_arrow_keys(ImGuiContext& context);

// ArrowDown and ArrowUp move the selection around a list of n >= 1 entries,
// Enter or Tab pick it; presses with Ctrl do not count. The presses are
// taken out of the frame's input, so a focused text field does not see
// them too.
void step_suggestion_selection(ImGuiContext& context, std::size_t& index, std::size_t n,
                               std::optional<std::size_t>& picked);

// The advance of "0" in the font, points; from the toolkit's first frame on.
float digit_width(ImGuiContext& context, FontId font);

}  // namespace skv
