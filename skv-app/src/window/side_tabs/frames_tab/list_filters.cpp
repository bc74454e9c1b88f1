#include "side_tabs/frames_tab/list_filters.h"

#include "skv/core/ascii_text.h"
#include "skv/frame_engine/frame_store.h"

namespace skv {

namespace {

bool lowered_contains(std::string_view text, std::string_view part) {
    return ascii::lowered(text).find(part) != std::string::npos;
}

}  // namespace

bool frames_match_filter(const FrameLayoutDag& store, const std::string& frame_id, std::string_view filter) {
    const FrameRecord* record = store.find(frame_id);
    if (record == nullptr) return false;
    if (filter.empty()) return !is_region_type(record->frame_type);
    return lowered_contains(frame_id, filter) || lowered_contains(frame_type_name(record->frame_type), filter) ||
           lowered_contains(record->parent.value_or(""), filter);
}

bool addon_frame_matches_query(const std::string& frame_id, const FrameRecord& record,
                               const std::optional<std::string>& addon, std::string_view query) {
    if (!addon || !record.addon || *addon != *record.addon) return false;
    return ascii::lowered(frame_id).find(query) != std::string::npos;
}

}  // namespace skv
