/*
 * Checks which text, buttons and actions the update windows show for a given UpdateState, without
 * drawing, downloading or starting anything. Each test fills in the state by hand, asks a content
 * function what to show, applies an action and asks again. The content functions return an empty
 * optional when there is nothing to show, and poll_update closes windows that were left open
 * without content. When several parts of the state are set at once, a fixed order of precedence
 * picks the one shown.
 */
#include "skv/app/update/update_prompts.h"

#include <gtest/gtest.h>

#include "platform/installer_process.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// Leaves the digest empty, which is enough here because these manifests are displayed and not
// downloaded.
UpdateManifest offer(std::string version, std::string released = "", std::uint64_t size = 800'000) {
    UpdateManifest manifest;
    manifest.version = std::move(version);
    manifest.released = std::move(released);
    manifest.url = "https://dl.example/setup.exe";
    manifest.size = size;
    return manifest;
}

// The sender is destroyed when this returns, so no result can arrive through the receiver. The job
// is there to be displayed, with its byte count fixed at the given value.
DownloadJob download_of(const UpdateManifest& manifest, std::uint64_t bytes) {
    auto [sender, receiver] = make_channel<Result<fs::path, std::string>>();
    return DownloadJob{std::nullopt, std::nullopt, std::move(receiver), manifest, UpdateClock::now(),
                       std::make_shared<std::atomic<std::uint64_t>>(bytes), std::make_shared<std::atomic<bool>>(false)};
}

TEST(UpdatePrompts, NoticeShowsOutcomeThenDownloadThenOffer) {
    UpdateState state;
    EXPECT_FALSE(update_notice_content(state));

    state.available = offer("0.16.0", "2026-12-01");
    auto notice = update_notice_content(state);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title, "Update available");
    EXPECT_EQ(notice->subtitle, "SKV 0.16.0 \xC2\xB7 released 2026-12-01");
    EXPECT_TRUE(notice->closable);
    EXPECT_EQ(notice->click, UpdateNoticeAction::Open);
    // Without a release date the separator goes too, not just the date.
    state.available->released.clear();
    EXPECT_EQ(update_notice_content(state)->subtitle, "SKV 0.16.0");

    // Closed for this version: away until another one is offered.
    apply_update_notice_action(state, UpdateNoticeAction::Dismiss, 0);
    EXPECT_FALSE(update_notice_content(state));
    state.available = offer("0.16.1");
    EXPECT_TRUE(update_notice_content(state));

    // More bytes than the manifest's size: 2000 shows as 2 KB and 1000 as 1 KB, and the progress
    // stops at 1.0 instead of reaching 2.0. The offer is still set, so this also shows that a
    // download comes before it.
    state.download = download_of(offer("0.16.1", "", 1000), 2000);
    notice = update_notice_content(state);
    EXPECT_EQ(notice->title, "Downloading SKV 0.16.1");
    EXPECT_EQ(notice->subtitle, "2 KB of 1 KB");
    EXPECT_EQ(notice->progress, 1.0f);
    EXPECT_FALSE(notice->closable);

    // A failed install outranks a download and an offer; a click tries again.
    state.install_outcome = TakenPendingUpdate{{"0.16.0", {}, "/data/updates/install.log"}, false, ""};
    notice = update_notice_content(state);
    EXPECT_EQ(notice->title, "The update to SKV 0.16.0 didn't install");
    EXPECT_EQ(notice->subtitle, "This is still SKV 0.15.0. The installer's log says why.");
    EXPECT_EQ(notice->click, UpdateNoticeAction::TryAgain);
    EXPECT_EQ(notice->buttons.size(), 2u);
    EXPECT_EQ(apply_update_notice_action(state, UpdateNoticeAction::OpenLog, 0).open_file,
              fs::path("/data/updates/install.log"));

    // The record still says 0.16.0, but the title of a successful update names the running
    // version, 0.15.0. The offer of 0.16.1 is also still there and stays behind the outcome.
    state.install_outcome->installed = true;
    state.download.reset();
    notice = update_notice_content(state);
    EXPECT_EQ(notice->title, "Updated to SKV 0.15.0");
    EXPECT_EQ(notice->click, UpdateNoticeAction::WhatsNew);
    EXPECT_TRUE(notice->closable);

    // Any dialog keeps the notice away.
    state.prompt_open = true;
    EXPECT_FALSE(update_notice_content(state));
}

