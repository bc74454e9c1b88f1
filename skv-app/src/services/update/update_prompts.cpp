/*
 * Turns the update state into the content of the notice and the dialogs, and turns the user's
 * clicks back into state changes. The content functions take the state as const and return nothing
 * when their window shouldn't show, so they can run on every frame. The apply functions change
 * flags and start or cancel jobs, and return log lines; the hand-over itself goes through
 * apply_pending_update. Since poll_update acts on the same flags, clearing one of them can set off
 * an install on the next poll.
 */
#include "skv/app/update/update_prompts.h"

#include <algorithm>

#include <fmt/format.h>

#include "skv/app/update/release_notes.h"
#include "skv/app/update/update_download.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace {

// How long the installer may take to take over before the prompt offers to close SKV by hand.
constexpr double kCloseNowAfterSeconds = 20.0;

UpdateLogLine engine(std::string text) { return {DevLogCategory{DevLogCategory::Engine{}}, std::move(text)}; }

std::string download_progress_line(const DownloadJob& job) {
    return format_time_left(job.speed, job.downloaded_bytes->load(), job.manifest.size);
}

}  // namespace

// Shows one thing at a time: the result of an install comes before a running download, and that
// before an offer. It stays away while a hand-over runs or a dialog is open or asked for.
std::optional<UpdateNoticeContent> update_notice_content(const UpdateState& state, std::string_view running) {
    if (state.handover || state.prompt_open || state.whats_new_open) return std::nullopt;
    // A dismissal holds for one version. With 1.3.0 dismissed, 1.3.0 stays hidden but 1.4.0 shows
    // again.
    const bool offer = state.available && (!state.dismissed_version || *state.dismissed_version != state.available->version);
    if (!state.install_outcome && !state.download && !offer) return std::nullopt;
    using A = UpdateNoticeAction;
    UpdateNoticeContent notice;
    if (state.install_outcome) {
        if (state.install_outcome->installed) {
            notice.icon = update_icons::kCheck;
            notice.tone = UpdateTone::Success;
            notice.title = fmt::format("Updated to SKV {}", running);
            notice.subtitle = "See what changed in this version.";
            notice.buttons = {{"What's new", update_icons::kUpdate, UpdateButtonStyle::Primary, A::WhatsNew, {}}};
            notice.click = A::WhatsNew;
        } else {
            notice.icon = update_icons::kWarning;
            notice.tone = UpdateTone::Error;
            // The version is taken from the record of the attempt, since the running one is still
            // the old version.
            notice.title = fmt::format("The update to SKV {} didn't install", state.install_outcome->record.version);
            notice.subtitle = fmt::format("This is still SKV {}. The installer's log says why.", running);
            notice.buttons = {{"Open log", update_icons::kOpenFile, UpdateButtonStyle::Secondary, A::OpenLog, {}},
                              {"Try again", update_icons::kRetry, UpdateButtonStyle::Primary, A::TryAgain, {}}};
            notice.click = A::TryAgain;
        }
        // While a download runs, the result can't be closed, just as the download's own notice
        // can't.
        notice.closable = !state.download;
        return notice;
    }
    notice.buttons = {{"Open", std::nullopt, UpdateButtonStyle::Primary, A::Open, {}}};
    notice.click = A::Open;
    if (state.download) {
        notice.icon = update_icons::kDownload;
        notice.title = fmt::format("Downloading SKV {}", state.download->manifest.version);
        notice.subtitle = download_progress_line(*state.download);
        notice.progress = download_progress(state.download->downloaded_bytes->load(), state.download->manifest.size);
        notice.closable = false;
        return notice;
    }
    // Neither a result nor a download is left at this point, so offer was true and state.available
    // holds a value.
    notice.icon = update_icons::kUpdate;
    notice.title = "Update available";
    notice.subtitle = fmt::format("SKV {}", state.available->version);
    if (!state.available->released.empty()) notice.subtitle += fmt::format(" \xC2\xB7 released {}", state.available->released);
    notice.closable = true;
    return notice;
}

