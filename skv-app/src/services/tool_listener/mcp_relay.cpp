#include "skv/app/tool_listener/mcp_relay.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "platform/loopback_socket.h"
#include "platform/standard_input.h"
#include "skv/app/agent_tools/json_rpc.h"
#include "skv/app/agent_tools/tool_args.h"
#include "skv/app/common/json_line.h"
#include "skv/app/tool_listener/mcp_listener.h"
#include "skv/core/fatal.h"

namespace skv {

namespace {

// The agent's end of the relay: the window's lines, and the answers the
// relay gives itself, one whole line at a time from either thread.
class RelayOutput {
public:
    explicit RelayOutput(std::FILE* output) : output_(output) {}

    bool write_line(std::string_view line) {
        std::lock_guard lock(mutex_);
        if (std::fwrite(line.data(), 1, line.size(), output_) != line.size()) return false;
        if (std::fputc('\n', output_) == EOF) return false;
        return std::fflush(output_) == 0;
    }

private:
    std::mutex mutex_;
    std::FILE* output_;
};

// The requests the agent sent that the window hasn't answered yet, by their
// id texts, oldest first: a window that ends the connection while one
// waits has dropped it, and the agent's script must not read that as
// success. Only requests the window answers under their own id count; one
// it refuses under a null id (an id it can't send back, a line past the
// limit) would never be matched.
class UnansweredRequests {
public:
    void note_sent(std::string_view line) {
        if (line.size() > kMaxMcpLineBytes) return;
        if (line.find("notifications/cancelled") != std::string_view::npos) {
            // A cancelled request gets no answer, by design.
            if (JsonResult<JsonValue> message = parse_json_line(line)) {
                if (std::optional<std::string> id = cancelled_request_id(*message)) forget(*id);
            }
            return;
        }
        std::optional<std::string> id = request_id_text(line);
        if (!id || *id == "null" || id->front() == 't' || id->front() == 'f' || id->front() == '[' ||
            id->front() == '{' || unechoed_id_refusal(line)) {
            return;
        }
        std::lock_guard lock(mutex_);
        ids_.push_back(std::move(*id));
    }

    void note_received(std::string_view line) {
        if (line.find("\"id\"") == std::string_view::npos) return;
        {
            std::lock_guard lock(mutex_);
            if (ids_.empty()) return;
        }
        JsonResult<JsonValue> message = parse_json_line(line);
        if (!message || !message->is_object()) return;
        const JsonObject& object = message->as_object();
        const JsonValue* id = object.find("id");
        if (id == nullptr || object.contains("method") || !(object.contains("result") || object.contains("error")))
            return;
        forget(compact_json_text(*id));
    }

    std::vector<std::string> waiting() {
        std::lock_guard lock(mutex_);
        return ids_;
    }

private:
    void forget(const std::string& id) {
        std::lock_guard lock(mutex_);
        if (const auto found = std::find(ids_.begin(), ids_.end(), id); found != ids_.end()) ids_.erase(found);
    }

    std::mutex mutex_;
    std::vector<std::string> ids_;
};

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
bool relay_whole_lines(std::string& pending, RelayOutput& output, UnansweredRequests& unanswered) {
    std::size_t start = 0;
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
        std::string_view line(pending.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        unanswered.note_received(line);
        if (!output.write_line(line)) return false;
        start = end + 1;
    }
    pending.erase(0, start);
    return true;
}

// How the copying of the window's lines ended.
enum class WindowLinesEnd : std::uint8_t {
    // The window ended the connection (or it broke): nothing more can come.
    ConnectionEnded,
    // The output failed: whoever read it has gone.
    OutputFailed,
};

// The window's lines to the output until the connection ends or the
// output fails. Lines that came with the token's answer go out before the
// first read: the window may send nothing more for a long while.
WindowLinesEnd relay_window_lines(platform::LoopbackStream connection, std::string pending, RelayOutput& output,
                                  UnansweredRequests& unanswered) {
    char buffer[8192];
    if (!relay_whole_lines(pending, output, unanswered)) return WindowLinesEnd::OutputFailed;
    while (true) {
        Result<std::size_t, platform::SocketReadError> got = connection.read_some(buffer, sizeof buffer);
        if (!got || *got == 0) break;
        pending.append(buffer, *got);
        if (!relay_whole_lines(pending, output, unanswered)) return WindowLinesEnd::OutputFailed;
    }
    // A last line the window didn't end is ended like every other.
    if (!pending.empty()) {
        if (pending.back() == '\r') pending.pop_back();
        unanswered.note_received(pending);
        if (!output.write_line(pending)) return WindowLinesEnd::OutputFailed;
    }
    return WindowLinesEnd::ConnectionEnded;
}

// How the copying of standard input ended.
enum class InputEnd : std::uint8_t {
    // The input ended: everything it held was sent.
    Ended,
    // A write to the window failed: the window has gone.
    WindowGone,
    ReadFailed,
};

// What the relay's two copying threads tell the thread that waits for
// them. Shared, since the input's thread may outlive the relay: a read of
// standard input can't be stopped, and the process ends around it.
struct RelayProgress {
    std::mutex mutex;
    std::condition_variable changed;
    bool window_lines_ended = false;
    // Set before the relay says its input ended, so that a window that ends
    // the connection as soon as it reads that line is never taken for one
    // that closed first, whichever thread wakes first.
    bool input_end_said = false;
    std::optional<InputEnd> input_end;
    std::string read_error;

