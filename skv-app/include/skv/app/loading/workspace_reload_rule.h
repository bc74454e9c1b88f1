#pragma once
// When the workspace watcher's reports ask for a hot reload: each changed
// file counts once, the code view's own saves are no change from outside,
// and only a watched workspace reloads. The window follows it once a
// frame; any other run that keeps a watcher can follow it the same way.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace skv {

class ChangedPathsReceiver;

// A file the code view wrote itself, and when: the watcher's report of that
// write is not a change from outside.
struct OwnSave {
    std::filesystem::path path;
    std::chrono::steady_clock::time_point saved_at;
};

// The code view's own saves are forgotten once their age in whole seconds
// passes this: the watcher reports a write well within it.
inline constexpr std::chrono::seconds kOwnSaveMemory{2};

// What one look at the watcher found.
struct WorkspaceChanges {
    // The changed files, each once in the order first reported, without the
    // code view's own recent saves. Open tabs follow these whether or not a
    // reload follows.
    std::vector<std::filesystem::path> changed;
    // The hot reload's reason, named after the first changed file; none when
    // nothing changed or the workspace isn't watched for reloads.
    std::optional<std::string> reload_reason;
};

// Takes every path the watcher queued without blocking, forgets the own
// saves older than kOwnSaveMemory at `now` and drops the changes the
// remaining ones explain.
WorkspaceChanges take_workspace_changes(ChangedPathsReceiver& receiver, std::vector<OwnSave>& recent_own_saves,
                                        bool auto_watch_workspace, std::chrono::steady_clock::time_point now);

}  // namespace skv
