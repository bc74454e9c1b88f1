#include "file_io.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace skv {

Result<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path) {
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return unexpected(std::error_code(errno ? errno : EIO, std::generic_category()));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        std::size_t read = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, read);
        if (read < sizeof buffer) break;
    }
    if (std::ferror(file.get())) return unexpected(std::error_code(errno ? errno : EIO, std::generic_category()));
    return bytes;
}

}  // namespace skv
