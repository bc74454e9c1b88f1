/*
 * Mounts small CASC installs written to temporary folders and compares the status, log lines,
 * progress stages and cache files that mount_install leaves. Most tests build a Fixture, take a
 * request from it, adjust one or the other, and mount. The request's callbacks write back into the
 * fixture, so the fixture must outlive each mount. Its catalog builder is a stub, and the problems
 * set on the fixture beforehand decide whether a load counts as complete. The test of the download
 * retry time uses build_game_catalog instead, with its own clock and fetch function. Mounts within
 * one fixture share a cache folder, so their order matters.
 */
#include "skv/casc/install_mount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>

#include "casc_test_support.h"
#include "mini_client.h"
#include "skv/casc/casc_builder.h"
#include "skv/casc/catalog_build.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::bytes_of;
using test::TempDir;

constexpr std::string_view kDocs = "Interface\\AddOns\\Blizzard_APIDocumentationGenerated\\";

// One system with one function. The .toc written beside this file lists it by name, so the two
// names must stay the same.
constexpr std::string_view kDocFile = R"(local Sys =
{
	Name = "Foo",
	Type = "System",
	Namespace = "C_Foo",
	Functions =
	{
		{ Name = "Reset", Type = "Function" },
	},
};
APIDocumentation:AddDocumentationTable(Sys);
)";

// Owns the install on disk and records what the mounts do. The requests it hands out hold its
// address, so it must not be moved, copied from or destroyed while one of them is still to be
// mounted.
struct Fixture {
    TempDir tmp;
    fs::path root;
    // Counts the catalog builds over all mounts of the fixture. It stays at 1 when a second mount
    // is served from the cache, and at 0 when no mount gets as far as the tables.
    int builds = 0;
    std::vector<std::string> stages;
    // Copied into the catalog at each build, so a test sets them before it mounts. A non-empty
    // list makes the load incomplete, which keeps it out of the cache.
    std::vector<std::string> problems;
    // Paths the stub reports as downloaded definitions. Nothing is fetched for them; they only
    // lead to the "Downloaded ..." log line.
    std::vector<std::string> downloads;

    // Without the docs the install still opens, but its API documentation can't be read. The
    // options reach the builder unchanged, which is how a test picks another product.
    explicit Fixture(bool with_docs = true, CascBuildOptions options = {}) {
        std::map<std::string, Bytes> files;
        if (with_docs) {
            files[std::string(kDocs) + "Blizzard_APIDocumentationGenerated.toc"] = bytes_of("FooDocumentation.lua\n");
            files[std::string(kDocs) + "FooDocumentation.lua"] = bytes_of(kDocFile);
        }
        // Present in either case, so an install without docs still holds a file. With the docs it
        // makes three, the "3 enUS files" of the expected log.
        files["Interface\\FrameXML\\Other.lua"] = bytes_of("x");
        auto built = build_casc_install(tmp.path() / "wow", casc_files_from_map(files), options);
        // EXPECT doesn't end the constructor: a failed build is reported with its text, and the
        // test runs on to its own checks.
        EXPECT_TRUE(built) << built.error().text();
        root = tmp.path() / "wow";
    }

    // Each call gives a fresh request over the same install and cache folder, so a second mount
    // finds what the first one saved. Callers may change any field before mounting.
    MountRequest request(std::string key = "retail") {
        MountRequest request;
        request.install_path = root.string();
        request.definitions_folder = tmp.path() / "data" / "dbd";
        request.game_cache_folder = tmp.path() / "data" / "game_cache";
        request.client_key = std::move(key);
        request.progress = [this](std::string_view stage) { stages.emplace_back(stage); };
        // Stands in for the table reader. Its one atlas and two encrypted sections are the numbers
        // the log lines are checked for: "Read 1 atlases, 0 items, ..." and "(2 encrypted hotfix
        // sections skipped)".
        request.build_catalog = [this](const CascStorage&, DefinitionSource& definitions) {
            ++builds;
            for (const auto& path : downloads) definitions.downloaded.push_back(path);
            Db2GameCatalog catalog;
            catalog.atlases["ui-frame"] = AtlasInfo{};
            catalog.encrypted_sections = 2;
            catalog.problems = problems;
            return catalog;
        };
        return request;
    }
};

// Drops the categories, so whole logs can be compared as plain strings. Tests that care about a
// category read it from the MountLogLine itself.
std::vector<std::string> texts(const std::vector<MountLogLine>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(line.text);
    return out;
}

