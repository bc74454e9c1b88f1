/*
 * Ties each achievement progress record to its JSON form through a JsonFields specialization,
 * which gives a record name and a tuple pairing JSON keys with member pointers.
 * AchievementProgress is the outer record, and its lists hold the other three. The keys are the
 * stored format and differ from the member names, as criteriaID does from criteria_id: a member
 * can be renamed freely, but a changed key no longer matches existing data.
 */
#pragma once
// The JSON names and field tables of the records in achievement_progress.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/core/achievement_progress.h"
#include "skv/core/json_record.h"

namespace skv {

template <>
struct JsonFields<CompletedAchievement> {
    static constexpr std::string_view kName = "CompletedAchievement";
    static constexpr bool kOmitAbsent = true;
    static auto fields() {
        // Only the id is required, so an entry without a date or earner can still be read.
        return std::tuple{json_required("id", &CompletedAchievement::id),
                          json_defaulted("month", &CompletedAchievement::month),
                          json_defaulted("day", &CompletedAchievement::day),
                          json_defaulted("year", &CompletedAchievement::year),
                          json_defaulted("wasEarnedByMe", &CompletedAchievement::was_earned_by_me),
                          json_defaulted("earnedBy", &CompletedAchievement::earned_by)};
    }
};

template <>
struct JsonFields<CriteriaProgress> {
    static constexpr std::string_view kName = "CriteriaProgress";
    static constexpr bool kOmitAbsent = true;
    static auto fields() {
        // An entry needs its ID to be tied to a criterion; the progress values may be missing.
        return std::tuple{json_required("criteriaID", &CriteriaProgress::criteria_id),
                          json_defaulted("completed", &CriteriaProgress::completed),
                          json_defaulted("quantity", &CriteriaProgress::quantity),
                          json_defaulted("quantityString", &CriteriaProgress::quantity_string)};
    }
};

template <>
struct JsonFields<CategoryListing> {
    static constexpr std::string_view kName = "CategoryListing";
    static auto fields() {
        return std::tuple{json_required("categoryID", &CategoryListing::category_id),
                          json_defaulted("ids", &CategoryListing::ids).null_empty()};
    }
};

template <>
struct JsonFields<AchievementProgress> {
    static constexpr std::string_view kName = "AchievementProgress";
    static auto fields() {
        // No key is required here. The companion's "signature" has no entry because no member
        // holds it.
        return std::tuple{json_defaulted("completed", &AchievementProgress::completed).null_empty(),
                          json_defaulted("criteria", &AchievementProgress::criteria).null_empty(),
                          json_defaulted("categories", &AchievementProgress::categories).null_empty()};
    }
};

}  // namespace skv
