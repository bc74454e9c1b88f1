#include "skv/app/loading/workspace_watcher.h"

#include "platform/file_watcher.h"
#include "skv/app/common/ui_wake.h"
#include "skv/app/settings/record_files.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

ChangedPathsSender::ChangedPathsSender(std::shared_ptr<ChangedPathsChannel> channel) : channel_(std::move(channel)) {}

ChangedPathsSender::~ChangedPathsSender() {
    if (!channel_) return;
    std::lock_guard lock(channel_->queue_mutex);
    channel_->sender_alive = false;
}

void ChangedPathsSender::send(fs::path path) {
    {
        std::lock_guard lock(channel_->queue_mutex);
        if (!channel_->receiver_alive) return;
        channel_->queue.push_back(std::move(path));
    }
    wake_ui();
}

ChangedPathsReceiver::ChangedPathsReceiver(std::shared_ptr<ChangedPathsChannel> channel)
    : channel_(std::move(channel)) {}

ChangedPathsReceiver::~ChangedPathsReceiver() {
    if (!channel_) return;
    std::lock_guard lock(channel_->queue_mutex);
    channel_->receiver_alive = false;
    channel_->queue.clear();
}

ChangedPathsReceiver::Take ChangedPathsReceiver::try_take() {
    std::lock_guard lock(channel_->queue_mutex);
    if (!channel_->queue.empty()) {
        fs::path path = std::move(channel_->queue.front());
        channel_->queue.pop_front();
        return path;
    }
    if (!channel_->sender_alive) return Disconnected{};
    return Empty{};
}

WorkspaceWatcher::WorkspaceWatcher(std::unique_ptr<platform::RecursiveWatch> w, ChangedPathsReceiver r)
    : receiver(std::move(r)), watch(std::move(w)) {}
WorkspaceWatcher::WorkspaceWatcher(WorkspaceWatcher&&) noexcept = default;
WorkspaceWatcher& WorkspaceWatcher::operator=(WorkspaceWatcher&&) noexcept = default;
WorkspaceWatcher::~WorkspaceWatcher() = default;

bool is_watched_source_path(const fs::path& path) {
    const std::string name = utf8_of_path(path.filename());
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string extension = ascii::lowered(name.substr(dot + 1));
    if (!unicode::is_valid_utf8(extension)) return false;
    return extension == "lua" || extension == "xml" || extension == "toc";
}

void forward_workspace_change(ChangedPathsSender& sender, const Result<platform::FileChange, std::string>& change) {
    if (!change) return;
    using Kind = platform::FileChange::Kind;
    if (change->kind != Kind::Create && change->kind != Kind::Modify) return;
    for (const fs::path& path : change->paths) {
        if (is_watched_source_path(path)) sender.send(path);
    }
}

Result<WorkspaceWatcher, std::string> start_workspace_watcher(const fs::path& folder) {
    auto channel = std::make_shared<ChangedPathsChannel>();
    auto sender = std::make_shared<ChangedPathsSender>(channel);
    auto watch = platform::watch_folder_recursively(
        folder, [sender](const Result<platform::FileChange, std::string>& change) {
            forward_workspace_change(*sender, change);
        });
    if (!watch) return unexpected(std::move(watch).error());
    return WorkspaceWatcher(std::move(watch).value(), ChangedPathsReceiver(channel));
}

}  // namespace skv
