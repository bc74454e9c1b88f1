/*
 * Mounts a game client from a requested folder: resolves the client, opens its CASC storage, then
 * takes the API documentation and DB2 catalog from the game data cache or reads them from the
 * storage. mount_install runs these steps in order and returns early when the client or its
 * storage can't be had; load_game_data finishes the mount when the cache doesn't serve it, and
 * saves the result if given a cache target. The partly filled MountedInstall is moved from one to
 * the other, so log lines and cached files gathered earlier are kept. Failed steps are told as
 * text in the result.
 */
#include "skv/casc/install_mount.h"
#include "skv/core/utf8_path.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "install_text.h"
#include "skv/casc/api_documentation.h"
#include "skv/casc/casc_error.h"
#include "skv/casc/casc_file_source.h"
#include "skv/casc/client_install.h"
#include "skv/casc/install_discovery.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMountCacheFile = "mount.bin";
constexpr std::string_view kFilesCacheFile = "files.bin";

// Timing starts at construction, so each instance is declared right before the work it measures.
// The steady clock keeps a change of the system time out of the figures.
class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

void report(const MountRequest& request, std::string_view stage) {
    if (request.progress) request.progress(stage);
}

void log_engine(std::vector<MountLogLine>& lines, std::string text) {
    lines.push_back({DevLogCategory{DevLogCategory::Engine{}}, std::move(text)});
}

// Failures go under the LuaError category, while log_engine takes the notices that call for no
// fix.
void log_error(std::vector<MountLogLine>& lines, std::string text) {
    lines.push_back({DevLogCategory{DevLogCategory::LuaError{}}, std::move(text)});
}

// The table a catalog problem names when the install has no such table: its
// section's text is the storage's words for a path it doesn't know.
std::optional<std::string> missing_table_of(std::string_view problem) {
    // A path the wording can't contain is put through the real error text, which is then split
    // around it. The match so follows the storage's wording without a second copy of it. Both
    // strings are static because the two views point into kWords.
    static const std::string kMarker = "\x01";
    static const std::string kWords = CascError::path_not_in_root(kMarker).text();
    const std::string_view before = std::string_view(kWords).substr(0, kWords.find(kMarker));
    const std::string_view after = std::string_view(kWords).substr(kWords.find(kMarker) + kMarker.size());
    // The match needs the ": " that ends a section's prefix, hence the 2 skipped below. A problem
    // made of "X: ", the leading words, "DBFilesClient\Foo.db2" and the trailing words gives
    // "Foo".
    const std::size_t start = problem.find(": " + std::string(before));
    if (start == std::string_view::npos || !problem.ends_with(after)) return std::nullopt;
    std::string_view path = problem.substr(start + 2 + before.size());
    path.remove_suffix(after.size());
    constexpr std::string_view kFolder = "DBFilesClient\\";
    constexpr std::string_view kExtension = ".db2";
    // A missing file outside this folder or with another extension is no table, so its problem
    // stays an error of its own. The comparison is case-sensitive.
    if (!path.starts_with(kFolder) || !path.ends_with(kExtension)) return std::nullopt;
    path.remove_prefix(kFolder.size());
    path.remove_suffix(kExtension.size());
    return std::string(path);
}

// Each problem is an error of its own, but the tables the install lacks (one
// built from the public UI source has none at all) make one notice: the
// install is as it is, and a line per section would bury the errors that
// are the developer's to fix.
void log_catalog_problems(std::vector<MountLogLine>& lines, const std::vector<std::string>& problems) {
    std::vector<std::string> missing;
    for (const std::string& problem : problems) {
        std::optional<std::string> table = missing_table_of(problem);
        if (!table) {
            // Sections that lack the same table add its name once; the names keep the order in
            // which they were first met.
            log_error(lines, "DB2 " + problem);
        } else if (std::find(missing.begin(), missing.end(), *table) == missing.end()) {
            missing.push_back(std::move(*table));
        }
    }
    if (missing.empty()) return;
    const bool one = missing.size() == 1;
    log_engine(lines, fmt::format("The install has no DB2 {} {}: the game data SKV reads from {} stays empty.",
                                  one ? "table" : "tables", fmt::join(missing, ", "), one ? "it" : "them"));
}

std::string catalog_counts(const Db2GameCatalog& catalog) {
    return fmt::format("{} atlases, {} items, {} spell names, and {} encounters", catalog.atlases.size(),
                       catalog.items.size(), catalog.spell_names.size(), catalog.encounters.size());
}

