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
#include "panel/panel_intents.h"

namespace skv {

inline constexpr std::size_t kMaxFileIndexEntries = 20000;

// One file or folder of the workspace listing.
struct FileIndexEntry {
    std::string name;
    std::filesystem::path path;
    std::string rel_path;
    std::uint32_t depth = 0;
    bool is_folder = false;
    bool operator==(const FileIndexEntry&) const = default;
};

// The workspace folder's files and folders, depth first, folders before
// files; rebuilt when the folder or the Lua world changes.
struct WorkspaceFileIndex {
    std::string folder;
    std::uint64_t vm_generation = 0;
    std::vector<FileIndexEntry> entries;
};

// Brings the index up to date with the model's workspace folder and Lua
// world; a complete listing also asks to forget the Explorer's expanded
// folders that are gone.
void refresh_workspace_file_index(std::optional<WorkspaceFileIndex>& index, const App& app, PanelIntents& intents);

// Appends the folder's entries depth first, folders before files, each
// group by lower-cased name; hidden entries are left out. Stops the whole
// walk once the list holds kMaxFileIndexEntries.
void walk_folder_tree(const std::filesystem::path& folder, std::uint32_t depth,
                      const std::optional<std::string>& rel_prefix, std::vector<FileIndexEntry>& entries);

}  // namespace skv
