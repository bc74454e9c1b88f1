#pragma once
// Mounting one installed client: resolve its folder, open its storage, and
// take the API documentation and the game catalog from the game-data cache
// or read them from the storage (and cache them). A mount never fails: every
// outcome is a MountedInstall whose status and log lines tell what happened.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/casc/api_documentation_records.h"
#include "skv/casc/casc_storage.h"
#include "skv/casc/definition_source.h"
#include "skv/casc/game_catalog.h"
#include "skv/casc/game_data_cache.h"
#include "skv/casc/game_file_cache.h"
#include "skv/core/dev_log_category.h"

namespace skv {

struct ClientInstall;

struct MountLogLine {
    DevLogCategory category;
    std::string text;

    bool operator==(const MountLogLine&) const = default;
};

// Everything one mount produced; moved whole from the mount thread to the
// thread that applies it.
struct MountedInstall {
    // The install folder the mount was started for, as the caller held it.
    std::string install_path;
    std::string status = "No install mounted";
    // Why a folder that is there mounted nothing, as one sentence without
    // its full stop (it holds no client, the client asked for isn't
    // installed, its storage didn't open); none when it mounted, or when no
    // such folder exists. The status names the outcome; a run that shows
    // only the status would hide this cause.
    std::optional<std::string> problem;
    std::string client_key;
    std::filesystem::path client_folder;
    std::string version;
    std::vector<MountLogLine> log;
    // Lines about the catalog and the cache, logged after the documentation.
    std::vector<MountLogLine> catalog_log;
    std::shared_ptr<const CascStorage> storage;
    std::optional<ApiDocumentationLoad> api_docs;
    std::shared_ptr<Db2GameCatalog> catalog;
    std::optional<GameCacheTarget> cache_target;
    GameFileMap cached_files;
};

// Told each stage as it starts ("opening CASC storage", ...).
using MountProgress = std::function<void(std::string_view stage)>;

// Builds the game catalog from the storage's DB2 tables; its per-section
// failures go to the catalog's problems.
using CatalogBuilder = std::function<Db2GameCatalog(const CascStorage& storage, DefinitionSource& definitions)>;

struct MountRequest {
    std::string install_path;
    std::filesystem::path definitions_folder;  // the data folder's `dbd`
    // The data folder's `game_cache`; it also holds the record of failed
    // definition downloads.
    std::filesystem::path game_cache_folder;
    std::string client_key;
    MountProgress progress;
    CatalogBuilder build_catalog;
    // Downloads a definition file; none keeps the build to the local folder.
    std::optional<DefinitionFetch> fetch_definition;
    // The time retry times are counted from and compared with.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
};

MountedInstall mount_install(const MountRequest& request);

// Reads the documentation and the catalog from the storage, and caches them
// when there is a cache target and the load was complete, or lacks only what
// failed definition downloads would have given: such a catalog is cached
// with the time from which a mount builds it again.
MountedInstall load_game_data(MountedInstall mounted, const ClientInstall& install,
                              std::shared_ptr<const CascStorage> storage,
                              const std::optional<GameCacheTarget>& cache_target, const std::string& label,
                              const MountRequest& request);

// The record of failed definition downloads in the game_cache folder.
inline constexpr std::string_view kDefinitionFailureRecordFile = "failed_definitions.json";

// The web page of the definitions repository named in the download line.
inline constexpr std::string_view kDefinitionsRepositoryPage = "https://github.com/wowdev/WoWDBDefs";

}  // namespace skv