std::uint64_t unix_seconds(std::chrono::system_clock::time_point time) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    // A time before 1970 becomes 0, since the cast to unsigned would turn a small negative count
    // into a huge one.
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

std::chrono::system_clock::time_point from_unix_seconds(std::uint64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(static_cast<std::int64_t>(seconds)));
}

// Why a cached catalog that was built while definition downloads failed is
// built again; none while its retry time is ahead. A time further ahead than
// any build sets is not trusted.
std::optional<std::string> rebuild_reason(const MountCacheContents& cached, std::chrono::system_clock::time_point now) {
    if (!cached.rebuild_after) return std::nullopt;
    const std::uint64_t due = *cached.rebuild_after;
    // The cached catalog serves while now < due <= now + delay. With now at 1000 and a delay of D
    // seconds, a due time of 1000 rebuilds, 1001 to 1000 + D serves, and 1001 + D rebuilds.
    if (due > unix_seconds(now) && due <= unix_seconds(now + kDefinitionRetryDelay)) return std::nullopt;
    return std::string("its DB2 catalog was built while definition downloads failed, and their retry time has come");
}

std::string open_status(const ClientInstall& install) {
    // The name comes from the install that was found, not from the request, as the two clients can
    // differ.
    return fmt::format("{} {} \u2022 CASC open", client_display_name(client_key_of_install(install)),
                       install.version);
}

}  // namespace