// Durations vary; compare the lines with every "N.NNs" made fixed.
std::vector<std::string> without_times(std::vector<std::string> lines) {
    // Needs exactly two decimals and an "s" after them: "0.03s" becomes "T", while the version
    // 11.0.0.60000 and a size such as "1.2 MB" stay as they are.
    static const std::regex seconds("[0-9]+\\.[0-9]{2}s");
    for (auto& line : lines) line = std::regex_replace(line, seconds, "T");
    return lines;
}

TEST(InstallMount, FirstMountReadsTheStorageAndCachesTheSecondReadsTheCache) {
    Fixture fx;
    MountedInstall first = mount_install(fx.request());
    EXPECT_EQ(first.status, "Retail 11.0.0.60000 \u2022 CASC open");
    EXPECT_EQ(first.version, "11.0.0.60000");
    EXPECT_EQ(first.client_folder, fx.root / "_retail_");
    ASSERT_TRUE(first.storage);
    ASSERT_TRUE(first.api_docs);
    EXPECT_EQ(first.api_docs->files_read, 1u);
    ASSERT_TRUE(first.catalog);
    ASSERT_TRUE(first.cache_target);
    // The client key is the last folder of the cache path, which keeps the caches of different
    // clients apart.
    EXPECT_EQ(first.cache_target->folder, fx.tmp.path() / "data" / "game_cache" / "retail");
    EXPECT_EQ(without_times(texts(first.log)),
              (std::vector<std::string>{
                  "Opened CASC storage for WOW-60000patch11.0.0_Retail (11.0.0.60000) in T: 3 enUS files, 3 with "
                  "known paths.",
                  "The Blizzard UI files of 11.0.0.60000 (retail) are read from the install as they're needed: the "
                  "game data cache doesn't have them, as there is no cache yet.",
                  "Reading the API documentation and DB2 tables of 11.0.0.60000 (retail) from the install: the game "
                  "data cache doesn't serve them, as there is no cache yet.",
                  "Read 1 API documentation files in T.",
              }));
    // The catalog has a log of its own, apart from first.log. Its second line holds a file size
    // that can vary, so that line is matched by a pattern where the first is compared whole.
    const auto catalog_lines = without_times(texts(first.catalog_log));
    ASSERT_EQ(catalog_lines.size(), 2u);
    EXPECT_EQ(catalog_lines[0],
              "Read 1 atlases, 0 items, 0 spell names, and 0 encounters from DB2 in T (2 encrypted hotfix sections "
              "skipped).");
    EXPECT_TRUE(std::regex_match(catalog_lines[1],
                                 std::regex("Saved the API documentation and DB2 catalog of 11\\.0\\.0\\.60000 "
                                            "\\(retail\\) to the game data cache \\([0-9]+\\.[0-9] MB\\) in T; the "
                                            "next mount of this build reads them from there\\.")))
        << catalog_lines[1];
    // The order is part of the check: the cache is tried before anything is read from the install,
    // and saved only once both the documentation and the tables are in.
    EXPECT_EQ(fx.stages, (std::vector<std::string>{"opening CASC storage", "reading the game data cache",
                                                   "reading the API documentation", "reading DB2 tables",
                                                   "saving the game data cache"}));

    // Stages pile up over mounts, so the list is emptied to show the second mount alone. The build
    // count is left as it is: still 1 after two mounts means the second one built nothing.
    fx.stages.clear();
    MountedInstall second = mount_install(fx.request());
    EXPECT_EQ(fx.builds, 1);
    EXPECT_EQ(second.status, first.status);
    ASSERT_TRUE(second.api_docs && second.catalog);
    EXPECT_EQ(*second.api_docs, *first.api_docs);
    EXPECT_EQ(second.catalog->atlases.size(), 1u);
    const auto second_log = without_times(texts(second.log));
    ASSERT_EQ(second_log.size(), 3u);
    EXPECT_EQ(second_log[2],
              "Loaded the API documentation and DB2 catalog of 11.0.0.60000 (retail) from the game data cache in T "
              "(0 cached files).");
    EXPECT_EQ(texts(second.catalog_log),
              (std::vector<std::string>{"Read 1 atlases, 0 items, 0 spell names, and 0 encounters from the game data "
                                        "cache (2 encrypted hotfix sections skipped)."}));
    // A mount served from the cache ends its stages there: no reading of documentation or tables,
    // and no saving.
    EXPECT_EQ(fx.stages, (std::vector<std::string>{"opening CASC storage", "reading the game data cache"}));
}

