// The floating windows' show conditions and what the frame does with their
// answers.

#include "main/frame_windows.h"

#include <gtest/gtest.h>

#include "skv/app/model/app.h"
#include "skv/app/report/crash_state.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// The dialog needs a remembered crash, and it stays hidden both while a screenshot for the report
// is pending and while the report is open. Each condition is set and cleared by itself, and the
// last check shows that the dialog comes back, so waiting doesn't use up the crash.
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
    for (CrashDialogAnswer answer : {CrashDialogAnswer::Dismiss, CrashDialogAnswer::Report, CrashDialogAnswer::AskAgent}) {
        // A fresh folder for each answer, so a mark left by one answer can't make the next one
        // pass.
        TempDir dir;
        const fs::path crash = dir / "crash" / "20250101-120000.txt";
        write_file(crash, "SKV panicked at 'boom'\n");
        App app;
        app.data_dir = dir.path();
        app.found_at_start.last_crash = crash;
        apply_crash_dialog_answer(app, answer);
        EXPECT_FALSE(app.found_at_start.last_crash);
        EXPECT_FALSE(crash_file_unhandled(crash));
        EXPECT_FALSE(latest_unhandled_crash_file(dir / "crash"));
    }
}

TEST(FrameWindows, CrashThatCannotBeMarkedIsStillForgottenAndSaysWhy) {
    TempDir dir;
    // A plain file named `crash` makes every path below it impossible to create, so marking has to
    // fail.
    write_file(dir / "crash", "a file where the folder should be");
    App app;
    app.data_dir = dir.path();
    app.found_at_start.last_crash = dir / "crash" / "20250101-120000.txt";
    apply_crash_dialog_answer(app, CrashDialogAnswer::Dismiss);
    // The crash is forgotten despite the failure; otherwise crash_dialog_shows would stay true
    // after the answer.
    EXPECT_FALSE(app.found_at_start.last_crash);
    ASSERT_EQ(app.dev_log.entries.size(), 1u);
    // Finding the text at position 0 is a starts-with test. It stops before the path, which
    // changes with the temporary folder.
    EXPECT_EQ(app.dev_log.entries.front().text.rfind("SKV couldn't mark the crash files in '", 0), 0u);
}

}  // namespace
}  // namespace skv
