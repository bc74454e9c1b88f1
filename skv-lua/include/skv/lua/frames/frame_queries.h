#pragma once
// Host operations of the Lua world over the frame model: finding frames by
// part of their id (the frame-information tool), and moving the frames that
// are being dragged on the game screen. A missing bootstrap function or a
// Lua error gives the empty answer; nothing here raises.

#include <cstddef>
#include <string_view>
#include <vector>

#include "skv/lua/frames/frame_detail_sync.h"

namespace skv::lua {

class World;

// The ids that contain the text (ASCII letters matched in any case), each
// with its owning addon, in creation order.
std::vector<FrameIdMatch> frame_ids_matching(World& world, std::string_view text);

// Moves every frame in StartMoving by the pointer's movement in UI units
// (y up); answers how many frames moved.
std::size_t move_moving_frames(World& world, double dx, double dy);

}  // namespace skv::lua
