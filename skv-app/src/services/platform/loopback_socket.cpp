#include "platform/loopback_socket.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>

#include "platform/process_launch.h"
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <algorithm>

namespace skv::platform {

namespace {

#ifdef _WIN32
std::string socket_error_text() { return windows_error_text(static_cast<unsigned long>(WSAGetLastError())); }

// Winsock answers only after WSAStartup; it is started once, at the first
// socket, and stays up while the program runs.
bool winsock_started() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET socket_of(SocketHandle handle) { return static_cast<SOCKET>(handle); }

void close_socket_handle(SocketHandle handle) {
    if (handle >= 0) closesocket(socket_of(handle));
}

SocketHandle handle_of(SOCKET socket) {
    return socket == INVALID_SOCKET ? SocketHandle{-1} : static_cast<SocketHandle>(socket);
}

// A stream socket that no child process inherits.
Result<SOCKET, std::string> new_stream_socket() {
    if (!winsock_started()) return unexpected(std::string("the system's sockets couldn't be started"));
    const SOCKET made = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (made == INVALID_SOCKET) return unexpected(socket_error_text());
    return made;
}
#else
std::string socket_error_text() { return std::strerror(errno); }

void close_socket_handle(SocketHandle handle) {
    if (handle >= 0) ::close(static_cast<int>(handle));
}
#endif

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Milliseconds left until the deadline for a poll, at least 0.
int socket_wait_ms(std::chrono::steady_clock::time_point deadline) {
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

void LoopbackStream::close() {
    close_socket_handle(handle_);
    handle_ = -1;
}

LoopbackListener::~LoopbackListener() { close_socket_handle(handle_); }

LoopbackListener& LoopbackListener::operator=(LoopbackListener&& other) noexcept {
    if (this != &other) {
        close_socket_handle(handle_);
        handle_ = other.handle_;
        port_ = other.port_;
        shut_ = other.shut_.load();
        other.handle_ = -1;
    }
    return *this;
}

#ifdef _WIN32

Result<LoopbackStream, std::string> LoopbackStream::duplicate() const {
    WSAPROTOCOL_INFOW info{};
    if (WSADuplicateSocketW(socket_of(handle_), GetCurrentProcessId(), &info) != 0) {
        return unexpected(socket_error_text());
    }
    const SOCKET copy = WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                                   WSA_FLAG_NO_HANDLE_INHERIT);
    if (copy == INVALID_SOCKET) return unexpected(socket_error_text());
    return LoopbackStream(handle_of(copy));
}

Result<std::size_t, SocketReadError> LoopbackStream::read_some(
    char* buffer, std::size_t size, std::optional<std::chrono::steady_clock::time_point> deadline) {
    while (true) {
        if (deadline) {
            WSAPOLLFD watched{socket_of(handle_), POLLRDNORM, 0};
            const int ready = WSAPoll(&watched, 1, socket_wait_ms(*deadline));
            if (ready < 0) return unexpected(SocketReadError{false, socket_error_text()});
            if (ready == 0) {
                if (std::chrono::steady_clock::now() < *deadline) continue;
                return unexpected(SocketReadError{true, "no data came in time"});
            }
        }
        const int got = ::recv(socket_of(handle_), buffer, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), 0);
        if (got >= 0) return static_cast<std::size_t>(got);
        // A connection shut down on this side ends the stream, as it does
        // on POSIX.
        if (WSAGetLastError() == WSAESHUTDOWN) return std::size_t{0};
        return unexpected(SocketReadError{false, socket_error_text()});
    }
}

Result<void, std::string> LoopbackStream::write_all(std::string_view bytes) {
    // Windows raises no signal for a peer that has gone; send fails.
    while (!bytes.empty()) {
        const int sent =
            ::send(socket_of(handle_), bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)), 0);
        if (sent == SOCKET_ERROR) return unexpected(socket_error_text());
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return {};
}

void LoopbackStream::shut_down() {
    if (handle_ < 0) return;
    ::shutdown(socket_of(handle_), SD_BOTH);
    // A read blocked on this handle returns at once.
    CancelIoEx(reinterpret_cast<HANDLE>(socket_of(handle_)), nullptr);
}

void LoopbackStream::shut_down_sending() {
    if (handle_ >= 0) ::shutdown(socket_of(handle_), SD_SEND);
}