// Needs both the request to open and an available update. A hand-over, the question about unsaved
// files and the What's new dialog take its place while they last.
std::optional<UpdateDialogContent> update_dialog_content(const UpdateState& state, std::string_view running) {
    if (!state.prompt_open || !state.available || state.handover || state.install_needs_confirmation ||
        state.whats_new_open) {
        return std::nullopt;
    }
    using A = UpdateDialogAction;
    const UpdateManifest& offer = *state.available;
    UpdateDialogContent dialog;
    dialog.title = fmt::format("SKV {}", offer.version);
    dialog.detail = update_offer_detail(offer.released, offer.size);
    dialog.notes = release_notes_between(offer, running);
    // Once the download has begun, dismissing hides the dialog while the work goes on. Later and
    // Hide change the state in the same way; they differ in what the user is told.
    const bool started = state.download || state.downloaded;
    dialog.dismiss = started ? A::Hide : A::Later;
    // An error comes before the steps, because a hand-over held by a failed write still has its
    // installer in state.downloaded. Retry sends Install, and apply_update_dialog_action decides
    // which of the two to repeat.
    if (state.download_status) {
        dialog.ending = UpdateDialogContent::Ending::Error;
        dialog.error = *state.download_status;
        dialog.buttons = {{"Retry", update_icons::kRetry, UpdateButtonStyle::Primary, A::Install, {}},
                          {"Close", std::nullopt, UpdateButtonStyle::Secondary, A::CloseError, {}}};
        return dialog;
    }
    if (!started) {
        dialog.ending = UpdateDialogContent::Ending::Offer;
        dialog.buttons = {
            {"Install and restart", update_icons::kDownload, UpdateButtonStyle::Primary, A::Install, {}},
            {"Later", std::nullopt, UpdateButtonStyle::Secondary, A::Later, {}},
            {"Skip this version", std::nullopt, UpdateButtonStyle::Quiet, A::Skip,
             "Automatic checks won't offer this version again; Check for updates in Settings still shows it"}};
        dialog.offer_note =
            "SKV downloads the installer and checks it against the signed manifest, writes your SavedVariables, then "
            "closes while the installer runs and opens again on the new version.";
        return dialog;
    }
    dialog.ending = UpdateDialogContent::Ending::Steps;
    const bool downloading = state.download.has_value();
    // Index 0 is the download. After it the dialog goes straight to index 2, because
    // download_installer has checked size and hash before it succeeds. The text there names a
    // running load, since the other reasons to wait show an error or the question about unsaved
    // files instead.
    const std::size_t current = downloading ? 0 : 2;
    const std::string restart = "SKV closes, the installer runs, and SKV opens again";
    const std::pair<std::string, std::string> rows[] = {
        {"Download", downloading ? download_progress_line(*state.download) : std::string("Done")},
        {"Verify against the signed manifest", downloading ? std::string() : std::string("Size and SHA-256 match")},
        {"Save your work",
         downloading ? std::string("SavedVariables and unsaved files") : std::string("Waiting for the current load to finish")},
        {"Install and restart", restart},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        UpdateStepRow row;
        row.title = rows[i].first;
        row.detail = rows[i].second;
        // Rows before the current one are marked done, and later ones keep the default look. With
        // current at 2, rows 0 and 1 are done, 2 is current and 3 is still to come.
        if (i < current) {
            // The right side is built in full, with copies of title and detail, before row is
            // overwritten, so reading row here works.
            row = {update_icons::kCheck, UpdateTone::Success, UpdateTone::Muted, UpdateStepState::Done, row.title, row.detail};
        } else if (i == current) {
            row = {update_icons::kStepCurrent, UpdateTone::Accent, UpdateTone::Text, UpdateStepState::Current, row.title,
                   row.detail};
        }
        dialog.steps.push_back(std::move(row));
    }
    if (downloading) dialog.progress = download_progress(state.download->downloaded_bytes->load(), state.download->manifest.size);
    dialog.buttons = {{"Hide", std::nullopt, UpdateButtonStyle::Secondary, A::Hide,
                       "The download goes on; the notice shows its progress"}};
    // Cancel goes with the download: once the installer is there, no job is left for it to stop.
    if (downloading) dialog.buttons.push_back({"Cancel", std::nullopt, UpdateButtonStyle::Quiet, A::CancelDownload, {}});
    return dialog;
}

