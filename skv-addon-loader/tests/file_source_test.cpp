/*
 * Checks how addon paths are turned into real files by the two sources: CaseInsensitivePaths,
 * which matches names against folder listings on disk, and InstallAddonFileSource, which passes
 * reads to callbacks. A relative path is split into components, cleaned of empty, "." and ".."
 * parts, and joined to its root. The disk source keeps each listing it has read until
 * reset_path_cache, so tests that add files later depend on when they reset. Draining changed
 * paths from a channel is checked at the end.
 */
#include "skv/addon_loader/file_source.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

#include "temp_folder.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

TEST(FileSource, ResolvesEachComponentToItsNameOnDisk) {
    testing::TempFolder temp;
    temp.write("myaddon/libs/foo.lua", "x");
    CaseInsensitivePaths paths;
    // Backslashes separate components as slashes do, and each component is matched in the listing
    // of the folder found before it.
    fs::path resolved = paths.resolve(temp.path(), "MyAddon\\Libs\\Foo.LUA");
    EXPECT_EQ(resolved, temp.path() / "myaddon" / "libs" / "foo.lua");
    EXPECT_TRUE(paths.exists(resolved));
    EXPECT_EQ(paths.read_text(resolved), "x");
    EXPECT_EQ(resolve_case_insensitive_path(paths, temp.path(), "MYADDON/LIBS"), temp.path() / "myaddon" / "libs");
}

TEST(FileSource, ExactNameWinsOverFoldedName) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows' file names ignore case: Foo.lua and foo.lua cannot both exist.";
#endif
    testing::TempFolder temp;
    temp.write("Foo.lua");
    temp.write("foo.lua");
    CaseInsensitivePaths paths;
    EXPECT_EQ(paths.resolve(temp.path(), "Foo.lua"), temp.path() / "Foo.lua");
    EXPECT_EQ(paths.resolve(temp.path(), "foo.lua"), temp.path() / "foo.lua");
    // This spelling matches neither file exactly, and both fold to the same name, so which one is
    // found isn't fixed.
    fs::path either = paths.resolve(temp.path(), "FOO.LUA");
    EXPECT_TRUE(either == temp.path() / "Foo.lua" || either == temp.path() / "foo.lua") << either;
}

TEST(FileSource, FoldsWithTheFullUnicodeLowerCaseMapping) {
    testing::TempFolder temp;
    // Lower-casing letter by letter would turn the last Σ into σ, while the lookup below ends in
    // ς, so the folder would not be found.
    temp.write("ΟΔΟΣ/Ärger.lua");
    CaseInsensitivePaths paths;
    // The final capital sigma folds to the final small sigma on both sides.
    EXPECT_EQ(paths.resolve(temp.path(), "οδος/ärger.LUA"), temp.path() / path_from_utf8("ΟΔΟΣ/Ärger.lua"));
}

TEST(FileSource, SkipsEmptyComponentsAndPassesUnknownOnes) {
    testing::TempFolder temp;
    temp.write("Dir/File.lua");
    CaseInsensitivePaths paths;
    struct Case { const char* relative; fs::path expected; };
    // Once a component isn't found, the rest is passed on as written: under Missing, "dir" stays
    // small although the root has a Dir.
    const Case cases[] = {
        {"/dir//file.lua/", temp.path() / "Dir" / "File.lua"},
        {"", temp.path()},
        {"./dir/./FILE.lua", temp.path() / "Dir" / "File.lua"},
        {"Missing/dir/file.lua", temp.path() / "Missing" / "dir" / "file.lua"},
    };
    for (const Case& c : cases) EXPECT_EQ(paths.resolve(temp.path(), c.relative), c.expected) << c.relative;
}

TEST(FileSource, RelativePathsNeverLeaveTheRoot) {
    testing::TempFolder temp;
    temp.write("Addon/Libs/Lib.lua");
    temp.write("Shared/Secret.lua");
    fs::path root = temp.path() / "Addon";
    CaseInsensitivePaths paths;
    struct Case { const char* relative; fs::path expected; };
    // A ".." takes back a component of the relative path and is dropped when there is none left.
    // "Libs/../../Shared" removes Libs, ignores the second "..", and ends as Shared under the
    // root.
    const Case cases[] = {
        {"..\\Shared\\Secret.lua", root / "Shared" / "Secret.lua"},
        {"../../../../etc/passwd", root / "etc" / "passwd"},
        {"libs/../libs/lib.lua", root / "Libs" / "Lib.lua"},
        {"Libs/../../Shared", root / "Shared"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paths.resolve(root, c.relative), c.expected) << c.relative;
    }
    // Shared/Secret.lua does exist beside the root, so finding nothing here shows the path stayed
    // inside Addon.
    EXPECT_FALSE(paths.exists(paths.resolve(root, "..\\Shared\\Secret.lua")));
}

