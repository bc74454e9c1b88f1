#include "platform/terminal_window.h"

#ifdef _WIN32
#include "platform/windows_api.h"

#include "platform/piped_child.h"
#include "platform/process_launch.h"
#include "skv/core/utf8_path.h"

namespace skv::platform {

Result<void, std::string> start_in_terminal_window(const std::string& program,
                                                   const std::vector<std::pair<std::string, std::string>>& env,
                                                   const std::string& folder) {
    // The folder is looked at first, so that a missing one is named as such
    // and not as the start's general failure.
    if (!folder.empty()) {
        const DWORD attributes = GetFileAttributesW(wide_of_utf8(folder).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            const DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
            return unexpected("couldn't enter the folder '" + folder + "': " + windows_error_text(error));
        }
    }
    WindowsProcessStart start;
    start.arguments.push_back(program);
    start.environment = environment_entries(env);
    if (!folder.empty()) start.folder = folder;
    // A console of its own, which closes when the program ends; the
    // process handle goes at once, since nobody waits for it.
    start.flags = CREATE_NEW_CONSOLE;
    auto started = start_windows_process(start);
    if (!started) return unexpected(program + ": " + started.error());
    return {};
}

}  // namespace skv::platform

#else

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/piped_child.h"

namespace skv::platform {

namespace {

bool is_executable_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> find_terminal(const std::vector<std::pair<std::string, std::string>>& env) {
    std::string_view path_text;
    for (const auto& [name, value] : env)
        if (name == "PATH") path_text = value;  // a later pair replaces an earlier one
    const std::vector<std::string_view> folders = search_path_folders(path_text);
    for (const char* terminal : kTerminalPrograms) {
        for (const std::string_view folder : folders) {
            std::string candidate(folder);
            candidate += '/';
            candidate += terminal;
            if (is_executable_file(candidate)) return candidate;
        }
    }
    return std::nullopt;
}

// What the grandchild sends when its start fails: which step, and errno.
// End of file (the pipe closes on a successful exec) means it started.
struct StartFailure {
    int entering_folder = 0;
    int error = 0;
};

std::optional<StartFailure> read_start_failure(int fd) {
    StartFailure failure;
    std::size_t got = 0;
    while (got < sizeof failure) {
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(&failure) + got, sizeof failure - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got != sizeof failure) return std::nullopt;
    return failure;
}

}  // namespace

Result<void, std::string> start_in_terminal_window(const std::string& program,
                                                   const std::vector<std::pair<std::string, std::string>>& env,
                                                   const std::string& folder) {
    const std::optional<std::string> terminal = find_terminal(env);
    if (!terminal) {
        return unexpected(std::string(
            "no terminal program was found on the PATH (x-terminal-emulator, xterm or konsole)"));
    }

    // Everything the child needs is made before the fork: between fork and
    // exec only async-signal-safe calls may run in a threaded program.
    std::vector<std::string> env_text = environment_entries(env);
    std::vector<char*> envp;
    for (std::string& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string terminal_path = *terminal;
    std::string dash_e = "-e";
    std::string program_text = program;
    char* argv[] = {terminal_path.data(), dash_e.data(), program_text.data(), nullptr};

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return unexpected(std::string(std::strerror(errno)));
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return unexpected(std::string(std::strerror(error)));
    }
    if (child == 0) {
        // The middle process ends at once, so the terminal is nobody's child
        // here and leaves no zombie behind.
        ::close(report[0]);
        const pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        ::setsid();
        const int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            ::dup2(null_fd, 0);
            ::dup2(null_fd, 1);
            ::dup2(null_fd, 2);
        }
        StartFailure failure;
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            failure = {1, errno};
        } else {
            ::execve(argv[0], argv, envp.data());
            failure = {0, errno};
        }
        (void)!::write(report[1], &failure, sizeof failure);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const std::optional<StartFailure> failure = read_start_failure(report[0]);
    ::close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return unexpected(std::string("couldn't start a new process"));
    if (failure && failure->entering_folder != 0) {
        return unexpected("couldn't enter the folder '" + folder + "': " + std::strerror(failure->error));
    }
    if (failure) return unexpected(terminal_path + ": " + std::strerror(failure->error));
    return {};
}

}  // namespace skv::platform

#endif
