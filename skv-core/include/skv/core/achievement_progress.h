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
#include <tuple>
#include <vector>

#include "skv/core/json_record.h"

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

    static constexpr std::string_view kJsonName = "CompletedAchievement";
    static constexpr bool kJsonOmitAbsent = true;
    static auto json_fields() {
        return std::tuple{json_required("id", &CompletedAchievement::id),
                          json_defaulted("month", &CompletedAchievement::month),
                          json_defaulted("day", &CompletedAchievement::day),
                          json_defaulted("year", &CompletedAchievement::year),
                          json_defaulted("wasEarnedByMe", &CompletedAchievement::was_earned_by_me),
                          json_defaulted("earnedBy", &CompletedAchievement::earned_by)};
    }
    bool operator==(const CompletedAchievement&) const = default;
};

struct CriteriaProgress {
    std::uint32_t criteria_id = 0;
    bool completed = false;
    // Any JSON number; always written as floating point (3 as 3.0).
    double quantity = 0.0;
    std::optional<std::string> quantity_string;

    static constexpr std::string_view kJsonName = "CriteriaProgress";
    static constexpr bool kJsonOmitAbsent = true;
    static auto json_fields() {
        return std::tuple{json_required("criteriaID", &CriteriaProgress::criteria_id),
                          json_defaulted("completed", &CriteriaProgress::completed),
                          json_defaulted("quantity", &CriteriaProgress::quantity),
                          json_defaulted("quantityString", &CriteriaProgress::quantity_string)};
    }
    bool operator==(const CriteriaProgress&) const = default;
};

// The IDs one category lists for the character, in the game's listing order.
struct CategoryListing {
    std::uint32_t category_id = 0;
    std::vector<std::uint32_t> ids;

    static constexpr std::string_view kJsonName = "CategoryListing";
    static auto json_fields() {
        return std::tuple{json_required("categoryID", &CategoryListing::category_id),
                          json_defaulted("ids", &CategoryListing::ids).null_empty()};
    }
    bool operator==(const CategoryListing&) const = default;
};

// The companion's own "signature" key (what it compares to skip an unchanged
// scan) is no field: it is ignored on reading and never written back.
struct AchievementProgress {
    std::vector<CompletedAchievement> completed;
    std::vector<CriteriaProgress> criteria;
    std::vector<CategoryListing> categories;

    static constexpr std::string_view kJsonName = "AchievementProgress";
    static auto json_fields() {
        return std::tuple{json_defaulted("completed", &AchievementProgress::completed).null_empty(),
                          json_defaulted("criteria", &AchievementProgress::criteria).null_empty(),
                          json_defaulted("categories", &AchievementProgress::categories).null_empty()};
    }
    bool operator==(const AchievementProgress&) const = default;
};

JsonResult<AchievementProgress> deserialize_achievement_progress(const JsonValue& value);
JsonResult<AchievementProgress> deserialize_achievement_progress(JsonTextReader& reader);

}  // namespace skv