MountedInstall mount_install(const MountRequest& request) {
    const std::string display_name = client_display_name(request.client_key);
    MountedInstall mounted;
    mounted.install_path = request.install_path;
    mounted.client_key = request.client_key;
    // A folder worked out from the request alone, so that a failed mount still has one; the
    // resolved install's folder replaces it below.
    mounted.client_folder = client_dir(install_root_of(path_from_utf8(request.install_path)), request.client_key);

    auto resolved = resolve_client_install(path_from_utf8(request.install_path), request.client_key);
    if (!resolved) {
        const ClientInstallError& error = resolved.error();
        // The settings name the game's default folder until one is picked:
        // a folder that isn't there is no install, and only one that is
        // there but gave no client is a fault to name.
        std::error_code ec;
        // The error_code overload makes a folder that can't be examined count as absent instead of
        // throwing.
        const bool folder_there =
            !request.install_path.empty() && fs::is_directory(path_from_utf8(request.install_path), ec);
        if (error.kind == ClientInstallError::Kind::ClientNotInstalled) {
            mounted.status = display_name + " isn't installed";
            if (folder_there) mounted.problem = error.text();
            log_error(mounted.log, fmt::format("{}. Pick another client target in Settings, or install {}; running "
                                               "without its addons, assets, or API documentation.",
                                               error.text(), display_name));
        } else {
            // Unlike the branch above, this one leaves the status as it was and logs a notice, not
            // an error, even when the folder exists.
            if (folder_there) mounted.problem = fmt::format("No WoW client found at '{}'", request.install_path);
            log_engine(mounted.log, fmt::format("No WoW client found at '{}'; running without {} addons, assets, or "
                                                "API documentation.",
                                                request.install_path, display_name));
        }
        return mounted;
    }
    // A reference into `resolved`, which must therefore outlive every use of `install`, the call
    // to load_game_data included.
    const ClientInstall& install = *resolved;
    mounted.client_folder = install.client_folder;
    mounted.version = install.version;

    report(request, "opening CASC storage");
    const Stopwatch open_timer;
    auto opened = open_casc_storage(install);
    // The client was found here, so the problem is set without the folder check above, and the
    // version is already in the result.
    if (!opened) {
        mounted.status = fmt::format("{} {} \u2022 CASC unavailable", display_name, install.version);
        mounted.problem = fmt::format("Found WoW {} at '{}', but opening its CASC storage failed: {}", install.version,
                                      request.install_path, opened.error().text());
        log_error(mounted.log, *mounted.problem);
        return mounted;
    }
    auto storage = std::make_shared<const CascStorage>(std::move(opened).value());
    log_engine(mounted.log,
               fmt::format("Opened CASC storage for {} ({}) in {:.2f}s: {} enUS files, {} with known paths.",
                           storage->build_name.value_or(install.product), install.version, open_timer.seconds(),
                           storage->root.files.size(), storage->root.names.size()));

    // The key describes the install that was resolved, not the one requested; the comparison below
    // relies on that.
    const CacheKey key = cache_key_for_install(install);
    const GameCacheTarget target{request.game_cache_folder / key.target, key};
    const std::string label = fmt::format("{} ({})", install.version, key.target);

    if (key.target != request.client_key) {
        log_engine(mounted.log,
                   fmt::format("The install is the {} client and the workspace targets {}: its data isn't cached.",
                               key.target, request.client_key));
        // With no cache target, load_game_data neither saves its result nor leaves a target in the
        // mounted install. The cache isn't read on this path either.
        return load_game_data(std::move(mounted), install, std::move(storage), std::nullopt, label, request);
    }

    report(request, "reading the game data cache");
    const Stopwatch cache_timer;
    // The UI files are cached apart from the documentation and catalog: a failed read here only
    // costs a notice, and files that were read stay in the result even if the mount cache below
    // isn't served.
    if (auto files = read_files_cache(target, kFilesCacheFile)) {
        mounted.cached_files = std::move(files).value();
    } else {
        log_engine(mounted.log, fmt::format("The Blizzard UI files of {} are read from the install as they're "
                                            "needed: the game data cache doesn't have them, as {}.",
                                            label, files.error()));
    }
    auto cached = read_mount_cache(target, kMountCacheFile);
    // Holds the reason to go back to the install, either a cache that couldn't be read or a
    // catalog due for a rebuild; empty means the cache serves.
    std::optional<std::string> not_served;
    if (!cached) {
        not_served = cached.error();
    } else {
        not_served = rebuild_reason(*cached, request.now);
    }
    if (not_served) {
        log_engine(mounted.log, fmt::format("Reading the API documentation and DB2 tables of {} from the install: "
                                            "the game data cache doesn't serve them, as {}.",
                                            label, *not_served));
        // Passing the target lets the fresh result be saved to the cache that just failed to
        // serve.
        return load_game_data(std::move(mounted), install, std::move(storage), target, label, request);
    }
    // The names bind by position, so they must keep the order of the members of
    // MountCacheContents.
    auto [documentation, catalog, rebuild_after] = std::move(cached).value();
    log_engine(mounted.log, fmt::format("Loaded the API documentation and DB2 catalog of {} from the game data cache "
                                        "in {:.2f}s ({} cached files).",
                                        label, cache_timer.seconds(), mounted.cached_files.size()));
    log_engine(mounted.catalog_log,
               fmt::format("Read {} from the game data cache ({} encrypted hotfix sections skipped).",
                           catalog_counts(catalog), catalog.encrypted_sections));
    // A cached catalog can carry the problems of failed downloads, so they are logged on each
    // mount it serves. This and the counts above must come before the catalog is moved out below.
    log_catalog_problems(mounted.catalog_log, catalog.problems);
    // A retry time still set here lies ahead, as rebuild_reason has turned down the ones that are
    // due.
    if (rebuild_after) {
        log_engine(mounted.catalog_log,
                   fmt::format("The DB2 catalog of {} in the game data cache is incomplete, as definition downloads "
                               "failed; the first mount after {} builds it again.",
                               label, retry_time_text(from_unix_seconds(*rebuild_after))));
    }
    mounted.api_docs = std::move(documentation);
    mounted.catalog = std::make_shared<Db2GameCatalog>(std::move(catalog));
    mounted.status = open_status(install);
    mounted.storage = std::move(storage);
    mounted.cache_target = target;
    return mounted;
}

