#pragma once
// A virtual X server of its own for one test. Each server is started on a
// display number named outright, so that Xvfb takes the display's lock file
// before it makes any socket: a server that finds the number taken exits at
// once and the next number is tried. (With -displayfd Xvfb takes no lock and
// finds a free number by binding sockets, unlinking the socket file of a
// server that holds the number; side by side, two servers could both answer
// ":0" and a client reach the wrong one or none.) The server counts as up
// once the lock file holds its process id and its socket accepts.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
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
        if (!frame_buffer_folder.empty()) {
            std::error_code ignored;
            std::filesystem::create_directories(frame_buffer_folder, ignored);
        }
        // Numbers from 100 up keep clear of a desktop's own displays; each
        // server of this process starts from a different one.
        static std::atomic<int> started{0};
        const int first = 100 + static_cast<int>((getpid() * 7 + started.fetch_add(13)) % 800);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int attempt = 0; attempt < 64 && std::chrono::steady_clock::now() < until; ++attempt) {
            const int number = first + attempt;
            if (start(number, screen, frame_buffer_folder) && wait_until_up(number, until)) {
                name_ = ":" + std::to_string(number);
                return;
            }
            stop();
        }
        error_ = "Xvfb didn't start (is it installed? scripts/install-deps.sh installs it).";
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay() { stop(); }

    // Empty when the server is up.
    const std::string& error() const { return error_; }
    // The DISPLAY value of the server, such as ":3".
    const std::string& name() const { return name_; }
    // Ends the server now, as a desktop session's end does, and waits for it.
    void end() { stop(); }

private:
    bool start(int number, const std::string& screen, const std::filesystem::path& frame_buffer_folder) {
        // Without key repeat ("-r"): on a busy machine the driver can stall
        // between a key's press and its release for longer than the repeat
        // delay, and the server would type the key again. Without a reset
        // ("-noreset"): by default the server starts over when its last
        // client leaves and drops every connection not yet through its
        // handshake, so an app still opening the display while a test's
        // xdotool finishes would find it closed.
        std::vector<std::string> args = {
            "Xvfb", ":" + std::to_string(number), "-screen", "0", screen, "-nolisten", "tcp", "-r", "-noreset"};
        if (!frame_buffer_folder.empty()) {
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
            const int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, STDIN_FILENO);
            dup2(null_fd, STDOUT_FILENO);
            dup2(null_fd, STDERR_FILENO);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        return pid_ > 0;
    }

    // True once the display's lock file names this server and its socket
    // accepts; false when the server exited first (the number was taken).
    bool wait_until_up(int number, std::chrono::steady_clock::time_point until) {
        const std::string lock_file = "/tmp/.X" + std::to_string(number) + "-lock";
        const std::string socket_file = "/tmp/.X11-unix/X" + std::to_string(number);
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid_, nullptr, WNOHANG) != 0) {
                pid_ = -1;
                return false;
            }
            std::ifstream lock(lock_file);
            long holder = 0;
            if (lock >> holder && holder == pid_ && (accepts(socket_file, true) || accepts(socket_file, false))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Linux servers listen on an abstract socket of the file's name too.
    static bool accepts(const std::string& socket_file, bool abstract) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, socket_file.data(), socket_file.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + socket_file.size());
        const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        close(fd);
        return connected;
    }

    void stop() {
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
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

}  // namespace skv::test
