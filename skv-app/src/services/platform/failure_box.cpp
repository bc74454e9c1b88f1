#include "platform/failure_box.h"

#include <cstdio>

#ifdef _WIN32
#include "platform/windows_api.h"

#include <string>

#include "skv/core/utf8_path.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace skv::platform {

bool failure_needs_message_box(bool console_attached, ErrorStream error_stream) {
    return !console_attached && error_stream == ErrorStream::Missing;
}

void report_fatal_failure(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
#ifdef _WIN32
    if (!failure_shows_message_box()) return;
    const std::wstring wide = wide_of_utf8(text);
    MessageBoxW(nullptr, wide.c_str(), L"Skarvel (SKV)", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
#endif
}

#ifdef _WIN32

ErrorStream standard_error_stream() {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ErrorStream::Missing;
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_UNKNOWN) return ErrorStream::Missing;
    DWORD mode = 0;
    if (type == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0) return ErrorStream::Console;
    return ErrorStream::HandedDown;
}

bool failure_shows_message_box() {
    return failure_needs_message_box(GetConsoleWindow() != nullptr, standard_error_stream());
}

#else

ErrorStream standard_error_stream() {
    if (fcntl(STDERR_FILENO, F_GETFD) == -1) return ErrorStream::Missing;
    return isatty(STDERR_FILENO) ? ErrorStream::Console : ErrorStream::HandedDown;
}

bool failure_shows_message_box() { return false; }

#endif

}  // namespace skv::platform
