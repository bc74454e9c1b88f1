/*
 * Builds throwaway Git repositories in temporary folders and checks what is read back from them:
 * the state of HEAD, the release type that follows from its tag, the changelog since a tag, and
 * the keyword tables filled from commits. Commit and tag dates are fixed wherever a time is
 * checked, so the expected seconds and date strings can be constants. The parsing and date
 * formatting tests need no repository and run without git.
 */
#include "skv/app/package/git_state.h"

#include <gtest/gtest.h>

#include "skv/app/package/package_keywords.h"
#include "ci_skip.h"
#include "test_support.h"

namespace skv {
namespace {

TEST(GitStateTest, NoRepositoryGivesNoState) {
    test::TempDir dir;
    EXPECT_FALSE(read_git_state(dir.path()).has_value());
}

TEST(GitStateTest, EmptyRepositoryGivesEmptyFields) {
    SKV_REQUIRE_GIT();
    test::TempDir dir;
    test::git(dir.path(), {"init", "-q"});
    std::optional<GitState> state = read_git_state(dir.path());
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->hash, "");
    EXPECT_EQ(state->revision, "");
    EXPECT_FALSE(state->tag.has_value());
    EXPECT_FALSE(state->describe.has_value());
    EXPECT_EQ(state->commit_time, 0u);
    // A missing tag counts as Alpha, not as Release, so an untagged state is never taken for a
    // finished version here.
    EXPECT_EQ(release_type_from_tag(*state), ReleaseType::Alpha);
}

TEST(GitStateTest, ReadsHeadTagsAndUntrackedFolders) {
    SKV_REQUIRE_GIT();
    test::TempDir dir;
    test::git(dir.path(), {"init", "-q"});
    test::write_file(dir / "a.lua", "x");
    test::commit_all(dir.path(), "first", "2024-03-01T12:00:00Z");
    test::git(dir.path(), {"tag", "1.0"}, "2024-03-01T12:00:00Z");
    // Both tags sit on the same commit, so the reader has to choose one. The expected answer is
    // this annotated tag, which is also dated a day later than 1.0.
    test::git(dir.path(), {"tag", "-a", "1.0-beta", "-m", "b"}, "2024-03-02T12:00:00Z");
    test::write_file(dir / "Libs/x.lua", "x");
    std::optional<GitState> state = read_git_state(dir.path());
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->hash.size(), 40u);
    EXPECT_EQ(state->abbreviated_hash, state->hash.substr(0, 7));
    EXPECT_EQ(state->author, "Dev");
    EXPECT_EQ(state->revision, "1");
    // The commit's own time, not the tag's: midnight of 2024-03-01 is 1709251200, and twelve hours
    // add 43200.
    EXPECT_EQ(state->commit_time, 1709294400u);
    EXPECT_EQ(state->tag, "1.0-beta");
    // A folder with nothing tracked in it is listed once, with its slash, instead of file by file.
    // The committed a.lua must not appear.
    EXPECT_EQ(state->untracked, std::vector<std::string>{"Libs/"});
    EXPECT_EQ(release_type_from_tag(*state), ReleaseType::Beta);
}

TEST(GitStateTest, ReleaseTypes) {
    EXPECT_EQ(parse_release_type("Alpha"), ReleaseType::Alpha);
    EXPECT_EQ(parse_release_type("BETA"), ReleaseType::Beta);
    EXPECT_EQ(parse_release_type("Release"), ReleaseType::Release);
    // Case is ignored, but the whole text has to match: a prefix, a trailing space and an empty
    // text give no type.
    for (std::string_view bad : {"rel", "alpha ", ""}) EXPECT_FALSE(parse_release_type(bad).has_value()) << bad;
    GitState state;
    // A tag is searched for the word, unlike the exact match above, so "1.0-alpha2" is Alpha. When
    // both words occur, as in "beta-alpha", Alpha wins although it comes second.
    for (auto [tag, type] : {std::pair{"1.0-alpha2", ReleaseType::Alpha}, std::pair{"2.0.0-Beta", ReleaseType::Beta},
                             std::pair{"1.2.3", ReleaseType::Release}, std::pair{"beta-alpha", ReleaseType::Alpha}}) {
        state.tag = tag;
        EXPECT_EQ(release_type_from_tag(state), type) << tag;
    }
}

