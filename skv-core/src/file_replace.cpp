/*
 * Replaces a file by writing a temporary one and renaming it over the target, so a failure before
 * the rename leaves the old content in place.
 */
#include "skv/core/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace skv {

namespace {

std::string system_message(int error) { return std::generic_category().message(error != 0 ? error : EIO); }

// Writes every byte, going on after a signal interrupts a write.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 sets no errno, so it is reported as EIO rather than retried without end.
        if (n <= 0) return n < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

Result<void, FileReplaceError> replace_file_bytes(const std::filesystem::path& path, std::string_view bytes,
                                                  const FileReplaceOptions& options) {
    std::filesystem::path temporary = options.temporary;
    if (temporary.empty()) {
        temporary = path;
        temporary += ".tmp";
    }
    const mode_t mode = options.owner_only ? 0600 : 0666;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return unexpected(FileReplaceError{FileReplaceStep::Write, system_message(errno)});
    int error = 0;
    // The mode given to open counts only for a newly created file. A leftover temporary keeps its
    // old mode, so it is narrowed here, before the bytes are written.
    if (options.owner_only && ::fchmod(fd, 0600) != 0) error = errno;
    if (error == 0) error = write_all(fd, bytes);
    if (error == 0 && options.sync_to_disk && ::fsync(fd) != 0) error = errno;
    // The descriptor is closed even after an earlier failure, but an error from close is kept only
    // when there was none before it.
    if (::close(fd) != 0 && error == 0) error = errno;
    std::error_code ignored;
    if (error != 0) {
        std::filesystem::remove(temporary, ignored);
        return unexpected(FileReplaceError{FileReplaceStep::Write, system_message(error)});
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ignored);
        return unexpected(FileReplaceError{FileReplaceStep::Rename, ec.message()});
    }
    return {};
}

}  // namespace skv
