#pragma once
// Starting a downloaded installer: the file is made runnable by its owner
// (a download arrives without that right) and started with an argument
// vector, never through a shell. On Windows an installer that asks for an
// administrator's rights is started through the shell's elevation prompt. The installer outlives Skarvel: dropping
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
#ifdef _WIN32
    // `process` is the process's handle, which the object closes (the
    // installer itself runs on).
    InstallerProcess(int pid, void* process) : pid_(pid), process_(process) {}
    ~InstallerProcess();
#endif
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
#ifdef _WIN32
    void* process_ = nullptr;
#endif
};

// The error is the system's text.
Result<std::unique_ptr<InstallerProcess>, std::string> start_installer(const std::filesystem::path& program,
                                                                      const std::vector<std::string>& arguments);

// The running program's own file; empty when the system can't tell.
std::filesystem::path running_program_path();

}  // namespace skv::platform