// An install without the tables (one built from the public UI source has
// none) is one notice naming them, where any other problem is an error.
TEST(InstallMount, TablesTheInstallLacksAreOneNoticeNamingThem) {
    // Begins with the quote that closes the file name, so each problem below reads "section:
    // 'path' is not in the root manifest ...".
    const std::string missing = "' is not in the root manifest (unknown or unnamed file)";
    const std::string other = "spells: Invalid DB2 file: truncated header";
    Fixture fx;
    // Four problems become two lines. The three about missing tables merge into one notice, where
    // ItemSparse, lacking for two sections, is named once and loses its folder and extension. The
    // truncated header keeps an error line of its own.
    fx.problems = {"items: 'DBFilesClient\\ItemSparse.db2" + missing, other,
                   "item kinds: 'DBFilesClient\\ItemSparse.db2" + missing,
                   "classes: 'DBFilesClient\\ChrClasses.db2" + missing};
    MountedInstall mounted = mount_install(fx.request());
    std::vector<std::pair<DevLogCategory::Kind, std::string>> problems;
    for (const MountLogLine& line : mounted.catalog_log) {
        // Keeps just the lines about problems; the "Read ..." summary and the line about caching
        // start otherwise.
        if (line.text.starts_with("DB2 ") || line.text.starts_with("The install has")) {
            problems.emplace_back(line.category.kind(), line.text);
        }
    }
    EXPECT_EQ(problems, (std::vector<std::pair<DevLogCategory::Kind, std::string>>{
                            {DevLogCategory::Kind::LuaError, "DB2 " + other},
                            {DevLogCategory::Kind::Engine,
                             "The install has no DB2 tables ItemSparse, ChrClasses: the game data "
                             "SKV reads from them stays empty."}}));
}

TEST(InstallMount, AnIncompleteLoadIsNotCached) {
    {
        // Each block has its own fixture, so the second starts with an empty cache folder and its
        // missing mount.bin says something about its own mount.
        Fixture fx;
        fx.problems = {"items: Invalid DB2 file: truncated header"};
        fx.downloads = {"definitions/Map.dbd", "definitions/UiMap.dbd"};
        MountedInstall mounted = mount_install(fx.request());
        const auto lines = without_times(texts(mounted.catalog_log));
        // The four lines are the downloads, the summary of what was read, the one problem, and the
        // reason nothing was cached.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "Downloaded definitions/Map.dbd, definitions/UiMap.dbd from WoWDBDefs "
                            "(https://github.com/wowdev/WoWDBDefs, CC BY-SA 4.0) into " +
                                (fx.tmp.path() / "data" / "dbd").string() + ".");
        EXPECT_EQ(lines[2], "DB2 " + fx.problems[0]);
        EXPECT_EQ(mounted.catalog_log[2].category.kind(), DevLogCategory::Kind::LuaError);
        EXPECT_EQ(lines[3], "The API documentation and DB2 catalog of 11.0.0.60000 (retail) aren't cached: they "
                            "didn't load completely, so the next mount reads them again.");
        EXPECT_FALSE(fs::exists(fx.tmp.path() / "data" / "game_cache" / "retail" / "mount.bin"));
        // A problem in the tables leaves the status alone: the storage did open.
        EXPECT_EQ(mounted.status, "Retail 11.0.0.60000 \u2022 CASC open");
    }
    {
        // Here the catalog has no problems and only the documentation is missing. Both are saved
        // as one, so either of them failing keeps both out of the cache.
        Fixture fx(/*with_docs=*/false);
        MountedInstall mounted = mount_install(fx.request());
        EXPECT_FALSE(mounted.api_docs.has_value());
        const auto lines = texts(mounted.log);
        ASSERT_FALSE(lines.empty());
        // rfind with position 0 can match only at the start, so a result of 0 means the line
        // begins with this text. The error after the colon is left open.
        EXPECT_EQ(lines.back().rfind("Could not read Blizzard_APIDocumentationGenerated: ", 0), 0u) << lines.back();
        EXPECT_NE(lines.back().find("; using SKV's built-in signatures."), std::string::npos);
        EXPECT_EQ(texts(mounted.catalog_log).back(),
                  "The API documentation and DB2 catalog of 11.0.0.60000 (retail) aren't cached: they didn't load "
                  "completely, so the next mount reads them again.");
        EXPECT_FALSE(fs::exists(fx.tmp.path() / "data" / "game_cache" / "retail" / "mount.bin"));
    }
}

