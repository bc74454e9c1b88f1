#pragma once
// The self-updater's state as the window holds it, and the operations on
// it: why this run can't update, starting a check by hand or at start-up,
// starting and cancelling the installer download, skipping a version, and
// the per-frame poll that turns the workers' results into dev-log lines.
// Everything here runs on the UI thread; the check and the download each
// run on a worker thread of their own that sends one result back.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/addon_loader/channel.h"
#include "skv/app/common/app_version.h"
#include "skv/app/settings/settings_enums.h"
#include "skv/app/update/update_check.h"
#include "skv/app/update/update_download.h"
#include "skv/app/update/update_records.h"
#include "skv/core/dev_log_category.h"

namespace skv {

struct UserPrefs;

namespace platform {
class InstallerProcess;
}

// A dev-log line of the updater, pushed by the frame loop as it comes.
struct UpdateLogLine {
    DevLogCategory category;
    std::string text;

    bool operator==(const UpdateLogLine&) const = default;
};

using UpdateClock = std::chrono::steady_clock;

struct CheckJob {
    ChannelReceiver<CheckOutcome> receiver;
    bool manual = false;
    UpdateChannel channel = UpdateChannel::Stable;
};

struct DownloadJob {
    // (seconds since `started`, bytes) of the last speed sample.
    std::optional<std::pair<double, std::uint64_t>> last_sample;
    // Bytes per second, smoothed.
    std::optional<double> speed;
    // The installer's path, or why the download failed.
    ChannelReceiver<Result<std::filesystem::path, std::string>> receiver;
    UpdateManifest manifest;
    UpdateClock::time_point started;
    std::shared_ptr<std::atomic<std::uint64_t>> downloaded_bytes;
    std::shared_ptr<std::atomic<bool>> cancel;
};

struct DownloadedInstaller {
    UpdateManifest manifest;
    std::filesystem::path path;
};

// The started installer, which the frame loop watches until it takes over.
struct InstallerHandover {
    std::shared_ptr<platform::InstallerProcess> child;
    std::string version;
    std::filesystem::path log;
    UpdateClock::time_point started;
    bool handed_over = false;
};

struct UpdateState {
    // The four settings; the settings' save reads them from here.
    std::optional<std::uint64_t> last_update_check;
    std::optional<std::string> skipped_update;
    bool check_for_updates = true;
    UpdateChannel update_channel = UpdateChannel::Stable;

    std::optional<DownloadJob> download;
    std::optional<InstallerHandover> handover;
    std::optional<CheckJob> check;
    UpdateSettingsOrReason settings = unexpected(std::string("only the desktop app checks for updates"));
    std::optional<UpdateManifest> available;
    // A version whose notice was closed in this run; never saved.
    std::optional<std::string> dismissed_version;
    std::optional<std::string> check_status;
    std::optional<std::string> download_status;
    std::optional<DownloadedInstaller> downloaded;
    // What the start-up found of an earlier run's update.
    std::optional<TakenPendingUpdate> install_outcome;
    // None: not the desktop window; true: the window runs from a source checkout.
    std::optional<bool> source_checkout;
    bool prompt_open = false;
    bool install_needs_confirmation = false;
    bool whats_new_open = false;
    // The SavedVariables couldn't be written before the hand-over: the
    // installer waits for Retry rather than close over unsaved data.
    bool handover_held = false;
};

// The four update settings from and back to the settings record.
void read_update_prefs(UpdateState& state, const UserPrefs& prefs);
void write_update_prefs(const UpdateState& state, UserPrefs& prefs);

// Whole seconds since 1970-01-01 00:00 UTC, 0 when the clock reads earlier.
std::uint64_t unix_time_now();

// None when this run can update itself, else why not.
std::optional<std::string> explain_update_unavailable(const UpdateState& state);

// Starts a check on a worker thread; false when one runs or this run
// can't update. Stores `now` as the last check before any result.
bool start_update_check(UpdateState& state, bool manual, std::uint64_t now, const FetchUrl& fetch = fetch_url_limited);

// The automatic check: when this run can update, automatic checks are on
// and the last check is a day old (or in the future, a clock set back).
bool maybe_check_for_updates(UpdateState& state, std::uint64_t now, const FetchUrl& fetch = fetch_url_limited);

// The window's start-up steps of the updater: records whether this runs
// from a source checkout, takes this build's update settings (the window
// passes `load_update_settings()`), takes the pending-update record of an
// earlier run from the updates folder, and starts the automatic check. The
// dev-log lines to push, in order.
std::vector<UpdateLogLine> start_window_updater(UpdateState& state, bool source_checkout,
                                                UpdateSettingsOrReason settings,
                                                const std::filesystem::path& updates_folder, std::uint64_t now,
                                                const FetchUrl& fetch = fetch_url_limited);

// Starts downloading the available installer into the updates folder; false
// unless an update is available and nothing is downloading, downloaded or
// handed over. Without a stream, the HTTPS client of the settings.
bool start_update_download(UpdateState& state, const std::filesystem::path& updates_folder,
                           std::optional<StreamDownload> stream = std::nullopt);

// Raises the running download's cancel flag; nothing without a download.
void cancel_update_download(UpdateState& state);

// The available version becomes the skipped one; the prompt closes.
void skip_available_update(UpdateState& state);

// Allowed while nothing downloads, is downloaded or handed over; clears
// what belonged to the old channel. Answers whether it changed.
bool change_update_channel(UpdateState& state, UpdateChannel channel);

// Takes the workers' results (once per frame); the dev-log lines, in order.
std::vector<UpdateLogLine> poll_update_jobs(UpdateState& state, UpdateClock::time_point now = UpdateClock::now(),
                                            std::string_view current_version = kSkvVersion);

// "512 KB of 782 KB", "3.5 of 10.0 MB · 2.0 MB/s · a few seconds left".
std::string format_time_left(std::optional<double> speed, std::uint64_t bytes, std::uint64_t size);

}  // namespace skv