TEST(FileSource, InstallJoinNormalisesWithoutFoldingCase) {
    struct Case { const char* relative; fs::path expected; };
    // The join works on the text alone, without looking at the disk. The base's own components are
    // never taken back: three ".." still leave Interface/AddOns in front of x.
    const Case cases[] = {
        {"Blizzard_X\\.\\Foo.LUA", "Interface/AddOns/Blizzard_X/Foo.LUA"},
        {"A//B/../C", "Interface/AddOns/A/C"},
        {"../../../x", "Interface/AddOns/x"},
        {"", "Interface/AddOns"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalising_join("Interface/AddOns", c.relative), c.expected) << c.relative;
}

TEST(FileSource, ListingIsKeptUntilReset) {
    testing::TempFolder temp;
    temp.write("Old.lua");
    CaseInsensitivePaths paths;
    EXPECT_EQ(paths.resolve(temp.path(), "old.lua"), temp.path() / "Old.lua");
    // The listing was read by the resolve above, so it doesn't know this file: "new.lua" comes
    // back as written until the reset makes the folder be read again.
    temp.write("New.lua");
    EXPECT_EQ(paths.resolve(temp.path(), "new.lua"), temp.path() / "new.lua");
    EXPECT_EQ(paths.resolve(temp.path(), "New.lua"), temp.path() / "New.lua");
    reset_path_cache(paths);
    EXPECT_EQ(paths.resolve(temp.path(), "new.lua"), temp.path() / "New.lua");
}

TEST(FileSource, ReadTextDropsLeadingMarksAndKeepsBytesThatArentUtf8) {
    testing::TempFolder temp;
    CaseInsensitivePaths paths;
    // Both leading byte order marks go, and the one after the text stays. The next file's bytes
    // aren't valid UTF-8 and come back unchanged, without replacement characters.
    EXPECT_EQ(paths.read_text(temp.write("a.lua", "\xEF\xBB\xBF\xEF\xBB\xBFprint(1)\xEF\xBB\xBF")),
              "print(1)\xEF\xBB\xBF");
    EXPECT_EQ(paths.read_text(temp.write("b.lua", "\xC3\x28")), "\xC3\x28");
    EXPECT_EQ(paths.read_text(temp.path() / "missing.lua"), std::nullopt);
    // A folder exists but has no text, so reading it gives nothing while exists answers true.
    EXPECT_EQ(paths.read_text(temp.path()), std::nullopt);
    EXPECT_TRUE(paths.exists(temp.path()));
    EXPECT_FALSE(paths.exists(temp.path() / "missing.lua"));
}

TEST(FileSource, DescribesItsListings) {
    testing::TempFolder temp;
    temp.write("A.lua");
    CaseInsensitivePaths paths;
    EXPECT_EQ(paths.debug_description(), "CaseInsensitivePaths { listings: {} }");
    (void)paths.resolve(temp.path(), "a.lua");
    EXPECT_EQ(paths.debug_description(), "CaseInsensitivePaths { listings: {\"" + temp.path().string() +
                                             "\": DirListing { exact: {\"A.lua\"}, folded: {\"a.lua\": \"A.lua\"} }} }");
    // Null callbacks will do, since nothing is read through this source here.
    InstallAddonFileSource install(nullptr, nullptr, GameType::Forever, false);
    EXPECT_EQ(install.debug_description(), "InstallAddonFileSource");
    EXPECT_EQ(paths.game_type(), GameType::Mainline);
    EXPECT_FALSE(paths.is_beta_or_ptr());
}

TEST(FileSource, InstallSourceAnswersThroughTheGameFileCache) {
    std::vector<std::string> asked;
    InstallAddonFileSource install(
        [&](std::string_view path) -> std::optional<std::string> {
            asked.emplace_back(path);
            if (path == "Interface/AddOns/A/A.toc") return std::string("## Title: A");
            return std::nullopt;
        },
        [](std::string_view path) { return path == "Interface/AddOns/A/A.toc"; }, GameType::Mainline, true);
    // The install source joins without asking the callbacks, so the small "a.toc" stays. The
    // exists callback compares exactly, which is why that path is reported missing below while
    // A.toc can be read.
    fs::path toc = install.resolve("Interface/AddOns/A", "a.toc");
    EXPECT_EQ(toc, "Interface/AddOns/A/a.toc");
    EXPECT_EQ(install.read_text("Interface/AddOns/A/A.toc"), "## Title: A");
    EXPECT_FALSE(install.exists(toc));
    EXPECT_TRUE(install.is_beta_or_ptr());
    EXPECT_EQ(install.game_type(), GameType::Mainline);
}

TEST(FileSource, ThreadsShareOneInstance) {
    testing::TempFolder temp;
    std::vector<std::pair<std::string, fs::path>> cases;
    for (int i = 0; i < 20; ++i) {
        std::string index = std::to_string(i);
        cases.emplace_back(fmt::format("d{}/file.lua", index), temp.write(fmt::format("D{}/File.lua", index)));
    }
    CaseInsensitivePaths paths;
    std::vector<std::thread> threads;
    // Atomic because all four threads count into it. The files are written before the threads
    // start, so the right answer for a path never changes while they run.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                for (const auto& [relative, expected] : cases) {
                    if (paths.resolve(temp.path(), relative) != expected) ++wrong;
                }
                // Rounds 0, 10, 20, 30 and 40 reset, so listings are thrown away while other
                // threads are resolving through them.
                if (round % 10 == 0) reset_path_cache(paths);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(FileSource, DrainsEachChangedPathOnce) {
    auto [sender, receiver] = make_channel<fs::path>();
    for (const char* path : {"/w/a.lua", "/w/b.lua", "/w/a.lua", "/w/a.lua"}) sender.send(path);
    // Four sends give two paths, in the order they were first seen. The second drain returns empty
    // although the sender is still alive, so draining doesn't wait for more.
    EXPECT_EQ(drain_changed_paths(receiver), (std::vector<fs::path>{"/w/a.lua", "/w/b.lua"}));
    EXPECT_TRUE(drain_changed_paths(receiver).empty());
}

}  // namespace
}  // namespace skv