// A size of 0 is taken as 1 to avoid dividing by zero, and the result is capped at 1. So 50 of 200
// gives 0.25, and 300 of 200 gives 1.
float download_progress(std::uint64_t received, std::uint64_t size) {
    const double total = size == 0 ? 1.0 : static_cast<double>(size);
    return static_cast<float>(std::min(1.0, static_cast<double>(received) / total));
}

// One entry or none gives an empty text, as a count says something only from two versions on.
std::string release_notes_count_line(std::size_t entries) {
    return entries >= 2 ? fmt::format("{} versions newer than yours", entries) : std::string();
}

std::string unsaved_files_line(std::size_t unsaved_tabs) {
    return fmt::format("{} file(s) in the code view have unsaved edits, and SKV closes to install the update.",
                       unsaved_tabs);
}

bool save_before_update_shown(const UpdateState& state) { return state.install_needs_confirmation; }

std::optional<InstallerPromptContent> installer_prompt_content(const UpdateState& state, UpdateClock::time_point now) {
    if (!state.handover) return std::nullopt;
    const InstallerHandover& handover = *state.handover;
    InstallerPromptContent prompt;
    prompt.title = fmt::format("Installing SKV {}", handover.version);
    // This flag is set by watch_installer or by close_for_installer. From then on SKV is closing,
    // so there is no more waiting time to report.
    if (handover.handed_over) {
        prompt.text =
            "SKV is closing so the installer can replace it. The installer shows its progress, then opens SKV again.";
        return prompt;
    }
    prompt.text =
        "Starting the installer. SKV closes in a moment, and the installer opens it again when it's done. If Windows "
        "asks for permission, allow it.";
    // Measured from the moment the installer was started. At 19.9 seconds there is no button yet;
    // from 20.0 on it shows together with the warning.
    const double waited = std::chrono::duration<double>(now - handover.started).count();
    if (waited >= kCloseNowAfterSeconds) {
        prompt.show_close_now = true;
        prompt.waiting_warning =
            "The installer hasn't taken over yet. It may be waiting behind a Windows permission prompt.";
    }
    return prompt;
}

// The question about unsaved files comes first; the request stays set, so this dialog returns once
// that is answered.
bool whats_new_shown(const UpdateState& state) {
    return state.whats_new_open && state.install_outcome && !state.install_needs_confirmation;
}

std::string whats_new_title(std::string_view running) { return fmt::format("What's new in SKV {}", running); }

UpdateActionResult apply_update_notice_action(UpdateState& state, UpdateNoticeAction action, std::uint64_t now,
                                              const FetchUrl& fetch) {
    UpdateActionResult result;
    switch (action) {
        case UpdateNoticeAction::Open: state.prompt_open = true; break;
        // Dismisses what the notice was showing, in the same order of precedence. Closing a result
        // leaves an available version undismissed, so its offer can appear next.
        case UpdateNoticeAction::Dismiss:
            if (state.install_outcome) {
                state.install_outcome.reset();
            } else if (state.available) {
                state.dismissed_version = state.available->version;
            }
            break;
        case UpdateNoticeAction::WhatsNew: state.whats_new_open = true; break;
        case UpdateNoticeAction::OpenLog:
            if (state.install_outcome) result.open_file = path_from_utf8(state.install_outcome->record.log);
            break;
        case UpdateNoticeAction::TryAgain:
            // The old result goes even if no check starts; otherwise its notice would keep
            // covering whatever comes next.
            state.install_outcome.reset();
            if (start_update_check(state, true, now, fetch)) result.lines.push_back(engine("Checking for SKV updates again."));
            break;
    }
    return result;
}

