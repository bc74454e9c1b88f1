#pragma once
// The one-line text by which the inspector, the agent tools and the agent
// panel name what a region draws: a texture file, an atlas or a colour.

#include <string>

#include "skv/frame_engine/frame_record.h"

namespace skv {

// "Texture: {path}", "Atlas: {name}" or "ColorTexture: ({r}, {g}, {b}, {a})"
// with two decimals each.
std::string describe_texture_ref(const TextureSource& texture);

}  // namespace skv
