// The patch report window's filter and counts, its run on a worker that
// ends in the report, an error, or the stopped sentence, and the window
// itself over headless frames on a two-client install.

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <thread>

#include "headless_gui.h"
#include "frame_loop/window_panel_list.h"
#include "patch_report_fixture.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "patch_report_window/patch_report_window.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// The last two members stay empty, as the tests that use this look at kind, name and type.
ApiChange change(ApiKind kind, std::string name, ApiChangeType type) { return {kind, std::move(name), std::move(type), {}, {}}; }

// A shower that keeps the files it was asked to show.
struct ShownFiles {
    std::vector<fs::path> files;
    // The returned function holds a pointer to this object, so the object must outlive the panel
    // that gets the function. The tests declare it before the panel for that reason.
    FileShower shower() {
        return [this](const fs::path& file) { files.push_back(file); };
    }
};

// Polls until the run ends, for at most five seconds.
void wait_for_run(PatchReportPanel& panel) {
    // 500 rounds of 10 milliseconds make the five seconds. poll() has to be called from here,
    // since it is what lets the panel notice that its worker has finished.
    for (int i = 0; i < 500 && panel.running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        panel.poll();
    }
    ASSERT_FALSE(panel.running());
}

TEST(PatchReportWindow, FilterIsCaseBlindAndFindsARenameByItsOldName) {
    // The change carries the new name, and the old one sits in its type, so a search has to look
    // in both places.
    const ApiChange renamed = change(ApiKind::Function, "C_Bank.GetItems", ApiChangeType::renamed("GetBankItems"));
    const ApiChange added = change(ApiKind::Event, "BANK_OPENED", ApiChangeType::added());
    struct Case {
        std::string filter;
        bool renamed_matches;
        bool added_matches;
    };
    // "getbank" occurs in the old name GetBankItems but not in C_Bank.GetItems, so it matches
    // through the old name alone. "bank_" matches BANK_OPENED, but in C_Bank.GetItems a dot
    // follows "Bank".
    const Case cases[] = {{"", true, true}, {"getbank", true, false}, {"bank_", false, true}, {"nothing", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(change_matches_filter(renamed, c.filter), c.renamed_matches) << c.filter;
        EXPECT_EQ(change_matches_filter(added, c.filter), c.added_matches) << c.filter;
    }
}

TEST(PatchReportWindow, KindCountsNameOnlyKindsWithChangesInOrder) {
    PatchReport report;
    EXPECT_TRUE(kind_counts_text(report).empty());
    // The enum comes first here and last in the text, so the order is that of the kinds and not of
    // the changes. The noun keeps its plural form for a count of 1.
    report.changes = {change(ApiKind::Enum, "A", ApiChangeType::added()),
                      change(ApiKind::Function, "B", ApiChangeType::removed()),
                      change(ApiKind::Function, "C", ApiChangeType::added())};
    EXPECT_EQ(kind_counts_text(report), (std::vector<std::string>{"2 functions", "1 enums"}));
}

TEST(PatchReportWindow, ARunWithoutAnInstallEndsInItsErrorNotInTheReadingState) {
    test::TempDir dir;
    PatchReportPanel panel;
    panel.start_run((dir / "no_install").string(), std::nullopt);
    wait_for_run(panel);
    ASSERT_TRUE(panel.state().result.has_value());
    // get_if gives null when the result holds a report instead of an error, which the next check
    // turns into a failure.
    const auto* error = std::get_if<std::string>(&*panel.state().result);
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->empty());
}

TEST(PatchReportWindow, AWorkerThatDiesEndsInTheStoppedSentence) {
    // This replaces the function that builds the report. It throws on the first call, so the paths
    // passed to start_run are never looked at.
    PatchReportPanel panel(
        [](std::string_view, std::string_view, std::string_view,
           std::optional<PatchReportAddon>) -> Result<PatchReport, PatchReportError> { throw std::bad_alloc(); });
    panel.start_run("install", std::nullopt);
    wait_for_run(panel);
    ASSERT_TRUE(panel.state().result.has_value());
    // The exception doesn't get out of the panel. It ends as a result like any other error, with a
    // fixed sentence in place of the exception's own text.
    EXPECT_EQ(std::get<std::string>(*panel.state().result), kPatchReportStopped);
}

