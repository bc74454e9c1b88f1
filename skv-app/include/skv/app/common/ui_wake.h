#pragma once
// The window's frame loop sleeps until input comes. What another thread
// hands it (a changed workspace file, a background job's result, a tool
// call, an agent's output, a request to close) would otherwise wait for the
// pointer to move, so each such thread wakes the loop once its hand-over is
// where the frame looks for it. The window installs the wake; headless runs
// have none, and waking is then nothing.

#include <functional>

namespace skv {

// Wakes the window's frame loop; safe from any thread. Call it after the
// hand-over and never while holding a lock that the frame takes: the
// installed wake runs on the calling thread.
void wake_ui();

// Installs a wake for its lifetime and puts the one before it back after.
// Once the installation is gone no call of its wake is still running, so
// the wake may use what dies with its installer.
class InstalledUiWake {
public:
    explicit InstalledUiWake(std::function<void()> wake);
    ~InstalledUiWake();
    InstalledUiWake(const InstalledUiWake&) = delete;
    InstalledUiWake& operator=(const InstalledUiWake&) = delete;

private:
    std::function<void()> previous_;
};

}  // namespace skv
