/*
 * Runs package_addon on small addon folders and compares the zips, the record and the result with
 * exact values. Tests write files below the fixture's addon folder, adjust a PackageOptions,
 * package, then read the zip back from disk as a map of contents or an ordered list of names. Zip
 * names begin with the packaged folder, while left_out names files relative to the addon's folder.
 * Tests that loop over cases share one temporary folder, so they clear what the last case left
 * before they write the next.
 */
#include "skv/app/settings/app_records.h"
#include "skv/app/package/package.h"

#include <gtest/gtest.h>

#include <functional>

#include "ci_skip.h"
#include "skv/addon_loader/file_source.h"
#include "skv/app/package/externals.h"
#include "skv/core/utf8_path.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// Keyed by member name for lookups, so order and repeated names are lost; zip_names() keeps both.
// An unreadable zip fails the test but still returns an empty map, and operator[] on a missing
// name gives an empty string instead of a crash.
std::map<std::string, std::string> zip_contents(const fs::path& zip) {
    auto members = read_zip_members(test::read_file(zip));
    EXPECT_TRUE(members.has_value());
    std::map<std::string, std::string> out;
    if (members)
        for (const ZipMember& member : *members) out[member.name] = member.data;
    return out;
}

// Names come in the archive's own order, so comparing the list also checks sorting and duplicates.
// An unreadable zip gives an empty list, which then fails against the expected names.
std::vector<std::string> zip_names(const fs::path& zip) {
    auto members = read_zip_members(test::read_file(zip));
    std::vector<std::string> out;
    if (members)
        for (const ZipMember& member : *members) out.push_back(member.name);
    return out;
}

// Keeps the addon and the output folder side by side under one temporary root, so that zips from
// an earlier run don't become input of the next unless a test asks for that.
class PackageTest : public ::testing::Test {
protected:
    fs::path addon() const { return root_ / "MyAddon"; }
    fs::path out() const { return root_ / "out"; }

    void write(const std::string& path, const std::string& content) { test::write_file(addon() / path, content); }

    // The fixed build time keeps results independent of the clock. The version is a parameter
    // because the zip's name and the replaced keywords derive from it.
    PackageOptions options(std::string version = "1.2.0") const {
        PackageOptions o;
        o.version = std::move(version);
        o.output_folder = out();
        o.build_time = 1'700'000'000;
        o.release_type = ReleaseType::Release;
        return o;
    }

    Result<PackageResult, std::string> package(const PackageOptions& o) { return package_addon(addon(), "MyAddon", o); }

    test::TempDir root_;
};

