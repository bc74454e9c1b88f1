#pragma once
// Hover texts that stay inside the window. The toolkit sizes a tooltip to
// its text and, where the text is wider than the room on every side of the
// pointer, starts it at the pointer and lets it run off the window; it also
// takes the window padding of wherever it was opened (none, inside many of
// the panels' areas), so that its text touched its edges. These tooltips
// wrap their text within the window, keep the theme's padding, and stand
// beside the pointer (or below the item they tell of) inside the window.

#include <string_view>

#include "skv/app/common/geometry.h"

namespace skv {

// The width a tooltip's text wraps at unless its caller asks for another.
inline constexpr float kTooltipWrapWidth = 480.0f;
// The room kept between a tooltip and the window's edges.
inline constexpr float kTooltipMargin = 4.0f;
// The tooltip's padding around its text.
inline constexpr float kTooltipPadding = 8.0f;

// The width the text wraps at: `preferred`, or less where the display is
// too narrow for a tooltip that wide with its padding and margins.
float tooltip_wrap_width(float preferred, float display_width);

// The top left corner of a tooltip of `size` shown for the pointer at
// `pointer` in a display of `display` (all in points): right of and below
// the pointer where it fits, else left of or above it, and inside the
// display wherever the tooltip is no larger than it (where it is larger,
// its top left corner stays in sight).
Vec2 tooltip_position(Vec2 pointer, Vec2 size, Vec2 display);

// The same for a tooltip about `item`, which it must not cover: below the
// item, else above it, and along it from its left edge.
Vec2 tooltip_position_beside(const Rect& item, Vec2 size, Vec2 display);

// A tooltip window open from construction to destruction, at the pointer
// or beside an item, its text wrapped at `wrap_width` (bounded by the
// display) with the theme's padding. Draw its contents in between.
class TooltipBox {
public:
    explicit TooltipBox(float wrap_width = kTooltipWrapWidth);
    TooltipBox(const Rect& item, float wrap_width = kTooltipWrapWidth);
    ~TooltipBox();
    TooltipBox(const TooltipBox&) = delete;
    TooltipBox& operator=(const TooltipBox&) = delete;

private:
    void open(const Rect* item, float wrap_width);
};

// A tooltip of one wrapped text in the theme's body font.
void show_tooltip(std::string_view text, float wrap_width = kTooltipWrapWidth);
// The same below (or above) `item`, which stays in sight.
void show_tooltip_beside(const Rect& item, std::string_view text, float wrap_width = kTooltipWrapWidth);

}  // namespace skv
