#pragma once
// Where the program keeps everything between runs (the data folder), the
// copy of an older layout's data into it, and the one way paths are shown.

#include <filesystem>
#include <string>
#include <vector>

#include "skv/core/result.h"

namespace skv {

// SKV_SANDBOX_DIR when set and not empty; else, in the source checkout,
// `.skv_sandbox`; else the folder SKV inside the user's data folder
// (APPDATA on Windows, the XDG data folder on Linux). Fails with a sentence
// naming the missing variable when the system names no data folder of the
// user's, rather than keep the data in whatever folder the program was
// started from. Nothing is created.
Result<std::filesystem::path, std::string> resolve_data_dir();

// The folder of what the program keeps only to go faster and can make
// again (compiled Lua chunks, the game-data cache `game_cache`, fetched
// package externals `externals`), given the data folder. For the user's own
// data folder it is the folder SKV in the user's cache folder where the
// system has one (LOCALAPPDATA on Windows, which doesn't roam); a data
// folder chosen any other way (SKV_SANDBOX_DIR, the checkout's
// `.skv_sandbox`) holds it itself, so that such a run leaves nothing
// elsewhere.
std::filesystem::path resolve_cache_dir(const std::filesystem::path& data_folder);

// Moves the caches an older version kept in the data folder into
// `resolve_cache_dir`, each by one rename, where the cache folder is another
// and holds none of that name yet; a cache that can't be moved so stays and
// is made afresh in the cache folder. One message per cache moved.
std::vector<std::string> move_caches_to_cache_dir(const std::filesystem::path& data_folder);

// Whether the current folder holds the program's own source tree.
bool is_source_checkout();

// Copies files of the older layout (below `target` of the current folder)
// into the data folder without overwriting anything; one message per
// legacy folder that gave at least one file.
std::vector<std::string> migrate_legacy_data(const std::filesystem::path& data_folder);

// The path as text, without the Windows extended-length prefix.
std::string display_path(const std::filesystem::path& path);

}  // namespace skv
