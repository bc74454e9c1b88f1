#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace skv::platform {

Result<void, std::string> write_private_file(const std::filesystem::path& target, std::string_view text) {
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return unexpected(std::string(std::strerror(errno)));
    // A file left by an earlier run may have been created more openly.
    ::fchmod(fd, 0600);
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string error = std::strerror(errno);
            ::close(fd);
            return unexpected(error);
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0) return unexpected(std::string(std::strerror(errno)));
    std::error_code ec;
    std::filesystem::rename(temporary, target, ec);
    if (ec) return unexpected(ec.message());
    return {};
}

}  // namespace skv::platform
