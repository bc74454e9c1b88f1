#include "skv/app/package/file_name_filters.h"

#include <gtest/gtest.h>

#include "skv/app/package/package.h"

namespace skv {
namespace {

TEST(FileNameFilters, LoadoutNamesKeepLettersAndNumbersOfAnyScript) {
    const std::pair<std::string, std::string> cases[] = {
        {"Raid (Mythic) #2", "Raid (Mythic) _2"},
        {"Heal/DPS", "Heal_DPS"},
        {"Élan 2½", "Élan 2½"},
        {"a\tb", "a_b"},
        {"", ""},
        {"..", ".."},
        {"日本語 Ⅻ", "日本語 Ⅻ"},
        {"a💥b", "a_b"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(filter_loadout_name_chars(input), expected) << input;
}

TEST(FileNameFilters, PackageNamesKeepAsciiOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"My Addon", "My_Addon"},
        {"1.2.3-beta+4", "1.2.3-beta_4"},
        {"Élan!", "_lan!"},
        {"a~b", "a_b"},
        {"..", ".."},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(filter_package_name_chars(input), expected) << input;
}

}  // namespace
}  // namespace skv
