#pragma once
// Three small answers of the game screen that stand apart from its drawing:
// the hyperlink under a text position, the rows of the inspector's list of
// a frame's regions, and where the rays of a radial fill meet the border of
// its square. Pure functions of their inputs.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "skv/frame_engine/frame_record.h"

namespace skv {

// One hyperlink of a laid-out game text: its link data, its shown text, and
// where the shown text lies in the laid-out text, end excluded.
struct HyperlinkSpan {
    std::string link;
    std::string text;
    std::size_t start = 0;
    std::size_t end = 0;
};

// The first span that holds the position.
std::optional<HyperlinkSpan> find_hyperlink_at(std::vector<HyperlinkSpan> spans, std::size_t position);

// Name and description.
using RegionRow = std::pair<std::string, std::string>;

// One row per region, in order: the type's name, a blank, and the text
// without markup, else the texture's description, else nothing.
std::vector<RegionRow> inspector_region_rows(const std::vector<const FrameRecord*>& regions);

struct EdgePoint {
    float x = 0.0f;
    float y = 0.0f;
};

// For each sweep offset (turns), where the ray from the unit square's
// centre at 2π (offset · direction + start) meets its border; angle 0 points
// to (0.5, 1) and a quarter turn to (0, 0.5).
std::vector<EdgePoint> radial_edge_points(const std::vector<float>& offsets, float start, float direction);

}  // namespace skv