Result<LoopbackStream, SocketConnectError> connect_loopback(std::uint16_t port) {
    auto made = new_stream_socket();
    if (!made) return unexpected(SocketConnectError{false, made.error()});
    LoopbackStream stream(handle_of(*made));
    const sockaddr_in address = loopback_address(port);
    if (::connect(*made, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const bool refused = WSAGetLastError() == WSAECONNREFUSED;
        return unexpected(SocketConnectError{refused, socket_error_text()});
    }
    return stream;
}

Result<LoopbackListener, std::string> LoopbackListener::open() {
    auto made = new_stream_socket();
    if (!made) return unexpected(made.error());
    LoopbackListener listener;
    listener.handle_ = handle_of(*made);
    // No other program may bind the same port while the listener has it.
    BOOL exclusive = TRUE;
    setsockopt(*made, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    const sockaddr_in address = loopback_address(0);
    if (::bind(*made, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(*made, SOMAXCONN) != 0) {
        return unexpected(socket_error_text());
    }
    sockaddr_in bound{};
    int length = sizeof bound;
    if (::getsockname(*made, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return unexpected(socket_error_text());
    listener.port_ = ntohs(bound.sin_port);
    return listener;
}

Result<LoopbackStream, std::string> LoopbackListener::accept() {
    if (shut_) return unexpected(std::string("the listener was shut down"));
    const SOCKET accepted = ::accept(socket_of(handle_), nullptr, nullptr);
    if (accepted == INVALID_SOCKET) return unexpected(socket_error_text());
    LoopbackStream stream(handle_of(accepted));
    // The connection that `shut_down` made to wake this accept.
    if (shut_) return unexpected(std::string("the listener was shut down"));
    return stream;
}

void LoopbackListener::shut_down() {
    if (handle_ < 0 || shut_.exchange(true)) return;
    // Shutting a listening socket down doesn't wake a blocked accept on
    // Windows, but a connection does; the accept sees the flag and fails.
    (void)connect_loopback(port_);
}

#else

Result<LoopbackStream, std::string> LoopbackStream::duplicate() const {
    const int copy = ::fcntl(static_cast<int>(handle_), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return unexpected(socket_error_text());
    return LoopbackStream(copy);
}

Result<std::size_t, SocketReadError> LoopbackStream::read_some(
    char* buffer, std::size_t size, std::optional<std::chrono::steady_clock::time_point> deadline) {
    while (true) {
        if (deadline) {
            pollfd watched{static_cast<int>(handle_), POLLIN, 0};
            const int ready = ::poll(&watched, 1, socket_wait_ms(*deadline));
            if (ready < 0) {
                if (errno == EINTR) continue;
                return unexpected(SocketReadError{false, socket_error_text()});
            }
            if (ready == 0) {
                if (std::chrono::steady_clock::now() < *deadline) continue;
                return unexpected(SocketReadError{true, "no data came in time"});
            }
        }
        const ssize_t got = ::recv(static_cast<int>(handle_), buffer, size, 0);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        return unexpected(SocketReadError{false, socket_error_text()});
    }
}

Result<void, std::string> LoopbackStream::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(static_cast<int>(handle_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return unexpected(socket_error_text());
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return {};
}

void LoopbackStream::shut_down() {
    if (handle_ >= 0) ::shutdown(static_cast<int>(handle_), SHUT_RDWR);
}

void LoopbackStream::shut_down_sending() {
    if (handle_ >= 0) ::shutdown(static_cast<int>(handle_), SHUT_WR);
}

Result<LoopbackStream, SocketConnectError> connect_loopback(std::uint16_t port) {
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0) return unexpected(SocketConnectError{false, socket_error_text()});
    LoopbackStream stream(handle);
    const sockaddr_in address = loopback_address(port);
    while (::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINTR) return unexpected(SocketConnectError{errno == ECONNREFUSED, socket_error_text()});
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

Result<LoopbackStream, std::string> LoopbackListener::accept() {
    while (true) {
        const int handle = ::accept4(static_cast<int>(handle_), nullptr, nullptr, SOCK_CLOEXEC);
        if (handle >= 0) return LoopbackStream(handle);
        if (errno != EINTR) return unexpected(socket_error_text());
    }
}

void LoopbackListener::shut_down() {
    shut_ = true;
    if (handle_ >= 0) ::shutdown(static_cast<int>(handle_), SHUT_RDWR);
}

#endif

}  // namespace skv::platform
