/*
 * Runs the whole patch report against a made-up install with two clients in a temporary folder,
 * from reading their documentation to the written Markdown and JSON. Most tests build the install,
 * change a part of it where needed, call `build_patch_report` and compare the record or the exact
 * error text. The install must be complete before that call, since the report reads it from disk.
 * The last two tests need no install: they check the file name and the colours of a report.
 */
#include "skv/app/patch_report/patch_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "patch_report_fixture.h"
#include "skv/app/patch_report/patch_report_writers.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using namespace skv::testing;

// A change without its uses, so that one comparison covers the kinds, names, details and order of
// the whole list. The uses are then checked by index, which relies on that order.
struct ChangeLine {
    ApiKind kind;
    std::string name;
    ApiChangeType change;
    bool operator==(const ChangeLine&) const = default;
};

TEST(PatchReport, ComparesTwoClientsAndFindsTheAddonsUses) {
    TempFolder tmp;
    const fs::path root = build_two_clients(tmp, retail_docs(), ptr_docs());
    tmp.write("Addon/Core.lua", "local addon = ...\nlocal id = 12\nlocal info = C_Map.GetMapInfo(id)\n"
                                "C_Map.GetOldThing(id)\n");
    // This file calls a changed function too, but the scan must leave the folder out. That is why
    // one file is counted and `Core.lua` is the only file among the uses.
    tmp.write("Addon/skv_tests/Test.lua", "C_Map.GetMapInfo(1)\n");

    auto report = build_patch_report(root.string(), "retail", "ptr", PatchReportAddon{"Addon", tmp.path() / "Addon"});
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_EQ(report->from, (PatchReportClient{"retail", "Retail", "11.0.7.58000"}));
    EXPECT_EQ(report->to, (PatchReportClient{"ptr", "PTR", "11.1.0.59000"}));
    EXPECT_EQ(report->addon, "Addon");
    EXPECT_EQ(report->files_scanned, 1u);

    std::vector<ChangeLine> changes;
    for (const ApiChange& change : report->changes) changes.push_back({change.kind, change.name, change.change});
    EXPECT_EQ(changes,
              (std::vector<ChangeLine>{
                  {ApiKind::Function, "C_Map.GetMapInfo",
                   ApiChangeType::changed("(uiMapID: number) -> (info: UiMapDetails?)",
                                          "(uiMapID: number?) -> (info: UiMapDetails?)")},
                  {ApiKind::Function, "C_Map.GetNewThing", ApiChangeType::renamed("C_Map.GetOldThing")},
                  {ApiKind::Function, "C_Map.Gone", ApiChangeType::removed()},
                  {ApiKind::Event, "MAP_EXPLORATION_UPDATED", ApiChangeType::added()},
                  {ApiKind::Enum, "Enum.UIMapType.Continent", ApiChangeType::changed("= 1", "= 2")},
                  {ApiKind::Structure, "UiMapDetails.name", ApiChangeType::changed("cstring", "string")},
              }));
    EXPECT_EQ(report->changes[0].uses, (std::vector<ApiUse>{{"Core.lua", 3}}));
    // The change carries the new name while the addon still calls the old one, so a rename has to
    // be matched by the name it had before.
    EXPECT_EQ(report->changes[1].uses, (std::vector<ApiUse>{{"Core.lua", 4}}));
    EXPECT_TRUE(report->changes[2].uses.empty());
    // The addon never names `UiMapDetails`. It calls `C_Map.GetMapInfo`, which returns that
    // structure, so the changed field is reported through the function and at the line of the
    // call.
    EXPECT_EQ(report->changes[5].through, (std::vector<std::string>{"C_Map.GetMapInfo"}));
    EXPECT_EQ(report->changes[5].uses, (std::vector<ApiUse>{{"Core.lua", 3}}));

    // A documentation file that can't be read is recorded with its client's label and doesn't stop
    // the report. Searching backwards from position 0 can only match at the start, so this tests a
    // prefix and leaves the reader's own wording open.
    ASSERT_EQ(report->failures.size(), 1u);
    EXPECT_EQ(report->failures[0].rfind("PTR: MissingDocumentation.lua: ", 0), 0u) << report->failures[0];

    // The three affected changes are the ones at index 0, 1 and 5, the last of them only through a
    // function.
    const std::string markdown = write_patch_report_markdown(*report);
    EXPECT_EQ(markdown.rfind("# API changes from Retail 11.0.7.58000 to PTR 11.1.0.59000\n\n"
                             "6 changes. 3 of them affect Addon (1 Lua and XML files read).\n\n",
                             0),
              0u)
        << markdown;
    EXPECT_NE(markdown.find("  - Through `C_Map.GetMapInfo`\n  - `Core.lua:3`\n"), std::string::npos) << markdown;
    EXPECT_TRUE(markdown.ends_with("since the client never loads them.\n"));
    EXPECT_NE(write_patch_report_json(*report).find("\"uses\": [\n        {\n          \"file\": \"Core.lua\",\n"
                                                    "          \"line\": 3\n"),
              std::string::npos);
}

