#pragma once
// The Release tab's state and the work its buttons start, all on the UI
// thread but the externals fetch (a worker thread whose outcome the frame
// loop takes) and the package check (see check_job.h). The state follows the
// workspace addon: git and the `.pkgmeta` are read once per addon folder and
// again only when the developer asks.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "skv/addon_loader/channel.h"
#include "skv/app/package/externals.h"
#include "skv/app/package/git_state.h"
#include "skv/app/package/package_records.h"
#include "skv/app/package/pkgmeta.h"
#include "skv/app/package/check_job.h"
#include "skv/app/settings/settings_enums.h"

namespace skv {

struct App;

// The fetch thread's one message: an outcome per requested external, in
// the order they were requested.
struct ExternalsFetchJob {
    ChannelReceiver<std::vector<FetchOutcome>> receiver;
    // The requested externals' paths, for the tab's progress line.
    std::vector<std::string> paths;
};

// The addon's `.pkgmeta` as last read: none there, there but not readable
// as text (the read error), refused by the reader (its error), or read.
struct PkgmetaMissing {};
struct PkgmetaUnreadable {
    std::string error;
};
struct PkgmetaRefused {
    std::string error;
};
using PkgmetaStatus = std::variant<PkgmetaMissing, PkgmetaUnreadable, PkgmetaRefused, Pkgmeta>;

struct PackageTabState {
    std::optional<PackageCheckJob> check_job;
    std::optional<ExternalsFetchJob> fetch_job;
    // The addon folder the fields below were read for; empty at start.
    std::filesystem::path addon_folder;
    std::string version_text;
    std::string changelog_text;
    // The "Load with it" choice: empty (counts as "workspace"), "workspace",
    // "all" or "character". A change of addon keeps it.
    std::string check_loadout;
    // What the last successful fetch brought; kept after packaging.
    std::vector<FetchedExternal> fetched_externals;
    // None when the folder isn't in a git repository or git can't run.
    std::optional<GitState> git_state;
    // The last package, when it succeeded.
    std::optional<PackageResult> result;
    // The tab's red lines under the Package button and under the Check row.
    std::optional<std::string> error_line;
    std::optional<std::string> check_error_line;
    PkgmetaStatus pkgmeta;
    ReleaseType release_type = ReleaseType::Alpha;

    // Not the addon's but the process's, so a change of addon keeps them:
    // the check's staging folder guard, and the program each client's child
    // runs (empty: this program itself; tests put a stand-in script here).
    StageFolderGuard stage_folder = new_stage_folder_guard();
    std::filesystem::path check_program;
};

// Called by the tab each frame: when the folder isn't the one the state was
// read for, drops the state (its jobs with it) but the loadout choice, and
// reads git and the `.pkgmeta` for the new folder.
void follow_workspace_addon(App& app, PackageTabState& tab, const std::filesystem::path& addon_folder);

// Reads git and the `.pkgmeta` into the state. A tagged commit gives the
// version and the release type its tag implies; an untagged one its describe
// text and alpha; without git the typed version and the chosen type stay.
void refresh_package_inputs(App& app, PackageTabState& tab, const std::filesystem::path& addon_folder);

// The folder the addon's zips go to: its entry in the settings, else
// `exports` in the data folder.
std::filesystem::path package_out_dir(const App& app, const std::filesystem::path& addon_folder);

// The Add a .pkgmeta button: writes the scaffold (package-as the addon,
// ignoring skv_tests) only where no file of that name exists, then reads
// the inputs again.
void write_pkgmeta_scaffold(App& app, PackageTabState& tab, const std::filesystem::path& addon_folder,
                           const std::string& addon);

// The Package button: fetches the externals the addon's folder lacks on a
// worker (the frame loop then packages with them), or packages at once.
void start_package(App& app, PackageTabState& tab);

// A package that failed: its error goes under the button, and the last
// success goes with its check, so that no card shows an older zip as this
// package's and Check never checks it.
void note_package_failure(PackageTabState& tab, std::string error);

// Packages the workspace addon on this thread with the fetched externals
// and logs the outcome; without a workspace addon it does nothing.
void run_package_job(App& app, PackageTabState& tab, std::vector<FetchedExternal> fetched);

// The fetched externals the addon's folder has no copy of, in fetch order;
// only paths that stay inside the folder, the ones the copy may write.
std::vector<std::string> externals_missing_in_workspace(const PackageTabState& tab,
                                                       const std::filesystem::path& addon_folder);

// The copy offer's button: copies those externals into the addon's folder,
// never over an existing entry; a path that would leave the folder is
// refused with a dev-log line.
void copy_fetched_into_workspace(App& app, PackageTabState& tab, const std::filesystem::path& addon_folder,
                                 const std::string& addon);

}  // namespace skv
