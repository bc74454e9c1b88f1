/*
 * Runs an agent as a child process, with a detached thread for each output stream reading its pipe
 * into a mutex-guarded object. The caller collects the lines with drain_agent_lines, which also
 * reports the exit, but only after the output has closed and the error output has ended or been
 * given its grace time. Each thread holds its own shared_ptr, so these objects can outlive the
 * AgentChild. end_agent_child, which the destructor also runs, tells the line reader that nobody
 * is listening.
 */
#include "skv/app/agent/agent_child.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/detached_thread.h"
#include "platform/piped_child.h"
#include "skv/app/common/ui_wake.h"
#include "skv/core/unicode_text.h"

namespace skv {

// Shared by the reader thread and the AgentChild, with mutex guarding every field. The reader sets
// sender_done after its last line; the owner sets receiver_gone when it stops listening.
struct AgentLineChannel {
    std::mutex mutex;
    std::deque<std::string> lines;
    // Lines dropped for their length since the last drain.
    std::size_t dropped_lines = 0;
    bool sender_done = false;
    bool receiver_gone = false;
};

struct AgentErrorTail {
    std::mutex mutex;
    std::string text;
    // The reader has seen the end of the error output.
    bool done = false;
};

namespace {

// A thread that cannot be started leaves the session without its reader:
// the program cannot go on in a known state.
template <class Body>
void start_detached(Body body) {
    if (!platform::start_detached_thread(std::move(body))) std::abort();
}

// The reader learns only here that the owner is gone, so it goes on reading until its next
// delivered line or the end of the output.
void send_line(AgentLineChannel& channel, std::string line, bool& receiver_gone) {
    std::lock_guard lock(channel.mutex);
    if (channel.receiver_gone) {
        receiver_gone = true;
        return;
    }
    channel.lines.push_back(std::move(line));
}

// Output lines are taken whole up to "\n"; an output that is not UTF-8 is
// repaired with U+FFFD rather than ending the reader, so that one bad byte
// of an agent never silences the rest of its turn.
void read_agent_output(int fd, std::shared_ptr<AgentLineChannel> channel, std::size_t max_line_bytes) {
    std::string pending;
    char buffer[8192];
    bool receiver_gone = false;
    bool dropping = false;  // inside a line that grew past the limit
    auto deliver = [&](std::string_view raw) {
        if (raw.ends_with('\r')) raw.remove_suffix(1);
        send_line(*channel, unicode::utf8_lossy(raw), receiver_gone);
    };
    while (!receiver_gone) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        // A read may end in the middle of a line: from "ab\ncd" this delivers "ab", start becomes
        // 3, and "cd" stays in pending for the next read.
        for (std::size_t nl; !receiver_gone && (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
            if (dropping)
                dropping = false;
            else
                deliver(std::string_view(pending).substr(start, nl - start));
        }
        // One wake for the lines of one read.
        if (start > 0) wake_ui();
        pending.erase(0, start);
        // The limit is tested against the unfinished rest, after complete lines have gone out.
        // Counting only when dropping begins makes an overlong line count once, however many reads
        // it spans.
        if (pending.size() > max_line_bytes && !dropping) {
            std::lock_guard lock(channel->mutex);
            ++channel->dropped_lines;
        }
        if (pending.size() > max_line_bytes) {
            pending.clear();
            dropping = true;
        }
    }
    // Output that ends without a newline still yields its last line.
    if (!pending.empty() && !dropping && !receiver_gone) deliver(pending);
    ::close(fd);
    {
        std::lock_guard lock(channel->mutex);
        // Set after the last line is queued, so a drain that sees it also has every line.
        channel->sender_done = true;
    }
    wake_ui();
}

void read_agent_errors(int fd, std::shared_ptr<AgentErrorTail> tail) {
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const std::string piece = unicode::utf8_lossy(std::string_view(buffer, static_cast<std::size_t>(n)));
        std::lock_guard lock(tail->mutex);
        append_to_error_tail(tail->text, piece);
    }
    ::close(fd);
    std::lock_guard lock(tail->mutex);
    tail->done = true;
}

// The error output's last bytes are often written just before the exit; the
// exit waits this long for its reader to take them. A grandchild that keeps
// the error output open must not hold the exit back for good.
constexpr std::chrono::milliseconds kErrorTailGrace{500};

bool error_tail_done(const AgentChild& child) {
    if (!child.stderr_tail) return true;
    std::lock_guard lock(child.stderr_tail->mutex);
    return child.stderr_tail->done;
}

}  // namespace

void append_to_error_tail(std::string& tail, std::string_view piece, std::size_t limit) {
    tail.append(piece);
    if (tail.size() <= limit) return;
    // The cut moves forward to a character start, so the tail may end up shorter than limit but
    // doesn't begin inside a character. With limit 4, the 6 bytes of "a", a euro sign and "bc"
    // would be cut at offset 2, inside the euro sign; the cut moves to 4 and leaves "bc".
    tail.erase(0, unicode::char_start_at_or_after(tail, tail.size() - limit));
}

