#include "platform/child_process.h"

#ifdef _WIN32
#include "platform/windows_api.h"

#include <thread>

#include "platform/piped_child.h"
#include "platform/process_launch.h"

namespace skv::platform {

namespace {

// Reads the pipe to its end.
void drain_child_pipe(HANDLE pipe, std::string& sink) {
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) sink.append(buffer, got);
}

}  // namespace

ChildOutcome run_child(const std::string& program, const std::vector<std::string>& arguments,
                       const std::optional<std::string>& working_folder,
                       const std::vector<std::pair<std::string, std::string>>& environment) {
    ChildOutcome outcome;
    auto out_pipe = make_child_pipe(false);
    if (!out_pipe) {
        outcome.start_error = out_pipe.error();
        return outcome;
    }
    auto err_pipe = make_child_pipe(false);
    if (!err_pipe) {
        close_windows_handle(out_pipe->child_end);
        close_windows_handle(out_pipe->own_end);
        outcome.start_error = err_pipe.error();
        return outcome;
    }
    void* null_input = open_inheritable_null_device(false);

    WindowsProcessStart start;
    start.arguments.push_back(program);
    start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
    if (!environment.empty()) {
        auto merged = current_environment();
        merged.insert(merged.end(), environment.begin(), environment.end());
        start.environment = environment_entries(merged);
    }
    start.folder = working_folder;
    start.input = null_input;
    start.output = out_pipe->child_end;
    start.error = err_pipe->child_end;
    start.flags = CREATE_NO_WINDOW;
    unsigned long failure_code = 0;
    auto process = start_windows_process(start, &failure_code);
    // The child holds its own copies now; ours would keep the pipes open.
    close_windows_handle(null_input);
    close_windows_handle(out_pipe->child_end);
    close_windows_handle(err_pipe->child_end);
    if (!process) {
        close_windows_handle(out_pipe->own_end);
        close_windows_handle(err_pipe->own_end);
        const bool missing = failure_code == ERROR_FILE_NOT_FOUND || failure_code == ERROR_PATH_NOT_FOUND;
        outcome.start = missing ? ChildOutcome::Start::NotFound : ChildOutcome::Start::Failed;
        outcome.start_error = process.error();
        return outcome;
    }
    outcome.start = ChildOutcome::Start::Started;

    // Both streams are drained together so that a child filling one pipe
    // never waits on us while we wait on the other.
    std::thread err_reader([&] { drain_child_pipe(err_pipe->own_end, outcome.err); });
    drain_child_pipe(out_pipe->own_end, outcome.out);
    err_reader.join();
    close_windows_handle(out_pipe->own_end);
    close_windows_handle(err_pipe->own_end);
    WaitForSingleObject(process->handle(), INFINITE);
    DWORD code = 0;
    outcome.exit_code = GetExitCodeProcess(process->handle(), &code) ? static_cast<int>(code) : -1;
    return outcome;
}

}  // namespace skv::platform

#else

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstring>
#include <map>

extern char** environ;

namespace skv::platform {

namespace {

// Whether `program` can be found on the search path as an executable file.
bool found_on_path(const std::string& program) {
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // An empty entry of the search path means the current folder.
        std::string candidate = (end > start ? dirs.substr(start, end - start) : std::string(".")) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

ChildOutcome run_child(const std::string& program, const std::vector<std::string>& arguments,
                       const std::optional<std::string>& working_folder,
                       const std::vector<std::pair<std::string, std::string>>& environment) {
    ChildOutcome outcome;
    if (!found_on_path(program)) {
        outcome.start = ChildOutcome::Start::NotFound;
        outcome.start_error = std::strerror(ENOENT);
        return outcome;
    }
    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        outcome.start_error = std::strerror(errno);
        return outcome;
    }
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        outcome.start_error = std::strerror(errno);
        close(out_pipe[0]);
        close(out_pipe[1]);
        return outcome;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    if (working_folder) posix_spawn_file_actions_addchdir_np(&actions, working_folder->c_str());

    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        std::size_t eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [key, value] : environment) env[key] = value;
    std::vector<std::string> env_text;
    for (const auto& [key, value] : env) env_text.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_text;
    argv_text.push_back(program);
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (spawned != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        outcome.start = spawned == ENOENT ? ChildOutcome::Start::NotFound : ChildOutcome::Start::Failed;
        outcome.start_error = std::strerror(spawned);
        return outcome;
    }
    outcome.start = ChildOutcome::Start::Started;

    // Both streams are drained together so that a child filling one pipe
    // never waits on us while we wait on the other.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (auto& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

}  // namespace skv::platform

#endif
