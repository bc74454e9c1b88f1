#pragma once
// Runs a program as a child process with an argument vector (never through
// a shell), standard input from the null device, and both output streams
// captured whole.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skv::platform {

struct ChildOutcome {
    enum class Start { Started, NotFound, Failed };
    Start start = Start::Failed;
    std::string start_error;  // the system's text when the start failed
    int exit_code = -1;       // -1 when the child ended by a signal
    std::string out;
    std::string err;
};

// `program` is looked up on the search path. `environment` entries are set
// on top of the caller's own environment.
ChildOutcome run_child(const std::string& program, const std::vector<std::string>& arguments,
                       const std::optional<std::string>& working_folder,
                       const std::vector<std::pair<std::string, std::string>>& environment = {});

// A child started without waiting for it: standard input and output go to
// the null device, standard error to a pipe the caller drains. The child is
// killed and reaped when the handle goes away while it still runs.
class RunningChild {
public:
    RunningChild(int pid, int stderr_fd) : pid_(pid), stderr_fd_(stderr_fd) {}
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;
    ~RunningChild();

    // Hands the read end of the standard-error pipe to the caller, who
    // closes it; -1 once taken.
    int take_stderr_fd();

    enum class State { Running, Ended, Failed };
    // Asks without blocking whether the child has ended; `error` gets the
    // system's text when asking fails.
    State poll(std::string& error);

    // Ends the child's process and waits for it.
    void kill_and_wait();

private:
    int pid_;
    int stderr_fd_;
    bool reaped_ = false;
};

// Starts `program` (a path; not looked up on the search path) with the
// arguments, in the caller's working folder and environment. The error is
// the system's text.
std::unique_ptr<RunningChild> start_child(const std::string& program, const std::vector<std::string>& arguments,
                                          std::string& error);

}  // namespace skv::platform
