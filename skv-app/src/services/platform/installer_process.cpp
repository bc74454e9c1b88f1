#include "platform/installer_process.h"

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
    std::vector<std::string> argv_text{program.string()};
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
