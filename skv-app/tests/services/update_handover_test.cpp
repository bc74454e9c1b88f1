/*
 * Drives the step from a downloaded installer to a running one, with shell scripts in the
 * installer's place; on Windows the whole suite is one skipped test. The fixture puts a
 * DownloadedInstaller into UpdateState, and poll_update, called once per simulated frame, writes
 * the SavedVariables, saves the settings, writes the pending record and starts the script. Later
 * polls watch the child until it takes the updating marker or exits. The tests cover both ways to
 * hand over, then what state and files remain after a failure, a delay or a cancel.
 */
#include "skv/app/update/update_handover.h"

#include <gtest/gtest.h>

#ifdef _WIN32

// The stand-in installers below are shell scripts that record their
// arguments and take the updating marker with flock.
TEST(UpdateHandover, RunsPosixStandIns) {
    GTEST_SKIP() << "The stand-in installers are POSIX shell scripts, which Windows cannot start.";
}

#else

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

#include "platform/installer_process.h"
#include "skv/app/update/update_prompts.h"
#include "test_support.h"
#include "test_environment.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// A data folder with a downloaded stand-in installer: a script that records
// its arguments, then ends with a chosen code or takes the updating marker.
struct HandoverFixture {
    // Declared first because the paths below are built from it, and members are initialised in
    // order of declaration.
    test::TempDir dir;
    fs::path data = dir / "data";
    fs::path installer = data / "updates" / "SKV-0.17.0-setup.exe";
    fs::path args_file = dir / "args.txt";
    std::uint64_t written = 3;
    bool write_fails = false;
    int settings_saves = 0;

    // The updating marker is looked up under XDG_RUNTIME_DIR, so pointing it into the temporary
    // folder keeps a marker elsewhere on the machine out of the tests. The variable applies to the
    // whole process, and the folder must exist before a script can create its lock file there.
    HandoverFixture() { test::set_environment("XDG_RUNTIME_DIR", (dir / "runtime").string()); fs::create_directories(dir / "runtime"); }

    // The script writes one argument per line before it runs the given behaviour, so the arguments
    // are on disk even when the behaviour exits at once.
    void downloaded(UpdateState& state, const std::string& behaviour) {
        test::write_file(installer, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                        args_file.string() + "'\n" + behaviour + "\n");
        UpdateManifest manifest;
        manifest.version = "0.17.0";
        manifest.notes = "Seventeen.";
        // Deliberately untidy: 0.16.0 appears twice, 0.15.0 is the running version and 0.18.0 is
        // newer than the one being installed. The start test expects these three kinds of entry to
        // be filtered out of the pending record.
        for (const char* version : {"0.16.1", "0.16.0", "0.15.1", "0.15.0", "0.16.0", "0.18.0"}) {
            manifest.history.push_back({version, "", ""});
        }
        state.downloaded = DownloadedInstaller{manifest, installer};
    }

    HandoverHost host(std::size_t unsaved = 0, bool load_running = false) {
        HandoverHost host;
        host.data_folder = data;
        host.program_path = "/opt/skv/skv-app";
        host.load_running = load_running;
        host.unsaved_tabs = unsaved;
        // Captures the fixture by pointer, so a test can flip write_fails between polls, and no
        // host may outlive its fixture.
        host.write_saved_variables = [this]() -> Result<std::uint64_t, std::string> {
            if (write_fails) return unexpected(std::string("No space left on device"));
            return written;
        };
        host.save_settings = [this] { ++settings_saves; };
        return host;
    }

    fs::path pending() const { return data / "updates" / "pending_update.json"; }
};

