/*
 * Reads a whole file into memory in 64 KiB pieces with a hard size limit.
 */
#include "file_io.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <system_error>

namespace skv {

Result<std::string, std::error_code> read_file_bytes_at_most(const std::filesystem::path& path,
                                                             std::size_t max_bytes) {
    // Cleared so that an older error can't be reported as this one; EIO stands in when a failing
    // call sets nothing.
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return unexpected(std::error_code(errno ? errno : EIO, std::generic_category()));
    std::error_code size_error;
    const std::uintmax_t size = std::filesystem::file_size(path, size_error);
    // A failed size query isn't an error here, since the loop enforces the limit anyway.
    if (!size_error && size > max_bytes) return unexpected(std::make_error_code(std::errc::file_too_large));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        std::size_t read = std::fread(buffer, 1, sizeof buffer, file.get());
        // The subtraction can't wrap, because bytes never grows past max_bytes. With a limit of
        // 100000, 34464 bytes are left after the first full piece.
        if (read > max_bytes - bytes.size()) return unexpected(std::make_error_code(std::errc::file_too_large));
        bytes.append(buffer, read);
        if (read < sizeof buffer) break;
    }
    if (std::ferror(file.get())) return unexpected(std::error_code(errno ? errno : EIO, std::generic_category()));
    return bytes;
}

}  // namespace skv
