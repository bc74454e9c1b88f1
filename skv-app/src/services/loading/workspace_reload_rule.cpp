#include "skv/app/loading/workspace_reload_rule.h"

#include <algorithm>

#include "skv/app/agent/agent_file_rules.h"
#include "skv/app/loading/workspace_watcher.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace {

namespace fs = std::filesystem;

std::string changed_file_name(const fs::path& path) {
    const std::string name = utf8_of_path(path.filename());
    if (name.empty() || !unicode::is_valid_utf8(name)) return "file.lua";
    return name;
}

}  // namespace

WorkspaceChanges take_workspace_changes(ChangedPathsReceiver& receiver, std::vector<OwnSave>& recent_own_saves,
                                        bool auto_watch_workspace, std::chrono::steady_clock::time_point now) {
    WorkspaceChanges changes;
    std::vector<fs::path>& changed = changes.changed;
    for (;;) {
        ChangedPathsReceiver::Take taken = receiver.try_take();
        auto* path = std::get_if<fs::path>(&taken);
        if (path == nullptr) break;
        if (std::find(changed.begin(), changed.end(), *path) == changed.end()) changed.push_back(std::move(*path));
    }

    std::erase_if(recent_own_saves, [now](const OwnSave& save) {
        return std::chrono::duration_cast<std::chrono::seconds>(now - save.saved_at) > kOwnSaveMemory;
    });
    std::erase_if(changed, [&recent_own_saves](const fs::path& path) {
        return std::any_of(recent_own_saves.begin(), recent_own_saves.end(),
                           [&path](const OwnSave& save) { return paths_equal(save.path, path); });
    });
    if (changed.empty() || !auto_watch_workspace) return changes;
    changes.reload_reason = "Watcher detected save in " + changed_file_name(changed.front());
    return changes;
}

}  // namespace skv
