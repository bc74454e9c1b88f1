#include "platform/loopback_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace skv::platform {

namespace {

std::string socket_error_text() { return std::strerror(errno); }

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Milliseconds left until the deadline for poll, at least 0.
int poll_wait_ms(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
}

}  // namespace

LoopbackStream::~LoopbackStream() { close(); }

LoopbackStream& LoopbackStream::operator=(LoopbackStream&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

Result<LoopbackStream, std::string> LoopbackStream::duplicate() const {
    const int copy = ::fcntl(handle_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return unexpected(socket_error_text());
    return LoopbackStream(copy);
}

Result<std::size_t, SocketReadError> LoopbackStream::read_some(
    char* buffer, std::size_t size, std::optional<std::chrono::steady_clock::time_point> deadline) {
    while (true) {
        if (deadline) {
            pollfd watched{handle_, POLLIN, 0};
            const int ready = ::poll(&watched, 1, poll_wait_ms(*deadline));
            if (ready < 0) {
                if (errno == EINTR) continue;
                return unexpected(SocketReadError{false, socket_error_text()});
            }
            if (ready == 0) {
                if (std::chrono::steady_clock::now() < *deadline) continue;
                return unexpected(SocketReadError{true, "no data came in time"});
            }
        }
        const ssize_t got = ::recv(handle_, buffer, size, 0);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        return unexpected(SocketReadError{false, socket_error_text()});
    }
}

Result<void, std::string> LoopbackStream::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(handle_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return unexpected(socket_error_text());
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return {};
}

void LoopbackStream::shut_down() {
    if (handle_ >= 0) ::shutdown(handle_, SHUT_RDWR);
}

void LoopbackStream::close() {
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
}

Result<LoopbackStream, std::string> connect_loopback(std::uint16_t port) {
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0) return unexpected(socket_error_text());
    LoopbackStream stream(handle);
    const sockaddr_in address = loopback_address(port);
    while (::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINTR) return unexpected(socket_error_text());
    }
    return stream;
}

Result<LoopbackListener, std::string> LoopbackListener::open() {
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0) return unexpected(socket_error_text());
    LoopbackListener listener;
    listener.handle_ = handle;
    const sockaddr_in address = loopback_address(0);
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(handle, SOMAXCONN) != 0) {
        return unexpected(socket_error_text());
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        return unexpected(socket_error_text());
    }
    listener.port_ = ntohs(bound.sin_port);
    return listener;
}

LoopbackListener::~LoopbackListener() {
    if (handle_ >= 0) ::close(handle_);
}

LoopbackListener& LoopbackListener::operator=(LoopbackListener&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0) ::close(handle_);
        handle_ = other.handle_;
        port_ = other.port_;
        other.handle_ = -1;
    }
    return *this;
}

Result<LoopbackStream, std::string> LoopbackListener::accept() {
    while (true) {
        const int handle = ::accept4(handle_, nullptr, nullptr, SOCK_CLOEXEC);
        if (handle >= 0) return LoopbackStream(handle);
        if (errno != EINTR) return unexpected(socket_error_text());
    }
}

void LoopbackListener::shut_down() {
    if (handle_ >= 0) ::shutdown(handle_, SHUT_RDWR);
}

}  // namespace skv::platform
