#pragma once
// The Package tab's state and the packaging it starts: the fetch of the
// externals the addon's folder lacks runs on a worker thread, and the frame
// then packages on the UI thread with what it brought.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "skv/addon_loader/channel.h"
#include "skv/app/externals/externals.h"
#include "skv/app/package/package_records.h"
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

struct PackageTabState {
    std::optional<ExternalsFetchJob> fetch_job;
    std::string version_text;
    std::string changelog_text;
    ReleaseType release_type = ReleaseType::Alpha;
    // What the last successful fetch brought; kept after packaging.
    std::vector<FetchedExternal> fetched_externals;
    // The last successful package.
    std::optional<PackageResult> result;
    // The tab's red line under the Package button.
    std::optional<std::string> error_line;
};

// The folder the addon's zips go to: its entry in the settings, else
// `exports` in the data folder.
std::filesystem::path package_out_dir(const App& app, const std::filesystem::path& addon_folder);

// Packages the workspace addon on this thread with the fetched externals
// and logs the outcome; without a workspace addon it does nothing.
void run_package_job(App& app, std::vector<FetchedExternal> fetched);

}  // namespace skv
