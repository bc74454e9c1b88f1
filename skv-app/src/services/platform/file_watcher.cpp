#include "platform/file_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

namespace skv::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE | IN_ONLYDIR;

class InotifyWatch final : public RecursiveWatch {
public:
    InotifyWatch(int inotify_fd, int stop_fd, FileChangeHandler handler)
        : inotify_fd_(inotify_fd), stop_fd_(stop_fd), handler_(std::move(handler)) {}

    ~InotifyWatch() override {
        const std::uint64_t one = 1;
        (void)::write(stop_fd_, &one, sizeof one);
        if (thread_.joinable()) thread_.join();
        ::close(inotify_fd_);
        ::close(stop_fd_);
    }

    // Watches the folder and every folder below it; only the top folder's
    // failure counts.
    bool add_tree(const fs::path& folder) {
        if (!add_one(folder)) return false;
        std::error_code ec;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code type_ec;
            if (it->is_directory(type_ec) && !it->is_symlink(type_ec)) add_one(it->path());
        }
        return true;
    }

    void start() { thread_ = std::thread([this] { run(); }); }

private:
    bool add_one(const fs::path& folder) {
        const int wd = inotify_add_watch(inotify_fd_, folder.c_str(), kWatchMask);
        if (wd < 0) return false;
        folders_[wd] = folder;
        return true;
    }

    void run() {
        alignas(inotify_event) char buffer[16384];
        pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0) return;
            const ssize_t length = ::read(inotify_fd_, buffer, sizeof buffer);
            if (length <= 0) continue;
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                handle(*event);
            }
        }
    }

    void handle(const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            handler_(unexpected(std::string("the file-change queue overflowed")));
            return;
        }
        if (event.mask & IN_IGNORED) {
            folders_.erase(event.wd);
            return;
        }
        auto folder = folders_.find(event.wd);
        if (folder == folders_.end() || event.len == 0) return;
        const fs::path path = folder->second / event.name;
        FileChange change;
        if (event.mask & IN_CREATE) {
            change.kind = FileChange::Kind::Create;
            if (event.mask & IN_ISDIR) add_tree(path);
        } else if (event.mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO)) {
            change.kind = FileChange::Kind::Modify;
            if ((event.mask & IN_MOVED_TO) && (event.mask & IN_ISDIR)) add_tree(path);
        } else if (event.mask & IN_DELETE) {
            change.kind = FileChange::Kind::Remove;
        }
        change.paths.push_back(path);
        handler_(change);
    }

    int inotify_fd_;
    int stop_fd_;
    FileChangeHandler handler_;
    // Watch descriptor -> folder; touched only by the constructor's caller
    // before the thread starts, then by the thread alone.
    std::map<int, fs::path> folders_;
    std::thread thread_;
};

}  // namespace

Result<std::unique_ptr<RecursiveWatch>, std::string> watch_folder_recursively(const fs::path& folder,
                                                                               FileChangeHandler handler) {
    const int inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_fd < 0) return unexpected(std::string(std::strerror(errno)));
    const int stop_fd = eventfd(0, EFD_CLOEXEC);
    if (stop_fd < 0) {
        const int error = errno;
        ::close(inotify_fd);
        return unexpected(std::string(std::strerror(error)));
    }
    auto watch = std::make_unique<InotifyWatch>(inotify_fd, stop_fd, std::move(handler));
    if (!watch->add_tree(folder)) return unexpected(std::string(std::strerror(errno)));
    watch->start();
    return std::unique_ptr<RecursiveWatch>(std::move(watch));
}

}  // namespace skv::platform
