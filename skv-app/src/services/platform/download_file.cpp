#include "platform/download_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#else
#include <unistd.h>
#endif

namespace skv::platform {

#ifdef _WIN32

Result<std::unique_ptr<DownloadFile>, std::string> DownloadFile::create(const std::filesystem::path& path) {
    // The UTF-16 path, binary mode (no newline translation), and no handle
    // inherited by a child started meanwhile.
    const int fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0) return unexpected(std::string(std::strerror(errno)));
    return std::unique_ptr<DownloadFile>(new DownloadFile(fd));
}

DownloadFile::~DownloadFile() { close(); }

Result<void, std::string> DownloadFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
        const int written = _write(fd_, bytes.data(), chunk);
        if (written < 0) return unexpected(std::string(std::strerror(errno)));
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

Result<void, std::string> DownloadFile::sync() {
    // FlushFileBuffers under the C runtime's name.
    if (_commit(fd_) != 0) return unexpected(std::string(std::strerror(errno)));
    return {};
}

void DownloadFile::close() {
    if (fd_ >= 0) _close(fd_);
    fd_ = -1;
}

#else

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

#endif

}  // namespace skv::platform
