#pragma once
// The window system's refusals of single requests (a request about a window
// that was already gone, such as one the folder dialog's program owned
// until it ended) are news for the dev log, not the window's end: Xlib's
// own handler ends the program at the first one. Windows sends no such
// errors, and there both functions do nothing.

#include <string>
#include <vector>

namespace skv::platform {

// Puts the window's handler in place of the window system's own. GLFW puts
// Xlib's handler back after some of its calls, so the frame loop installs
// it again once a frame: that exchanges a pointer and sends no request.
void keep_window_system_errors();

// The refusals since the last call, a sentence each, oldest first.
std::vector<std::string> take_window_system_errors();

// What to do when the window system can't be reached at all (GLFW's own
// text says only what failed): a sentence to put after it, or empty where
// the system has nothing to check.
std::string window_system_start_hint();

}  // namespace skv::platform
