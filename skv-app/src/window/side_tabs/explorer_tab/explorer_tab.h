#pragma once
// The Explorer side tab's rules: the tree rows a set of expanded folders
// shows, the folders to open so a file shows, the outline of a Lua file,
// and whether a file has unsaved edits in the code view.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "side_tabs/workspace_tab/workspace_file_index.h"
#include "skv/app/editor/editor_state.h"

namespace skv {

inline constexpr std::size_t kExplorerRowLimit = 2000;

struct VisibleTreeRows {
    std::vector<std::size_t> indices;
    bool cut = false;
};

// The entries shown: a folder's descendants only while it is expanded; at
// most `limit` of them.
VisibleTreeRows visible_tree_rows(const std::vector<FileIndexEntry>& entries, const std::set<std::string>& expanded,
                                  std::size_t limit);

// Expands every folder above the file (found without regard to ASCII case);
// answers whether any was newly expanded.
bool reveal_in_tree(const std::vector<FileIndexEntry>& entries, std::set<std::string>& expanded,
                    std::string_view relative_path);

struct OutlineEntry {
    std::string name;
    std::uint64_t line = 0;
    bool operator==(const OutlineEntry&) const = default;
};

// The named functions a Lua tab declares, one per line; other tabs have none.
std::vector<OutlineEntry> find_lua_functions(const EditorTab& tab);

// The entry whose function holds the cursor's line: the last one that
// starts at or above it; none above the first.
std::optional<std::size_t> outline_entry_at(const std::vector<OutlineEntry>& outline, std::uint64_t cursor_line);

bool file_has_unsaved_changes(const std::vector<EditorTab>& tabs, const std::filesystem::path& path);

}  // namespace skv
