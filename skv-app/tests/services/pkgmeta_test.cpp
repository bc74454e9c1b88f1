/*
 * Checks the reader of `.pkgmeta` files, which takes text in a small part of YAML and returns
 * either a record or one error. Broken structure is an error with its line number where one
 * applies, while a readable file with odd content gives a record with warnings. Most tests go
 * through `read_ok`, which reports a failed read and hands back an empty record. The tests that
 * expect an error call `read_pkgmeta` themselves.
 */
#include "skv/app/package/pkgmeta.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

// A failed read marks the test as failed but doesn't stop it, so the caller goes on with an empty
// record. Taking `externals.at(0)` from that record then throws.
Pkgmeta read_ok(std::string_view text) {
    auto result = read_pkgmeta(text);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error());
    return result ? *result : Pkgmeta{};
}

TEST(PkgmetaTest, EmptyAndCommentOnlyFilesGiveTheEmptyRecord) {
    for (std::string_view text : {"", "# just a comment\n\n---\n   \n"}) {
        Pkgmeta meta = read_ok(text);
        EXPECT_TRUE(meta.ignore.empty());
        EXPECT_TRUE(meta.warnings.empty());
        EXPECT_FALSE(meta.package_as.has_value());
    }
}

TEST(PkgmetaTest, ReportsStructuralErrorsWithTheirLines) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // Lines are counted from 1. The first case puts a space before the tab, so a tab is refused
    // anywhere in the indentation and not only at its start. The first line sets the base
    // indentation for the file, and a colon without a space after it doesn't end a key.
    const Case cases[] = {
        {"a: 1\nb: 2\nc: 3\nd: 4\ne: 5\nf:\n \tg: 1\n", "line 7: indented with a tab; .pkgmeta takes spaces"},
        {"- a\n- b\n", "the file is a list; .pkgmeta is a map of keys"},
        {"  a: 1\nb: 2\n", "line 2: indented less than the first line"},
        {"a: 1\nb: 2\nfoo\n", "line 3: expected `key: value`, found `foo`"},
        {"key:value\n", "line 1: expected `key: value`, found `key:value`"},
        {"ignore:\n  - a\n    - b\n", "line 3: indented more than the list it's in"},
        {"a: 1\n  b: 2\n", "line 2: indented more than the entries around it"},
    };
    for (const Case& c : cases) {
        auto result = read_pkgmeta(c.text);
        ASSERT_FALSE(result.has_value()) << c.text;
        EXPECT_EQ(result.error(), c.error);
    }
}

TEST(PkgmetaTest, TabAfterTheFirstCharacterIsAccepted) {
    Pkgmeta meta = read_ok("package-as: My\tAddon\n");
    EXPECT_EQ(meta.package_as, "My\tAddon");
}

