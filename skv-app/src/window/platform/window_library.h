#pragma once
// The window's libraries, GLFW and OpenGL, opened when the window first
// needs them rather than when the program starts: the headless modes (test
// runs, the tool server, checks) never map them, nor the X11 libraries they
// bring, and each run of those modes starts that much sooner. Windows has
// OpenGL in the system and GLFW built into the program, both linked; here
// the dynamic loader finds them by name.

#include <string>

#include "skv/core/result.h"

namespace skv::platform {

// Opens both libraries once; later calls answer from the first. The error
// names the library and gives the loader's reason.
Result<void, std::string> open_window_libraries();

}  // namespace skv::platform
