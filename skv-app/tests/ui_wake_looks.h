#pragma once
// A stand-in for the window's wake: each wake runs a look on the waking
// thread, as the frame that a real wake brings would look, and the test
// waits until a look found what it handed over. A look that came before the
// hand-over finds nothing, so only a wake after it passes.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include "skv/app/common/ui_wake.h"

namespace skv::test {

class UiWakeLooks {
public:
    // `look` answers whether it found what the test waits for.
    explicit UiWakeLooks(std::function<bool()> look)
        : look_(std::move(look)), installed_([this] { on_wake(); }) {}

    // Whether a wake's look found it within the limit (long, for a busy
    // machine: without a wake nothing ever finds it).
    bool wait_until_found(std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return found_; });
    }

private:
    void on_wake() {
        const bool found = look_();
        std::lock_guard lock(mutex_);
        found_ = found_ || found;
        changed_.notify_all();
    }

    std::function<bool()> look_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool found_ = false;
    // Last, so that it goes first and no wake runs while the rest goes.
    InstalledUiWake installed_;
};

}  // namespace skv::test
