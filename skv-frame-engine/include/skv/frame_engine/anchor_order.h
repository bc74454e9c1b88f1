#pragma once
// The dependency order of frames by their anchors, for any list of frames:
// the store's (layout_all_frames) or one read straight from the Lua world's
// frame tables without a store.

#include <cstdint>
#include <string_view>
#include <vector>

#include "skv/core/result.h"
#include "skv/frame_engine/anchor_layout.h"

namespace skv {

// Frames by their distinct names, each with the names of the frames its
// anchors are relative to: those of frame i are
// targets[first_target[i]] … targets[first_target[i + 1] - 1]. The views
// must outlive the call. One list of every frame's targets costs no memory
// of its own per frame, which a view of every frame of Blizzard's UI would.
struct AnchorGraph {
    std::vector<std::string_view> names;
    std::vector<std::uint32_t> first_target{0};
    std::vector<std::string_view> targets;
};

// The positions of the graph's frames with each after the frames it is
// anchored to, or the first anchor cycle or missing anchor target. The
// frames are visited in the order of their names, so the error found first
// is the same whichever order the list came in. UIParent is the screen: its
// own anchors are not followed.
Result<std::vector<std::uint32_t>, AnchorError> order_by_anchors(const AnchorGraph& graph);

}  // namespace skv
