#pragma once
// How a process starts with an argument vector on Windows. A Windows
// process gets one command line, which its C runtime splits back into
// arguments; an argument survives the trip only when it is quoted by the
// runtime's own rules. The rules are pure functions over the text, so they
// are tested on every system; the start itself exists on Windows only.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <optional>

#include "skv/core/result.h"
#endif

namespace skv::platform {

// The argument as the C runtime's parser reads it back: left as it is when it
// is not empty and holds no space, tab, newline, vertical tab or quote;
// else inside quotes, each quote preceded by a backslash, and each run of
// backslashes doubled where it comes before a quote or the closing quote.
std::string windows_quoted_argument(std::string_view argument);

// The whole command line: each argument quoted, separated by single spaces.
// The first is the program, which Windows reads without backslash escapes;
// a program's path holds no quote, so the one rule serves it too.
std::string windows_command_line(const std::vector<std::string>& arguments);

#ifdef _WIN32

// A started process; the handles are closed when it goes.
class WindowsProcess {
public:
    WindowsProcess() = default;
    WindowsProcess(void* process, unsigned long id) : process_(process), id_(id) {}
    WindowsProcess(WindowsProcess&& other) noexcept : process_(other.process_), id_(other.id_) {
        other.process_ = nullptr;
    }
    WindowsProcess& operator=(WindowsProcess&& other) noexcept;
    WindowsProcess(const WindowsProcess&) = delete;
    WindowsProcess& operator=(const WindowsProcess&) = delete;
    ~WindowsProcess();

    void* handle() const { return process_; }
    // Hands the process handle to the caller, who closes it.
    void* release() {
        void* process = process_;
        process_ = nullptr;
        return process;
    }
    unsigned long id() const { return id_; }

private:
    void* process_ = nullptr;
    unsigned long id_ = 0;
};

struct WindowsProcessStart {
    // The program first; a bare name is looked up as CreateProcess looks it up.
    std::vector<std::string> arguments;
    // The whole environment, "NAME=value" each; none inherits the caller's.
    std::optional<std::vector<std::string>> environment;
    std::optional<std::string> folder;
    // The child's standard streams: inheritable handles, or null for none.
    void* input = nullptr;
    void* output = nullptr;
    void* error = nullptr;
    // Extra creation flags (a console of its own, no window).
    unsigned long flags = 0;
};

// Starts the process; only the three stream handles are inherited. The
// error is the system's text; `failure_code`, when given, gets its code.
Result<WindowsProcess, std::string> start_windows_process(const WindowsProcessStart& start,
                                                          unsigned long* failure_code = nullptr);

// The system's text for a Windows error code.
std::string windows_error_text(unsigned long code);

// The null device, open for reading or writing and inheritable; null when
// it can't be opened.
void* open_inheritable_null_device(bool for_writing);

// A pipe whose end for the child is inheritable and whose own end is not.
// `child_reads` says which end is the child's. The error is the system's text.
struct WindowsPipe {
    void* child_end = nullptr;
    void* own_end = nullptr;
};
Result<WindowsPipe, std::string> make_child_pipe(bool child_reads);

void close_windows_handle(void*& handle);

#endif

}  // namespace skv::platform
