#include "platform/window_errors.h"

#ifdef _WIN32

namespace skv::platform {

void keep_window_system_errors() {}
std::vector<std::string> take_window_system_errors() { return {}; }
std::string window_system_start_hint() { return {}; }

}  // namespace skv::platform

#else

#include <X11/Xlib.h>

#include <fmt/format.h>

#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/shared_library.h"

namespace skv::platform {

namespace {

// Past this many refusals not yet taken, more are counted but not kept: a
// request refused every frame would otherwise fill the memory between two
// frames that never come.
constexpr std::size_t kKeptRefusals = 64;

// Xlib is already in the process (GLFW brought it); its functions are found
// there by name, as the window's other libraries are.
struct XlibCalls {
    XErrorHandler (*set_error_handler)(XErrorHandler) = nullptr;
    int (*error_text)(Display*, int, char*, int) = nullptr;
    int (*database_text)(Display*, const char*, const char*, const char*, char*, int) = nullptr;
};

const XlibCalls* xlib_calls() {
    static const XlibCalls calls = [] {
        XlibCalls found;
        auto library = open_shared_library("libX11.so.6");
        if (!library) return found;
        found.set_error_handler =
            reinterpret_cast<decltype(found.set_error_handler)>(find_library_function(*library, "XSetErrorHandler"));
        found.error_text = reinterpret_cast<decltype(found.error_text)>(find_library_function(*library, "XGetErrorText"));
        found.database_text = reinterpret_cast<decltype(found.database_text)>(
            find_library_function(*library, "XGetErrorDatabaseText"));
        return found;
    }();
    const bool complete = calls.set_error_handler != nullptr && calls.error_text != nullptr &&
                          calls.database_text != nullptr;
    return complete ? &calls : nullptr;
}

struct Refusals {
    std::mutex mutex;
    std::vector<std::string> texts;
    std::size_t unkept = 0;
};

Refusals& refusals() {
    static Refusals kept;
    return kept;
}

// Called by Xlib while it reads the connection: it may name the error and
// the request from Xlib's local tables but send nothing to the server.
int note_refusal(Display* display, XErrorEvent* event) {
    const XlibCalls* calls = xlib_calls();
    char error[256] = "";
    char request[128] = "";
    const std::string number = std::to_string(event->request_code);
    if (calls != nullptr) {
        calls->error_text(display, event->error_code, error, sizeof error);
        calls->database_text(display, "XRequest", number.c_str(), number.c_str(), request, sizeof request);
    }
    std::string text = fmt::format(
        "The window system refused a request ({}, request {}, resource 0x{:x}); the window goes on.",
        error[0] != '\0' ? error : "error " + std::to_string(event->error_code),
        request[0] != '\0' ? request : number, event->resourceid);
    Refusals& kept = refusals();
    const std::lock_guard lock(kept.mutex);
    if (kept.texts.size() < kKeptRefusals) {
        kept.texts.push_back(std::move(text));
    } else {
        ++kept.unkept;
    }
    return 0;
}

}  // namespace

void keep_window_system_errors() {
    if (const XlibCalls* calls = xlib_calls()) calls->set_error_handler(note_refusal);
}

std::vector<std::string> take_window_system_errors() {
    Refusals& kept = refusals();
    const std::lock_guard lock(kept.mutex);
    std::vector<std::string> texts = std::exchange(kept.texts, {});
    if (kept.unkept > 0) {
        texts.push_back(fmt::format("The window system refused {} more requests.", kept.unkept));
        kept.unkept = 0;
    }
    return texts;
}

std::string window_system_start_hint() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return fmt::format("The window needs a display: is there one (DISPLAY='{}', WAYLAND_DISPLAY='{}')? Start it in a "
                       "desktop session or under xvfb-run, or run a headless mode (skv-app --help lists them).",
                       display != nullptr ? display : "", wayland != nullptr ? wayland : "");
}

}  // namespace skv::platform

#endif
