#include "platform/window_presence.h"

#ifdef _WIN32

#include "platform/windows_api.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3native.h>

namespace skv::platform {

namespace {

// Wine's X11 driver names each top-level window's X window in this property
// of its handle. When another X client destroys that X window, Wine keeps
// the handle and sends it nothing: it only drops the property, and the
// next frame drawn into the X window that is gone ends the program.
constexpr const wchar_t* kWineXWindowProperty = L"__wine_x11_whole_window";

}  // namespace

bool window_destroyed(GLFWwindow* window) {
    HWND handle = glfwGetWin32Window(window);
    if (handle == nullptr || IsWindow(handle) == FALSE) return true;
    // Windows itself never sets the property: only a window seen with it
    // is gone when it lacks it.
    static HWND seen_with_x_window = nullptr;
    const bool has_x_window = GetPropW(handle, kWineXWindowProperty) != nullptr;
    if (has_x_window) seen_with_x_window = handle;
    return !has_x_window && seen_with_x_window == handle;
}

}  // namespace skv::platform

#else

#include <X11/Xlib.h>

#include "platform/shared_library.h"
#include "platform/window_errors.h"

namespace skv::platform {

namespace {

// GLFW and Xlib are already in the process (the window opened them); their
// functions are found there by name, as the window's other calls are. GLFW's
// native header would want the headers of every X extension it uses.
struct PresenceCalls {
    Display* (*glfw_display)() = nullptr;
    Window (*glfw_window)(GLFWwindow*) = nullptr;
    Status (*window_attributes)(Display*, Window, XWindowAttributes*) = nullptr;
};

const PresenceCalls* presence_calls() {
    static const PresenceCalls calls = [] {
        PresenceCalls found;
        auto glfw = open_shared_library("libglfw.so.3");
        auto xlib = open_shared_library("libX11.so.6");
        if (!glfw || !xlib) return found;
        found.glfw_display =
            reinterpret_cast<decltype(found.glfw_display)>(find_library_function(*glfw, "glfwGetX11Display"));
        found.glfw_window =
            reinterpret_cast<decltype(found.glfw_window)>(find_library_function(*glfw, "glfwGetX11Window"));
        found.window_attributes =
            reinterpret_cast<decltype(found.window_attributes)>(find_library_function(*xlib, "XGetWindowAttributes"));
        return found;
    }();
    const bool complete =
        calls.glfw_display != nullptr && calls.glfw_window != nullptr && calls.window_attributes != nullptr;
    return complete ? &calls : nullptr;
}

}  // namespace

bool window_destroyed(GLFWwindow* window) {
    const PresenceCalls* calls = presence_calls();
    if (calls == nullptr) return false;
    Display* display = calls->glfw_display();
    if (display == nullptr) return false;
    const Window handle = calls->glfw_window(window);
    if (handle == 0) return true;
    // The refusal of a window that is gone reaches the window's handler,
    // not Xlib's, which would end the program.
    keep_window_system_errors();
    XWindowAttributes attributes;
    return calls->window_attributes(display, handle, &attributes) == 0;
}

}  // namespace skv::platform

#endif
