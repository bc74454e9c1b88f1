#include "platform/download_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace skv::platform {

Result<std::unique_ptr<DownloadFile>, std::string> DownloadFile::create(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return unexpected(std::string(std::strerror(errno)));
    return std::unique_ptr<DownloadFile>(new DownloadFile(fd));
}

DownloadFile::~DownloadFile() { close(); }

Result<void, std::string> DownloadFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return unexpected(std::string(std::strerror(errno)));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

Result<void, std::string> DownloadFile::sync() {
    if (::fsync(fd_) != 0) return unexpected(std::string(std::strerror(errno)));
    return {};
}

void DownloadFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace skv::platform