TEST(InstallMount, AnotherClientsInstallIsReadButNeverCached) {
    CascBuildOptions options;
    // The install's product decides which client it is taken for, whatever key the request
    // carries: this one mounts as PTR although retail is asked for.
    options.product = "wowt";
    Fixture fx(true, options);
    MountedInstall mounted = mount_install(fx.request("retail"));
    const auto lines = texts(mounted.log);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "The install is the ptr client and the workspace targets retail: its data isn't cached.");
    EXPECT_EQ(mounted.status, "PTR 11.0.0.60000 \u2022 CASC open");
    EXPECT_FALSE(mounted.cache_target.has_value());
    EXPECT_TRUE(mounted.catalog);
    // With no cache target the catalog log must not speak of caching at all, neither of a save nor
    // of a load that was too incomplete for one.
    for (const auto& line : texts(mounted.catalog_log)) EXPECT_EQ(line.find("cached"), std::string::npos) << line;
    // Tests the parent folder, not just mount.bin: the mount must not even create the place where
    // caches go.
    EXPECT_FALSE(fs::exists(fx.tmp.path() / "data" / "game_cache"));
}

TEST(InstallMount, ResolutionAndStorageFailures) {
    Fixture fx;
    // The folder holds a client, but not the one asked for. The mount stops before it opens the
    // storage, with a single log line, and still reports the folder where that client would be.
    MountedInstall ptr = mount_install(fx.request("ptr"));
    EXPECT_EQ(ptr.status, "PTR isn't installed");
    ASSERT_EQ(ptr.log.size(), 1u);
    EXPECT_EQ(ptr.log[0].category.kind(), DevLogCategory::Kind::LuaError);
    EXPECT_EQ(ptr.log[0].text.rfind("The PTR client isn't installed in '", 0), 0u) << ptr.log[0].text;
    EXPECT_NE(ptr.log[0].text.find(". Pick another client target in Settings, or install PTR; running without its "
                                   "addons, assets, or API documentation."),
              std::string::npos);
    EXPECT_FALSE(ptr.storage);
    EXPECT_EQ(ptr.client_folder, fx.root / "_ptr_");

    MountRequest nowhere = fx.request();
    nowhere.install_path = (fx.tmp.path() / "nothing-here").string();
    MountedInstall none = mount_install(nowhere);
    EXPECT_EQ(none.status, "No install mounted");
    EXPECT_EQ(texts(none.log), (std::vector<std::string>{"No WoW client found at '" + nowhere.install_path +
                                                         "'; running without Retail addons, assets, or API "
                                                         "documentation."}));

    // A storage whose data files are gone doesn't open.
    fs::remove_all(fx.root / "Data" / "data");
    // The install is still found and its version read, so the status names the version and only
    // the storage is reported as unavailable. This comes last because the deletion spoils the
    // fixture for any further mount.
    MountedInstall broken = mount_install(fx.request());
    EXPECT_EQ(broken.status, "Retail 11.0.0.60000 \u2022 CASC unavailable");
    ASSERT_EQ(broken.log.size(), 1u);
    EXPECT_EQ(broken.log[0].text.rfind("Found WoW 11.0.0.60000 at '" + fx.root.string() +
                                           "', but opening its CASC storage failed: ",
                                       0),
              0u)
        << broken.log[0].text;
    EXPECT_FALSE(broken.storage);
    // Covers all three mounts: none of them got as far as building a catalog.
    EXPECT_EQ(fx.builds, 0);
}

