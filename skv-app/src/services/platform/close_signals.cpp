#include "platform/close_signals.h"

#include <atomic>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>
#endif

namespace skv::platform {

namespace {

// One watch handles the requests at a time.
std::atomic<bool> g_close_watch_held{false};
// Set by the handler, which may touch nothing but lock-free atomics.
std::atomic<bool> g_close_asked{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

#ifdef _WIN32

namespace {

// The console's handler runs on a thread the system starts for it, so it
// may call the window's wake itself.
std::atomic<void (*)()> g_on_close{nullptr};
// Set once the watch is released, which the window does after its close.
HANDLE g_close_finished = nullptr;
// The system ends the process a few seconds after a close, logoff or
// shutdown event whatever its handler does; the window's close must fit
// in that.
constexpr DWORD kCloseGraceMilliseconds = 4500;

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: break;
        default: return FALSE;
    }
    // A second request goes on to the default handling, which ends the
    // process.
    if (g_close_asked.exchange(true)) return FALSE;
    if (void (*on_close)() = g_on_close.load(); on_close != nullptr) on_close();
    // The process ends as soon as the handler of these events returns, so
    // it waits for the window to finish closing.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        WaitForSingleObject(g_close_finished, kCloseGraceMilliseconds);
    }
    return TRUE;
}

std::string last_error_text() { return std::system_category().message(static_cast<int>(GetLastError())); }

class ConsoleCloseWatch final : public CloseSignalWatch {
public:
    ~ConsoleCloseWatch() override {
        if (handler_set_) SetConsoleCtrlHandler(on_console_event, FALSE);
        if (g_close_finished != nullptr) SetEvent(g_close_finished);
        g_on_close = nullptr;
        g_close_watch_held = false;
    }

    bool close_asked() const override { return g_close_asked.load(); }

    Result<void, std::string> start(void (*on_close)()) {
        if (g_close_finished == nullptr) g_close_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (g_close_finished == nullptr) return unexpected("its event couldn't be made (" + last_error_text() + ")");
        ResetEvent(g_close_finished);
        g_close_asked = false;
        g_on_close = on_close;
        if (!SetConsoleCtrlHandler(on_console_event, TRUE)) {
            return unexpected("the console's handler couldn't be set (" + last_error_text() + ")");
        }
        handler_set_ = true;
        return {};
    }

private:
    bool handler_set_ = false;
};

}  // namespace

Result<std::unique_ptr<CloseSignalWatch>, std::string> watch_close_signals(void (*on_close)()) {
    if (g_close_watch_held.exchange(true)) return unexpected(std::string("another watch handles them"));
    auto watch = std::make_unique<ConsoleCloseWatch>();
    SKV_TRY(watch->start(on_close));
    return std::unique_ptr<CloseSignalWatch>(std::move(watch));
}

#else

namespace {

constexpr int kCloseSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe from the handler to the watch's thread. It lives as long as the
// program: a handler that began on another thread just as the watch was
// released may still write to it, and must never write into a file that
// took its number.
std::atomic<int> g_request_pipe_write{-1};
static_assert(std::atomic<int>::is_always_lock_free);

struct RequestPipe {
    int read_fd = -1;
    int write_fd = -1;
    std::string error;
};

const RequestPipe& request_pipe() {
    static const RequestPipe made = [] {
        RequestPipe ends;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            ends.error = std::strerror(errno);
            return ends;
        }
        ends.read_fd = fds[0];
        ends.write_fd = fds[1];
        return ends;
    }();
    return made;
}

void on_close_signal(int number) {
    const int saved_errno = errno;
    if (g_close_asked.exchange(true)) {
        // A second request: the signal's own handling ends the program.
        std::signal(number, SIG_DFL);
        std::raise(number);
    } else {
        const char byte = 1;
        // A full pipe already holds a request.
        [[maybe_unused]] const ssize_t written = ::write(g_request_pipe_write.load(), &byte, 1);
    }
    errno = saved_errno;
}

// Takes what earlier watches left in the pipe.
void drain_request_pipe(int fd) {
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

class SignalCloseWatch final : public CloseSignalWatch {
public:
    explicit SignalCloseWatch(void (*on_close)()) : on_close_(on_close) {}

    ~SignalCloseWatch() override {
        for (const Kept& kept : kept_) sigaction(kept.number, &kept.before, nullptr);
        if (thread_.joinable()) {
            stopping_ = true;
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(request_pipe().write_fd, &byte, 1);
            thread_.join();
        }
        g_close_watch_held = false;
    }

    bool close_asked() const override { return g_close_asked.load(); }

    Result<void, std::string> start() {
        const RequestPipe& pipe = request_pipe();
        if (!pipe.error.empty()) return unexpected("its pipe couldn't be made (" + pipe.error + ")");
        drain_request_pipe(pipe.read_fd);
        g_request_pipe_write = pipe.write_fd;
        g_close_asked = false;
        try {
            thread_ = std::thread([this, fd = pipe.read_fd] { pass_requests_on(fd); });
        } catch (const std::system_error& error) {
            return unexpected(std::string("its thread couldn't be started (") + error.what() + ")");
        }
        for (const int number : kCloseSignals) {
            struct sigaction before {};
            if (sigaction(number, nullptr, &before) != 0) {
                return unexpected(signal_failure_text(number));
            }
            if (before.sa_handler == SIG_IGN) continue;
            struct sigaction handling {};
            handling.sa_handler = on_close_signal;
            sigemptyset(&handling.sa_mask);
            for (const int other : kCloseSignals) sigaddset(&handling.sa_mask, other);
            // The other threads' reads and waits go on after the handler
            // rather than failing with EINTR.
            handling.sa_flags = SA_RESTART;
            if (sigaction(number, &handling, nullptr) != 0) return unexpected(signal_failure_text(number));
            kept_.push_back({number, before});
        }
        return {};
    }

private:
    struct Kept {
        int number;
        struct sigaction before;
    };

    static std::string signal_failure_text(int number) {
        const char* name = strsignal(number);
        return std::string("the handler of ") + (name != nullptr ? name : "a signal") + " couldn't be set (" +
               std::strerror(errno) + ")";
    }

    void pass_requests_on(int fd) {
        pollfd waiting{fd, POLLIN, 0};
        for (;;) {
            if (poll(&waiting, 1, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            char bytes[64];
            const ssize_t got = ::read(fd, bytes, sizeof bytes);
            if (stopping_) return;
            if (got > 0) on_close_();
        }
    }

    void (*on_close_)();
    std::vector<Kept> kept_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace

Result<std::unique_ptr<CloseSignalWatch>, std::string> watch_close_signals(void (*on_close)()) {
    if (g_close_watch_held.exchange(true)) return unexpected(std::string("another watch handles them"));
    auto watch = std::make_unique<SignalCloseWatch>(on_close);
    SKV_TRY(watch->start());
    return std::unique_ptr<CloseSignalWatch>(std::move(watch));
}

#endif

}  // namespace skv::platform
