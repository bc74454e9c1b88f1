#pragma once
// Two small answers of the game screen that stand apart from its drawing:
// the hyperlink under a text position and the rows of the inspector's list
// of a frame's regions. Pure functions of their inputs.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "skv/frame_engine/frame_record.h"
#include "skv/frame_engine/text_markup.h"

namespace skv {

// The first link whose shown text holds the character index; none when no
// link does.
const TextLink* find_hyperlink_at(const std::vector<TextLink>& links, std::size_t position);

// Name and description.
using RegionRow = std::pair<std::string, std::string>;

// One row per region, in order: the type's name, a blank, and the text
// without markup, else the texture's description, else nothing.
std::vector<RegionRow> inspector_region_rows(const std::vector<const FrameRecord*>& regions);

}  // namespace skv
