#include "platform/detached_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace skv::platform {
namespace {

// Threads started one after another, each ending while the next starts, as
// the copy index worker starts its builds: every one runs its work.
TEST(DetachedThread, EveryThreadStartedOneAfterAnotherRunsItsWork) {
    struct Done {
        std::mutex mutex;
        std::condition_variable ran;
        int count = 0;
    };
    const auto done = std::make_shared<Done>();
    constexpr int kThreads = 2000;
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_TRUE(start_detached_thread([done] {
            std::lock_guard lock(done->mutex);
            ++done->count;
            done->ran.notify_one();
        }));
        std::unique_lock lock(done->mutex);
        ASSERT_TRUE(done->ran.wait_for(lock, std::chrono::seconds(30), [&] { return done->count == i + 1; }))
            << "the work of thread " << i + 1 << " didn't run";
    }
}

}  // namespace
}  // namespace skv::platform
