// The floating windows' show conditions and what the frame does with their
// answers.

#include "frame_loop/frame_windows.h"

#include <gtest/gtest.h>

#include "panel/window_state.h"
#include "headless_gui.h"
#include "frame_loop/frame_loop.h"
#include "skv/app/model/app.h"
#include "panel/panel_registry.h"
#include "skv/app/devlog/crash_state.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// The dialog needs a crash on record and neither form of pending problem report: a screenshot
// still awaited, or the report window open. Each blocker is set and cleared alone, so that one
// can't hide a missing check for the other. The last expectation shows that waiting doesn't use up
// the crash.
TEST(FrameWindows, CrashDialogWaitsWhileTheProblemReportIsOpenOrWaiting) {
    App app;
    EXPECT_FALSE(crash_dialog_shows(app));
    app.found_at_start.last_crash = "crash/20250101-120000.txt";
    EXPECT_TRUE(crash_dialog_shows(app));
    app.problem_report.screenshot_requested_at = std::chrono::steady_clock::now();
    EXPECT_FALSE(crash_dialog_shows(app));
    app.problem_report.screenshot_requested_at.reset();
    app.problem_report.open = true;
    EXPECT_FALSE(crash_dialog_shows(app));
    app.problem_report.open = false;
    EXPECT_TRUE(crash_dialog_shows(app));
}

TEST(FrameWindows, AnyCrashDialogAnswerMarksTheCrashHandled) {
    // Every answer gets its own folder. In a shared one the first answer's mark would already be
    // there, and the later answers would pass without marking anything.
    for (CrashDialogAnswer answer : {CrashDialogAnswer::Dismiss, CrashDialogAnswer::Report, CrashDialogAnswer::AskAgent}) {
        TempDir dir;
        const fs::path crash = dir / "crash" / "20250101-120000.txt";
        write_file(crash, "SKV panicked at 'boom'\n");
        App app;
        WindowState window;
        app.data_dir = dir.path();
        app.found_at_start.last_crash = crash;
        apply_crash_dialog_answer(app, window, answer);
        EXPECT_FALSE(app.found_at_start.last_crash);
        // The mark is read in two ways, once for this very file and once by looking through the
        // folder, and both have to agree.
        EXPECT_FALSE(crash_file_unhandled(crash));
        EXPECT_FALSE(latest_unhandled_crash_file(dir / "crash"));
    }
}

TEST(FrameWindows, CrashThatCannotBeMarkedIsStillForgottenAndSaysWhy) {
    TempDir dir;
    // With a plain file named "crash" nothing can be created below that path, whatever rights the
    // tests run with, so the marking is sure to fail.
    write_file(dir / "crash", "a file where the folder should be");
    App app;
    WindowState window;
    app.data_dir = dir.path();
    app.found_at_start.last_crash = dir / "crash" / "20250101-120000.txt";
    apply_crash_dialog_answer(app, window, CrashDialogAnswer::Dismiss);
    EXPECT_FALSE(app.found_at_start.last_crash);
    // This has to stop the test on a mismatch, because front() on an empty log is undefined.
    ASSERT_EQ(app.dev_log.entries.size(), 1u);
    // Searching from position 0 backwards can match at the start alone, so this is a prefix test
    // that leaves the path and the reason after it open.
    EXPECT_EQ(app.dev_log.entries.front().text.rfind("SKV couldn't mark the crash files in '", 0), 0u);
}

class RecordingShell final : public WindowShell {
public:
    double input_time() const override { return 0; }
    double predicted_frame_interval() const override { return 1.0 / 60.0; }
    // Immediate requests alone are counted; a delayed one would leave the count at 0 and fail the
    // test below.
    void request_repaint() override { ++repaints; }
    void request_repaint_after(double) override {}
    void set_zoom_factor(float) override {}
    void request_close() override {}

    int repaints = 0;
};

TEST(FrameWindows, TheFrameThatOpensTheProblemReportDrawsAgainWithoutInput) {
    test::HeadlessGui gui;
    App app;
    PanelRegistry panels;
    RecordingShell shell;
    test::HeadlessGui::begin_frame();
    // With no screenshot requested the call has nothing to follow and must not ask for a frame, or
    // an idle window would keep redrawing.
    follow_problem_report_screenshot(app, panels, shell);
    EXPECT_EQ(shell.repaints, 0);
    // No window answers with a picture here: after the wait the dialog opens
    // without one, and its window needs the next frame to show.
    app.problem_report.screenshot_requested_at = std::chrono::steady_clock::now() - std::chrono::seconds(5);
    // Dating the request five seconds back lets the wait run out without the test sleeping.
    follow_problem_report_screenshot(app, panels, shell);
    test::HeadlessGui::end_frame();
    EXPECT_TRUE(app.problem_report.open);
    EXPECT_FALSE(app.problem_report.screenshot_requested_at);
    EXPECT_EQ(shell.repaints, 1);
}

}  // namespace
}  // namespace skv