// Packages one addon with a library, ignored files, keywords and a binary file twice, and expects
// equal bytes. The later assertions then take the first result apart.
TEST_F(PackageTest, PackagesAFixtureTheSameWayTwice) {
    write(".pkgmeta",
          "package-as: MyAddon\n"
          "enable-nolib-creation: yes\n"
          "ignore:\n  - Docs\n"
          "externals:\n  Libs/LibStub: https://example.com/libstub\n");
    write("MyAddon.toc",
          "## Interface: 110200\n## Version: @project-version@\n#@no-lib-strip@\nLibs\\LibStub\\LibStub.lua\n"
          "#@end-no-lib-strip@\nCore.lua\n");
    // Mixed line endings and no final newline are deliberate: the zip's copy must have `\r\n`
    // throughout and end with one. The debug block becomes a long Lua comment, so its lines stay
    // in the file but don't run.
    write("Core.lua", "local v = \"@project-version@\"\r\n--@debug@\nprint(v)\n--@end-debug@\nreturn v");
    write("Libs/LibStub/LibStub.lua", "LibStub = {}\n");
    write("Docs/notes.md", "x");
    write("skv_tests/util.lua", "x");
    write("README.md", "Version @project-version@\n");
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. The lone `\n` conversions that text files get must not touch these bytes.
    write("art.tga", std::string("\x00\x01\r\n\x02", 5));

    auto first = package(options());
    ASSERT_TRUE(first.has_value()) << first.error();
    // Read before the second run, which writes to the same path because the version is the same.
    std::string first_bytes = test::read_file(first->zip.path);
    // A second run at another time, with newer file times on disk.
    fs::last_write_time(addon() / "Core.lua", fs::file_time_type::clock::now());
    PackageOptions later = options();
    later.build_time = 1'800'000'000;
    auto second = package(later);
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_EQ(test::read_file(second->zip.path), first_bytes);
    EXPECT_EQ(second->zip.sha256, first->zip.sha256);
    EXPECT_EQ(first->zip.sha256, sha256_hex(first_bytes));
    EXPECT_EQ(first->zip.path, (out() / "MyAddon-1.2.0.zip").string());

    auto files = zip_contents(first->zip.path);
    EXPECT_EQ(zip_names(first->zip.path),
              (std::vector<std::string>{"MyAddon/Core.lua", "MyAddon/Libs/LibStub/LibStub.lua", "MyAddon/MyAddon.toc",
                                        "MyAddon/README.md", "MyAddon/art.tga"}));
    EXPECT_EQ(files["MyAddon/Core.lua"],
              "local v = \"1.2.0\"\r\n--[==[@debug@\r\nprint(v)\r\n--@end-debug@]==]\r\nreturn v\r\n");
    EXPECT_EQ(files["MyAddon/README.md"], "Version 1.2.0\r\n");
    EXPECT_EQ(files["MyAddon/art.tga"], std::string("\x00\x01\r\n\x02", 5));
    EXPECT_EQ(first->left_out,
              (std::vector<TextPair>{{"Docs/notes.md", ".pkgmeta ignores `Docs`"},
                                     {"skv_tests/util.lua", "SKV's tests: the game never loads them"}}));
    // One occurrence each in the .toc, Core.lua and README.md makes 3.
    EXPECT_EQ(first->substituted, (std::map<std::string, std::uint64_t>{{"@project-version@", 3}}));
    EXPECT_EQ(first->tocs, (std::vector<TextPair>{{"MyAddon/MyAddon.toc", "110200"}}));
    ASSERT_EQ(first->externals.size(), 1u);
    // Nothing was passed as fetched, so the copy already in the addon's folder is used, and no
    // version is known for it.
    EXPECT_EQ(first->externals[0].from, "workspace");
    EXPECT_FALSE(first->externals[0].version.has_value());
    EXPECT_TRUE(first->pkgmeta);

    // The -nolib zip leaves the library out and strips its load lines.
    ASSERT_TRUE(first->nolib.has_value());
    EXPECT_EQ(first->nolib->path, (out() / "MyAddon-1.2.0-nolib.zip").string());
    auto nolib = zip_contents(first->nolib->path);
    EXPECT_EQ(nolib.count("MyAddon/Libs/LibStub/LibStub.lua"), 0u);
    // The library's load line is commented out with `#` and not deleted, and the markers around it
    // stay. Core.lua's line lies outside the block and is unchanged.
    EXPECT_EQ(nolib["MyAddon/MyAddon.toc"],
              "## Interface: 110200\r\n## Version: 1.2.0\r\n#@no-lib-strip@\r\n#Libs\\LibStub\\LibStub.lua\r\n"
              "#@end-no-lib-strip@\r\nCore.lua\r\n");
    EXPECT_EQ(nolib["MyAddon/Core.lua"], files["MyAddon/Core.lua"]);

    // The record beside the zip is the result's JSON.
    std::string record = test::read_file(out() / "MyAddon-1.2.0.package.json");
    // Compared with the second result because that run wrote the record last.
    EXPECT_EQ(record, write_package_json(*second).value());
    EXPECT_NE(record.find("\"release_type\": \"release\""), std::string::npos);
    EXPECT_NE(record.find("\"warnings\": []"), std::string::npos);
    // The result's working list of files must not leak into the record.
    EXPECT_EQ(record.find("staged_files"), std::string::npos);
    auto value = serialize_package_result(*second);
    ASSERT_TRUE(value.has_value());
    // The value's keys are sorted, so changelog comes first whatever the order in the file.
    EXPECT_EQ(value->as_object().begin()->key, "changelog");
}

TEST_F(PackageTest, FolderWithoutPkgmetaUsesTheAddonName) {
    write("Core.lua", "x");
    // The outer spaces are trimmed, and the result keeps `2.0 (test)` as typed otherwise. Only the
    // file names are filtered: the space and both brackets each become `_`, which gives
    // `2.0__test_`.
    auto result = package(options("  2.0 (test) "));
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_FALSE(result->pkgmeta);
    EXPECT_EQ(result->version, "2.0 (test)");
    EXPECT_EQ(fs::path(result->zip.path).filename(), "MyAddon-2.0__test_.zip");
    EXPECT_FALSE(result->nolib.has_value());
    EXPECT_EQ(result->changelog_source, "none");
    EXPECT_NE(test::read_file(out() / "MyAddon-2.0__test_.package.json").find("\"nolib\": null"), std::string::npos);
}

