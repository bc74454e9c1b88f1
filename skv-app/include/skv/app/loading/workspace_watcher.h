#pragma once
// Watches the workspace folder for created or saved addon source files
// (.lua, .xml, .toc) and hands their paths to the UI thread, which takes
// them without blocking once per frame.

#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "skv/core/result.h"

namespace skv {

namespace platform {
class RecursiveWatch;
struct FileChange;
}  // namespace platform

// The unbounded channel of changed paths, shared by its two ends.
struct ChangedPathsChannel {
    std::mutex queue_mutex;
    std::deque<std::filesystem::path> queue;
    bool sender_alive = true;
    bool receiver_alive = true;
};

class ChangedPathsSender {
public:
    explicit ChangedPathsSender(std::shared_ptr<ChangedPathsChannel> channel);
    ~ChangedPathsSender();
    ChangedPathsSender(ChangedPathsSender&&) = default;
    ChangedPathsSender& operator=(ChangedPathsSender&&) = default;
    // Drops the path when the receiving end is gone.
    void send(std::filesystem::path path);

private:
    std::shared_ptr<ChangedPathsChannel> channel_;
};

class ChangedPathsReceiver {
public:
    struct Empty {};
    struct Disconnected {};
    using Take = std::variant<std::filesystem::path, Empty, Disconnected>;

    explicit ChangedPathsReceiver(std::shared_ptr<ChangedPathsChannel> channel);
    ~ChangedPathsReceiver();
    ChangedPathsReceiver(ChangedPathsReceiver&&) = default;
    ChangedPathsReceiver& operator=(ChangedPathsReceiver&&) = default;
    // Never blocks.
    Take try_take();

private:
    std::shared_ptr<ChangedPathsChannel> channel_;
};

// The watch handle and the receiving end. Member order matters: the watch
// (and its thread, which sends) goes before the receiver.
struct WorkspaceWatcher {
    ChangedPathsReceiver receiver;
    std::unique_ptr<platform::RecursiveWatch> watch;

    WorkspaceWatcher(std::unique_ptr<platform::RecursiveWatch> watch, ChangedPathsReceiver receiver);
    WorkspaceWatcher(WorkspaceWatcher&&) noexcept;
    WorkspaceWatcher& operator=(WorkspaceWatcher&&) noexcept;
    ~WorkspaceWatcher();
};

Result<WorkspaceWatcher, std::string> start_workspace_watcher(const std::filesystem::path& folder);

// Whether a path names an addon source file by its extension (lua, xml or
// toc, ASCII letters in any case); a name such as ".lua" has none.
bool is_watched_source_path(const std::filesystem::path& path);

// The notifier's callback: keeps created and modified source paths.
void forward_workspace_change(ChangedPathsSender& sender, const Result<platform::FileChange, std::string>& change);

}  // namespace skv
