#pragma once
// A virtual X server of its own for one test. Xvfb picks a free display
// number itself and writes it to a pipe once it accepts connections
// (-displayfd), so tests that run side by side never pick the same number,
// as guessing a free one from outside (xvfb-run -a) can.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace skv::test {

class VirtualDisplay {
public:
    // `screen` is Xvfb's screen geometry (such as "1920x1080x24"); with
    // `frame_buffer_folder` the server keeps its screen in a file there.
    explicit VirtualDisplay(const std::string& screen, const std::filesystem::path& frame_buffer_folder = {}) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            error_ = std::string("Can't make a pipe for Xvfb: ") + std::strerror(errno) + ".";
            return;
        }
        const std::string fd_text = std::to_string(ends[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd_text, "-screen", "0", screen, "-nolisten", "tcp"};
        if (!frame_buffer_folder.empty()) {
            std::error_code ignored;
            std::filesystem::create_directories(frame_buffer_folder, ignored);
            args.push_back("-fbdir");
            args.push_back(frame_buffer_folder.string());
        }
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);

        pid_ = fork();
        if (pid_ == 0) {
            // The server goes with the test, even when the test dies; that
            // is, with the thread that started it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            fcntl(ends[1], F_SETFD, 0);
            const int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, STDIN_FILENO);
            dup2(null_fd, STDOUT_FILENO);
            dup2(null_fd, STDERR_FILENO);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(ends[1]);
        if (pid_ < 0) {
            error_ = std::string("Can't start Xvfb: ") + std::strerror(errno) + ".";
            close(ends[0]);
            return;
        }
        std::string number;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (number.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd waiting{ends[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[32];
            const ssize_t got = read(ends[0], buffer, sizeof buffer);
            if (got <= 0) break;
            number.append(buffer, static_cast<std::size_t>(got));
        }
        close(ends[0]);
        if (const std::size_t end = number.find('\n'); end != std::string::npos && end > 0) {
            name_ = ":" + number.substr(0, end);
        } else {
            error_ = "Xvfb didn't start (is it installed? scripts/install-deps.sh installs it).";
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= until) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Empty when the server is up.
    const std::string& error() const { return error_; }
    // The DISPLAY value of the server, such as ":3".
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

}  // namespace skv::test
