#pragma once
// Starting a downloaded installer: the file is made runnable by its owner
// (a download arrives without that right) and started with an argument
// vector, never through a shell. The installer outlives Skarvel: dropping
// the handle neither stops nor waits for it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "skv/core/result.h"

namespace skv::platform {

class InstallerProcess {
public:
    explicit InstallerProcess(int pid) : pid_(pid) {}
    InstallerProcess(const InstallerProcess&) = delete;
    InstallerProcess& operator=(const InstallerProcess&) = delete;

    int pid() const { return pid_; }

    enum class State { Running, Exited };
    // Asks without waiting; on `Exited` the exit code is set, the negative
    // signal number for an installer that a signal ended. A failing query
    // counts as still running.
    State poll_exit(int& exit_code);

private:
    int pid_;
    bool reaped_ = false;
    int exit_code_ = 0;
};

// The error is the system's text.
Result<std::unique_ptr<InstallerProcess>, std::string> start_installer(const std::filesystem::path& program,
                                                                      const std::vector<std::string>& arguments);

// The running program's own file; empty when the system can't tell.
std::filesystem::path running_program_path();

}  // namespace skv::platform
