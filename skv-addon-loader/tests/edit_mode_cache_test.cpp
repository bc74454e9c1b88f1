/*
 * Checks the two edit mode cache readers, one for the account's file and one for the character's,
 * and the search that finds both. A file is one line of space-separated words ended by a NUL: a
 * version, then numbers, then layouts whose names are preceded by their byte length. Versions 2
 * and 5 differ in what they hold, so both are read. Failures are compared by their full message.
 */
#include "skv/addon_loader/edit_mode_cache.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "temp_folder.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Appends the NUL at run time because one written at the end of a string literal would be lost
// when the literal becomes a std::string.
std::string with_nul(std::string text) {
    text.push_back('\0');
    return text;
}

// One system in the share-string form: system 0 at its default place.
constexpr std::string_view kSystem = "0 -1 1 4 4 UIParent 0 0 -1 #";

TEST(EditModeCache, ReadsAccountFiles) {
    auto empty = read_edit_mode_account_cache(with_nul("2 0"));
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_TRUE(empty->account_settings.empty());
    EXPECT_TRUE(empty->layouts.empty());
    EXPECT_EQ(empty->version, 2);

    // Read as version 5, 3 settings (1, -2, 3), a 7-byte name "My Raid", interface style -1, then
    // 1 system.
    auto full = read_edit_mode_account_cache(with_nul(fmt::format("5 3 1 -2 +3 7 My Raid -1 1 {}", kSystem)));
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->account_settings, (std::vector<std::int32_t>{1, -2, 3}));
    ASSERT_EQ(full->layouts.size(), 1u);
    EXPECT_EQ(full->layouts[0].name, "My Raid");
    EXPECT_EQ(full->layouts[0].interface_style, -1);
    ASSERT_EQ(full->layouts[0].systems.size(), 1u);
    EXPECT_EQ(full->layouts[0].systems[0].anchor.relative_to, "UIParent");
}

TEST(EditModeCache, RejoinsNamesWithRepeatedSpaces) {
    // Names may hold spaces, so the length tells where one ends: "a  b" is 4 bytes with both its
    // spaces, and losing one would break the count. Version 2 has no interface style, so the 0
    // after each name is the system count.
    auto cache = read_edit_mode_account_cache(with_nul("2 0 4 a  b 0 5 x y z 0"));
    ASSERT_TRUE(cache) << cache.error();
    ASSERT_EQ(cache->layouts.size(), 2u);
    EXPECT_EQ(cache->layouts[0].name, "a  b");
    EXPECT_EQ(cache->layouts[0].interface_style, std::nullopt);
    EXPECT_EQ(cache->layouts[1].name, "x y z");
}

TEST(EditModeCache, ReadsCharacterFiles) {
    auto v2 = read_edit_mode_character_cache(with_nul("2 1 2 3 4 5 4 Solo 0"));
    ASSERT_TRUE(v2) << v2.error();
    EXPECT_EQ(v2->active_layouts, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    ASSERT_EQ(v2->layouts.size(), 1u);
    EXPECT_EQ(v2->layouts[0].interface_style, std::nullopt);

    // Version 5 has ten active layout numbers where version 2 has five. The first five are kept
    // and the 9s dropped, but they must be read past to reach the layout, whose style is 2 and
    // system count 0.
    auto v5 = read_edit_mode_character_cache(with_nul("5 1 2 3 4 5 9 9 9 9 9 4 Solo 2 0"));
    ASSERT_TRUE(v5) << v5.error();
    EXPECT_EQ(v5->active_layouts, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(v5->layouts[0].interface_style, 2);
}

TEST(EditModeCache, ReportsWhatItCannotRead) {
    struct Case {
        bool account;
        std::string text;
        std::string error;
    };
    // The NUL is checked before the version. A name takes words until it reaches its length: "abc
    // def" is 7 bytes, which overshoots 5 but falls short of 9, so the two give different errors.
    // A space after "2 0" leaves an empty word that is read as a length. The second five active
    // layouts of version 5 must be numbers even though they aren't kept.
    const Case cases[] = {
        {true, "2 0", "the file doesn't end in a NUL"},
        {true, "", "the file doesn't end in a NUL"},
        {true, with_nul("7 0"), "version 7 isn't one SKV reads (only 2 and 5)"},
        {true, with_nul("-2 0"), "version -2 isn't one SKV reads (only 2 and 5)"},
        {true, with_nul("v2 0"), "the version isn't a number: \"v2\""},
        {true, with_nul("2 3 1 2"), "the text ends before an account setting"},
        {true, with_nul("2 1 99999999999"), "an account setting isn't a number: \"99999999999\""},
        {true, with_nul("2 0 5 abc def 0"), "layout name \"abc def\" isn't 5 bytes long"},
        {true, with_nul("2 0 9 abc def"), "the text ends before the rest of a layout name"},
        {true, with_nul("2 0 "), "a layout name's length isn't a number: \"\""},
        {true, with_nul("2 0 4 Solo"), "the text ends before a layout's system count"},
        {true, with_nul("5 0 4 Solo x 0"), "a layout's interface style isn't a number: \"x\""},
        {false, with_nul("2 1 2 3 4"), "the text ends before an active layout"},
        {false, with_nul("5 1 2 3 4 5 1 2 word 4 5"), "an active layout isn't a number: \"word\""},
    };
    for (const Case& c : cases) {
        std::string error;
        if (c.account) {
            auto cache = read_edit_mode_account_cache(c.text);
            ASSERT_FALSE(cache) << c.text;
            error = cache.error();
        } else {
            auto cache = read_edit_mode_character_cache(c.text);
            ASSERT_FALSE(cache) << c.text;
            error = cache.error();
        }
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(EditModeCache, FindsTheAccountFileBesideTheCharacterFile) {
    TempFolder client;
    client.write("WTF/Account/A/edit-mode-cache-account.txt");
    // The account's file isn't reported by itself: the character's file shows which account folder
    // to look in.
    EditModeCachePaths none = find_edit_mode_caches(client.path(), "Realm", "Name");
    EXPECT_FALSE(none.account);
    EXPECT_FALSE(none.character);

    fs::path character = client.write("WTF/Account/A/Realm/Name/edit-mode-cache-character.txt");
    EditModeCachePaths both = find_edit_mode_caches(client.path(), "Realm", "Name");
    EXPECT_EQ(both.character, character);
    EXPECT_EQ(both.account, client.path() / "WTF/Account/A/edit-mode-cache-account.txt");
}

}  // namespace
}  // namespace skv
