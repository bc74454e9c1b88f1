#pragma once
// Another program can destroy the window without asking it to close: on X,
// `xdotool windowclose` or a desktop's force-close destroys it outright, and
// GLFW drops the notice of it. The window then has no size to ask for (the
// answer is whatever the request left behind) and nothing to draw into, so
// the frame loop asks here after each wait and ends as a close does.

struct GLFWwindow;

namespace skv::platform {

// Whether the window system no longer has the window. On X this is one
// round trip; on Windows it asks whether the handle is still a window (it
// is not after a WM_DESTROY that no WM_CLOSE came before) and, under Wine,
// whether Wine still has the X window behind it.
bool window_destroyed(GLFWwindow* window);

}  // namespace skv::platform
