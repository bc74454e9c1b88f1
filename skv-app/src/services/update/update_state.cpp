/*
 * Drives the updater's state: when to check, what to offer, and how a download proceeds. Checks
 * and downloads run as background jobs that hand back one result through a receiver kept in
 * UpdateState, and poll_update_jobs has to be called repeatedly to collect it.
 * start_window_updater comes first, because until it has stored the settings every check is
 * refused. A finished check may fill the available manifest, which start_update_download needs,
 * and a finished download fills the downloaded installer. The functions share the state without
 * locking it; the jobs work on copies, apart from the download's byte counter and cancel flag,
 * which are shared atomics.
 */
#include "skv/app/update/update_state.h"

#include <cmath>

#include <fmt/format.h>

#include "skv/app/common/background_job.h"
#include "skv/app/settings/user_prefs.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// One day.
constexpr std::uint64_t kSecondsBetweenAutomaticChecks = 86'400;
constexpr double kMebibyte = 1'048'576.0;

// Lets "v1.4.0" and "1.4.0" match as text, in line with parse_semver, which drops the same prefix.
std::string_view without_leading_v(std::string_view version) {
    while (!version.empty() && (version.front() == 'v' || version.front() == 'V')) version.remove_prefix(1);
    return version;
}

UpdateLogLine engine_line(std::string text) { return {DevLogCategory{DevLogCategory::Engine{}}, std::move(text)}; }

// Rounding up keeps a small non-zero amount from showing as 0 KB: 1 byte gives "1 KB" and 1,025
// bytes give "2 KB".
std::string kilobytes_rounded_up(double bytes) { return fmt::format("{} KB", static_cast<std::uint64_t>(std::ceil(bytes / 1024.0))); }

}  // namespace

// Mirrors write_update_prefs. A setting that should survive a restart has to be copied in both
// functions.
void read_update_prefs(UpdateState& state, const UserPrefs& prefs) {
    state.last_update_check = prefs.last_update_check;
    state.skipped_update = prefs.skipped_update;
    state.check_for_updates = prefs.check_for_updates;
    state.update_channel = prefs.update_channel;
}

void write_update_prefs(const UpdateState& state, UserPrefs& prefs) {
    prefs.last_update_check = state.last_update_check;
    prefs.skipped_update = state.skipped_update;
    prefs.check_for_updates = state.check_for_updates;
    prefs.update_channel = state.update_channel;
}

std::uint64_t unix_time_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A clock set before 1970 gives 0, not a negative count turned into a huge unsigned one.
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

// Gives the reason why checks can't run, or nullopt when they can. An unset source_checkout means
// start_window_updater hasn't run. The settings come last, so their own error shows only for an
// app that could otherwise update.
std::optional<std::string> explain_update_unavailable(const UpdateState& state) {
    if (!state.source_checkout) return std::string("only the desktop app checks for updates");
    if (*state.source_checkout) return std::string("SKV runs from a source checkout, which updates with git");
    if (!state.settings) return state.settings.error();
    return std::nullopt;
}

// Returns false, with the state unchanged, while another check runs or updates are unavailable.
// Otherwise the check's result arrives later through poll_check.
bool start_update_check(UpdateState& state, bool manual, std::uint64_t now, const FetchUrl& fetch) {
    if (state.check || explain_update_unavailable(state) || !state.settings) return false;
    // Stamped at the start, so a check that fails also counts and the next automatic one waits a
    // full day.
    state.last_update_check = now;
    const UpdateSettings settings = *state.settings;
    const UpdateChannel channel = state.update_channel;
    // The job captures copies and no reference to the state, which may change while it runs.
    auto receiver = start_background_job<CheckOutcome>(
        [settings, channel, fetch] { return verify_update_manifest(settings, channel, kSkvVersion, fetch); });
    // The channel is kept with the job so that poll_check can tell whether it is still the chosen
    // one.
    state.check = CheckJob{std::move(receiver), manual, channel};
    if (manual) state.check_status = "Checking\xE2\x80\xA6";
    return true;
}