TEST(PatchReport, TheSameClientTwiceListsItsProblemsOnBothSides) {
    TempFolder tmp;
    const fs::path root = build_two_clients(tmp, retail_docs(), ptr_docs());
    auto report = build_patch_report(root.string(), "ptr", "ptr", std::nullopt);
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_TRUE(report->changes.empty());
    EXPECT_FALSE(report->addon);
    EXPECT_EQ(report->files_scanned, 0u);
    // Each side is read and reported on its own, so the one unreadable file appears twice with the
    // same text.
    ASSERT_EQ(report->failures.size(), 2u);
    EXPECT_EQ(report->failures[0], report->failures[1]);
    EXPECT_EQ(report->failures[0].rfind("PTR: MissingDocumentation.lua: ", 0), 0u);

    auto without_addon = build_patch_report(root.string(), "retail", "ptr", std::nullopt);
    ASSERT_TRUE(without_addon);
    // `UiMapDetails.name` differs between these clients as well, but `through` stays empty because
    // it is filled only when there is an addon to match.
    for (const ApiChange& change : without_addon->changes) EXPECT_TRUE(change.uses.empty() && change.through.empty());
}

TEST(PatchReport, AClientWithoutAVersionIsUnknown) {
    TempFolder tmp;
    const fs::path root = build_two_clients(tmp, retail_docs(), ptr_docs());
    // The PTR row keeps its build key and product but stops before the
    // Version column.
    const std::string written = skv::testing::read_file(root / ".build.info");
    // Skips the header line and takes the third field. In `us|1|abc|wowt` the second bar is at
    // position 4, so the key starts at 5 and ends before the bar at 8. This depends on the fixture
    // writing the branch, the active flag and the build key first.
    const std::string row = written.substr(written.find('\n') + 1);
    const std::size_t key_start = row.find('|', row.find('|') + 1) + 1;
    const std::string build_key = row.substr(key_start, row.find('|', key_start) - key_start);
    // The real build key is kept so that the client can still be opened and only its version is
    // missing. The row has four fields under five columns. The temporary stream closes with this
    // statement, before the report reads the file.
    std::ofstream(root / ".build.info", std::ios::binary | std::ios::trunc)
        << "Branch!STRING:0|Active!DEC:1|Build Key!HEX:16|Product!STRING:0|Version!STRING:0\n"
        << "us|1|" << build_key << "|wowt\n";

    auto report = build_patch_report(root.string(), "retail", "ptr", std::nullopt);
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_EQ(report->to.version, "unknown");
    EXPECT_EQ(write_patch_report_markdown(*report).rfind("# API changes from Retail 11.0.7.58000 to PTR unknown\n", 0),
              0u);
}

