#pragma once
// The game-data cache: per client, mount.bin (the API documentation and the
// game catalog of one build, and when an incomplete catalog is built again)
// and files.bin (the install's text files that loads read), each beginning
// with the key of the build that wrote it. Both
// are written to a temporary file and renamed, and read all or nothing: a
// file that does not decode is reported with a reason and rebuilt.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "skv/casc/api_documentation_records.h"
#include "skv/casc/game_catalog.h"
#include "skv/casc/game_file_cache.h"
#include "skv/core/result.h"

namespace skv {

class CatalogReader;
struct CatalogDecodeError;
struct ClientInstall;

inline constexpr std::uint32_t kGameCacheFormat = 25;

struct CacheKey {
    std::uint32_t format = kGameCacheFormat;
    std::string target;   // the client key
    std::string version;
    std::string build_key;  // empty when the install has none
    bool operator==(const CacheKey&) const = default;
};

// One client's cache folder and the key its files must carry.
struct GameCacheTarget {
    std::filesystem::path folder;
    CacheKey key;
};

// One folder of the cache listing.
struct GameCacheEntry {
    std::string name;
    std::optional<CacheKey> key;  // of mount.bin, else files.bin
    std::uint64_t size = 0;
    bool operator==(const GameCacheEntry&) const = default;
};

struct MountCacheContents {
    ApiDocumentationLoad documentation;
    Db2GameCatalog catalog;
    // Set when the catalog was built while definition downloads failed: the
    // time (seconds since 1970) from which a mount builds it again.
    std::optional<std::uint64_t> rebuild_after;
};

CacheKey cache_key_for_install(const ClientInstall& install);

// Why a stored key does not serve the expected one; none when they are equal.
std::optional<std::string> cache_key_mismatch(const CacheKey& stored, const CacheKey& expected);

// The records of the cache files, read from where the reader stands.
Result<CacheKey, CatalogDecodeError> deserialize_cache_key(CatalogReader& reader);
Result<GameFileMap, CatalogDecodeError> deserialize_cached_install_files(CatalogReader& reader);
Result<ApiDocumentationLoad, CatalogDecodeError> deserialize_api_documentation_load(CatalogReader& reader);

// The readers answer the value or the reason the file cannot serve.
Result<GameFileMap, std::string> read_files_cache(const GameCacheTarget& target, std::string_view file_name);
Result<MountCacheContents, std::string> read_mount_cache(const GameCacheTarget& target, std::string_view file_name);

// The writers answer the written file's size or the system's error text. A
// failed write leaves the earlier file as it was.
Result<std::uint64_t, std::string> write_files_cache(const GameCacheTarget& target, std::string_view file_name,
                                                     const GameFileMap& files);
Result<std::uint64_t, std::string> write_mount_cache(const GameCacheTarget& target, std::string_view file_name,
                                                     const ApiDocumentationLoad& documentation,
                                                     const Db2GameCatalog& catalog,
                                                     std::optional<std::uint64_t> rebuild_after = std::nullopt);

// Only the key at the start of one cache file.
Result<CacheKey, std::string> read_cache_key_header(const std::filesystem::path& path);

// The client folders of the game_cache folder, by name; never fails.
std::vector<GameCacheEntry> list_game_caches(const std::filesystem::path& game_cache_folder);

// The path's components joined with a backslash.
std::string join_path_components(const std::filesystem::path& path);

}  // namespace skv
