/*
 * Raises the close signals in the test's own process and checks how the watch answers them; on
 * Windows the one test is skipped. The watch passes a request on from a thread of its own, so its
 * callback and the tests share a few globals: the callback counts its calls and notes the thread
 * it ran on, and a test polls the count up to a deadline. Each test fixes the signals' handling
 * before it starts the watch, because releasing the watch brings back what it found.
 */
#include "platform/close_signals.h"

#include <gtest/gtest.h>

#ifdef _WIN32

// Windows sends the close requests as console events, which only a console
// raises: a test under Wine, without one, cannot send them.
TEST(CloseSignals, ArePosixSignals) {
    GTEST_SKIP() << "Windows' close requests are console events that a test cannot raise without a console.";
}

#else

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace skv {
namespace {

std::atomic<int> g_close_calls{0};
std::atomic<bool> g_called_on_raising_thread{false};
// Not atomic, so a test sets it before it starts the watch whose callback reads it.
std::thread::id g_raising_thread;

void note_close_call() {
    // The flag is set before the count goes up, so a test that has seen the count also sees the
    // flag.
    if (std::this_thread::get_id() == g_raising_thread) g_called_on_raising_thread = true;
    ++g_close_calls;
}

// A signal's handling set for the test's length, and put back after it.
class SignalHandlingFor {
public:
    SignalHandlingFor(int number, void (*handler)(int)) : number_(number) {
        struct sigaction handling {};
        handling.sa_handler = handler;
        sigemptyset(&handling.sa_mask);
        sigaction(number_, &handling, &before_);
    }
    ~SignalHandlingFor() { sigaction(number_, &before_, nullptr); }
    // A copy would put the old handling back twice, the first time too early.
    SignalHandlingFor(const SignalHandlingFor&) = delete;
    SignalHandlingFor& operator=(const SignalHandlingFor&) = delete;

private:
    int number_;
    struct sigaction before_ {};
};

void (*handler_of(int number))(int) {
    struct sigaction now {};
    // A null new action leaves the handling as it is and reads the current one.
    sigaction(number, nullptr, &now);
    return now.sa_handler;
}

// Waits (long, for a busy machine) for the watch's thread to pass the
// request on.
bool close_calls_reach(int count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g_close_calls < count && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return g_close_calls == count;
}

TEST(CloseSignals, EachSignalAsksForTheCloseAndIsPassedOnFromTheWatchsThread) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        // Declared before the watch, so it is destroyed after it: the watch puts SIG_DFL back
        // first, then this puts back what the process had. Without it, a SIGHUP that the process
        // inherited as ignored would stay ignored and ask for nothing.
        const SignalHandlingFor defaulted(number, SIG_DFL);
        g_close_calls = 0;
        g_called_on_raising_thread = false;
        g_raising_thread = std::this_thread::get_id();
        auto watch = platform::watch_close_signals(note_close_call);
        ASSERT_TRUE(watch) << watch.error();
        EXPECT_FALSE((*watch)->close_asked());
        ASSERT_EQ(raise(number), 0);
        // Checked without a wait, because raise returns after the handler has run; the callback
        // comes later, from the other thread.
        EXPECT_TRUE((*watch)->close_asked()) << strsignal(number);
        EXPECT_TRUE(close_calls_reach(1)) << strsignal(number);
        EXPECT_FALSE(g_called_on_raising_thread) << strsignal(number);
    }
}

TEST(CloseSignals, ReleasingTheWatchPutsTheHandlingBackAndIgnoredSignalsStayIgnored) {
    const SignalHandlingFor defaulted(SIGTERM, SIG_DFL);
    const SignalHandlingFor ignored(SIGHUP, SIG_IGN);
    g_close_calls = 0;
    // A default id matches no running thread, so this test leaves the calling thread unchecked.
    g_raising_thread = {};
    {
        auto watch = platform::watch_close_signals(note_close_call);
        ASSERT_TRUE(watch) << watch.error();
        EXPECT_NE(handler_of(SIGTERM), SIG_DFL);
        EXPECT_EQ(handler_of(SIGHUP), SIG_IGN);
        ASSERT_EQ(raise(SIGHUP), 0);
        EXPECT_FALSE((*watch)->close_asked());
        // One watch at a time.
        EXPECT_FALSE(platform::watch_close_signals(note_close_call));
        ASSERT_EQ(raise(SIGTERM), 0);
        // Exactly 1 also shows that the ignored SIGHUP brought no call.
        EXPECT_TRUE(close_calls_reach(1));
    }
    EXPECT_EQ(handler_of(SIGTERM), SIG_DFL);
    EXPECT_EQ(handler_of(SIGHUP), SIG_IGN);
    // A new watch begins with no request.
    auto again = platform::watch_close_signals(note_close_call);
    ASSERT_TRUE(again) << again.error();
    EXPECT_FALSE((*again)->close_asked());
    EXPECT_EQ(g_close_calls, 1);
}

}  // namespace
}  // namespace skv

#endif