TEST(GitStateTest, ChangelogListsTheCommitsSinceTheLastTag) {
    SKV_REQUIRE_GIT();
    test::TempDir dir;
    test::git(dir.path(), {"init", "-q"});
    test::commit_all(dir.path(), "A", "2024-03-01T10:00:00Z");
    test::git(dir.path(), {"tag", "0.9"}, "2024-03-01T10:00:00Z");
    test::commit_all(dir.path(), "B", "2024-03-01T11:00:00Z");
    test::git(dir.path(), {"tag", "1.0"}, "2024-03-01T11:00:00Z");
    // HEAD itself carries 1.0 here. With true the list reaches back to the tag before it, 0.9, so
    // B is listed and A is left out.
    EXPECT_EQ(changelog_from_git(dir.path(), true), "- B");
    test::commit_all(dir.path(), "Fix crash", "2024-03-01T12:00:00Z");
    test::commit_all(dir.path(), "Add option", "2024-03-01T13:00:00Z");
    EXPECT_EQ(changelog_from_git(dir.path(), false), "- Add option\n- Fix crash");
}

TEST(GitStateTest, ChangelogWithoutTagsListsEverything) {
    SKV_REQUIRE_GIT();
    test::TempDir dir;
    test::git(dir.path(), {"init", "-q"});
    test::commit_all(dir.path(), "one");
    test::commit_all(dir.path(), "two");
    EXPECT_EQ(changelog_from_git(dir.path(), false), "- two\n- one");
}

TEST(PackageKeywordsTest, BuildTimeForms) {
    // No Git state and a build time of 0: entries 1 to 7 stay without a value, while the last four
    // show the Unix epoch in four forms.
    KeywordTable table = project_keywords("1.0", std::nullopt, 0);
    ASSERT_EQ(table.size(), 12u);
    EXPECT_EQ(table[0].value, "1.0");
    for (int i = 1; i <= 7; ++i) EXPECT_FALSE(table[i].value.has_value()) << table[i].keyword;
    EXPECT_EQ(table[8].value, "1970-01-01");
    EXPECT_EQ(table[9].value, "1970-01-01T00:00:00Z");
    EXPECT_EQ(table[10].value, "19700101000000");
    EXPECT_EQ(table[11].value, "0");
    EXPECT_EQ(format_date(951782400), "2000-02-29");   // leap day of a year divisible by 400
    // 2100 divides by 100 but not by 400, so it has no February 29; a plain every-four-years rule
    // would fail here.
    EXPECT_EQ(format_date(4107542400), "2100-03-01");  // a day after 2100-02-28
}

TEST(PackageKeywordsTest, FileKeywordsComeFromTheFilesLastCommit) {
    SKV_REQUIRE_GIT();
    test::TempDir dir;
    test::git(dir.path(), {"init", "-q"});
    test::write_file(dir / "Core.lua", "x");
    test::commit_all(dir.path(), "first", "2024-03-01T12:00:00Z");
    test::write_file(dir / "Other.lua", "y");
    // This commit leaves Core.lua alone. If the lookup took HEAD instead of the file's last
    // commit, the revision and all three times below would differ.
    test::commit_all(dir.path(), "second", "2024-03-05T12:00:00Z");
    KeywordTable table = file_keywords(dir.path(), "Core.lua");
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(table[0].value, "1");
    ASSERT_TRUE(table[1].value.has_value());
    EXPECT_EQ(table[1].value->size(), 40u);
    EXPECT_EQ(table[3].value, "Dev");
    EXPECT_EQ(table[4].value, "2024-03-01T12:00:00Z");
    EXPECT_EQ(table[5].value, "20240301120000");
    EXPECT_EQ(table[6].value, "1709294400");
    // A file that no commit holds still gives a table that can be walked, with no value in its
    // entries.
    KeywordTable never = file_keywords(dir.path(), "Missing.lua");
    for (const KeywordValue& keyword : never) EXPECT_FALSE(keyword.value.has_value());
}

}  // namespace
}  // namespace skv
