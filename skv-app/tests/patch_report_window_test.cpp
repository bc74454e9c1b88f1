// The patch report window's filter and counts, and its run on a worker that
// ends in the report, an error, or the stopped sentence.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "skv/app/patch_report/patch_report_window.h"
#include "test_support.h"

namespace skv {
namespace {

// Leaves the last two members of the change empty, since these tests look at kind, name and type.
ApiChange change(ApiKind kind, std::string name, ApiChangeType type) { return {kind, std::move(name), std::move(type), {}, {}}; }

TEST(PatchReportWindow, FilterIsCaseBlindAndFindsARenameByItsOldName) {
    const ApiChange renamed = change(ApiKind::Function, "C_Bank.GetItems", ApiChangeType::renamed("GetBankItems"));
    const ApiChange added = change(ApiKind::Event, "BANK_OPENED", ApiChangeType::added());
    struct Case {
        std::string filter;
        bool renamed_matches;
        bool added_matches;
    };
    // "getbank" occurs in the old name GetBankItems but not in C_Bank.GetItems, so that match can
    // come only from the old name. "bank_" fits BANK_OPENED in spite of its case and neither name
    // of the renamed function. An empty filter lets everything through.
    const Case cases[] = {{"", true, true}, {"getbank", true, false}, {"bank_", false, true}, {"nothing", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(change_matches_filter(renamed, c.filter), c.renamed_matches) << c.filter;
        EXPECT_EQ(change_matches_filter(added, c.filter), c.added_matches) << c.filter;
    }
}

TEST(PatchReportWindow, KindCountsNameOnlyKindsWithChangesInOrder) {
    PatchReport report;
    EXPECT_TRUE(kind_counts_text(report).empty());
    // The enum comes first on purpose: the result still names functions first, so the order
    // follows the kinds and not the list. Added and removed changes count together, giving 2
    // functions, and the plural is used even for 1.
    report.changes = {change(ApiKind::Enum, "A", ApiChangeType::added()),
                      change(ApiKind::Function, "B", ApiChangeType::removed()),
                      change(ApiKind::Function, "C", ApiChangeType::added())};
    EXPECT_EQ(kind_counts_text(report), (std::vector<std::string>{"2 functions", "1 enums"}));
}

TEST(PatchReportWindow, ARunWithoutAnInstallEndsInItsErrorNotInTheReadingState) {
    test::TempDir dir;
    PatchReportPanel panel;
    panel.start_run((dir / "no_install").string(), std::nullopt);
    // The run works on another thread, so the panel is polled until it stops running. At most 500
    // rounds of 10 ms keep a stuck run from holding the test for much longer than five seconds.
    for (int i = 0; i < 500 && panel.running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        panel.poll();
    }
    ASSERT_FALSE(panel.running());
    // `result` is an optional around a variant: empty means no outcome yet, and a string inside
    // means the run failed. Checking it first makes the dereference below valid.
    ASSERT_TRUE(panel.state().result.has_value());
    const auto* error = std::get_if<std::string>(&*panel.state().result);
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->empty());
}

TEST(PatchReportWindow, ExportMakesTheExportsFolderAndShowsTheFile) {
    test::TempDir dir;
    PatchReportPanel panel;
    // Without a result the export must neither call back nor set `saved`; the callback fails the
    // test if it is reached.
    panel.export_report(dir / "data", false, [](const std::filesystem::path&) { FAIL() << "nothing to export"; });
    EXPECT_FALSE(panel.state().saved.has_value());

    PatchReport report;
    report.from = {"retail", "Retail", "11.0.5.1"};
    report.to = {"ptr", "PTR", "11.0.7.2"};
    // Putting a report straight into the state stands in for a finished run, so no install is
    // needed.
    panel.state().result = report;
    std::vector<std::filesystem::path> shown;
    panel.export_report(dir / "data", true, [&](const std::filesystem::path& path) { shown.push_back(path); });
    ASSERT_EQ(shown.size(), 1u);
    // The test creates neither `data` nor `exports`, so the export has to make both before it
    // writes.
    EXPECT_EQ(shown[0].parent_path(), dir / "data" / "exports");
    // The two client ids are part of the file name, and only this prefix is fixed here.
    EXPECT_TRUE(shown[0].filename().string().starts_with("patch-report-retail-ptr-")) << shown[0];
    EXPECT_EQ(shown[0].extension(), ".json");
    EXPECT_TRUE(std::filesystem::exists(shown[0]));
    ASSERT_TRUE(panel.state().saved.has_value());
    // The path kept in the state must be the one handed to the callback.
    EXPECT_EQ(std::get<std::filesystem::path>(*panel.state().saved), shown[0]);
}

}  // namespace
}  // namespace skv
