/*
 * Exercises the listing, pattern and .toc helpers of the package code on real temporary folders
 * and plain strings. The listing tests build a folder, call list_addon_files with the same path as
 * its first two arguments and compare the whole output vector, so a missing, extra or misordered
 * name fails. The pattern and .toc tests touch no disk.
 */
#include "skv/app/package/package_files.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "test_support.h"

namespace skv {
namespace {

// The expected order is by byte value, so the capital in A.lua sorts before b.lua. A leading dot
// hides a folder's contents too: .git/x has no dot in its own name.
TEST(PackageFilesTest, ListsSortedFilesWithoutDotNames) {
    test::TempDir dir;
    for (const char* name : {"b.lua", "A.lua", ".hidden", "sub/c.lua", ".git/x"}) test::write_file(dir / name, "x");
    std::vector<std::string> out;
    ASSERT_TRUE(list_addon_files(dir.path(), dir.path(), out).has_value());
    EXPECT_EQ(out, (std::vector<std::string>{"A.lua", "b.lua", "sub/c.lua"}));
}

TEST(PackageFilesTest, SkipsTheSkipFolderAndLinkCycles) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test body, so the link call below isn't reached on Windows.
    GTEST_SKIP() << "A folder link needs a privilege that Wine and most Windows accounts lack.";
#endif
    test::TempDir dir;
    test::write_file(dir / "a.lua", "x");
    test::write_file(dir / "out/old.zip", "x");
    // The link points back at the listed folder: following it without a cycle check would give
    // loop/a.lua, loop/loop/a.lua and so on.
    std::filesystem::create_directory_symlink(dir.path(), dir / "loop");
    std::vector<std::string> out;
    ASSERT_TRUE(list_addon_files(dir.path(), dir.path(), out, dir / "out").has_value());
    EXPECT_EQ(out, (std::vector<std::string>{"a.lua"}));
}

TEST(PackageFilesTest, ListingAMissingFolderFails) {
    std::vector<std::string> out;
    EXPECT_FALSE(list_addon_files("/nonexistent-skv", "/nonexistent-skv", out).has_value());
}

#ifndef _WIN32
// A file whose path passed the system's limit was left out of the package
// without a word.
TEST(PackageFilesTest, AFilePastTheSystemsPathLimitFailsTheListing) {
    test::TempDir dir;
    test::write_file(dir / "a.lua", "x");
    const std::string name(200, 'd');
    std::vector<int> folders{::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY)};
    std::size_t length = dir.path().native().size();
    // Each level adds 201 characters, the name and a separator. Working from the parent's
    // descriptor passes the system just one short name at a time, so the tree can grow deeper than
    // a full path could reach.
    while (length < 4200) {
        ASSERT_EQ(::mkdirat(folders.back(), name.c_str(), 0755), 0);
        folders.push_back(::openat(folders.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_GE(folders.back(), 0);
        length += name.size() + 1;
    }
    std::vector<std::string> out;
    auto listed = list_addon_files(dir.path(), dir.path(), out);
    ASSERT_FALSE(listed);
    EXPECT_NE(listed.error().find(" can't be read: the path is too long ("), std::string::npos) << listed.error();
    ::close(folders.back());
    // The deepest folder has no child to remove, so it is only closed. Each remaining descriptor
    // is the parent of the folder emptied just before, which is the order AT_REMOVEDIR needs.
    folders.pop_back();
    for (; !folders.empty(); folders.pop_back()) {
        ::unlinkat(folders.back(), name.c_str(), AT_REMOVEDIR);
        ::close(folders.back());
    }
}
#endif

TEST(PackageFilesTest, PatternsMatchLikeThePackagerExpects) {
    struct Case {
        std::string pattern;
        std::string path;
        bool matches;
    };
    const Case cases[] = {
        {"Libs", "Libs/LibStub/LibStub.lua", true},
        {"Libs", "Libs", true},
        {"Libs", "LibsExtra/a.lua", false},
        {"./Libs/", "Libs/a.lua", true},
        {"Libs/*", "Libs/a.lua", true},
        {"Libs/*/*", "Libs/x/a.lua", true},
        {"Libs/*.lua", "Libs/x/a.lua", true},
        {"Libs/*.lua", "Libs/a.txt", false},
        {"*.md", "README.md", true},
        {"*.md", "docs/guide.md", true},
        {"docs/*.md", "README.md", false},
        {"README.md", "Readme.md", false},
        {"file[0-9].lua", "file7.lua", true},
        {"file[!0-9].lua", "fileA.lua", true},
        {"file[!0-9].lua", "file7.lua", false},
        {"a[b", "a[b", true},
        {"a[b", "ab", false},
        {"[]]x", "]x", true},
        {"a?c", "a/c", true},
        {"", "a", false},
        {"./", "a", false},
        {"/", "a", false},
    };
    for (const Case& c : cases) {
        std::optional<std::string> hit = first_matching_pattern({c.pattern}, c.path);
        EXPECT_EQ(hit.has_value(), c.matches) << c.pattern << " vs " << c.path;
        if (hit) {
            // The hit is the pattern as written, `./Libs/` and not `Libs`, since messages quote
            // it.
            EXPECT_EQ(*hit, c.pattern);
        }
    }
}

// The path has no `b`, so the match must fail, and a matcher that retried every split between the
// stars would take practically forever.
TEST(PackageFilesTest, PathologicalPatternStaysFast) {
    std::string pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*b";
    std::string path(4000, 'a');
    EXPECT_FALSE(pattern_matches(pattern, path));
}

// The key's case and the space after `##` don't matter and the line's `\r` is dropped, but a
// single `#` is no header.
TEST(PackageFilesTest, ReadsTheInterfaceLine) {
    EXPECT_EQ(toc_interface_value("## Title: X\n## interface: 110200, 40400\r\n"), "110200, 40400");
    EXPECT_EQ(toc_interface_value("##Interface:110200\n"), "110200");
    EXPECT_EQ(toc_interface_value("# Interface: 1\n"), std::nullopt);
    EXPECT_EQ(toc_interface_value("## Title: X\n"), std::nullopt);
}

}  // namespace
}  // namespace skv
