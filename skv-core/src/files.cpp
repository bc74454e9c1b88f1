#include "skv/core/files.h"
#include "skv/core/long_paths.h"
#include "skv/core/utf8_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include <fmt/format.h>

namespace skv {

namespace {

#ifdef _WIN32
// The C runtime's wide calls: the narrow ones read a path in the active code
// page. 'N' and _O_NOINHERIT keep the handle out of child processes.
std::FILE* open_for_reading(const std::filesystem::path& path) { return ::_wfopen(system_form(path).c_str(), L"rbN"); }
int open_for_writing(const std::filesystem::path& path, bool owner_only) {
    // A file's access on Windows follows its folder's; owner_only has no
    // mode bits to narrow here.
    return ::_wopen(system_form(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}
int write_some(int fd, const char* data, std::size_t size) {
    return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int flush_to_disk(int fd) { return ::_commit(fd); }
int close_file(int fd) { return ::_close(fd); }
int narrow_to_owner(int) { return 0; }
std::FILE* open_stream_for_writing(const std::filesystem::path& path, bool create_new) {
    const int fd = ::_wopen(system_form(path).c_str(),
                            _O_WRONLY | _O_CREAT | (create_new ? _O_EXCL : _O_TRUNC) | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = ::_fdopen(fd, "wb");
    if (file == nullptr) ::_close(fd);
    return file;
}
#else
std::FILE* open_for_reading(const std::filesystem::path& path) { return std::fopen(path.c_str(), "rbe"); }
int open_for_writing(const std::filesystem::path& path, bool owner_only) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, owner_only ? 0600 : 0666);
}
ssize_t write_some(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
int flush_to_disk(int fd) { return ::fsync(fd); }
int close_file(int fd) { return ::close(fd); }
int narrow_to_owner(int fd) { return ::fchmod(fd, 0600); }
std::FILE* open_stream_for_writing(const std::filesystem::path& path, bool create_new) {
    return std::fopen(path.c_str(), create_new ? "wbxe" : "wbe");
}
#endif

std::string system_message(int error) { return std::generic_category().message(error != 0 ? error : EIO); }

std::error_code system_error(int error) { return {error != 0 ? error : EIO, std::generic_category()}; }

FileReadError read_error(const std::filesystem::path& path, int error) {
    // A path the system refuses for its length reads as missing on Windows;
    // it is neither missing nor any other file's fault.
    if (path_too_long_text(path)) {
        return FileReadError{FileReadErrorKind::Read, path, std::make_error_code(std::errc::filename_too_long)};
    }
    const FileReadErrorKind kind = error == ENOENT ? FileReadErrorKind::NotFound : FileReadErrorKind::Read;
    return FileReadError{kind, path, system_error(error)};
}

FileReadError too_large(const std::filesystem::path& path, std::uintmax_t limit) {
    return FileReadError{FileReadErrorKind::TooLarge, path, std::make_error_code(std::errc::file_too_large), limit};
}

// Writes every byte, going on after a signal interrupts a write.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto n = write_some(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

std::FILE* open_file_for_writing(const std::filesystem::path& path, bool create_new) {
    return open_stream_for_writing(path, create_new);
}

std::string FileReadError::text() const {
    switch (kind) {
        case FileReadErrorKind::NotFound: return fmt::format("There is no file at '{}'.", utf8_of_path(path));
        case FileReadErrorKind::TooLarge:
            return fmt::format("The file '{}' is larger than {} bytes.", utf8_of_path(path), limit);
        case FileReadErrorKind::Read: break;
    }
    // read_error already found the length to be why; only its words are asked.
    const std::string why = code == std::errc::filename_too_long ? path_too_long_text(path).value_or(code.message())
                                                                  : code.message();
    return fmt::format("Couldn't read '{}': {}.", utf8_of_path(path), why);
}

Result<std::string, FileReadError> read_file_at_most(const std::filesystem::path& path, std::uintmax_t limit) {
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(open_for_reading(path), &std::fclose);
    if (!file) {
        // Windows refuses to open a folder as a file ("Permission denied");
        // say what POSIX says when its read fails.
        const int error = errno;
        std::error_code ignored;
        if (error != ENOENT && std::filesystem::is_directory(path, ignored)) return unexpected(read_error(path, EISDIR));
        return unexpected(read_error(path, error));
    }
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

namespace {

class ReadFileBytes final : public HeldFileBytes {
public:
    explicit ReadFileBytes(std::string bytes) : bytes_(std::move(bytes)) {}
    std::string_view bytes() const override { return bytes_; }

private:
    std::string bytes_;
};

#ifndef _WIN32
class MappedFileBytes final : public HeldFileBytes {
public:
    MappedFileBytes(void* start, std::size_t size) : start_(start), size_(size) {}
    ~MappedFileBytes() override { ::munmap(start_, size_); }
    MappedFileBytes(const MappedFileBytes&) = delete;
    MappedFileBytes& operator=(const MappedFileBytes&) = delete;
    std::string_view bytes() const override { return {static_cast<const char*>(start_), size_}; }

private:
    void* start_;
    std::size_t size_;
};

// Below this a read into memory the allocator already holds costs less
// than a mapping's set-up and tear-down.
constexpr std::uintmax_t kLeastMappedBytes = std::uintmax_t{64} << 10;

// The file mapped whole, or null where it cannot be (too small or too
// large, not a regular file, or the mapping refused): it is then read.
std::shared_ptr<const HeldFileBytes> map_whole_file(const std::filesystem::path& path, std::uintmax_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status {};
    void* mapped = MAP_FAILED;
    std::size_t size = 0;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
        static_cast<std::uintmax_t>(status.st_size) >= kLeastMappedBytes &&
        static_cast<std::uintmax_t>(status.st_size) <= limit) {
        size = static_cast<std::size_t>(status.st_size);
        int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
        // The reader goes through every byte: one call maps every page
        // rather than a fault every few of them.
        flags |= MAP_POPULATE;
#endif
        mapped = ::mmap(nullptr, size, PROT_READ, flags, fd, 0);
    }
    ::close(fd);
    if (mapped == MAP_FAILED) return nullptr;
    return std::make_shared<const MappedFileBytes>(mapped, size);
}
#endif

}  // namespace

Result<std::shared_ptr<const HeldFileBytes>, FileReadError> hold_file_at_most(const std::filesystem::path& path,
                                                                              std::uintmax_t limit) {
#ifndef _WIN32
    if (auto mapped = map_whole_file(path, limit)) return mapped;
#endif
    auto bytes = read_file_at_most(path, limit);
    if (!bytes) return unexpected(bytes.error());
    return std::shared_ptr<const HeldFileBytes>(std::make_shared<const ReadFileBytes>(std::move(*bytes)));
}

Result<void, FileReplaceError> replace_file_bytes(const std::filesystem::path& path, std::string_view bytes,
                                                  const FileReplaceOptions& options) {
    std::filesystem::path temporary = options.temporary;
    if (temporary.empty()) {
        temporary = path;
        temporary += ".tmp";
    }
    const int fd = open_for_writing(temporary, options.owner_only);
    if (fd < 0) {
        const int error = errno;
        return unexpected(FileReplaceError{FileReplaceStep::Write, path_error_message(temporary, system_error(error))});
    }
    int error = 0;
    if (options.owner_only && narrow_to_owner(fd) != 0) error = errno;
    if (error == 0) error = write_all(fd, bytes);
    if (error == 0 && options.sync_to_disk && flush_to_disk(fd) != 0) error = errno;
    if (close_file(fd) != 0 && error == 0) error = errno;
    std::error_code ignored;
    if (error != 0) {
        std::filesystem::remove(temporary, ignored);
        return unexpected(FileReplaceError{FileReplaceStep::Write, system_message(error)});
    }
    std::error_code ec;
    std::filesystem::rename(system_form(temporary), system_form(path), ec);
    if (ec) {
        std::filesystem::remove(system_form(temporary), ignored);
        return unexpected(FileReplaceError{FileReplaceStep::Rename, path_error_message(path, ec)});
    }
    return {};
}

}  // namespace skv
