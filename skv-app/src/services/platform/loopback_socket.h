#pragma once
// TCP on the loopback address 127.0.0.1, the way the window's tool listener
// and the --mcp-connect relay use it: a listener on a port the system picks,
// connections with two handles each (one to read, one to write), reads
// that give up at a deadline, and a shutdown that wakes a thread blocked in
// a read or an accept.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "skv/core/result.h"

namespace skv::platform {

// What a read ended with, when it gave no bytes.
struct SocketReadError {
    // The deadline passed before any byte came.
    bool timed_out = false;
    std::string text;
};

// A socket's handle: a descriptor here, a SOCKET on Windows (which is wider
// than an int); -1 for none.
using SocketHandle = std::intptr_t;

// One handle of a connection; closed when the object goes.
class LoopbackStream {
public:
    LoopbackStream() = default;
    explicit LoopbackStream(SocketHandle handle) : handle_(handle) {}
    ~LoopbackStream();
    LoopbackStream(LoopbackStream&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    LoopbackStream& operator=(LoopbackStream&& other) noexcept;
    LoopbackStream(const LoopbackStream&) = delete;
    LoopbackStream& operator=(const LoopbackStream&) = delete;

    bool is_open() const { return handle_ >= 0; }
    // A second handle on the same connection.
    Result<LoopbackStream, std::string> duplicate() const;
    // Up to `size` bytes; 0 at the end of the stream. Without a deadline the
    // read waits as long as it takes.
    Result<std::size_t, SocketReadError> read_some(
        char* buffer, std::size_t size,
        std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    // Every byte, or the error; a peer that has gone is an error, never a signal.
    Result<void, std::string> write_all(std::string_view bytes);
    // Ends the connection in both directions for every handle on it: a
    // read blocked on another handle returns at once. Errors are ignored.
    void shut_down();
    // Ends only this side's sending, for every handle on the connection:
    // the peer reads the end of the stream, and what it still sends can be
    // read here until it ends the connection. Errors are ignored.
    void shut_down_sending();
    void close();

private:
    SocketHandle handle_ = -1;
};

// Why a connection couldn't be made.
struct SocketConnectError {
    // Nothing listens at the port, which callers tell apart from other
    // failures to say whose program should be listening there.
    bool refused = false;
    std::string text;
};

Result<LoopbackStream, SocketConnectError> connect_loopback(std::uint16_t port);

// A listening socket on 127.0.0.1 at a port the system chose.
class LoopbackListener {
public:
    static Result<LoopbackListener, std::string> open();
    LoopbackListener() = default;
    ~LoopbackListener();
    LoopbackListener(LoopbackListener&& other) noexcept
        : handle_(other.handle_), port_(other.port_), shut_(other.shut_.load()) {
        other.handle_ = -1;
    }
    LoopbackListener& operator=(LoopbackListener&& other) noexcept;
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::uint16_t port() const { return port_; }
    // Waits for the next connection; an error once `shut_down` ran.
    Result<LoopbackStream, std::string> accept();
    // Wakes a thread blocked in `accept`, which then fails; later accepts fail too.
    void shut_down();

private:
    SocketHandle handle_ = -1;
    std::uint16_t port_ = 0;
    // Set by `shut_down`; Windows wakes a blocked accept by connecting to
    // the listener, and the accept that takes that connection fails.
    std::atomic<bool> shut_{false};
};

}  // namespace skv::platform
