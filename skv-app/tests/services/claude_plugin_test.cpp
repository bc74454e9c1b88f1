/*
 * Checks the bundle that write_claude_plugin puts on disk and the manifest text that
 * claude_plugin_manifest returns. Each test that writes makes its own TempFolder, so the tests
 * share no state. The bundle test writes the same folder twice: the first pass shows what is
 * created, kept and removed, the second that README.md is left untouched.
 */
#include "skv/app/agent/claude_plugin.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using skv::testing::read_file;
using skv::testing::TempFolder;

TEST(ClaudePlugin, ManifestIsThreeSortedMembers) {
    EXPECT_EQ(claude_plugin_manifest(),
              "{\n  \"description\": \"Skarvel's recipes for a World of Warcraft addon it runs: write tests, fix an "
              "error, reproduce a situation, explain a noisy stub, profile, and set up CI.\",\n  \"name\": \"skv\",\n  "
              "\"version\": \"0.15.0\"\n}\n");
}

TEST(ClaudePlugin, WritesTheBundleOnceAndRemovesDroppedSkills) {
    TempFolder temp;
    const fs::path bundle = temp.path() / "agent";
    // Both entries are there before the first write: the skill folder that the bundle doesn't hold
    // must go, the loose file beside it must stay.
    temp.write("agent/skills/skv-old/SKILL.md", "old");
    temp.write("agent/skills/notes.txt", "mine");
    ASSERT_TRUE(write_claude_plugin(bundle).has_value());
    EXPECT_FALSE(fs::exists(bundle / "skills" / "skv-old"));
    EXPECT_TRUE(fs::exists(bundle / "skills" / "notes.txt"));
    const std::string skill = read_file(bundle / "skills" / "skv-ci" / "SKILL.md");
    EXPECT_TRUE(skill.starts_with("---\nname: skv-ci\n"));
    EXPECT_NE(skill.find("(../../README.md)"), std::string::npos);
    EXPECT_NE(skill.find("(https://skarvel.dev/docs/testing/github-actions/)"), std::string::npos);
    EXPECT_TRUE(fs::exists(bundle / "README.md"));
    EXPECT_TRUE(fs::exists(bundle / ".claude-plugin" / "plugin.json"));

    const auto stamp = fs::last_write_time(bundle / "README.md");
    // Set back by an hour, the time shows a rewrite however coarse the file system's clock is.
    fs::last_write_time(bundle / "README.md", stamp - std::chrono::hours(1));
    ASSERT_TRUE(write_claude_plugin(bundle).has_value());
    EXPECT_EQ(fs::last_write_time(bundle / "README.md"), stamp - std::chrono::hours(1));
}

TEST(ClaudePlugin, ReadOnlyFolderGivesTheError) {
#ifdef _WIN32
    GTEST_SKIP() << "A folder's read-only mark on Windows does not stop files being written into it.";
#else
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
#endif
    TempFolder temp;
    fs::permissions(temp.path(), fs::perms::owner_read | fs::perms::owner_exec);
    auto written = write_claude_plugin(temp.path() / "agent");
    // Write permission comes back before the expectation, since entries can't be removed from a
    // folder without it.
    fs::permissions(temp.path(), fs::perms::owner_all);
    EXPECT_FALSE(written.has_value());
}

}  // namespace
}  // namespace skv