TEST(PatchReportWindow, ExportMakesTheExportsFolderAndShowsTheFile) {
    test::TempDir dir;
    ShownFiles shown;
    PatchReportPanel panel(build_patch_report, shown.shower());
    // With no result there is nothing to export, so no file is shown and the saved state stays
    // unset rather than holding an error.
    panel.export_report(dir / "data", false);
    EXPECT_FALSE(panel.state().saved.has_value());
    EXPECT_TRUE(shown.files.empty());

    PatchReport report;
    // The first member goes into the file name below. The longer name and the version don't.
    report.from = {"retail", "Retail", "11.0.5.1"};
    report.to = {"ptr", "PTR", "11.0.7.2"};
    panel.state().result = report;
    // The flag picks the format: true gives a .json file.
    panel.export_report(dir / "data", true);
    ASSERT_EQ(shown.files.size(), 1u);
    EXPECT_EQ(shown.files[0].parent_path(), dir / "data" / "exports");
    // The rest of the name is left open, so the test fixes the prefix and the extension only.
    EXPECT_TRUE(shown.files[0].filename().string().starts_with("patch-report-retail-ptr-")) << shown.files[0];
    EXPECT_EQ(shown.files[0].extension(), ".json");
    EXPECT_TRUE(fs::exists(shown.files[0]));
    ASSERT_TRUE(panel.state().saved.has_value());
    // std::get throws if the export ended in an error, so this also checks that a path was saved.
    EXPECT_EQ(std::get<fs::path>(*panel.state().saved), shown.files[0]);
}

// The window over an App, drawn a frame at a time as the frame loop draws
// floating panels, with what it asked for applied after each frame.
class PatchReportWindowFrames : public ::testing::Test {
public:
    // Must run before the first frame, which uses both pointers. The app and the panel belong to
    // the test and have to live as long as frames are drawn.
    void open(App& app, PatchReportPanel& panel) {
        app_ = &app;
        panel_ = &panel;
        window_.patch_report_open = true;
    }

    // By default the pointer is where ImGui takes it as absent, so a plain frame hovers and
    // presses nothing.
    void frame(ImVec2 pointer = {-FLT_MAX, -FLT_MAX}, bool pressed = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        io.MouseDown[0] = pressed;
        test::HeadlessGui::begin_frame();
        PanelIntents intents;
        PanelContext context{*app_, window_, nullptr, intents, {{0, 0}, {1280, 900}}};
        panel_->draw(context);
        test::HeadlessGui::end_frame();
        // The intents are applied after the frame has ended, so nothing that the panel reads
        // changes while it draws.
        apply_panel_intents(*app_, window_, intents.take());
    }

    // Moves onto the control, presses and lets go; false when there is none.
    bool press(std::string_view label) {
        // Draws once first, so the control is looked up as the current state shows it and not as
        // an earlier frame left it.
        frame();
        const ShownControl* control = panel_->shown().find_control(label);
        if (control == nullptr) return false;
        // The middle is worked out before the next frames are drawn, since those may replace the
        // list that the control belongs to.
        const ImVec2 at{(control->rect.min.x + control->rect.max.x) / 2, (control->rect.min.y + control->rect.max.y) / 2};
        frame(at);
        frame(at, true);
        frame(at);
        // True says that the control was there and got the click, not that it reacted: a disabled
        // one gives true as well.
        return true;
    }

    // Draws a frame before answering, so a state just changed by the test is visible. A direct
    // panel.shown() afterwards reads the same frame again without drawing.
    const ShownItems& shown() {
        frame();
        return panel_->shown();
    }

    test::HeadlessGui gui_{{1280, 900}};
    App* app_ = nullptr;
    PatchReportPanel* panel_ = nullptr;
    WindowState window_;
};

TEST_F(PatchReportWindowFrames, RunNeedsTwoDifferentClients) {
    // Atomic because the worker raises it while the test reads it from its own thread.
    std::atomic<int> runs = 0;
    App app;
    PatchReportPanel panel([&runs](std::string_view, std::string_view, std::string_view,
                                   std::optional<PatchReportAddon>) -> Result<PatchReport, PatchReportError> {
        ++runs;
        return PatchReport{};
    });
    open(app, panel);
    // Sets both sides to the same client, which is the case the window has to refuse.
    panel.state().to = "retail";
    EXPECT_TRUE(shown().shows("Pick two different clients"));
    ASSERT_NE(panel.shown().find_control("Run"), nullptr);
    EXPECT_FALSE(panel.shown().find_control("Run")->enabled);
    // The click reaches the disabled button, and the two checks below show that it started
    // nothing.
    ASSERT_TRUE(press("Run"));
    EXPECT_FALSE(panel.running());
    EXPECT_FALSE(panel.state().result);

    panel.state().to = "beta";
    EXPECT_FALSE(shown().shows("Pick two different clients"));
    EXPECT_TRUE(panel.shown().find_control("Run")->enabled);
    ASSERT_TRUE(press("Run"));
    wait_for_run(panel);
    // One run in all, so the earlier click on the disabled button left nothing behind that started
    // later.
    EXPECT_EQ(runs, 1);
}

