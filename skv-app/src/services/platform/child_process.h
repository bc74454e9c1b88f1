#pragma once
// Runs a program as a child process with an argument vector (never through
// a shell), standard input from the null device, and both output streams
// captured whole.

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

}  // namespace skv::platform
