#pragma once
// One flat, sorted listing of the workspace folder for the Workspace tab's
// file count and the Explorer's tree, so neither walks the disk per frame:
// it is rebuilt only when the workspace folder or the Lua world changes,
// and it stops at kMaxFileIndexEntries.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "skv/app/model/app.h"

namespace skv {

inline constexpr std::size_t kMaxFileIndexEntries = 20000;

// Brings `app.workspace_file_index` up to date; a complete listing also
// forgets the Explorer's expanded folders that are gone.
void refresh_workspace_file_index(App& app);

// Appends the folder's entries depth first, folders before files, each
// group by lower-cased name; hidden entries are left out. Stops the whole
// walk once the list holds kMaxFileIndexEntries.
void walk_folder_tree(const std::filesystem::path& folder, std::uint32_t depth,
                      const std::optional<std::string>& rel_prefix, std::vector<FileIndexEntry>& entries);

}  // namespace skv