// Each step leaves one fault in place while adding or removing another, so the message shows which
// check runs first.
TEST_F(PackageTest, ReportsErrorsInStepOrder) {
    write("Core.lua", "x");
    EXPECT_EQ(package(options("   ")).error(), "The package needs a version: type one, or tag the commit in git.");
    write(".pkgmeta", "- a\n");
    // The version is still blank here, yet the .pkgmeta error wins: the file is parsed before the
    // version is checked.
    EXPECT_EQ(package(options("   ")).error(), ".pkgmeta: the file is a list; .pkgmeta is a map of keys");
    write(".pkgmeta", "externals:\n  Libs/Missing:\n    tag: 1.0\n");
    // The external has a tag but no url, hence `(no url)` in the text where the address would
    // stand.
    EXPECT_EQ(package(options()).error(),
              "The external Libs/Missing (no url) isn't in the addon's folder, and SKV didn't fetch it: package "
              "again to fetch it, or put the library there.");
    // A single value is accepted where a list is usual. It removes Core.lua, and .pkgmeta itself
    // is a dot name that isn't listed, so no file remains.
    write(".pkgmeta", "ignore: Core.lua\n");
    EXPECT_EQ(package(options()).error(), "Nothing to package: every file in the addon's folder was left out.");
}

TEST_F(PackageTest, OutputFolderInsideTheAddonIsNotPackaged) {
    write("Core.lua", "x");
    PackageOptions o = options();
    // The first run leaves a zip and a record inside the addon. Without the skip, the second run
    // would pack them and count more than one file.
    o.output_folder = addon() / "releases";
    ASSERT_TRUE(package(o).has_value());
    auto again = package(o);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->files.size(), 1u);
}

// Shows the one exception to the git rule: a file below an external's path is packaged though git
// doesn't track it, because libraries are often fetched and not committed.
TEST_F(PackageTest, GitUntrackedFilesAreLeftOutButExternalCopiesStay) {
    SKV_REQUIRE_GIT();
    write(".pkgmeta", "externals:\n  Libs/LibStub: https://example.com/libstub\n");
    write("Core.lua", "x = \"@project-abbreviated-hash@ @file-author@\"");
    test::git(addon(), {"init", "-q"});
    test::commit_all(addon(), "first");
    // Written after the commit, so both this file and the library are untracked; only the
    // external's path tells them apart.
    write("Scratch.lua", "x");
    write("Libs/LibStub/LibStub.lua", "x");
    auto result = package(options());
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->left_out, (std::vector<TextPair>{{"Scratch.lua", "git doesn't track it"}}));
    auto files = zip_contents(result->zip.path);
    EXPECT_EQ(files.count("MyAddon/Libs/LibStub/LibStub.lua"), 1u);
    std::string hash = test::git(addon(), {"rev-parse", "--short=7", "HEAD"});
    EXPECT_EQ(files["MyAddon/Core.lua"], "x = \"" + hash + " Dev\"\r\n");
    // The repository has no tag, so the list goes back to the first commit.
    EXPECT_EQ(result->changelog, "- first");
    EXPECT_EQ(result->changelog_source, "the commits since the last tag");
}

// A file the .toc lists but git doesn't track (or the .pkgmeta ignores)
// stays out of the zip, and the package says the zip's addon misses it.
TEST_F(PackageTest, WarnsWhenTheTocListsAFileThePackageLeavesOut) {
    SKV_REQUIRE_GIT();
    write(".pkgmeta", "ignore:\n  - Debug.lua\n");
    // The .toc uses a backslash, while the warning names the file with `/`, as left_out does. A
    // lookup that compared the raw line would miss UI/Frames.lua.
    write("MyAddon.toc", "## Interface: 110200\nCore.lua\nUI\\Frames.lua\nDebug.lua\n");
    write("Core.lua", "x");
    write("UI/Frames.lua", "x");
    write("Debug.lua", "x");
    test::git(addon(), {"init", "-q"});
    // UI/Frames.lua is held back from the commit, and Debug.lua is added although .pkgmeta ignores
    // it. Each file is thus left out for one reason alone, and the warning must quote the right
    // one.
    test::git(addon(), {"add", ".pkgmeta", "MyAddon.toc", "Core.lua", "Debug.lua"});
    test::git(addon(), {"commit", "-q", "-m", "first"});
    auto result = package(options());
    ASSERT_TRUE(result.has_value()) << result.error();
    // The warnings follow the .toc's load order: sorted by name, Debug.lua would come first.
    EXPECT_EQ(result->warnings,
              (std::vector<std::string>{
                  "MyAddon.toc lists UI/Frames.lua, which the package leaves out (git doesn't track it): the addon in "
                  "the zip won't load it",
                  "MyAddon.toc lists Debug.lua, which the package leaves out (.pkgmeta ignores `Debug.lua`): the addon "
                  "in the zip won't load it"}));
}

