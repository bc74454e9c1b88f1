/*
 * Packages the first addon of the workspace with the version, changelog and release type held in
 * the package tab's state. The outcome goes back the same way: a success replaces the tab's result
 * and clears its error line, a failure sets the error line, and both are written to the dev log.
 * The output folder is looked up per addon in the preferences.
 */
#include "skv/app/package/package_tab.h"

#include <fmt/format.h>

#include "common/cli_support.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/package/package.h"
#include "skv/app/report/report_helpers.h"

namespace skv {

namespace fs = std::filesystem;

// The lookup key is the folder's exact string, so another spelling of the same path misses and
// falls back to "exports" in the data folder.
fs::path package_out_dir(const App& app, const fs::path& addon_folder) {
    const auto& dirs = app.prefs.package_out_dirs;
    if (auto found = dirs.find(addon_folder.string()); found != dirs.end()) return fs::path(found->second);
    return app.data_dir / "exports";
}

void run_package_job(App& app, std::vector<FetchedExternal> fetched) {
    const AddonEntry* addon = first_workspace_addon(app);
    // With no addon in the workspace the tab and the log stay untouched.
    if (addon == nullptr) return;
    PackageTabState& tab = *app.package;
    const fs::path folder = addon->folder;
    const std::string name = addon->name;
    PackageOptions options;
    options.version = tab.version_text;
    options.changelog = tab.changelog_text;
    options.output_folder = package_out_dir(app, folder);
    options.fetched_externals = std::move(fetched);
    options.build_time = unix_seconds_now();
    options.release_type = tab.release_type;
    const DevLogCategory workspace{DevLogCategory::Workspace{}};
    auto packaged = package_addon(folder, name, options);
    if (!packaged) {
        push_dev_log(app, workspace, fmt::format("Didn't package {}: {}", name, packaged.error()));
        // An earlier successful result stays in the tab beside the new error.
        tab.error_line = packaged.error();
        return;
    }
    std::string line = fmt::format("Packaged {} {} ({} files, {}) into {}", packaged->name, packaged->version,
                                   packaged->files.size(), format_byte_size(packaged->zip.size), packaged->zip.path);
    if (!packaged->warnings.empty()) line += fmt::format(", with {} warning(s)", packaged->warnings.size());
    push_dev_log(app, workspace, std::move(line));
    tab.error_line.reset();
    // Moved last, because the log line above still reads from the packaged value.
    tab.result = std::move(*packaged);
}

}  // namespace skv
