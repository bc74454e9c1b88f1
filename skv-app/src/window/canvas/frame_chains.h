#pragma once
// Which frames the pointer reaches: the filters the game screen's hit test
// takes, and the walk down through the frames under the pointer that builds
// the hover, press and release chains. A chain goes on past a frame only
// while that frame propagates the pointer's motion (hover) or its clicks
// (press and release), and ends with the frame that stops it.

#include <functional>
#include <string>
#include <vector>

#include "skv/frame_engine/frame_record.h"
#include "skv/frame_engine/frame_store.h"

namespace skv {

using FrameFilter = std::function<bool(const FrameRecord&)>;

// The topmost frame under the pointer that passes the filter, or null.
using FrameHitTest = std::function<const FrameRecord*(const FrameFilter& filter)>;

// The frame that receives a button's release.
bool click_filter(const FrameRecord& frame);
// The frame that receives a wheel turn.
bool wheel_filter(const FrameRecord& frame);
// Mouse-enabled frames whose name is none of the list's (exact bytes).
FrameFilter chain_filter(const std::vector<std::string>& names);

enum class ChainPropagation { Motion, Clicks };

// The chain's frame names, topmost first.
std::vector<std::string> walk_frame_chain(const FrameLayoutDag& store, const FrameHitTest& hit_test,
                                          ChainPropagation propagation);

}  // namespace skv