TEST(PkgmetaTest, ReadsListsInEveryForm) {
    // A single value becomes a list of one, and the dashes may stand at the same depth as their
    // key. In a list in brackets the quotes are removed, and a doubled single quote stands for
    // one.
    EXPECT_EQ(read_ok("ignore: *.txt\n").ignore, std::vector<std::string>{"*.txt"});
    EXPECT_EQ(read_ok("ignore:\n- a\n- b\n").ignore, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(read_ok("ignore:\n    - a\n    - b\n").ignore, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(read_ok("ignore: [a, \"b c\", 'd''e']\n").ignore, (std::vector<std::string>{"a", "b c", "d'e"}));
    EXPECT_EQ(read_ok("ignore: []\n").ignore, std::vector<std::string>{""});
    EXPECT_TRUE(read_ok("ignore:\n").ignore.empty());
}

TEST(PkgmetaTest, CommentsNeedWhiteSpaceAndRespectQuotes) {
    // The external is copied out because the record it belongs to is a temporary that ends with
    // this statement; a reference would be left dangling.
    PkgmetaExternal ext = read_ok("externals:\n  Libs/A: https://example.com/x#frag\n").externals.at(0);
    EXPECT_EQ(ext.url, "https://example.com/x#frag");
    ext = read_ok("externals:\n  Libs/A:\n    url: https://example.com/a\n    tag: 1.0 # newest\n").externals.at(0);
    EXPECT_EQ(ext.reference, "1.0");
    EXPECT_EQ(read_ok("package-as: \"My # Addon\"\n").package_as, "My # Addon");
    // Only the first colon separates the key from the value, and the `#` stays part of the value
    // here although a space comes before it.
    EXPECT_EQ(read_ok("package-as: note: it's # here\n").package_as, "note: it's # here");
}

// A repeated plain value replaces the earlier one, while a repeated map adds its entries after
// those already read.
TEST(PkgmetaTest, RepeatedKeysReplaceOrAdd) {
    Pkgmeta meta = read_ok(
        "package-as: A\npackage-as: B\nexternals:\n  Libs/A: https://a\nexternals:\n  Libs/B: https://b\n");
    EXPECT_EQ(meta.package_as, "B");
    ASSERT_EQ(meta.externals.size(), 2u);
    EXPECT_EQ(meta.externals[0].path, "Libs/A");
    EXPECT_EQ(meta.externals[1].path, "Libs/B");
}

// Case is ignored, and any of the other values tried here leaves the flag off. The texts have no
// line break at the end, so the last line must be read without one.
TEST(PkgmetaTest, NolibFlagTakesOnlyYesTrueOn) {
    for (std::string_view yes : {"Yes", "ON", "true"})
        EXPECT_TRUE(read_ok("enable-nolib-creation: " + std::string(yes)).enable_nolib_creation) << yes;
    for (std::string_view no : {"1", "y", "enabled"})
        EXPECT_FALSE(read_ok("enable-nolib-creation: " + std::string(no)).enable_nolib_creation) << no;
}

TEST(PkgmetaTest, ManualChangelogForms) {
    EXPECT_EQ(read_ok("manual-changelog: CHANGELOG.md").manual_changelog,
              (std::pair<std::string, std::string>{"CHANGELOG.md", "plain"}));
    EXPECT_EQ(read_ok("manual-changelog:\n  filename: CHANGES.txt\n  markup-type: markdown\n").manual_changelog,
              (std::pair<std::string, std::string>{"CHANGES.txt", "markdown"}));
    // A changelog without a filename is dropped with a warning and the rest of the file still
    // counts.
    Pkgmeta meta = read_ok("manual-changelog:\n  markup-type: markdown\n");
    EXPECT_FALSE(meta.manual_changelog.has_value());
    EXPECT_EQ(meta.warnings, std::vector<std::string>{"manual-changelog has no filename"});
}

TEST(PkgmetaTest, ExternalsAndTheirWarnings) {
    Pkgmeta meta = read_ok(
        "externals:\n"
        "  Libs/LibStub/: https://example.com/libstub\n"
        "  Libs/Ace:\n"
        "    url: https://example.com/ace\n"
        "    tag: 1.0\n"
        "    branch: main\n"
        "    type: git\n"
        "    path: Sub\n"
        "    curse-slug: ace\n"
        "    extra: 1\n"
        "  Libs/NoUrl:\n"
        "    tag:\n"
        "move-folders:\n"
        "  MyAddon/Modules: M\n"
        "  MyAddon/Empty:\n"
        "unknown-key: 1\n");
    // `Libs/NoUrl` is kept despite its missing address, so there are 3 externals, while a folder
    // without a destination is left out of `move_folders`. The slash at the end of `Libs/LibStub/`
    // is removed. `Libs/Ace` gives a tag and then a branch, and the record holds the branch.
    ASSERT_EQ(meta.externals.size(), 3u);
    EXPECT_EQ(meta.externals[0].path, "Libs/LibStub");
    const PkgmetaExternal& ace = meta.externals[1];
    EXPECT_EQ(ace.reference_kind, "branch");
    EXPECT_EQ(ace.reference, "main");
    EXPECT_EQ(ace.external_type, "git");
    EXPECT_EQ(ace.sub_path, "Sub");
    EXPECT_EQ(ace.curse_slug, "ace");
    EXPECT_EQ(meta.externals[2].url, "");
    EXPECT_EQ(meta.move_folders, (std::vector<std::pair<std::string, std::string>>{{"MyAddon/Modules", "M"}}));
    EXPECT_EQ(meta.warnings, (std::vector<std::string>{
                                 "externals: Libs/Ace has `extra`, which the packager doesn't read",
                                 "externals: Libs/NoUrl has no url",
                                 "move-folders: MyAddon/Empty has no destination",
                                 "SKV doesn't read the key `unknown-key`; it changes nothing in SKV's zip",
                             }));
}

TEST(PkgmetaTest, DeepNestingIsAnErrorNotACrash) {
    std::string text;
    for (int level = 0; level < 5000; ++level) text += std::string(static_cast<std::size_t>(level), ' ') + "k:\n";
    auto result = read_pkgmeta(text);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "line 258: nested more than 256 levels deep");
    std::string shallow;
    for (int level = 0; level < 200; ++level) shallow += std::string(static_cast<std::size_t>(level), ' ') + "k:\n";
    EXPECT_TRUE(read_pkgmeta(shallow).has_value());
}

// Spaces around the quotes are dropped. Double quotes take backslash escapes and single quotes
// take a doubled quote. A lone quote has no partner and stays as it is.
TEST(PkgmetaTest, UnquotesScalars) {
    EXPECT_EQ(unquote_yaml_scalar("  \"a\\\"b\\\\c\"  "), "a\"b\\c");
    EXPECT_EQ(unquote_yaml_scalar("'it''s'"), "it's");
    EXPECT_EQ(unquote_yaml_scalar("\""), "\"");
}

}  // namespace
}  // namespace skv
