// What the crash-recovery prompt's answers lead to: a problem report around
// the crash file, or the crash file handed to the coding agent.

#include <gtest/gtest.h>

#include "panel/window_state.h"
#include "frame_loop/frame_windows.h"
#include "problem_report_dialog/crash_prompt.h"
#include "skv/app/model/app.h"
#include "skv/app/devlog/crash_state.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// Checks the text handed to the agent for a crash file, then what both dialog answers do to the
// App and the WindowState. The second test writes crash files to a temporary folder, looks up the
// latest, stores it as the App's last crash and applies an answer. The lookup has to come before
// the answer, because afterwards the same lookup is expected to find nothing.
TEST(CrashPrompt, FixHandsTheFirst12000CharactersAndANote) {
    const std::string message = crash_fix_message("  " + std::string(20'000, 'c') + "\n");
    EXPECT_TRUE(message.starts_with("SKV itself closed unexpectedly while this addon was loaded."));
    // The blanks around the text go before the cut: 20,000 characters less the 12,000 kept gives
    // 8,000, where counting the two spaces and the newline would give 8,003.
    EXPECT_NE(message.find("\n\n```\n" + std::string(12'000, 'c') + "\n\u2026 (8000 more characters left out)\n```"),
              std::string::npos);
    EXPECT_TRUE(message.ends_with("```"));
    EXPECT_TRUE(crash_fix_message("").ends_with("Report a problem.\n\n```\n\n```"));
}

TEST(CrashPrompt, AnswersOpenTheReportOrTheAgentAndMarkEveryCrashFile) {
    // A new folder, App and window for each answer keep the first answer's marks and state out of
    // the second.
    for (const CrashDialogAnswer answer : {CrashDialogAnswer::Report, CrashDialogAnswer::AskAgent}) {
        test::TempDir dir;
        for (const char* name : {"20250101-120000.txt", "20250102-120000.txt", "20250103-120000.txt"}) {
            test::write_file(dir / "crash" / name, std::string("SKV panicked: ") + name + "\n");
        }
        const fs::path last = dir / "crash" / "20250103-120000.txt";
        App app;
        WindowState window;
        app.data_dir = dir.path();
        app.found_at_start.last_crash = latest_unhandled_crash_file(dir / "crash");
        ASSERT_EQ(app.found_at_start.last_crash, last);
        EXPECT_EQ(crash_file_headline(last), "SKV panicked: 20250103-120000.txt");
        apply_crash_dialog_answer(app, window, answer);
        // Marking just the offered file would let one of the two older ones turn up here.
        EXPECT_FALSE(latest_unhandled_crash_file(dir / "crash"));
        if (answer == CrashDialogAnswer::Report) {
            EXPECT_TRUE(app.problem_report.open);
            EXPECT_EQ(app.problem_report.crash_file, last);
            EXPECT_TRUE(app.problem_report.options.include_crash_file);
            EXPECT_FALSE(app.problem_report.options.include_screenshot);
            EXPECT_EQ(app.problem_report.options.dev_log_scope, DevLogScope::None);
        } else {
            EXPECT_EQ(app.prefs.activity, SidePanelTab::Agent);
            EXPECT_TRUE(app.prefs.side_panel_open);
            EXPECT_NE(window.agent_message_box.text.find("```\nSKV panicked: 20250103-120000.txt\n```"), std::string::npos)
                << window.agent_message_box.text;
        }
    }
}

}  // namespace
}  // namespace skv
