#pragma once
// Mounting one installed client: resolve its folder, open its storage, and
// take the API documentation and the game catalog from the game-data cache
// or read them from the storage (and cache them). A mount never fails: every
// outcome is a MountedInstall whose status and log lines tell what happened.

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
    std::filesystem::path game_cache_folder;   // the data folder's `game_cache`
    std::string client_key;
    MountProgress progress;
    CatalogBuilder build_catalog;
    // Downloads a definition file; none keeps the build to the local folder.
    std::optional<DefinitionFetch> fetch_definition;
};

MountedInstall mount_install(const MountRequest& request);

// Reads the documentation and the catalog from the storage, and caches them
// when the load was complete and there is a cache target.
MountedInstall load_game_data(MountedInstall mounted, const ClientInstall& install,
                              std::shared_ptr<const CascStorage> storage,
                              const std::optional<GameCacheTarget>& cache_target, const std::string& label,
                              const MountRequest& request);

// The web page of the definitions repository named in the download line.
inline constexpr std::string_view kDefinitionsRepositoryPage = "https://github.com/wowdev/WoWDBDefs";

}  // namespace skv
