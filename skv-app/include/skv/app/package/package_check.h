#pragma once
// The package check: runs the addon's tests against the files a package
// holds instead of the workspace, on every installed client the package is
// for, each in a child run of this program in its headless test mode.

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "skv/app/package/package_records.h"
#include "skv/core/result.h"

namespace skv {

// A client the package can be checked on.
struct CheckTarget {
    std::string key;
    std::string label;
    std::string build;

    bool operator==(const CheckTarget&) const = default;
};

// A client that can't be checked, and why.
struct SkippedClient {
    std::string label;
    std::string reason;

    bool operator==(const SkippedClient&) const = default;
};

struct CheckPlan {
    std::vector<CheckTarget> targets;
    std::vector<SkippedClient> skipped;
};

// What every client's run of one check shares.
struct CheckContext {
    std::filesystem::path executable;
    std::filesystem::path staged_folder;
    std::string loadout;
    std::filesystem::path zip;
    const std::atomic<bool>* stop = nullptr;
};

// Writes the package's files (as the main zip holds them) and the tests
// the package leaves out (the workspace's `skv_tests` folder, and each
// addon's beside its .toc) below `stage_root`, which is emptied first.
// Answers the staged addon folder, or `stage_root` itself when the zip's top
// folders are several addons (staged_addon_folders).
Result<std::filesystem::path, std::string> stage_package_for_check(const PackageResult& package,
                                                                   const std::filesystem::path& workspace,
                                                                   const std::filesystem::path& stage_root);

// The zip's top folders that each hold an addon (a .toc named as the
// folder), when they aren't the package's one folder: a folder of several
// addons whose .pkgmeta moves each to the top of the zip. Empty otherwise.
std::vector<std::string> staged_addon_folders(const PackageResult& package);

// Which clients of the install the staged package is for. With
// `addon_folders` (staged_addon_folders of the package) the staged folder
// holds those addons, and a client is one when any of them is for it.
CheckPlan plan_package_check(const std::optional<std::filesystem::path>& install_root,
                             const std::filesystem::path& staged_folder,
                             const std::vector<std::string>& addon_folders = {});

// The per-client run report beside the zip: `<stem>.check-<key>.json`.
std::filesystem::path check_report_path(const std::filesystem::path& zip, const std::string& key);

// Runs this program with `--run-tests` on the staged folder for one client
// and reads the run report it writes. Blocks until the child ends or the
// stop flag is seen.
ClientCheckResult run_client_check(const std::filesystem::path& executable,
                                   const std::filesystem::path& staged_folder, const CheckTarget& target,
                                   const std::string& loadout, const std::filesystem::path& report_path,
                                   const std::atomic<bool>* stop);

// A row that carries only an error.
ClientCheckResult new_client_check_result(const CheckTarget& target, std::string error);

// The row's one-line account: "3 passed, 1 failed, 2 load error(s)".
std::string check_result_summary(const ClientCheckResult& row);

// The command line's check of one client, with its printed lines.
ClientCheckResult check_on_client(const CheckContext& context, const CheckTarget& target, std::FILE* out);

// The whole `--check` flow after packaging: stage, plan, run every client,
// write `<stem>.check.json`. `missing_install_folder` is why the install
// folder the settings name isn't one (it isn't there), in place of
// `install_root`. Answers the summary, or the error that ends the run with
// no client checked.
Result<CheckSummary, std::string> run_package_check(const PackageResult& package,
                                                    const std::filesystem::path& workspace,
                                                    const std::filesystem::path& data_folder,
                                                    const std::optional<std::filesystem::path>& install_root,
                                                    const std::optional<std::string>& missing_install_folder,
                                                    const std::string& loadout, std::FILE* out);

}  // namespace skv