// No repository is created, so the keywords have no value. They stay in the text and packaging
// still succeeds, with one warning for each keyword and the number of files that hold it.
TEST_F(PackageTest, UnreplacedGitKeywordsAreReported) {
    write("Core.lua", "x = \"@file-hash@ @project-hash@\"");
    auto result = package(options());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->warnings,
              (std::vector<std::string>{
                  "@file-hash@ wasn't replaced in 1 file(s): it needs git, and the addon isn't in a git repository",
                  "@project-hash@ wasn't replaced in 1 file(s): it needs git, and the addon isn't in a git "
                  "repository"}));
}

TEST_F(PackageTest, MoveFoldersTakesTheLongestSourceAndStemsFollowZipName) {
    // Both sources cover Modules/Foo/x.lua. The longer one wins and gives Foo/x.lua; the shorter
    // would give M/Foo/x.lua. Modules/Bar matches just the shorter, so the rest of its path is
    // kept below M.
    write(".pkgmeta", "move-folders:\n  MyAddon/Modules: M\n  MyAddon/Modules/Foo: Foo\n");
    write("Modules/Foo/x.lua", "x");
    write("Modules/Bar/y.lua", "y");
    PackageOptions o = options();
    // An explicit name replaces the one built from addon and version, and the record takes its
    // stem: Release.zip gives Release.package.json.
    o.zip_name = "Release.zip";
    auto result = package(o);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(zip_names(out() / "Release.zip"), (std::vector<std::string>{"Foo/x.lua", "M/Bar/y.lua"}));
    EXPECT_TRUE(fs::exists(out() / "Release.package.json"));
}

TEST_F(PackageTest, WarnsAboutBlizzardFilesAndClientBlocks) {
    write("Blizzard_Tools/a.lua", "x");
    write("blizzard_x.lua", "x");
    write("Blizzard.lua", "--@retail@\nx\n--@end-retail@");
    write("Notes.md", "@retail@");
    auto result = package(options());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->warnings,
              (std::vector<std::string>{
                  "SKV makes one zip for every client, so it leaves the client blocks (@retail@, @version-…@) as "
                  "written in Blizzard.lua",
                  "MyAddon/Blizzard_Tools/a.lua looks like Blizzard's own file: SKV's zips never ship Blizzard's code",
                  "MyAddon/blizzard_x.lua looks like Blizzard's own file: SKV's zips never ship Blizzard's code"}));
}

