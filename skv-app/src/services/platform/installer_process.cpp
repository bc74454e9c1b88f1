#include "platform/installer_process.h"

#include "skv/core/utf8_path.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#include <shellapi.h>

#include "platform/process_launch.h"

namespace skv::platform {

namespace {

// The code CreateProcess gives for a program whose manifest asks for an
// administrator (older headers lack its name).
constexpr DWORD kElevationRequired = 740;

// The installer's manifest asks for an administrator: CreateProcess
// refuses it, and the shell starts it after the user agreed.
Result<std::unique_ptr<InstallerProcess>, std::string> start_elevated_installer(
    const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    const std::wstring file = program.wstring();
    const std::wstring parameters = wide_of_utf8(windows_command_line(arguments));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) return unexpected(windows_error_text(GetLastError()));
    if (info.hProcess == nullptr) return unexpected(std::string("the installer's process couldn't be followed"));
    return std::make_unique<InstallerProcess>(static_cast<int>(GetProcessId(info.hProcess)), info.hProcess);
}

}  // namespace

InstallerProcess::~InstallerProcess() { close_windows_handle(process_); }

InstallerProcess::State InstallerProcess::poll_exit(int& exit_code) {
    if (!reaped_) {
        if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return State::Running;
        DWORD code = 0;
        if (!GetExitCodeProcess(process_, &code)) return State::Running;
        reaped_ = true;
        exit_code_ = static_cast<int>(code);
    }
    exit_code = exit_code_;
    return State::Exited;
}

Result<std::unique_ptr<InstallerProcess>, std::string> start_installer(const std::filesystem::path& program,
                                                                      const std::vector<std::string>& arguments) {
    WindowsProcessStart start;
    start.arguments.push_back(utf8_of_path(program));
    start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
    // The installer is started by its path, never looked up elsewhere.
    unsigned long failure_code = 0;
    auto process = start_windows_process(start, &failure_code);
    if (!process && failure_code == kElevationRequired) return start_elevated_installer(program, arguments);
    if (!process) return unexpected(process.error());
    const int pid = static_cast<int>(process->id());
    return std::make_unique<InstallerProcess>(pid, process->release());
}

std::filesystem::path running_program_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A full buffer means the name was cut short.
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path);
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

}  // namespace skv::platform

#else

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace skv::platform {

InstallerProcess::State InstallerProcess::poll_exit(int& exit_code) {
    if (!reaped_) {
        int status = 0;
        pid_t answer;
        do {
            answer = waitpid(pid_, &status, WNOHANG);
        } while (answer < 0 && errno == EINTR);
        if (answer <= 0) return State::Running;
        reaped_ = true;
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? -WTERMSIG(status) : -1);
    }
    exit_code = exit_code_;
    return State::Exited;
}

Result<std::unique_ptr<InstallerProcess>, std::string> start_installer(const std::filesystem::path& program,
                                                                      const std::vector<std::string>& arguments) {
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0) return unexpected(std::string(std::strerror(errno)));
    if (::chmod(program.c_str(), (info.st_mode & 07777) | S_IRUSR | S_IXUSR) != 0) {
        return unexpected(std::string(std::strerror(errno)));
    }
    std::vector<std::string> argv_text{utf8_of_path(program)};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argv_text) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return unexpected(std::string(std::strerror(spawned)));
    return std::make_unique<InstallerProcess>(pid);
}

std::filesystem::path running_program_path() {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

}  // namespace skv::platform

#endif
