#include "platform/named_marker.h"

#include "skv/core/utf8_path.h"

#ifdef _WIN32
#include "platform/windows_api.h"

#include "platform/process_launch.h"

namespace skv::platform {

namespace {

// A backslash would name a namespace ("Global\x"); the marker lives in the
// session's own.
bool usable_mutex_name(std::string_view name) {
    return !name.empty() && name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

Result<void, std::string> NamedMarker::create(std::string_view name) {
    // Appended rather than joined with operator+, whose insertion at the
    // front MinGW's GCC takes for a copy of unbounded size.
    if (!usable_mutex_name(name)) return unexpected(std::string("'").append(name).append("' can't name a marker"));
    // Not owned: the mutex says "runs" and guards nothing. The handle stays
    // open on purpose, and the system closes it when the process ends.
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, wide_of_utf8(name).c_str());
    if (mutex == nullptr) {
        return unexpected("couldn't create the mutex '" + std::string(name) + "': " + windows_error_text(GetLastError()));
    }
    return {};
}

bool NamedMarker::exists(std::string_view name) {
    if (!usable_mutex_name(name)) return false;
    const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, wide_of_utf8(name).c_str());
    if (mutex == nullptr) return false;
    CloseHandle(mutex);
    return true;
}

}  // namespace skv::platform

#else

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/user_data_folder.h"

namespace skv::platform {

namespace fs = std::filesystem;

namespace {

// The user's runtime folder when the session has one (it is private to the
// user and emptied at log-out), else the temporary folder.
fs::path marker_folder() {
    if (const std::optional<fs::path> runtime = user_folder_from_environment("XDG_RUNTIME_DIR")) {
        std::error_code ec;
        if (fs::is_directory(*runtime, ec)) return *runtime;
    }
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : temp;
}

// The name becomes one file name, so it can't climb out of the folder.
bool usable_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

fs::path marker_file(std::string_view name) { return marker_folder() / (std::string(name) + ".lock"); }

}  // namespace

Result<void, std::string> NamedMarker::create(std::string_view name) {
    if (!usable_name(name)) return unexpected("'" + std::string(name) + "' can't name a marker");
    const fs::path file = marker_file(name);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return unexpected("couldn't open '" + utf8_of_path(file) + "': " + std::strerror(errno));
    // Waits out only a concurrent `exists`, which holds its lock for an instant.
    while (::flock(fd, LOCK_SH) != 0) {
        if (errno == EINTR) continue;
        const std::string reason = std::strerror(errno);
        ::close(fd);
        return unexpected("couldn't lock '" + utf8_of_path(file) + "': " + reason);
    }
    // The descriptor stays open on purpose: the lock is the marker, and it
    // lasts until the process ends.
    return {};
}

bool NamedMarker::exists(std::string_view name) {
    if (!usable_name(name)) return false;
    const int fd = ::open(marker_file(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Locks of separate opens conflict even within one process, so a holder
    // in this process counts as well.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace skv::platform

#endif