std::vector<UpdateLogLine> apply_update_dialog_action(UpdateState& state, UpdateDialogAction action,
                                                      const std::filesystem::path& updates_folder,
                                                      std::optional<StreamDownload> stream) {
    std::vector<UpdateLogLine> lines;
    switch (action) {
        case UpdateDialogAction::Install:
            // A hand-over held for the SavedVariables tries again on the next frame.
            if (state.handover_held) {
                // No download is started here. With the flag cleared handover_due is true again,
                // and the next poll repeats the write with the installer already on disk.
                state.handover_held = false;
                state.download_status.reset();
                break;
            }
            // The log line reads state.download, so it depends on a successful start having filled
            // it.
            if (start_update_download(state, updates_folder, std::move(stream))) {
                lines.push_back(engine(fmt::format("Downloading SKV {} from {}.", state.download->manifest.version,
                                                   state.download->manifest.url)));
            }
            break;
        case UpdateDialogAction::Later:
        case UpdateDialogAction::Hide: state.prompt_open = false; break;
        case UpdateDialogAction::Skip: {
            // The version is copied before skip_available_update runs, so the log line doesn't
            // depend on what that call leaves in state.available.
            const std::optional<std::string> version =
                state.available ? std::optional<std::string>(state.available->version) : std::nullopt;
            skip_available_update(state);
            if (version) lines.push_back(engine(fmt::format("Skipped SKV {}: automatic checks won't offer it again.", *version)));
            break;
        }
        case UpdateDialogAction::CancelDownload: cancel_update_download(state); break;
        case UpdateDialogAction::CloseError:
            state.download_status.reset();
            state.prompt_open = false;
            // The installer has to be dropped along with the flag. If state.downloaded stayed,
            // handover_due would be true and the next poll would install what the user has just
            // closed.
            if (state.handover_held) {
                state.handover_held = false;
                state.downloaded.reset();
                lines.push_back(engine("Cancelled the update's install; Install and restart downloads it again."));
            }
            break;
    }
    return lines;
}

std::vector<UpdateLogLine> apply_save_choice(UpdateState& state, SaveChoice choice, const HandoverHost& host,
                                             std::string_view current_version) {
    switch (choice) {
        case SaveChoice::SaveAndInstall:
            // Some files are still unsaved, so nothing changes and the question stays open. The
            // caller can send the same choice again once they are saved.
            if (host.unsaved_tabs > 0) return {};
            return apply_pending_update(state, host, true, current_version);
        // With force set, apply_pending_update goes ahead in spite of unsaved files, and their
        // edits are not kept by it.
        case SaveChoice::DontSave: return apply_pending_update(state, host, true, current_version);
        case SaveChoice::Cancel:
            // Clearing the flag alone would make the hand-over due again and bring the question
            // back on the next poll, so the installer is dropped too.
            state.install_needs_confirmation = false;
            state.downloaded.reset();
            return {engine("Cancelled the update's install; Install and restart downloads it again.")};
    }
    return {};
}

// Treats the hand-over as done without waiting for the installer's marker. The next
// watch_installer call sees the flag and asks for the window to close. False means that no
// installer was started.
bool close_for_installer(UpdateState& state) {
    if (!state.handover) return false;
    state.handover->handed_over = true;
    return true;
}

// The result is dropped as well, or the notice about the finished update would come back as soon
// as the dialog closes.
void close_whats_new(UpdateState& state) {
    state.whats_new_open = false;
    state.install_outcome.reset();
}

}  // namespace skv
