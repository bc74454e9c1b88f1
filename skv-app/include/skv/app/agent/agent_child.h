#pragma once
// The coding agent's child process: started with piped standard streams, an
// explicit environment and a working folder; one thread turns its output
// into lines for the UI thread, another keeps the tail of its error output.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/core/result.h"

namespace skv {

namespace platform {
class PipedChild;
}

// The longest output line kept. An agent that writes more without a line
// end would otherwise grow Skarvel's memory without bound; such a line is
// dropped whole and reading goes on at the next line.
inline constexpr std::size_t kAgentLineLimit = 64u << 20;

struct AgentCommand {
    std::string program;
    std::vector<std::string> args;
    // The child's whole environment, applied in order.
    std::vector<std::pair<std::string, std::string>> env;
    std::string folder;
    std::size_t max_line_bytes = kAgentLineLimit;
};

struct AgentExit {
    std::int32_t exit_code = 0;
    std::string error_output;
};

// What both reader threads and the UI thread share; defined in the source.
struct AgentLineChannel;
struct AgentErrorTail;

// The most error output kept, in bytes.
inline constexpr std::size_t kAgentErrorTailBytes = 4000;

struct AgentChild {
    AgentChild();
    AgentChild(AgentChild&&) noexcept;
    AgentChild& operator=(AgentChild&&) noexcept;
    // Ends the child unless its exit was seen (`end_agent_child`).
    ~AgentChild();

    std::unique_ptr<platform::PipedChild> process;
    std::shared_ptr<AgentLineChannel> lines;
    std::shared_ptr<AgentErrorTail> stderr_tail;
    bool output_closed = false;
    bool exit_seen = false;
    // Skarvel itself ended the child, so its exit carries no error.
    bool stop_requested = false;
    // When the process was first seen to have ended.
    std::optional<std::chrono::steady_clock::time_point> exited_at;
};

struct AgentWriteError {
    bool broken_pipe = false;
    std::string text;
};

// Starts the child and both reader threads; the error is the system's text.
Result<AgentChild, std::string> spawn_agent_child(const AgentCommand& command);

// Writes the line and "\n" to the child's input, on the calling thread.
Result<void, AgentWriteError> write_agent_line(AgentChild& child, std::string_view line);

struct AgentDrain {
    std::vector<std::string> lines;
    // Output lines dropped whole for passing the line limit since the last
    // drain: the agent said something that never arrives.
    std::size_t dropped_lines = 0;
    std::optional<AgentExit> exit;
};
// Every line waiting now, and once the output has ended and the process has
// exited, the exit (at most once per child). Never waits.
AgentDrain drain_agent_lines(AgentChild& child);

// Stop of a turn: marks the stop, closes the input and kills the child; the
// drain then reports the exit like any other.
void stop_agent_child(AgentChild& child);

// Kills and waits for the child unless its exit was already seen, then
// releases every handle.
void end_agent_child(AgentChild& child);

// A copy of the error-output tail.
std::string agent_error_tail(const AgentChild& child);

// The tail kept from error output: the last `limit` bytes, cut forward to a
// character boundary.
void append_to_error_tail(std::string& tail, std::string_view piece, std::size_t limit = kAgentErrorTailBytes);

}  // namespace skv