// A folder that is there and mounts nothing carries the reason, for the
// runs that show no dev log; a folder that isn't there (the settings'
// default before an install is picked) is no install, and no fault.
TEST(InstallMount, NamesWhyAFolderThatIsThereMountedNothing) {
    Fixture fx;
    fs::create_directories(fx.tmp.path() / "elsewhere" / "empty");
    // One folder and client key to mount, with the start of the problem expected from them. The
    // label tells the rows apart in a failure message.
    struct Case {
        std::string label;
        std::string path;
        std::string key;
        std::optional<std::string> problem_start;  // none: no problem
    };
    // The two rows for a missing folder show that it counts as no install whichever client is
    // asked for. The same "ptr" key on a folder that holds a retail client is a problem.
    const std::vector<Case> cases = {
        {"mounted", fx.root.string(), "retail", std::nullopt},
        {"missing folder", (fx.tmp.path() / "nothing-here").string(), "retail", std::nullopt},
        {"missing folder, another client", (fx.tmp.path() / "nothing-here").string(), "ptr", std::nullopt},
        {"no client in it", (fx.tmp.path() / "elsewhere" / "empty").string(), "retail",
         "No WoW client found at '" + (fx.tmp.path() / "elsewhere" / "empty").string() + "'"},
        {"client not installed", fx.root.string(), "ptr", std::string("The PTR client isn't installed in '")},
    };
    for (const Case& c : cases) {
        MountRequest request = fx.request(c.key);
        request.install_path = c.path;
        const MountedInstall mounted = mount_install(request);
        EXPECT_EQ(mounted.problem.has_value(), c.problem_start.has_value())
            << c.label << ": " << mounted.problem.value_or("(none)");
        // The check above only reports a mismatch and goes on, so both values are tested here
        // before either is read.
        if (mounted.problem && c.problem_start) {
            EXPECT_EQ(mounted.problem->rfind(*c.problem_start, 0), 0u) << c.label << ": " << *mounted.problem;
        }
    }
    // Storage that doesn't open names the install and the storage's error.
    fs::remove_all(fx.root / "Data" / "data");
    const MountedInstall broken = mount_install(fx.request());
    ASSERT_TRUE(broken.problem);
    EXPECT_EQ(broken.problem->rfind("Found WoW 11.0.0.60000 at '" + fx.root.string() +
                                        "', but opening its CASC storage failed: ",
                                    0),
              0u)
        << *broken.problem;
}

// Needs the whole text to match, so it suits lines without a duration or a size; for those there
// is has_line_starting.
bool has_line(const std::vector<MountLogLine>& lines, std::string_view text) {
    return std::any_of(lines.begin(), lines.end(), [&](const MountLogLine& line) { return line.text == text; });
}

bool has_line_starting(const std::vector<MountLogLine>& lines, std::string_view start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const MountLogLine& line) { return line.text.starts_with(start); });
}

