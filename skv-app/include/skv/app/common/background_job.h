#pragma once
// The window's background jobs: a thread per job that sends one result over
// a channel, wakes the window and ends, and a frame that looks once without
// waiting. The thread owns its inputs (moved or reference-counted into it)
// and never touches the App, so closing the window or replacing a job while
// its thread still works frees nothing the thread uses: its late send just
// fails.

#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "skv/addon_loader/channel.h"
#include "skv/app/common/ui_wake.h"
#include "skv/core/fatal.h"

namespace skv {

// Runs `work` (a callable returning T) on a thread of its own and answers
// the receiving end of its result. A `work` that throws ends the thread
// without a result; the frame then reports the job's stopped sentence.
template <class T, class Work>
ChannelReceiver<T> start_background_job(Work work) {
    auto [sender, receiver] = make_channel<T>();
    try {
        std::thread([work = std::move(work), sender = std::move(sender)]() mutable {
            try {
                sender.send(work());
            } catch (...) {
            }
            // The sender goes before the wake, so that a job that threw is
            // seen to have ended by the frame that the wake brings.
            { [[maybe_unused]] const ChannelSender<T> gone = std::move(sender); }
            wake_ui();
        }).detach();
    } catch (const std::system_error& error) {
        fatal(std::string("SKV couldn't start a worker thread: ") + error.what());
    }
    return std::move(receiver);
}

}  // namespace skv
