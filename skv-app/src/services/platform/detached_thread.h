#pragma once
// A thread that nobody waits for: it runs its work and ends on its own.
// MinGW-w64's threads library now and then loses a std::thread that was
// detached: its work never runs, so whoever waits for the work's answer
// waits for ever. On Windows such a thread is therefore one of the system's
// own, whose handle is closed at once.

#include <functional>
#include <memory>

namespace skv::platform {

// Runs the work on a thread of its own; false when the system gave no thread
// (the work is then dropped without running). The work must not throw.
bool start_detached_thread(std::function<void()> work);

// The same for work that can only be moved (it holds a channel's end, say):
// the thread shares it, and it goes when the thread is done, or at once
// when no thread started.
template <class Work>
bool start_detached_work(Work work) {
    auto held = std::make_shared<Work>(std::move(work));
    return start_detached_thread([held] { (*held)(); });
}

}  // namespace skv::platform
