#pragma once
// The game tooltip on the game screen. The bootstrap's tooltip API only
// records owner, anchor type, lines and padding in the tooltip's Lua table;
// the screen draws the shown tooltip itself once per repaint, after every
// region and before the overlays: it measures the lines, sizes the box,
// places it by the anchor type, paints the game's tooltip backdrop and then
// the lines.

#include <optional>
#include <string_view>
#include <utility>

#include "skv/app/paint/region_paint.h"

namespace skv {

namespace lua {
struct TooltipState;
class World;
}  // namespace lua

// The tooltip's point and the owner's point it sits on, for the anchor
// types that place a tooltip against its owner; compared exactly.
std::optional<std::pair<AnchorPoint, AnchorPoint>> tooltip_anchor_points(std::string_view anchor_type);

// Where the tooltip is drawn and what it may rest on.
struct TooltipScreen {
    // The screen's rectangle in points.
    PaintRect screen;
    // The pointer in points; none when it is outside the window.
    std::optional<PaintPoint> pointer;
    // With the client's storage open the game's own tooltip art is drawn;
    // without it, a flat rounded box, so tooltips show before any mount.
    bool storage_open = false;
};

void paint_tooltip(RegionPaintContext& context, const Painter& painter, const lua::TooltipState& state,
                   const TooltipScreen& screen);

// Reads the shown tooltip from the Lua world (none before the first load)
// and paints it; the pointer is the toolkit's.
void draw_tooltip(lua::World* world, bool storage_open, RegionPaintContext& context, const Painter& painter,
                  const PaintRect& screen);

}  // namespace skv