bool maybe_check_for_updates(UpdateState& state, std::uint64_t now, const FetchUrl& fetch) {
    if (explain_update_unavailable(state) || state.check || !state.check_for_updates) return false;
    // Due if there was no check before, if the clock now stands before the last check, or after a
    // day: 86,399 seconds later is too early, 86,400 is enough. The test for an earlier clock also
    // comes before the unsigned subtraction, which would wrap.
    const bool due = !state.last_update_check || now < *state.last_update_check ||
                     now - *state.last_update_check >= kSecondsBetweenAutomaticChecks;
    return due && start_update_check(state, false, now, fetch);
}

// The stored prefs should already be in the state, since the automatic check reads its switch,
// channel and last time from there. Returns the lines to log.
std::vector<UpdateLogLine> start_window_updater(UpdateState& state, bool source_checkout,
                                                UpdateSettingsOrReason settings, const fs::path& updates_folder,
                                                std::uint64_t now, const FetchUrl& fetch) {
    std::vector<UpdateLogLine> lines;
    // Both fields must be set before maybe_check_for_updates below, which refuses to run without
    // them.
    state.source_checkout = source_checkout;
    state.settings = std::move(settings);
    // The outcome of an earlier install is reported even where checks are unavailable.
    if (auto pending = take_pending_update(updates_folder, kSkvVersion)) {
        lines.push_back({pending->installed ? DevLogCategory{DevLogCategory::Engine{}}
                                            : DevLogCategory{DevLogCategory::LuaError{}},
                         pending->log_line});
        // Moved only after the log line above was copied out of it.
        state.install_outcome = std::move(*pending);
    }
    if (maybe_check_for_updates(state, now, fetch)) {
        lines.push_back(engine_line(
            fmt::format("Checking for SKV updates on the {} channel (a plain download of its manifest, no user ID).",
                        update_channel_key(state.update_channel))));
    }
    return lines;
}

// Needs an available manifest and refuses while a download runs, an installer is ready or a
// handover is under way. True means that the job has started, not that it has succeeded.
bool start_update_download(UpdateState& state, const fs::path& updates_folder, std::optional<StreamDownload> stream) {
    if (!state.available || state.download || state.downloaded || state.handover) return false;
    state.download_status.reset();
    // Runs only past the guard above, so it can't take away an installer that this state is still
    // downloading or holding.
    remove_earlier_installers(updates_folder);
    const fs::path installer = installer_path_for(updates_folder, state.available->version);
    // The job and the state each hold a shared pointer, so the counter and the flag live until
    // both are done with them. They are atomic because the job uses them while poll_download and
    // cancel_update_download do.
    auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    if (!stream) stream = open_download_stream(state.settings && state.settings->loopback_http);
    // A copy of its own, because skip_available_update or a later check can clear or replace
    // state.available during the download.
    UpdateManifest manifest = *state.available;
    auto receiver = start_background_job<Result<fs::path, std::string>>(
        [stream = std::move(*stream), manifest, installer, counter, cancel]() -> Result<fs::path, std::string> {
            auto done = download_installer(stream, manifest, installer, *counter, *cancel);
            if (!done) return unexpected(std::move(done.error()));
            return installer;
        });
    // The job's lambda has already copied the manifest, so it can be moved here. The speed fields
    // start empty and poll_download fills them.
    state.download = DownloadJob{std::nullopt, std::nullopt, std::move(receiver), std::move(manifest),
                                 UpdateClock::now(), counter, cancel};
    return true;
}

void cancel_update_download(UpdateState& state) {
    // Only raises the flag. The job stays in the state until it has ended and poll_download has
    // collected its result.
    if (state.download) state.download->cancel->store(true);
}

// Remembers the version, so that automatic checks no longer offer it while a manual check still
// does.
void skip_available_update(UpdateState& state) {
    if (state.available) {
        state.skipped_update = state.available->version;
        state.available.reset();
    }
    state.prompt_open = false;
}

// Refused once a download has begun, since that installer comes from the current channel. A
// running check isn't stopped; poll_check drops its result when the channels differ.
bool change_update_channel(UpdateState& state, UpdateChannel channel) {
    if (state.download || state.downloaded || state.handover) return false;
    state.update_channel = channel;
    state.available.reset();
    state.check_status.reset();
    state.download_status.reset();
    state.prompt_open = false;
    return true;
}