TEST(PatchReport, ReadFailuresNameTheClientAndTheInstall) {
    TempFolder tmp;
    // The PTR client gets one unrelated file and no table of contents for its documentation. The
    // last case needs this, and the others fail before it matters.
    const fs::path root = build_two_clients(tmp, retail_docs(), {{"Other.lua", "x"}});
    const std::string path = root.string();
    const std::string missing = (tmp.path() / "Nowhere").string();
    const std::string install_hint =
        ". Install it from the Battle.net launcher (pick it in World of Warcraft's game version menu), then run the "
        "report again.";
    struct Case {
        std::string install;
        std::string from;
        std::string to;
        std::string message;
    };
    // The failing client is tried on either side, since the message must name that client and not
    // its position. When the whole install is missing both clients fail, and the two messages are
    // joined with a line break even though they are equal.
    const std::vector<Case> cases = {
        {path, "retail", "xptr", "Experimental PTR isn't installed in '" + path + "'" + install_hint},
        {path, "beta", "retail", "Beta isn't installed in '" + path + "'" + install_hint},
        {path, "retail", "moon",
         "No World of Warcraft install found at '" + path +
             "': 'moon' is not a client target SKV knows (retail, ptr, xptr, beta, forever)"},
        {missing, "retail", "ptr",
         "No World of Warcraft install found at '" + missing + "': WoW _retail_ directory not found at '" + missing +
             "'\nNo World of Warcraft install found at '" + missing + "': WoW _retail_ directory not found at '" +
             missing + "'"},
        {path, "retail", "ptr",
         "PTR has no API documentation: 'Interface\\AddOns\\Blizzard_APIDocumentationGenerated\\"
         "Blizzard_APIDocumentationGenerated.toc' is not in the root manifest (unknown or unnamed file)"},
    };
    for (const Case& c : cases) {
        auto report = build_patch_report(c.install, c.from, c.to, std::nullopt);
        // Stops the test here if a report was built, because there would be no error to read on
        // the next line.
        ASSERT_FALSE(report) << c.from << " " << c.to;
        EXPECT_EQ(report.error().text(), c.message);
    }

    // This damages the install that the cases above share, so it has to come after them. Both
    // clients are still found, but the game files no longer open.
    fs::remove_all(root / "Data" / "config");
    auto unopened = build_patch_report(path, "retail", "ptr", std::nullopt);
    ASSERT_FALSE(unopened);
    EXPECT_EQ(unopened.error().text().rfind("PTR's game files couldn't be opened: ", 0), 0u) << unopened.error().text();
}

// The name uses the short targets, not the labels, and takes the extension without its dot. Time 0
// gives the first second of 1970, and 1,700,000,000 gives 14 November 2023 at 22:13:20, both in
// UTC whatever the zone of the machine.
TEST(PatchReport, FileNamesCarryBothClientsAndTheUtcTime) {
    PatchReport report;
    report.from.target = "retail";
    report.to.target = "xptr";
    EXPECT_EQ(patch_report_file_name(report, 0, "md"), "patch-report-retail-xptr-19700101-000000.md");
    EXPECT_EQ(patch_report_file_name(report, 1'700'000'000, "json"), "patch-report-retail-xptr-20231114-221320.json");
}

// Renamed and changed entries share one colour, so colour alone doesn't tell them apart.
TEST(PatchReport, ChangeColours) {
    EXPECT_EQ(change_colour(ApiChangeType::Kind::Added), rgb(0x7DBE7F));
    EXPECT_EQ(change_colour(ApiChangeType::Kind::Removed), rgb(0xE5574F));
    EXPECT_EQ(change_colour(ApiChangeType::Kind::Renamed), rgb(0xE2B04A));
    EXPECT_EQ(change_colour(ApiChangeType::Kind::Changed), rgb(0xE2B04A));
}

}  // namespace
}  // namespace skv