AgentChild::AgentChild() = default;
AgentChild::AgentChild(AgentChild&&) noexcept = default;
AgentChild& AgentChild::operator=(AgentChild&& other) noexcept {
    if (this != &other) {
        // The child held so far must be ended before its members are overwritten, or its line
        // reader would not be told to stop. The check above keeps a self-assignment from ending
        // the child it should keep.
        end_agent_child(*this);
        process = std::move(other.process);
        lines = std::move(other.lines);
        stderr_tail = std::move(other.stderr_tail);
        output_closed = other.output_closed;
        exit_seen = other.exit_seen;
        stop_requested = other.stop_requested;
        exited_at = other.exited_at;
    }
    return *this;
}
AgentChild::~AgentChild() { end_agent_child(*this); }

Result<AgentChild, std::string> spawn_agent_child(const AgentCommand& command) {
    platform::PipedChildStart start;
    start.program = command.program;
    start.args = command.args;
    start.env = command.env;
    if (!command.folder.empty()) start.folder = command.folder;
    auto started = platform::start_piped_child(start);
    if (!started) return unexpected(started.error());

    AgentChild child;
    child.process = std::move(*started);
    child.lines = std::make_shared<AgentLineChannel>();
    child.stderr_tail = std::make_shared<AgentErrorTail>();
    // The thread takes over the descriptor and closes it when done. Without a descriptor there is
    // no reader, so sender_done is set here; otherwise the output would never count as closed and
    // no exit would be reported.
    if (const int fd = child.process->take_stdout_fd(); fd >= 0)
        start_detached([fd, channel = child.lines, limit = command.max_line_bytes] { read_agent_output(fd, channel, limit); });
    else
        child.lines->sender_done = true;
    if (const int fd = child.process->take_stderr_fd(); fd >= 0)
        start_detached([fd, tail = child.stderr_tail] { read_agent_errors(fd, tail); });
    return child;
}

Result<void, AgentWriteError> write_agent_line(AgentChild& child, std::string_view line) {
    // Closed input is reported with the same flag as a broken pipe, so the caller can treat both
    // alike.
    if (!child.process || !child.process->stdin_open())
        return unexpected(AgentWriteError{true, "the agent's input is closed"});
    std::string text(line);
    text.push_back('\n');
    auto written = child.process->write_stdin(text);
    if (!written) return unexpected(AgentWriteError{written.error().broken_pipe, written.error().text});
    return {};
}

std::string agent_error_tail(const AgentChild& child) {
    if (!child.stderr_tail) return {};
    std::lock_guard lock(child.stderr_tail->mutex);
    return child.stderr_tail->text;
}

AgentDrain drain_agent_lines(AgentChild& child) {
    AgentDrain drain;
    if (child.lines) {
        std::lock_guard lock(child.lines->mutex);
        drain.lines.assign(std::make_move_iterator(child.lines->lines.begin()),
                           std::make_move_iterator(child.lines->lines.end()));
        child.lines->lines.clear();
        drain.dropped_lines = std::exchange(child.lines->dropped_lines, 0);
        if (child.lines->sender_done) child.output_closed = true;
    }
    if (child.output_closed && !child.exit_seen && child.process) {
        int code = 0;
        std::string error;
        if (child.process->poll_exit(code, error) == platform::PipedChild::State::Exited) {
            const auto now = std::chrono::steady_clock::now();
            // The time of the first sighting is kept, so later drains don't restart the grace.
            // While the error output stays open, a drain 200 ms later returns without an exit and
            // one at 500 ms reports it, so the caller has to keep draining.
            if (!child.exited_at) child.exited_at = now;
            if (!error_tail_done(child) && now - *child.exited_at < kErrorTailGrace) return drain;
            // From here on the exit isn't reported again, and end_agent_child no longer kills or
            // waits.
            child.exit_seen = true;
            drain.exit = AgentExit{code, agent_error_tail(child)};
        }
    }
    return drain;
}

// Doesn't wait and leaves the channel in place, so drain_agent_lines can still deliver the
// remaining lines and the exit.
void stop_agent_child(AgentChild& child) {
    child.stop_requested = true;
    if (!child.process) return;
    child.process->close_stdin();
    child.process->kill();
}

// The kill comes before the wait, which would otherwise last as long as the agent chose to run.
// All pointers are reset by the end, so a second call, such as the destructor's, finds no process
// or channel to act on.
void end_agent_child(AgentChild& child) {
    if (child.process && !child.exit_seen) {
        child.stop_requested = true;
        child.process->close_stdin();
        child.process->kill();
        child.process->wait();
    }
    child.process.reset();
    if (child.lines) {
        std::lock_guard lock(child.lines->mutex);
        child.lines->receiver_gone = true;
        child.lines->lines.clear();
    }
    child.lines.reset();
    child.stderr_tail.reset();
}

}  // namespace skv
