#include "skv/app/tool_listener/mcp_listener.h"

#include <sodium.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "platform/loopback_socket.h"
#include "platform/system_random.h"
#include "skv/app/agent_tools/json_rpc.h"
#include "skv/app/agent_tools/mcp_protocol.h"
#include "skv/app/common/ui_wake.h"
#include "skv/core/fatal.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

constexpr std::size_t kTokenBytes = 24;
constexpr std::size_t kConnectionReadBuffer = 8 * 1024;

std::string make_listener_token() {
    unsigned char bytes[kTokenBytes];
    if (!platform::fill_system_random(bytes, sizeof bytes)) {
        fatal("SKV couldn't read the system's random number generator for the tool listener's token.");
    }
    constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string text(sodium_base64_ENCODED_LEN(kTokenBytes, kVariant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, sizeof bytes, kVariant);
    text.resize(std::char_traits<char>::length(text.c_str()));
    sodium_memzero(bytes, sizeof bytes);
    return text;
}

std::thread start_listener_thread(auto work) {
    try {
        return std::thread(std::move(work));
    } catch (const std::system_error& error) {
        fatal(std::string("SKV couldn't start a thread of the tool listener: ") + error.what());
    }
}

}  // namespace

struct McpListener::Shared {
    McpListenerLimits limits;
    std::string token;
    std::string panel_token;
    platform::LoopbackListener socket;
    std::atomic<bool> stopping{false};
    std::atomic<std::uint64_t> next_connection_id{1};

    std::mutex requests_mutex;
    std::deque<McpRequest> requests;
    std::vector<std::uint64_t> closed;
    std::vector<std::uint64_t> input_ended;

    // The connection map: the write handle of every connection that passed
    // its token. One write holds the lock, so answers never interleave.
    std::mutex connections_mutex;
    std::map<std::uint64_t, platform::LoopbackStream> writers;
    // The read handle of every connection still being served, token check
    // included, so that stopping can wake its thread.
    std::map<std::uint64_t, platform::LoopbackStream*> readers;
    // The connections that came with the panel's token. Kept after they
    // end (ids are never given twice): their last lines may be taken later.
    std::set<std::uint64_t> panel_connections;

    std::thread accept_thread;
    // Kept by the accept thread, which joins those that have ended before
    // it starts another; the rest are joined once it has ended itself.
    struct ConnectionThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::vector<ConnectionThread> connection_threads;

    void send(std::uint64_t connection, std::string_view line) {
        std::lock_guard lock(connections_mutex);
        const auto found = writers.find(connection);
        if (found == writers.end()) return;
        std::string bytes(line);
        bytes.push_back('\n');
        if (found->second.write_all(bytes)) return;
        // The peer has gone: its reader, woken, tells the window so.
        end_connection_locked(connection);
    }

    // Shuts the connection down both ways and drops its write handle; its
    // reader then reads the end and reports the connection closed. The
    // caller holds `connections_mutex`.
    void end_connection_locked(std::uint64_t connection) {
        if (const auto writer = writers.find(connection); writer != writers.end()) {
            writer->second.shut_down();
            writers.erase(writer);
        }
        // Windows wakes a read blocked on the reader's own handle only.
        if (const auto reader = readers.find(connection); reader != readers.end()) reader->second->shut_down();
    }

    void report_ended(std::vector<std::uint64_t>& list, std::uint64_t connection) {
        {
            std::lock_guard lock(requests_mutex);
            list.push_back(connection);
        }
        wake_ui();
    }

    void deliver(std::uint64_t connection, std::string line) {
        {
            std::lock_guard lock(requests_mutex);
            requests.push_back({connection, std::move(line)});
        }
        wake_ui();
    }

