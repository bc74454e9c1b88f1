#pragma once
// The installed game's text files (Blizzard UI Lua, XML, .toc, key-binding
// XML) kept in memory once read out of the client's storage, together with
// an entry for every path the storage cannot deliver. Shared between the UI
// thread and the workers; the whole set is saved between runs by the
// game-data cache.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "skv/core/result.h"
#include "skv/core/game_type.h"

namespace skv {

// Why the storage did not deliver a file. A file that it cannot deliver
// (not named by the root manifest, not in the local index, encrypted, ...)
// stays so for the life of the storage; a transient failure (an I/O error
// while the game updates its archives, say) may pass on the next read.
enum class GameFileReadFailure { Undeliverable, Transient };

// What the cache reads game files from: the client's opened storage, which
// matches game paths without regard to letter case or slash direction.
// Implementations are read by several threads at once.
class GameFileSource {
public:
    virtual ~GameFileSource() = default;
    virtual Result<std::vector<std::uint8_t>, GameFileReadFailure> read_file_by_path(std::string_view game_path) const = 0;
    // Whether the root manifest names the path; reads no file data.
    virtual bool has_file_path(std::string_view game_path) const = 0;
};

// Cache key -> file text, or nothing for a file the storage cannot deliver.
using GameFileMap = std::unordered_map<std::string, std::optional<std::string>>;

class CachedInstallFiles {
public:
    // files: the entries restored from the game-data cache, or none.
    CachedInstallFiles(std::shared_ptr<const GameFileSource> storage, std::string_view client_key,
                       GameFileMap files = {});

    CachedInstallFiles(const CachedInstallFiles&) = delete;
    CachedInstallFiles& operator=(const CachedInstallFiles&) = delete;

    // The file's text, or nothing when the storage cannot deliver it. Reads
    // the storage only for a path not yet cached.
    std::optional<std::string> read_game_file(std::string_view path) const;

    // Whether the file can be read; never adds an entry.
    bool game_file_exists(std::string_view path) const;

    // Every (cache key, text) entry that holds text, in map order.
    std::vector<std::pair<std::string, std::string>> list_cached_game_files() const;

    // The number of entries, those of missing files included.
    std::size_t cached_entry_count() const;

    // A copy of the whole map when an entry was added since the last call,
    // else nothing.
    std::optional<GameFileMap> take_file_cache_if_dirty() const;

    // The addon loader's file-source operations, for the Blizzard addons that
    // live in the storage.
    static std::string_view debug_description() { return "CachedInstallFiles"; }
    // Appends the relative path's pieces to the base without touching any disk.
    static std::string resolve_path(std::string_view base, std::string_view relative);
    std::optional<std::string> read_text(std::string_view path) const;
    bool exists(std::string_view path) const { return game_file_exists(path); }
    GameType game_type() const { return game_type_; }
    bool beta_or_ptr_client() const { return beta_or_ptr_client_; }

private:
    std::shared_ptr<const GameFileSource> storage_;
    mutable std::shared_mutex files_lock_;  // guards files_
    mutable GameFileMap files_;
    mutable std::atomic<bool> changed_{false};
    GameType game_type_;
    bool beta_or_ptr_client_;
};

// The cache key of a game path: '/' made '\' and ASCII letters lowered,
// nothing else changed.
std::string normalize_game_path(std::string_view path);

// The total size of the plain files directly inside folder / name; 0 when
// it cannot be listed or the name is not a single folder name.
std::uintmax_t cache_folder_size(const std::filesystem::path& folder, std::string_view name);

}  // namespace skv