// A folder of several addons, each in a folder of its own and none at the
// top, packages into a zip the game loads nothing from: the packager names
// them and the ways to ship them. Libraries inside an addon with its own
// .toc, and addons lifted to the top by move-folders, are no such case.
TEST_F(PackageTest, WarnsAboutAddonsInFoldersBelowTheZipsFolder) {
    struct Case {
        std::string label;
        std::vector<std::string> files;
        std::string pkgmeta;
        std::vector<std::string> warnings;
    };
    // An addon counts when the .toc is named after its folder, with a client suffix allowed:
    // B/B_Mainline.toc makes B, but Modules/Foo/Bar.toc makes nothing. Libraries below a counted
    // addon aren't listed. The names come out sorted, A before Z though Z is written first, and
    // the move-folders hint uses the first as its example.
    const std::vector<Case> cases = {
        {"two addons",
         {"A/A.toc", "A/a.lua", "B/B_Mainline.toc", "B/b.lua"},
         "",
         {"The zip's folder MyAddon holds no .toc of its own but the addons A and B in folders below it "
          "(MyAddon/A/A.toc, MyAddon/B/B_Mainline.toc), where the game doesn't look for addons: it won't load them. "
          "Package each addon's folder on its own, or lift each to the top of the zip with .pkgmeta's move-folders "
          "(MyAddon/A: A)"}},
        {"one addon deeper down",
         {"Addons/Options/Options.toc", "readme.txt"},
         "",
         {"The zip's folder MyAddon holds no .toc of its own but the addon Options in folders below it "
          "(MyAddon/Addons/Options/Options.toc), where the game doesn't look for addons: it won't load it. Package "
          "each addon's folder on its own, or lift it to the top of the zip with .pkgmeta's move-folders "
          "(MyAddon/Addons/Options: Options)"}},
        {"one left below",
         {"A/A.toc", "B/B.toc"},
         "move-folders:\n  MyAddon/A: A\n",
         {"The zip's folder MyAddon holds no .toc of its own but the addon B in folders below it (MyAddon/B/B.toc), "
          "where the game doesn't look for addons: it won't load it. Package each addon's folder on its own, or lift "
          "it to the top of the zip with .pkgmeta's move-folders (MyAddon/B: B)"}},
        {"an addon with its libraries", {"MyAddon.toc", "Libs/LibStub/LibStub.toc"}, "", {}},
        {"addons below with their libraries",
         {"Z/Z.toc", "Z/Libs/LibStub/LibStub.toc", "A/A.toc", "A/Libs/LibStub/LibStub.toc"},
         "",
         {"The zip's folder MyAddon holds no .toc of its own but the addons A and Z in folders below it "
          "(MyAddon/A/A.toc, MyAddon/Z/Z.toc), where the game doesn't look for addons: it won't load them. "
          "Package each addon's folder on its own, or lift each to the top of the zip with .pkgmeta's move-folders "
          "(MyAddon/A: A)"}},
        {"every addon lifted", {"A/A.toc", "B/B.toc"}, "move-folders:\n  MyAddon/A: A\n  MyAddon/B: B\n", {}},
        {"a .toc named otherwise than its folder", {"Modules/Foo/Bar.toc"}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this, a .toc or .pkgmeta of the previous case would still be there and could
        // change or silence the warning.
        fs::remove_all(addon());
        for (const std::string& file : c.files) write(file, "## Interface: 110005\n");
        if (!c.pkgmeta.empty()) write(".pkgmeta", c.pkgmeta);
        auto result = package(options());
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(result->warnings, c.warnings);
    }
}

// A fetched library is a project of its own: its keywords take its own version, and its own ignore
// list applies to paths relative to its folder.
TEST_F(PackageTest, FetchedLibrariesUseTheirOwnVersionAndRules) {
    write(".pkgmeta", "enable-nolib-creation: yes\nexternals:\n  Libs/Lib: https://example.com/lib\n");
    write("Core.lua", "x");
    test::TempDir cache;
    // The version becomes 3.1, not the addon's 1.2.0. The library's hash is unknown, so that
    // keyword stays as written, and the warnings below show that it isn't reported.
    test::write_file(cache / "files/Lib.lua", "v = \"@project-version@ @project-hash@\"\n");
    test::write_file(cache / "files/tests/t.lua", "x");
    FetchedExternal fetched;
    fetched.path = "Libs/Lib";
    fetched.url = "https://example.com/lib";
    fetched.version = "3.1";
    fetched.source = "cache";
    // Points into the cache folder, which must therefore outlive the package call. Nothing exists
    // at Libs/Lib in the addon itself.
    fetched.files = cache / "files";
    fetched.ignore = {"tests"};
    fetched.note = "a note";
    PackageOptions o = options();
    o.fetched_externals = {fetched};
    auto result = package(o);
    ASSERT_TRUE(result.has_value()) << result.error();
    auto files = zip_contents(result->zip.path);
    EXPECT_EQ(files["MyAddon/Libs/Lib/Lib.lua"], "v = \"3.1 @project-hash@\"\r\n");
    // The reported path is the external's path joined with the library's file, and the reason
    // names the library's .pkgmeta, so it can't be mistaken for the addon's own.
    EXPECT_EQ(result->left_out,
              (std::vector<TextPair>{{"Libs/Lib/tests/t.lua", "the library's own .pkgmeta ignores `tests`"}}));
    EXPECT_EQ(result->externals[0].from, "cache");
    EXPECT_EQ(result->externals[0].version, "3.1");
    // The note of the fetch is passed on as a warning of the package.
    EXPECT_EQ(result->warnings, std::vector<std::string>{"a note"});
    // The second zip drops the library even though it came from outside the addon's folder.
    EXPECT_EQ(zip_names(result->nolib->path), std::vector<std::string>{"MyAddon/Core.lua"});
}

// An output folder typed with `/` (`--out out/acepkg`) and the zip's name
// joined to it read with one separator, the system's own, in the result
// that is printed and written into the reports.
TEST_F(PackageTest, TheZipsPathHasTheSystemsOneSeparator) {
    write("MyAddon.toc", "## Interface: 110005\nCore.lua\n");
    write("Core.lua", "x");
    PackageOptions typed = options();
    // On Windows this joins a root with backslashes to a tail with slashes, which is the mix the
    // result has to even out.
    typed.output_folder = path_from_utf8(utf8_of_path(root_.path()) + "/out/acepkg");
    auto result = package(typed);
    ASSERT_TRUE(result.has_value()) << result.error();
    // The separator is a wide character on Windows, hence the cast before it goes into a narrow
    // string.
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    EXPECT_EQ(result->zip.path,
              preferred_utf8_of_path(root_.path()) + sep + "out" + sep + "acepkg" + sep + "MyAddon-1.2.0.zip");
    // Checked just where the separator is a backslash, since elsewhere `/` is the right one.
    if (sep == "\\") {
        EXPECT_EQ(result->zip.path.find('/'), std::string::npos) << result->zip.path;
    }
}

// SKV runs the `skv_tests` folder beside each .toc as tests, the top
// folder's and each addon's of a folder of several, wherever .pkgmeta's
// move-folders puts the addon; none ships. A folder of that name beside no
// .toc is the addon's own.
TEST_F(PackageTest, LeavesOutTheTestsBesideEveryToc) {
    // This folder holds the addon one level down, unlike the fixture's addon(), so the test calls
    // package_addon directly.
    const fs::path repo = root_ / "MyRepo";
    test::write_file(repo / "MyAddon" / "MyAddon.toc", "## Interface: 110005\nCore.lua\n");
    test::write_file(repo / "MyAddon" / "Core.lua", "x");
    test::write_file(repo / "MyAddon" / "skv_tests" / "t.lua", "x");
    // Data has no .toc, so this folder is ordinary addon content and has to ship.
    test::write_file(repo / "MyAddon" / "Data" / "skv_tests" / "kept.lua", "x");
    // The top folder has no .toc here either, yet its tests are left out: the top level counts in
    // any case.
    test::write_file(repo / "skv_tests" / "top.lua", "x");
    // One list serves both cases because left_out uses paths in the source folder, which
    // move-folders doesn't change.
    const std::vector<TextPair> left_out = {{"MyAddon/skv_tests/t.lua", "SKV's tests: the game never loads them"},
                                            {"skv_tests/top.lua", "SKV's tests: the game never loads them"}};
    struct Case {
        std::string pkgmeta;
        std::vector<std::string> zip;
    };
    const std::vector<Case> cases = {
        {"", {"MyRepo/MyAddon/Core.lua", "MyRepo/MyAddon/Data/skv_tests/kept.lua", "MyRepo/MyAddon/MyAddon.toc"}},
        {"move-folders:\n  MyRepo/MyAddon: MyAddon\n",
         {"MyAddon/Core.lua", "MyAddon/Data/skv_tests/kept.lua", "MyAddon/MyAddon.toc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pkgmeta);
        // Removing a file that isn't there is no error, so the first case passes through here too.
        fs::remove(repo / ".pkgmeta");
        if (!c.pkgmeta.empty()) test::write_file(repo / ".pkgmeta", c.pkgmeta);
        auto result = package_addon(repo, "MyRepo", options());
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(zip_names(result->zip.path), c.zip);
        EXPECT_EQ(result->left_out, left_out);
    }
}

// Every name that a hostile or careless addon folder can give: values of
// .pkgmeta that would lead out of the zip's folder or the addon's are refused
// naming their line, links that lead out of the addon are left out with a
// warning, and names the zip can't hold the same everywhere are left out.
TEST_F(PackageTest, NamesThatLeadOutOfTheAddonAreRefusedOrLeftOut) {
    // A case with an error expects a refusal and ignores the lists after it. With an empty error,
    // packaging must succeed and the zip, warnings and left_out are compared in full, so an empty
    // list means none. `make` adds what plain text files can't express, such as links.
    struct Case {
        std::string name;
        std::string pkgmeta;
        std::function<void(const fs::path& addon, const fs::path& outside)> make = nullptr;
        std::string error;
        std::vector<std::string> zip;
        std::vector<std::string> warnings;
        std::vector<TextPair> left_out;
    };
    // The four bad package-as values share this ending; only the line number and the quoted value
    // differ.
    const std::string refuse_name =
        "isn't a folder name, so the zip's files would land outside their folder: it can't be absolute, or hold "
        "`/`, `\\`, `:`, `.` or `..`";
    const std::vector<Case> cases = {
        {"package-as climbs", "# release\npackage-as: ../../../../../../outside\n", nullptr,
         ".pkgmeta: line 2: package-as `../../../../../../outside` " + refuse_name},
        {"package-as absolute", "package-as: /tmp/outside\n", nullptr,
         ".pkgmeta: line 1: package-as `/tmp/outside` " + refuse_name},
        {"package-as a drive", "package-as: 'C:\\evil'\n", nullptr, ".pkgmeta: line 1: package-as `C:\\evil` " + refuse_name},
        {"package-as the folder itself", "package-as: .\n", nullptr, ".pkgmeta: line 1: package-as `.` " + refuse_name},
        {"external climbs", "externals:\n  ../outside: https://example.com/x\n", nullptr,
         ".pkgmeta: line 2: the external `../outside` would be packaged outside the addon's folder: its path can't "
         "be empty or absolute, or hold `\\`, `:` or `..`"},
        {"move-folders climbs", "move-folders:\n  MyAddon/Libs: Libs\n  MyAddon: ../../escape\n", nullptr,
         ".pkgmeta: line 3: move-folders moves MyAddon to `../../escape`, outside the zip's folders: a destination "
         "can't be empty or absolute, or hold `\\`, `:`, `.` or `..`"},
        {"manual-changelog climbs", "manual-changelog:\n  filename: ../secret.txt\n", nullptr,
         ".pkgmeta: line 2: manual-changelog names `../secret.txt`, outside the addon's folder: the file can't be "
         "absolute, or hold `\\`, `:` or `..`"},
#ifndef _WIN32
        // Wine makes no links; the Windows build skips the link cases, as its addon scan's tests do.
        {"links out of the addon", "manual-changelog: Changes.txt\n",
         [](const fs::path& addon, const fs::path& outside) {
             // All three links lead to the sibling folder `outside`. The folder link is reported
             // once under its own name, not once for each file behind it. Changes.txt gives two
             // warnings because it is met twice, as a file to pack and as the changelog to read.
             fs::create_symlink(outside / "secret.txt", addon / "passwd.lua");
             fs::create_directory_symlink(outside, addon / "ssl");
             fs::create_symlink(outside / "secret.txt", addon / "Changes.txt");
         },
         "",
         {"MyAddon/Core.lua"},
         {"Changes.txt is a link that leads outside its folder, so SKV left it out of the zip",
          "passwd.lua is a link that leads outside its folder, so SKV left it out of the zip",
          "ssl is a link that leads outside its folder, so SKV left it out of the zip",
          "manual-changelog names Changes.txt, a link that leads outside the addon's folder, so SKV didn't read it"}},
        {"links inside the addon", "",
         [](const fs::path& addon, const fs::path&) {
             // Links whose target stays inside the addon are followed and packed under the link's
             // name, so A.lua appears below both Modules and Parts.
             fs::create_symlink(addon / "Core.lua", addon / "Alias.lua");
             fs::create_directories(addon / "Modules");
             test::write_file(addon / "Modules/A.lua", "a");
             fs::create_directory_symlink(addon / "Modules", addon / "Parts");
         },
         "",
         {"MyAddon/Alias.lua", "MyAddon/Core.lua", "MyAddon/Modules/A.lua", "MyAddon/Parts/A.lua"}},
        {"a backslash or colon in a name", "",
         [](const fs::path& addon, const fs::path&) {
             // Outside Windows, `\` and `:` are ordinary characters, so this is one file directly
             // in the addon's folder. Unpacked on Windows, the same name would climb two folders
             // up.
             test::write_file(addon / "a\\..\\..\\evil.lua", "x");
             test::write_file(addon / "C:x.lua", "x");
         },
         "",
         {"MyAddon/Core.lua"},
         {},
         {{"C:x.lua", "Windows and the game read `\\` and `:` in a name as a folder or a drive, so a zip can't "
                      "hold it"},
          {"a\\..\\..\\evil.lua", "Windows and the game read `\\` and `:` in a name as a folder or a drive, so a "
                                    "zip can't hold it"}}},
#endif
        {"a file past the size SKV reads", "",
         [](const fs::path& addon, const fs::path&) {
             test::write_file(addon / "big.blp", "");
             // One byte over the limit is the smallest size that must fail. Resizing sets the
             // length without writing 256 MB from the test. The whole package fails, because a zip
             // without the file would be an incomplete addon.
             fs::resize_file(addon / "big.blp", kMaxAddonFileBytes + 1);
         },
         "SKV couldn't read big.blp: it's larger than 256 MB, the most SKV reads of one addon file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This deletes the root itself along with the last case's output, links and secret.
        // Creating `outside` next brings the root back as its parent.
        fs::remove_all(root_.path());
        fs::create_directories(root_ / "outside");
        test::write_file(root_ / "outside/secret.txt", "root:x:0:0");
        write("Core.lua", "x");
        if (!c.pkgmeta.empty()) write(".pkgmeta", c.pkgmeta);
        // Runs last, when the addon's folder exists, and before packaging.
        if (c.make) c.make(addon(), root_ / "outside");
        auto result = package(options());
        if (!c.error.empty()) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), c.error);
            // A refusal has to come before anything is written, so not even the output folder may
            // exist.
            EXPECT_FALSE(fs::exists(out()));
            continue;
        }
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(zip_names(result->zip.path), c.zip);
        EXPECT_EQ(result->warnings, c.warnings);
        EXPECT_EQ(result->left_out, c.left_out);
        // No case yields a changelog. For the linked Changes.txt this proves that the text of
        // secret.txt didn't reach the result.
        EXPECT_EQ(result->changelog, "");
    }
}

// A .pkgmeta that names one external many times packages it once.
TEST_F(PackageTest, AnExternalNamedAgainIsPackagedOnce) {
    write("Core.lua", "x");
    std::string pkgmeta = "externals:\n";
    // The key is the same in each round, so the parsed file offers 3000 entries for one path.
    for (int i = 0; i < 3000; ++i) pkgmeta += "  Libs/Lib: https://example.com/lib\n";
    write(".pkgmeta", pkgmeta);
    test::TempDir cache;
    test::write_file(cache / "Lib.lua", "lib");
    FetchedExternal fetched;
    fetched.path = "Libs/Lib";
    fetched.url = "https://example.com/lib";
    fetched.version = "1";
    fetched.source = "fetched";
    fetched.files = cache.path();
    PackageOptions o = options();
    // The fetched list repeats as well, so merging the entries of .pkgmeta alone wouldn't be
    // enough. A second copy would show in zip_names(), which keeps duplicates.
    o.fetched_externals = std::vector<FetchedExternal>(3000, fetched);
    auto result = package(o);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(zip_names(result->zip.path), (std::vector<std::string>{"MyAddon/Core.lua", "MyAddon/Libs/Lib/Lib.lua"}));
    EXPECT_EQ(result->externals.size(), 1u);
}

// Walks through the changelog's sources with one options object that is changed between runs, so
// the order of the steps matters.
TEST_F(PackageTest, ChangelogSourcesAndTocsWithoutInterface) {
    write("MyAddon.toc", "## Title: X\n");
    PackageOptions o = options();
    // Text of nothing but white space counts as no changelog.
    o.changelog = "  \n ";
    auto none = package(o);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->changelog_source, "none");
    // A .toc without the header is still listed, with this placeholder in place of a value.
    EXPECT_EQ(none->tocs, (std::vector<TextPair>{{"MyAddon/MyAddon.toc", "(no ## Interface)"}}));
    o.changelog = " Fixed things \n";
    EXPECT_EQ(package(o)->changelog, "Fixed things");
    // The typed text is still set in the options, so the next run shows that the file named in
    // .pkgmeta takes precedence over it.
    write(".pkgmeta", "manual-changelog:\n  filename: CHANGES.md\n  markup-type: markdown\n");
    write("CHANGES.md", "# 1.2\r\n- a\r\n");
    auto manual = package(o);
    ASSERT_TRUE(manual.has_value());
    // Line ends become `\n`, but the final one stays: the typed text above was trimmed, the file's
    // text isn't.
    EXPECT_EQ(manual->changelog, "# 1.2\n- a\n");
    // The source names the file, with its markup type in brackets.
    EXPECT_EQ(manual->changelog_source, "CHANGES.md (markdown)");
}

TEST(PackageNameTest, FiltersZipNameCharacters) {
    EXPECT_EQ(filter_package_name_chars("My Addon"), "My_Addon");
    EXPECT_EQ(filter_package_name_chars("1.2/beta"), "1.2_beta");
    // `é` is two bytes in UTF-8 but gives one `_`, so the filter replaces whole characters and not
    // bytes. `!` is kept.
    EXPECT_EQ(filter_package_name_chars("é!"), "_!");
}

}  // namespace
}  // namespace skv