// A mount whose definition downloads fail caches the catalog it could build,
// so the next mounts neither build it nor wait on the network; from the
// downloads' retry time a mount asks again and caches the whole catalog.
TEST(InstallMount, ACatalogBuiltWhileDownloadsFailedIsCachedUntilTheirRetryTime) {
    TempDir tmp;
    const test::MiniClient client = test::mini_client();
    test::MiniClientOptions options;
    // Leaves the table definitions out of the install's folder, so the catalog builder has to ask
    // fetch_definition for them.
    options.definitions = false;
    options.extra_files[std::string(kDocs) + "Blizzard_APIDocumentationGenerated.toc"] = "FooDocumentation.lua\n";
    options.extra_files[std::string(kDocs) + "FooDocumentation.lua"] = std::string(kDocFile);
    auto written = test::write_mini_client(tmp.path(), client, options);
    ASSERT_TRUE(written) << written.error().text();

    // Read by the fetch function at each call, so setting it between mounts is enough to bring the
    // network back.
    bool online = false;
    std::vector<std::string> asked;
    // 2027-01-15 08:00 UTC.
    const std::chrono::system_clock::time_point start{std::chrono::seconds(1'800'000'000)};
    // Every mount uses the same folders, so the cache and the record of failed downloads carry
    // over from one call to the next. Only the time passed in and the online flag change, and the
    // order of the calls below matters.
    const auto mount_at = [&](std::chrono::system_clock::time_point now) {
        MountRequest request;
        request.install_path = written->install.install_root.string();
        request.definitions_folder = written->definitions;
        request.game_cache_folder = tmp.path() / "game_cache";
        request.client_key = "retail";
        request.build_catalog = build_game_catalog;
        request.fetch_definition = [&](std::string_view path) -> Result<std::string, std::string> {
            asked.emplace_back(path);
            const std::string_view prefix = "definitions/";
            // A path without the prefix is refused as if offline, so the cut below can rely on the
            // prefix being there.
            if (!online || !path.starts_with(prefix)) return unexpected(std::string("no network"));
            // Takes off the prefix and the four characters of ".dbd". For "definitions/Map.dbd",
            // 19 characters long, that is substr(12, 19 - 12 - 4), which gives "Map", the table to
            // look up in the client.
            return test::mini_definition(
                client.at(std::string(path.substr(prefix.size(), path.size() - prefix.size() - 4))));
        };
        request.now = now;
        return mount_install(request);
    };
    const fs::path cache = tmp.path() / "game_cache" / "retail" / "mount.bin";
    // Lies one level above mount.bin, beside the client folders and not inside one.
    const fs::path record = tmp.path() / "game_cache" / "failed_definitions.json";

    const MountedInstall first = mount_at(start);
    ASSERT_TRUE(first.catalog);
    EXPECT_EQ(first.catalog->problems.size(), 34u);
    // The retry time is a day after the failed mount: start is 2027-01-15 08:00, so the text says
    // 2027-01-16 08:00.
    EXPECT_EQ(first.catalog->problems.front(),
              "atlases: DB2 definition problem: downloading definitions/UiTextureAtlas.dbd from WoWDBDefs failed: no "
              "network; it is tried again after 2027-01-16 08:00 UTC");
    EXPECT_FALSE(asked.empty());
    EXPECT_TRUE(has_line_starting(first.catalog_log,
                                  "Saved the API documentation and the incomplete DB2 catalog of "
                                  "11.0.0.60000 (retail) to the game data cache ("));
    // The saved line has a size in its middle, so its start and its end are checked apart.
    const std::string until =
        "definition downloads failed, so the next mounts read them from there until "
        "2027-01-16 08:00 UTC, when the catalog is built again.";
    EXPECT_TRUE(std::any_of(first.catalog_log.begin(), first.catalog_log.end(),
                            [&](const MountLogLine& line) { return line.text.ends_with(until); }));
    EXPECT_TRUE(fs::exists(cache));
    EXPECT_TRUE(fs::exists(record));

    // The next mount reads the cached catalog and asks nothing.
    const std::size_t first_asks = asked.size();
    // 23 hours is still inside the day of waiting. The network is down as before, so a single new
    // request would show in the count.
    const MountedInstall second = mount_at(start + std::chrono::hours(23));
    EXPECT_EQ(asked.size(), first_asks);
    EXPECT_TRUE(has_line_starting(second.log,
                                  "Loaded the API documentation and DB2 catalog of 11.0.0.60000 (retail) "
                                  "from the game data cache in "));
    ASSERT_TRUE(second.catalog);
    // The problems are saved with the catalog and logged again, so a mount from the cache still
    // says what is missing and until when.
    EXPECT_EQ(second.catalog->problems, first.catalog->problems);
    EXPECT_TRUE(has_line(second.catalog_log, "DB2 " + first.catalog->problems.front()));
    EXPECT_TRUE(has_line(second.catalog_log,
                         "The DB2 catalog of 11.0.0.60000 (retail) in the game data cache is "
                         "incomplete, as definition downloads failed; the first mount after "
                         "2027-01-16 08:00 UTC builds it again."));

    // From the retry time the catalog is built again, and now whole.
    online = true;
    // Exactly 24 hours counts as reached: the retry time itself already belongs to the rebuild.
    const MountedInstall third = mount_at(start + std::chrono::hours(24));
    EXPECT_GT(asked.size(), first_asks);
    EXPECT_TRUE(has_line(third.log,
                         "Reading the API documentation and DB2 tables of 11.0.0.60000 (retail) from the "
                         "install: the game data cache doesn't serve them, as its DB2 catalog was built "
                         "while definition downloads failed, and their retry time has come."));
    ASSERT_TRUE(third.catalog);
    EXPECT_EQ(third.catalog->problems, std::vector<std::string>{});
    EXPECT_TRUE(has_line_starting(third.catalog_log,
                                  "Saved the API documentation and DB2 catalog of 11.0.0.60000 "
                                  "(retail) to the game data cache ("));
    // Once the downloads have succeeded, no record of failures is left behind.
    EXPECT_FALSE(fs::exists(record));

    const std::size_t third_asks = asked.size();
    // The whole catalog has no retry time to wait for, so this mount is served from the cache,
    // asks for nothing and gets an equal catalog.
    const MountedInstall fourth = mount_at(start + std::chrono::hours(25));
    EXPECT_EQ(asked.size(), third_asks);
    ASSERT_TRUE(fourth.catalog);
    EXPECT_TRUE(*fourth.catalog == *third.catalog);
}


// A catalog whose sections failed only for want of a download is kept
// until the downloads' retry time; with any other problem beside them it
// isn't kept at all.
TEST(InstallMount, ACatalogWithAProblemBesideAFailedDownloadIsNotCached) {
    struct CaseRow {
        bool another_problem;
        bool cached;
    };
    // The rows differ only in the extra problem, which alone turns a cached load into one that
    // isn't. A fixture per row keeps the first row's mount.bin out of the second.
    for (const CaseRow& row : {CaseRow{false, true}, CaseRow{true, false}}) {
        Fixture fx;
        MountRequest request = fx.request();
        request.fetch_definition = [](std::string_view) -> Result<std::string, std::string> {
            return unexpected(std::string("no network"));
        };
        // Replaces the fixture's stub. It goes through fetch_definition_file so that the failure
        // comes from a real attempt by the definition source, and not just from a problem text.
        request.build_catalog = [&](const CascStorage&, DefinitionSource& definitions) {
            Db2GameCatalog catalog;
            auto fetched = fetch_definition_file(definitions, "definitions/UiTextureAtlas.dbd", false);
            EXPECT_FALSE(fetched);
            if (!fetched) catalog.problems.push_back("atlases: " + fetched.error().text());
            if (row.another_problem) {
                // A table the install lacks is only a notice in the log, yet it still counts as a
                // problem here and keeps the catalog out of the cache.
                catalog.problems.push_back(
                    "items: 'DBFilesClient\\ItemSparse.db2' is not in the root manifest (unknown or unnamed file)");
            }
            return catalog;
        };
        MountedInstall mounted = mount_install(request);
        const fs::path cache = fx.tmp.path() / "data" / "game_cache" / "retail" / "mount.bin";
        EXPECT_EQ(fs::exists(cache), row.cached) << row.another_problem;
        // The line must be there exactly when the file isn't, so the log can't disagree with the
        // disk.
        EXPECT_EQ(has_line(mounted.catalog_log,
                           "The API documentation and DB2 catalog of 11.0.0.60000 (retail) aren't cached: they "
                           "didn't load completely, so the next mount reads them again."),
                  !row.cached)
            << row.another_problem;
    }
}

// Without a .build.info, or with one that names no active build, the
// storage can't know which build to open: the problem names that file,
// never the build config entry that was never read.
TEST(InstallMount, AMissingOrEmptyBuildInfoIsNamedAsTheCause) {
    Fixture fx;
    const fs::path build_info = fx.root / ".build.info";
    ASSERT_TRUE(fs::exists(build_info));
    // Columns are split by "|" and Active is the second. The row below has 0 there, so it names no
    // active build although its key and version are filled in.
    const std::string header = "Branch!STRING:0|Active!DEC:1|Build Key!HEX:16|CDN Key!HEX:16|Version!STRING:0\n";
    struct Case {
        std::string label;
        std::optional<std::string> text;  // none: no file
        std::string cause;
    };
    const std::vector<Case> cases = {
        {"no file", std::nullopt,
         "There is no .build.info in '" + (fx.root / "_retail_").string() +
             "' or the folder above it to name the build to open"},
        {"no active row", header + "us|0|00112233445566778899aabbccddeeff|x|11.0.0.60000\n",
         "'" + build_info.string() + "' names no active build with a Build Key"},
    };
    for (const Case& c : cases) {
        // Each case starts without the file. Removing one that is already gone is no error, which
        // the second case relies on.
        fs::remove(build_info);
        // The stream is a temporary, closed at the end of this statement, so the mount reads the
        // finished file.
        if (c.text) std::ofstream(build_info, std::ios::binary) << *c.text;
        const MountedInstall mounted = mount_install(fx.request());
        ASSERT_TRUE(mounted.problem) << c.label;
        // The version is "unknown" in both cases, even where the inactive row lists 11.0.0.60000.
        // The text is compared whole, as the cause is fully known here.
        EXPECT_EQ(*mounted.problem, "Found WoW unknown at '" + fx.root.string() +
                                        "', but opening its CASC storage failed: " + c.cause)
            << c.label;
        EXPECT_FALSE(mounted.storage) << c.label;
    }
}

}  // namespace
}  // namespace skv
