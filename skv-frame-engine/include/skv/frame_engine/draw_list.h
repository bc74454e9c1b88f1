#pragma once
// What the game screen asks after layout: the painting order of frames and
// regions, the rectangles that running animations move, the rectangle that
// clips a frame, the alpha gradients that fade it and how a texture
// coordinate outside the texture is sampled. Pure functions of their inputs.

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/frame_engine/anchor_layout.h"
#include "skv/frame_engine/frame_record.h"
#include "skv/frame_engine/frame_store.h"

namespace skv {

// The named records back to front. UIParent and names the store lacks are
// left out; a region sorts with the strata, level and creation index of the
// frame that owns it.
std::vector<const FrameRecord*> build_draw_list(const FrameLayoutDag& store,
                                                const std::set<std::string, std::less<>>& names);
// The same for the frames the layout placed, read from its rectangles where
// they lie.
std::vector<const FrameRecord*> build_draw_list(const FrameLayoutDag& store,
                                                const std::map<std::string, LayoutRect, std::less<>>& rects);

// The layout's rectangles with every animation transform applied, the
// frame's own first and then its ancestors'; nothing when no laid-out frame
// has a transform.
std::optional<std::map<std::string, LayoutRect, std::less<>>> apply_anim_transforms(const FrameLayoutDag& store,
                                                                                    const LayoutResult& layout);

// Where the frame's drawing is clipped by its clipping ancestors; nothing
// when none clips.
std::optional<ScreenRect> frame_clip_rect(const FrameLayoutDag& store, std::string_view name,
                                          const std::map<std::string, LayoutRect, std::less<>>& rects);

// The alpha gradients that fade the frame, its own first, then outwards
// over the frames that effective_alpha crosses.
std::vector<std::pair<std::string, std::array<float, 4>>> alpha_gradient_chain(const FrameLayoutDag& store,
                                                                               std::string_view name);

// The coordinate to sample along one texture axis; nothing where the mode
// samples no texel.
std::optional<float> wrap_texture_coordinate(WrapMode mode, float coordinate);

}  // namespace skv
