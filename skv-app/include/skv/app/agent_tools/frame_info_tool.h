#pragma once
// The agent's view of one frame or region of the addon's runtime: its
// record in the frame store (refreshed from the Lua world first), whether it
// is shown and visible, its anchors and the rectangle they give it on the
// simulated screen, and its children; or, for part of an id, the frames
// whose id contains it, the addons' frames before Blizzard's.

#include <cstdint>
#include <string>
#include <string_view>

#include "skv/core/json_value.h"
#include "skv/core/result.h"

namespace skv {

class FrameLayoutDag;

namespace lua {
class World;
}  // namespace lua

// The answer for a trimmed, non-empty name: the description of the frame
// whose id it is (exactly, or as the one id equal to it with ASCII case
// folded), or the listing of the frames whose id contains it (at most
// `limit` listed, all counted). Refreshes the records it reads from the
// world, which it otherwise leaves unchanged. Fails only when the frame was
// found but the store still has no record of it.
Result<JsonValue, std::string> frame_info_answer(lua::World& world, FrameLayoutDag& store, std::string_view name,
                                                 std::uint64_t limit);

}  // namespace skv
