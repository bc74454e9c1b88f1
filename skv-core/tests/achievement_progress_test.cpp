/*
 * Pins down how achievement progress is read from JSON, which members are written back, and the
 * exact error texts for bad input. Reading is tried through a parsed value and, in the test of
 * both element forms, straight from text as well, with the two results compared. The written form
 * is compared as a whole string, so member order and indentation are part of what is fixed here.
 */
#include "skv/core/achievement_progress.h"

#include <gtest/gtest.h>

#include "skv/core/achievement_progress_json.h"
#include "skv/core/json_text_reader.h"

namespace skv {
namespace {

// A missing list, a null list and a missing array element all read as an empty list, and an
// unknown key such as "signature" is ignored. All of them must equal a default record and still
// write the three arrays.
TEST(AchievementProgress, EmptyFormsReadAsEmptyListsAndWriteThreeArrays) {
    for (const char* text : {"{}", "[]", "[null,null,null]", R"({"completed":null,"criteria":null,"categories":null})",
                             R"({"signature":"12.1.5:100:3"})"}) {
        auto value = parse_json_text(text);
        ASSERT_TRUE(value);
        auto progress = deserialize_achievement_progress(*value);
        ASSERT_TRUE(progress) << text << ": " << progress.error().text();
        EXPECT_EQ(*progress, AchievementProgress{}) << text;
        EXPECT_EQ(write_json_pretty(*progress), "{\n  \"completed\": [],\n  \"criteria\": [],\n  \"categories\": []\n}");
    }
}

// Objects and arrays may be mixed within one list, and the two entries with id 9 are both kept, so
// reading neither sorts nor removes duplicates.
TEST(AchievementProgress, ReadsElementsInEitherFormAndKeepsOrder) {
    const char* text = R"({
        "completed": [{"id": 9}, [9, 1, 2, 24, true, "Ana"], {"id": 3, "month": null}],
        "criteria": [{"criteriaID": 5}, {"criteriaID": 6, "completed": true, "quantity": 2.5, "quantityString": "2/5"}],
        "categories": [{"categoryID": 92, "ids": null}, [93, [7, 6]]]
    })";
    auto progress = read_json_text<AchievementProgress>(text);
    ASSERT_TRUE(progress) << progress.error().text();
    // A fatal check, as the lines below index into the list.
    ASSERT_EQ(progress->completed.size(), 3u);
    EXPECT_EQ(progress->completed[0], CompletedAchievement{9});
    EXPECT_EQ(progress->completed[1], (CompletedAchievement{9, 1, 2, 24, true, "Ana"}));
    EXPECT_EQ(progress->completed[2].id, 3u);
    EXPECT_EQ(progress->criteria[0], (CriteriaProgress{5, false, 0.0, std::nullopt}));
    EXPECT_EQ(progress->criteria[1], (CriteriaProgress{6, true, 2.5, "2/5"}));
    EXPECT_EQ(progress->categories[0], (CategoryListing{92, {}}));
    EXPECT_EQ(progress->categories[1], (CategoryListing{93, {7, 6}}));

    // The same text read by way of a parsed value must give an equal record.
    auto from_value = deserialize_achievement_progress(*parse_json_text(text));
    ASSERT_TRUE(from_value);
    EXPECT_EQ(*from_value, *progress);
}

// Presence decides, not the value: a wasEarnedByMe of false is written because it is set, while an
// unset month is left out. A criterion's completed and quantity are plain members and appear even
// when false.
TEST(AchievementProgress, WritesOnlyPresentOptionalMembers) {
    AchievementProgress progress;
    progress.completed.push_back(CompletedAchievement{9});
    progress.completed.push_back(CompletedAchievement{10, std::nullopt, std::nullopt, 24, false, std::nullopt});
    progress.criteria.push_back(CriteriaProgress{5, false, 3.0, "3"});
    EXPECT_EQ(write_json_pretty(progress), R"({
  "completed": [
    {
      "id": 9
    },
    {
      "id": 10,
      "year": 24,
      "wasEarnedByMe": false
    }
  ],
  "criteria": [
    {
      "criteriaID": 5,
      "completed": false,
      "quantity": 3.0,
      "quantityString": "3"
    }
  ],
  "categories": []
})");
}

// Null is accepted for whole lists and for optional members such as month, but not for an element,
// a flag or a quantity. An empty array in place of a record fails at its first required element,
// hence the length 0.
TEST(AchievementProgress, RefusesBadElements) {
    struct Case { std::string text; std::string error; };
    const Case cases[] = {
        {R"({"completed":[{"month":1}]})", "missing field `id`"},
        {R"({"completed":[[]]})", "invalid length 0, expected struct CompletedAchievement with 6 elements"},
        {R"({"completed":[null]})", "invalid type: null, expected struct CompletedAchievement"},
        {R"({"completed":[{"id":-1}]})", "invalid value: integer `-1`, expected u32"},
        {R"({"completed":[{"id":1,"earnedBy":5}]})", "invalid type: integer `5`, expected a string"},
        {R"({"completed":[{"id":1,"wasEarnedByMe":1}]})", "invalid type: integer `1`, expected a boolean"},
        {R"({"criteria":[{"criteriaID":1,"completed":null}]})", "invalid type: null, expected a boolean"},
        {R"({"criteria":[{"criteriaID":1,"quantity":null}]})", "invalid type: null, expected f64"},
        {R"({"criteria":[[]]})", "invalid length 0, expected struct CriteriaProgress with 4 elements"},
        {R"({"categories":[{"categoryID":1,"ids":[1,null]}]})", "invalid type: null, expected u32"},
        {R"({"categories":[[]]})", "invalid length 0, expected struct CategoryListing with 2 elements"},
        {R"({"categories":{}})", "invalid type: map, expected a sequence"},
    };
    for (const Case& c : cases) {
        // The parse result is used unchecked, so each case must be well-formed JSON that is wrong
        // only in its content.
        auto progress = deserialize_achievement_progress(*parse_json_text(c.text));
        // Must be fatal, because the next line reads the error, which exists only after a failed
        // read.
        ASSERT_FALSE(progress) << c.text;
        EXPECT_EQ(progress.error().text(), c.error) << c.text;
    }
}

}  // namespace
}  // namespace skv
