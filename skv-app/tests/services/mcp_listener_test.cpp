// The window's tool listener over real loopback sockets on every system it
// runs on (the window's own tests, with the relay as a child process and
// the frame loop, run on POSIX only): how it learns that a connection has
// gone, whether or not the agent's input had ended first.

#include "skv/app/tool_listener/mcp_listener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/loopback_socket.h"

namespace skv {
namespace {

using namespace std::chrono_literals;

// A peer of the listener, as the relay is: the token, then lines.
class Peer {
public:
    Peer(std::uint16_t port, const std::string& token) {
        auto connected = platform::connect_loopback(port);
        EXPECT_TRUE(connected) << connected.error().text;
        if (!connected) return;
        stream_ = std::move(*connected);
        send(token + "\n");
        EXPECT_EQ(line(), kMcpTokenAcceptedLine);
    }

    void send(std::string_view bytes) { EXPECT_TRUE(stream_.write_all(bytes)); }
    // Closes its handle without shutting anything down first, as a process
    // that is killed does.
    void go() { stream_.close(); }

    std::optional<std::string> line() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (true) {
            if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
                std::string taken = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return taken;
            }
            char buffer[512];
            auto got = stream_.read_some(buffer, sizeof buffer, deadline);
            if (!got || *got == 0) return std::nullopt;
            pending_.append(buffer, *got);
        }
    }
    // True when the listener ended the connection within the wait.
    bool ended_by_listener() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        char buffer[64];
        while (true) {
            auto got = stream_.read_some(buffer, sizeof buffer, deadline);
            if (!got) return !got.error().timed_out;
            if (*got == 0) return true;
        }
    }

private:
    platform::LoopbackStream stream_;
    std::string pending_;
};

struct Ends {
    std::vector<std::uint64_t> input_ended;
    std::vector<std::uint64_t> closed;
};

// Collects what the listener reports until `done` holds, for up to ten seconds.
template <typename Done>
Ends wait_for_ends(McpListener& listener, Done done) {
    Ends ends;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done(ends) && std::chrono::steady_clock::now() < deadline) {
        for (const std::uint64_t id : listener.take_input_ended_connections()) ends.input_ended.push_back(id);
        for (const std::uint64_t id : listener.take_closed_connections()) ends.closed.push_back(id);
        std::this_thread::sleep_for(5ms);
    }
    return ends;
}

// A relay whose agent's input ended waits for its answers with its side of
// the connection open; when it goes before they come (killed, or it
// crashed), the listener hears of it at once, without writing to it.
TEST(McpListenerEnds, AConnectionThatGoesAfterItsInputEndedIsClosed) {
    auto listener = start_mcp_listener();
    ASSERT_TRUE(listener) << listener.error();
    McpListener& tools = **listener;
    const std::uint64_t id = tools.next_connection_id();
    Peer relay(tools.port(), tools.token());
    relay.send("{\"a\":1}\n" + std::string(kMcpInputEndedLine) + "\n");
    const Ends said = wait_for_ends(tools, [](const Ends& ends) { return !ends.input_ended.empty(); });
    EXPECT_EQ(said.input_ended, std::vector<std::uint64_t>{id});
    EXPECT_TRUE(said.closed.empty());
    relay.go();
    const Ends gone = wait_for_ends(tools, [](const Ends& ends) { return !ends.closed.empty(); });
    EXPECT_EQ(gone.closed, std::vector<std::uint64_t>{id});
    ASSERT_EQ(tools.take_requests().size(), 1u);
}

// One whose answers all went out is ended by the window, both ways: the
// relay reads the end and ends normally.
TEST(McpListenerEnds, TheWindowEndsAConnectionWhoseInputEnded) {
    auto listener = start_mcp_listener();
    ASSERT_TRUE(listener) << listener.error();
    McpListener& tools = **listener;
    const std::uint64_t id = tools.next_connection_id();
    Peer relay(tools.port(), tools.token());
    relay.send(std::string(kMcpInputEndedLine) + "\r\n");
    const Ends said = wait_for_ends(tools, [](const Ends& ends) { return !ends.input_ended.empty(); });
    ASSERT_EQ(said.input_ended, std::vector<std::uint64_t>{id});
    tools.send_to_mcp_client(id, "the answer");
    EXPECT_EQ(relay.line(), "the answer");
    tools.end_connection(id);
    EXPECT_TRUE(relay.ended_by_listener());
    const Ends gone = wait_for_ends(tools, [](const Ends& ends) { return !ends.closed.empty(); });
    EXPECT_EQ(gone.closed, std::vector<std::uint64_t>{id});
}

}  // namespace
}  // namespace skv