namespace {

void poll_check(UpdateState& state, std::vector<UpdateLogLine>& lines, std::string_view current) {
    if (!state.check) return;
    ChannelProbe<CheckOutcome> probe = state.check->receiver.try_recv();
    // The job is still running, so the next poll looks again.
    if (probe.state == ChannelState::Empty) return;
    // A channel that is neither empty nor holding a value means that the job ended without a
    // result, which is treated as a failed check.
    CheckOutcome outcome = probe.state == ChannelState::Value
                               ? std::move(*probe.value)
                               : CheckOutcome{CheckOutcome::Kind::Failed, "the check stopped unexpectedly", {}};
    // Copied out first, because the reset below destroys the job.
    const bool manual = state.check->manual;
    const UpdateChannel job_channel = state.check->channel;
    state.check.reset();
    // A check for a channel the developer has left since is dropped unseen.
    if (job_channel != state.update_channel) return;
    const std::string_view channel = update_channel_key(job_channel);
    switch (outcome.kind) {
        // An earlier offer in state.available stays in place when a check fails.
        case CheckOutcome::Kind::Failed:
            lines.push_back(engine_line(fmt::format("Couldn't check for SKV updates: {}.", outcome.text)));
            state.check_status = fmt::format("Couldn't check: {}.", outcome.text);
            break;
        case CheckOutcome::Kind::Available: {
            const std::string& version = outcome.manifest.version;
            // An automatic check stays quiet about a skipped version: it logs a line but leaves
            // the status, the prompt and state.available as they were. With "v1.4.0" skipped, a
            // manifest for "1.4.0" matches and one for "1.4.1" doesn't.
            if (!manual && state.skipped_update &&
                without_leading_v(*state.skipped_update) == without_leading_v(version)) {
                lines.push_back(engine_line(fmt::format(
                    "SKV {} is available on the {} channel, but you skipped it; Check for updates in Settings offers "
                    "it again.",
                    version, channel)));
                break;
            }
            lines.push_back(engine_line(
                fmt::format("SKV {} is available on the {} channel (this is {}).", version, channel, current)));
            state.check_status = fmt::format("SKV {} is available.", version);
            if (manual) state.prompt_open = true;
            // Has to stay last, since version above refers into this manifest.
            state.available = std::move(outcome.manifest);
            break;
        }
        case CheckOutcome::Kind::UpToDate:
            // Automatic checks update only the status here, so the log doesn't gain a line each
            // day.
            if (manual) {
                lines.push_back(engine_line(fmt::format("SKV {} is up to date (the {} channel's newest is {}).", current,
                                                        channel, outcome.text)));
            }
            state.check_status = fmt::format("Up to date: the {} channel's newest is {}.", channel, outcome.text);
            // Withdraws an offer that an earlier check left behind.
            state.available.reset();
            break;
    }
}

// Updates the speed at each call, then collects the result if the job has ended. The manifest, the
// error and the path are taken out before or instead of being read from the job, which doesn't
// survive the reset.
void poll_download(UpdateState& state, std::vector<UpdateLogLine>& lines, UpdateClock::time_point now) {
    if (!state.download) return;
    DownloadJob& job = *state.download;
    const double elapsed = std::chrono::duration<double>(now - job.started).count();
    const std::uint64_t bytes = job.downloaded_bytes->load();
    // The first poll only sets the baseline; a speed needs two samples.
    if (!job.last_sample) {
        // Samples lie at least half a second apart, so frequent polls don't turn tiny spans into a
        // jumping speed.
        job.last_sample = {elapsed, bytes};
    } else if (const double span = elapsed - job.last_sample->first; span >= 0.5) {
        const std::uint64_t before = job.last_sample->second;
        // A counter that hasn't grown gives a rate of 0, with no unsigned wrap.
        const double rate = static_cast<double>(bytes > before ? bytes - before : 0) / span;
        // Smooths the speed, with 40% from the new rate. At 1,000,000 bytes/s before and 2,000,000
        // now, it becomes 800,000 + 600,000 = 1,400,000.
        job.speed = job.speed ? rate * 0.4 + *job.speed * 0.6 : rate;
        job.last_sample = {elapsed, bytes};
    }
    auto probe = job.receiver.try_recv();
    if (probe.state == ChannelState::Empty) return;
    Result<fs::path, std::string> result = probe.state == ChannelState::Value
                                               ? std::move(*probe.value)
                                               : unexpected(std::string("the download stopped unexpectedly"));
    // job refers into state.download, so the manifest is moved out before the reset and job
    // mustn't be used after it.
    const UpdateManifest manifest = std::move(job.manifest);
    state.download.reset();
    if (!result) {
        // A cancel is told apart by its error text and sets no download_status, as the user asked
        // for it.
        if (result.error() == kDownloadCancelled) {
            lines.push_back(engine_line(
                fmt::format("Cancelled the download of SKV {}; the partial file was deleted.", manifest.version)));
            return;
        }
        lines.push_back(engine_line(
            fmt::format("The download of SKV {} failed: {}. Nothing was installed, and the partial file was deleted.",
                        manifest.version, result.error())));
        // state.available is left as it is, so the download can be started again.
        state.download_status = fmt::format("The download failed: {}. Nothing was installed.", result.error());
        return;
    }
    lines.push_back(engine_line(fmt::format(
        "Downloaded SKV {} ({:.1f} MB) to {} and verified its size and SHA-256 against the signed manifest.",
        manifest.version, static_cast<double>(manifest.size) / kMebibyte, utf8_of_path(*result))));
    // From here on start_update_download and change_update_channel refuse. The path is moved only
    // after the log line has used it.
    state.downloaded = DownloadedInstaller{manifest, std::move(*result)};
}

}  // namespace

