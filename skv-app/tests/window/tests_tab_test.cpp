// The Tests side tab: its notes, the window's run and Re-run failed on a
// small addon, and its buttons in headless toolkit frames.

#include <gtest/gtest.h>

#include <cfloat>

#include "headless_gui.h"
#include "panel/window_state.h"
#include "side_tabs/tests_tab/tests_tab.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/simulation_actions.h"
#include "skv/app/model/test_run_actions.h"
#include "skv/lua/world/world.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {

// Declared in skv and not in the unnamed namespace below, where it would name a different function
// and fail to link.
std::unique_ptr<Panel> make_tests_tab_panel(App&);

namespace {

using test::HeadlessGui;

// Three tests, the second failing until the world sets DemoFixed; the
// third fails in its AfterEach hook when DemoBreakAfter is set.
void write_demo_addon(const std::filesystem::path& folder) {
    test::write_file(folder / "Demo.toc", "## Interface: 110200\nCore.lua\n");
    test::write_file(folder / "Core.lua", R"(
C_SKV.AfterEach(function() if DemoBreakAfter then error("cleanup broke") end end)
C_SKV.RegisterTest("first", function() end)
C_SKV.RegisterTest("second", function() assert(DemoFixed, "not fixed yet") end)
C_SKV.RegisterTest("third", function() end)
)");
}

std::vector<std::string> names_of(const TestRunState& run) {
    std::vector<std::string> names;
    for (const TestResult& result : run.results) names.push_back(result.name);
    return names;
}

// Callers note the number of entries before an action and pass it here, to get only the lines that
// the action added.
std::vector<std::string> log_lines_from(const App& app, std::size_t from) {
    std::vector<std::string> lines;
    for (std::size_t i = from; i < app.dev_log.entries.size(); ++i) lines.push_back(app.dev_log.entries[i].text);
    return lines;
}

TEST(TestsTab, NotesSayWhereTheResultsCameFrom) {
    TestRunState agent_run;
    agent_run.results = {{"a", {}, true, {}, {}}};
    agent_run.generation = 3;
    agent_run.run_by_agent = true;
    agent_run.filter = "Money";
    TestRunState old_empty;
    // No results and generation 2, one behind the current generation of 3 used below.
    old_empty.generation = 2;
    struct Case {
        std::optional<TestRunState> run;
        std::optional<std::uint64_t> generation;
        std::vector<std::string> notes;
    };
    // A run is called old only when there is a current generation that differs from its own. With
    // generation 3 the empty run gets two notes; with none it gets only the one about missing
    // tests.
    const Case cases[] = {
        {std::nullopt, 3, {"Runs the workspace addon's C_SKV.RegisterTest tests from its skv_tests/*.lua files."}},
        {agent_run, 3, {"Run by Gemini from the Agent panel.", "Only the tests whose name or file contains \"Money\"."}},
        {old_empty,
         3,
         {"From an earlier load: run the tests again to check this one.", "The workspace addon registered no tests."}},
        {old_empty, std::nullopt, {"The workspace addon registered no tests."}},
    };
    for (const Case& c : cases) EXPECT_EQ(tests_tab_notes(c.run, c.generation, "Gemini"), c.notes);
}

TEST(TestsTab, RerunFailedKeepsTheRowsInPlaceAndLogsTheRerun) {
    test::TempDir dir;
    write_demo_addon(dir / "ws" / "Demo");
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Demo").string());

    run_tests_in_app(*app);
    ASSERT_TRUE(app->test_run);
    EXPECT_EQ(names_of(*app->test_run), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(failed_test_names(*app->test_run), std::vector<std::string>{"second"});
    EXPECT_FALSE(app->test_run->run_by_agent);
    // The run remembers which VM load it came from; the notes compare this number to tell old
    // results from current ones.
    EXPECT_EQ(app->test_run->generation, app->world->vm_generation());

    // The chunk answers with a value only on an error. It sets the global in the running VM, and
    // no file of the addon sets it, so "second" can pass only if the rerun uses that same VM.
    ASSERT_FALSE(app->world->run_debug_chunk("DemoFixed = true", "=fix").has_value());
    const std::size_t before = app->dev_log.entries.size();
    rerun_failed_tests(*app);
    EXPECT_EQ(names_of(*app->test_run), (std::vector<std::string>{"first", "second", "third"}));
    // The summary counts all three rows, since the new result of "second" took the place of its
    // old one. The log below counts just the one test that ran again.
    const TestsSummary summary = tests_summary(*app->test_run);
    EXPECT_EQ(summary.passed, "3 passed");
    EXPECT_EQ(summary.failed, "0 failed");
    EXPECT_EQ(log_lines_from(*app, before),
              (std::vector<std::string>{"PASS: second", "C_SKV Addon Test Suite finished: 1 passed, 0 failed."}));

    // Nothing failed: Re-run failed has nothing to run.
    const std::size_t after = app->dev_log.entries.size();
    // With no failed test left, not even a closing line with zero counts is logged.
    rerun_failed_tests(*app);
    EXPECT_EQ(app->dev_log.entries.size(), after);
}

TEST(TestsTab, AFailureInAfterEachSaysSoWithItsTraceback) {
    test::TempDir dir;
    write_demo_addon(dir / "ws" / "Demo");
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Demo").string());
    ASSERT_FALSE(app->world->run_debug_chunk("DemoFixed = true DemoBreakAfter = true", "=fix").has_value());
    run_tests_in_app(*app);
    ASSERT_TRUE(app->test_run);
    ASSERT_EQ(app->test_run->results.size(), 3u);
    // The body of "third" is empty, so its failure can come only from the hook. The prefix of the
    // message tells such a failure from one in the test itself.
    const TestResult& third = app->test_run->results[2];
    EXPECT_FALSE(third.passed);
    ASSERT_TRUE(third.message.value);
    EXPECT_TRUE(third.message.value->starts_with("in AfterEach: ")) << *third.message.value;
    EXPECT_TRUE(third.traceback.has_value());
}

TEST(TestsTab, AnAgentsRunShowsUntilTheTabRunsTheTestsAgain) {
    test::TempDir dir;
    write_demo_addon(dir / "ws" / "Demo");
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Demo").string());
    // The report is made by hand, so no test runs here. It carries the current VM generation,
    // which keeps the note about an earlier load out of the expected list.
    RunReport report;
    report.tests = {{"second", {}, false, NullableText{"no"}, {}}};
    report.vm_generation = app->world->vm_generation();
    record_agent_test_run(*app, report, std::string("sec"));
    EXPECT_EQ(tests_tab_notes(app->test_run, app->world->vm_generation(), "Claude"),
              (std::vector<std::string>{"Run by Claude from the Agent panel.",
                                        "Only the tests whose name or file contains \"sec\"."}));
    // The tab's own run replaces the agent's record along with its filter. It has results and the
    // current generation, so no note is left to show.
    run_tests_in_app(*app);
    EXPECT_EQ(tests_tab_notes(app->test_run, app->world->vm_generation(), "Claude"), std::vector<std::string>{});
}

class TestsTabFrames : public ::testing::Test {
public:
    TestsTabFrames() {
        // The addon has to be on disk before the app is created with its path, and the panel needs
        // the finished app.
        write_demo_addon(dir_ / "ws" / "Demo");
        app_ = new_app_state(dir_ / "data", std::nullopt, (dir_ / "ws" / "Demo").string());
        tab_ = make_tests_tab_panel(*app_);
    }

    // One frame of the tab in a window at the top left, the pointer at `at`.
    void frame(ImVec2 at, bool pressed = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        io.MouseDown[0] = pressed;
        HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({320, 700});
        ImGui::Begin("tests", nullptr, ImGuiWindowFlags_NoDecoration);
        test::ModelContext context(*app_, window_);
        tab_->draw(*context);
        ImGui::End();
        HeadlessGui::end_frame();
        // What the tab asked of the model during the draw takes effect here, after the frame has
        // ended. Its outcome therefore shows in the next frame at the earliest.
        context.apply();
    }

    void click(ImVec2 at) {
        // An ImGui button acts on release, and only if the press began on it, so a click takes a
        // frame for hovering, one for the press and one for the release.
        frame(at);
        frame(at, true);
        frame(at);
    }

    // Members are destroyed from the last to the first: the panel goes before the app it was made
    // for, and the app before its folder.
    test::TempDir dir_;
    HeadlessGui gui_;
    std::unique_ptr<App> app_;
    std::unique_ptr<Panel> tab_;
    WindowState window_;
};

// The Run tests button sits first, 6 points under the window's top padding.
const ImVec2 kRunTests{24.0f, 8.0f + 6.0f + 10.0f};

TEST_F(TestsTabFrames, RunTestsRunsAtOnceOrWhenTheRunningLoadEnds) {
    EXPECT_EQ(tab_->badge(*app_), std::nullopt);
    click(kRunTests);
    ASSERT_TRUE(app_->test_run);
    // The badge counts failures, not tests: of the three only "second" fails.
    EXPECT_EQ(tab_->badge(*app_), "1");

    // Cleared so that a run found later can only come from the second click.
    app_->test_run.reset();
    // The load now advances only through step_load, so it is still unfinished when the button is
    // clicked. The click must then be remembered and not run at once.
    app_->run_mode.loads_stepped_by_caller = true;
    request_reload(*app_, "Manual Hot-Reload (Ctrl+R)");
    click(kRunTests);
    EXPECT_FALSE(app_->test_run);
    // Steps the load until it is done; the limit of 1000 keeps a load that never finishes from
    // hanging the test.
    for (int i = 0; i < 1000 && step_load(*app_, true) != LoadPoll::Done; ++i) {}
    ASSERT_TRUE(app_->test_run);
    EXPECT_EQ(app_->test_run->results.size(), 3u);
}

// A failed test names the file and line it failed at; a click on it opens
// the code view there.
TEST_F(TestsTabFrames, AFailedTestsFileAndLineOpenTheCodeView) {
    click(kRunTests);
    ASSERT_TRUE(app_->test_run);
    // Clicks down the tab in steps of 4 points until one of them opens a file. Stopping at the
    // first hit is what makes exactly one tab the right count.
    for (float y = kRunTests.y + 30; y < 600 && window_.editor.tabs.empty(); y += 4) click({60, y});
    ASSERT_EQ(window_.editor.tabs.size(), 1u);
    EXPECT_EQ(window_.editor.tabs[0].path, dir_ / "ws" / "Demo" / "Core.lua");
    EXPECT_EQ(window_.editor.goto_line, std::optional<std::uint64_t>(4));
}

TEST_F(TestsTabFrames, ReRunFailedIsDisabledWithNothingToRerun) {
    // Before any run the button stands disabled beside Run tests: clicking
    // along the row right of Run tests runs nothing.
    for (float x = 140; x < 300; x += 20) click({x, kRunTests.y});
    // The clicks run from x = 140 to 280 in steps of 20, so the check does not depend on the exact
    // place of the button. A run started by any of them would have filled test_run.
    EXPECT_FALSE(app_->test_run);
}

}  // namespace
}  // namespace skv
