/*
 * Each lookup is one pass over the caller's list; the link pointer returned points into that list
 * and lasts only while the list is unchanged.
 */
#include "canvas/game_screen_lookups.h"

#include <algorithm>

#include "skv/app/common/texture_ref.h"

namespace skv {

const TextLink* find_hyperlink_at(const std::vector<TextLink>& links, std::size_t position) {
    for (const TextLink& link : links) {
        // The end is exclusive: a link from 3 to 7 holds positions 3 to 6.
        if (link.start <= position && position < link.end) return &link;
    }
    return nullptr;
}

std::vector<RegionRow> inspector_region_rows(const std::vector<const FrameRecord*>& regions) {
    std::vector<RegionRow> rows;
    rows.reserve(regions.size());
    for (const FrameRecord* region : regions) {
        std::string summary;
        if (region->text) summary = strip_text_markup(*region->text);
        // Text that strips to nothing falls through to the texture too.
        if (summary.empty() && region->texture) summary = describe_texture_ref(*region->texture);
        rows.emplace_back(region->name, std::string(frame_type_name(region->frame_type)) + " " + summary);
    }
    return rows;
}

}  // namespace skv
