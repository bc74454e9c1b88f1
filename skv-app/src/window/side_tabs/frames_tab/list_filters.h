#pragma once
// Which frames the side panel's frame list and the agent panel's frame
// suggestions show for what the developer typed.

#include <optional>
#include <string>
#include <string_view>

namespace skv {

class FrameLayoutDag;
struct FrameRecord;

// The side panel's filter, trimmed and lower-cased by the caller: empty
// lists every frame but the regions; otherwise the id, the type's name or
// the parent's name must contain it (regions take part here).
bool frames_match_filter(const FrameLayoutDag& store, const std::string& frame_id, std::string_view filter);

// A frame the addon created whose lower-cased id contains the query as it
// is given (the caller lower-cases it for a case-free match).
bool addon_frame_matches_query(const std::string& frame_id, const FrameRecord& record,
                               const std::optional<std::string>& addon, std::string_view query);

}  // namespace skv