// Reads documentation and catalog from the storage and completes `mounted`. Neither missing
// documentation nor catalog problems fail the mount: they are logged, and the status still says
// the storage is open. An empty `cache_target` means nothing is saved.
MountedInstall load_game_data(MountedInstall mounted, const ClientInstall& install,
                              std::shared_ptr<const CascStorage> storage,
                              const std::optional<GameCacheTarget>& cache_target, const std::string& label,
                              const MountRequest& request) {
    report(request, "reading the API documentation");
    const Stopwatch docs_timer;
    if (auto documentation = read_api_documentation(*storage)) {
        log_engine(mounted.log, fmt::format("Read {} API documentation files in {:.2f}s.",
                                            documentation->files_read, docs_timer.seconds()));
        mounted.api_docs = std::move(documentation).value();
    } else {
        // api_docs stays unset here, which also keeps the catalog out of the cache further down.
        log_error(mounted.log, fmt::format("Could not read Blizzard_APIDocumentationGenerated: {}; using SKV's "
                                           "built-in signatures.",
                                           documentation.error().text()));
    }

    report(request, "reading DB2 tables");
    DefinitionSource definitions(request.definitions_folder, request.fetch_definition);
    // The failure record and the clock have to be set before build_catalog gets the definitions.
    // With an empty cache folder, the joined path would be relative to the working directory, so
    // no record is set.
    if (!request.game_cache_folder.empty()) {
        definitions.failure_record =
            request.game_cache_folder / install_text::path_from_text(kDefinitionFailureRecordFile);
    }
    definitions.now = request.now;
    const Stopwatch catalog_timer;
    // The builder is optional; without one the mount gets a default catalog.
    auto catalog = std::make_shared<Db2GameCatalog>(request.build_catalog ? request.build_catalog(*storage, definitions)
                                                                          : Db2GameCatalog{});
    if (!definitions.downloaded.empty()) {
        std::string paths;
        for (const std::string& path : definitions.downloaded) {
            if (!paths.empty()) paths += ", ";
            paths += path;
        }
        log_engine(mounted.catalog_log, fmt::format("Downloaded {} from WoWDBDefs ({}, CC BY-SA 4.0) into {}.", paths,
                                                    kDefinitionsRepositoryPage, utf8_of_path(request.definitions_folder)));
    }
    log_engine(mounted.catalog_log,
               fmt::format("Read {} from DB2 in {:.2f}s ({} encrypted hotfix sections skipped).",
                           catalog_counts(*catalog), catalog_timer.seconds(), catalog->encrypted_sections));
    log_catalog_problems(mounted.catalog_log, catalog->problems);

    // A catalog that lacks only what failed downloads would have given is
    // cached all the same, so that the next mounts don't wait on the
    // network again; it is built again from the downloads' retry time. Any
    // other problem keeps it out of the cache, as it keeps a whole one out.
    const std::optional<std::chrono::system_clock::time_point> retry = definitions_retry_time(definitions);
    const bool complete = catalog->problems.empty();
    // One problem of another kind is enough to make this false. all_of is true for an empty list,
    // so a complete catalog can pass as well; the code below therefore looks at `complete` first.
    const bool lacks_only_downloads =
        retry && std::all_of(catalog->problems.begin(), catalog->problems.end(), [&](const std::string& problem) {
            return is_failed_download_problem(definitions, problem);
        });
    if (cache_target) {
        // The cache entry holds both parts, so missing documentation blocks it even for a complete
        // catalog. With documentation loaded, a catalog whose only problem is a failed download is
        // saved with a retry time; add one unreadable table and nothing is saved.
        if (!mounted.api_docs || (!complete && !lacks_only_downloads)) {
            log_engine(mounted.catalog_log,
                       fmt::format("The API documentation and DB2 catalog of {} aren't cached: they didn't load "
                                   "completely, so the next mount reads them again.",
                                   label));
        } else {
            report(request, "saving the game data cache");
            const Stopwatch save_timer;
            // An incomplete catalog gets this far only through lacks_only_downloads, which
            // requires `retry`, so the dereference has a value. A complete one is stored without a
            // time and isn't rebuilt on that ground.
            const std::optional<std::uint64_t> rebuild_after =
                complete ? std::nullopt : std::optional<std::uint64_t>(unix_seconds(*retry));
            auto written =
                write_mount_cache(*cache_target, kMountCacheFile, *mounted.api_docs, *catalog, rebuild_after);
            // On success `written` holds the size in bytes: 5242880 / 1048576 is logged as 5.0 MB.
            if (written && !complete) {
                log_engine(mounted.catalog_log,
                           fmt::format("Saved the API documentation and the incomplete DB2 catalog of {} to the game "
                                       "data cache ({:.1f} MB) in {:.2f}s: definition downloads failed, so the next "
                                       "mounts read them from there until {}, when the catalog is built again.",
                                       label, static_cast<double>(*written) / 1048576.0, save_timer.seconds(),
                                       retry_time_text(*retry)));
            } else if (written) {
                log_engine(mounted.catalog_log,
                           fmt::format("Saved the API documentation and DB2 catalog of {} to the game data cache "
                                       "({:.1f} MB) in {:.2f}s; the next mount of this build reads them from there.",
                                       label, static_cast<double>(*written) / 1048576.0, save_timer.seconds()));
            } else {
                // A failed save is only logged; the data just read still goes into the mount.
                log_error(mounted.catalog_log,
                          fmt::format("Could not save the game data cache for {}: {}", label, written.error()));
            }
        }
    }
    // Moved only now, because the checks and the cache write above still read the catalog.
    mounted.catalog = std::move(catalog);
    mounted.status = open_status(install);
    mounted.storage = std::move(storage);
    mounted.cache_target = cache_target;
    return mounted;
}

}  // namespace skv
