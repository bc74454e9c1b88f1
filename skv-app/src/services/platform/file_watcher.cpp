#include "platform/file_watcher.h"

#ifdef _WIN32
#include "platform/windows_api.h"

#include <cstdint>
#include <thread>

#include "platform/process_launch.h"

namespace skv::platform {

namespace fs = std::filesystem;

namespace {

constexpr DWORD kChangeFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_CREATION;

// The system reports every folder below the watched one itself, folders
// created later included, so one watch covers the tree.
class DirectoryChangeWatch final : public RecursiveWatch {
public:
    DirectoryChangeWatch(fs::path folder, HANDLE folder_handle, FileChangeHandler handler)
        : folder_(std::move(folder)), folder_handle_(folder_handle), handler_(std::move(handler)) {}

    ~DirectoryChangeWatch() override {
        if (stop_ != nullptr) SetEvent(stop_);
        if (thread_.joinable()) thread_.join();
        for (HANDLE* handle : {&folder_handle_, &stop_, &done_, &started_}) close_windows_handle(*handle);
    }

    // Starts the thread and returns once its first read is asked for, so
    // that a change made right after the watch began is seen.
    Result<void, std::string> start() {
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        started_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (stop_ == nullptr || done_ == nullptr || started_ == nullptr) {
            return unexpected(windows_error_text(GetLastError()));
        }
        thread_ = std::thread([this] { run(); });
        WaitForSingleObject(started_, INFINITE);
        if (!start_error_.empty()) return unexpected(start_error_);
        return {};
    }

private:
    // The reads are asked for on this thread: the system cancels the
    // reads a thread asked for when the thread ends.
    void run() {
        bool first = true;
        for (;;) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = done_;
            ResetEvent(done_);
            const BOOL asked = ReadDirectoryChangesW(folder_handle_, buffer_, sizeof buffer_, TRUE, kChangeFilter,
                                                     nullptr, &overlapped, nullptr);
            if (first) {
                if (!asked) start_error_ = windows_error_text(GetLastError());
                first = false;
                SetEvent(started_);
                if (!asked) return;
            } else if (!asked) {
                handler_(unexpected("the folder can't be watched any longer (" +
                                    windows_error_text(GetLastError()) + ")"));
                return;
            }
            const HANDLE waited[2] = {done_, stop_};
            if (WaitForMultipleObjects(2, waited, FALSE, INFINITE) != WAIT_OBJECT_0) {
                CancelIoEx(folder_handle_, &overlapped);
                DWORD ignored = 0;
                GetOverlappedResult(folder_handle_, &overlapped, &ignored, TRUE);
                return;
            }
            DWORD length = 0;
            if (!GetOverlappedResult(folder_handle_, &overlapped, &length, FALSE)) {
                handler_(unexpected("the folder can't be watched any longer (" +
                                    windows_error_text(GetLastError()) + ")"));
                return;
            }
            // Nothing in the buffer: more changes came than it could hold.
            if (length == 0) {
                handler_(unexpected(std::string("the file-change queue overflowed")));
                continue;
            }
            pass_changes_on(length);
        }
    }

    void pass_changes_on(DWORD length) {
        for (DWORD offset = 0; offset < length;) {
            const auto* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_ + offset);
            const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            FileChange change;
            switch (entry->Action) {
                case FILE_ACTION_ADDED: change.kind = FileChange::Kind::Create; break;
                case FILE_ACTION_REMOVED: change.kind = FileChange::Kind::Remove; break;
                case FILE_ACTION_MODIFIED:
                case FILE_ACTION_RENAMED_OLD_NAME:
                case FILE_ACTION_RENAMED_NEW_NAME: change.kind = FileChange::Kind::Modify; break;
                default: change.kind = FileChange::Kind::Other; break;
            }
            change.paths.push_back(folder_ / fs::path(name));
            handler_(change);
            if (entry->NextEntryOffset == 0) break;
            offset += entry->NextEntryOffset;
        }
    }

    fs::path folder_;
    HANDLE folder_handle_;
    FileChangeHandler handler_;
    HANDLE stop_ = nullptr;
    HANDLE done_ = nullptr;
    HANDLE started_ = nullptr;
    std::string start_error_;
    // The system writes DWORD-aligned records; 64 KB is the most a network
    // folder takes.
    alignas(DWORD) unsigned char buffer_[65536];
    std::thread thread_;
};

// Wine, unlike Windows, reports changes below a folder that was there before
// the watch began only once that folder has been opened after it (a folder
// made later is followed by itself), so each one is opened once, parents
// before their children. On Windows this costs one open per folder.
void open_each_folder_below(const fs::path& folder) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_directory(type_ec) || it->is_symlink(type_ec)) continue;
        HANDLE below = CreateFileW(it->path().c_str(), FILE_LIST_DIRECTORY,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (below != INVALID_HANDLE_VALUE) CloseHandle(below);
    }
}

}  // namespace

Result<std::unique_ptr<RecursiveWatch>, std::string> watch_folder_recursively(const fs::path& folder,
                                                                               FileChangeHandler handler) {
    const HANDLE folder_handle =
        CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder_handle == INVALID_HANDLE_VALUE) return unexpected(windows_error_text(GetLastError()));
    auto watch = std::make_unique<DirectoryChangeWatch>(folder, folder_handle, std::move(handler));
    SKV_TRY(watch->start());
    open_each_folder_below(folder);
    return std::unique_ptr<RecursiveWatch>(std::move(watch));
}

}  // namespace skv::platform

#else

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

#endif
