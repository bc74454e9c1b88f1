#include "skv/app/package/check_job.h"

#include <fmt/format.h>

#include <chrono>
#include <system_error>
#include <utility>

#include "common/cli_support.h"
#include "platform/detached_thread.h"
#include "platform/installer_process.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/common/ui_wake.h"
#include "skv/app/model/app.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/package/package_tab.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// How long a new check waits for an earlier worker that was told to stop:
// it ends its child within about 100 ms of seeing the flag.
constexpr auto kStoppingWorkerWait = std::chrono::seconds(5);

// Gives the staging folder back when the worker ends, however it ends.
class StageFolderRelease {
public:
    explicit StageFolderRelease(StageFolderGuard guard) : guard_(std::move(guard)) {}
    StageFolderRelease(StageFolderRelease&& other) noexcept = default;
    StageFolderRelease(const StageFolderRelease&) = delete;
    StageFolderRelease& operator=(const StageFolderRelease&) = delete;
    StageFolderRelease& operator=(StageFolderRelease&&) = delete;
    ~StageFolderRelease() {
        if (guard_) guard_->release();
    }

private:
    StageFolderGuard guard_;
};

// What the worker owns: everything it needs, handed over when it starts.
struct CheckWorkerInputs {
    ChannelSender<CheckMessage> sender;
    std::vector<CheckTarget> targets;
    std::shared_ptr<std::atomic<bool>> stop;
    fs::path executable;
    fs::path staged_folder;
    std::string loadout;
    fs::path zip;
};

// The worker's body: the clients one after another; once the flag is up,
// the clients left get a "stopped" row without a child. A send whose
// receiver is gone is ignored.
void check_worker(CheckWorkerInputs inputs) {
    const auto hand_over = [&inputs](CheckMessage message) {
        inputs.sender.send(std::move(message));
        wake_ui();
    };
    for (const CheckTarget& target : inputs.targets) {
        if (inputs.stop->load()) {
            hand_over(CheckRowDone{new_client_check_result(target, "stopped")});
            continue;
        }
        hand_over(CheckStarting{target.label});
        // A failure that escapes the run (out of memory above all) is that
        // client's error, never the end of the program.
        std::optional<ClientCheckResult> row;
        try {
            row = run_client_check(inputs.executable, inputs.staged_folder, target, inputs.loadout,
                                   check_report_path(inputs.zip, target.key), inputs.stop.get());
        } catch (const std::exception& error) {
            row = new_client_check_result(target, std::string("SKV's check stopped unexpectedly: ") + error.what());
        }
        hand_over(CheckRowDone{std::move(*row)});
    }
    hand_over(CheckDone{});
}

// The install folder of the current mount when it is a folder, else the
// one the settings name when that is.
std::optional<fs::path> check_install_root(const App& app) {
    std::error_code ec;
    for (const std::string& text : {app.install_path, app.prefs.retail_install_path}) {
        if (text.empty()) continue;
        fs::path path = path_from_utf8(text);
        if (fs::is_directory(path, ec)) return path;
    }
    return std::nullopt;
}

}  // namespace

bool check_is_running(const PackageTabState& tab) { return tab.check_job && !tab.check_job->summary; }

void start_package_check(App& app, PackageTabState& tab) {
    if (!tab.result || check_is_running(tab)) return;
    const AddonEntry* addon = first_workspace_addon(app);
    if (addon == nullptr) return;
    // A job dropped while its child ran (a new package, another addon) has
    // its flag up; staging waits until that worker has ended.
    if (!tab.stage_folder->try_acquire_for(kStoppingWorkerWait)) {
        tab.check_error_line = "The previous check is still stopping its test run; press Check again in a moment.";
        return;
    }
    StageFolderRelease release(tab.stage_folder);
    const PackageResult& package = *tab.result;
    auto staged = stage_package_for_check(package, addon->folder, app.data_dir / "package_check");
    if (!staged) {
        tab.check_error_line = staged.error();
        return;
    }
    CheckPlan plan = plan_package_check(check_install_root(app), *staged, staged_addon_folders(package));
    if (plan.targets.empty()) {
        tab.check_error_line = "No installed client is one this package is for, so nothing was checked.";
        tab.check_job.reset();
        return;
    }
    fs::path executable = tab.check_program.empty() ? platform::running_program_path() : tab.check_program;
    if (executable.empty()) {
        tab.check_error_line = "SKV couldn't find its own exe to run the check: the system didn't give its path.";
        return;
    }
    const std::string loadout = tab.check_loadout.empty() ? "workspace" : tab.check_loadout;

    auto [sender, receiver] = make_channel<CheckMessage>();
    CheckStopFlag stop;
    CheckWorkerInputs inputs{std::move(sender),
                             plan.targets,
                             stop.share(),
                             std::move(executable),
                             *staged,
                             loadout,
                             path_from_utf8(package.zip.path)};
    if (!platform::start_detached_work([inputs = std::move(inputs), release = std::move(release)]() mutable {
            check_worker(std::move(inputs));
        })) {
        tab.check_error_line = "SKV couldn't start the check: the system gave no thread to run it.";
        return;
    }
    tab.check_error_line.reset();
    PackageCheckJob job{std::move(receiver), std::move(plan)};
    job.zip = package.zip.path;
    job.sha256 = package.zip.sha256;
    job.version = package.version;
    job.loadout = loadout;
    job.checked = unix_seconds_now();
    job.stop = std::move(stop);
    // The earlier job goes first, so its channel closes with it.
    tab.check_job.reset();
    tab.check_job = std::move(job);
}

bool poll_check_job(PackageCheckJob& job) {
    while (std::optional<CheckMessage> message = job.receiver.try_receive()) {
        if (auto* starting = std::get_if<CheckStarting>(&*message)) {
            job.current_client = std::move(starting->label);
        } else if (auto* row = std::get_if<CheckRowDone>(&*message)) {
            job.current_client.clear();
            job.rows.push_back(std::move(row->row));
        } else {
            CheckSummary summary;
            summary.zip = job.zip;
            summary.sha256 = job.sha256;
            summary.version = job.version;
            summary.checked = job.checked;
            summary.loadout = job.loadout;
            summary.targets = job.rows;
            job.record = write_check_json(summary);
            job.summary = std::move(summary);
            return true;
        }
    }
    return false;
}

void poll_package_check(App& app, PackageTabState& tab) {
    std::optional<PackageCheckJob>& job = tab.check_job;
    if (!job || !poll_check_job(*job)) return;
    push_dev_log(app, DevLogCategory{DevLogCategory::Workspace{}}, check_finished_line(*job));
}

bool check_passed(const CheckSummary& summary) {
    if (summary.targets.empty()) return false;
    for (const ClientCheckResult& row : summary.targets) {
        if (!row.success) return false;
    }
    return true;
}

std::string check_finished_line(const PackageCheckJob& job) {
    std::vector<std::string> clients;
    for (const ClientCheckResult& row : job.rows) clients.push_back(row.label + (row.success ? " passed" : " failed"));
    const bool passed = job.summary && check_passed(*job.summary);
    std::string line = fmt::format("The check of {} {}: {}", utf8_of_path(path_from_utf8(job.zip).filename()),
                                   passed ? "passed" : "failed", fmt::join(clients, ", "));
    if (job.record && !*job.record) line += fmt::format(" (its record wasn't written: {})", job.record->error());
    return line;
}

}  // namespace skv
