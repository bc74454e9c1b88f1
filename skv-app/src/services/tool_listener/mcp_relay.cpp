#include "skv/app/tool_listener/mcp_relay.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "platform/loopback_socket.h"
#include "skv/app/tool_listener/mcp_listener.h"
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

// The window answers the token line at once from its listener's own thread;
// this is only for a peer that never does.
constexpr std::chrono::seconds kTokenAnswerWait{30};

// The window's answer to the token line; bytes read past it stay in
// `pending` for the reader thread.
Result<void, std::string> read_token_answer(platform::LoopbackStream& connection, std::uint16_t port,
                                            std::string_view token, std::string& pending) {
    const auto deadline = std::chrono::steady_clock::now() + kTokenAnswerWait;
    char buffer[512];
    while (true) {
        if (const std::size_t end = pending.find('\n'); end != std::string::npos) {
            std::string_view line(pending.data(), end);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            const bool accepted = line == kMcpTokenAcceptedLine;
            const bool refused = line == kMcpTokenRefusedLine;
            pending.erase(0, end + 1);
            if (accepted) return {};
            if (refused) break;
            return unexpected(fmt::format("The program listening on port {} isn't a SKV window's tool listener: it "
                                          "didn't answer the token",
                                          port));
        }
        Result<std::size_t, platform::SocketReadError> got = connection.read_some(buffer, sizeof buffer, deadline);
        if (!got && got.error().timed_out) {
            return unexpected(fmt::format("The window on port {} didn't answer the token within {} seconds", port,
                                          kTokenAnswerWait.count()));
        }
        // A listener that closes without a word is the window refusing the
        // token too (it closes when its agent session ends).
        if (!got || *got == 0) break;
        pending.append(buffer, *got);
    }
    return unexpected(fmt::format(
        "The SKV window on port {} refused the token in SKV_MCP_TOKEN{}: copy the command from the window's Settings "
        "(Coding agents, This window) again, as the window's token changes whenever its listener opens",
        port, token.empty() ? " (it is empty)" : ""));
}

// Writes every whole line of `pending` and keeps the unfinished rest; false
// when the output failed.
bool relay_whole_lines(std::string& pending, std::FILE* output) {
    std::size_t start = 0;
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
        std::string_view line(pending.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!write_relay_output_line(output, line)) return false;
        start = end + 1;
    }
    pending.erase(0, start);
    return true;
}

// The window's lines to the output until the connection ends or the
// output fails. Lines that came with the token's answer go out before the
// first read: the window may send nothing more for a long while.
void relay_window_lines(platform::LoopbackStream connection, std::string pending, std::FILE* output) {
    char buffer[8192];
    if (!relay_whole_lines(pending, output)) return;
    while (true) {
        Result<std::size_t, platform::SocketReadError> got = connection.read_some(buffer, sizeof buffer);
        if (!got || *got == 0) break;
        pending.append(buffer, *got);
        if (!relay_whole_lines(pending, output)) return;
    }
    // A last line the window didn't end is ended like every other.
    if (pending.empty()) return;
    if (pending.back() == '\r') pending.pop_back();
    write_relay_output_line(output, pending);
}

}  // namespace

Result<void, std::string> relay_to_window(std::uint16_t port, std::string_view token, std::FILE* input,
                                          std::FILE* output) {
    Result<platform::LoopbackStream, platform::SocketConnectError> connection = platform::connect_loopback(port);
    if (!connection && connection.error().refused) {
        // The system's own words come first; the rest says where the port
        // the agent was given should come from.
        return unexpected(
            fmt::format("{}. No SKV window listens on port {}: the window's Settings tab (Coding "
                        "agents, This window) opens its tool listener and gives the command with its "
                        "port and token",
                        connection.error().text, port));
    }
    if (!connection) return unexpected(connection.error().text);
    Result<platform::LoopbackStream, std::string> reading = connection->duplicate();
    if (!reading) return unexpected(reading.error());
    std::string first(token);
    first.push_back('\n');
    if (Result<void, std::string> sent = connection->write_all(first); !sent) return sent;
    std::string pending;
    SKV_TRY(read_token_answer(*reading, port, token, pending));

    std::thread reader;
    try {
        reader = std::thread(relay_window_lines, std::move(*reading), std::move(pending), output);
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
