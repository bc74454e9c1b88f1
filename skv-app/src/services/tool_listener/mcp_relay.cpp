#include "skv/app/tool_listener/mcp_relay.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/loopback_socket.h"
#include "skv/core/fatal.h"

namespace skv {

namespace {

// One line of the input without its line feed (and a carriage return just
// before it); nothing at the end of the input. `failed` tells a read error
// from the end.
std::optional<std::string> read_relay_input_line(std::FILE* input, bool& failed) {
    std::string line;
    char chunk[4096];
    bool any = false;
    while (std::fgets(chunk, sizeof chunk, input) != nullptr) {
        any = true;
        line.append(chunk);
        if (!line.empty() && line.back() == '\n') break;
    }
    failed = std::ferror(input) != 0;
    if (failed || !any) return std::nullopt;
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    return line;
}

bool write_relay_output_line(std::FILE* output, std::string_view line) {
    if (std::fwrite(line.data(), 1, line.size(), output) != line.size()) return false;
    if (std::fputc('\n', output) == EOF) return false;
    return std::fflush(output) == 0;
}

// The window's lines to the output until the connection ends or the
// output fails.
void relay_window_lines(platform::LoopbackStream connection, std::FILE* output) {
    std::string pending;
    char buffer[8192];
    while (true) {
        Result<std::size_t, platform::SocketReadError> got = connection.read_some(buffer, sizeof buffer);
        if (!got || *got == 0) break;
        pending.append(buffer, *got);
        std::size_t start = 0;
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
            std::string_view line(pending.data() + start, end - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!write_relay_output_line(output, line)) return;
            start = end + 1;
        }
        pending.erase(0, start);
    }
    if (!pending.empty()) write_relay_output_line(output, pending);
}

}  // namespace

Result<void, std::string> relay_to_window(std::uint16_t port, std::string_view token, std::FILE* input,
                                          std::FILE* output) {
    Result<platform::LoopbackStream, std::string> connection = platform::connect_loopback(port);
    if (!connection) return unexpected(connection.error());
    Result<platform::LoopbackStream, std::string> reading = connection->duplicate();
    if (!reading) return unexpected(reading.error());
    std::string first(token);
    first.push_back('\n');
    if (Result<void, std::string> sent = connection->write_all(first); !sent) return sent;

    std::thread reader;
    try {
        reader = std::thread(relay_window_lines, std::move(*reading), output);
    } catch (const std::system_error& error) {
        fatal(std::string("SKV couldn't start the relay's reader thread: ") + error.what());
    }

    while (true) {
        bool failed = false;
        std::optional<std::string> line = read_relay_input_line(input, failed);
        if (failed) {
            const std::string error = std::strerror(errno);
            // The reader may stay blocked on a window that never answers;
            // the process ends with the error anyway.
            reader.detach();
            return unexpected(error);
        }
        if (!line) break;
        line->push_back('\n');
        if (!connection->write_all(*line)) break;
    }
    connection->shut_down();
    reader.join();
    return {};
}

}  // namespace skv
