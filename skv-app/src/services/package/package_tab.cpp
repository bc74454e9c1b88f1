/*
 * Packages a workspace addon from the state kept in one tab. follow_workspace_addon moves the tab
 * to another folder, and refresh_package_inputs rereads that folder's git state and .pkgmeta.
 * start_package either runs run_package_job at once or starts a background fetch of the externals
 * the folder lacks. run_package_job takes fetched externals as an argument and leaves either a
 * result or an error line in the tab. Externals held in the tab can then be copied into the
 * folder, which ends in another refresh.
 */
#include "skv/app/package/package_tab.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/cli_support.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/common/background_job.h"
#include "skv/app/common/byte_size.h"
#include "skv/app/model/app.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/package/package.h"
#include "skv/app/settings/data_folder.h"
#include "skv/app/settings/record_files.h"
#include "skv/core/files.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

const DevLogCategory kPackageTabLine{DevLogCategory::Workspace{}};

// The one placeholder takes the addon's name, so an addon called Foo starts with "package-as:
// Foo". Any literal brace added here must be doubled, since the text goes through fmt::format.
constexpr std::string_view kPkgmetaScaffold = "package-as: {}\n\nignore:\n  - skv_tests\n";

// Keeps four outcomes apart: no file, a file that can't be read, text that read_pkgmeta refuses,
// and a parsed Pkgmeta. Only NotFound counts as missing; any other read error carries its text
// along.
PkgmetaStatus read_pkgmeta_status(const fs::path& addon_folder) {
    auto text = read_text_file(addon_folder / ".pkgmeta");
    if (!text) {
        if (text.error().kind == FileErrorKind::NotFound) return PkgmetaMissing{};
        return PkgmetaUnreadable{text.error().text()};
    }
    auto read = read_pkgmeta(*text);
    if (!read) return PkgmetaRefused{read.error()};
    return std::move(read).value();
}

// Creates the file only where none exists: the scaffold never replaces a
// file of the developer's, even one that appeared since the tab last looked.
Result<void, std::string> create_new_file(const fs::path& path, std::string_view text) {
    std::FILE* file = open_file_for_writing(path, /*create_new=*/true);
    if (file == nullptr) return unexpected(std::string(std::strerror(errno)));
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Saved before fclose, which may overwrite errno. The file is closed even after a failed
    // write, so the handle isn't leaked.
    const int write_errno = errno;
    // Buffered text may reach the disk only here, so a full disk can show up as a failed close
    // after a write that seemed complete.
    const bool closed = std::fclose(file) == 0;
    if (!written) return unexpected(std::string(std::strerror(write_errno)));
    if (!closed) return unexpected(std::string(std::strerror(errno)));
    return {};
}