// Frames until the installer is handed over or gone.
UpdatePoll poll_until_settled(UpdateState& state, const HandoverHost& host) {
    UpdatePoll last;
    // 500 frames with 10 ms between them allow about five seconds.
    for (int frame = 0; frame < 500; ++frame) {
        last = poll_update(state, host);
        // Two ways to settle: close_window means the installer took over, and an empty handover
        // means it stopped and was given up.
        if (last.close_window || !state.handover) return last;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the installer neither took over nor stopped";
    return last;
}

TEST(UpdateHandover, StartsTheInstallerWithItsCommandLine) {
    HandoverFixture fixture;
    UpdateState state;
    state.prompt_open = true;
    fixture.downloaded(state, "exit 0");
    const HandoverHost host = fixture.host();
    // A single poll does the whole start, so everything up to the pending record can be checked
    // before the script's end is looked at.
    const UpdatePoll poll = poll_update(state, host);
    ASSERT_EQ(poll.lines.size(), 1u);
    EXPECT_EQ(poll.lines[0].text,
              "Started the SKV 0.17.0 installer (3 SavedVariable(s) written); SKV closes once it takes over, and it "
              "starts SKV again when it's done.");
    EXPECT_EQ(fixture.settings_saves, 1);
    EXPECT_FALSE(state.downloaded);
    EXPECT_FALSE(state.prompt_open);
    ASSERT_TRUE(state.handover);
    EXPECT_TRUE(poll.repaint_soon);

    auto pending = deserialize_pending_install(test::read_file(fixture.pending()));
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->version, "0.17.0");
    std::vector<std::string> versions;
    for (const ReleaseNotes& notes : pending->notes) versions.push_back(notes.version);
    // The installed version comes first, then the history newer than the running 0.15.0, without
    // the repeated 0.16.0 and without 0.18.0.
    EXPECT_EQ(versions, (std::vector<std::string>{"0.17.0", "0.16.1", "0.16.0", "0.15.1"}));
    const std::string log = (fixture.data / "updates" / "install.log").string();
    EXPECT_EQ(pending->log, log);

    // Exit code 0 closes the window, even without the marker.
    EXPECT_TRUE(poll_until_settled(state, host).close_window);
    EXPECT_TRUE(state.handover->handed_over);
    // Read only after the poll has settled on exit code 0, because until then the script may still
    // be writing this file.
    EXPECT_EQ(test::read_file(fixture.args_file), "/LOG=" + log +
                                                      "\n/skvexe=/opt/skv/skv-app\n/SILENT\n/CLOSEAPPLICATIONS\n/"
                                                      "NORESTART\n/relaunch=1\n");
}

TEST(UpdateHandover, ClosesWhenTheInstallerTakesTheMarker) {
    HandoverFixture fixture;
    UpdateState state;
    // With exec, flock takes the shell's place and keeps its process id. It holds the lock for the
    // two seconds that sleep runs, long enough for a poll to see the marker while the child is
    // alive.
    fixture.downloaded(state, "exec flock -s \"$XDG_RUNTIME_DIR/SKV.Skarvel.Updating.lock\" sleep 2");
    const HandoverHost host = fixture.host();
    const UpdatePoll poll = poll_until_settled(state, host);
    EXPECT_TRUE(poll.close_window);
    ASSERT_TRUE(state.handover);
    int code = 0;
    // A child that is still running proves that the marker closed the window and not an exit with
    // code 0, which would close it too.
    EXPECT_EQ(state.handover->child->poll_exit(code), platform::InstallerProcess::State::Running);
    ::kill(state.handover->child->pid(), SIGKILL);
}

TEST(UpdateHandover, ReportsAnInstallerThatStopsFirst) {
    HandoverFixture fixture;
    UpdateState state;
    fixture.downloaded(state, "exit 1");
    const HandoverHost host = fixture.host();
    // Starts the handover directly instead of through a poll, so the line about the start isn't in
    // the poll result below, which then holds just the failure.
    apply_pending_update(state, host, false);
    ASSERT_TRUE(state.handover);
    ASSERT_TRUE(fs::exists(fixture.pending()));
    const UpdatePoll poll = poll_until_settled(state, host);
    EXPECT_FALSE(poll.close_window);
    EXPECT_FALSE(state.handover);
    const std::string message =
        "The SKV 0.17.0 installer stopped (exit code 1) before it installed anything; this is still 0.15.0. If "
        "Windows asked for permission, the update needs it. The installer's log is " +
        (fixture.data / "updates" / "install.log").string() + ".";
    ASSERT_EQ(poll.lines.size(), 1u);
    EXPECT_EQ(poll.lines[0].category, DevLogCategory{DevLogCategory::LuaError{}});
    EXPECT_EQ(poll.lines[0].text, message);
    // The same text goes to the log and to the dialog, which opens again to show it. The pending
    // record is removed as well, or the next start would take it for an install that had been
    // tried.
    EXPECT_EQ(state.download_status, message);
    EXPECT_TRUE(state.prompt_open);
    EXPECT_FALSE(fs::exists(fixture.pending()));
}

