#include "side_tabs/workspace_tab/workspace_file_index.h"

#include <algorithm>
#include <set>

#include "skv/app/settings/user_prefs.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "skv/lua/world/world.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

struct ListedEntry {
    std::string name;
    std::string key;
    fs::path path;
    bool is_folder = false;
    bool linked = false;
};

}  // namespace

void walk_folder_tree(const fs::path& folder, std::uint32_t depth, const std::optional<std::string>& rel_prefix,
                      std::vector<FileIndexEntry>& entries) {
    std::vector<ListedEntry> listed;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = unicode::utf8_lossy(utf8_of_path(it->path().filename()));
        if (name.starts_with(".")) continue;
        std::error_code kind;
        const bool is_folder = it->is_directory(kind);
        // A linked folder is listed but not entered: a link back up the
        // tree would otherwise nest the walk until the cap.
        const bool linked = it->is_symlink(kind);
        std::string key = ascii::lowered(name);
        listed.push_back({std::move(name), std::move(key), it->path(), is_folder, linked});
    }
    std::stable_sort(listed.begin(), listed.end(), [](const ListedEntry& a, const ListedEntry& b) {
        if (a.is_folder != b.is_folder) return a.is_folder;
        return a.key < b.key;
    });
    for (ListedEntry& entry : listed) {
        if (entries.size() >= kMaxFileIndexEntries) return;
        std::string rel_path = rel_prefix ? *rel_prefix + "/" + entry.name : entry.name;
        entries.push_back({entry.name, entry.path, rel_path, depth, entry.is_folder});
        if (entry.is_folder && !entry.linked) walk_folder_tree(entry.path, depth + 1, rel_path, entries);
    }
}

void refresh_workspace_file_index(std::optional<WorkspaceFileIndex>& index, const App& app, PanelIntents& intents) {
    const std::string& folder = app.workspace_path;
    std::error_code ec;
    if (unicode::trim(folder).empty() || !fs::is_directory(path_from_utf8(folder), ec)) {
        index.reset();
        return;
    }
    const std::uint64_t generation = app.world ? app.world->vm_generation() : 0;
    if (index && index->folder == folder && index->vm_generation == generation) return;
    std::vector<FileIndexEntry> entries;
    walk_folder_tree(path_from_utf8(folder), 0, std::nullopt, entries);
    if (entries.size() < kMaxFileIndexEntries && app.prefs.explorer_expanded.contains(folder)) {
        std::set<std::string> present;
        for (const FileIndexEntry& entry : entries) {
            if (entry.is_folder) present.insert(entry.rel_path);
        }
        intents.edit_prefs([folder, present = std::move(present)](UserPrefs& prefs) {
            auto remembered = prefs.explorer_expanded.find(folder);
            if (remembered == prefs.explorer_expanded.end()) return;
            std::erase_if(remembered->second, [&](const std::string& rel) { return !present.contains(rel); });
            if (remembered->second.empty()) prefs.explorer_expanded.erase(remembered);
        });
    }
    index = WorkspaceFileIndex{folder, generation, std::move(entries)};
}

}  // namespace skv
