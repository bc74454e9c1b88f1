#pragma once
// The package check in the window. The Check button stages the last package
// and plans the check on the UI thread, then one worker thread runs the
// clients one after another, each as a child run of the program in its
// headless test mode, and reports over a channel that the Release tab drains
// once a frame without waiting. The UI thread never waits for a child.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <variant>
#include <vector>

#include "skv/addon_loader/channel.h"
#include "skv/app/package/package_check.h"
#include "skv/app/package/package_records.h"
#include "skv/core/result.h"

namespace skv {

struct App;
struct PackageTabState;

// What the worker tells the window: the client whose child is about to
// start, one finished row, and the end of the check (sent last, once).
struct CheckStarting {
    std::string label;
};
struct CheckRowDone {
    ClientCheckResult row;
};
struct CheckDone {};
using CheckMessage = std::variant<CheckStarting, CheckRowDone, CheckDone>;

// The stop flag a check shares with its worker. Dropping the job raises it
// too: a worker whose job is gone would otherwise start children over a
// staging folder that the next check empties and fills again.
class CheckStopFlag {
public:
    CheckStopFlag() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    CheckStopFlag(CheckStopFlag&& other) noexcept = default;
    CheckStopFlag& operator=(CheckStopFlag&& other) noexcept {
        if (this != &other) {
            raise();
            flag_ = std::move(other.flag_);
        }
        return *this;
    }
    CheckStopFlag(const CheckStopFlag&) = delete;
    CheckStopFlag& operator=(const CheckStopFlag&) = delete;
    ~CheckStopFlag() { raise(); }

    void raise() {
        if (flag_) flag_->store(true);
    }
    bool raised() const { return flag_ && flag_->load(); }
    // The worker's share.
    std::shared_ptr<std::atomic<bool>> share() const { return flag_; }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

// Held from a check's staging until its worker has ended, so a new check
// never stages while an earlier worker's child still runs in the folder.
using StageFolderGuard = std::shared_ptr<std::binary_semaphore>;
inline StageFolderGuard new_stage_folder_guard() { return std::make_shared<std::binary_semaphore>(1); }

struct PackageCheckJob {
    ChannelReceiver<CheckMessage> receiver;
    CheckPlan plan;
    // The rows received so far, in the plan's order.
    std::vector<ClientCheckResult> rows;
    // The label of the client whose child runs; empty between children.
    std::string current_client;
    // Copied from the package when the check started.
    std::string zip;
    std::string sha256;
    std::string version;
    std::string loadout;
    std::uint64_t checked = 0;
    // Both present once the worker's end has been taken: the summary, and
    // the path of `<zip stem>.check.json` or why it wasn't written.
    std::optional<CheckSummary> summary;
    std::optional<Result<std::filesystem::path, std::string>> record;
    CheckStopFlag stop;
};

// The Check button: stages the tab's last package, plans the clients and
// starts the worker, replacing the earlier job. A failure before any child
// runs (staging, no client to check, no program path, an earlier worker
// still stopping) goes to the tab's check error line and starts nothing.
void start_package_check(App& app, PackageTabState& tab);

// Takes every message waiting on the channel; true when the check's end was
// taken in this call, which builds the summary and writes the check record.
bool poll_check_job(PackageCheckJob& job);

// The Release tab's poll, once a frame while it shows a job: takes what the
// worker sent and logs the check's end, once, in the frame that takes it.
// While another tab shows, the messages wait in the channel.
void poll_package_check(App& app, PackageTabState& tab);

// A check runs from the Check button until its end is taken.
bool check_is_running(const PackageTabState& tab);

// Whether every client of a finished check passed; a check without rows
// did not.
bool check_passed(const CheckSummary& summary);

// The dev-log line of a finished check: "The check of <zip> passed:
// Retail passed, PTR passed", with the record's write error when it failed.
std::string check_finished_line(const PackageCheckJob& job);

}  // namespace skv
