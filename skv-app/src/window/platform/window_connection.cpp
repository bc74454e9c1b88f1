#include "platform/window_connection.h"

#ifdef _WIN32

namespace skv::platform {

// The window system is the system's own on Windows and goes only with it.
// Under Wine the X connection is Wine's, and what Wine does with it is not
// the program's to choose; a window Wine lost is seen by window_destroyed.
void outlive_lost_connection() {}
bool window_connection_lost() { return false; }

}  // namespace skv::platform

#else

#include <X11/Xlib.h>

#include <atomic>
#include <cstring>

#include "platform/console.h"
#include "platform/shared_library.h"

namespace skv::platform {

namespace {

using ExitHandler = void (*)(Display*, void*);

// GLFW and Xlib are already in the process (the window opened them); their
// functions are found there by name, as the window's other calls are. The
// exit handler's setter is missing from an Xlib older than 1.8.
struct ConnectionCalls {
    Display* (*glfw_display)() = nullptr;
    XIOErrorHandler (*set_io_error_handler)(XIOErrorHandler) = nullptr;
    void (*set_io_error_exit_handler)(Display*, ExitHandler, void*) = nullptr;
    int (*put_back_event)(Display*, XEvent*) = nullptr;
};

const ConnectionCalls& connection_calls() {
    static const ConnectionCalls calls = [] {
        ConnectionCalls found;
        auto glfw = open_shared_library("libglfw.so.3");
        auto xlib = open_shared_library("libX11.so.6");
        if (!glfw || !xlib) return found;
        found.glfw_display =
            reinterpret_cast<decltype(found.glfw_display)>(find_library_function(*glfw, "glfwGetX11Display"));
        found.set_io_error_handler = reinterpret_cast<decltype(found.set_io_error_handler)>(
            find_library_function(*xlib, "XSetIOErrorHandler"));
        found.set_io_error_exit_handler = reinterpret_cast<decltype(found.set_io_error_exit_handler)>(
            find_library_function(*xlib, "XSetIOErrorExitHandler"));
        found.put_back_event =
            reinterpret_cast<decltype(found.put_back_event)>(find_library_function(*xlib, "XPutBackEvent"));
        return found;
    }();
    return calls;
}

std::atomic<Display*> window_display{nullptr};
std::atomic<bool> lost{false};
std::atomic<bool> woken{false};

// Called by Xlib with the display unlocked, from the call that found the
// connection gone. Nothing may be sent: there is nowhere to send it. The
// handler is the process's for every connection; another one's loss is
// not the window's (and Xlib still ends the program for it).
int note_lost_connection(Display* display) {
    if (display == window_display.load()) lost.store(true);
    return 0;
}

// What follows the handler instead of Xlib's exit. The call returns; a
// later one finds the display marked broken and answers at once that
// nothing is queued. GLFW's wait asks that in a loop until something is
// queued, and the connection it watches reads as ready for ever: one
// event of no window, put back on the queue here without the server, ends
// that wait, and GLFW drops it as an event for a window it doesn't have.
void keep_running(Display* display, void*) {
    lost.store(true);
    if (woken.exchange(true)) return;
    const ConnectionCalls& calls = connection_calls();
    if (calls.put_back_event == nullptr) return;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    // Whoever reads an event reads its display from it.
    event.xclient.display = display;
    event.xclient.window = 0;
    event.xclient.format = 32;
    calls.put_back_event(display, &event);
}

}  // namespace

void outlive_lost_connection() {
    const ConnectionCalls& calls = connection_calls();
    if (calls.glfw_display == nullptr || calls.set_io_error_handler == nullptr ||
        calls.set_io_error_exit_handler == nullptr) {
        return;
    }
    Display* display = calls.glfw_display();
    if (display == nullptr) return;
    // A write to a server that has gone is an error Xlib reports like a
    // read that finds the connection closed, not the end of the process.
    ignore_broken_pipe_signal();
    window_display.store(display);
    calls.set_io_error_handler(note_lost_connection);
    calls.set_io_error_exit_handler(display, keep_running, nullptr);
}

bool window_connection_lost() { return lost.load(); }

}  // namespace skv::platform

#endif
