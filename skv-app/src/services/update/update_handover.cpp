/*
 * Hands a downloaded update over to its installer and watches until SKV can close. poll_update is
 * the regular entry: it polls the jobs, calls apply_pending_update when a hand-over is due, then
 * asks watch_installer whether to close the window. Everything is driven by UpdateState:
 * downloaded holds a waiting installer, handover a started one, and two flags keep a hand-over
 * waiting for the user. SavedVariables are written before the installer starts, and a failure
 * there stops the hand-over.
 */
#include "skv/app/update/update_handover.h"

#include <fmt/format.h>

#include "platform/installer_process.h"
#include "platform/named_marker.h"
#include "skv/app/update/release_notes.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

// Builds the argument list and starts nothing; apply_pending_update passes the list to the
// process.
std::vector<std::string> launch_installer(const fs::path& log_path, const fs::path& program_path) {
    return {"/LOG=" + utf8_of_path(log_path),
            "/skvexe=" + utf8_of_path(program_path),
            "/SILENT",
            "/CLOSEAPPLICATIONS",
            "/NORESTART",
            "/relaunch=1"};
}

// The two flags keep poll_update from repeating a question or a failed write on every poll. They
// are cleared by the user's answer, by Retry or by a new attempt.
bool handover_due(const UpdateState& state) {
    return state.downloaded && !state.handover && !state.install_needs_confirmation && !state.handover_held;
}

std::vector<UpdateLogLine> apply_pending_update(UpdateState& state, const HandoverHost& host, bool force,
                                                std::string_view current_version) {
    std::vector<UpdateLogLine> lines;
    const DevLogCategory engine{DevLogCategory::Engine{}};
    const DevLogCategory error{DevLogCategory::LuaError{}};
    // A running load leaves the state untouched, so the next poll finds the hand-over still due
    // and tries again.
    if (!state.downloaded || host.load_running) return lines;
    if (host.unsaved_tabs > 0 && !force) {
        // This makes handover_due false until the user decides. apply_save_choice then calls in
        // again with force set, which skips this test.
        state.install_needs_confirmation = true;
        return lines;
    }
    state.install_needs_confirmation = false;
    state.handover_held = false;

    // The installer closes SKV: what the addons changed in this session must
    // be on disk first, or the hand-over waits.
    auto written = host.write_saved_variables ? host.write_saved_variables() : Result<std::uint64_t, std::string>(0);
    if (!written) {
        std::string message = fmt::format(
            "SKV couldn't write the SavedVariables before the update: {}. The update waits so that this session's "
            "data isn't lost; Retry tries again.",
            written.error());
        // The installer stays in state.downloaded, so Retry needs no second download. The flag
        // stops further attempts until then.
        state.handover_held = true;
        state.download_status = message;
        state.prompt_open = true;
        lines.push_back({error, std::move(message)});
        return lines;
    }
    if (host.save_settings) host.save_settings();

    const DownloadedInstaller installer = std::move(*state.downloaded);
    // A moved-from optional still holds a value, so it has to be reset. From here on the installer
    // is used up: if it doesn't start, the user has to download again.
    state.downloaded.reset();
    const fs::path updates = host.data_folder / "updates";
    const fs::path log_path = updates / "install.log";
    // The notes are worked out now, against the version that is still running; after the update
    // the running version would be the new one and the range would be empty.
    const PendingInstall pending{installer.manifest.version, release_notes_between(installer.manifest, current_version),
                                 utf8_of_path(log_path)};
    // Without the record the next start says nothing about the update; the
    // update itself goes on.
    (void)write_pending_update_file(updates, pending);

    auto child = platform::start_installer(installer.path, launch_installer(log_path, host.program_path));
    if (!child) {
        std::error_code ec;
        // The record was written before the start, so a failed start takes it back; otherwise it
        // would describe an install that never began.
        fs::remove(updates / kPendingUpdateFileName, ec);
        std::string message = fmt::format("Couldn't start the SKV {} installer at {}: {}", installer.manifest.version,
                                          utf8_of_path(installer.path), child.error());
        state.download_status = message;
        lines.push_back({error, std::move(message)});
        return lines;
    }
    lines.push_back({engine, fmt::format("Started the SKV {} installer ({} SavedVariable(s) written); SKV closes once "
                                         "it takes over, and it starts SKV again when it's done.",
                                         installer.manifest.version, *written)});
    state.prompt_open = false;
    state.handover = InstallerHandover{std::shared_ptr<platform::InstallerProcess>(std::move(*child)),
                                       installer.manifest.version, log_path, UpdateClock::now(), false};
    return lines;
}

HandoverWatch watch_installer(UpdateState& state, const fs::path& data_folder, std::string_view current_version) {
    HandoverWatch watch;
    if (!state.handover) return watch;
    InstallerHandover& handover = *state.handover;
    // Once handed over, the answer stays the same on every later call, and neither the marker nor
    // the process is asked again.
    if (handover.handed_over) {
        watch.close_window = true;
        return watch;
    }
    int exit_code = 0;
    const bool exited = handover.child->poll_exit(exit_code) == platform::InstallerProcess::State::Exited;
    // Either sign is enough. The marker can show up while the process still runs, and with the
    // marker present a failing exit code isn't treated as a refusal.
    if (platform::NamedMarker::exists(kUpdatingMarkerName) || (exited && exit_code == 0)) {
        handover.handed_over = true;
        watch.close_window = true;
        return watch;
    }
    if (!exited) return watch;
    // The message has to be built before state.handover is reset below, because handover is a
    // reference into it.
    std::string message = fmt::format(
        "The SKV {} installer stopped (exit code {}) before it installed anything; this is still {}. If Windows "
        "asked for permission, the update needs it. The installer's log is {}.",
        handover.version, exit_code, current_version, utf8_of_path(handover.log));
    std::error_code ec;
    fs::remove(data_folder / "updates" / kPendingUpdateFileName, ec);
    state.handover.reset();
    state.download_status = message;
    state.prompt_open = true;
    watch.lines.push_back({DevLogCategory{DevLogCategory::LuaError{}}, std::move(message)});
    return watch;
}

UpdatePoll poll_update(UpdateState& state, const HandoverHost& host, UpdateClock::time_point now,
                       std::string_view current_version) {
    UpdatePoll poll;
    // Jobs come first, so an installer they leave in state.downloaded can be handed over within
    // this same poll.
    poll.lines = poll_update_jobs(state, now, current_version);
    // The dialogs draw from a read-only state; a request for one that has
    // nothing to show any more is dropped here.
    if (!state.available) state.prompt_open = false;
    if (!state.install_outcome) state.whats_new_open = false;
    if (handover_due(state)) {
        for (UpdateLogLine& line : apply_pending_update(state, host, false, current_version)) {
            poll.lines.push_back(std::move(line));
        }
    }
    // Runs after apply_pending_update, so an installer started a moment ago is already watched in
    // this poll.
    HandoverWatch watch = watch_installer(state, host.data_folder, current_version);
    for (UpdateLogLine& line : watch.lines) poll.lines.push_back(std::move(line));
    poll.close_window = watch.close_window;
    // Progress and the installer's exit are noticed by polling alone, so frames must keep coming
    // while one of these is under way.
    poll.repaint_soon = state.check || state.download || state.handover;
    return poll;
}

}  // namespace skv