TEST(UpdateHandover, WaitsForLoadsAndAsksAboutUnsavedTabs) {
    HandoverFixture fixture;
    UpdateState state;
    fixture.downloaded(state, "exit 0");
    // While a load runs, the poll does nothing and logs nothing; the download stays in the state
    // for a later frame.
    EXPECT_TRUE(poll_update(state, fixture.host(0, true)).lines.empty());
    EXPECT_TRUE(state.downloaded);

    // Unsaved tabs turn the handover into a question. While it is open handover_due is false, so
    // further frames can't start the installer before the developer answers.
    poll_update(state, fixture.host(2));
    EXPECT_TRUE(state.install_needs_confirmation);
    EXPECT_FALSE(handover_due(state));
    EXPECT_TRUE(state.downloaded);
    // "Save and install" with a tab that couldn't be saved keeps the prompt.
    EXPECT_TRUE(apply_save_choice(state, SaveChoice::SaveAndInstall, fixture.host(1)).empty());
    EXPECT_TRUE(state.install_needs_confirmation);
    // "Don't save" hands over with the edits left as they are.
    apply_save_choice(state, SaveChoice::DontSave, fixture.host(1));
    EXPECT_FALSE(state.install_needs_confirmation);
    EXPECT_TRUE(state.handover);
    // Waits for the script to end before the fixture is used again and its temporary folder is
    // deleted.
    poll_until_settled(state, fixture.host());

    UpdateState cancelled;
    fixture.downloaded(cancelled, "exit 0");
    poll_update(cancelled, fixture.host(1));
    // Cancel forgets the download in the state but leaves the installer file on disk, and
    // installing later means a new download, as the log line says.
    const auto lines = apply_save_choice(cancelled, SaveChoice::Cancel, fixture.host(1));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Cancelled the update's install; Install and restart downloads it again.");
    EXPECT_FALSE(cancelled.downloaded || cancelled.install_needs_confirmation);
    EXPECT_TRUE(fs::exists(fixture.installer));
}

TEST(UpdateHandover, HoldsTheInstallerWhenSavedVariablesCantBeWritten) {
    HandoverFixture fixture;
    fixture.write_fails = true;
    UpdateState state;
    fixture.downloaded(state, "exit 0");
    // The SavedVariables are written before anything else happens: when that fails there is no
    // pending record, and the missing argument file shows that the script never ran.
    const UpdatePoll poll = poll_update(state, fixture.host());
    ASSERT_EQ(poll.lines.size(), 1u);
    EXPECT_EQ(poll.lines[0].text,
              "SKV couldn't write the SavedVariables before the update: No space left on device. The update waits so "
              "that this session's data isn't lost; Retry tries again.");
    EXPECT_FALSE(state.handover);
    EXPECT_TRUE(state.downloaded);
    EXPECT_FALSE(fs::exists(fixture.pending()));
    EXPECT_FALSE(fs::exists(fixture.args_file));
    // Later frames don't try again on their own.
    EXPECT_TRUE(poll_update(state, fixture.host()).lines.empty());

    // Retry, once the disk has room again, hands over on the next frame.
    fixture.write_fails = false;
    // Retry sends the Install action. With the installer still in state.downloaded it just clears
    // the status, and the next poll hands over without a second download.
    apply_update_dialog_action(state, UpdateDialogAction::Install, fixture.data / "updates");
    EXPECT_FALSE(state.download_status);
    poll_update(state, fixture.host());
    EXPECT_TRUE(state.handover);
    poll_until_settled(state, fixture.host());
}

TEST(UpdateHandover, ReportsAnInstallerThatCantStart) {
    HandoverFixture fixture;
    UpdateState state;
    fixture.downloaded(state, "exit 0");
    // The file disappears between download and start. Unlike a failed SavedVariables write, this
    // drops the download from the state, since there is nothing left to retry with.
    fs::remove(fixture.installer);
    const UpdatePoll poll = poll_update(state, fixture.host());
    ASSERT_EQ(poll.lines.size(), 1u);
    EXPECT_EQ(poll.lines[0].text, "Couldn't start the SKV 0.17.0 installer at " + fixture.installer.string() +
                                      ": No such file or directory");
    EXPECT_EQ(state.download_status, poll.lines[0].text);
    EXPECT_FALSE(state.downloaded || state.handover);
    EXPECT_FALSE(fs::exists(fixture.pending()));
}

}  // namespace
}  // namespace skv

#endif