// Looks at the entry itself and doesn't follow links, so a dangling symlink counts as present. A
// path whose status can't be read counts as absent, because the error is dropped.
bool has_entry(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

void follow_workspace_addon(App& app, PackageTabState& tab, const fs::path& addon_folder) {
    // The paths are compared as text, so two spellings of one folder count as a change. The second
    // test lets a fresh tab, whose folder is still empty, load its inputs.
    if (addon_folder.compare(tab.addon_folder) == 0 && !tab.addon_folder.empty()) return;
    // These three fields outlive a change of addon. They are moved out first because the
    // assignment below resets the whole state.
    std::string loadout = std::move(tab.check_loadout);
    StageFolderGuard stage_folder = std::move(tab.stage_folder);
    fs::path check_program = std::move(tab.check_program);
    // The jobs go with the state: the fetch's late outcome is dropped on its
    // thread, and the check's worker sees its stop flag raised.
    tab = PackageTabState{};
    tab.check_loadout = std::move(loadout);
    tab.stage_folder = std::move(stage_folder);
    tab.check_program = std::move(check_program);
    // Also records the folder in the tab, which is what makes the next call with the same folder
    // return early.
    refresh_package_inputs(app, tab, addon_folder);
}

void refresh_package_inputs(App& app, PackageTabState& tab, const fs::path& addon_folder) {
    std::optional<GitState> git = read_git_state(addon_folder);
    // An exact tag wins over the describe text. With neither, or with no git state at all,
    // version_text keeps what it held; release_type also stays when there is no git state.
    if (git) {
        if (git->tag) {
            tab.version_text = *git->tag;
        } else if (git->describe) {
            tab.version_text = *git->describe;
        }
        tab.release_type = release_type_from_tag(*git);
    }
    // Moved only after the version and release type have been taken from it.
    tab.git_state = std::move(git);
    tab.pkgmeta = read_pkgmeta_status(addon_folder);
    tab.addon_folder = addon_folder;
}

fs::path package_out_dir(const App& app, const fs::path& addon_folder) {
    const auto& dirs = app.prefs.package_out_dirs;
    // The preference is keyed by the UTF-8 text of the addon's folder, so a folder without an
    // exact match gets the exports folder in the data directory.
    if (auto found = dirs.find(utf8_of_path(addon_folder)); found != dirs.end()) return path_from_utf8(found->second);
    return app.data_dir / "exports";
}

void write_pkgmeta_scaffold(App& app, PackageTabState& tab, const fs::path& addon_folder, const std::string& addon) {
    auto written = create_new_file(addon_folder / ".pkgmeta", fmt::format(kPkgmetaScaffold, addon));
    if (!written) {
        tab.error_line = "SKV couldn't write .pkgmeta: " + written.error();
        return;
    }
    // Reads the new file back, so the tab's .pkgmeta status comes from the disk and not from the
    // scaffold text.
    refresh_package_inputs(app, tab, addon_folder);
}

void start_package(App& app, PackageTabState& tab) {
    const AddonEntry* addon = first_workspace_addon(app);
    if (addon == nullptr) return;
    // A fetch or check under way makes this a silent no-op, so a second request can't replace the
    // running fetch job.
    if (tab.fetch_job || check_is_running(tab)) return;
    // A .pkgmeta that can't be read or is refused fetches nothing: the
    // packager then reports it in its own words.
    std::vector<ExternalRef> missing;
    if (auto text = read_text_file(addon->folder / ".pkgmeta")) {
        if (auto pkgmeta = read_pkgmeta(*text); pkgmeta && check_pkgmeta_paths(*pkgmeta))
            missing = externals_to_fetch(addon->folder, *pkgmeta);
    }
    if (missing.empty()) {
        // Drops what an earlier fetch left, so externals_missing_in_workspace doesn't list paths
        // this package didn't use.
        tab.fetched_externals.clear();
        run_package_job(app, tab, {});
        return;
    }
    // Collected before the list is moved into the job; the tab keeps the paths beside the job that
    // fetches them.
    std::vector<std::string> paths;
    for (const ExternalRef& external : missing) paths.push_back(external.path);
    push_dev_log(app, kPackageTabLine,
                 fmt::format("Fetching {} external(s) {}'s folder doesn't have: {}", missing.size(), addon->name,
                             fmt::join(paths, ", ")));
    tab.error_line.reset();
    // Passed to the job by value with the list and the time, so the worker needs neither app nor
    // tab.
    const fs::path cache_folder = resolve_cache_dir(app.data_dir) / "externals";
    tab.fetch_job = ExternalsFetchJob{
        start_background_job<std::vector<FetchOutcome>>(
            [missing = std::move(missing), cache = cache_folder, now = unix_seconds_now()] {
                return fetch_externals_parallel(missing, cache, external_request, now);
            }),
        std::move(paths)};
}

// The old result and its check go too, so the tab never holds an earlier zip beside the error of a
// later attempt.
void note_package_failure(PackageTabState& tab, std::string error) {
    tab.error_line = std::move(error);
    tab.result.reset();
    tab.check_job.reset();
    tab.check_error_line.reset();
}

void run_package_job(App& app, PackageTabState& tab, std::vector<FetchedExternal> fetched) {
    const AddonEntry* addon = first_workspace_addon(app);
    if (addon == nullptr) return;
    // Folder and name are copied, so the steps below don't depend on the entry staying where it
    // is.
    const fs::path folder = addon->folder;
    const std::string name = addon->name;
    PackageOptions options;
    options.version = tab.version_text;
    options.changelog = tab.changelog_text;
    options.output_folder = package_out_dir(app, folder);
    options.fetched_externals = std::move(fetched);
    options.build_time = unix_seconds_now();
    options.release_type = tab.release_type;
    auto packaged = package_addon(folder, name, options);
    if (!packaged) {
        push_dev_log(app, kPackageTabLine, fmt::format("Didn't package {}: {}", name, packaged.error()));
        note_package_failure(tab, packaged.error());
        return;
    }
    // Built while packaged still holds its fields; they are moved into the tab at the end.
    std::string line = fmt::format("Packaged {} {} ({} files, {}) into {}", packaged->name, packaged->version,
                                   packaged->files.size(), format_byte_size(packaged->zip.size), packaged->zip.path);
    if (!packaged->warnings.empty()) line += fmt::format(", with {} warning(s)", packaged->warnings.size());
    push_dev_log(app, kPackageTabLine, std::move(line));
    tab.error_line.reset();
    // A check belongs to the zip it ran on.
    tab.check_job.reset();
    tab.check_error_line.reset();
    tab.result = std::move(*packaged);
}

// Lists the fetched externals with no entry in the folder. Paths that lead out of the folder are
// left out, matching the ones copy_fetched_into_workspace refuses to copy.
std::vector<std::string> externals_missing_in_workspace(const PackageTabState& tab, const fs::path& addon_folder) {
    std::vector<std::string> paths;
    for (const FetchedExternal& external : tab.fetched_externals) {
        if (!is_contained_relative_path(external.path)) continue;
        if (!has_entry(addon_folder / path_from_utf8(external.path))) paths.push_back(external.path);
    }
    return paths;
}

void copy_fetched_into_workspace(App& app, PackageTabState& tab, const fs::path& addon_folder, const std::string& addon) {
    std::vector<FetchedExternal> copied;
    // One path that leads out of the folder is logged and skipped, and doesn't stop the others
    // from being copied.
    for (const FetchedExternal& external : tab.fetched_externals) {
        if (is_contained_relative_path(external.path)) {
            copied.push_back(external);
            continue;
        }
        push_dev_log(app, kPackageTabLine,
                     fmt::format("Didn't copy {} into {}'s folder: its path leads out of the folder", external.path,
                                 addon));
    }
    auto written = copy_externals_into_addon(addon_folder, copied);
    if (!written) {
        tab.error_line = written.error();
        return;
    }
    // An empty list means nothing was written, so nothing is logged, but the inputs are still
    // reread below.
    if (!written->empty()) {
        push_dev_log(app, kPackageTabLine,
                     fmt::format("Copied {} into {}'s folder", fmt::join(*written, ", "), addon));
    }
    refresh_package_inputs(app, tab, addon_folder);
}

}  // namespace skv
