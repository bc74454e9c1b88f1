#pragma once
// Panels that cut the window into strips, one at a time from what the
// panels before them left: a top or bottom strip spans the remaining
// width, a left or right strip the remaining height, and the central panel
// takes the rest. The toolkit has no such panels of its own, so each panel
// is a borderless toolkit window placed on its strip, and the toolkit keeps
// each panel's size from one frame to the next under the panel's id.

#include <imgui.h>

#include <cfloat>
#include <cstdint>
#include <functional>

#include "skv/app/common/palette.h"

namespace skv {

struct PanelRect {
    ImVec2 min;
    ImVec2 max;

    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
};

// A fill and an inner margin (horizontal, vertical): no stroke, no rounding.
struct PanelFrame {
    Rgba fill;
    ImVec2 inner_margin{0.0f, 0.0f};
};

enum class PanelEdge : std::uint8_t { Top, Bottom, Left, Right };

struct SidePanel {
    // The panel's id, the same in every frame.
    const char* id = "";
    PanelEdge edge = PanelEdge::Top;
    // The size it starts at, used only while the toolkit holds none for it.
    float default_size = 0.0f;
    // The limits a drag of its inner edge keeps it in.
    float min_size = 0.0f;
    float max_size = 0.0f;
    bool resizable = false;
    PanelFrame frame;
};

// Draws into the current toolkit window, which covers the panel's rect
// less its inner margin.
using PanelContents = std::function<void(const PanelRect& area)>;

// One frame's panels. Create it at the top level of a frame, outside any
// toolkit window.
class PanelLayout {
public:
    explicit PanelLayout(PanelRect window);

    // Takes the panel's strip from the remaining area, draws its frame, its
    // separator line on the inner edge (also the drag handle when it can be
    // resized) and its contents. Answers the panel's rect. A panel given
    // less `room` than its size is drawn that narrow for this frame and
    // keeps its size for the frames that have room again.
    PanelRect add_side_panel(const SidePanel& panel, const PanelContents& contents, float room = FLT_MAX);

    // The size the toolkit keeps for the panel (its default before any),
    // within its limits, whatever room it was last given.
    static float kept_size(const SidePanel& panel);

    // The whole remaining area.
    PanelRect add_central_panel(const char* id, const PanelFrame& frame, const PanelContents& contents);

private:
    PanelRect remaining_;
};

}  // namespace skv
