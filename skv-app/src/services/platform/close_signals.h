#pragma once
// Requests from outside to end the program: here the termination,
// interrupt and hang-up signals (a logout, a shutdown, `kill`, Ctrl+C, a
// closed terminal); on Windows the console's Ctrl+C, Ctrl+Break and close,
// logoff and shutdown events. A signal handler may do next to nothing, so a
// request is a flag and a call from a thread of the watch's own, which
// wakes the window; the window takes the request at its next frame and
// closes as its close button closes it. A second request while the first
// is under way ends the program as it would have ended without the watch,
// so a close that hangs can still be stopped.

#include <memory>
#include <string>

#include "skv/core/result.h"

namespace skv::platform {

class CloseSignalWatch {
public:
    virtual ~CloseSignalWatch() = default;
    // Whether a close was asked for since the watch began.
    virtual bool close_asked() const = 0;
};

// Watches until the watch is released, which puts the handling of the
// signals back as it was. `on_close` runs after each request on a thread
// that is not the program's main one, never inside a signal handler. A
// signal that was ignored when the watch began stays ignored: a program
// started under nohup keeps running when its terminal closes. One watch at
// a time.
Result<std::unique_ptr<CloseSignalWatch>, std::string> watch_close_signals(void (*on_close)());

}  // namespace skv::platform