TEST(UpdatePrompts, DialogEndsWithOfferStepsOrError) {
    UpdateState state;
    state.prompt_open = true;
    // An open prompt with no offer, download or error has no content. The poll resets the flag,
    // which would otherwise go on hiding the notice.
    EXPECT_FALSE(update_dialog_content(state));
    poll_update(state, HandoverHost{});
    EXPECT_FALSE(state.prompt_open);

    state.prompt_open = true;
    // Exactly 1 MiB, the smallest size written in MB.
    state.available = offer("0.16.0", "2026-12-01", 1'048'576);
    auto dialog = update_dialog_content(state);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "SKV 0.16.0");
    EXPECT_EQ(dialog->detail, "Released 2026-12-01 \xC2\xB7 1.0 MB \xC2\xB7 You have 0.15.0");
    EXPECT_EQ(dialog->ending, UpdateDialogContent::Ending::Offer);
    EXPECT_EQ(dialog->dismiss, UpdateDialogAction::Later);
    EXPECT_EQ(dialog->buttons.size(), 3u);

    state.download = download_of(*state.available, 0);
    dialog = update_dialog_content(state);
    EXPECT_EQ(dialog->ending, UpdateDialogContent::Ending::Steps);
    // Once a download runs, dismissing the dialog merely hides it; stopping the download takes the
    // separate button at the end of the row.
    EXPECT_EQ(dialog->dismiss, UpdateDialogAction::Hide);
    EXPECT_EQ(dialog->steps[0].state, UpdateStepState::Current);
    EXPECT_EQ(dialog->steps[0].detail, "0.0 of 1.0 MB");
    EXPECT_EQ(dialog->steps[2].detail, "SavedVariables and unsaved files");
    EXPECT_EQ(dialog->buttons.back().action, UpdateDialogAction::CancelDownload);

    state.download.reset();
    // The path is never opened, because this state isn't polled after this point.
    state.downloaded = DownloadedInstaller{*state.available, "/x"};
    dialog = update_dialog_content(state);
    // A finished download also counts as checked, so the first two steps are done and the third,
    // saving, is the current one.
    const UpdateStepState states[] = {UpdateStepState::Done, UpdateStepState::Done, UpdateStepState::Current,
                                      UpdateStepState::ToCome};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(dialog->steps[i].state, states[i]) << i;
    EXPECT_EQ(dialog->steps[1].detail, "Size and SHA-256 match");
    EXPECT_EQ(dialog->buttons.size(), 1u);

    // The downloaded installer is still set, so an error takes precedence over the steps.
    state.download_status = "The download failed: x. Nothing was installed.";
    dialog = update_dialog_content(state);
    EXPECT_EQ(dialog->ending, UpdateDialogContent::Ending::Error);
    EXPECT_EQ(dialog->error, *state.download_status);
    apply_update_dialog_action(state, UpdateDialogAction::CloseError, "/tmp/none");
    EXPECT_FALSE(state.download_status || state.prompt_open);

    // A single version needs no count, so the line is empty.
    EXPECT_EQ(release_notes_count_line(1), "");
    EXPECT_EQ(release_notes_count_line(2), "2 versions newer than yours");
}

TEST(UpdatePrompts, SkipLogsTheVersion) {
    UpdateState state;
    state.prompt_open = true;
    state.available = offer("0.16.0");
    // The version must be taken from the offer before the offer is cleared: it goes into the log
    // line and into skipped_update.
    const auto lines = apply_update_dialog_action(state, UpdateDialogAction::Skip, "/tmp/none");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Skipped SKV 0.16.0: automatic checks won't offer it again.");
    EXPECT_EQ(state.skipped_update, "0.16.0");
    EXPECT_FALSE(state.prompt_open || state.available);
}

TEST(UpdatePrompts, SaveAndInstallerPromptTexts) {
    EXPECT_EQ(unsaved_files_line(3),
              "3 file(s) in the code view have unsaved edits, and SKV closes to install the update.");

    UpdateState state;
    const auto started = UpdateClock::now();
    // The child is null because the prompt's text depends on the version, the start time and the
    // handed-over flag. Such a state mustn't go to code that asks the process for its exit code.
    state.handover = InstallerHandover{nullptr, "0.16.0", "/log", started, false};
    // Passes the current time in, so the 20 second limit is tested on both sides without waiting.
    // The cast is needed because a duration in double doesn't convert implicitly to the clock's
    // integer ticks.
    const auto at = [&](double seconds) {
        return installer_prompt_content(
            state, started + std::chrono::duration_cast<UpdateClock::duration>(std::chrono::duration<double>(seconds)));
    };
    EXPECT_EQ(at(0)->title, "Installing SKV 0.16.0");
    EXPECT_FALSE(at(19.9)->show_close_now);
    EXPECT_TRUE(at(20.0)->show_close_now);
    EXPECT_EQ(at(20.0)->waiting_warning,
              "The installer hasn't taken over yet. It may be waiting behind a Windows permission prompt.");
    EXPECT_TRUE(close_for_installer(state));
    // At 30 seconds the button would be due, but once the window is closing neither it nor the
    // waiting text is wanted.
    EXPECT_FALSE(at(30)->show_close_now);
    EXPECT_EQ(at(30)->text,
              "SKV is closing so the installer can replace it. The installer shows its progress, then opens SKV again.");
}

TEST(UpdatePrompts, WhatsNewNeedsAnOutcome) {
    UpdateState state;
    state.whats_new_open = true;
    EXPECT_FALSE(whats_new_shown(state));
    poll_update(state, HandoverHost{});
    EXPECT_FALSE(state.whats_new_open);
    state.install_outcome = TakenPendingUpdate{{"0.15.0", {}, "L"}, true, ""};
    apply_update_notice_action(state, UpdateNoticeAction::WhatsNew, 0);
    EXPECT_TRUE(whats_new_shown(state));
    EXPECT_EQ(whats_new_title(), "What's new in SKV 0.15.0");
    // Closing also drops the outcome, so the "Updated to" notice doesn't come back afterwards.
    close_whats_new(state);
    EXPECT_FALSE(state.whats_new_open || state.install_outcome);
}

}  // namespace
}  // namespace skv
