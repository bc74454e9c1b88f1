#include "canvas/game_screen_lookups.h"

#include <algorithm>
#include <cmath>

#include "skv/app/common/texture_ref.h"
#include "skv/frame_engine/text_markup.h"

namespace skv {

std::optional<HyperlinkSpan> find_hyperlink_at(std::vector<HyperlinkSpan> spans, std::size_t position) {
    for (HyperlinkSpan& span : spans) {
        if (span.start <= position && position < span.end) return std::move(span);
    }
    return std::nullopt;
}

std::vector<RegionRow> inspector_region_rows(const std::vector<const FrameRecord*>& regions) {
    std::vector<RegionRow> rows;
    rows.reserve(regions.size());
    for (const FrameRecord* region : regions) {
        std::string summary;
        if (region->text) summary = strip_text_markup(*region->text);
        if (summary.empty() && region->texture) summary = describe_texture_ref(*region->texture);
        rows.emplace_back(region->name, std::string(frame_type_name(region->frame_type)) + " " + summary);
    }
    return rows;
}

std::vector<EdgePoint> radial_edge_points(const std::vector<float>& offsets, float start, float direction) {
    constexpr float kTurn = 6.2831855f;
    std::vector<EdgePoint> points;
    points.reserve(offsets.size());
    for (float offset : offsets) {
        const float theta = kTurn * (offset * direction + start);
        const float s = std::sin(theta);
        const float c = std::cos(theta);
        const float reach = std::isnan(std::fabs(c)) ? std::fabs(s) : std::max(std::fabs(c), std::fabs(s));
        const float k = 0.5f / reach;
        points.push_back({0.5f - s * k, 0.5f + c * k});
    }
    return points;
}

}  // namespace skv