TEST_F(PatchReportWindowFrames, OnTwoInstalledClientsItRunsOnAWorkerFiltersAndExports) {
    testing::TempFolder tmp;
    const fs::path root = testing::build_two_clients(tmp, testing::retail_docs(), testing::ptr_docs());
    tmp.write("ws/Demo/Demo.toc", "## Interface: 110007\n## Title: Demo\nCore.lua\n");
    // Nothing calls this function, so its two uses have to be found in the source text and not by
    // running it. GetOldThing stands on the third line, which is the number expected in the window
    // further down.
    tmp.write("ws/Demo/Core.lua", "local function later()\n  local info = C_Map.GetMapInfo(12)\n"
                                  "  C_Map.GetOldThing(12)\nend\n");
    std::unique_ptr<App> app =
        new_app_state(tmp.path() / "data", std::nullopt, (tmp.path() / "ws" / "Demo").string(), FirstLoad::Skip);
    app->install_path = root.string();

    // The run waits on the test, so the window is seen reading while the
    // worker holds the report back.
    std::atomic<bool> release = false;
    // Starts as true, so it can turn false only if the function below really ran on another
    // thread.
    std::atomic<bool> on_the_window_thread = true;
    const std::thread::id window_thread = std::this_thread::get_id();
    ShownFiles files;
    // Wraps the real report builder, so everything after the wait is the same work as in an
    // ordinary run.
    PatchReportPanel panel(
        [&](std::string_view install, std::string_view from, std::string_view to, std::optional<PatchReportAddon> addon) {
            on_the_window_thread = std::this_thread::get_id() == window_thread;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return build_patch_report(install, from, to, std::move(addon));
        },
        files.shower());
    open(*app, panel);

    ASSERT_TRUE(press("Run"));
    EXPECT_TRUE(panel.running());
    EXPECT_TRUE(shown().shows("Opening each client's game files and reading its API documentation\u2026"));
    // While it reads, the button is found under another label and is disabled, so a second run
    // can't be started from it.
    ASSERT_NE(panel.shown().find_control("Reading both clients\u2026"), nullptr);
    EXPECT_FALSE(panel.shown().find_control("Reading both clients\u2026")->enabled);
    // Has to come before the wait. Otherwise the worker would keep sleeping until the wait gives
    // up.
    release = true;
    wait_for_run(panel);
    EXPECT_FALSE(on_the_window_thread);
    EXPECT_TRUE(shown().shows("6 changes. 3 of them affect Demo."));

    // The uses section lists the rename under an upper-case filter of its
    // old name, and nothing else.
    const std::string rename = "C_Map.GetOldThing \xEE\x81\xAC C_Map.GetNewThing";
    EXPECT_TRUE(shown().shows(rename));
    EXPECT_TRUE(panel.shown().shows("C_Map.GetMapInfo"));
    // The state is changed directly instead of typing into the field. The next call to shown()
    // draws the frame that applies it.
    panel.state().filter = "GETOLDTHING";
    EXPECT_TRUE(shown().shows(rename));
    EXPECT_TRUE(panel.shown().shows("    Core.lua:3"));
    EXPECT_FALSE(panel.shown().shows("C_Map.GetMapInfo"));

    // Makes sure the folder isn't there yet, so that finding the file in it later proves that the
    // export created it.
    ASSERT_FALSE(fs::exists(tmp.path() / "data" / "exports"));
    ASSERT_TRUE(press("Export Markdown"));
    ASSERT_EQ(files.files.size(), 1u);
    EXPECT_EQ(files.files[0].parent_path(), tmp.path() / "data" / "exports");
    EXPECT_EQ(files.files[0].extension(), ".md");
    EXPECT_TRUE(test::read_file(files.files[0]).starts_with("# API changes from Retail 11.0.7.58000 to PTR"));
    // The window names the full path, so the user can find the file even if it isn't shown to
    // them.
    EXPECT_TRUE(shown().shows("Saved " + files.files[0].string()));
}

}  // namespace
}  // namespace skv
