#pragma once
// The window's tool listener: a TCP listener on 127.0.0.1 at a port the
// system picks, guarded by a random token. Each connection that proves
// itself with the token as its first line hands every further line, tagged
// with the connection's id, to the UI thread, which takes them once per
// frame and writes each answer back to the connection it came from. The
// listener's threads only read: all tool work happens on the UI thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/common/json_line.h"
#include "skv/core/result.h"

namespace skv {

// One line a connection sent after its token: one JSON-RPC message.
struct McpRequest {
    std::uint64_t connection = 0;
    std::string line;

    bool operator==(const McpRequest&) const = default;
};

// The listener's answer to the token line, the first line it sends: the
// relay waits for it before it relays anything, so that a refused token ends
// the relay at once instead of leaving the agent without answers.
inline constexpr std::string_view kMcpTokenAcceptedLine = "SKV tool listener: token accepted";
inline constexpr std::string_view kMcpTokenRefusedLine = "SKV tool listener: token refused";
// The relay's last line once its agent's input has ended: the agent still
// reads, so the window answers what it was sent before it ends the
// connection. The relay keeps its side open while it waits, so a connection
// that ends from the relay's side, before or after this line, has gone, and
// what it asked for is withdrawn.
inline constexpr std::string_view kMcpInputEndedLine = "SKV relay: input ended";

struct McpListenerLimits {
    // The token line is short; a peer that sends more before its line feed
    // is no relay of ours.
    std::size_t token_line_bytes = 256;
    // One deadline for the whole token line, however it trickles in.
    std::chrono::milliseconds token_wait{10'000};
    // A longer message line is answered with an error instead of being held
    // in memory (the tool server's own limit).
    std::size_t max_line_bytes = kMaxMcpLineBytes;
};

class McpListener {
public:
    ~McpListener();
    McpListener(const McpListener&) = delete;
    McpListener& operator=(const McpListener&) = delete;

    std::uint16_t port() const { return port_; }
    // 32 characters of URL-safe base64 (24 random bytes).
    const std::string& token() const { return token_; }
    // A second token of the same form, for the Agent panel's own agent.
    const std::string& panel_token() const { return panel_token_; }
    // Whether the connection proved itself with the panel's token; known
    // before any of its lines can be taken.
    bool from_agent_panel(std::uint64_t connection) const;

    // The id the next accepted connection gets.
    std::uint64_t next_connection_id() const;

    // Every line received since the last call, in arrival order; never waits.
    std::vector<McpRequest> take_requests();
    // The connections that passed their token and have ended since the last
    // call. A connection's lines are all among the requests before its id
    // is here: take these first, then the requests.
    std::vector<std::uint64_t> take_closed_connections();
    // The connections that said their input ended (kMcpInputEndedLine)
    // since the last call; as with closed ones, their lines are all among
    // the requests first. Each stays open for its answers until
    // `end_connection`, unless it goes first: it is then among the closed
    // ones too.
    std::vector<std::uint64_t> take_input_ended_connections();
    // Ends a connection whose input ended, once its answers have gone out:
    // shut down both ways, so that the relay reads its end.
    void end_connection(std::uint64_t connection);
    // Writes the line and a line feed to the connection; a connection that
    // has gone (or never passed the token) gets nothing, and one whose write
    // fails is closed.
    void send_to_mcp_client(std::uint64_t connection, std::string_view line);

    struct Shared;

private:
    friend Result<std::unique_ptr<McpListener>, std::string> start_mcp_listener(const McpListenerLimits& limits,
                                                                                std::uint64_t first_connection_id);
    McpListener() = default;

    std::uint16_t port_ = 0;
    std::string token_;
    std::string panel_token_;
    std::shared_ptr<Shared> shared_;
};

// Opens the listener and its accept thread; the socket's error when it
// can't listen. Connections are numbered from `first_connection_id` in the
// order accepted; a window that opens a listener again starts where the
// last one stopped, so an answer meant for a connection of an earlier
// listener never reaches a newer one. Dropping the listener shuts every
// connection down both ways and waits for its threads, so none stays
// blocked behind it.
Result<std::unique_ptr<McpListener>, std::string> start_mcp_listener(const McpListenerLimits& limits = {},
                                                                     std::uint64_t first_connection_id = 1);

// The token line matches: trimmed of white space, byte for byte, compared in
// time that doesn't depend on where the first difference lies.
bool token_line_matches(std::string_view line, std::string_view token);

}  // namespace skv