    void accept_connections() {
        while (!stopping) {
            Result<platform::LoopbackStream, std::string> accepted = socket.accept();
            if (stopping) return;
            if (!accepted) {
                // A connection that failed before it was taken costs nothing;
                // the loop goes on, but not in a tight spin.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            const std::uint64_t id = next_connection_id++;
            std::erase_if(connection_threads, [](ConnectionThread& served) {
                if (!*served.ended) return false;
                served.thread.join();
                return true;
            });
            auto ended = std::make_shared<std::atomic<bool>>(false);
            connection_threads.push_back({start_listener_thread([this, id, ended, stream = std::move(*accepted)]() mutable {
                                              serve_mcp_connection(id, std::move(stream));
                                              *ended = true;
                                          }),
                                          ended});
        }
    }

    // Reads the token line; the bytes that followed it in the same reads
    // stay in `pending`. Nothing when it failed or ran out of time or room.
    std::optional<std::string> read_token_line(platform::LoopbackStream& stream, std::string& pending) {
        const auto deadline = std::chrono::steady_clock::now() + limits.token_wait;
        char buffer[512];
        while (true) {
            if (const std::size_t end = pending.find('\n'); end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                return line;
            }
            if (pending.size() > limits.token_line_bytes) return std::nullopt;
            Result<std::size_t, platform::SocketReadError> got = stream.read_some(buffer, sizeof buffer, deadline);
            if (!got) return std::nullopt;
            if (*got == 0) {
                // A first line cut short by the end of the stream is still compared.
                if (pending.empty()) return std::nullopt;
                return std::exchange(pending, std::string());
            }
            pending.append(buffer, *got);
        }
    }

    void serve_mcp_connection(std::uint64_t id, platform::LoopbackStream stream) {
        {
            std::lock_guard lock(connections_mutex);
            if (stopping) return;
            readers[id] = &stream;
        }
        const ConnectionEnd end = serve_connection_lines(id, stream);
        {
            std::lock_guard lock(connections_mutex);
            readers.erase(id);
            writers.erase(id);
        }
        if (end == ConnectionEnd::Refused) return;
        report_ended(closed, id);
    }

    enum class ConnectionEnd : std::uint8_t { Refused, Gone };

    ConnectionEnd serve_connection_lines(std::uint64_t id, platform::LoopbackStream& stream) {
        Result<platform::LoopbackStream, std::string> writer = stream.duplicate();
        if (!writer) return ConnectionEnd::Refused;
        std::string pending;
        const std::optional<std::string> first = read_token_line(stream, pending);
        const bool panel = first && token_line_matches(*first, panel_token);
        if (!first || !unicode::is_valid_utf8(*first) || !(panel || token_line_matches(*first, token))) {
            // The relay waits for this line and ends at once, saying why.
            (void)writer->write_all(std::string(kMcpTokenRefusedLine) + "\n");
            return ConnectionEnd::Refused;
        }
        {
            std::lock_guard lock(connections_mutex);
            if (stopping) return ConnectionEnd::Refused;
            if (!writer->write_all(std::string(kMcpTokenAcceptedLine) + "\n")) return ConnectionEnd::Refused;
            writers.emplace(id, std::move(*writer));
            if (panel) panel_connections.insert(id);
        }

        std::string line;
        bool too_long = false;
        // The relay said its agent's input ended. It keeps its side of the
        // connection open while it waits for its answers, so the end of the
        // stream that follows is the relay going (ended, killed or crashed),
        // read here at once: a side that had shut its sending would say
        // nothing more until the window wrote to it. Whatever else it sends
        // is no request.
        bool input_end_said = false;
        const auto take_byte_run = [&](std::string_view bytes) {
            while (!bytes.empty() && !input_end_said) {
                const std::size_t end = bytes.find('\n');
                const std::string_view part = bytes.substr(0, end);
                // The carriage return of a line's CRLF ending is no part of
                // the line, whether or not its line feed has come yet.
                const std::size_t size = line.size() + part.size();
                const bool ends_in_cr = part.empty() ? !line.empty() && line.back() == '\r' : part.back() == '\r';
                if (!too_long && size > limits.max_line_bytes && !(size == limits.max_line_bytes + 1 && ends_in_cr)) {
                    too_long = true;
                    std::string().swap(line);
                }
                if (!too_long) line.append(part);
                if (end == std::string_view::npos) return;
                bytes.remove_prefix(end + 1);
                input_end_said = finish_line(id, line, too_long);
                line.clear();
                too_long = false;
                if (input_end_said) report_ended(input_ended, id);
            }
        };
        take_byte_run(pending);
        std::string().swap(pending);
        char buffer[kConnectionReadBuffer];
        while (!stopping) {
            Result<std::size_t, platform::SocketReadError> got = stream.read_some(buffer, sizeof buffer);
            if (!got || *got == 0) break;
            take_byte_run(std::string_view(buffer, *got));
        }
        return ConnectionEnd::Gone;
    }

    // True when the line was the relay's end of input, which no handler sees.
    bool finish_line(std::uint64_t id, std::string& line, bool too_long) {
        if (too_long) {
            send(id, compact_json_text(jsonrpc_error_response(
                         JsonValue(), -32600,
                         fmt::format("Invalid request: a message line holds at most {} bytes", limits.max_line_bytes))));
            return false;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == kMcpInputEndedLine) return true;
        if (unicode::trim(line).empty()) return false;
        // Text that is not UTF-8 still reaches the handler, repaired, so the
        // request hears what was wrong with it.
        if (!unicode::is_valid_utf8(line)) line = unicode::utf8_lossy(line);
        deliver(id, std::move(line));
        return false;
    }

    void stop() {
        stopping = true;
        socket.shut_down();
        if (accept_thread.joinable()) accept_thread.join();
        {
            std::lock_guard lock(connections_mutex);
            for (auto& [id, reader] : readers) reader->shut_down();
            for (auto& [id, writer] : writers) writer.shut_down();
        }
        for (ConnectionThread& served : connection_threads) {
            if (served.thread.joinable()) served.thread.join();
        }
    }
};

McpListener::~McpListener() {
    if (shared_) shared_->stop();
}

bool McpListener::from_agent_panel(std::uint64_t connection) const {
    std::lock_guard lock(shared_->connections_mutex);
    return shared_->panel_connections.contains(connection);
}

std::uint64_t McpListener::next_connection_id() const {
    return shared_->next_connection_id;
}

std::vector<McpRequest> McpListener::take_requests() {
    std::lock_guard lock(shared_->requests_mutex);
    std::vector<McpRequest> taken(std::make_move_iterator(shared_->requests.begin()),
                                  std::make_move_iterator(shared_->requests.end()));
    shared_->requests.clear();
    return taken;
}

std::vector<std::uint64_t> McpListener::take_closed_connections() {
    std::lock_guard lock(shared_->requests_mutex);
    return std::exchange(shared_->closed, {});
}

std::vector<std::uint64_t> McpListener::take_input_ended_connections() {
    std::lock_guard lock(shared_->requests_mutex);
    return std::exchange(shared_->input_ended, {});
}

void McpListener::end_connection(std::uint64_t connection) {
    std::lock_guard lock(shared_->connections_mutex);
    shared_->end_connection_locked(connection);
}

void McpListener::send_to_mcp_client(std::uint64_t connection, std::string_view line) {
    shared_->send(connection, line);
}

Result<std::unique_ptr<McpListener>, std::string> start_mcp_listener(const McpListenerLimits& limits,
                                                                     std::uint64_t first_connection_id) {
    Result<platform::LoopbackListener, std::string> socket = platform::LoopbackListener::open();
    if (!socket) return unexpected("SKV couldn't open its tool listener on 127.0.0.1: " + socket.error());
    std::unique_ptr<McpListener> listener(new McpListener());
    listener->shared_ = std::make_shared<McpListener::Shared>();
    McpListener::Shared& shared = *listener->shared_;
    shared.limits = limits;
    shared.next_connection_id = first_connection_id;
    shared.token = make_listener_token();
    shared.panel_token = make_listener_token();
    shared.socket = std::move(*socket);
    listener->port_ = shared.socket.port();
    listener->token_ = shared.token;
    listener->panel_token_ = shared.panel_token;
    shared.accept_thread = start_listener_thread([&shared] { shared.accept_connections(); });
    return listener;
}

bool token_line_matches(std::string_view line, std::string_view token) {
    const std::string_view offered = unicode::trim(line);
    if (offered.size() != token.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
        difference |= static_cast<unsigned char>(offered[i] ^ token[i]);
    }
    return difference == 0;
}

}  // namespace skv
