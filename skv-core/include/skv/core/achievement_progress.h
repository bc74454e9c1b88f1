#pragma once
// A recorded character's achievement progress: what it completed and when,
// its progress on the criteria of achievements not yet completed, and what
// each achievement category lists for it. What the achievements are comes
// from the install's game data; this holds only what the character did.
// Every list keeps the recorded order; nothing is sorted, merged or dropped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/json_fwd.h"

namespace skv {

// The values of the game's GetAchievementInfo(id), recorded unchanged: the
// date is neither converted nor checked.
struct CompletedAchievement {
    std::uint32_t id = 0;
    std::optional<std::uint32_t> month;
    std::optional<std::uint32_t> day;
    std::optional<std::uint32_t> year;
    std::optional<bool> was_earned_by_me;
    std::optional<std::string> earned_by;

    bool operator==(const CompletedAchievement&) const = default;
};

struct CriteriaProgress {
    std::uint32_t criteria_id = 0;
    bool completed = false;
    // Any JSON number; always written as floating point (3 as 3.0).
    double quantity = 0.0;
    std::optional<std::string> quantity_string;

    bool operator==(const CriteriaProgress&) const = default;
};

// The IDs one category lists for the character, in the game's listing order.
struct CategoryListing {
    std::uint32_t category_id = 0;
    std::vector<std::uint32_t> ids;

    bool operator==(const CategoryListing&) const = default;
};

// The companion's own "signature" key (what it compares to skip an unchanged
// scan) is no field: it is ignored on reading and never written back.
struct AchievementProgress {
    std::vector<CompletedAchievement> completed;
    std::vector<CriteriaProgress> criteria;
    std::vector<CategoryListing> categories;

    bool operator==(const AchievementProgress&) const = default;
};

JsonResult<AchievementProgress> deserialize_achievement_progress(const JsonValue& value);
JsonResult<AchievementProgress> deserialize_achievement_progress(JsonTextReader& reader);

}  // namespace skv
