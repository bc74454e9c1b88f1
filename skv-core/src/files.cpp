#include "skv/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include <fmt/format.h>

namespace skv {

namespace {

std::string system_message(int error) { return std::generic_category().message(error != 0 ? error : EIO); }

std::error_code system_error(int error) { return {error != 0 ? error : EIO, std::generic_category()}; }

FileReadError read_error(const std::filesystem::path& path, int error) {
    const FileReadErrorKind kind = error == ENOENT ? FileReadErrorKind::NotFound : FileReadErrorKind::Read;
    return FileReadError{kind, path, system_error(error)};
}

FileReadError too_large(const std::filesystem::path& path, std::uintmax_t limit) {
    return FileReadError{FileReadErrorKind::TooLarge, path, std::make_error_code(std::errc::file_too_large), limit};
}

// Writes every byte, going on after a signal interrupts a write.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

std::string FileReadError::text() const {
    switch (kind) {
        case FileReadErrorKind::NotFound: return fmt::format("There is no file at '{}'.", path.string());
        case FileReadErrorKind::TooLarge:
            return fmt::format("The file '{}' is larger than {} bytes.", path.string(), limit);
        case FileReadErrorKind::Read: break;
    }
    return fmt::format("Couldn't read '{}': {}.", path.string(), code.message());
}

Result<std::string, FileReadError> read_file_at_most(const std::filesystem::path& path, std::uintmax_t limit) {
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), &std::fclose);
    if (!file) return unexpected(read_error(path, errno));
    std::error_code size_error;
    const std::uintmax_t size = std::filesystem::file_size(path, size_error);
    if (!size_error && size > limit) return unexpected(too_large(path, limit));
    std::string bytes;
    // One allocation for a file whose size is known, rather than a string
    // that doubles and copies itself while the file is read.
    if (!size_error) bytes.reserve(static_cast<std::size_t>(size));
    char buffer[65536];
    for (;;) {
        errno = 0;
        const std::size_t read = std::fread(buffer, 1, sizeof buffer, file.get());
        if (read > limit - bytes.size()) return unexpected(too_large(path, limit));
        bytes.append(buffer, read);
        if (read < sizeof buffer) break;
    }
    if (std::ferror(file.get())) return unexpected(read_error(path, errno == ENOENT ? EIO : errno));
    return bytes;
}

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
    if (options.owner_only && ::fchmod(fd, 0600) != 0) error = errno;
    if (error == 0) error = write_all(fd, bytes);
    if (error == 0 && options.sync_to_disk && ::fsync(fd) != 0) error = errno;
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
