#include "platform/console.h"

#ifdef _WIN32
#include "platform/windows_api.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace skv::platform {

#ifdef _WIN32

namespace {

// A stream the parent already gave us (a file or a pipe of a redirection)
// stays; one with no handle goes to the console.
bool has_own_stream(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

// A GUI-subsystem program starts without a console; started from a terminal
// it attaches to that terminal's, so its lines reach it.
void attach_parent_console() {
    const bool own_input = has_own_stream(STD_INPUT_HANDLE);
    const bool own_output = has_own_stream(STD_OUTPUT_HANDLE);
    const bool own_error = has_own_stream(STD_ERROR_HANDLE);
    if (own_input && own_output && own_error) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!own_input) (void)std::freopen("CONIN$", "r", stdin);
    if (!own_output) (void)std::freopen("CONOUT$", "w", stdout);
    if (!own_error) (void)std::freopen("CONOUT$", "w", stderr);
    use_binary_standard_streams();
}

void use_binary_standard_streams() {
    for (std::FILE* stream : {stdin, stdout, stderr}) (void)_setmode(_fileno(stream), _O_BINARY);
}

#else

// A Linux process inherits its parent's terminal with its standard streams.
void attach_parent_console() {}

void use_binary_standard_streams() {}

#endif

}  // namespace skv::platform