    void end_window_lines() {
        {
            std::lock_guard lock(mutex);
            window_lines_ended = true;
        }
        changed.notify_all();
    }
    void say_input_end() {
        std::lock_guard lock(mutex);
        input_end_said = true;
    }
    void end_input(InputEnd end, std::string error = {}) {
        {
            std::lock_guard lock(mutex);
            input_end = end;
            read_error = std::move(error);
        }
        changed.notify_all();
    }
};

// The relay's own last line is its to say: an agent's line that reads the
// same never reaches the window, which would take it for the end of the
// input and answer nothing after it. The agent hears what the window says
// of any line that is no JSON.
bool refuse_relay_control_line(std::string_view line, RelayOutput& output) {
    if (line != kMcpInputEndedLine) return false;
    JsonResult<JsonValue> parsed = parse_json_line(line);
    const std::string reason = parsed ? std::string("expected one JSON-RPC message") : parsed.error().text();
    (void)output.write_line(compact_json_text(jsonrpc_error_response(JsonValue(), -32700, "Parse error: " + reason)));
    return true;
}

// Sends one line of the agent to the window with a line feed alone for its
// ending; false when the write failed.
bool send_input_line(std::string& line, platform::LoopbackStream& connection, RelayOutput& output,
                     UnansweredRequests& unanswered) {
    if (refuse_relay_control_line(line, output)) return true;
    // Noted before it goes, so that its answer can't come first.
    unanswered.note_sent(line);
    line.push_back('\n');
    return static_cast<bool>(connection.write_all(line));
}

// Writes every whole line of `pending` to the window and keeps the
// unfinished rest; false when a write failed.
bool send_whole_lines(std::string& pending, platform::LoopbackStream& connection, RelayOutput& output,
                      UnansweredRequests& unanswered) {
    std::size_t start = 0;
    std::string line;
    for (std::size_t end = pending.find('\n', start); end != std::string::npos; end = pending.find('\n', start)) {
        line.assign(pending, start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!send_input_line(line, connection, output, unanswered)) return false;
        start = end + 1;
    }
    pending.erase(0, start);
    return true;
}

// Standard input's lines to the window until the input ends, its read
// fails or the window takes no more.
InputEnd relay_input_lines(platform::LoopbackStream& connection, RelayProgress& progress, std::string& read_error,
                           RelayOutput& output, UnansweredRequests& unanswered) {
    std::string pending;
    char buffer[8192];
    while (true) {
        Result<std::size_t, std::string> got = platform::read_standard_input(buffer, sizeof buffer);
        if (!got) {
            read_error = got.error();
            return InputEnd::ReadFailed;
        }
        if (*got == 0) break;
        pending.append(buffer, *got);
        if (!send_whole_lines(pending, connection, output, unanswered)) return InputEnd::WindowGone;
    }
    // A last line the input didn't end is ended like every other; a
    // carriage return without a line feed after it stays.
    if (!pending.empty()) {
        if (!send_input_line(pending, connection, output, unanswered)) return InputEnd::WindowGone;
    }
    // The window tells an agent that has said all it will, and still reads,
    // from one that has gone. Once the line may be on its way, the window
    // ending the connection is its answer to it.
    progress.say_input_end();
    if (!connection.write_all(std::string(kMcpInputEndedLine) + "\n")) return InputEnd::WindowGone;
    return InputEnd::Ended;
}

std::string window_closed_text(std::uint16_t port) {
    return fmt::format("The relay ended because the SKV window on port {} closed the connection: the window quit or "
                       "closed its tool listener, and what it hadn't answered gets no answer. The window's Settings "
                       "tab (Coding agents, This window) opens the listener again and gives the command with its port "
                       "and token",
                       port);
}

std::string shown_request_id(std::string_view id) {
    constexpr std::uint64_t kShownChars = 40;
    if (char_count(id) <= kShownChars) return std::string(id);
    return first_chars(id, kShownChars) + "…";
}

// The requests' ids as the agent wrote them, the first few of many.
std::string unanswered_text(std::uint16_t port, const std::vector<std::string>& ids) {
    constexpr std::size_t kNamed = 10;
    std::string named;
    for (std::size_t i = 0; i < ids.size() && i < kNamed; ++i) {
        if (i > 0) named += ", ";
        named += shown_request_id(ids[i]);
    }
    if (ids.size() > kNamed) named += ", …";
    const bool one = ids.size() == 1;
    return fmt::format("The SKV window on port {} closed the connection with {} request{} unanswered ({} {}): the "
                       "window quit or closed its tool listener before it answered {}",
                       port, ids.size(), one ? "" : "s", one ? "id" : "ids", named, one ? "it" : "them");
}

template <typename Work>
std::thread start_relay_thread(Work work) {
    try {
        return std::thread(std::move(work));
    } catch (const std::system_error& error) {
        fatal(std::string("SKV couldn't start a thread of the relay: ") + error.what());
    }
}

}  // namespace

Result<void, std::string> relay_to_window(std::uint16_t port, std::string_view token, std::FILE* output) {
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

    auto progress = std::make_shared<RelayProgress>();
    auto sending = std::make_shared<platform::LoopbackStream>(std::move(*connection));
    // Shared with the input's thread, which may outlive the relay.
    auto relay_output = std::make_shared<RelayOutput>(output);
    auto unanswered = std::make_shared<UnansweredRequests>();
    std::thread reader = start_relay_thread(
        [progress, reading = std::move(*reading), pending = std::move(pending), relay_output, unanswered]() mutable {
            if (relay_window_lines(std::move(reading), std::move(pending), *relay_output, *unanswered) ==
                WindowLinesEnd::ConnectionEnded) {
                progress->end_window_lines();
            }
        });
    std::thread input = start_relay_thread([progress, sending, relay_output, unanswered] {
        std::string error;
        const InputEnd end = relay_input_lines(*sending, *progress, error, *relay_output, *unanswered);
        progress->end_input(end, std::move(error));
    });

    std::unique_lock lock(progress->mutex);
    progress->changed.wait(lock, [&] { return progress->window_lines_ended || progress->input_end; });
    // The window's end after the relay's last line is the normal end; the
    // write of that line is over in a moment.
    if (progress->input_end_said) progress->changed.wait(lock, [&] { return progress->input_end.has_value(); });
    if (!progress->input_end) {
        // The window ended the connection while the agent may still send:
        // the relay ends now, so that the agent sees its tools go instead
        // of waiting for answers that can't come. The input's read can't be
        // stopped; the process ends around it.
        lock.unlock();
        input.detach();
        reader.join();
        return unexpected(window_closed_text(port));
    }
    const InputEnd end = *progress->input_end;
    const bool input_end_said = progress->input_end_said;
    const std::string read_error = progress->read_error;
    lock.unlock();
    input.join();
    switch (end) {
        case InputEnd::ReadFailed:
            // The reader may stay blocked on a window that never answers;
            // the process ends with the error anyway.
            reader.detach();
            return unexpected(read_error);
        case InputEnd::WindowGone:
            sending->shut_down();
            reader.join();
            // The window that ends the connection while the relay says its
            // input ended has answered that line, and every request unless
            // one still waits.
            if (input_end_said) {
                if (const std::vector<std::string> ids = unanswered->waiting(); !ids.empty())
                    return unexpected(unanswered_text(port, ids));
                return {};
            }
            return unexpected(window_closed_text(port));
        case InputEnd::Ended:
            break;
    }
    // The agent has said all it will; the window still answers what it was
    // sent, and ends the connection once it has. The relay's side stays
    // open meanwhile: its end is how the window learns that the relay has
    // gone, should it go before its answers came.
    reader.join();
    sending->shut_down();
    // The window ends the connection once it has answered everything; one
    // that ends it sooner quit with requests waiting.
    if (const std::vector<std::string> ids = unanswered->waiting(); !ids.empty())
        return unexpected(unanswered_text(port, ids));
    return {};
}

}  // namespace skv