// Never waits for a job: each call takes what has finished and returns the lines to log, often
// none.
std::vector<UpdateLogLine> poll_update_jobs(UpdateState& state, UpdateClock::time_point now,
                                            std::string_view current_version) {
    std::vector<UpdateLogLine> lines;
    poll_check(state, lines, current_version);
    poll_download(state, lines, now);
    return lines;
}

std::string format_time_left(std::optional<double> speed, std::uint64_t bytes, std::uint64_t size) {
    const double mib = kMebibyte;
    std::string line;
    // Below 1 MiB both amounts show in KB, unless more bytes than that have arrived, in which case
    // the received part switches to MB.
    if (size < 1'048'576) {
        const std::string received = bytes >= 1'048'576 ? fmt::format("{:.1f} MB", static_cast<double>(bytes) / mib)
                                                        : kilobytes_rounded_up(static_cast<double>(bytes));
        line = fmt::format("{} of {}", received, kilobytes_rounded_up(static_cast<double>(size)));
    } else {
        line = fmt::format("{:.1f} of {:.1f} MB", static_cast<double>(bytes) / mib, static_cast<double>(size) / mib);
    }
    if (!speed) return line;
    const std::string speed_text = *speed >= mib ? fmt::format("{:.1f} MB", *speed / mib) : kilobytes_rounded_up(*speed);
    line += fmt::format(" \xC2\xB7 {}/s", speed_text);
    // Under one byte per second there is no estimate, which also keeps a speed of 0 out of the
    // division.
    if (*speed >= 1.0) {
        // More bytes than the expected size count as nothing left, not as a wrapped difference.
        const double left = static_cast<double>(size > bytes ? size - bytes : 0) / *speed;
        std::string time_text;
        if (left < 5.0) {
            time_text = "a few seconds left";
        } else if (left < 60.0) {
            // Rounds up to steps of five seconds: 12 s left shows as 15, and 59 s as 60.
            time_text = fmt::format("about {} s left", static_cast<std::uint64_t>(std::ceil(left / 5.0)) * 5);
        } else {
            // Rounds up as well, so 61 s left shows as 2 min.
            time_text = fmt::format("about {} min left", static_cast<std::uint64_t>(std::ceil(left / 60.0)));
        }
        line += fmt::format(" \xC2\xB7 {}", time_text);
    }
    return line;
}

}  // namespace skv
